#pragma once
// The controls of one measurement over the 3D machine view: Measure with its progress fill, New
// measure, Stop (continuous method only), Step back and Restart, the method row, the view switch
// (shown in the top bar while the controls are active), the progress-ring captions and the result
// preview. The controls bind to the measurement model when they fade in and unbind when they fade
// out; which of them show in which stage is the style sheet's business (stage classes).
#include <QPointer>
#include <QString>
#include <vector>

#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "platform/qt/owned_element.h"
#include "screens/measure/engineering_view.h"
#include "screens/measure/method_settings.h"
#include "screens/measure/result_preview.h"
#include "screens/measure/select_methods.h"
#include "ui/kit/action_button.h"
#include "ui/kit/custom_element.h"

#include "ui/kit/switch_items.h"

namespace BasicAlignment {

// Loads the controls' style sheets and pictures once per run, before the controls are first shown.
class MeasurementUIWarmup {
public:
    static const std::vector<QString>& StyleSheets();
    static const std::vector<QString>& Textures();
    static const std::vector<QString>& Sprites();
    // Every caller during a preload gets the same task; a failed preload is started again next time.
    static platform::Task<void> WarmupAsync();
    static bool IsWarmed() { return _isWarmed; }
    static int Preloads() { return _preloads; }

private:
    static platform::Task<void> Preload();
    static bool _isWarmed;
    static bool _isWarming;
    static int _preloads;
    static platform::Task<void> _warmTask;
};

class MeasurementUI : public CustomElement {
public:
    enum class ViewType : int { ThreeD = 0, TwoD = 1, EV = 2 };

    static constexpr const char* StyleResource = "MeasurementsUI";
    static constexpr const char* StyleRoot = "measurement-screen";
    static constexpr const char* StyleActive = "measurement-screen--active";
    static constexpr const char* StyleStagePrefix = "measurement-screen--stage-";
    static constexpr const char* StyleShowPreview = "measurement-screen--show-preview";
    static constexpr const char* StyleTopContainer = "measurement-screen__top-container";
    static constexpr const char* StyleResultPreview = "measurement-screen__result-preview";
    static constexpr const char* StyleControls = "measurement-screen__controls";
    static constexpr const char* StyleSelectMethod = "measurement-screen__controls-select-method";
    static constexpr const char* StyleNewMeasure = "measurement-screen__controls-new-measure";
    static constexpr const char* StyleStop = "measurement-screen__controls-stop";
    static constexpr const char* StyleMeasure = "measurement-screen__controls-measure";
    static constexpr const char* StyleControlsLeft = "measurement-screen__controls-left";
    static constexpr const char* StyleControlsRight = "measurement-screen__controls-right";
    static constexpr int FADE_IN_DELAY_MS = 50;
    static constexpr int FADE_OUT_MS = 400;
    static constexpr int STOP_SWAP_IN_MS = 50;
    static constexpr int STOP_SWAP_OUT_MS = 400;
    static constexpr float STOP_HIDDEN_OFFSET_PX = 300;
    static constexpr int DISABLE_STAND_DELAY_MS = 200;

    explicit MeasurementUI(const QString& styleRes = StyleResource);
    ~MeasurementUI() override;

    platform::Task<void> FadeIn();
    platform::Task<void> FadeOut();
    bool IsActive() const { return ClassListContains(StyleActive); }

    void Measure();
    void StepBack();
    void ClearMeasuring();
    void Stop();
    void ChangeView(ViewType viewType);
    void ShowMethodSettingsFromButton();
    void ShowMethodSettings();
    void HideMethodSettings();
    Measurements::MethodSettings* MethodSettingsOverlay() const { return _methodSettings; }

    ActionButton* MeasureButton() const { return _measureBtn; }
    ActionButton* NewMeasureButton() const { return _newMeasureBtn; }
    ActionButton* StepBackButton() const { return _stepBackBtn; }
    ActionButton* RestartButton() const { return _restartBtn; }
    ActionButton* StopButton() const { return _stopBtn; }
    ActionButton::ProgressBar* MeasureProgress() const { return _measureProgress; }
    SelectMethods* MethodRow() const { return _selectMethod; }
    SwitchItems* ViewSwitch() const { return _changeView; }
    ResultPreview* Preview() const { return _resultPreview; }
    EngineeringView* Engineering() const { return _engineeringView; }
    platform::ui::Element* TopContainer() const { return _topContainer; }
    ViewType CurrentView() const { return _currentViewType; }
    // The running step back or restart (its confirmation included), for tests.
    const platform::Task<void>& CurrentConfirmation() const { return _confirmation; }

private:
    void BindToModel();
    void Unbind();
    void CreateChangeView();
    void CreateSelectMethod();
    void ShowModelMethod();
    void EnsureMethodSettingsCreated();
    void ShowStopButton();
    void HideStopButton();
    platform::Task<void> StepBackMeasurement();
    platform::Task<void> ClearMeasurement();
    platform::Task<bool> Confirm(const std::string& message);
    platform::ui::Element* DialogRoot();

    platform::ui::Element* _topContainer = nullptr;
    platform::ui::Element* _controls = nullptr;
    ActionButton* _measureBtn = nullptr;
    ActionButton* _newMeasureBtn = nullptr;
    ActionButton* _stepBackBtn = nullptr;
    ActionButton* _restartBtn = nullptr;
    ActionButton* _stopBtn = nullptr;
    SelectMethods* _selectMethod = nullptr;
    platform::ui::OwnedElement<SwitchItems> _changeView;
    platform::ui::OwnedElement<ActionButton::ProgressBar> _measureProgress;
    ResultPreview* _resultPreview = nullptr;
    platform::ui::OwnedElement<Measurements::MethodSettings> _methodSettings;
    platform::ui::OwnedElement<EngineeringView> _engineeringView;
    std::vector<platform::Unsubscribe> _methodSettingsSubscriptions;
    ViewType _currentViewType = ViewType::ThreeD;
    std::vector<platform::Unsubscribe> _binds;
    platform::Task<void> _confirmation;
    // Moves on with every swap of Measure and Stop: a delayed step of an older swap does nothing.
    int _stopSwap = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace BasicAlignment
