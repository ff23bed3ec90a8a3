/*
 * Reads the distance meters of both units through the command loop and gives back either the pair
 * of readings or a failure. RunGetDistanceCommand picks one of two long-lived commands, queues it
 * and, once the loop hands it back, takes the answer from the distance field that Execute filled.
 * Those two commands are shared by all callers, so their settings and last answer outlive a single
 * call. An LCD configuration takes the same way, but with a fresh command for each call.
 */
#include "device/units/facade/get_distance_between_units_command.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "device/link/lcd_config.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"

namespace DeviceUnits {

using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {
constexpr int DISTANCE_FAILURE_LINE = 839;
}

platform::Task<void> DevicesService::GetDistanceBetweenUnitsCommand::Execute() {
    auto* instance = Devices::Instance();
    if (instance == nullptr) throw std::logic_error("The unit facade is not initialised");
    Devices& devices = *instance;
    Command getDistance = [&devices](Models::Device& d, bool setFields, bool turnOn) {
        return devices.GetDistance(d, setFields, turnOn);
    };
    auto aom = getDistance(devices.AOM(), _setFieldsValue, _turnOnLDM);
    // Only the AOM request carries _setFieldsValue; the AOS one passes false in every case.
    auto aos = getDistance(devices.AOS(), false, _turnOnLDM);
    auto pair = co_await WaitForBothUnitsResponse<double>(aom, aos);
    double m = 0.0;
    double s = 0.0;
    FailurePtr aomError;
    FailurePtr aosError;
    const bool aomOk = pair.first.TryPick(m, aomError);
    const bool aosOk = pair.second.TryPick(s, aosError);
    if (aomOk && aosOk) {
        // The limit itself still passes: 10.0 and 16.0 give a pair, 10.0 and 16.5 give the
        // warning. That warning is stored but not logged, as the method returns before LogFailure.
        if (_compareValues && std::abs(m - s) > MAX_DIFFERENCE) {
            distance = MakeFailure("DistanceUnknownError", "Distances are out of accuracy range!", FailureType::Warning);
        } else {
            distance = std::pair<double, double>{m, s};
        }
        co_return;
    }
    // When both units fail, the AOM failure is the one kept.
    FailurePtr failure = !aomOk ? aomError : aosError;
    if (!failure) failure = MakeFailure("DistanceUnknownError", "Error without message", FailureType::Warning);
    distance = Distances::Err(failure);
    LogFailure(failure, DISTANCE_FAILURE_LINE);
}

const std::shared_ptr<DevicesService::GetDistanceBetweenUnitsCommand>& DevicesService::GetDistanceCommand() {
    static const auto command = std::make_shared<GetDistanceBetweenUnitsCommand>(true, true);
    return command;
}

const std::shared_ptr<DevicesService::GetDistanceBetweenUnitsCommand>& DevicesService::GetDistanceCommandDoNotSetFields() {
    // A separate object from the one above: switching the meters on in one does not carry over to
    // the other.
    static const auto command = std::make_shared<GetDistanceBetweenUnitsCommand>(false, true);
    return command;
}

platform::Task<Libraries::AOResult<std::pair<double, double>>> DevicesService::RunGetDistanceCommand(bool setFieldsValues,
                                                                                                    bool turnOnLDM) {
    auto command = setFieldsValues ? GetDistanceCommand() : GetDistanceCommandDoNotSetFields();
    // False does not clear the flag: a command that an earlier call turned on stays on.
    if (turnOnLDM) command->TurnOnLDM();
    // The repeated commands go on; what comes back is not looked at: the shared command holds the answer.
    auto handedBack = DeviceLink::CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command);
    co_await handedBack;
    co_return command->distance;
}

platform::Task<void> DevicesService::RunSetLCDConfigCommand(DeviceLink::LCDConfig config) {
    auto command = std::make_shared<SetLCDConfigCommand>(std::move(config));
    auto handedBack = DeviceLink::CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command);
    co_await handedBack;
}

}  // namespace DeviceUnits
