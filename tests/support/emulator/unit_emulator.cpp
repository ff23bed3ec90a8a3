/*
 * Answers command frames as a measuring unit would, out of the State that a test sets and the
 * commands change. OnWrite takes a frame of unit byte, opcode, payload length, payload and
 * checksum, picks the fault that applies, checks the frame and passes the payload to Answer. The
 * reply, made of status, data and checksum, is damaged if the fault asks for it and then split
 * into notifications. Faults have to be injected before the frame they are meant for, and a lost
 * link stays silent until RestoreLink.
 */
#include "tests/support/emulator/unit_emulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Emulator {

namespace {

constexpr uint8_t DONE = 0x01;
constexpr uint8_t ERROR = 0x02;
constexpr uint8_t LASER_ON = 0x04;
constexpr uint8_t CENTRAL = 0x08;
constexpr uint8_t RED_LED = 0x10;
constexpr uint8_t GREEN_LED = 0x20;
constexpr uint8_t OVERFLOW = 0x40;
constexpr uint8_t MARKER = 0x80;
// Shares its value with DONE. There is no clash because EncodePoint leaves DONE out of a point's
// status, and StateRecord sets this bit there.
constexpr uint8_t MAX_POINTS = 0x01;

// Positions from -14 to 14 mm are shifted to 0 to 28 and counted in thousandths; the raw reading
// counts down from DETECTOR_ZERO.
constexpr double DETECTOR_HALF_MM = 14.0;
constexpr int32_t DETECTOR_ZERO = 28672;
// Below this level the detector cannot make out the marker.
constexpr uint8_t MARKER_MIN_LEVEL = 20;

uint8_t Sum(const Bytes& bytes, size_t from, size_t to) {
    unsigned sum = 0;
    for (size_t i = from; i < to; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

void Le16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Be16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}
void Le32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
uint16_t ReadLe16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t ReadLe32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int16_t ReadBe16s(const Bytes& b, size_t at) { return static_cast<int16_t>((b[at] << 8) | b[at + 1]); }

double Wrap360(double a) {
    // fmod keeps the sign of its argument, so -450 gives -90, which becomes 270.
    double r = std::fmod(a, 360.0);
    return r < 0 ? r + 360.0 : r;
}

int16_t Trunc16(double v) {
    // The clamp keeps the cast defined, since converting an out-of-range double to an integer is
    // undefined. The fraction is cut, not rounded: 866.03 becomes 866.
    if (!std::isfinite(v)) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

const char* UnitFaultName(UnitFault fault) {
    switch (fault) {
        case UnitFault::NoReply: return "NoReply";
        case UnitFault::LateReply: return "LateReply";
        case UnitFault::WrongChecksum: return "WrongChecksum";
        case UnitFault::NoDoneBit: return "NoDoneBit";
        case UnitFault::ErrorBit: return "ErrorBit";
        case UnitFault::StrayNotification: return "StrayNotification";
        case UnitFault::LostLink: return "LostLink";
    }
    return "Unknown";
}

UnitEmulator::UnitEmulator(EmulatedUnitType type) : _type(type) {}

void UnitEmulator::InjectFault(UnitFault fault, int count) {
    for (int i = 0; i < count; ++i) _faults.push_back(fault);
}

void UnitEmulator::InjectFaultAt(UnitFault fault, uint8_t opcode, std::optional<uint8_t> firstPayloadByte,
                                 bool persistent) {
    _armed = ArmedFault{fault, opcode, firstPayloadByte, persistent};
}

void UnitEmulator::ClearFaults() {
    _faults.clear();
    _persistentFault.reset();
    _armed.reset();
}

void UnitEmulator::RestoreLink() {
    _linkLost = false;
    State.PoweredOff = false;
}

std::vector<Bytes> UnitEmulator::TakeLateNotifications() {
    auto late = std::move(_late);
    _late.clear();
    return late;
}

int UnitEmulator::CountFramesWithOpcode(uint8_t opcode) const {
    // Frames lost to a fault or refused count too, because OnWrite records them first.
    return static_cast<int>(
        std::count_if(_received.begin(), _received.end(), [opcode](const Bytes& f) { return f.size() > 1 && f[1] == opcode; }));
}

int UnitEmulator::FirmwareMajor() const {
    const int b0 = State.FirmwareByte0;
    // 35 is read as major 3 and 120 as major 1.
    return b0 < 100 ? b0 / 10 : b0 / 100;
}

// A unit at rotation a reports the pair whose angle, once the app takes off the axes shift and
// the orthogonality error, is a again: the shift is added here, the orthogonality put in.
std::pair<int16_t, int16_t> UnitEmulator::InclinometerPair(double angleDeg) const {
    const bool aom = _type == EmulatedUnitType::Aom;
    // AxesShift is in tenths of a degree: at angle 0 with a shift of 5 the raw angle is 90.5, or
    // 270.5 for the Aom type, which turns the other way.
    const double raw = Wrap360((aom ? -90.0 - angleDeg : angleDeg + 90.0) + State.AxesShift / 10.0);
    const double r = raw * std::numbers::pi / 180.0;
    const double c = 1000.0 * std::cos(r);
    const double s = 1000.0 * std::sin(r);
    // With Orthogonality 5 at raw angle 0, c is 1000 and k is 10, so the second value shifts from
    // 0 to -10, or to 10 for Aom.
    const double k = State.Orthogonality * c / 500.0;
    return {Trunc16(c), Trunc16(aom ? s + k : s - k)};
}

uint16_t UnitEmulator::RawSpotPosition(double laserMm) {
    // At 0 mm center is 14000 and the raw value 14672; -14 mm gives 28672 and 14 mm gives 672.
    // Spots far off the detector are held within 16 bits.
    const double center = std::round((laserMm + DETECTOR_HALF_MM) * 1000.0);
    const double raw = std::clamp(DETECTOR_ZERO - center, 0.0, 65535.0);
    return static_cast<uint16_t>(raw);
}

uint8_t UnitEmulator::StatusByte(uint8_t level, double laserMm) const {
    uint8_t s = DONE;
    if (State.LaserOn) s |= LASER_ON;
    if (State.Led == 0) s |= RED_LED;
    if (State.Led == 1) s |= GREEN_LED;
    if (level == 255) s |= OVERFLOW;
    const bool onDetector = std::abs(laserMm) <= DETECTOR_HALF_MM || State.MarkerFoundOffTheDetector;
    // The marker shows at levels 20 to 254, as 255 already means overflow. CENTRAL is set only
    // inside this branch, so it does not occur without MARKER.
    if (State.MarkerFound && onDetector && level >= MARKER_MIN_LEVEL && level < 255) {
        s |= MARKER;
        if (std::abs(laserMm) < State.CentralZoneMm) s |= CENTRAL;
    }
    return s;
}

uint8_t UnitEmulator::NextLevel(uint16_t accumulationTime) {
    // Queued levels go first, one per measurement. After that the level follows the time: at a
    // factor of 0.125, 1000 gives 125, while 3000 gives 375, which is held at 255 and so reported
    // as overflow.
    if (!State.QueuedLevels.empty()) {
        const uint8_t level = State.QueuedLevels.front();
        State.QueuedLevels.pop_front();
        return level;
    }
    const double level = std::floor(accumulationTime * State.LevelPerAccumulationTime);
    return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
}

Bytes UnitEmulator::Reply(uint8_t status, const Bytes& data) const {
    Bytes reply;
    reply.reserve(data.size() + 2);
    reply.push_back(status);
    reply.insert(reply.end(), data.begin(), data.end());
    // The sum covers the status as well, so a bare DONE reply is 01 01 and a refusal 02 02.
    reply.push_back(Sum(reply, 0, reply.size()));
    return reply;
}

// What a unit sends for a frame it cannot take: the bare status with the Error bit.
Bytes UnitEmulator::Refusal() const { return Reply(ERROR, {}); }

Bytes UnitEmulator::EncodePoint(const EmulatedPoint& point) const {
    const auto [x, y] = InclinometerPair(point.AngleDeg);
    uint8_t status = 0;
    const uint8_t full = StatusByte(point.Level, point.LaserMm);
    status |= full & (CENTRAL | OVERFLOW | MARKER);
    Bytes out;
    // The fields below make 12 bytes. Block fills unused places with RECORD_BYTES zeros, so both
    // have to agree or the reader loses its place.
    out.reserve(RECORD_BYTES);
    out.push_back(status);
    Le16(out, RawSpotPosition(point.LaserMm));
    out.push_back(point.Level);
    Le16(out, static_cast<uint16_t>(x));
    Le16(out, static_cast<uint16_t>(y));
    Le16(out, static_cast<uint16_t>(State.InclinometerZ));
    Le16(out, point.Distance);
    return out;
}

Bytes UnitEmulator::StateRecord(uint8_t cmdCode) const {
    // With nothing recorded yet, the current position and the last measured level are used, with
    // distance 0.
    EmulatedPoint last{State.AngleDeg, State.LaserMm, _lastLevel, 0};
    if (!State.RecordedPoints.empty()) last = State.RecordedPoints.back();
    Bytes data = EncodePoint(last);
    // The count is signed, hence the cap. A limit of 0 or less means none; with a limit of 50 the
    // bit appears at the 50th point.
    const auto count = static_cast<int16_t>(std::min<size_t>(State.RecordedPoints.size(), 32767));
    if (State.RecordingPointsLimit > 0 && count >= State.RecordingPointsLimit) data[0] |= MAX_POINTS;
    Le16(data, static_cast<uint16_t>(count));
    data.push_back(cmdCode);
    return data;
}

Bytes UnitEmulator::Block(uint8_t blockId) const {
    const size_t first = static_cast<size_t>(blockId) * BLOCK_RECORDS;
    const size_t total = State.RecordedPoints.size();
    // The test against total comes first because the unsigned subtraction would wrap for a block
    // past the end. Were there 10 records to a block, 25 points would leave 5 for block 2 and none
    // for block 3.
    const size_t count = first >= total ? 0 : std::min<size_t>(BLOCK_RECORDS, total - first);
    Bytes data;
    data.reserve(BLOCK_BYTES - 2);
    data.push_back(blockId);
    data.push_back(static_cast<uint8_t>(count));
    for (size_t k = 0; k < BLOCK_RECORDS; ++k) {
        if (k < count) {
            Bytes record = EncodePoint(State.RecordedPoints[first + k]);
            data.insert(data.end(), record.begin(), record.end());
        } else {
            data.insert(data.end(), RECORD_BYTES, 0);
        }
    }
    return Reply(DONE, data);
}

std::vector<Bytes> UnitEmulator::Split(const Bytes& reply) const {
    std::vector<Bytes> out;
    // The cut ignores the reply's structure: at 20 bytes a piece, 45 bytes go as 20, 20 and 5,
    // with the status in the first and the checksum in the last.
    const size_t chunk = static_cast<size_t>(MaxNotificationBytes());
    for (size_t at = 0; at < reply.size(); at += chunk) {
        out.emplace_back(reply.begin() + static_cast<std::ptrdiff_t>(at),
                         reply.begin() + static_cast<std::ptrdiff_t>(std::min(reply.size(), at + chunk)));
    }
    return out;
}

std::vector<Bytes> UnitEmulator::OnWrite(const Bytes& frame) {
    // Frames for another unit byte get no answer and leave no trace in _received.
    if (_linkLost || frame.empty() || frame[0] != UnitByte()) return {};
    _received.push_back(frame);
    // Counted before the fault and the checks, so a measurement that is lost or refused still
    // moves the laser in case 36.
    if (frame.size() > 1 && frame[1] == 36) ++_measureFrames;

    if (_armed && frame.size() > 1 && frame[1] == _armed->Opcode &&
        (!_armed->FirstPayloadByte || (frame.size() > 3 && frame[3] == *_armed->FirstPayloadByte))) {
        // A one-off fault goes to the front of the queue so that it strikes this very frame; a
        // persistent one is used whenever the queue is empty.
        if (_armed->Persistent) {
            _persistentFault = _armed->Fault;
        } else {
            _faults.push_front(_armed->Fault);
        }
        _armed.reset();
    }

    std::optional<UnitFault> fault;
    if (!_faults.empty()) {
        fault = _faults.front();
        _faults.pop_front();
    } else {
        fault = _persistentFault;
    }
    // These two return before Answer, so the command has no effect on State. With the other faults
    // a valid command is carried out and just the reply suffers.
    if (fault == UnitFault::NoReply) return {};
    if (fault == UnitFault::LostLink) {
        _linkLost = true;
        return {};
    }

    Bytes reply;
    // A valid frame with opcode 12 and payload 1 has 5 bytes and the checksum 12 + 1 + 1 = 14; the
    // unit byte is not summed. The length test comes first so that frame[2] can be read.
    if (frame.size() < 4 || frame.size() != 4u + frame[2] || Sum(frame, 1, frame.size() - 1) != frame.back()) {
        reply = Refusal();
    } else {
        const Bytes payload(frame.begin() + 3, frame.end() - 1);
        auto answer = Answer(frame[1], payload);
        reply = answer ? *answer : Refusal();
    }

    switch (fault.value_or(UnitFault::NoReply)) {
        case UnitFault::WrongChecksum: reply.back() = static_cast<uint8_t>(reply.back() + 1); break;
        case UnitFault::NoDoneBit:
            reply.front() = static_cast<uint8_t>(reply.front() & ~DONE);
            // The checksum is made to fit again, so the missing bit is the one thing wrong.
            reply.back() = Sum(reply, 0, reply.size() - 1);
            break;
        case UnitFault::ErrorBit: reply = Refusal(); break;
        default: break;
    }

    std::vector<Bytes> notifications = Split(reply);
    // A complete reply of its own after the real one, which a reader could take for the answer to
    // its next command.
    if (fault == UnitFault::StrayNotification) notifications.push_back(Reply(DONE, {}));
    if (fault == UnitFault::LateReply) {
        _late.insert(_late.end(), notifications.begin(), notifications.end());
        return {};
    }
    // Comes after the answer is built: the power-off command is still answered, and later frames
    // are ignored.
    if (State.PoweredOff) _linkLost = true;
    return notifications;
}

std::optional<Bytes> UnitEmulator::Answer(uint8_t opcode, const Bytes& p) {
    auto& s = State;
    // Taken before the command acts. Commands that change the laser, the LED or the level work it
    // out again.
    const uint8_t status = StatusByte(_lastLevel, s.LaserMm);
    const bool newUnit = IsNewFirmware();
    Bytes data;
    // Payload sizes are checked before State is touched, so a refused command changes nothing in
    // it.
    switch (opcode) {
        case 0:   // restart
        case 1:   // status
            if (!p.empty()) return std::nullopt;
            return Reply(status, {});
        case 4: {  // one block of the unit's memory: 128 big-endian words
            if (!p.empty()) return std::nullopt;
            for (uint16_t k = 0; k < 128; ++k) Be16(data, static_cast<uint16_t>(k * 3));
            return Reply(status, data);
        }
        case 6:
        case 7:
            if (!p.empty()) return std::nullopt;
            s.LaserOn = opcode == 6;
            return Reply(StatusByte(_lastLevel, s.LaserMm), {});
        case 8:
            if (!p.empty()) return std::nullopt;
            Le16(data, s.AdcScale);
            return Reply(status, data);
        case 9:
            if (p.size() != 2) return std::nullopt;
            s.AdcScale = ReadLe16(p, 0);
            return Reply(status, {});
        case 10: {
            if (p.size() != 1 || p[0] > 1) return std::nullopt;
            const auto [x, y] = InclinometerPair(s.AngleDeg);
            Le16(data, static_cast<uint16_t>(x));
            Le16(data, static_cast<uint16_t>(y));
            Le16(data, static_cast<uint16_t>(s.InclinometerZ));
            return Reply(status, data);
        }
        case 11:
            if (!p.empty()) return std::nullopt;
            Le16(data, static_cast<uint16_t>(DETECTOR_ZERO - RawSpotPosition(s.LaserMm)));
            return Reply(status, data);
        case 12:
            if (p.size() != 1 || p[0] > 1) return std::nullopt;
            s.Led = p[0];
            return Reply(StatusByte(_lastLevel, s.LaserMm), {});
        case 13:
            if (!p.empty()) return std::nullopt;
            Le16(data, s.BatteryWord);
            return Reply(status, data);
        case 14:
            if (p.empty() || p.size() % 4 != 0) return std::nullopt;
            s.CorrectionParameters.clear();
            for (size_t i = 0; i < p.size(); i += 4) s.CorrectionParameters.emplace_back(ReadBe16s(p, i), ReadBe16s(p, i + 2));
            return Reply(status, {});
        case 15:
            if (!p.empty()) return std::nullopt;
            // The reply has three pairs whatever was stored: missing ones read as zero and further
            // ones are left out.
            for (size_t k = 0; k < 3; ++k) {
                const auto pair = k < s.CorrectionParameters.size() ? s.CorrectionParameters[k] : std::pair<int16_t, int16_t>{};
                Be16(data, static_cast<uint16_t>(pair.first));
                Be16(data, static_cast<uint16_t>(pair.second));
            }
            return Reply(status, data);
        case 19:
        case 21:
            if (!p.empty()) return std::nullopt;
            data.push_back(static_cast<uint8_t>(opcode == 19 ? s.AxesShift : s.Orthogonality));
            return Reply(status, data);
        case 20:
        case 22:
            if (p.size() != 1) return std::nullopt;
            (opcode == 20 ? s.AxesShift : s.Orthogonality) = static_cast<int8_t>(p[0]);
            return Reply(status, {});
        case 26:
            if (!p.empty()) return std::nullopt;
            s.PoweredOff = true;
            return Reply(status, {});
        case 27:
            if (!p.empty()) return std::nullopt;
            return Reply(status, {s.FirmwareByte0, s.FirmwareByte1});
        case 36: {  // measure: accumulation time, settings
            if (p.size() != 3) return std::nullopt;
            const uint8_t level = NextLevel(ReadLe16(p, 0));
            _lastLevel = level;
            const auto [x, y] = InclinometerPair(s.AngleDeg);
            // OnWrite has already counted this frame, so the first measurement includes one step:
            // from 1 mm at 0.5 a frame, the third reads 2.5.
            const double laser = s.LaserMm + _measureFrames * s.LaserStepPerMeasureMm;
            data.push_back(level);
            Le16(data, RawSpotPosition(laser));
            Le16(data, static_cast<uint16_t>(x));
            Le16(data, static_cast<uint16_t>(y));
            Le16(data, static_cast<uint16_t>(s.InclinometerZ));
            return Reply(StatusByte(level, laser), data);
        }
        case 38: {
            if (!p.empty()) return std::nullopt;
            const int b0 = s.FirmwareByte0;
            // Byte 0 from 40 to 99 means 12 bytes, otherwise 14; the identifier is cut or padded
            // with zeros to fit.
            const size_t length = (b0 < 40 || b0 >= 100) ? 14 : 12;
            data = s.Identifier;
            data.resize(length, 0);
            return Reply(status, data);
        }
        case 41: {  // continuous measurement, by sub-opcode
            if (!newUnit || p.empty()) return std::nullopt;
            switch (p[0]) {
                case 1:
                    if (p.size() != 11) return std::nullopt;
                    s.Recording = true;
                    s.RecordingAccumulationTime = ReadLe32(p, 1);
                    s.RecordingTimeout = ReadLe16(p, 5);
                    s.RecordingPointsLimit = static_cast<int16_t>(ReadLe16(p, 7));
                    s.RecordingMinStep = p[9];
                    s.RecordingUsesLdm = p[10] != 0;
                    // A fresh recording starts from no points. Stopping keeps them, so the blocks
                    // can be read afterwards.
                    s.RecordedPoints.clear();
                    return Reply(status, {});
                case 2:
                    if (p.size() != 1) return std::nullopt;
                    return Reply(status, StateRecord(2));
                case 3:
                    if (p.size() != 1) return std::nullopt;
                    s.Recording = false;
                    return Reply(status, StateRecord(3));
                case 4:
                    if (p.size() != 2) return std::nullopt;
                    return Block(p[1]);
                case 5: {
                    if (p.size() != 2) return std::nullopt;
                    // The unit's own filter keeps a point only when it has turned at least
                    // level tenths of a degree from the last kept one.
                    s.DataFilterLevel = p[1];
                    if (p[1] > 0 && !s.RecordedPoints.empty()) {
                        std::vector<EmulatedPoint> kept{s.RecordedPoints.front()};
                        for (const auto& point : s.RecordedPoints) {
                            // At level 5 the step is 0.5 degrees: of 0, 0.3, 0.6 and 1.0 the
                            // points 0 and 0.6 stay. The first point meets itself in the loop and
                            // is not doubled, as the difference is 0.
                            if (std::abs(point.AngleDeg - kept.back().AngleDeg) >= p[1] / 10.0) kept.push_back(point);
                        }
                        // The thinned list replaces the recording, so a lower level later brings
                        // nothing back.
                        s.RecordedPoints = std::move(kept);
                    }
                    Le16(data, static_cast<uint16_t>(std::min<size_t>(s.RecordedPoints.size(), 65535)));
                    return Reply(status, data);
                }
                default: return std::nullopt;
            }
        }
        case 42: {  // gyroscope, by sub-opcode
            if (p.empty()) return std::nullopt;
            switch (p[0]) {
                case 1:
                    if (p.size() != 4) return std::nullopt;
                    s.GyroRunning = true;
                    s.GyroOdr = p[1];
                    s.GyroFilter = p[2];
                    s.GyroRange = p[3];
                    return Reply(status, {});
                case 2: {
                    if (p.size() != 1) return std::nullopt;
                    // The reply carries sums, not rates: a rate of 10 over 20 samples gives 200. A
                    // stopped gyroscope sends zeros with a count of 0.
                    const uint16_t n = s.GyroRunning ? s.GyroSamplesPerReply : 0;
                    data.push_back(status);
                    Le32(data, static_cast<uint32_t>(static_cast<int64_t>(s.GyroRateX) * n));
                    Le32(data, static_cast<uint32_t>(static_cast<int64_t>(s.GyroRateY) * n));
                    Le32(data, static_cast<uint32_t>(static_cast<int64_t>(s.GyroRateZ) * n));
                    Le16(data, n);
                    return Reply(status, data);
                }
                case 3:
                    if (p.size() != 1) return std::nullopt;
                    s.GyroRunning = false;
                    return Reply(status, {});
                default: return std::nullopt;
            }
        }
        case 43:
            if (!newUnit || !p.empty()) return std::nullopt;
            Le16(data, s.BatteryPercent);
            return Reply(status, data);
        case 44:
            if (p.size() != 14) return std::nullopt;
            s.LcdPayload = p;
            return Reply(status, {});
        case 45:
            if (p.size() != 1 || p[0] > 1) return std::nullopt;
            s.LdmOn = p[0] == 1;
            return Reply(status, {});
        case 46:
            if (p.size() != 1) return std::nullopt;
            s.AngleFilter = p[0];
            return Reply(status, {});
        case 254:
            if (!newUnit || !p.empty()) return std::nullopt;
            data.push_back(s.DistanceResultCode);
            // A nonzero result code is sent with distance 0.
            Le32(data, static_cast<uint32_t>(s.DistanceResultCode == 0 ? s.Distance : 0));
            data.push_back(0);
            data.push_back(0);
            return Reply(status, data);
        default: return std::nullopt;
    }
}

}  // namespace Emulator
