#include "device/link/transport/commands_execution_loop.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"

namespace DeviceLink {

namespace {

constexpr const char* LOG_CATEGORY = "device.link.loop";

CommandsExecutionLoop*& InstanceSlot() {
    static CommandsExecutionLoop* slot = nullptr;
    return slot;
}

std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

CommandsExecutionLoop::CommandsExecutionLoop(Clock clock) : _clock(std::move(clock)) {}

CommandsExecutionLoop& CommandsExecutionLoop::Instance() {
    if (auto* replaced = InstanceSlot()) return *replaced;
    static CommandsExecutionLoop instance;
    return instance;
}

CommandsExecutionLoop* CommandsExecutionLoop::SetInstance(CommandsExecutionLoop* loop) {
    auto* previous = InstanceSlot();
    InstanceSlot() = loop;
    return previous;
}

int64_t CommandsExecutionLoop::Now() const { return _clock ? _clock() : platform::FrameLoop::Current().NowMs(); }

int CommandsExecutionLoop::LongestPeriod(const std::vector<RepeatablePtr>& commands) {
    int longest = 0;
    for (const auto& c : commands) {
        int period = 0;
        c->ExecutionFrequency().TryPick(period);
        longest = std::max(longest, period);
    }
    return longest;
}

platform::Task<void> CommandsExecutionLoop::Execute() {
    _isRunning = true;
    ++_runningLoops;
    int64_t lastIterationTime = Now();
    int commandCycleTime = 0;
    _lessFrequentCommandTime = LongestPeriod(_mainCommands);

    while (_isRunning) {
        _executionLoopSemaphore.Release();
        auto pause = CommandsExecutionSemaphore.WaitAsync();
        if (!pause.IsCompleted()) {
            ++_haltedLoops;
            co_await pause;
            --_haltedLoops;
        }
        co_await _queuesSemaphore.WaitAsync();

        EntryPtr oneTime;
        bool frameOwed = false;
        if (!_oneTimeCommands.empty()) {
            oneTime = _oneTimeCommands.front();
            _oneTimeCommands.pop_front();
            bool threw = false;
            try {
                co_await oneTime->Command->Execute();
            } catch (...) {
                // A broken command must not end all unit traffic: log it and go on with the next step.
                Libraries::Log::Error(LOG_CATEGORY, "One-time command threw: " + DescribeCurrentException());
                threw = true;
            }
            if (threw) {
                oneTime->Withdrawn = true;
            } else if (!oneTime->Withdrawn) {
                oneTime->Executed = true;
                _executedCommands.push_back(oneTime);
            }
        } else if (_executeMainCommands) {
            frameOwed = co_await ExecuteMainCommands(commandCycleTime, _lessFrequentCommandTime);
        }
        auto cycleAt = [&](int64_t t) { return commandCycleTime + static_cast<int>(t - lastIterationTime); };
        if (frameOwed && !SleepsAfterPass(cycleAt(Now()))) co_await platform::NextFrame();

        // Adds the time since the last iteration, and closes the cycle once every command has run.
        auto closeIteration = [&] {
            const int64_t now = Now();
            commandCycleTime += static_cast<int>(now - lastIterationTime);
            lastIterationTime = now;
            if (AllMainCommandsExecuted()) {
                commandCycleTime = 0;
                for (auto& c : _mainCommands) c->Refresh();
            }
        };
        closeIteration();

        _queuesSemaphore.Release();
        CommandsExecutionSemaphore.Release();
        co_await _executionLoopSemaphore.WaitAsync();
        if (StepWouldIdle(cycleAt(Now()), STEP_EACH_FRAME_WITHIN_MS)) {
            // Nothing to step for a while: the frame loop sleeps until the next repeated command's
            // due time, or until something that wakes it brings work (a one-time command, new
            // repeated commands, a pause or a stop).
            const auto dueIn = RepeatedDueInMs(cycleAt(Now()));
            const std::optional<int64_t> wakeAt = dueIn ? std::optional<int64_t>(Now() + *dueIn) : std::nullopt;
            auto workToDo = [this, &cycleAt, wakeAt] {
                const int cycle = cycleAt(Now());
                if (!StepWouldIdle(cycle, 0)) return true;
                // New or resumed repeated commands may fall due before the planned wake-up: the
                // loop goes round and plans again.
                const auto due = RepeatedDueInMs(cycle);
                return due && (!wakeAt || Now() + *due < *wakeAt);
            };
            if (dueIn) {
                co_await platform::WaitUntilWokenWithin(*dueIn, workToDo);
            } else {
                co_await platform::WaitUntilWoken(workToDo);
            }
            closeIteration();
        } else {
            co_await platform::NextFrame();
        }
        oneTime.reset();
    }
    --_runningLoops;
}

bool CommandsExecutionLoop::StepWouldIdle(int cycleTimeNow, int aheadMs) const {
    const auto dueIn = RepeatedDueInMs(cycleTimeNow);
    const bool repeatedIdle = !_executeMainCommands || _lessFrequentCommandTime == 0 || (dueIn && *dueIn > aheadMs);
    // A stop or a pause waits for the step to hand its permits round.
    const bool permitsWanted = _executionLoopSemaphore.WaitingCount() > 0 || CommandsExecutionSemaphore.CurrentCount() == 0;
    return _isRunning && _oneTimeCommands.empty() && repeatedIdle && !permitsWanted;
}

bool CommandsExecutionLoop::SleepsAfterPass(int cycleTimeNow) const {
    // Whoever waits for the queues or a permit now is served once the step has handed them round.
    const bool waited = _queuesSemaphore.WaitingCount() > 0 || _executionLoopSemaphore.WaitingCount() > 0 ||
                        CommandsExecutionSemaphore.WaitingCount() > 0;
    if (!_isRunning || waited || !_oneTimeCommands.empty()) return false;
    if (!_executeMainCommands || _lessFrequentCommandTime == 0) return true;
    const bool closes = AllMainCommandsExecuted();
    const auto dueIn = RepeatedDueInMs(closes ? 0 : cycleTimeNow, closes);
    return dueIn && *dueIn > STEP_EACH_FRAME_WITHIN_MS;
}

bool CommandsExecutionLoop::AllMainCommandsExecuted() const {
    return std::all_of(_mainCommands.begin(), _mainCommands.end(), [](const RepeatablePtr& c) { return c->IsExecuted(); });
}

std::optional<int> CommandsExecutionLoop::RepeatedDueInMs(int cycleTimeNow, bool cycleCloses) const {
    if (!_executeMainCommands || _lessFrequentCommandTime == 0 || _mainCommands.empty()) return std::nullopt;
    std::optional<int> earliest;
    for (const auto& c : _mainCommands) {
        // A cycle whose commands have all run closes in the next step.
        if (c->IsExecuted() && !cycleCloses) continue;
        int nextTime = 0;
        c->NextExecutionTime().TryPick(nextTime);
        if (nextTime <= cycleTimeNow) return std::nullopt;
        earliest = std::min(earliest.value_or(nextTime), nextTime);
    }
    if (!earliest) return std::nullopt;
    return *earliest - cycleTimeNow;
}

platform::Task<bool> CommandsExecutionLoop::ExecuteMainCommands(int commandCycleTime, int lessFrequentCommandTime) {
    if (lessFrequentCommandTime == 0) co_return false;
    auto commands = _mainCommands;
    for (size_t i = 0; i < commands.size(); ++i) {
        auto& command = commands[i];
        int nextTime = 0;
        command->NextExecutionTime().TryPick(nextTime);
        if (!(commandCycleTime < nextTime || command->IsExecuted())) {
            int64_t start = Now();
            try {
                co_await command->Execute();
            } catch (...) {
                // Counted as a run, so that one broken command neither stops the others nor runs every frame.
                Libraries::Log::Error(LOG_CATEGORY, "Repeated command threw: " + DescribeCurrentException());
            }
            int delay = static_cast<int>(Now() - start);
            commandCycleTime += delay;
            command->RecaculateNextExecutionTime(lessFrequentCommandTime, delay);
        }
        if (i + 1 < commands.size()) co_await platform::NextFrame();
    }
    co_return !commands.empty();
}

void CommandsExecutionLoop::WakeFrames() {
    if (auto* frames = platform::FrameLoop::TryCurrent()) frames->Wake();
}

void CommandsExecutionLoop::ContinueMainCommandsExecution() {
    _executeMainCommands = true;
    WakeFrames();
}

platform::Task<void> CommandsExecutionLoop::Stop() {
    WakeFrames();
    co_await _executionLoopSemaphore.WaitAsync();
    _isRunning = false;
    _executionLoopSemaphore.Release();
}

platform::Task<Libraries::AOOption<CommandsExecutionLoop::CommandPtr>> CommandsExecutionLoop::AddOneTimeCallCommand(
    CommandPtr cmd) {
    auto entry = std::make_shared<QueuedCommand>(QueuedCommand{std::move(cmd)});
    co_await _queuesSemaphore.WaitAsync();
    _oneTimeCommands.push_back(entry);
    _queuesSemaphore.Release();
    WakeFrames();

    co_await platform::Delay(HAND_BACK_FIRST_WAIT_MS);
    co_await _queuesSemaphore.WaitAsync();
    co_await platform::Delay(HAND_BACK_HOLD_MS);
    _queuesSemaphore.Release();

    // Only the caller's own command is handed back: with the oldest executed one a caller could get
    // another caller's command, or return before its own had run and read a stale result. A halted
    // loop may never step again (a pause that is never continued), so nobody waits for it.
    auto settled = [this, entry] {
        return entry->Executed || entry->Withdrawn || !AnyLoopRunning() || AllLoopsHalted();
    };
    if (!settled()) co_await platform::WaitUntil(settled);

    if (entry->Executed) {
        std::erase(_executedCommands, entry);
        co_return entry->Command;
    }
    // Not run (queue cleared, command threw, no loop, or halted): if it runs later nobody waits for it.
    entry->Withdrawn = true;
    co_return Libraries::AOOption<CommandPtr>::None();
}

platform::Task<void> CommandsExecutionLoop::ClearOneTimeCommandsBuffers() {
    co_await _queuesSemaphore.WaitAsync();
    for (auto& e : _oneTimeCommands) e->Withdrawn = true;
    _oneTimeCommands.clear();
    _executedCommands.clear();
    _queuesSemaphore.Release();
}

platform::Task<void> CommandsExecutionLoop::ReplaceMainCommandsWith(std::vector<RepeatablePtr> cmds) {
    // A screen entry always frees the loop from a pause it may be halted in.
    CommandsExecutionSemaphore.Release();
    co_await _queuesSemaphore.WaitAsync();
    _mainCommands = std::move(cmds);
    _lessFrequentCommandTime = LongestPeriod(_mainCommands);
    _queuesSemaphore.Release();
    WakeFrames();
}

platform::Task<void> CommandsExecutionLoop::RunCommandPasses(CommandPtr command, PassHandler onPass,
                                                             PassRunOptions options) {
    PauseMainCommandsExecution();
    // Queued ahead of the run's first command: the queue lock is taken in order.
    platform::Forget(ClearOneTimeCommandsBuffers(), "clearing the one-time commands");
    std::exception_ptr broken;
    try {
        bool proceed = true;
        while (proceed && (!options.KeepGoing || options.KeepGoing())) {
            auto handedBack = co_await AddOneTimeCallCommand(command);
            CommandPtr executed;
            proceed = handedBack.TryPick(executed) && executed && onPass(*executed);
            if (options.NextFrameAfterEachPass) co_await platform::NextFrame();
        }
    } catch (...) {
        broken = std::current_exception();
    }
    if (options.ClearQueuesAtEnd) platform::Forget(ClearOneTimeCommandsBuffers(), "clearing the one-time commands");
    ContinueMainCommandsExecution();
    if (broken) std::rethrow_exception(broken);
}

platform::Task<void> CommandsExecutionLoop::PauseExecution() {
    WakeFrames();
    co_await CommandsExecutionSemaphore.WaitAsync();
}

void CommandsExecutionLoop::ContinueExecution() { CommandsExecutionSemaphore.Release(); }

}  // namespace DeviceLink
