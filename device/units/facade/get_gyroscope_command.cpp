#include "device/units/facade/get_gyroscope_command.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

platform::Task<void> DevicesService::GetGyroscopeCommand::Execute() {
    auto* instance = Devices::Instance();
    if (instance == nullptr) throw std::logic_error("The unit facade is not initialised");
    Devices& devices = *instance;
    // Unit failures are not reported: the replies that arrive are in the unit model already.
    if (!_started) {
        CommandStart start = [&devices](Models::Device& d) { return devices.GyroscopeStart(d); };
        auto aom = start(devices.AOM());
        auto aos = start(devices.AOS());
        co_await WaitForBothUnitsResponse<DeviceLink::CommandStatus>(aom, aos);
        _started = true;
        _isStopped = false;
    } else if (_shouldStop) {
        CommandStop stop = [&devices](Models::Device& d) { return devices.GyroscopeStop(d); };
        auto aom = stop(devices.AOM());
        auto aos = stop(devices.AOS());
        co_await WaitForBothUnitsResponse<DeviceLink::CommandStatus>(aom, aos);
        _started = false;
        _shouldStop = false;
        _isStopped = true;
    } else {
        CommandGetData getData = [&devices](Models::Device& d) { return devices.GetGyroscopeData(d); };
        auto aom = getData(devices.AOM());
        auto aos = getData(devices.AOS());
        co_await WaitForBothUnitsResponse<DeviceLink::GyroscopeData>(aom, aos);
    }
}

platform::Task<Libraries::AOResult<bool>> DevicesService::RunGyroscope(std::function<void()> onDataReceived,
                                                                       platform::Event<>* stopMeasuringEvent) {
    auto command = std::make_shared<GetGyroscopeCommand>();
    platform::Unsubscribe remover;
    if (stopMeasuringEvent != nullptr) {
        std::weak_ptr<GetGyroscopeCommand> weak = command;
        remover = stopMeasuringEvent->SubscribeOnce([weak] {
            if (auto c = weak.lock()) c->Stop();
        });
    }
    auto& loop = DeviceLink::CommandsExecutionLoop::Instance();
    loop.PauseMainCommandsExecution();
    platform::Forget(loop.ClearOneTimeCommandsBuffers(), "clearing the one-time commands");

    std::exception_ptr broken;
    try {
        bool read = true;
        while (!command->IsStopped() && read) {
            auto handedBack = co_await loop.AddOneTimeCallCommand(command);
            DeviceLink::CommandsExecutionLoop::CommandPtr executed;
            if (!handedBack.TryPick(executed)) {
                read = false;
            } else if (dynamic_cast<GetGyroscopeCommand*>(executed.get()) != nullptr && onDataReceived) {
                onDataReceived();
            }
            co_await platform::NextFrame();
        }
    } catch (...) {
        broken = std::current_exception();
    }
    if (remover) remover();
    loop.ContinueMainCommandsExecution();
    if (broken) std::rethrow_exception(broken);
    co_return true;
}

}  // namespace DeviceUnits
