#pragma once
// The thermal growth panel: the expected movement of the warm machines as an offset and an angle
// in the vertical and the horizontal plane, each edited with the keypad and stored in the
// machine setup's thermal growth record. Beside each plane's values a flat picture of the two
// machines shows the entered growth as a displacement.
#include <QString>
#include <optional>

#include "alignment/math/measurement_result.h"
#include "alignment/models/thermal_growth.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "ui/visuals/measuring_stand_displacement_ui.h"
#include "ui/visuals/result_field.h"
#include "ui/visuals/result_values.h"

class DigitalPad;

class ThermalGrowthUI : public platform::ui::Element {
public:
    enum class AxisType { Vertical = 0, Horizontal = 1 };

    static constexpr const char* StyleResource = "ThermalGrowthUI";
    static constexpr float LimitDistanceOffset = 7.0f;
    static constexpr float LimitAngleFissure = 5.0f;
    static constexpr int HideDelay = 500;
    static constexpr int MaxStandInitAttempts = 5;
    static constexpr int ActivateDelayMs = 100;
    static constexpr int StandBuildDelayMs = 100;
    static constexpr int StandRetryMs = 50;
    static constexpr int StandUpdateDelayMs = 200;
    static constexpr float PictureMaxSize = 160.0f;
    // The machines the preview stands in for while the train's distances are not entered yet.
    static constexpr double PreviewBetweenUnits = 200.0;
    static constexpr double PreviewCouplingToM = 70.0;
    static constexpr double PreviewCouplingToFootM = 150.0;
    static constexpr double PreviewBetweenFeetM = 300.0;

    struct StyleClasses {
        static constexpr const char* Root = "thermal-growth";
        static constexpr const char* Pad = "thermal-growth__pad";
        static constexpr const char* ResultField = "thermal-growth__result-field";
        static constexpr const char* ResultFieldActive = "thermal-growth__result-field--active";
        static constexpr const char* OfflineLine = "measuring-stand-displacement__offline-line";
        static constexpr const char* RunningLine = "measuring-stand-displacement__running-line";
        static constexpr const char* KeypadEnabled = "keypad-enabled";
    };

    struct AxisSection {
        AxisType Axis = AxisType::Vertical;
        platform::ui::Element* Root = nullptr;
        ResultValues* Values = nullptr;
        ResultField* OffsetField = nullptr;
        ResultField* AngleField = nullptr;
        platform::ui::Element* StandContainer = nullptr;
        MeasuringStandDisplacementUI* Stand = nullptr;
        int StandInitAttempts = 0;
    };

    ThermalGrowthUI();
    ~ThermalGrowthUI() override;

    void Show();
    platform::Task<void> Hide();

    // Two decimals, a leading "+" above 0.
    static QString FormatValue(double value);
    // The normalised view of the entered growth the pictures show; none when it cannot be
    // computed (no setup, no tolerance, a value out of the view's reach).
    static std::optional<MeasurementResult> MachineViewResult(const ThermalGrowth& growth);

    const AxisSection& Vertical() const { return _vertical; }
    const AxisSection& Horizontal() const { return _horizontal; }
    DigitalPad* Pad() const { return _digitalPad; }
    ResultField* ActiveField() const { return _activeField; }
    // What the pictures were last moved to.
    const std::optional<MeasurementResult>& ShownResult() const { return _shownResult; }

private:
    AxisSection MakeSection(AxisType axis);
    AxisSection& Section(AxisType axis) { return axis == AxisType::Vertical ? _vertical : _horizontal; }
    void SetActiveField(AxisSection& section, bool isOffset);
    void UpdateFromModel();
    void UpdatePad();
    void OnPadValueConfirmed(float value);
    double ActiveValue() const;
    void OnAttach();
    void OnDetach();
    void EnsureStand(AxisSection& section);
    void BuildStand(AxisSection& section);
    // The width of a plane's picture, its machines and what lies between them.
    static float PictureWidth(const MeasuringStandDisplacementUI& picture);
    // The width left for the picture between the values and the plane's right edge.
    static float RoomForPicture(const AxisSection& section);
    void UpdateStand(AxisSection& section, double fissureFactor, double offsetFactor);
    void ApplyHiddenStyle();

    ThermalGrowth* _thermalGrowth = nullptr;
    AxisSection _vertical;
    AxisSection _horizontal;
    ResultField* _activeField = nullptr;
    AxisType _activeAxis = AxisType::Vertical;
    bool _activeIsOffset = true;
    DigitalPad* _digitalPad = nullptr;
    platform::Unsubscribe _modelSubscription;
    std::optional<MeasurementResult> _shownResult;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
