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
            co_await ExecuteMainCommands(commandCycleTime, _lessFrequentCommandTime);
        }

        int64_t now = Now();
        commandCycleTime += static_cast<int>(now - lastIterationTime);
        lastIterationTime = Now();

        if (std::all_of(_mainCommands.begin(), _mainCommands.end(), [](const RepeatablePtr& c) { return c->IsExecuted(); })) {
            commandCycleTime = 0;
            for (auto& c : _mainCommands) c->Refresh();
        }

        _queuesSemaphore.Release();
        CommandsExecutionSemaphore.Release();
        co_await _executionLoopSemaphore.WaitAsync();
        auto cycleAt = [&](int64_t t) { return commandCycleTime + static_cast<int>(t - lastIterationTime); };
        if (StepWouldIdle(cycleAt(Now()))) {
            // Nothing to step: a step each frame would do nothing, so the frame loop may sleep
            // until something arrives, or until shortly before the next repeated command falls
            // due (from then on the loop steps each frame again, so the command runs on the frame
            // it always did). Checked on every frame that runs, the step starts on the same frame
            // as it would have by stepping each frame.
            if (auto dueIn = RepeatedDueInMs(cycleAt(Now()))) WakeFramesIn(*dueIn - REPEATED_WAKE_AHEAD_MS);
            int64_t lastIdleFrameMs = lastIterationTime;
            co_await platform::WaitUntilWoken([this, &lastIdleFrameMs, &cycleAt] {
                const int cycle = cycleAt(Now());
                if (StepWouldIdle(cycle)) {
                    lastIdleFrameMs = Now();
                    return false;
                }
                return true;
            });
            // The steps skipped would have added the time up to the last idle frame and closed the
            // cycle when every repeated command had run.
            commandCycleTime += static_cast<int>(lastIdleFrameMs - lastIterationTime);
            lastIterationTime = lastIdleFrameMs;
            if (std::all_of(_mainCommands.begin(), _mainCommands.end(), [](const RepeatablePtr& c) { return c->IsExecuted(); })) {
                commandCycleTime = 0;
                for (auto& c : _mainCommands) c->Refresh();
            }
        } else {
            co_await platform::NextFrame();
        }
        oneTime.reset();
    }
    --_runningLoops;
}

bool CommandsExecutionLoop::StepWouldIdle(int cycleTimeNow) const {
    const auto dueIn = RepeatedDueInMs(cycleTimeNow);
    const bool repeatedIdle = !_executeMainCommands || _lessFrequentCommandTime == 0 || (dueIn && *dueIn > REPEATED_WAKE_AHEAD_MS);
    // A stop or a pause waits for the step to hand its permits round.
    const bool permitsWanted = _executionLoopSemaphore.WaitingCount() > 0 || CommandsExecutionSemaphore.CurrentCount() == 0;
    return _isRunning && _oneTimeCommands.empty() && repeatedIdle && !permitsWanted;
}

std::optional<int> CommandsExecutionLoop::RepeatedDueInMs(int cycleTimeNow) const {
    if (!_executeMainCommands || _lessFrequentCommandTime == 0 || _mainCommands.empty()) return std::nullopt;
    std::optional<int> earliest;
    for (const auto& c : _mainCommands) {
        // A cycle whose commands have all run closes in the next step.
        if (c->IsExecuted()) continue;
        int nextTime = 0;
        c->NextExecutionTime().TryPick(nextTime);
        if (nextTime <= cycleTimeNow) return std::nullopt;
        earliest = std::min(earliest.value_or(nextTime), nextTime);
    }
    if (!earliest) return std::nullopt;
    return *earliest - cycleTimeNow;
}

namespace {
// Its only work is the frame it asks for.
platform::Task<void> WakeIn(int64_t ms) { co_await platform::Delay(ms); }
}  // namespace

void CommandsExecutionLoop::WakeFramesIn(int ms) {
    if (platform::FrameLoop::TryCurrent()) platform::Forget(WakeIn(ms), "command loop wake-up");
}

platform::Task<void> CommandsExecutionLoop::ExecuteMainCommands(int commandCycleTime, int lessFrequentCommandTime) {
    if (lessFrequentCommandTime == 0) co_return;
    auto commands = _mainCommands;
    for (auto& command : commands) {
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
        co_await platform::NextFrame();
    }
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
