/*
 * Carries out the operations on a unit, from measuring and reading the angle to power, lights and
 * gyroscope. A typical operation refuses firmware that is too old, takes its reply from the link
 * or, in manual mode, from simulated units, passes a failure on, and otherwise writes the reading
 * to the unit's model and answers with the value and the unit's type. The Bind methods are the
 * step from reply to model; they share the vibration filter and the gyroscope state kept in the
 * model, so the order of replies matters.
 */
#include "device/units/facade/devices.h"

#include <algorithm>
#include <cstdlib>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/log.h"
#include "core/utils/bytes_converter.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/connection_service.h"
#include "device/units/device.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/mock_devices.h"
#include "device/units/facade/two_unit_commands.h"
#include "device/vocab/unit_angle.h"

#ifndef AO_APP_VERSION
// Used when the build passes no version; the simulated firmware text then reads "0.0.0-demo".
#define AO_APP_VERSION "0.0.0"
#endif

namespace DeviceUnits {

using DeviceLink::CommandStatus;
using DeviceLink::DeviceCommands;
using DeviceLink::ParsedResponse;
using Libraries::FailurePtr;

namespace {

// Lowest major versions for the two feature groups. The gates compare with less-than, so later
// versions pass as well, and a unit whose information has not been read yet passes too, because
// its model starts at 6.
constexpr int NEW_FEATURE_MAJOR = 5;
constexpr int PRO_FEATURE_MAJOR = 6;

template <class T>
Devices::Result<T> Answer(const Models::Device& device, T value) {
    return UnitReturn<T>(device.Type(), std::move(value));
}

// The detour through unsigned types keeps the low 32 bits without signed overflow: 2147483648
// becomes -2147483648.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace

// The two refusals are built once and shared by the version gates below, which return them before
// anything is sent to the unit. Both are warnings.
Devices::Devices()
    : _applicationVersion(AO_APP_VERSION),
      _proFeatureError(Libraries::MakeFailure("NotSupportedFeature", "This feature is only available for pro units",
                                              Libraries::FailureType::Warning)),
      _newFeatureError(Libraries::MakeFailure("NotSupportedFeature",
                                              "This feature is only available for new units (major version 5 and 6)",
                                              Libraries::FailureType::Warning)),
      _switchLEDs(std::make_shared<DevicesService::SwitchLEDCommand>(AoDeviceType::Aom),
                  std::make_shared<DevicesService::SwitchLEDCommand>(AoDeviceType::Aos)) {}

Devices::~Devices() = default;

void Devices::StartManualMode() {
    // Set before the mock units are looked for, so even without them the operations that test only
    // this flag answer without using the link.
    _isManual = true;
    if (_mockDevices == nullptr) {
        Libraries::Log::Error(DevicesService::LOG_CATEGORY, "Null reference to mock devices!");
        return;
    }
    _mockDevices->Enable();
    auto [aom, aos] = _mockDevices->InitializeBaseMockData();
    // Writing the start rotations straight into the models makes Angle show them before the first
    // simulated reading arrives.
    AOM().SetAngle(aom->rotation);
    AOS().SetAngle(aos->rotation);
}

void Devices::StopManualMode() {
    // The models keep their last simulated readings and firmware major version; leaving manual
    // mode does not reset them.
    _isManual = false;
    if (_mockDevices != nullptr) _mockDevices->Disable();
}

// Chooses the averaging level for an incoming pair. It compares that pair with the one still in
// the model, so it has to be called before the new Cos and Sin are written. The result is the
// level from the settings, or 0 when the rotation is not valid or the unit has clearly been
// turned.
uint32_t Devices::VibrationFilterLevelFor(const Models::Device& device, int16_t cos, int16_t sin) const {
    auto* settings = Models::Settings::Instance();
    // Without settings the level is 1.
    uint32_t level = settings ? settings->VibrationFilterLevel() : 1;
    const AoDeviceType type = device.Type();
    // When no validity check is installed, the rotation of an AOM or AOS counts as valid; a unit
    // of another type never does.
    const bool valid = (type == AoDeviceType::Aom || type == AoDeviceType::Aos) &&
                       (!_rotationValidity || _rotationValidity(type));
    if (!valid) level = 0;

    const ArvixOpticDevice descriptor = device.ToAODevice();
    // Both pairs go through the same descriptor, so a change of the unit's corrections is not
    // mistaken for a turn.
    const double newAngle = ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(descriptor, cos, sin);
    const double oldAngle = ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(descriptor, device.Cos(), device.Sin());
    // The plain difference misleads across the zero mark: 359.5 and 0.5 differ by 359 although
    // they lie one degree apart. Angles close to zero are therefore kept out of the turn test and
    // retain the level chosen above.
    const auto awayFromZero = [](double a) { return a > FILTER_RESET_ZERO_ZONE && a < 360.0 - FILTER_RESET_ZERO_ZONE; };
    // A unit being turned must follow at once; the average would drag its angle behind.
    if (awayFromZero(oldAngle) && awayFromZero(newAngle) && std::abs(oldAngle - newAngle) > FILTER_RESET_ANGLE_DIFFERENCE) {
        return 0;
    }
    return level;
}

// Writes one measurement to the model. cos and sin are also outputs: with the filter on, they
// return the averaged pair, so that the caller can report the same values that the model now
// holds. With it off, the raw pair is written and the filter does not see it, so a later filtered
// reading averages without it.
void Devices::BindMeasurement(Models::Device& device, const CommandStatus& status, int16_t& cos, int16_t& sin, int16_t center,
                              bool useStandradAngleFilter) {
    // Judged from the raw Center and status; the vibration filter smooths the inclinometer pair
    // only.
    const MeasurementQuality quality = Models::Device::LaserQualityOf(status, center);
    if (useStandradAngleFilter) {
        // Must come before SetCos and SetSin below, since the level depends on how far the new
        // pair lies from the model's old one.
        const uint32_t level = VibrationFilterLevelFor(device, cos, sin);
        // Refilled from the unit's previous pair: the new one goes in through the average below.
        if (level != device.SinCosFilter.FilterLevel()) device.SinCosFilter.ChangeFilterLevel(level, device.Cos(), device.Sin());
        std::tie(cos, sin) = device.SinCosFilter.AddAndFilter(cos, sin);
    }
    device.SetCos(cos);
    device.SetSin(sin);
    device.SetLaserValue(Models::Device::LaserValueFromCenter(center));
    device.SetLaserQuality(quality);
}

// Writes the state of a continuous run to the model, with the inclinometer pair as received and no
// vibration filter. stopped tells that this is the last state of the run, which is when the filter
// is restarted.
void Devices::BindContinuous(Models::Device& device, const ParsedResponse<DeviceLink::IntermediateMeasureData>& reply,
                             bool stopped) {
    const auto& record = reply.Data;
    if (_continuousInfo != nullptr) {
        // The larger count wins, so the estimate does not go backwards within a run: after 40, a
        // reply of 38 leaves it at 40. When both units report, the one further ahead sets it.
        _continuousInfo->SetEstimatedPointsCount(std::max(record.PointsCount, _continuousInfo->EstimatedPointsCount()));
    }
    const int16_t cos = record.LastMeasure.X;
    const int16_t sin = record.LastMeasure.Y;
    device.SetCos(cos);
    device.SetSin(sin);
    device.SetLaserValue(Models::Device::LaserValueFromCenter(record.LastMeasure.Center));
    device.SetLaserQuality(Models::Device::LaserQualityOf(reply.Status, record.LastMeasure.Center));
    // Filtered readings after the run start from where it ended.
    if (stopped) device.SinCosFilter.ClearWith(cos, sin);
}

// Works in two phases. The first six replies after a start only collect per-reply averages, and
// the caller gets empty data for them. The seventh fixes the bias of each axis and, like those
// after it, advances the three angles and is returned as received.
void Devices::BindGyroscope(Models::Device& device, const DeviceLink::GyroscopeData& data, DeviceLink::GyroscopeData& returned) {
    if (!device.IsGyroscopeCorrectionSet &&
        device.XCorrectionsBuffer.size() < static_cast<size_t>(Models::Device::GYROSCOPE_BUFFER_CAPACITY)) {
        const int32_t n = data.DataCount;
        // A reply without samples enters as 0, which avoids a division by zero but still takes up
        // one of the six places.
        device.XCorrectionsBuffer.push_back(n == 0 ? 0 : data.Xsum / n);
        device.YCorrectionsBuffer.push_back(n == 0 ? 0 : data.Ysum / n);
        device.ZCorrectionsBuffer.push_back(n == 0 ? 0 : data.Zsum / n);
        returned = DeviceLink::GyroscopeData{};
        return;
    }
    if (!device.IsGyroscopeCorrectionSet) {
        // The first reply comes while the unit is still settling: it is left out of the bias.
        const auto bias = [](const std::vector<int32_t>& buffer) {
            int64_t sum = 0;
            for (size_t i = 1; i < buffer.size(); ++i) sum += buffer[i];
            // The buffer holds six values here, so the divisor is five: 90, 10, 12, 11, 9, 8 drops
            // the 90 and gives 50 / 5 = 10.
            return static_cast<int16_t>(Wrap32(sum / static_cast<int64_t>(buffer.size() - 1)));
        };
        device.Xcorrection = bias(device.XCorrectionsBuffer);
        device.Ycorrection = bias(device.YCorrectionsBuffer);
        device.Zcorrection = bias(device.ZCorrectionsBuffer);
        // Closes the collecting phase; the bias then stays fixed until GyroscopeStart clears it.
        device.IsGyroscopeCorrectionSet = true;
    }
    // Rate and range come from the same members that GyroscopeStart sends to the unit. Changing
    // them during a run would scale the replies by settings that the unit is not using.
    const double odr = DeviceCommands::GyroscopeODR[_odrGyro];
    const double sensitivity = DeviceCommands::GyroscopeAngularSenitivity.at(DeviceCommands::GyroscopeDiap[_diapGyro]);
    const int32_t n = data.DataCount;
    // 32-bit integer arithmetic, wrapping like the unit's own.
    const auto advance = [&](double angle, int32_t sum, int16_t bias) {
        const int32_t rate = Wrap32(static_cast<int64_t>(sum) - Wrap32(static_cast<int64_t>(n) * bias));
        const int32_t product = Wrap32(static_cast<int64_t>(n) * rate);
        return ArvixOpticAlgorithms::NormalizeAngle(angle + static_cast<double>(product) / odr * sensitivity / 1000.0);
    };
    device.Xgyro = advance(device.Xgyro, data.Xsum, device.Xcorrection);
    device.Zgyro = advance(device.Zgyro, data.Zsum, device.Zcorrection);
    device.Ygyro = advance(device.Ygyro, data.Ysum, device.Ycorrection);
    returned = data;
}

// Takes one measurement and binds it. The request settings reach only a real unit; a simulated one
// is asked with the unit alone. On failure the model and the filter stay untouched.
platform::Task<Devices::Result<Devices::MeasureValue>> Devices::Measure(Models::Device& device,
                                                                        DeviceLink::MeasureSettings settings,
                                                                        uint32_t accumulationTime, bool recalculateAccTime,
                                                                        bool strict, bool useStandradAngleFilter) {
    // Starts as an empty failure only because the result needs a value; both branches replace it.
    DeviceCommands::MeasureResult reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->Measure(device);
    } else {
        reply = co_await DeviceCommands::Measure(device, settings, accumulationTime, recalculateAccTime, strict);
    }
    std::tuple<ParsedResponse<DeviceLink::MeasureData>, uint32_t, bool> value;
    FailurePtr error;
    if (!reply.TryPick(value, error)) co_return error;

