#include "screens/flow/screen_manager.h"

#include <exception>
#include <string>

#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"
#include "platform/core/log.h"

namespace BasicAlignment {

namespace {
constexpr const char* LOG = "screens.setup.screen_manager";

LiveRef<ScreenManager>& CurrentManager() {
    static LiveRef<ScreenManager> instance;
    return instance;
}

// An exit that throws must not leave the manager half-switched; the failure is logged instead.
void RunExit(Screen& screen) {
    try {
        screen.ExitState();
    } catch (const std::exception& e) {
        platform::Log::Error(LOG, std::string("exit of a screen failed: ") + e.what());
    } catch (...) {
        platform::Log::Error(LOG, "exit of a screen failed");
    }
}
}  // namespace

ScreenManager::ScreenManager(platform::ui::UIDocument* document) : _document(document) {}

ScreenManager::~ScreenManager() { Release(); }

ScreenManager* ScreenManager::Instance() { return CurrentManager().Get(); }

void ScreenManager::Awake() {
    if (auto* other = Instance(); other && other != this) {
        Object().Destroy();
        return;
    }
    CurrentManager() = this;
    IScreenFlow::SetInstance(this);
    if (_document && _document->RootVisualElement()) {
        _screenContentUI = _document->RootVisualElement()->Q<platform::ui::Element>(SCREEN_CONTENT_NAME);
    }
}

void ScreenManager::Update() {
    if (auto* current = CurrentState()) current->UpdateState();
}

void ScreenManager::OnDestroy() { Release(); }

void ScreenManager::Release() {
    if (_released) return;
    _released = true;
    _life.Cancel();
    if (CurrentManager().Get() == this) CurrentManager() = LiveRef<ScreenManager>();
    if (IScreenFlow::Instance() == this) IScreenFlow::SetInstance(nullptr);
    if (_loopStarted) platform::Forget(DeviceLink::CommandsExecutionLoop::Instance().Stop(), "command loop stop");
    if (auto* current = CurrentState()) RunExit(*current);
}

bool ScreenManager::IsSetupScreenCurrent() const {
    auto* current = CurrentState();
    return current && current == SetupScreen();
}

platform::Task<void> ScreenManager::SwitchState(Screen* state) {
    LiveRef<Screen> target(state);
    if (target.Get() == CurrentState()) co_return;
    // An empty slot (no setup screen yet) must not leave the scene without a screen.
    if (!target.Get()) {
        platform::Log::Warning(LOG, "switch to no screen refused");
        co_return;
    }
    if (_isTransition && !IsSidebarPinned()) co_return;

    _nextState = target;
    _isTransition = true;
    const uint64_t serial = ++_switchSerial;
    // The exiting screen still is CurrentState and can read its target from NextState.
    if (auto* current = CurrentState()) RunExit(*current);
    _currentState = _nextState;

    auto token = _life.Token();
    co_await platform::NextFrame(token);
    // With a pinned set a later switch may have been accepted in the meantime; that one enters
    // its own target, so the screen is entered once.
    if (serial == _switchSerial) {
        if (auto* entering = CurrentState()) platform::Forget(entering->EnterState(), "screen entry");
    }
    co_await platform::Delay(TRANSITION_LOCK_MS, token);
    _isTransition = false;
}

void ScreenManager::SwitchSetupScreen() { platform::Forget(SwitchState(SetupScreen()), "screen switch"); }

void ScreenManager::SwitchInitialScreen() {
    platform::Forget(SwitchState(InitialState()), "screen switch");
    OnSwitchToInitialScreen.Invoke();
}

void ScreenManager::PinSidebar(std::optional<std::vector<ActionButton*>> buttons) {
    _pinnedSidebarButtons = buttons ? std::move(*buttons) : std::vector<ActionButton*>{};
    _sideBarChanged.Invoke(*_pinnedSidebarButtons);
}

void ScreenManager::UnpinSidebar(bool clearButtons) {
    _pinnedSidebarButtons.reset();
    if (clearButtons) _sideBarChanged.Invoke({});
}

void ScreenManager::EnterInitialState() { platform::Forget(EnterInitialStateAsync(), "initial screen"); }

platform::Task<void> ScreenManager::EnterInitialStateAsync() {
    auto alive = AliveToken();
    _nextState = LiveRef<Screen>();
    _currentState = _initialState;
    if (auto* initial = CurrentState()) {
        // A failed first entry is logged; the units still need the command loop.
        try {
            co_await initial->EnterState();
        } catch (const platform::OperationCanceledException&) {
        } catch (const std::exception& e) {
            platform::Log::Error(LOG, std::string("entry of the first screen failed: ") + e.what());
        }
    }
    if (alive.expired() || _released) co_return;
    _loopStarted = true;
    co_await DeviceLink::CommandsExecutionLoop::Instance().Execute();
}

}  // namespace BasicAlignment
