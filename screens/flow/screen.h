#pragma once
// Base of every screen of the alignment scene. A screen's entry publishes its side-bar buttons
// (unless the manager holds a pinned set) and its alignment step, waits one frame and installs its
// repeated unit commands in the command loop; every screen gets a battery query every 30000 ms
// and may add an angle query or a measure query, never both. A screen undoes its entry in its
// exit, which the manager calls synchronously.
#include <memory>
#include <optional>
#include <vector>

#include "device/link/transport/i_repeatable_command.h"
#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/scene.h"
#include "ui/kit/screen_flow.h"

class ActionButton;

namespace DeviceLink {
class CommandsExecutionLoop;
}

namespace BasicAlignment {

class ScreenManager;

// A reference to a scene component that reads as none once the component is destroyed.
template <class T>
class LiveRef {
public:
    LiveRef() = default;
    LiveRef(T* target) : _target(target), _alive(target ? target->AliveToken() : std::weak_ptr<const int>()) {}
    T* Get() const {
        if (!_target || _alive.expired() || _target->Object().IsDestroyed()) return nullptr;
        return _target;
    }

private:
    T* _target = nullptr;
    std::weak_ptr<const int> _alive;
};

class Screen : public platform::scene::Component {
public:
    using RepeatablePtr = std::shared_ptr<DeviceLink::IRepeatableCommand>;
    using Commands = std::vector<RepeatablePtr>;

    static constexpr int BATTERY_QUERY_PERIOD_MS = 30000;
    static constexpr const char* BOTH_QUERIES_ERROR = "Can't execute both MeasureCommands and get angle command!";

    Screen(ScreenManager* ctx, AlignmentSteps step);
    ~Screen() override;

    // Derived screens do their own preparation and then await this, or part of their work after.
    virtual platform::Task<void> EnterState();
    virtual void ExitState() = 0;
    virtual void UpdateState() {}

    // Asks the screen's manager to switch to this screen (not awaited).
    void SwitchScreen();
    ScreenManager* AlignmentCtx() const;
    AlignmentSteps Step() const { return _step; }
    const std::vector<ActionButton*>& SidebarButtons() const { return _sidebarButtons; }
    const std::optional<Commands>& CurrentStateCommands() const { return _currentStateCommands; }

    // Raised by screens that need it (true after their entry, false on exit); the base never does.
    platform::Event<bool> IsEntered;

    std::weak_ptr<const int> AliveToken() const { return _alive; }

protected:
    // addBasicCommands false: no repeated commands at all. Otherwise the battery query first, then
    // the given commands in their order. Throws (keeping the previous list) for a list with both an
    // angle query and a measure query.
    void SetStateCommands(std::optional<Commands> commands, bool addBasicCommands);
    // Cancelled when the screen goes: waits of the screen's own tasks end with it.
    platform::CancellationToken LifeToken() const { return _life.Token(); }

    std::vector<ActionButton*> _sidebarButtons;

private:
    LiveRef<ScreenManager> _ctx;
    AlignmentSteps _step;
    DeviceLink::CommandsExecutionLoop* _commandsExecutionLoop = nullptr;
    std::optional<Commands> _currentStateCommands;
    platform::CancellationTokenSource _life;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};

}  // namespace BasicAlignment