    const ParsedResponse<DeviceLink::MeasureData>& parsed = std::get<0>(value);
    // Copied out of the reply because BindMeasurement may replace them with the filtered pair.
    int16_t cos = parsed.Data.X();
    int16_t sin = parsed.Data.Y();
    BindMeasurement(device, parsed.Status, cos, sin, parsed.Data.Center, useStandradAngleFilter);
    // The answer carries the pair that was written to the model, so a caller that keeps the record
    // agrees with a reader of the model.
    co_return Answer(device, MeasureValue{parsed.Data.With(cos, sin), std::get<1>(value), std::get<2>(value), parsed.Status});
}

// Reads only the inclinometer, so laser value and laser quality keep their last state. Unlike
// Measure, it has no switch for the vibration filter: each reading goes through it and counts
// towards the average.
platform::Task<Devices::Result<double>> Devices::GetDeviceAngle(Models::Device& device, bool isCorrected) {
    DeviceCommands::P<std::tuple<int16_t, int16_t, int16_t>> reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->GetXYZ(device, false);
    } else {
        reply = co_await DeviceCommands::GetXYZ(device, isCorrected);
    }
    ParsedResponse<std::tuple<int16_t, int16_t, int16_t>> xyz;
    FailurePtr error;
    if (!reply.TryPick(xyz, error)) co_return error;

