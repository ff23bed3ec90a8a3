#pragma once
// The hub of the machine setup: the 3D train through the setup camera, side-bar buttons to the
// dimensions, the soft-foot check, the measurement and the turn-around, and the base-bound
// switch when the stand has feet. Soft foot and measure are enabled once the setup is filled and,
// with base-bound customisation on, exactly two feet are locked. Every entry puts both units'
// displays back on their information page and asks for the distance while it is still 0, and
// starts the report's picture of the machine train.
#include <QPointer>
#include <functional>
#include <memory>

#include "alignment/measure_live/view_settings.h"
#include "platform/qt/owned_element.h"
#include "screens/flow/screen.h"

#include "screens/setup/base_bound_switch.h"
#include "ui/kit/action_button.h"

namespace BasicAlignment {

class DimensionsScreen;

class SetupScreen : public Screen {
public:
    explicit SetupScreen(ScreenManager* ctx);
    ~SetupScreen() override;

    static SetupScreen* Instance() { return _instance; }

    // What the screen reaches of services built elsewhere; the app installs them.
    struct Services {
        // Starts the report's setup picture (taken only when the setup changed since the last one);
        // not awaited.
        std::function<void()> CreateSetupImage;
    };
    static Services& AppServices();

    // Scene references.
    void SetDimensionsScreen(DimensionsScreen* screen) { _dimensionsScreen = screen; }
    void SetSoftFootScreen(Screen* screen) { _softFootScreen = screen; }
    void SetMeasurementScreen(Screen* screen) { _measurementScreen = screen; }

    platform::Task<void> EnterState() override;
    void ExitState() override;
    void UpdateState() override;

    void ToggleBaseBoundEnabled(bool value);
    void UpdateSidebarButtonAvailability();
    void UpdateSidebarButtonAvailability(int footIndex, bool locked);

    ActionButton* DimensionsButton() const { return _dimensionsButton; }
    ActionButton* SoftFootButton() const { return _softFootButton; }
    ActionButton* MeasureButton() const { return _measureButton; }
    BaseBoundSwitch* Switch() const { return _baseBoundSwitch; }
    // The turn-around button this screen made for the shared slot, or none.
    ActionButton* TurnAroundButton() const;

private:
    class TurnAroundSlot;

    void MakeButtons();
    void OnTurnAroundClicked();
    platform::Task<void> RemoveSwitchAfterHide(BaseBoundSwitch* baseBoundSwitch);

    static inline SetupScreen* _instance = nullptr;

    DimensionsScreen* _dimensionsScreen = nullptr;
    Screen* _softFootScreen = nullptr;
    Screen* _measurementScreen = nullptr;
    platform::ui::OwnedElement<ActionButton> _dimensionsButton;
    platform::ui::OwnedElement<ActionButton> _softFootButton;
    platform::ui::OwnedElement<ActionButton> _measureButton;
    std::unique_ptr<TurnAroundSlot> _turnAround;
    platform::ui::OwnedElement<BaseBoundSwitch> _baseBoundSwitch;
};

}  // namespace BasicAlignment
