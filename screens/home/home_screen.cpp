/*
 * Shows the home panel, looks for measuring units and starts a new, continued or demo job. Entry
 * hides the bars and scene objects, builds the panel, and then either reports an existing
 * connection or initialises one and scans; exit reverses the hiding and removes the panel. Panel
 * buttons come back as callbacks that start unawaited coroutines. Two shared pieces tie these
 * together: _alive tells a resumed coroutine whether the screen still exists, and _scanTarget
 * carries found devices to whichever panel is current.
 */
#include "screens/home/home_screen.h"

#include "alignment/measure/measurement.h"
#include "alignment/models/agreement_model.h"
#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "core/model/i_reloadable.h"
#include "device/link/transport/connection_service.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/awaitables.h"
#include "screens/home/user_agreement.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "ui/intro/video_preview.h"
#include "ui/kit/start_up.h"
#include "ui/kit/side_bar.h"
#include "screens/shell/top_bar.h"

using Libraries::ModelMode;
using platform::Task;

namespace {
// Only converts UTF-8 to QString; the text passed in is already in its final language.
QString Tr(const std::string& text) { return QString::fromStdString(text); }
// Whether the current frame loop has shown its first frame (true without a loop).
bool FirstFrameShown() {
    auto* loop = platform::FrameLoop::TryCurrent();
    return !loop || loop->FirstFrameShown();
}
}  // namespace

HomeScreen::Services& HomeScreen::AppServices() {
    static Services services;
    return services;
}

HomeScreen::HomeScreen(BasicAlignment::ScreenManager* ctx, platform::ui::Element* uiRoot)
    : Screen(ctx, AlignmentSteps::SETUP), _uiRoot(uiRoot) {}

// Coroutines hold their own copy of _alive, so they can still read the flag once the screen is
// gone.
HomeScreen::~HomeScreen() {
    *_alive = false;
}

void HomeScreen::Awake() { _videoPreview = Object().GetComponent<VideoPreview>(); }

std::vector<Libraries::ReactiveModelBehaviour*> HomeScreen::Models() const {
    // An explicitly set list wins even when it is empty; without one the start-up object supplies
    // the models, or there are none.
    if (_modelsSet) return _models;
    if (auto* startUp = IStartUp::Current()) return startUp->Models();
    return {};
}

void HomeScreen::ChangeMode(ModelMode mode) {
    for (auto* model : Models()) {
        model->SetModelMode(mode);
        // Only a return to Normal reloads, and each model has its new mode before its Reload runs.
        if (mode != ModelMode::Normal) continue;
        if (auto* reloadable = dynamic_cast<Libraries::IReloadable*>(model)) reloadable->Reload();
    }
}

void HomeScreen::SetSceneObjectsActive(bool active) {
    for (auto* object : _disableOnEnter) {
        // Entries may be null or already destroyed by the time the screen enters or exits.
        if (object && !object->IsDestroyed()) object->SetActive(active);
    }
    if (auto* stand = MeasuringStandView::FindInstance()) stand->Object().SetActive(active);
}