    int16_t cos = std::get<0>(xyz.Data);
    int16_t sin = std::get<1>(xyz.Data);
    const uint32_t level = VibrationFilterLevelFor(device, cos, sin);
    if (level != device.SinCosFilter.FilterLevel()) device.SinCosFilter.ChangeFilterLevel(level, device.Cos(), device.Sin());
    std::tie(cos, sin) = device.SinCosFilter.AddAndFilter(cos, sin);
    device.SetCos(cos);
    device.SetSin(sin);
    // Angle is computed from the pair just written, so the answer is the filtered rotation and not
    // the one the unit sent.
    co_return Answer(device, device.Angle());
}

// Refreshes link quality along with the battery. The answer is the unit's raw reply, a percentage
// or a battery word, while the model receives the level as a fraction.
platform::Task<Devices::Result<float>> Devices::GetBatteryCharge(Models::Device& device) {
    DeviceCommands::P<float> reply = FailurePtr();
    DeviceLink::BluetoothConnectionQulaity quality;
    if (Simulated()) {
        reply = co_await _mockDevices->GetBattery(device);
        quality = _mockDevices->GetConnectionQuality(device);
    } else {
        // This split has to match the one in Device::BatteryLevel, which reads replies of major 5
        // and above as a percentage and older ones as a battery word.
        if (device.FirmwareMajor() > OLD_UNITS_MAJOR_VERSION) {
            reply = co_await DeviceCommands::GetBatteryPercent(device);
        } else {
            reply = co_await DeviceCommands::GetBattery(device);
        }
        quality = co_await DeviceLink::ConnectionService::Instance().GetDeviceConnectionQuality(device.Type());
    }
    // Written before the reply is examined, so the link quality is updated even when the battery
    // request fails.
    device.SetConnectionQuality(quality);
    ParsedResponse<float> battery;
    FailurePtr error;
    if (!reply.TryPick(battery, error)) co_return error;
    device.BindBattery(battery.Data);
    co_return Answer(device, battery.Data);
}

