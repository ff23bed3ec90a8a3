#pragma once
// The state of the alignment scene that shows the selected result of the current phase: graded
// values per plane, foot corrections and the flat stand pictures, over a hidden 3D stand. While
// it is shown the units' small displays show the result's four values.
#include <QPointer>
#include <functional>
#include <memory>

#include "device/link/lcd_config.h"
#include "platform/qt/element.h"
#include "platform/qt/owned_element.h"
#include "screens/results/results_ui.h"
#include "screens/flow/screen.h"

class ActionButton;

namespace DeviceUnits {
class DevicesService;
}

class ResultsScreen : public BasicAlignment::Screen {
public:
    static constexpr int ContentAddDelayFrames = 1;
    static constexpr int ShowContentDelayMs = 50;
    static constexpr int HideStandDelayMs = 600;

    // The scene's references; the report button is the report page's shared one, asked for on
    // each entry (its host owns it).
    struct References {
        platform::ui::Element* ScreenContent = nullptr;
        BasicAlignment::Screen* MeasurementScreen = nullptr;
        BasicAlignment::Screen* LiveScreen = nullptr;
        std::function<ActionButton*()> ReportButton;
        ResultsUI::StandPictures Pictures = ResultsUI::StandPictures::Default();
    };

    ResultsScreen(BasicAlignment::ScreenManager* ctx, References references);
    ~ResultsScreen() override;

    static ResultsScreen* Instance();
    // The live screen is made after this one (it refers back to it).
    void SetLiveScreen(BasicAlignment::Screen* live) { _refs.LiveScreen = live; }

    platform::Task<void> EnterState() override;
    void ExitState() override;

    // The display records: the result page with the result's values as stored, and the all-zero
    // information page.
    static DeviceLink::LCDConfig EntryDisplayRecord(const ResultMeasurement& result);
    static DeviceLink::LCDConfig ExitDisplayRecord() { return DeviceLink::LCDConfig{}; }
    // The machine view of a result against the selected tolerance with the live setup.
    static ResultsUI::MachineView MachineViewOf(const ResultMeasurement& shown);
    // The corrections of the selected result; none without two locked feet or a selection.
    static std::optional<std::vector<FootCorrections>> SelectedResultCorrections();

    ResultsUI* Content() const { return _resultsUI; }
    ActionButton* LiveButton() const { return _liveButton; }
    ActionButton* VirtualAlignmentButton() const { return _virtualAlignmentButton; }
    // The display records queued so far, oldest first (the command loop sends them in this order).
    const std::vector<DeviceLink::LCDConfig>& QueuedDisplayRecords() const { return _queuedDisplayRecords; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void BuildSidebar();
    void QueueDisplayRecord(const DeviceLink::LCDConfig& record);
    platform::Task<void> BuildContent(std::shared_ptr<int> visit);
    platform::Task<void> HideStandLater(std::shared_ptr<int> visit);
    platform::Task<void> HideContent(QPointer<ResultsUI> content);
    void SetStandVisible(bool visible);

    References _refs;
    platform::ui::OwnedElement<ResultsUI> _resultsUI;
    QPointer<ActionButton> _liveButton;
    QPointer<ActionButton> _virtualAlignmentButton;
    std::vector<std::unique_ptr<ActionButton>> _ownedButtons;
    std::vector<DeviceLink::LCDConfig> _queuedDisplayRecords;
    // Replaced on each entry and exit: the delayed steps of an earlier visit see it changed.
    std::shared_ptr<int> _visit;
};
