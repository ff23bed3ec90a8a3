#include "app/bootstrap.h"

#include "core/storage/save_system.h"
#include "ui/kit/modal_confirm.h"

#include "core/l10n/i18n.h"
#include "core/log.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/qt/model_component.h"

namespace {
Bootstrap*& CurrentBootstrap() {
    static Bootstrap* instance = nullptr;
    return instance;
}
}  // namespace

Bootstrap::Services& Bootstrap::AppServices() {
    static Services services;
    return services;
}

Bootstrap::Bootstrap(IAlignmentStateMachine* alignmentStateMachine, platform::ui::UIDocument* uiDocument)
    : _alignmentStateMachine(alignmentStateMachine), _uiDocument(uiDocument) {}

Bootstrap::~Bootstrap() {
    if (_quitSubscription) _quitSubscription();
    if (CurrentBootstrap() == this) CurrentBootstrap() = nullptr;
    if (IStartUp::Current() == this) IStartUp::SetCurrent(nullptr);
}

Bootstrap* Bootstrap::Instance() { return CurrentBootstrap(); }

void Bootstrap::Awake() {
    auto& services = AppServices();
    if (services.KeepScreenAwake) services.KeepScreenAwake();
    CurrentBootstrap() = this;
    IStartUp::SetCurrent(this);
    Internationalization::I18n::Initialize();
    if (services.InitializeUserManual) services.InitializeUserManual();

    // Components of active objects only, in the scene's order; all models before any controller,
    // so a controller may read any model's Instance.
    auto& scene = Object().Manager();
    _models.clear();
    for (auto* component : scene.FindObjectsOfType<platform::scene::Component>()) {
        Libraries::ReactiveModelBehaviour* model = nullptr;
        if (auto* wrapper = dynamic_cast<platform::scene::ModelComponent*>(component)) {
            model = &wrapper->Model();
        } else {
            // A component that is a model itself.
            model = dynamic_cast<Libraries::ReactiveModelBehaviour*>(component);
        }
        if (model) _models.push_back({model, model->AliveToken()});
    }
    for (auto& entry : _models) {
        if (!entry.Alive.expired()) entry.Model->Initialize();
    }
    _uiControllers = scene.FindObjectsOfType<UIController>();
    for (auto* controller : _uiControllers) controller->Initialize();

    _uiRoot = _uiDocument ? _uiDocument->RootVisualElement() : nullptr;
    if (services.SetConnectionModalRoot) services.SetConnectionModalRoot(_uiRoot);

    if (services.QuitRequested) {
        _quitSubscription = services.QuitRequested->Subscribe([this] { platform::Forget(ShutDownApplication(), "shut-down"); });
    }
    if (_alignmentStateMachine) _alignmentStateMachine->EnterInitialState();
}

void Bootstrap::Start() {
    auto& services = AppServices();
    if (services.SetTargetFrameRate) services.SetTargetFrameRate(TARGET_FRAME_RATE);
    if (services.SetVSyncCount) services.SetVSyncCount(VSYNC_COUNT);
    if (services.WarmupMeasurementUi) platform::Forget(services.WarmupMeasurementUi(), "measurement UI warm-up");
    // The models work from memory when the data folder is unusable or a save fails (a full disk);
    // the user is told once in the session, by whichever scene is up at the time.
    ShowStorageNoticeOnce();
    // One subscription for the process; the notice goes to the bootstrap of the scene that is up.
    static const bool subscribed = [] {
        Libraries::SaveSystem::SubscribeSaveFailed([] {
            // Out of the saving reaction first: the notice is built on the next turn of the loop.
            if (auto* loop = platform::FrameLoop::TryCurrent()) {
                loop->Post([] {
                    if (auto* current = Bootstrap::Instance()) current->ShowStorageNoticeOnce();
                });
            }
        });
        return true;
    }();
    (void)subscribed;
}

void Bootstrap::ShowStorageNoticeOnce() {
    if (!_uiRoot || !Libraries::SaveSystem::TakeUserNotice()) return;
    const auto& texts = Internationalization::I18n::Current();
    const auto& message = Libraries::SaveSystem::IsWritable() ? texts.errors.SaveFailedMsg : texts.errors.StorageUnavailableMsg;
    platform::Forget(ModalConfirm::Show(_uiRoot, QString::fromStdString(message),
                                        {QString::fromStdString(texts.common.ContinueBtn), FlatButton::Color::Blue},
                                        {QString()}, QString("common/warning-icon")),
                     "storage notice");
}

void Bootstrap::OnDestroy() {
    if (_quitSubscription) {
        auto undo = std::move(_quitSubscription);
        _quitSubscription = nullptr;
        undo();
    }
}

std::vector<Libraries::ReactiveModelBehaviour*> Bootstrap::Models() const {
    std::vector<Libraries::ReactiveModelBehaviour*> live;
    for (const auto& entry : _models) {
        // A model that destroyed itself (a second unit model) is gone, not dangling.
        if (!entry.Alive.expired()) live.push_back(entry.Model);
    }
    return live;
}

platform::Task<void> Bootstrap::ShutDownApplication() {
    if (_isShuttingDown) co_return;
    _isShuttingDown = true;
    auto& services = AppServices();
    std::shared_ptr<DeviceLink::IExecutableCommand> command =
        services.MakeTurnOffCommand ? services.MakeTurnOffCommand()
                                    : std::make_shared<DeviceUnits::DevicesService::TurnOffUnitsCommand>();
    // The answer (the executed command, or none) does not matter: the units are off or unreachable.
    co_await DeviceLink::CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command);
    Libraries::Log::Info("app.bootstrap", "units turned off, quitting");
    if (services.Quit) services.Quit();
}
