#pragma once
// The one scheduler of all unit traffic: an endless loop on the frame loop that takes one step per
// frame, either the oldest queued one-time command or one pass over the current screen's repeated
// commands. Every step awaits its command, so the commands that go through it never overlap. With
// nothing to step it sleeps without frames until the next repeated command falls due or work
// arrives.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ao_option.h"
#include "device/link/transport/i_executable_command.h"
#include "device/link/transport/i_repeatable_command.h"
#include "platform/core/async_semaphore.h"
#include "platform/core/task.h"

namespace DeviceLink {

// How CommandsExecutionLoop::RunCommandPasses runs its passes.
struct PassRunOptions {
    // Asked before each pass (when given): false ends the run.
    std::function<bool()> KeepGoing;
    // A frame after every pass, so that a run never holds the loop for two steps in a row.
    bool NextFrameAfterEachPass = true;
    // Empties the one-time queues once more before the repeated commands resume.
    bool ClearQueuesAtEnd = false;
};

class CommandsExecutionLoop {
public:
    using CommandPtr = std::shared_ptr<IExecutableCommand>;
    using RepeatablePtr = std::shared_ptr<IRepeatableCommand>;
    // Milliseconds of the clock the schedule is measured with; the frame clock unless given.
    using Clock = std::function<int64_t()>;

    // How long a caller waits before it looks for its command, and how long it then holds the
    // queues so that the loop cannot begin another step in between.
    static constexpr int HAND_BACK_FIRST_WAIT_MS = 50;
    static constexpr int HAND_BACK_HOLD_MS = 250;

    explicit CommandsExecutionLoop(Clock clock = {});
    CommandsExecutionLoop(const CommandsExecutionLoop&) = delete;
    CommandsExecutionLoop& operator=(const CommandsExecutionLoop&) = delete;

    // The process-wide loop: created on first access; tests may put their own in its place.
    static CommandsExecutionLoop& Instance();
    static CommandsExecutionLoop* SetInstance(CommandsExecutionLoop* loop);

    const std::vector<RepeatablePtr>& MainCommands() const { return _mainCommands; }

    // Runs until Stop.
    platform::Task<void> Execute();
    platform::Task<void> Stop();
    // Queues cmd and hands it back once it has run, at least 300 ms after the call; nothing when it
    // cannot run (its queue was cleared, it threw, no loop is running, or every loop is halted for
    // want of a pause permit).
    platform::Task<Libraries::AOOption<CommandPtr>> AddOneTimeCallCommand(CommandPtr cmd);
    platform::Task<void> ClearOneTimeCommandsBuffers();
    platform::Task<void> ReplaceMainCommandsWith(std::vector<RepeatablePtr> cmds);
    platform::Task<void> PauseExecution();
    void ContinueExecution();
    void PauseMainCommandsExecution() { _executeMainCommands = false; }
    void ContinueMainCommandsExecution();

    using PassRunOptions = DeviceLink::PassRunOptions;
    // A measurement run of one command, pass after pass, while the screen's repeated commands
    // wait: pauses them, empties the one-time queues, then queues the command for each pass and
    // hands onPass what came back; the run goes on while onPass answers true, and ends when a pass
    // could not run. The repeated commands resume however the run ends; an exception of a pass is
    // passed on after that.
    using PassHandler = std::function<bool(IExecutableCommand& executed)>;
    platform::Task<void> RunCommandPasses(CommandPtr command, PassHandler onPass, PassRunOptions options = {});

    bool IsRunning() const { return _isRunning; }
    size_t PendingOneTimeCount() const { return _oneTimeCommands.size(); }
    size_t ExecutedOneTimeCount() const { return _executedCommands.size(); }
    int LessFrequentCommandTime() const { return _lessFrequentCommandTime; }

    // The pause semaphore: held by the loop for each step and by PauseExecution until
    // ContinueExecution; every ReplaceMainCommandsWith adds a permit.
    platform::AsyncSemaphore CommandsExecutionSemaphore{1};

    // A repeated command due within this time keeps the loop stepping each frame; one due later
    // lets it sleep until its due time. Longer than the measure query's period, so that polling
    // runs exactly as it does stepping each frame.
    static constexpr int STEP_EACH_FRAME_WITHIN_MS = 150;

private:
    // One queuing of a command by one caller (a command object may be queued again and again).
    struct QueuedCommand {
        CommandPtr Command;
        bool Executed = false;
        bool Withdrawn = false;
    };
    using EntryPtr = std::shared_ptr<QueuedCommand>;

    // One pass, a frame between its commands; answers whether the frame after the last is owed.
    platform::Task<bool> ExecuteMainCommands(int commandCycleTime, int lessFrequentCommandTime);
    static int LongestPeriod(const std::vector<RepeatablePtr>& commands);
    // Whether a step would do nothing: no one-time command, no repeated command due at the cycle's
    // time now or within aheadMs, nobody waiting for the permits.
    bool StepWouldIdle(int cycleTimeNow, int aheadMs) const;
    // Whether the loop, at the end of a pass and still holding its permits, would go to sleep
    // after it: the frame owed after the pass's last command would only delay that.
    bool SleepsAfterPass(int cycleTimeNow) const;
    bool AllMainCommandsExecuted() const;
    // How long until the first repeated command falls due; none while one is due now, or none
    // is installed (or they are paused). In a cycle about to close, from the new cycle's start.
    std::optional<int> RepeatedDueInMs(int cycleTimeNow, bool cycleCloses = false) const;
    // A sleeping loop looks at its work again on the next frame.
    static void WakeFrames();
    int64_t Now() const;
    bool AnyLoopRunning() const { return _runningLoops > 0; }
    bool AllLoopsHalted() const { return _runningLoops > 0 && _haltedLoops >= _runningLoops; }

    std::vector<RepeatablePtr> _mainCommands;
    std::deque<EntryPtr> _oneTimeCommands;
    std::deque<EntryPtr> _executedCommands;
    bool _isRunning = false;
    int _lessFrequentCommandTime = 0;
    bool _executeMainCommands = true;
    platform::AsyncSemaphore _queuesSemaphore{1};
    platform::AsyncSemaphore _executionLoopSemaphore{1};
    Clock _clock;
    int _runningLoops = 0;
    // Loops waiting at the pause semaphore with no permit free.
    int _haltedLoops = 0;
};

}  // namespace DeviceLink