platform::Task<Devices::Result<bool>> Devices::SetAdcScale(Models::Device& device, uint16_t adc) {
    if (_isManual) co_return Answer(device, false);
    // The unit's answer carries nothing this needs.
    co_await DeviceCommands::SetAdcScale(device, adc);
    co_return Answer(device, true);
}

// Both corrections are requested before either reply is checked, and the model takes them only
// when both arrived, so it never holds a new shift beside an old orthogonality value. If both
// fail, the error of the axes shift is returned. Manual mode answers zeros and leaves the model's
// corrections alone.
platform::Task<Devices::Result<std::pair<float, float>>> Devices::GetUnitCorrections(Models::Device& device) {
    if (_isManual) co_return Answer(device, std::pair<float, float>{0.0f, 0.0f});
    auto axesShift = co_await DeviceCommands::GetAxesShiftCorrection(device);
    auto orthogonality = co_await DeviceCommands::GetOrthogonalityCorrection(device);
    ParsedResponse<int8_t> shift;
    ParsedResponse<int8_t> orth;
    FailurePtr shiftError;
    FailurePtr orthError;
    const bool shiftOk = axesShift.TryPick(shift, shiftError);
    const bool orthOk = orthogonality.TryPick(orth, orthError);
    if (!shiftOk) co_return shiftError;
    if (!orthOk) co_return orthError;
    device.AxesShift = static_cast<float>(shift.Data);
    device.OrthogonalAxesCorrection = static_cast<float>(orth.Data);
    co_return Answer(device, std::pair<float, float>{device.AxesShift, device.OrthogonalAxesCorrection});
}