Task<void> HomeScreen::EnterState() {
    auto alive = _alive;
    _entryDone = false;
    // Home ends express mode, whichever way it was entered.
    if (auto& services = AppServices(); services.IsExpressEnabled && services.IsExpressEnabled() && services.DisableExpress) {
        services.DisableExpress();
    }
    _connectionService = &DeviceLink::ConnectionService::Instance();
    if (_videoPreview) _videoPreview->Prepare();
    ChangeMode(ModelMode::Normal);

    // Looked up once and kept for later entries; a bar that was not found is looked for again.
    if (!_topBar) _topBar = _uiRoot->Q<TopBar>();
    if (!_sideBar) _sideBar = _uiRoot->Q<SideBar>();
    if (_topBar) _topBar->Style().SetDisplay(platform::ui::Display::None);
    if (_sideBar) _sideBar->Style().SetDisplay(platform::ui::Display::None);

    int64_t lastDateAlignment = 0;
    // 0 stands for no date, whether the settings or the date itself is missing.
    if (auto* settings = Models::Settings::Instance()) lastDateAlignment = settings->LastAlignmentDate().value_or(0);

    // The panel of a former entry goes before the new one is made.
    _homeUI.Reset();
    _homeUI.Reset(new HomeUI(
        HomeUI::ConnectionType::Manual,
        [this](const std::string& aos, const std::string& aom) { OnConnect(aos, aom); },
        [this](ModelMode mode) { ChangeMode(mode); }, [this] { NewAlignment(); }, [this] { ContinueAlignment(); },
        [this] { DemoAlignment(); }, [this] { MainMenu(); },
        [this] { platform::Forget(RestartConnection(), "search again"); }, lastDateAlignment));
    _uiRoot->Add(_homeUI);
    // From here on, devices that a scan reports land in the new panel.
    _scanTarget->Panel = _homeUI;

    auto* agreement = AgreementModel::Instance();
    // The last test keeps a re-entry from stacking a second agreement over one still held.
    if (agreement && !agreement->IsUserAgreementAccepted() && !_agreement) {
        _agreement = new UserAgreement();
        _uiRoot->Add(_agreement);
    }

    co_await platform::NextFrame(LifeToken());
    if (!*alive) co_return;
    auto* devices = DeviceUnits::Devices::Instance();
    if (devices) devices->RenewCancellationSource();
    if (auto* measurement = Models::Measurement::Instance()) measurement->Reset();
    SetSceneObjectsActive(false);

    // Sets an empty list on purpose: with no list at all, the base entry would install the battery
    // query.
    SetStateCommands(std::nullopt, false);
    co_await Screen::EnterState();
    if (!*alive) co_return;

    auto& connection = *_connectionService;
    // Units that are already connected need no search, so the entry ends here with success.
    if (connection.HasConnection()) {
        if (_homeUI) _homeUI->SetStatus(HomeUI::Status::SUCCESS, {});
        _entryDone = true;
        co_return;
    }
    if (devices) devices->ClearUnitsMainInfo();
    // At start-up the radio's start and the search wait until the first picture is on screen.
    if (!FirstFrameShown()) {
        co_await platform::AfterFirstFrame(LifeToken());
        if (!*alive) co_return;
    }
    // An error text does not end the entry. UseUnits alone decides whether a scan starts, so a
    // scan can follow a reported error.
    auto error = co_await connection.InitializeConnection(true);
    if (!*alive) co_return;
    if (error && !error->empty() && _homeUI) _homeUI->SetStatus(HomeUI::Status::ERROR, Tr(*error));
    if (connection.UseUnits()) {
        StartScan();
    } else if (_homeUI) {
        // No radio to search with: say so; the demo job is what remains.
        _homeUI->SetStatus(HomeUI::Status::ERROR, Tr(Internationalization::I18n::Current().home.messages.NoAdapter));
    }
    _entryDone = true;
}

void HomeScreen::ScanTarget::AddDevice(AoDeviceType deviceType, std::string address) {
    // After exit or destruction Panel is null, and devices found late are dropped.
    if (Panel) Panel->AddDevice(deviceType, std::move(address));
}

void HomeScreen::StartScan() {
    // Lets OnDestroy stop only a scan that this screen has started.
    _scanStarted = true;
    platform::Forget(Scan(_scanTarget), "unit scan");
}

// Takes the shared pointer by value and uses no member, so the target outlives the screen for as
// long as the scan runs.
Task<void> HomeScreen::Scan(std::shared_ptr<ScanTarget> target) {
    co_await DeviceLink::ConnectionService::Instance().StartScan(*target);
}

void HomeScreen::OnDestroy() {
    // Cleared before the scan is stopped, so a late report cannot reach the panel.
    _scanTarget->Panel = nullptr;
    // The scan this screen started ends with it (a language change reloads the scene mid-scan).
    if (_scanStarted) DeviceLink::ConnectionService::Instance().StopScan();
}

void HomeScreen::OnConnect(const std::string& aosAddress, const std::string& aomAddress) {
    platform::Forget(Connect(aosAddress, aomAddress), "unit connection");
}

// The addresses are taken by value because the caller's references may end while the coroutine
// waits.
Task<void> HomeScreen::Connect(std::string aosAddress, std::string aomAddress) {
    auto alive = _alive;
    auto& connection = DeviceLink::ConnectionService::Instance();
    connection.StopScan();
    auto* devices = DeviceUnits::Devices::Instance();
    if (!devices) co_return;
    // The number marks this attempt as the latest. If attempt 1 is waiting and the demo job raises
    // the counter to 2, then 1 != 2 and the result is discarded.
    const uint64_t attempt = ++_connectionAttempt;
    const bool connected = co_await devices->ConnectToExistingDevices(aosAddress, aomAddress, connection.UseUnits());
    if (attempt != _connectionAttempt) {
        // The demo job took over meanwhile: whatever the attempt reached, the simulated units stay.
        co_await DeviceUnits::DevicesService::Disconnect();
        co_return;
    }
    connection.HasConnection(connected);
    if (!*alive) co_return;
    if (_homeUI) _homeUI->SetStatus(connected ? HomeUI::Status::SUCCESS : HomeUI::Status::ERROR, {});
    if (connected) {
        if (auto* heads = HeadsView::Instance()) heads->EnableProHeads();
    }
}

