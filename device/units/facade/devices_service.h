#pragma once
// Operations on both measuring units at once: the join of the two units' answers, the command
// objects that the command loop runs, and the filtered measurement run.
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ao_option.h"
#include "core/ao_result.h"
#include "core/failure.h"
#include "device/link/command_status.h"
#include "device/link/measure_data.h"
#include "device/units/facade/i_connection_modal.h"
#include "device/units/facade/unit_return.h"
#include "device/vocab/ao_device_type.h"
#include "device/vocab/unit_measurement.h"
#include "platform/core/awaitables.h"
#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"

class BothUnitsMeasurementsSoA;
namespace ArvixOpticAlgorithms {
class ICustomFilter;
}
namespace DeviceLink {
struct LCDConfig;
}
namespace Models {
class Device;
}

namespace DeviceUnits {

class DevicesService {
public:
    DevicesService() = delete;

    static constexpr const char* LOG_CATEGORY = "device.units";

    // The command objects (each in its own header).
    class GetAngleCommand;
    class MeasureCommand;
    class GetBatteryChargeCommand;
    class GetUnitCorrectionsCommand;
    class SetAdcScaleCommand;
    class SetAngleFilter;
    class SetLCDConfigCommand;
    class GetUnitsInfoCommand;
    class SwitchLaserCommand;
    class TurnOffUnitsCommand;
    class SwitchLEDCommand;
    template <class C>
    class CommandCallInterface;
    class MeasureWithCustomFilterCommand;
    class MeasureContinuousCommand;
    class LiveAlignmentCommand;
    class MeasureSoftFootCommand;
    class GetGyroscopeCommand;
    class GetDistanceBetweenUnitsCommand;

    using FilterPtr = std::shared_ptr<ArvixOpticAlgorithms::ICustomFilter>;
    using FilterPair = std::pair<FilterPtr, FilterPtr>;
    // AOM reading, AOS reading, (AOM time, AOS time, either recalculated), (AOM status, AOS status).
    using FilteredMeasurement =
        std::tuple<UnitMeasurement, UnitMeasurement, std::tuple<uint32_t, uint32_t, bool>,
                   std::pair<DeviceLink::CommandStatus, DeviceLink::CommandStatus>>;
    using FilteredMeasurementResult = Libraries::AOResult<FilteredMeasurement>;
    // One unit's filtered reading: the reading (zero while the filter has none), the filter's
    // convergence, the accumulation time, whether it was recalculated, the reply's status.
    using FilteredUnitValue = std::tuple<UnitMeasurement, double, uint32_t, bool, DeviceLink::CommandStatus>;
    // The shape of the facade's measure operation.
    using MeasureCommandForFiltering = std::function<platform::Task<UnitResult<MeasureValue>>(
        Models::Device&, DeviceLink::MeasureSettings, uint32_t, bool, bool, bool)>;

    // Waits for both units' answers and pairs them (AOM, AOS) by the unit each answer names.
    // A failing side keeps its own failure; a side that got neither a value nor a failure of its
    // own keeps the "Empty ... error" warning.
    template <class T, class E = Libraries::Failure>
    static platform::Task<std::pair<Libraries::AOResult<T, E>, Libraries::AOResult<T, E>>> WaitForBothUnitsResponse(
        platform::Task<Libraries::AOResult<UnitReturn<T>, E>> aomCommand,
        platform::Task<Libraries::AOResult<UnitReturn<T>, E>> aosCommand);

    // A copy of the failure, of the same kind, with " AOM" or " AOS" after its message. Failures
    // are shared records (the refusals of old units are one object each), so the tag never goes
    // onto the original.
    static Libraries::FailurePtr WithUnitTag(const Libraries::FailurePtr& failure, AoDeviceType unit);

    // One filtered step on both units: measures again and again through the command loop until the
    // two filters converge, 15 s have passed, a unit's link is lost or the loop hands nothing back.
    // stopMeasurement is accepted and not observed.
    static platform::Task<FilteredMeasurementResult> RunMeasureWithFilter(std::function<void(double)> filterComplition,
                                                                          platform::Event<>* stopMeasurement,
                                                                          FilterPair filters, bool recalculateAccTime);

    // The continuous recording of both units, stopped on request or when both are done, filtered by
    // the units and downloaded block by block. accTime empty: the job's stored times.
    using ContinuousStore = std::shared_ptr<BothUnitsMeasurementsSoA>;
    static platform::Task<Libraries::AOResult<ContinuousStore>> RunMeasureContinuous(
        std::function<void(double)> gettingDataComplition, platform::Event<>* stopMeasurement,
        std::optional<std::pair<uint32_t, uint32_t>> accTime, bool useLDM);

    // The soft-foot value of one foot (mm), raised with each new reading until the stop event, a
    // lost link or an empty hand-back.
    static platform::Task<Libraries::AOResult<float>> RunSoftFootCheck(platform::Event<float>* currentSoftFootValueEvent,
                                                                       platform::Event<>* stopMeasuringEvent);
    // Starts both gyroscopes, reads them until the stop event, stops them. Always succeeds.
    static platform::Task<Libraries::AOResult<bool>> RunGyroscope(std::function<void()> onDataReceived,
                                                                  platform::Event<>* stopMeasuringEvent);
    // Both units' distances (AOM, AOS), through one of the two shared distance commands.
    static platform::Task<Libraries::AOResult<std::pair<double, double>>> RunGetDistanceCommand(bool setFieldsValues,
                                                                                               bool turnOnLDM);
    static platform::Task<void> RunSetLCDConfigCommand(DeviceLink::LCDConfig config);
    // The two distance commands every query shares: writing into the dimensions, and not.
    static const std::shared_ptr<GetDistanceBetweenUnitsCommand>& GetDistanceCommand();
    static const std::shared_ptr<GetDistanceBetweenUnitsCommand>& GetDistanceCommandDoNotSetFields();

