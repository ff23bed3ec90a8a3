#pragma once
// The thermal growth panel: the expected movement of the warm machines as an offset and an angle
// in the vertical and the horizontal plane, each edited with the keypad and stored in the
// machine setup's thermal growth record.
#include <QString>

#include "alignment/models/thermal_growth.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class DigitalPad;

class ThermalGrowthUI : public platform::ui::Element {
public:
    enum class AxisType { Vertical = 0, Horizontal = 1 };

    static constexpr const char* StyleResource = "ThermalGrowthUI";
    static constexpr const char* StyleResultField = "thermal-growth__result-field";
    static constexpr const char* StyleResultFieldActive = "thermal-growth__result-field--active";
    static constexpr const char* StyleKeypadEnabled = "keypad-enabled";
    static constexpr int HideDelay = 500;
    static constexpr int ActivateDelayMs = 100;

    struct AxisSection {
        AxisType Axis = AxisType::Vertical;
        platform::ui::Element* Root = nullptr;
        platform::ui::Element* OffsetField = nullptr;
        platform::ui::Element* AngleField = nullptr;
        platform::ui::Label* OffsetText = nullptr;
        platform::ui::Label* AngleText = nullptr;
    };

    ThermalGrowthUI();
    ~ThermalGrowthUI() override;

    void Show();
    platform::Task<void> Hide();

    // Two decimals, a leading "+" above 0.
    static QString FormatValue(double value);

    const AxisSection& Vertical() const { return _vertical; }
    const AxisSection& Horizontal() const { return _horizontal; }
    DigitalPad* Pad() const { return _digitalPad; }
    platform::ui::Element* ActiveField() const { return _activeField; }

private:
    AxisSection MakeSection(AxisType axis);
    void SetActiveField(const AxisSection& section, bool isOffset);
    void UpdateFromModel();
    void UpdatePad();
    void OnPadValueConfirmed(float value);
    double ActiveValue() const;
    void OnAttach();
    void OnDetach();

    ThermalGrowth* _thermalGrowth = nullptr;
    AxisSection _vertical;
    AxisSection _horizontal;
    platform::ui::Element* _activeField = nullptr;
    AxisType _activeAxis = AxisType::Vertical;
    bool _activeIsOffset = true;
    DigitalPad* _digitalPad = nullptr;
    platform::Unsubscribe _modelSubscription;
};