void HomeScreen::NewAlignment() {
    for (auto* model : Models()) model->ClearAndReload();
    if (auto* settings = Models::Settings::Instance()) settings->SetNewAlignmentDate();
    platform::Forget(GoOnAfterTransition(), "new job");
}

// Differs from NewAlignment in leaving the models as they are; both set the alignment date.
void HomeScreen::ContinueAlignment() {
    if (auto* settings = Models::Settings::Instance()) settings->SetNewAlignmentDate();
    platform::Forget(GoOnAfterTransition(), "continued job");
}

void HomeScreen::DemoAlignment() {
    // Outdates a connection attempt that is still waiting, so its result is not recorded.
    ++_connectionAttempt;
    auto& connection = DeviceLink::ConnectionService::Instance();
    connection.StopScan();
    if (auto* devices = DeviceUnits::Devices::Instance()) {
        devices->CancelConnectionSource.Cancel();
        platform::Forget(DeviceUnits::DevicesService::Disconnect(), "demo disconnect");
        connection.DoNotUseUnits();
        platform::Forget(devices->RunStartupCommands(false, false), "demo start-up");
    } else {
        // Units are turned off in both branches, so the demo job goes on even without a Devices
        // instance.
        connection.DoNotUseUnits();
    }
    platform::Forget(GoOnAfterTransition(), "demo job");
}

// A job pressed during a screen switch would be refused by the manager: it waits for the switch.
Task<void> HomeScreen::GoOnAfterTransition() {
    auto alive = _alive;
    auto* manager = AlignmentCtx();
    // The manager holds the transition for 1200 ms after an entry starts, so a press 400 ms in
    // waits about 800 ms more.
    while (manager && manager->IsTransition()) {
        co_await platform::NextFrame();
        if (!*alive) co_return;
        // Fetched again after every frame because the manager may have gone; none ends the loop,
        // and GoOn then switches nothing.
        manager = AlignmentCtx();
    }
    GoOn();
}

void HomeScreen::GoOn() {
    if (_videoPreview) _videoPreview->Play();
    if (auto* manager = AlignmentCtx()) manager->SwitchSetupScreen();
}

// Stays on this screen: it ends the search, turns units off and shows the failure text.
// RestartConnection can initialise the connection again.
void HomeScreen::MainMenu() {
    auto& connection = DeviceLink::ConnectionService::Instance();
    connection.StopScan();
    connection.DoNotUseUnits();
    if (_homeUI) _homeUI->SetStatus(HomeUI::Status::ERROR, Tr(Internationalization::I18n::Current().home.messages.Failed));
}

Task<void> HomeScreen::RestartConnection() {
    auto alive = _alive;
    auto& connection = DeviceLink::ConnectionService::Instance();
    if (!connection.UseUnits()) {
        co_await connection.InitializeConnection(false);
        // If units are still not in use after initialising, the search is given up and the panel
        // keeps its status.
        if (!*alive || !connection.UseUnits()) co_return;
    }
    // The former connection is dropped before the panel shows scanning and the old unit data is
    // cleared, so the new scan starts from nothing.
    co_await DeviceUnits::DevicesService::Disconnect();
    if (!*alive) co_return;
    if (_homeUI) _homeUI->SetStatus(HomeUI::Status::SCANNING, {});
    if (auto* devices = DeviceUnits::Devices::Instance()) {
        devices->StopManualMode();
        devices->ClearUnitsMainInfo();
    }
    StartScan();
}

void HomeScreen::ExitState() {
    _entryDone = false;
    SetSceneObjectsActive(true);
    if (_topBar) _topBar->Style().SetDisplay(platform::ui::Display::Flex);
    if (_sideBar) _sideBar->Style().SetDisplay(platform::ui::Display::Flex);
    // Cut off before the panel starts hiding, so no device is added to a panel on its way out.
    _scanTarget->Panel = nullptr;
    // Release hands the panel over to RemovePanel, leaving _homeUI empty for the next entry.
    platform::Forget(RemovePanel(_homeUI.Release()), "home panel hide");
}

Task<void> HomeScreen::RemovePanel(QPointer<HomeUI> panel) {
    if (!panel) co_return;
    co_await panel->Hide();
    // The panel may be destroyed while it hides; QPointer then reads null. No screen member is
    // used, so this can finish after the screen has gone.
    if (!panel) co_return;
    panel->RemoveFromHierarchy();
    // Deletion waits for the event loop, so the panel is not destroyed inside one of its own
    // calls.
    panel->deleteLater();
}
