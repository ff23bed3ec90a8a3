#pragma once
// The screen state machine of the alignment scene: exactly one screen is current. A switch runs
// the old screen's exit and, one frame later, the new screen's entry, and refuses further switches
// for 1200 ms after the entry started unless a side-bar set is pinned (express mode). It holds the
// replaceable setup slot, announces a return to the first screen, and at start-up enters the first
// screen and then runs the unit command loop for the life of the scene.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "screens/flow/screen.h"
#include "ui/kit/screen_flow.h"

namespace BasicAlignment {

class ScreenManager : public platform::scene::Component, public IScreenFlow, public IAlignmentStateMachine {
public:
    static constexpr int TRANSITION_LOCK_MS = 1200;
    static constexpr const char* SCREEN_CONTENT_NAME = "screen-content";

    explicit ScreenManager(platform::ui::UIDocument* document = nullptr);
    ~ScreenManager() override;

    // The live manager, or none.
    static ScreenManager* Instance();

    // Scene settings.
    void SetInitialState(Screen* screen) { _initialState = screen; }
    Screen* InitialState() const { return _initialState.Get(); }
    Screen* SetupScreen() const { return _setupScreen.Get(); }
    void SetSetupScreen(Screen* screen) { _setupScreen = screen; }

    // Not awaited by callers; the guards and the exit run before the call returns.
    platform::Task<void> SwitchState(Screen* state);
    void SwitchSetupScreen() override;
    // The switch may be refused; OnSwitchToInitialScreen is raised either way.
    void SwitchInitialScreen() override;
    // None pins an empty set.
    void PinSidebar(std::optional<std::vector<ActionButton*>> buttons);
    void UnpinSidebar(bool clearButtons);
    bool IsSidebarPinned() const { return _pinnedSidebarButtons.has_value(); }
    void EnterInitialState() override;

    Screen* CurrentState() const { return _currentState.Get(); }
    Screen* NextState() const { return _nextState.Get(); }
    bool IsTransition() const { return _isTransition; }
    bool IsSetupScreenCurrent() const override;
    platform::ui::Element* ScreenContentUI() const { return _screenContentUI; }

    platform::Event<const std::vector<ActionButton*>&>& SideBarChanged() override { return _sideBarChanged; }
    platform::Event<AlignmentSteps>& CurrentStepNotifier() override { return _currentStepNotifier; }
    platform::Event<> OnSwitchToInitialScreen;

    std::weak_ptr<const int> AliveToken() const { return _alive; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    platform::Task<void> EnterInitialStateAsync();
    void Release();

    platform::ui::UIDocument* _document;
    platform::ui::Element* _screenContentUI = nullptr;
    LiveRef<Screen> _initialState;
    LiveRef<Screen> _setupScreen;
    LiveRef<Screen> _currentState;
    LiveRef<Screen> _nextState;
    bool _isTransition = false;
    // Counts accepted switches: a switch enters its target only while no later one was accepted.
    uint64_t _switchSerial = 0;
    std::optional<std::vector<ActionButton*>> _pinnedSidebarButtons;
    platform::Event<const std::vector<ActionButton*>&> _sideBarChanged;
    platform::Event<AlignmentSteps> _currentStepNotifier;
    bool _loopStarted = false;
    bool _released = false;
    platform::CancellationTokenSource _life;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};

}  // namespace BasicAlignment
