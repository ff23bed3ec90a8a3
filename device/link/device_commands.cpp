/*
 * Carries out the requests a unit understands: a payload is built, sent, and the reply decoded
 * into a typed value with the unit's status, or into a failure. The exchanges run through
 * SendCommandUntil, which repeats them until the unit reports done, the attempts run out or the
 * connection fails. Fixed layouts are then read by Decode after a size test, records by
 * DecodeRecord, which leaves that test to the record type. Measure puts a second loop on top and
 * tunes the accumulation time from the level of each reply. The last distance read sits in a
 * static buffer common to all units.
 */
#include "device/link/device_commands.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "device/link/accumulation_time.h"
#include "device/link/block_gatherer.h"
#include "device/link/bluetooth_error.h"
#include "device/link/byte_order.h"
#include "device/link/device_service_error.h"
#include "device/link/wire_text.h"
#include "device/vocab/unit_angle.h"
#include "platform/core/awaitables.h"
#include "platform/core/reactive.h"

namespace DeviceLink {

using Libraries::AOResult;
using Libraries::FailureOption;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;
using platform::Task;

namespace {

namespace Op {
constexpr uint8_t RESTART = 0;
constexpr uint8_t STATUS = 1;
constexpr uint8_t GET_BLK = 4;
constexpr uint8_t LASER_ON = 6;
constexpr uint8_t LASER_OFF = 7;
constexpr uint8_t GET_ADC_SCALE = 8;
constexpr uint8_t SET_ADC_SCALE = 9;
constexpr uint8_t GET_XYZ = 10;
constexpr uint8_t GET_LASER_POSITION = 11;
constexpr uint8_t SWITCH_LED = 12;
constexpr uint8_t GET_BATTERY = 13;
constexpr uint8_t SET_CORRECTION_PARAMETERS = 14;
constexpr uint8_t GET_CORRECTION_PARAMETERS = 15;
constexpr uint8_t GET_AXES_SHIFT = 19;
constexpr uint8_t SET_INCLINOMETER_CORRECTION = 20;
constexpr uint8_t GET_ORTHOGONALITY = 21;
constexpr uint8_t SET_ORTHOGONALITY = 22;
constexpr uint8_t TURN_OFF = 26;
constexpr uint8_t GET_FIRMWARE = 27;
constexpr uint8_t RUN_EX_INC = 36;
constexpr uint8_t GET_ID = 38;
constexpr uint8_t CONTINUOUS = 41;
constexpr uint8_t GYROSCOPE = 42;
constexpr uint8_t GET_BATTERY_PERCENT = 43;
constexpr uint8_t SET_LCD = 44;
constexpr uint8_t LDM_POWER = 45;
constexpr uint8_t ANGLE_FILTER = 46;
constexpr uint8_t GET_DISTANCE = 254;
}  // namespace Op

namespace Sub {
// First payload byte under CONTINUOUS and GYROSCOPE, which each carry several requests. DATA and
// FILTER are sent with CONTINUOUS only.
constexpr uint8_t START = 1;
constexpr uint8_t STATE = 2;
constexpr uint8_t STOP = 3;
constexpr uint8_t DATA = 4;
constexpr uint8_t FILTER = 5;
}  // namespace Sub

using Reply = AOResult<DeviceResponse>;

// Builds a payload outside the coroutine frames (braced lists inside them trip the compiler).
template <class... B>
std::vector<uint8_t> Payload(B... bytes) {
    // Each argument is cut to its low byte, so wider values have to be split into bytes first, as
    // the ByteOrder calls below do.
    return std::vector<uint8_t>{static_cast<uint8_t>(bytes)...};
}

FailurePtr UnsupportedFeature() {
    return MakeFailure("Unsupported Feature", "This device doesn't support this command", FailureType::Error);
}

// Replies are matched to requests by order alone, so a reply of another length is most likely
// the answer to some other request: refuse it rather than read it as this one's.
FailurePtr DataLengthError(uint8_t opcode, size_t expected, size_t received) {
    return std::make_shared<DeviceServiceError>("Command(" + WireText::Hex(opcode) +
                                                    ") response data length error. expected: " +
                                                    std::to_string(expected) + ", received: " + std::to_string(received),
                                                FailureType::Error);
}

// Reduces a reply to its status, for requests that expect no data. A failed exchange passes its
// failure through unchanged.
DeviceCommands::StatusResult StatusOf(const Reply& reply) {
    DeviceResponse response;
    FailurePtr error;
    if (!reply.TryPick(response, error)) return error;
    return response.Status;
}

// Decodes exactly n data bytes with decode.
template <class T, class F>
DeviceCommands::P<T> Decode(const Reply& reply, uint8_t opcode, size_t n, F&& decode) {
    DeviceResponse response;
    FailurePtr error;
    if (!reply.TryPick(response, error)) return error;
    // This test must stay ahead of decode, which gets a bare pointer and reads fixed offsets with
    // no bound of its own. With n = 6, for instance, decode may read p[0] to p[5].
    if (response.Data.size() != n) return DataLengthError(opcode, n, response.Data.size());
    return ParsedResponse<T>(response.Status, decode(response.Data.data()));
}

// Decodes with a record decoder that checks its own size.
template <class T, class F>
DeviceCommands::P<T> DecodeRecord(const Reply& reply, F&& decode) {
    DeviceResponse response;
    FailurePtr error;
    if (!reply.TryPick(response, error)) return error;
    auto record = decode(response.Data);
    // T has to be default constructible, because TryPick fills an object that already exists.
    T value;
    // The record's result may carry another error pointer type than FailurePtr, so the type is
    // taken from the result itself and converted on return.
    typename decltype(record)::ErrorPtr recordError;
    if (!record.TryPick(value, recordError)) return recordError;
    return ParsedResponse<T>(response.Status, std::move(value));
}

// The plain exchange, with no collector and the default block and timeout settings. n counts data
// bytes only. device is held by reference, so it must outlive the returned task.
Task<Reply> Send(const IUnitDevice& device, uint8_t opcode, std::vector<uint8_t> payload, int n) {
    return DeviceCommands::SendCommandUntil(device, Command(opcode, std::move(payload)), n,
                                            DeviceCommands::DEFAULT_ATTEMPTS);
}

// The next accumulation time from the level a reply reached with acc. The newer units use the
// exposure formula, the older ones the plain scaling. Both start from the low 16 bits of acc,
// the time the unit was actually sent.
uint32_t NextAccumulationTime(const IUnitDevice& device, uint8_t level, uint32_t acc) {
    // For example, acc = 70000 went out as 70000 - 65536 = 4464. The level answers to 4464, so
    // scaling from 70000 would give a wrong next time.
    const auto sent = static_cast<uint16_t>(acc);
    if (device.IsNewUnit()) return ArvixOpticAlgorithms::CalculateAccumulationTimeOld(level, sent);
    return ArvixOpticAlgorithms::CalculateAccumulationTimeNew(level, sent);
}

// GetDistance calls this for codes other than 0. A code without its own text, such as 10, falls to
// the default, which still shows the number.
std::string DistanceErrorMessage(uint8_t code) {
    const std::string c = std::to_string(code);
    switch (code) {
        case 3: return "Error " + c + ": Module temperature is too low(< -20℃)";
        case 4: return "Error " + c + ": Module temperature is too high(> +40℃)";
        case 5: return "Error " + c + ": Target out of range";
        case 6: return "Error " + c + ": Invalid measure result";
        case 7: return "Error " + c + ": Background light too strong";
        case 8: return "Error " + c + ": Laser signal too weak";
        case 9: return "Error " + c + ": Laser signal too strong";
        case 15: return "Error " + c + ": Laser signal not stable";
        default: return "Hardware or internal error: " + c;
    }
}

}  // namespace

// Entry 0 is NaN, so using it in a calculation gives NaN instead of a plausible number. The order
// is not ascending: the lowest value, 6.5, comes last.
const std::array<double, 12> DeviceCommands::GyroscopeODR = {
    std::numeric_limits<double>::quiet_NaN(), 12.5, 26, 52, 104, 208, 417, 833, 1667, 3333, 6667, 6.5};
// Position and size do not run together here: 125 stands at index 4, after 2000.
const std::array<int32_t, 6> DeviceCommands::GyroscopeDiap = {250, 500, 1000, 2000, 125, 4000};
// Has one entry for each value in GyroscopeDiap, and a new value there needs one here. The entries
// are the key times 0.035: 250 gives 8.75.
const std::map<int32_t, double> DeviceCommands::GyroscopeAngularSenitivity = {
    {125, 4.375}, {250, 8.75}, {500, 17.5}, {1000, 35}, {2000, 70}, {4000, 140}};
// One buffer for all units. GetDistance overwrites it on a good reading only, so after a failed
// one it still holds the previous four bytes.
std::array<uint8_t, 4> DeviceCommands::_distance = {0, 0, 0, 0};

// Returns the first well-formed reply that has Done set. A failed exchange or a reply that does
// not parse is retried after one frame, a reply without Done after NOT_DONE_RETRY_DELAY_MS, and
// each of these uses up an attempt. A connection error ends the loop at once, whatever attempts
// are left. When nothing succeeds, the last recorded error is returned.
Task<AOResult<DeviceResponse>> DeviceCommands::SendCommandUntil(const IUnitDevice& device, Command cmd,
                                                                 int responseDataLength, int attempts,
                                                                 ReplyCollectorFactory collector, bool block,
                                                                 int timeoutMs) {
    IConnectionService* service = IConnectionService::Current();
    // Throws instead of returning a failure, so a missing service is neither retried nor mistaken
    // for an error of the unit.
    if (service == nullptr) throw std::logic_error("DeviceCommands: no connection service is installed");
    // This placeholder reaches the caller when attempts is 0 or less, or when each reply was well
    // formed but lacked Done, since that path records no error.
    FailurePtr error = MakeFailure("SendCommandsUntil", "Empty error", FailureType::Warning);
    // Callers count data bytes only. Status and sum add two, so 256 data bytes make a reply of
    // 258.
    const int expectedLength = responseDataLength + 2;
    while (attempts > 0 && !IsConnectionError(error)) {
        --attempts;
        NotificationHandler handler;
        std::optional<NotificationSource> source;
        // Handler and source must come from the same collector() call, because the handler
        // completes exactly that source. Without a factory the handler stays empty and the source
        // unset.
        if (collector) {
            ReplyCollector fresh = collector();
            handler = std::move(fresh.Handler);
            source = std::move(fresh.Source);
        }
        // The unit model's address is observable: a command started inside a reaction must
        // not make the reaction depend on it.
        std::string address = platform::Untracked([&device] { return device.Address().value_or(""); });
        // cmd is needed again on the next turn and so is not moved. Address, handler and source
        // are rebuilt each time and can be.
        auto raw = co_await service->SendCommandWithResponse(device.Type(), cmd, std::move(address),
                                                             expectedLength, std::move(handler), std::move(source),
                                                             block, timeoutMs);
        std::vector<uint8_t> bytes;
        FailurePtr failure;
        if (!raw.TryPick(bytes, failure)) {
            error = failure;
            // Gives way for a frame, so that failures which return at once do not use up all
            // attempts in one go.
            co_await platform::NextFrame();
            continue;
        }
        auto parsed = Command::ParseResponse(bytes, expectedLength, cmd.ID());
        DeviceResponse response;
        if (!parsed.TryPick(response, failure)) {
            error = failure;
            co_await platform::NextFrame();
            continue;
        }
        // Only Done decides here. A reply of the expected length with status 3 has Done and Error
        // both set and is returned as a result, so the caller has to look at IsError in the
        // status.
        if (response.Status.IsDone) co_return response;
        // Not done yet: the unit is busy; ask again a little later.
        co_await platform::Delay(NOT_DONE_RETRY_DELAY_MS);
    }
    co_return error;
}

Task<DeviceCommands::StatusResult> DeviceCommands::Restart(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::RESTART, {}, 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::StatusResult> DeviceCommands::GetStatus(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::STATUS, {}, 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<std::vector<uint16_t>>> DeviceCommands::GetBlk(const IUnitDevice& device, uint8_t blockN,
                                                                      std::vector<uint16_t> buf) {
    constexpr size_t WORDS = 128;
    if (blockN > GET_BLK_MAX_BLOCK) {
        co_return MakeFailure("GetBlkError", "blckN value should be in range 0..=31 ", FailureType::Error);
    }
    // The decoder below writes 128 words without testing the buffer, so a short one is refused
    // before anything is sent.
    if (buf.size() < WORDS) {
        co_return MakeFailure("GetBlkError", "buffer should hold 128 words, it holds " + std::to_string(buf.size()),
                              FailureType::Error);
    }
    auto reply = co_await Send(device, Op::GET_BLK, {}, static_cast<int>(2 * WORDS));
    co_return Decode<std::vector<uint16_t>>(reply, Op::GET_BLK, 2 * WORDS, [&buf](const uint8_t* p) {
        // Two bytes make a word, high byte first: word 3 comes from bytes 6 and 7. Words of buf
        // beyond the first 128 keep what the caller put there. buf is a coroutine parameter and so
        // still alive after the await, and the result is a copy of it.
        for (size_t k = 0; k < WORDS; ++k) buf[k] = ByteOrder::U16BE(p + 2 * k);
        return buf;
    });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SetLaserState(const IUnitDevice& device, bool on) {
    // On and off are two opcodes without payload, unlike LDMPowerSwitch, which sends one opcode
    // with 1 or 0.
    auto reply = co_await Send(device, on ? Op::LASER_ON : Op::LASER_OFF, {}, 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<int16_t>> DeviceCommands::GetAdcScale(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_ADC_SCALE, {}, 2);
    // Low byte first and signed: 0x34, 0x12 reads as 0x1234, and 0xFF, 0xFF as -1.
    co_return Decode<int16_t>(reply, Op::GET_ADC_SCALE, 2, [](const uint8_t* p) { return ByteOrder::I16LE(p); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SetAdcScale(const IUnitDevice& device, uint16_t adcScale) {
    std::vector<uint8_t> payload;
    ByteOrder::PutU16LE(payload, adcScale);
    auto reply = co_await Send(device, Op::SET_ADC_SCALE, std::move(payload), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<std::tuple<int16_t, int16_t, int16_t>>> DeviceCommands::GetXYZ(const IUnitDevice& device,
                                                                                      bool isCalibrated) {
    auto reply = co_await Send(device, Op::GET_XYZ, Payload(static_cast<uint8_t>(isCalibrated ? 1 : 0)), 6);
    // Three signed words at offsets 0, 2 and 4, hence the six data bytes asked for.
    co_return Decode<std::tuple<int16_t, int16_t, int16_t>>(reply, Op::GET_XYZ, 6, [](const uint8_t* p) {
        return std::tuple(ByteOrder::I16LE(p), ByteOrder::I16LE(p + 2), ByteOrder::I16LE(p + 4));
    });
}

// Sends the same request as GetXYZ but computes with the first two words only. The third must
// still arrive, because the size test wants all six bytes.
Task<DeviceCommands::P<double>> DeviceCommands::GetAngle(const IUnitDevice& device, bool isCalibrated) {
    auto reply = co_await Send(device, Op::GET_XYZ, Payload(static_cast<uint8_t>(isCalibrated ? 1 : 0)), 6);
    // Taken after the await, so it describes the device as it is once the reply is in. The lambda
    // only borrows it, which holds because Decode runs it before returning.
    const ArvixOpticDevice descriptor = device.ToAODevice();
    co_return Decode<double>(reply, Op::GET_XYZ, 6, [&descriptor](const uint8_t* p) {
        return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(descriptor, ByteOrder::I16LE(p),
                                                                            ByteOrder::I16LE(p + 2));
    });
}

Task<DeviceCommands::P<int32_t>> DeviceCommands::GetLaserPosition(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_LASER_POSITION, {}, 2);
    // The widening starts from the signed 16-bit value, so 0xFF, 0xFF becomes -1 and not 65535.
    co_return Decode<int32_t>(reply, Op::GET_LASER_POSITION, 2,
                              [](const uint8_t* p) { return static_cast<int32_t>(ByteOrder::I16LE(p)); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SwitchLed(const IUnitDevice& device, UnitLED led) {
    // The enumerator's number is the byte on the wire, so renumbering UnitLED changes what the
    // unit is told.
    auto reply = co_await Send(device, Op::SWITCH_LED, Payload(static_cast<uint8_t>(led)), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<float>> DeviceCommands::GetBattery(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_BATTERY, {}, 2);
    // The 16-bit number is only converted, not scaled: bytes 0x10, 0x0E give 3600.
    co_return Decode<float>(reply, Op::GET_BATTERY, 2,
                            [](const uint8_t* p) { return static_cast<float>(ByteOrder::U16LE(p)); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SetCorrectionParameters(
    const IUnitDevice& device, std::vector<std::pair<int16_t, int16_t>> pairs) {
    std::vector<uint8_t> payload;
    // Four bytes a pair, high byte first, while SetAdcScale puts the low byte first. The pair {1,
    // -2} goes out as 0, 1, 255, 254. An empty list sends an empty payload.
    for (const auto& [a, b] : pairs) {
        ByteOrder::PutU16BE(payload, static_cast<uint16_t>(a));
        ByteOrder::PutU16BE(payload, static_cast<uint16_t>(b));
    }
    auto reply = co_await Send(device, Op::SET_CORRECTION_PARAMETERS, std::move(payload), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<std::vector<std::pair<int16_t, int16_t>>>> DeviceCommands::GetCorrectionParameters(
    const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_CORRECTION_PARAMETERS, {}, 12);
    co_return Decode<std::vector<std::pair<int16_t, int16_t>>>(reply, Op::GET_CORRECTION_PARAMETERS, 12,
                                                               [](const uint8_t* p) {
                                                                   std::vector<std::pair<int16_t, int16_t>> pairs;
                                                                   // Twelve bytes hold three pairs of four: the pair at
                                                                   // k = 1 is read from offsets 4 and 6. The byte order
                                                                   // matches SetCorrectionParameters, and the two have
                                                                   // to change together.
                                                                   for (int k = 0; k < 3; ++k) {
                                                                       pairs.emplace_back(ByteOrder::I16BE(p + 4 * k),
                                                                                          ByteOrder::I16BE(p + 4 * k + 2));
                                                                   }
                                                                   return pairs;
                                                               });
}

Task<DeviceCommands::P<int8_t>> DeviceCommands::GetAxesShiftCorrection(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_AXES_SHIFT, {}, 1);
    // The byte is taken as two's complement: 0xFE becomes -2.
    co_return Decode<int8_t>(reply, Op::GET_AXES_SHIFT, 1, [](const uint8_t* p) { return static_cast<int8_t>(p[0]); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SetInclinometerCorrection(const IUnitDevice& device,
                                                                            int8_t correction) {
    // The cast keeps the bit pattern, so a correction of -2 is sent as 254.
    auto reply = co_await Send(device, Op::SET_INCLINOMETER_CORRECTION, Payload(static_cast<uint8_t>(correction)), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<int8_t>> DeviceCommands::GetOrthogonalityCorrection(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_ORTHOGONALITY, {}, 1);
    co_return Decode<int8_t>(reply, Op::GET_ORTHOGONALITY, 1,
                             [](const uint8_t* p) { return static_cast<int8_t>(p[0]); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SetOrthogonalityCorrection(const IUnitDevice& device,
                                                                             int8_t xyCorrection) {
    auto reply = co_await Send(device, Op::SET_ORTHOGONALITY, Payload(static_cast<uint8_t>(xyCorrection)), 0);
    co_return StatusOf(reply);
}

// Makes one attempt with its own timeout instead of DEFAULT_ATTEMPTS, since a unit that has
// switched off cannot answer a repeat. The status is dropped: no failure means the unit replied
// with Done.
Task<FailureOption> DeviceCommands::TurnOff(const IUnitDevice& device) {
    auto reply = co_await SendCommandUntil(device, Command(Op::TURN_OFF), 0, 1, {}, false, TURN_OFF_TIMEOUT_MS);
    if (reply.IsOk()) co_return FailureOption::None();
    co_return FailureOption::Some(reply.AsError());
}

Task<DeviceCommands::P<std::pair<uint8_t, uint8_t>>> DeviceCommands::GetFirmwareVersion(const IUnitDevice& device) {
    auto reply = co_await Send(device, Op::GET_FIRMWARE, {}, 2);
    co_return Decode<std::pair<uint8_t, uint8_t>>(reply, Op::GET_FIRMWARE, 2,
                                                  [](const uint8_t* p) { return std::pair(p[0], p[1]); });
}

Task<DeviceCommands::P<MeasureData>> DeviceCommands::RunExInc(const IUnitDevice& device, MeasureSettings settings,
                                                              uint16_t accumulationTime) {
    std::vector<uint8_t> payload;
    // The time goes first, low byte first, then the settings byte: 1000 is sent as 232, 3 and the
    // settings.
    ByteOrder::PutU16LE(payload, accumulationTime);
    payload.push_back(settings.AsByte());
    // The constant is passed as a count of data bytes, so it must not include status and sum,
    // which SendCommandUntil adds.
    auto reply = co_await Send(device, Op::RUN_EX_INC, std::move(payload), MeasureData::CMD_RESPONSE_LENGTH);
    co_return DecodeRecord<MeasureData>(reply, [](const std::vector<uint8_t>& d) { return MeasureData::FromBytes(d); });
}

// Repeats RunExInc with a changing time until the level falls into the wanted window or
// MAX_MEASUREMENTS_COUNT exchanges are spent. One exchange here may itself be several attempts
// inside SendCommandUntil. The last tuple element repeats recalculateGlobalAccTime, which tells
// the caller which of the two modes gave the result.
Task<DeviceCommands::MeasureResult> DeviceCommands::Measure(const IUnitDevice& device, MeasureSettings settings,
                                                            uint32_t accumulationTime, bool recalculateGlobalAccTime,
                                                            bool strict) {
    uint32_t acc = accumulationTime;
    MeasureResult pending = MakeFailure("Measure|RunExInc", "Empty error", FailureType::Warning);
    // The header has no bound: each path that goes round again tests count first, so at least one
    // exchange is made.
    for (int count = 1;; ++count) {
        auto exchange = co_await RunExInc(device, settings, static_cast<uint16_t>(acc));
        ParsedResponse<MeasureData> reply;
        FailurePtr failure;
        if (!exchange.TryPick(reply, failure)) {
            // A failure takes the place of an earlier usable reply, so the outcome of the last
            // exchange is what comes back when the count runs out. A connection error does not
            // wait for that and returns at once.
            pending = failure;
            if (IsConnectionError(failure)) co_return pending;
            co_await platform::NextFrame();
            if (count < MAX_MEASUREMENTS_COUNT) continue;
            co_return pending;
        }
        const uint8_t level = reply.Data.MLevel;
        if (recalculateGlobalAccTime) {
            // Both bounds are inclusive. A level of 150 is good enough normally but not under
            // strict, which wants 161 to 179.
            const bool inWindow = strict ? (level >= 161 && level <= 179) : (level >= 101 && level <= 219);
            // Both conditions count: a level inside the window with a marker that is not normal
            // still leads to another exchange.
            if (reply.Status.IsMarkerNormal && inWindow) co_return std::tuple(reply, acc, true);
            // Keep this reply with the time that produced it; the time computed after the last
            // exchange is never sent and so is dropped.
            pending = std::tuple(reply, acc, true);
            acc = NextAccumulationTime(device, level, acc);
            co_await platform::NextFrame();
            if (count < MAX_MEASUREMENTS_COUNT) continue;
            co_return pending;
        }
        // Without recalculation the window is wider and the marker is not looked at. 255 is left
        // out because it is the top of the byte and is treated below as overflow.
        if (level >= 100 && level <= 254) co_return std::tuple(reply, acc, false);
        acc = NextAccumulationTime(device, level, acc);
        co_await platform::NextFrame();
        if (count < MAX_MEASUREMENTS_COUNT) continue;
        // Reached only when the count is spent, with a level below 100 or equal to 255. A low
        // level still gives the caller its reply; 255 becomes a failure.
        if (level == 255) {
            co_return MakeFailure("AccumulationTimeError",
                                  "Can't do measure with overflowed indicator, please increase distance between units",
                                  FailureType::Warning);
        }
        co_return std::tuple(reply, acc, false);
    }
}

// isUnitOld only sets the expected length, 14 data bytes or 12. The bytes come back undecoded and
// in wire order, so a caller that reads offsets has to look at the size first.
Task<DeviceCommands::P<std::vector<uint8_t>>> DeviceCommands::GetID(const IUnitDevice& device, bool isUnitOld) {
    auto reply = co_await Send(device, Op::GET_ID, {}, isUnitOld ? 14 : 12);
    DeviceResponse response;
    FailurePtr error;
    if (!reply.TryPick(response, error)) co_return error;
    co_return ParsedResponse<std::vector<uint8_t>>(response.Status, std::move(response.Data));
}

Task<DeviceCommands::StatusResult> DeviceCommands::StartMeasureContinuous(const IUnitDevice& device,
                                                                         uint32_t accumulationTime, uint16_t timeout,
                                                                         int16_t pointsCount, uint8_t minStep,
                                                                         bool useLDM) {
    // The test stands before the first await, so an older unit gets no traffic at all.
    if (!device.IsNewUnit()) co_return UnsupportedFeature();
    // Eleven bytes in a fixed order: sub-opcode 1, time 4, timeout 2, points 2, step 1, LDM flag
    // 1. No field is tagged, so swapping two of these lines would shift values without an error on
    // this side. The time goes out with all 32 bits here, while RunExInc sends 16.
    std::vector<uint8_t> payload = Payload(Sub::START);
    ByteOrder::PutU32LE(payload, accumulationTime);
    ByteOrder::PutU16LE(payload, timeout);
    // The cast keeps the bits of a negative count: -1 is sent as 255, 255.
    ByteOrder::PutU16LE(payload, static_cast<uint16_t>(pointsCount));
    payload.push_back(minStep);
    payload.push_back(useLDM ? 1 : 0);
    auto reply = co_await Send(device, Op::CONTINUOUS, std::move(payload), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<IntermediateMeasureData>> DeviceCommands::GetMeasureState(const IUnitDevice& device) {
    if (!device.IsNewUnit()) co_return UnsupportedFeature();
    // This reply and the one to STOP have the same length and record type, so length alone cannot
    // tell them apart.
    auto reply = co_await Send(device, Op::CONTINUOUS, Payload(Sub::STATE), IntermediateMeasureData::BYTES);
    co_return DecodeRecord<IntermediateMeasureData>(
        reply, [](const std::vector<uint8_t>& d) { return IntermediateMeasureData::FromBytes(d); });
}

Task<DeviceCommands::P<IntermediateMeasureData>> DeviceCommands::StopMeasureContinuous(const IUnitDevice& device) {
    if (!device.IsNewUnit()) co_return UnsupportedFeature();
    auto reply = co_await Send(device, Op::CONTINUOUS, Payload(Sub::STOP), IntermediateMeasureData::BYTES);
    auto decoded = DecodeRecord<IntermediateMeasureData>(
        reply, [](const std::vector<uint8_t>& d) { return IntermediateMeasureData::FromBytes(d); });
    // CmdCode has to be STOP (3), otherwise a late answer to GetMeasureState could pass for the
    // final one. Unwrap is reached only after IsOk, and a failed decode skips the test and is
    // returned below as it is.
    if (decoded.IsOk() && decoded.Unwrap().Data.CmdCode != Sub::STOP) {
        co_return std::make_shared<BluetoothError>("Wrong cmd response!!!", FailureType::Error);
    }
    co_return decoded;
}

// Fetches one block, which may arrive in several notifications. The collector joins them and
// completes its source with the whole block, which SendCommandUntil then parses like any other
// reply. blockDataCount is the size of the whole reply, status and sum included.
Task<DeviceCommands::P<FinalMeasureDataPackage>> DeviceCommands::GetMeasureData(const IUnitDevice& device,
                                                                                uint8_t blockId,
                                                                                int32_t blockDataCount) {
    if (!device.IsNewUnit()) co_return UnsupportedFeature();
    // Each attempt gathers into its own buffer and completes its own source: a block re-sent
    // after a failed attempt then fills the new buffer instead of arriving as stray replies.
    // The reply names its block: one of another block (a late answer to an earlier request) is
    // dropped and the gathering starts again, so that it is never taken for the block asked for.
    ReplyCollectorFactory collector = [blockDataCount, blockId] {
        // Held by shared_ptr so that copies of the handler all append to the same gatherer.
        auto gatherer = std::make_shared<BlockGatherer>(blockDataCount);
        NotificationSource source;
        // The handler completes its own copy of source while the other copy leaves with the
        // collector, so the two must share one state for the waiting side to see the result.
        NotificationHandler handler = [gatherer, source, blockDataCount, blockId](
                                          const NotificationResult& notification) mutable {
            // Once the attempt has its result, later notifications are dropped before they can
            // reach the gatherer.
            if (source.IsCompleted()) return;
            if (!notification.IsOk()) {
                source.TrySetResult(notification);
                return;
            }
            const std::vector<uint8_t>& bytes = notification.Unwrap();
            // Limited to an empty gatherer, because in the middle of a block a piece of two bytes
            // may be its ordinary tail.
            if (gatherer->Count() == 0 && bytes.size() == 2) {
                // A bare status cannot open a block: the unit's refusal ends the attempt, any
                // other (a stray or late status) is not part of this reply.
                if ((bytes[0] & CommandStatus::Error) != 0) source.TrySetResult(notification);
                return;
            }
            if (!gatherer->Append(bytes)) return;
            const std::vector<uint8_t> block = gatherer->Block();
            // Index 0 is the status, so the block number is at index 1, the first data byte. The
            // size test comes first because a shorter block has no such byte.
            if (block.size() > 1 && block[1] == blockId) {
                source.TrySetResult(NotificationResult(block));
                return;
            }
            *gatherer = BlockGatherer(blockDataCount);
        };
        return ReplyCollector{std::move(handler), std::move(source)};
    };
    // SendCommandUntil adds status and sum again, so they are taken off here: a blockDataCount of
    // 130 is passed as 128 and expected as 130.
    auto reply = co_await SendCommandUntil(device, Command(Op::CONTINUOUS, Payload(Sub::DATA, blockId)),
                                           blockDataCount - 2, DEFAULT_ATTEMPTS, std::move(collector));
    co_return DecodeRecord<FinalMeasureDataPackage>(
        reply, [](const std::vector<uint8_t>& d) { return FinalMeasureDataPackage::FromBytes(d); });
}

Task<DeviceCommands::P<uint16_t>> DeviceCommands::SetDataFilter(const IUnitDevice& device, uint8_t filterLevel) {
    if (!device.IsNewUnit()) co_return UnsupportedFeature();
    // The reply to this setter carries a 16-bit value, so two data bytes are expected, where the
    // other setters expect a bare status.
    auto reply = co_await Send(device, Op::CONTINUOUS, Payload(Sub::FILTER, filterLevel), 2);
    co_return Decode<uint16_t>(reply, Op::CONTINUOUS, 2, [](const uint8_t* p) { return ByteOrder::U16LE(p); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::StartGyroscope(const IUnitDevice& device, uint8_t odr,
                                                                 uint8_t filter, uint8_t diap) {
    // The three bytes go out as given, in this order, and the caller keeps them in range. diap is
    // a single byte, too small for a value such as 2000 from GyroscopeDiap, so it has to be a
    // code.
    auto reply = co_await Send(device, Op::GYROSCOPE, Payload(Sub::START, odr, filter, diap), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<GyroscopeData>> DeviceCommands::GetGyroscopeData(const IUnitDevice& device) {
    // Gyroscope data is read with STATE; DATA is used for the blocks of a continuous measurement.
    auto reply = co_await Send(device, Op::GYROSCOPE, Payload(Sub::STATE), GyroscopeData::BYTES);
    co_return DecodeRecord<GyroscopeData>(reply,
                                          [](const std::vector<uint8_t>& d) { return GyroscopeData::FromBytes(d); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::StopGyroscope(const IUnitDevice& device) {
    // Expects a bare status, while StopMeasureContinuous gets a full record back.
    auto reply = co_await Send(device, Op::GYROSCOPE, Payload(Sub::STOP), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<float>> DeviceCommands::GetBatteryPercent(const IUnitDevice& device) {
    if (!device.IsNewUnit()) {
        co_return MakeFailure("Wrong firmware version",
                              "This device doesn't support this command please use GetBattery with older units",
                              FailureType::Error);
    }
    auto reply = co_await Send(device, Op::GET_BATTERY_PERCENT, {}, 2);
    // Converted without scaling or an upper limit: bytes 87, 0 give 87.
    co_return Decode<float>(reply, Op::GET_BATTERY_PERCENT, 2,
                            [](const uint8_t* p) { return static_cast<float>(ByteOrder::U16LE(p)); });
}

Task<DeviceCommands::StatusResult> DeviceCommands::SetLCDState(const IUnitDevice& device, LCDConfig config) {
    auto reply = co_await Send(device, Op::SET_LCD, config.AsBytes(), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::StatusResult> DeviceCommands::LDMPowerSwitch(const IUnitDevice& device, bool turnOn) {
    auto reply = co_await Send(device, Op::LDM_POWER, Payload(static_cast<uint8_t>(turnOn ? 1 : 0)), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::StatusResult> DeviceCommands::AngleFilterControl(const IUnitDevice& device,
                                                                     AngleFilterLevelInner filter) {
    // As with the LED, the enumerator's number is what the unit receives.
    auto reply = co_await Send(device, Op::ANGLE_FILTER, Payload(static_cast<uint8_t>(filter)), 0);
    co_return StatusOf(reply);
}

Task<DeviceCommands::P<std::vector<uint8_t>>> DeviceCommands::GetDistance(const IUnitDevice& device) {
    constexpr size_t N = 7;
    if (!device.IsNewUnit()) {
        co_return MakeFailure("Wrong firmware version", "This device doesn't support this command please to get distance",
                              FailureType::Error);
    }
    auto reply = co_await Send(device, Op::GET_DISTANCE, {}, static_cast<int>(N));
    DeviceResponse response;
    FailurePtr error;
    if (!reply.TryPick(response, error)) co_return error;
    // Indexes up to 4 are read below, so the length has to be settled first.
    if (response.Data.size() != N) co_return DataLengthError(Op::GET_DISTANCE, N, response.Data.size());
    // Of the seven data bytes the first is a result code and the next four are the distance; the
    // last two are not read here.
    const uint8_t code = response.Data[0];
    // The exchange itself went well in this case, Done included. The code still turns it into a
    // failure, and does so before _distance is touched.
    if (code != 0) co_return MakeFailure("[GetDistanceResultError]", DistanceErrorMessage(code), FailureType::Error);
    for (size_t i = 0; i < _distance.size(); ++i) _distance[i] = response.Data[1 + i];
    // A copy: the shared buffer is overwritten by the other unit's next reading.
    co_return ParsedResponse<std::vector<uint8_t>>(response.Status,
                                                   std::vector<uint8_t>(_distance.begin(), _distance.end()));
}

Task<AOResult<float>> DeviceCommands::GetConnectionQuality() {
    co_await platform::Delay(30);
    co_return 1.0f;
}

}  // namespace DeviceLink
