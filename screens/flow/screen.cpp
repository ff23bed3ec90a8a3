/*
 * Runs the shared part of a screen's entry and builds the list of repeated commands it installs.
 * SwitchScreen only asks the manager, which runs the entry later. A derived screen that wants its
 * own list calls SetStateCommands before awaiting this entry.
 */
#include "screens/flow/screen.h"

#include <stdexcept>

#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"

namespace BasicAlignment {

Screen::Screen(ScreenManager* ctx, AlignmentSteps step) : _ctx(ctx), _step(step) {}

// Ends waits that hold the life token, such as the one-frame wait in EnterState.
Screen::~Screen() { _life.Cancel(); }

ScreenManager* Screen::AlignmentCtx() const { return _ctx.Get(); }

void Screen::SwitchScreen() {
    if (auto* ctx = AlignmentCtx()) platform::Forget(ctx->SwitchState(this), "screen switch");
}

platform::Task<void> Screen::EnterState() {
    if (auto* ctx = AlignmentCtx()) {
        if (!ctx->IsSidebarPinned()) ctx->SideBarChanged().Invoke(_sidebarButtons);
        ctx->CurrentStepNotifier().Invoke(_step);
    }
    co_await platform::NextFrame(_life.Token());
    _commandsExecutionLoop = &DeviceLink::CommandsExecutionLoop::Instance();
    // A list set earlier is kept, also for later entries; the battery-only default is built just
    // when there is none.
    if (!_currentStateCommands) SetStateCommands(std::nullopt, true);
    co_await _commandsExecutionLoop->ReplaceMainCommandsWith(*_currentStateCommands);
}

void Screen::SetStateCommands(std::optional<Commands> commands, bool addBasicCommands) {
    if (!addBasicCommands) {
        _currentStateCommands = Commands{};
        return;
    }
    Commands list{std::make_shared<DeviceUnits::DevicesService::GetBatteryChargeCommand>(BATTERY_QUERY_PERIOD_MS)};
    if (commands) {
        bool angle = false;
        bool measure = false;
        for (const auto& command : *commands) {
            angle = angle || dynamic_cast<DeviceUnits::DevicesService::GetAngleCommand*>(command.get()) != nullptr;
            measure = measure || dynamic_cast<DeviceUnits::DevicesService::MeasureCommand*>(command.get()) != nullptr;
        }
        // Two angle queries pass, one angle and one measure query throw. The member is assigned
        // only after this check.
        if (angle && measure) throw std::logic_error(BOTH_QUERIES_ERROR);
        list.insert(list.end(), commands->begin(), commands->end());
    }
    _currentStateCommands = std::move(list);
}

}  // namespace BasicAlignment
