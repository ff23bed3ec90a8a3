/*
 * Declares two screens, each paired with a panel class: one panel holds two counters, the other a
 * keypad and takes a callback that receives a number. Each screen gets its panel from the base
 * class and casts it to the concrete type. The dimensions screen also keeps the field being
 * entered and offers itself through a static pointer.
 */
#pragma once
// The first two screens: the grid's size (points along each axis) and the spacings between
// neighbouring grid lines, entered one after another from the keypad.
#include <array>

#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/grid_view.h"
#include "platform/core/reactive.h"
#include "ui/kit/counter.h"
#include "ui/kit/digital_pad.h"

namespace Geometry {

class SetupUI : public ScreenManager::ScreenUI {
public:
    static constexpr const char* AXIS_LENGTH_COUNTER = "axis-length-counter";
    static constexpr const char* AXIS_LENGTH_HORIZONTAL = "axis-length-counter-horizontal";
    SetupUI();
    Counter* Vertical() const { return _vertical; }
    Counter* Horizontal() const { return _horizontal; }

private:
    // Neither pointer has a default, so the constructor must set both before an accessor reads
    // them.
    Counter* _vertical;
    Counter* _horizontal;
};

class SetupScreen : public ScreenManager::Screen {
public:
    SetupScreen() : Screen(ScreenType::Setup) {}
    ~SetupScreen() override;
    void Initialize() override;
    void OnScreenEnter() override;
    void OnScreenExit() override;

    ActionButton* DimensionsButton() const { return _dimensions; }
    ActionButton* MeasureButton() const { return _measure; }
    // The cast is unchecked: it holds only while the base class's panel really is a SetupUI. A
    // null panel stays null.
    SetupUI* UI() const { return static_cast<SetupUI*>(GetScreenUI()); }

private:
    std::array<platform::Unsubscribe, 3> _unBind;
    ActionButton* _dimensions = nullptr;
    ActionButton* _measure = nullptr;
};

// The accessor shares its name with the type it returns, hence the leading :: on the type.
class DimensionsUI : public ScreenManager::ScreenUI {
public:
    explicit DimensionsUI(std::function<void(float)> onConfirm);
    ::DigitalPad* DigitalPad() const { return _digitalPad; }

private:
    ::DigitalPad* _digitalPad;
};

class DimensionsScreen : public ScreenManager::Screen {
public:
    DimensionsScreen() : Screen(ScreenType::Dimensions) {}
    ~DimensionsScreen() override;
    // Null until an instance has been stored, so callers must check.
    static DimensionsScreen* Instance() { return _instance; }

    void Initialize() override;
    void OnScreenEnter() override;
    void OnScreenExit() override;

    void ActivateField(IDimensionField* field);
    bool TryActivateUnfilledOrFirstField();
    IDimensionField* GetFirstAvailableField() const;
    void OnDimensionValueConfirmed(float value);
    void NextField();

    IDimensionField* ActiveField() const { return _activeField; }
    DimensionsUI* UI() const { return static_cast<DimensionsUI*>(GetScreenUI()); }

private:
    static inline DimensionsScreen* _instance = nullptr;
    IDimensionField* _activeField = nullptr;
    ::DigitalPad* _digitalPad = nullptr;
};

}  // namespace Geometry
