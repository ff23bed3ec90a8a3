/*
 * Takes the geometry scene from loading to one chosen unit or to simulated values. Awake
 * initialises the models, then the screen manager, starts the command loop and a scan, and fills
 * the selection list from the scan's events. A pick ends the scan and either enters the demo at
 * once or runs ConnectChosen, which repeats until a connection or the demo settles it;
 * HideSelection then closes the list. The scan's events and the alive flag are shared with
 * coroutines that may outlast the component.
 */
#include "app/geometry_bootstrap.h"

#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "device/units/facade/devices.h"
#include "geometry/model/measurement_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/head_selection.h"
#include "geometry/screens/top_bar.h"
#include "geometry/units/filtered_unit_measurement.h"
#include "platform/core/awaitables.h"
#include "platform/qt/model_component.h"
#include "app/bootstrap.h"
#include "ui/kit/modal_confirm.h"

namespace Geometry {

// Held by shared pointer, so a scan that is still finishing after the scene has gone keeps its
// events and its flag.
struct Bootstrap::ScanEvents {
    DeviceLink::BluetoothService::AddDeviceEvent AddDevice;
    DeviceLink::BluetoothService::StopScanEvent StopScan;
    bool Running = false;
};

Bootstrap::Bootstrap(ScreenManager* screenManager, platform::ui::UIDocument* uiDocument)
    : _screenManager(screenManager), _uiDocument(uiDocument) {
    _instance = this;
}

// The flag falls first: a ConnectChosen that resumes later reads its own copy and leaves without
// touching the members.
Bootstrap::~Bootstrap() {
    *_alive = false;
    StopScan();
    if (_instance == this) _instance = nullptr;
}

void Bootstrap::Awake() {
    auto& services = ::Bootstrap::AppServices();
    if (services.KeepScreenAwake) services.KeepScreenAwake();
    if (services.SetTargetFrameRate) services.SetTargetFrameRate(::Bootstrap::TARGET_FRAME_RATE);
    if (services.SetVSyncCount) services.SetVSyncCount(::Bootstrap::VSYNC_COUNT);
    Internationalization::I18n::Initialize();

    for (auto* component : Object().Manager().FindObjectsOfType<platform::scene::ModelComponent>()) {
        // A model can already have destroyed itself, for example as a duplicate, and must not be
        // initialised then.
        if (!component->Model().IsDestroyed()) component->Model().Initialize();
    }
    if (auto* measurement = MeasurementModel::Instance()) FilteredUnitMeasurement::Install(*measurement);
    DemoState::IsDemo().Set(false);

    if (_screenManager) _screenManager->Initialize();

    auto& loop = DeviceLink::CommandsExecutionLoop::Instance();
    // The command loop is shared beyond this scene and may be running already; a second Execute
    // would run beside the first.
    if (!loop.IsRunning()) platform::Forget(loop.Execute(), "command loop");

    _scan = std::make_shared<ScanEvents>();
    // Captures nothing of the component, so it stays valid for as long as the events live.
    _scan->StopScan.Subscribe([] { DeviceLink::ConnectionService::Instance().StopScan(); });
    auto root = _uiDocument ? _uiDocument->RootVisualElement() : nullptr;
    _headSelection = root ? root->Q<HeadSelection>() : nullptr;
    // Subscribed before the scan starts, so no early find is missed. The item text, such as
    // AOM:12:34, is also the data: ConnectChosen reads type and address back from it.
    _unAddDevice = _scan->AddDevice.Subscribe([this](AoDeviceType type, std::string address) {
        if (!_headSelection) return;
        const QString name = type == AoDeviceType::Aom ? "AOM" : "AOS";
        _headSelection->AddItem(name + ":" + QString::fromStdString(address), false, true);
    });
    auto scan = _scan;
    // Set before the scan is spawned, so that StopScan works from the first moment; the coroutine
    // clears it when the stream ends.
    scan->Running = true;
    platform::Forget(platform::Spawn([scan]() -> platform::Task<void> {
                         co_await DeviceLink::ConnectionService::Instance().ScanStream(scan->AddDevice, scan->StopScan);
                         scan->Running = false;
                     }),
                     "geometry unit scan");

    if (!_headSelection) {
        platform::Log::Error("geometry.screens", "No unit selection in the geometry scene's layout");
        return;
    }
    _headSelection->AddItem(HeadSelection::DEMO, false, true);
    _unSelect = _headSelection->OnSelect().Subscribe([this](std::optional<QString> item) { OnSelect(item); });
    _headSelection->Show();
}

void Bootstrap::OnDestroy() { StopScan(); }

bool Bootstrap::IsScanning() const { return _scan && _scan->Running; }

void Bootstrap::StopScan() {
    // The handle is emptied before it is called, so a repeated call finds nothing to undo. The
    // choice, OnDestroy and the destructor all come through here.
    if (_unAddDevice) {
        auto undo = std::move(_unAddDevice);
        _unAddDevice = nullptr;
        undo();
    }
    if (_scan && _scan->Running) _scan->StopScan.Invoke();
}

void Bootstrap::OnSelect(const std::optional<QString>& item) {
    if (!item || !_headSelection) return;
    StopScan();
    // Only the first pick counts: with the subscription gone, another click cannot start a second
    // connection during this one.
    if (_unSelect) {
        auto undo = std::move(_unSelect);
        _unSelect = nullptr;
        undo();
    }
    _headSelection->SetLoading(true);
    auto* devices = DeviceUnits::Devices::Instance();
    if (*item == HeadSelection::DEMO) {
        if (devices) {
            devices->StartManualMode();
            devices->CurrentDevice = &devices->AOM();
        }
        DemoState::IsDemo().Set(true);
        HideSelection();
        return;
    }
    _choice = ConnectChosen(*item);
    platform::Forget(_choice, "geometry unit connection");
}

// Takes the item by value, since the coroutine outlives the caller's reference. Only the first
// colon splits it: AOM:12:34 gives type AOM and address 12:34.
platform::Task<void> Bootstrap::ConnectChosen(QString item) {
    auto alive = _alive;
    const int colon = item.indexOf(':');
    const QString type = item.left(colon);
    const std::string address = item.mid(colon + 1).toStdString();
    // Exactly one of the two is filled for a scanned item; the empty one tells the facade that no
    // such unit was chosen.
    std::optional<std::string> aom = type == "AOM" ? std::optional(address) : std::nullopt;
    std::optional<std::string> aos = type == "AOS" ? std::optional(address) : std::nullopt;
    const auto& texts = Internationalization::I18n::Current().geometry;
    while (true) {
        auto* devices = DeviceUnits::Devices::Instance();
        if (!devices) co_return;
        auto connecting = devices->ConnectToExistingDevices(aos, aom, true);
        const bool connected = co_await connecting;
        // The scene may have closed during the wait, so the flag is checked before any member is
        // used; the same holds after the question below.
        if (!*alive) co_return;
        if (connected) {
            DemoState::IsDemo().Set(false);
            break;
        }
        // Say so, and let the user try again or go on with simulated values.
        if (_headSelection) _headSelection->SetLoading(false);
        auto* root = _uiDocument ? _uiDocument->RootVisualElement() : nullptr;
        bool retry = false;
        if (root) {
            // Named, not temporaries: the compiler frees temporaries of a co_await expression twice.
            const QString message = QString::fromStdString(texts.ConnectionFailedMsg);
            const ModalConfirm::ButtonData retryButton{QString::fromStdString(texts.RetryBtn), FlatButton::Color::Blue};
            const ModalConfirm::ButtonData demoButton{QString::fromStdString(texts.DemoBtn), FlatButton::Color::Gray};
            auto question = ModalConfirm::Show(root, message, retryButton, demoButton);
            retry = co_await question;
        }
        if (!*alive) co_return;
        // Without a root element no question can be asked; retry then stays false and the demo is
        // entered instead of looping.
        if (!retry) {
            if (auto* d = DeviceUnits::Devices::Instance()) d->StartManualMode();
            DemoState::IsDemo().Set(true);
            break;
        }
        if (_headSelection) _headSelection->SetLoading(true);
    }
    HideSelection();
}

void Bootstrap::HideSelection() {
    if (!_headSelection) return;
    _headSelection->SetLoading(false);
    // Already empty when OnSelect led here, which makes this step harmless to repeat.
    if (_unSelect) {
        auto undo = std::move(_unSelect);
        _unSelect = nullptr;
        undo();
    }
    _headSelection->Hide();
}

}  // namespace Geometry
