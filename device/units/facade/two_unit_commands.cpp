/*
 * Runs the facade's commands against the two units. Most Execute methods build one request for AOM
 * and one for AOS with the same settings, hand both to WaitForBothUnitsResponse and get a pair
 * back in that order. What outlives a run is kept in the command object: which units answered, the
 * accumulation times or the LED states. SwitchLEDCommand differs in addressing a single unit. A
 * failed reply is a value in the result, not an exception, so one unit failing does not hide the
 * other's answer.
 */
#include "device/units/facade/two_unit_commands.h"

#include <stdexcept>

#include "device/link/transport/connection_service.h"
#include "device/units/device.h"

namespace DeviceUnits {

namespace {

// Looked up anew on each execution, so no command holds on to the instance between runs. A missing
// facade throws instead of giving null, which lets callers work with a plain reference.
Devices& TheDevices() {
    auto* devices = Devices::Instance();
    if (devices == nullptr) throw std::logic_error("The unit facade is not initialised");
    return *devices;
}

template <class T>
void LogEachFailure(const std::pair<Libraries::AOResult<T>, Libraries::AOResult<T>>& pair, int line) {
    if (!pair.first.IsOk()) DevicesService::LogFailure(pair.first.AsError(), line);
    if (!pair.second.IsOk()) DevicesService::LogFailure(pair.second.AsError(), line);
}

}  // namespace

// Asks both units for the corrected angle. The pair is not kept, so this command's user cannot
// read the angles or a failure from it.
platform::Task<void> DevicesService::GetAngleCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device, bool isCorrected) {
        return devices.GetDeviceAngle(device, isCorrected);
    };
    auto aom = command(devices.AOM(), true);
    auto aos = command(devices.AOS(), true);
    co_await WaitForBothUnitsResponse<double>(aom, aos);
}

// Feeds its own result back: the times returned by one pass are the times requested in the next.
// Starting from 100 and 100, replies of 80 and 120 make the next pass ask AOM for 80 and AOS for
// 120; if AOS fails, both stay at 100.
platform::Task<void> DevicesService::MeasureCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device, DeviceLink::MeasureSettings settings, uint32_t time,
                                 bool recalculate, bool strict, bool standardFilter) {
        return devices.Measure(device, settings, time, recalculate, strict, standardFilter);
    };
    DeviceLink::MeasureSettings settings;
    settings.CalibrateValues = true;
    auto aom = command(devices.AOM(), settings, accumulationTime.first, true, _strict, true);
    auto aos = command(devices.AOS(), settings, accumulationTime.second, true, _strict, true);
    auto [aomResult, aosResult] = co_await WaitForBothUnitsResponse<Devices::MeasureValue>(aom, aos);
    // One unit failing keeps both times: the pair is only ever taken from one pass.
    if (aomResult.IsOk() && aosResult.IsOk()) {
        accumulationTime = {std::get<1>(aomResult.Unwrap()), std::get<1>(aosResult.Unwrap())};
    }
}

platform::Task<void> DevicesService::GetBatteryChargeCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device) { return devices.GetBatteryCharge(device); };
    auto aom = command(devices.AOM());
    auto aos = command(devices.AOS());
    auto pair = co_await WaitForBothUnitsResponse<float>(aom, aos);
    // Replaced as a whole on every completed run, AOM first, so it describes the latest run and
    // does not add up earlier ones.
    Answered = {pair.first.IsOk(), pair.second.IsOk()};
}

platform::Task<void> DevicesService::GetUnitCorrectionsCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device) { return devices.GetUnitCorrections(device); };
    auto aom = command(devices.AOM());
    auto aos = command(devices.AOS());
    auto pair = co_await WaitForBothUnitsResponse<std::pair<float, float>>(aom, aos);
    // Records just whether each unit replied; the correction values in the pair are not kept here.
    Answered = {pair.first.IsOk(), pair.second.IsOk()};
}

// Both units get the same scale. The replies are awaited but not examined, so the command finishes
// the same way whether or not a unit accepted it.
platform::Task<void> DevicesService::SetAdcScaleCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device, uint16_t adc) { return devices.SetAdcScale(device, adc); };
    auto aom = command(devices.AOM(), _adcScale);
    auto aos = command(devices.AOS(), _adcScale);
    co_await WaitForBothUnitsResponse<bool>(aom, aos);
}

// Sends one filter level to both units and, like the scale command, finishes without looking at
// the statuses.
platform::Task<void> DevicesService::SetAngleFilter::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device, DeviceLink::AngleFilterLevelInner filter) {
        return devices.SetAngleFilter(device, filter);
    };
    auto aom = command(devices.AOM(), _filter);
    auto aos = command(devices.AOS(), _filter);
    co_await WaitForBothUnitsResponse<DeviceLink::CommandStatus>(aom, aos);
}

platform::Task<void> DevicesService::SetLCDConfigCommand::Execute() {
    Devices& devices = TheDevices();
    auto aom = devices.SetLCDConfig(devices.AOM(), _config);
    auto aos = devices.SetLCDConfig(devices.AOS(), _config);
    co_await WaitForBothUnitsResponse<DeviceLink::CommandStatus>(aom, aos);
}

platform::Task<void> DevicesService::GetUnitsInfoCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device) { return devices.GetUnitsInfo(device); };
    auto aom = command(devices.AOM());
    auto aos = command(devices.AOS());
    auto pair = co_await WaitForBothUnitsResponse<std::pair<std::string, std::string>>(aom, aos);
    // Stored before logging, so a half-answered run such as {true, false} can be read from the
    // command as well as from the log.
    Answered = {pair.first.IsOk(), pair.second.IsOk()};
    LogEachFailure(pair, __LINE__);
}

platform::Task<void> DevicesService::SwitchLaserCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device, bool on) { return devices.SetLaserState(device, on); };
    auto aom = command(devices.AOM(), _on);
    auto aos = command(devices.AOS(), _on);
    auto pair = co_await WaitForBothUnitsResponse<bool>(aom, aos);
    // Lets the user of the command see which laser replied, since one unit can switch while the
    // other fails.
    Answered = {pair.first.IsOk(), pair.second.IsOk()};
    LogEachFailure(pair, __LINE__);
}

platform::Task<void> DevicesService::TurnOffUnitsCommand::Execute() {
    // Announced before either unit is addressed, so that neither link loss starts a reconnection.
    DeviceLink::ConnectionService::Instance().SetManualDisconnection(2);
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device) { return devices.TurnOff(device); };
    auto aom = command(devices.AOM());
    auto aos = command(devices.AOS());
    auto pair = co_await WaitForBothUnitsResponse<bool>(aom, aos);
    // The outcome goes to the log alone; this command sets no Answered pair.
    LogEachFailure(pair, __LINE__);
}

platform::Task<void> DevicesService::SwitchLEDCommand::Execute() {
    Devices& devices = TheDevices();
    Command command = [&devices](Models::Device& device, DeviceLink::UnitLED led) { return devices.SwitchLED(device, led); };
    // Any type other than Aom selects AOS.
    Models::Device& device = _type == AoDeviceType::Aom ? devices.AOM() : devices.AOS();
    // There is one request, so it is awaited directly rather than through the pair wait.
    auto answer = co_await command(device, CurrentLED);
    // The remembered state follows the request, whether or not the unit answered.
    if (CurrentLED == DeviceLink::UnitLED::Green) {
        GreenLED = !GreenLED;
    } else {
        RedLED = !RedLED;
    }
    if (!answer.IsOk()) LogFailure(answer.AsError(), __LINE__);
}

}  // namespace DeviceUnits
