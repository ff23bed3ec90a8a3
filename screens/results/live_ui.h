#pragma once
// The overlay of the live alignment screen: the result block of the plane being aligned, the
// correction fields of the feet (with lock toggles when the base bound may be customised) and the
// two plane buttons, of which only the one leading to the other plane is shown.
#include <functional>
#include <vector>

#include "alignment/math/coupling_type.h"
#include "device/units/facade/live_alignment_command.h"
#include "screens/results/correction_field.h"
#include "ui/kit/action_button.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/round_button.h"
#include "ui/visuals/result_values.h"

class ChangePositionButton : public ActionButton {
public:
    ChangePositionButton(std::function<void()> onClick, const QString& text, const QString& iconPath);
    void Show() { AddToClassList("change-position-button--active"); }
    void Hide() { RemoveFromClassList("change-position-button--active"); }
    bool IsShown() const { return ClassListContains("change-position-button--active"); }
};

// The round button that starts the live routine after the shim plates were shown.
class StartLiveButton : public RoundButton {
public:
    explicit StartLiveButton(std::function<void()> onClick);
    void Show() { AddToClassList("start-live-button--active"); }
    void Hide() { RemoveFromClassList("start-live-button--active"); }
    bool IsShown() const { return ClassListContains("start-live-button--active"); }
};

class LiveUI : public CustomElement {
public:
    using Mode = DeviceUnits::ILiveAlignment::LiveAlignmentMode;
    using Grade = EvaluationValueResultMeasurement;

    static constexpr const char* StyleResource = "LiveUI";
    static constexpr float LEFT_CORRECTION_FIELD = 11.0f;
    static constexpr float RIGHT_CORRECTION_FIELD = 64.0f;

    // Locking needs the stand's foot bolts, given by hasFootBolts.
    LiveUI(std::function<void(Mode)> onChangePosition, Mode mode, Grade offsetStatus, Grade fissureStatus,
           Models::CouplingType couplingType, const QString& styleRes, ResultValues::Axis axis, float topValue,
           float bottomValue, bool turnArounded, bool hasThermalGrowth, bool hasFootBolts = true);
    LiveUI();

    void ShowValues();
    void Hide();
    // The lock states of the base bound onto the fields.
    void Update();
    // The plane the buttons offer to leave.
    void SetMode(Mode mode) { _mode = mode; }
    Mode GetMode() const { return _mode; }

    // Optional: the overlay carries none unless one is given.
    StartLiveButton* StartLiveBtn() const { return _startLiveBtn; }
    void SetStartLiveBtn(StartLiveButton* button);
    ChangePositionButton* VerticalBtn() const { return _verticalBtn; }
    ChangePositionButton* HorizontalBtn() const { return _horizontalBtn; }
    ResultValues* Values() const { return _resultValues; }
    const std::vector<CorrectionField*>& CorrectionFields() const { return _correctionFields; }
    platform::ui::Element* ValuesContainer() const { return _values; }
    platform::ui::Element* FieldsS() const { return _correctionFieldsS; }
    platform::ui::Element* FieldsM() const { return _correctionFieldsM; }

private:
    platform::ui::Element* CreateCorrectionFields(bool turnArounded, int startIndex, bool enableLocking);

    platform::ui::Element* _values = nullptr;
    StartLiveButton* _startLiveBtn = nullptr;
    ChangePositionButton* _verticalBtn = nullptr;
    ChangePositionButton* _horizontalBtn = nullptr;
    ResultValues* _resultValues = nullptr;
    std::vector<CorrectionField*> _correctionFields;
    platform::ui::Element* _correctionFieldsM = nullptr;
    platform::ui::Element* _correctionFieldsS = nullptr;
    Mode _mode = Mode::Horizontal;
};