platform::Task<Devices::Result<CommandStatus>> Devices::SetAngleFilter(Models::Device& device,
                                                                      DeviceLink::AngleFilterLevelInner filter) {
    if (_isManual) co_return Answer(device, CommandStatus::MockStatus());
    auto reply = co_await DeviceCommands::AngleFilterControl(device, filter);
    CommandStatus status;
    FailurePtr error;
    if (!reply.TryPick(status, error)) co_return error;
    co_return Answer(device, status);
}

platform::Task<Devices::Result<CommandStatus>> Devices::LDMPowerSwitch(Models::Device& device, bool turnOn) {
    if (device.FirmwareMajor() < PRO_FEATURE_MAJOR) co_return _proFeatureError;
    DeviceCommands::StatusResult reply = CommandStatus::MockStatus();
    if (!_isManual) reply = co_await DeviceCommands::LDMPowerSwitch(device, turnOn);
    CommandStatus status;
    FailurePtr error;
    if (!reply.TryPick(status, error)) co_return error;
    // The setting follows the unit's confirmation, not the request. GetDistance relies on it to
    // decide whether the meter still has to be switched on.
    if (status.IsDone) {
        if (auto* settings = Models::Settings::Instance()) settings->SetIsLDMTurnedOn(turnOn);
    }
    co_return Answer(device, status);
}

platform::Task<Devices::Result<double>> Devices::GetDistance(Models::Device& device, bool setFieldsValues, bool TurnOnLDM) {
    if (device.FirmwareMajor() < PRO_FEATURE_MAJOR) co_return _proFeatureError;
    auto* setup = MeasurementSetup::Instance();
    Models::Dimensions* dimensions = setup ? &setup->Dimensions() : nullptr;
    // Writes both dimensions from one distance, placing the coupling midway: 1000 between the
    // units gives 500 from coupling to AOM. Does nothing when the caller did not ask for it or
    // there is no measurement setup.
    const auto writeFields = [&](float d) {
        if (!setFieldsValues || dimensions == nullptr) return;
        dimensions->SetFieldValue(DimensionsFields::BetweenUnits, d);
        dimensions->SetFieldValue(DimensionsFields::CouplingToAOM, d * 0.5f);
    };

    if (Simulated()) {
        auto reply = co_await _mockDevices->GetDistance(device);
        // Narrowed to float first, so the answer equals the value written to the fields.
        const auto d = static_cast<float>(reply.Data);
        writeFields(d);
        co_return Answer(device, static_cast<double>(d));
    }

    auto* settings = Models::Settings::Instance();
    const bool meterOn = settings ? settings->IsLDMTurnedOn() : true;
    // The caller can force the power command even when the setting says the meter is on. Without
    // settings the meter counts as on, and the command is sent only when forced.
    if (TurnOnLDM || !meterOn) {
        auto power = co_await LDMPowerSwitch(device, true);
        // A meter that could not be switched on ends the request here, before a distance is asked
        // for.
        if (!power.IsOk()) co_return power.AsError();
    }
    auto reply = co_await DeviceCommands::GetDistance(device);
    ParsedResponse<std::vector<uint8_t>> bytes;
    FailurePtr error;
    if (!reply.TryPick(bytes, error)) co_return error;
    const int32_t d = Libraries::BytesConverterUnion4(bytes.Data).IntValue();
    writeFields(static_cast<float>(d));
    co_return Answer(device, static_cast<double>(d));
}

