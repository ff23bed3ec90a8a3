#pragma once
// The geometry mode's step bar: Setup, Measure, Result and Report. The entered screen's step is
// marked; a step is enabled only when the models let the user reach it, and none while a point is
// being measured.
#include <QString>
#include <array>
#include <functional>

#include "geometry/screens/screen_type.h"
#include "platform/core/reactive.h"
#include "platform/qt/image.h"
#include "platform/qt/text_element.h"

namespace Geometry {

// One step: an icon button.
class AlignStep : public platform::ui::Button {
public:
    static constexpr const char* StyleStep = "step";
    static constexpr const char* StyleStepIcon = "step-icon";
    static constexpr const char* StyleStepDisabled = "step--disabled";

    AlignStep(const QString& iconName, std::function<void()> onClick, bool disabled);
    void SetStepEnabled(bool enabled);
    bool StepEnabled() const { return isEnabled(); }
    platform::ui::Image* Icon() const { return _icon; }

private:
    platform::ui::Image* _icon;
};

class AlignSteps : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "styles/AlignStepsContainerStyle";
    static constexpr const char* OwnStyleResource = "GeometrySteps";
    static constexpr const char* StyleStepsContainer = "steps-container";
    static constexpr const char* StyleActiveStep = "active-step";

    // dimensions filled, measuring, result available, result present
    using State = std::array<bool, 4>;

    explicit AlignSteps(ScreenType activeStep = ScreenType::Setup);
    ~AlignSteps() override;

    void SetActiveStep(ScreenType type);
    static bool HasScreen(ScreenType type);
    static void SwitchTo(ScreenType type);
    void BindModel();
    void UnBindModel();
    bool IsBound() const { return static_cast<bool>(_unBindModel); }
    static State GetStateSteps();
    void UpdateSteps(const State& state);
    void SetInteractiveSteps(bool isInteractive);

    AlignStep* SetupStep() const { return _setupStep; }
    AlignStep* MeasureStep() const { return _measureStep; }
    AlignStep* ResultStep() const { return _resultStep; }
    AlignStep* ReportStep() const { return _reportStep; }
    AlignStep* CurrentActiveStep() const { return currentActiveStep; }

private:
    AlignStep* _setupStep;
    AlignStep* _measureStep;
    AlignStep* _resultStep;
    AlignStep* _reportStep;
    AlignStep* currentActiveStep = nullptr;
    platform::Unsubscribe _unBindModel;
    bool _isInteractive = true;
    bool _hasReportScreen = false;
};

}  // namespace Geometry
