#pragma once
// The step bar: Setup, Measure, Result, Live and Report. The current step is marked, and a step
// is enabled only when the job's data lets the user reach it.
#include <QString>
#include <functional>

#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "screens/shell/align_step.h"
#include "ui/kit/screen_flow.h"

class AlignStepsContainer : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "styles/AlignStepsContainerStyle";
    static constexpr const char* StyleStepsContainer = "steps-container";
    static constexpr const char* StyleActiveStep = "active-step";

    // What each step opens. The screens live above the kit; the app installs their switches.
    // The step bar keeps the ones installed when it is built.
    struct StepTargets {
        std::function<void()> Setup;
        std::function<void()> Measure;
        std::function<void()> Result;
        std::function<void()> Live;
        std::function<void()> Report;
    };
    static StepTargets SetStepTargets(StepTargets targets);

    AlignStepsContainer();
    AlignStepsContainer(AlignmentSteps activeState, const QString& styleRes);
    ~AlignStepsContainer() override;

    void SetActiveStep(AlignmentSteps step);
    void BindModel();
    void UnBindModel();
    void SetInteractiveSteps(bool isInteractive);
    // Applies the enabling rules to (setup filled, measurement loading, result selected).
    void UpdateSteps(bool setupFilled, bool loading, bool resultSelected);

    AlignStep* SetupStep() const { return _setupStep; }
    AlignStep* MeasureStep() const { return _measureStep; }
    AlignStep* ResultStep() const { return _resultStep; }
    AlignStep* LiveStep() const { return _liveStep; }
    AlignStep* ReportStep() const { return _reportStep; }
    AlignStep* CurrentActiveStep() const { return currentActiveStep; }
    bool IsBound() const { return static_cast<bool>(_unBindModel); }

    static void RegisterMarkup();

private:
    struct Triple {
        bool SetupFilled = false;
        bool Loading = false;
        bool ResultSelected = false;
        bool operator==(const Triple&) const = default;
    };
    static Triple ReadModels();

    AlignStep* _setupStep;
    AlignStep* _measureStep;
    AlignStep* _resultStep;
    AlignStep* _liveStep;
    AlignStep* _reportStep;
    AlignStep* currentActiveStep = nullptr;
    platform::Unsubscribe _unBindModel;
    bool _isInteractive = true;
};
