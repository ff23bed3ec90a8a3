#pragma once
// The measurement state of the alignment scene: the measurement controls over the 3D machine view,
// a measure query every 100 ms beside the battery query, the overlay and 3D heads kept in step
// with the measurement, the side-bar buttons Back, Result and Tables, and the results history in
// place of the controls on request. Every entry starts the measurement over.
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "platform/qt/owned_element.h"
#include "screens/measure/measurement_table.h"
#include "screens/measure/measurement_ui.h"
#include "screens/flow/screen.h"
#include "platform/qt/element_scheduler.h"
#include "ui/kit/badget.h"

class ActionButton;
class MeasuringInformationView;

namespace BasicAlignment {

class MeasurementScreen : public Screen {
public:
    static constexpr int MEASURE_QUERY_PERIOD_MS = 100;
    static constexpr int SHOW_CONTROLS_DELAY_MS = 300;
    static constexpr int SHOW_TABLE_DELAY_MS = 400;
    static constexpr int SETTLE_FRAMES = 3;

    explicit MeasurementScreen(ScreenManager* ctx, AlignmentSteps step = AlignmentSteps::MEASURE);
    ~MeasurementScreen() override;

    static MeasurementScreen* Instance();

    // Scene settings: the targets of Result and Back.
    void SetResultsScreen(Screen* screen) { _resultsScreen = screen; }
    void SetSetupScreen(Screen* screen) { _alignmentSetupState = screen; }
    // The report page's shared Report button, shown last in the Control phase; its host owns it.
    void SetReportButton(std::function<ActionButton*()> reportButton) { _reportButton = std::move(reportButton); }

    platform::Task<void> EnterState() override;
    void ExitState() override;

    void HandleBackButtonClick();
    void OpenResultsScreen();
    void ToggleResultsTable();
    void NavigateTo(Screen* next);
    // The live screen's Measure: files the next results as control results.
    void SwitchScreenWithControl();

    MeasurementUI* MeasurementUIScreen() const { return _measurementUIScreen; }
    MeasurementTable* ResultsTable() const { return _resultsTable; }
    ActionButton* BackButton() const { return _backButton; }
    ActionButton* ResultsButton() const { return _resultsButton; }
    ActionButton* TablesButton() const { return _tablesButton; }
    BadgetBase* TableBadge() const { return _tableButton; }
    bool IsResultsTableRequested() const { return _isResultsTableRequested; }
    // The entry has bound the models: the measurement can be taken from here on.
    bool IsBound() const { return !_unBinds.empty(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void BindModels();
    void EnsureMeasurementUI();
    platform::CancellationToken RestartVisualTransition();
    void CancelVisualTransition();
    platform::Task<void> ShowMeasurementUI(platform::CancellationToken token);
    platform::Task<void> HideMeasurementUI(platform::CancellationToken token);
    platform::Task<void> ShowResultsTable(platform::CancellationToken token);
    platform::Task<void> HideResultsTable(platform::CancellationToken token, bool showMeasurementUI);
    void AnimateSceneOnEnter();
    void AnimateSceneOnExit();
    void ReleaseOldButtons();
    // The overlay's rings stand at the coupling's height as the live camera shows it. Whether the
    // overlay moved.
    bool PlaceOverlayAtCoupling();
    // Follows the coupling frame by frame until camera and overlay have been still for a while.
    void FollowCoupling();

    static MeasurementScreen* _instance;

    LiveRef<Screen> _resultsScreen;
    LiveRef<Screen> _alignmentSetupState;
    MeasuringInformationView* _measuringInformationView = nullptr;
    QPointer<platform::ui::Element> _screenContent;
    QPointer<ActionButton> _backButton;
    QPointer<ActionButton> _resultsButton;
    QPointer<ActionButton> _tablesButton;
    BadgetBase* _tableButton = nullptr;
    // The side-bar buttons of this and former visits; one that the bar still shows waits for it.
    std::vector<platform::ui::OwnedElement<ActionButton>> _ownedButtons;
    std::function<ActionButton*()> _reportButton;
    platform::ui::OwnedElement<MeasurementUI> _measurementUIScreen;
    platform::ui::OwnedElement<MeasurementTable> _resultsTable;
    std::vector<platform::Unsubscribe> _unBinds;
    std::unique_ptr<platform::CancellationTokenSource> _visualTransitionCts;
    bool _isNavigatingAway = false;
    bool _isResultsTableRequested = false;
    int _sideBarRuns = 0;
    platform::ui::ScheduledItemPtr _couplingFollow;
    QPointer<platform::ui::Element> _couplingFollowHost;
    int _couplingStillFrames = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace BasicAlignment
