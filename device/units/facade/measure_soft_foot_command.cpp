/*
 * Runs the soft-foot measurement in repeated passes on the AOM unit and turns its laser readings
 * into one value. RunSoftFootCheck gets an algorithm from the installed factory, wraps it in a
 * command and hands that to the execution loop. In a pass, Execute measures, feeds the reading's
 * Center to the algorithm and stores a value or a failure, which the pass handler then reads. The
 * factory, Devices, MeasurementSetup and Settings must be in place first, otherwise the run
 * throws.
 */
#include "device/units/facade/measure_soft_foot_command.h"

#include <exception>
#include <stdexcept>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {

// Built on first use, so it does not depend on the order of static initialisation; the factory is
// empty until one is installed.
DevicesService::MeasureSoftFootCommand::AlgorithmFactory& FactorySlot() {
    static DevicesService::MeasureSoftFootCommand::AlgorithmFactory factory;
    return factory;
}

}  // namespace

// The result starts as a warning failure, so asking before the first finished pass gives an error
// instead of a zero that looks like a measurement.
DevicesService::MeasureSoftFootCommand::MeasureSoftFootCommand(std::shared_ptr<ISoftFootAlgorithm> algorithm)
    : softFoot(std::move(algorithm)),
      _result(MakeFailure("MeasureSoftFootCommand", "Empty error", FailureType::Warning)) {
    if (!softFoot) throw std::invalid_argument("A soft-foot command needs its algorithm");
}

void DevicesService::MeasureSoftFootCommand::SetAlgorithmFactory(AlgorithmFactory factory) {
    FactorySlot() = std::move(factory);
}

const DevicesService::MeasureSoftFootCommand::AlgorithmFactory& DevicesService::MeasureSoftFootCommand::Factory() {
    return FactorySlot();
}

platform::Task<void> DevicesService::MeasureSoftFootCommand::Execute() {
    auto* instance = Devices::Instance();
    if (instance == nullptr) throw std::logic_error("The unit facade is not initialised");
    Devices& devices = *instance;
    Command measure = [&devices](Models::Device& d, DeviceLink::MeasureSettings s, uint32_t t, bool recalculate,
                                 bool strict, bool standardFilter) {
        return devices.Measure(d, s, t, recalculate, strict, standardFilter);
    };
    DeviceLink::MeasureSettings settings;
    settings.CalibrateValues = true;
    settings.AverageAngle = true;
    settings.AverageLaserValue = true;
    // Each pass asks for recalculation and passes the accumulation time the unit used last; the
    // first pass sends 1.
    auto measurement = measure(devices.AOM(), settings, accumulationTime, true, true, true);
    auto reading = co_await MeasureSoftFoot(measurement, softFoot);
    std::tuple<float, uint32_t, bool> value;
    FailurePtr error;
    // A failed pass replaces the previous value with its error but leaves accumulationTime as the
    // last good reading set it.
    if (!reading.TryPick(value, error)) {
        _result = Libraries::AOResult<float>::Err(std::move(error));
        co_return;
    }
    // With a coefficient of 2, readings of 100 and 140 give a spread value of 80, stored here as
    // 0.08.
    _result = std::get<0>(value) / 1000.0f;
    accumulationTime = std::get<1>(value);
}

platform::Task<DevicesService::MeasureSoftFootCommand::Reading> DevicesService::MeasureSoftFootCommand::MeasureSoftFoot(
    platform::Task<UnitResult<MeasureValue>> measureCommand, std::shared_ptr<ISoftFootAlgorithm> softFootAlgorithm) {
    auto answer = co_await measureCommand;
    UnitReturn<MeasureValue> reply;
    FailurePtr error;
    if (!answer.TryPick(reply, error)) co_return error;
    const auto& [data, time, recalculated, status] = reply.Return;
    const int16_t center = data.Center;
    const uint32_t usedTime = time;
    const bool wasRecalculated = recalculated;
    co_await platform::NextFrame();
    // The algorithm object outlives the pass, so its minimum and maximum cover the readings of the
    // run so far. A failed measurement has returned above and does not reach it.
    auto spread = softFootAlgorithm->AddLaserValueAndRecalculate(center);
    double value = 0.0;
    if (!spread.TryPick(value, error)) co_return error;
    co_return std::tuple<float, uint32_t, bool>{static_cast<float>(value), usedTime, wasRecalculated};
}

platform::Task<Libraries::AOResult<float>> DevicesService::RunSoftFootCheck(platform::Event<float>* currentSoftFootValueEvent,
                                                                            platform::Event<>* stopMeasuringEvent) {
    const auto& factory = MeasureSoftFootCommand::Factory();
    if (!factory) throw std::logic_error("No soft-foot algorithm is installed");
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    if (setup == nullptr || settings == nullptr) throw std::logic_error("The job's setup and settings are not initialised");
    const EquipmentParameters parameters = setup->ToEquipmentParameters(settings->UnitType());
    auto command = std::make_shared<MeasureSoftFootCommand>(factory(parameters));

    // Held by shared pointer because the stop callback, KeepGoing and the pass handler each keep a
    // copy and must see the same flag.
    auto proceed = std::make_shared<bool>(true);
    platform::Unsubscribe remover;
    if (stopMeasuringEvent != nullptr) remover = stopMeasuringEvent->SubscribeOnce([proceed] { *proceed = false; });

    // The stop subscription ends with the run, however it ends.
    struct Unsubscribing {
        platform::Unsubscribe Remove;
        ~Unsubscribing() {
            if (Remove) Remove();
        }
    } unsubscribing{remover};
    DeviceLink::CommandsExecutionLoop::PassRunOptions options;
    options.KeepGoing = [proceed] { return *proceed; };
    // Named, not temporaries of the awaiting expression: GCC 12 destroys those twice.
    DeviceLink::CommandsExecutionLoop::PassHandler onPass =
        [command, proceed, currentSoftFootValueEvent](DeviceLink::IExecutableCommand& executed) {
        if (dynamic_cast<MeasureSoftFootCommand*>(&executed) != nullptr) {
            // The run's own command carries the value, whichever such command came back.
            auto result = command->GetCommandResult();
            float value = 0.0f;
            FailurePtr error;
            // Only a lost link clears the flag here; after another failure the passes go on and
            // the event stays silent for that pass.
            if (result.TryPick(value, error)) {
                if (currentSoftFootValueEvent != nullptr) currentSoftFootValueEvent->Invoke(value);
            } else if (DeviceLink::IsConnectionError(error)) {
                *proceed = false;
            }
        }
        return *proceed;
    };
    auto run = DeviceLink::CommandsExecutionLoop::Instance().RunCommandPasses(command, onPass, options);
    co_await run;
    // This is the outcome of the last finished pass: a failure there is returned even if earlier
    // passes published values.
    co_return command->GetCommandResult();
}

}  // namespace DeviceUnits