    // The clock of the run's time limit (ms); the frame clock unless replaced.
    using Clock = std::function<int64_t()>;
    static Clock SetClock(Clock clock);
    static int64_t Now();

    // Writes one failed unit's line to the log.
    static void LogFailure(const Libraries::FailurePtr& failure, int line);

    // The connection flow: brings the chosen units onto the link, probes it, reconnects a unit
    // whose link is lost while the connection-lost modal covers the screen, and takes the units
    // off the link again. While the units are off the link the simulated units stand in.
    class CheckSubscriptionCommand;
    static constexpr int CONNECTION_ATTEMPTS = 3;
    static constexpr int RECONNECTION_SETTLE_MS = 500;
    // At least one address is given; an absent one leaves that unit out. Nothing when every unit
    // of the connection is connected and subscribed, else the failure.
    static platform::Task<Libraries::FailureOption> Connect(std::optional<std::string> aosAddress,
                                                            std::optional<std::string> aomAddress,
                                                            platform::CancellationToken cancelConnection,
                                                            std::function<void()> switchStateToHome);
    // Reconnects one unit whose link is down; "Reconnection cause: " + cause on success.
    // A cancelled reconnection (Home) gives the loop's pause back and reconnects nothing; a unit
    // it had linked already is taken off the link again.
    static platform::Task<Libraries::AOResult<std::string>> ReconnectToDevice(
        std::string cause, AoDeviceType deviceType, platform::CancellationToken cancel = platform::CancellationToken::None());
    static platform::Task<void> Disconnect();
    // While a connection's start-up runs, a lost link fails the connection instead of being
    // reconnected: a reconnection in the middle would leave steps of the start-up undone, or
    // done by the simulated units.
    static bool StartupUnderWay();
    static void SetStartupUnderWay(bool value);
    // The link probe through the command loop; null probes both units.
    static platform::Task<bool> CheckSubscription(Models::Device* unitToCheck);
    // The modal of the current connection; null before the first Connect or without a factory.
    static const ConnectionModalPtr& ConnectionModal();
    static ConnectionModalFactory SetConnectionModalFactory(ConnectionModalFactory factory);

private:
    // One measurement of one unit followed by one step of its filter. Without a time the unit
    // measures with 1 and finds its time itself.
    static platform::Task<UnitResult<FilteredUnitValue>> MeasureWithCustomFilter(
        Models::Device& device, std::optional<uint32_t> accumulationTime, MeasureCommandForFiltering measureCommand,
        FilterPtr filter, bool useStandardAngleFilter);
};

template <class T, class E>
platform::Task<std::pair<Libraries::AOResult<T, E>, Libraries::AOResult<T, E>>> DevicesService::WaitForBothUnitsResponse(
    platform::Task<Libraries::AOResult<UnitReturn<T>, E>> aomCommand,
    platform::Task<Libraries::AOResult<UnitReturn<T>, E>> aosCommand) {
    static_assert(std::is_base_of_v<Libraries::Failure, E>, "the error type is a kind of Failure");
    using Result = Libraries::AOResult<T, E>;
    using ErrorPtr = std::shared_ptr<E>;

    const std::string name = "WaitForBothUnitsResponse";
    Result aom = ErrorPtr(std::make_shared<E>(name, std::string("Empty AOM error"), Libraries::FailureType::Warning));
    Result aos = ErrorPtr(std::make_shared<E>(name, std::string("Empty AOS error"), Libraries::FailureType::Warning));
    bool aomAnswered = false;
    bool aosAnswered = false;
    // Failures by the operation they came from: the AOM operation's first.
    std::pair<ErrorPtr, ErrorPtr> ownFailures;

    std::vector<platform::Task<Libraries::AOResult<UnitReturn<T>, E>>> both;
    both.push_back(aomCommand);
    both.push_back(aosCommand);
    co_await platform::WhenAll(std::move(both));
    for (int i = 0; i < 2; ++i) {
        const auto& answer = i == 0 ? aomCommand.Result() : aosCommand.Result();
        UnitReturn<T> value;
        ErrorPtr error;
        if (answer.TryPick(value, error)) {
            if (value.UnitType == AoDeviceType::Aos) {
                aos = Result::Ok(std::move(value.Return));
                aosAnswered = true;
            } else if (value.UnitType == AoDeviceType::Aom) {
                aom = Result::Ok(std::move(value.Return));
                aomAnswered = true;
            } else {
                throw std::logic_error(std::string("Unreacheble state"));
            }
        } else {
            (i == 0 ? ownFailures.first : ownFailures.second) = error;
        }
    }

    if (!aomAnswered && ownFailures.first) aom = Result::Err(ownFailures.first);
    if (!aosAnswered && ownFailures.second) aos = Result::Err(ownFailures.second);
    co_return std::pair<Result, Result>{std::move(aom), std::move(aos)};
}

}  // namespace DeviceUnits
