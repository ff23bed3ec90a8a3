/*
 * Runs both gyroscopes through start, reads and stop, one step for each execution of a single
 * command. The flags _started and _shouldStop choose the step, and _isStopped tells the run that
 * the stop step is done. In RunGyroscope the stop event only sets a flag through Stop, and the
 * command loop is told to keep going until IsStopped turns true.
 */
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
        // Set whatever the units answered, so a failed start is not repeated and the next pass
        // goes on to read or stop.
        _started = true;
        _isStopped = false;
    } else if (_shouldStop) {
        // Stop only marks the wish, so when it comes before the first pass, that pass still starts
        // the units and the second one stops them.
        CommandStop stop = [&devices](Models::Device& d) { return devices.GyroscopeStop(d); };
        auto aom = stop(devices.AOM());
        auto aos = stop(devices.AOS());
        co_await WaitForBothUnitsResponse<DeviceLink::CommandStatus>(aom, aos);
        // With _started false again, one more execution would start the gyroscopes anew; KeepGoing
        // in RunGyroscope prevents that by testing _isStopped.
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
        // Weak, so that the subscription does not keep the command alive once the run is over.
        std::weak_ptr<GetGyroscopeCommand> weak = command;
        remover = stopMeasuringEvent->SubscribeOnce([weak] {
            if (auto c = weak.lock()) c->Stop();
        });
    }
    // The stop subscription ends with the run, however it ends.
    struct Unsubscribing {
        platform::Unsubscribe Remove;
        ~Unsubscribing() {
            if (Remove) Remove();
        }
    } unsubscribing{remover};
    DeviceLink::CommandsExecutionLoop::PassRunOptions options;
    options.KeepGoing = [command] { return !command->IsStopped(); };
    // Named, not temporaries of the awaiting expression: GCC 12 destroys those twice.
    DeviceLink::CommandsExecutionLoop::PassHandler onPass =
        [onDataReceived](DeviceLink::IExecutableCommand& executed) {
        // Start and stop passes reach this call too, so the callback cannot take each call as a
        // new reading.
        if (dynamic_cast<GetGyroscopeCommand*>(&executed) != nullptr && onDataReceived) onDataReceived();
        return true;
    };
    auto run = DeviceLink::CommandsExecutionLoop::Instance().RunCommandPasses(command, onPass, options);
    co_await run;
    co_return true;
}

}  // namespace DeviceUnits