platform::Task<Devices::Result<std::pair<std::string, std::string>>> Devices::GetUnitsInfo(Models::Device& device) {
    // Version gates elsewhere are checked before manual mode, so the major version set here is
    // what lets simulated units through them, even after an older real unit was connected.
    if (_isManual) {
        // Simulated units count as pro units.
        device.SetFirmwareMajor(PRO_FEATURE_MAJOR);
        co_return Answer(device, std::pair<std::string, std::string>{
                                     std::string(AoDeviceTypeName(device.Type())) + "_demo_unit", _applicationVersion + "-demo"});
    }
    auto firmwareReply = co_await DeviceCommands::GetFirmwareVersion(device);
    ParsedResponse<std::pair<uint8_t, uint8_t>> firmware;
    FailurePtr error;
    if (!firmwareReply.TryPick(firmware, error)) co_return error;
    const uint8_t b0 = firmware.Data.first;
    // The firmware has to be read first because the form of the identifier request depends on it.
    // By the split in Device::ParseFirmware the flag is true for majors 0 to 3 and for first bytes
    // from 100 up: 62 gives false, 103 gives true.
    auto idReply = co_await DeviceCommands::GetID(device, b0 < 40 || b0 >= 100);
    ParsedResponse<std::vector<uint8_t>> identifier;
    if (!idReply.TryPick(identifier, error)) co_return error;
    // Reached only with both replies in hand, so a failed identifier request does not leave a new
    // firmware version in the model.
    co_return Answer(device, device.BindUnitInfo(firmware.Data, identifier.Data));
}

platform::Task<Devices::Result<bool>> Devices::SwitchLED(Models::Device& device, DeviceLink::UnitLED led) {
    if (_isManual) co_return Answer(device, true);
    auto reply = co_await DeviceCommands::SwitchLed(device, led);
    if (!reply.IsOk()) co_return reply.AsError();
    co_return Answer(device, true);
}

platform::Task<Devices::Result<bool>> Devices::SetLaserState(Models::Device& device, bool on) {
    if (_isManual) co_return Answer(device, true);
    auto reply = co_await DeviceCommands::SetLaserState(device, on);
    if (!reply.IsOk()) co_return reply.AsError();
    co_return Answer(device, true);
}

platform::Task<Devices::Result<bool>> Devices::TurnOff(Models::Device& device) {
    if (_isManual) co_return Answer(device, true);
    auto reply = co_await DeviceCommands::TurnOff(device);
    // Here the pick succeeds when there is a failure; one that is not a connection error is still
    // reported to the caller.
    FailurePtr failure;
    // A unit that switches off drops its link before it can answer.
    if (reply.TryPick(failure) && !DeviceLink::IsConnectionError(failure)) co_return failure;
    co_return Answer(device, true);
}

// Only starts the run: nothing is written to the model until GetMeasureContinuousState or
// MeasureContinuousStop brings a state.
platform::Task<Devices::Result<bool>> Devices::StartMeasureContinuous(Models::Device& device, uint32_t accumulationTime,
                                                                      int16_t pointsCount, bool useLDM) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    DeviceCommands::StatusResult reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->StartMeasureContinuous(device, accumulationTime, 0, pointsCount, 2);
    } else {
        reply = co_await DeviceCommands::StartMeasureContinuous(device, accumulationTime, 0, pointsCount, 2, useLDM);
    }
    if (!reply.IsOk()) co_return reply.AsError();
    co_return Answer(device, true);
}

platform::Task<Devices::Result<DeviceLink::IntermediateMeasureData>> Devices::GetMeasureContinuousState(Models::Device& device) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    DeviceCommands::P<DeviceLink::IntermediateMeasureData> reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->GetMeasureState(device);
    } else {
        reply = co_await DeviceCommands::GetMeasureState(device);
    }
    ParsedResponse<DeviceLink::IntermediateMeasureData> state;
    FailurePtr error;
    if (!reply.TryPick(state, error)) co_return error;
    // The run is still going, so the vibration filter is left as it was.
    BindContinuous(device, state, false);
    co_return Answer(device, state.Data);
}

platform::Task<Devices::Result<DeviceLink::IntermediateMeasureData>> Devices::MeasureContinuousStop(Models::Device& device) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    DeviceCommands::P<DeviceLink::IntermediateMeasureData> reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->StopMeasureContinuous(device);
    } else {
        reply = co_await DeviceCommands::StopMeasureContinuous(device);
    }
    ParsedResponse<DeviceLink::IntermediateMeasureData> state;
    FailurePtr error;
    if (!reply.TryPick(state, error)) co_return error;
    // Binds the last state and restarts the filter from its pair; otherwise the next filtered
    // reading would be averaged with values from before the run.
    BindContinuous(device, state, true);
    co_return Answer(device, state.Data);
}

// Fetches one block of a run's data and passes it on; the unit's model is not changed.
platform::Task<Devices::Result<FinalMeasureDataPackage>> Devices::GetMeasureContinuousData(Models::Device& device, uint8_t blockId,
                                                                                          int32_t blockDataCount) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    DeviceCommands::P<FinalMeasureDataPackage> reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->GetMeasureData(device, blockId);
    } else {
        reply = co_await DeviceCommands::GetMeasureData(device, blockId, blockDataCount);
    }
    ParsedResponse<FinalMeasureDataPackage> block;
    FailurePtr error;
    if (!reply.TryPick(block, error)) co_return error;
    co_return Answer(device, std::move(block.Data));
}

platform::Task<Devices::Result<uint16_t>> Devices::SetDataFilter(Models::Device& device, uint8_t filterLevel) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    DeviceCommands::P<uint16_t> reply = FailurePtr();
    if (Simulated()) {
        reply = co_await _mockDevices->SetDataFilter(device, filterLevel);
    } else {
        reply = co_await DeviceCommands::SetDataFilter(device, filterLevel);
    }
    ParsedResponse<uint16_t> count;
    FailurePtr error;
    if (!reply.TryPick(count, error)) co_return error;
    co_return Answer(device, count.Data);
}

platform::Task<Devices::Result<CommandStatus>> Devices::GyroscopeStart(Models::Device& device) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    if (_isManual) co_return Answer(device, CommandStatus());
    // Cleared before the command is sent, so that the first reply of the new run meets an empty
    // buffer. The old angles and bias are therefore gone even when the start fails.
    device.Xgyro = device.Ygyro = device.Zgyro = 0.0;
    device.Xcorrection = device.Ycorrection = device.Zcorrection = 0;
    device.XCorrectionsBuffer.clear();
    device.YCorrectionsBuffer.clear();
    device.ZCorrectionsBuffer.clear();
    device.IsGyroscopeCorrectionSet = false;
    auto reply = co_await DeviceCommands::StartGyroscope(device, _odrGyro, _filterGyro, _diapGyro);
    CommandStatus status;
    FailurePtr error;
    if (!reply.TryPick(status, error)) co_return error;
    co_return Answer(device, status);
}

platform::Task<Devices::Result<CommandStatus>> Devices::GyroscopeStop(Models::Device& device) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    if (_isManual) co_return Answer(device, CommandStatus());
    auto reply = co_await DeviceCommands::StopGyroscope(device);
    CommandStatus status;
    FailurePtr error;
    if (!reply.TryPick(status, error)) co_return error;
    co_return Answer(device, status);
}

// Each call advances the integration by one reply, so the angles in the model move only while this
// is called, and only from the seventh reply after a start. Until then a success with empty data
// means that the bias is still being collected.
platform::Task<Devices::Result<DeviceLink::GyroscopeData>> Devices::GetGyroscopeData(Models::Device& device) {
    if (device.FirmwareMajor() < NEW_FEATURE_MAJOR) co_return _newFeatureError;
    if (_isManual) co_return Answer(device, DeviceLink::GyroscopeData{});
    auto reply = co_await DeviceCommands::GetGyroscopeData(device);
    ParsedResponse<DeviceLink::GyroscopeData> data;
    FailurePtr error;
    if (!reply.TryPick(data, error)) co_return error;
    DeviceLink::GyroscopeData returned;
    BindGyroscope(device, data.Data, returned);
    co_return Answer(device, returned);
}

platform::Task<Devices::Result<CommandStatus>> Devices::SetLCDConfig(Models::Device& device, DeviceLink::LCDConfig config) {
    // Checked before manual mode, so a simulated unit below major 6 is refused just as a real one
    // is.
    if (device.FirmwareMajor() < PRO_FEATURE_MAJOR) co_return _proFeatureError;
    if (_isManual) co_return Answer(device, CommandStatus::MockStatus());
    auto reply = co_await DeviceCommands::SetLCDState(device, config);
    CommandStatus status;
    FailurePtr error;
    if (!reply.TryPick(status, error)) co_return error;
    co_return Answer(device, status);
}

}  // namespace DeviceUnits
