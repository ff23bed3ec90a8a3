#pragma once
// A stand-in for one measuring unit at the byte level. It reads each frame written to it (unit
// byte, opcode, length, payload, sum), answers the way a unit does, and returns the notifications
// it sends, each at most MTU - 3 bytes. It knows nothing of time: whoever carries its bytes (a
// test's fake link, the in-process BLE backend) decides when they arrive.
//
// It shares no code with the app's protocol code on purpose: its frames and replies are built
// from the wire formats, so a test against it checks our encoder and parser, not their mirror.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Emulator {

using Bytes = std::vector<uint8_t>;

// Named faults, each applied to the answer of one frame.
enum class UnitFault {
    NoReply,            // the frame is lost: no effect, no answer
    LateReply,          // the answer is held back (TakeLateNotifications): it comes after the time-out
    WrongChecksum,      // the answer's sum is off by one
    NoDoneBit,          // the answer's status lacks Done (sum still right)
    ErrorBit,           // the unit refuses: bare status with the Error bit
    StrayNotification,  // an extra bare Done status, asked for by nothing, follows the answer
    LostLink,           // no answer, and the link drops
};
const char* UnitFaultName(UnitFault fault);

enum class EmulatedUnitType { Aom, Aos };

// One recorded point of continuous measurement.
struct EmulatedPoint {
    double AngleDeg = 0.0;
    double LaserMm = 0.0;
    uint8_t Level = 170;
    uint16_t Distance = 0;
};

// Everything a test may set or read back. Writes from commands land here too.
struct EmulatedUnitState {
    // Rotation and readings.
    double AngleDeg = 0.0;
    int16_t InclinometerZ = 0;
    // Where the other unit's laser spot falls on the detector, mm (-14 to 14 on the detector).
    double LaserMm = 0.0;
    // |laser| below this lies in the central zone.
    double CentralZoneMm = 1.0;
    // Whether the detector finds a normal marker (the spot's shape).
    bool MarkerFound = true;
    // A faulty unit calls the marker normal also for a spot off the detector.
    bool MarkerFoundOffTheDetector = false;
    // Light level reached = accumulation time x this, at most 255 (saturated).
    double LevelPerAccumulationTime = 0.17;
    // Levels to report before the computed ones, one per measure reply.
    std::deque<uint8_t> QueuedLevels;
    // Added to the laser spot once per measure frame received: the k-th measure answer reports
    // LaserMm + k x this, so a reading tells which request it answers.
    double LaserStepPerMeasureMm = 0.0;

    // Calibration as the unit reports it (signed bytes).
    int8_t AxesShift = 0;
    int8_t Orthogonality = 0;
    std::vector<std::pair<int16_t, int16_t>> CorrectionParameters{{0, 0}, {0, 0}, {0, 0}};
    uint16_t AdcScale = 0;

    // Unit information. Firmware byte 0 encodes major and minor (65 is 6.5), byte 1 the patch.
    uint8_t FirmwareByte0 = 65;
    uint8_t FirmwareByte1 = 3;
    // Identifier bytes; padded with zeros or cut to 14 (old units) or 12 bytes.
    Bytes Identifier{'A', 'O', '1', '2', '3', '4', '5', '6', '7', '8', '9', 10, 11, 12};
    uint16_t BatteryWord = 51243;
    uint16_t BatteryPercent = 80;

    bool LaserOn = false;
    std::optional<int> Led;  // 0 red, 1 green
    bool LdmOn = false;
    uint8_t AngleFilter = 255;
    Bytes LcdPayload;
    int32_t Distance = 1000;
    uint8_t DistanceResultCode = 0;

    // Continuous measurement.
    bool Recording = false;
    uint32_t RecordingAccumulationTime = 0;
    uint16_t RecordingTimeout = 0;
    int16_t RecordingPointsLimit = 0;
    uint8_t RecordingMinStep = 0;
    bool RecordingUsesLdm = false;
    std::vector<EmulatedPoint> RecordedPoints;
    uint8_t DataFilterLevel = 0;

    // Gyroscope: raw rate per sample of each axis and samples summed per reply.
    bool GyroRunning = false;
    uint8_t GyroOdr = 0, GyroFilter = 0, GyroRange = 0;
    int32_t GyroRateX = 0, GyroRateY = 0, GyroRateZ = 0;
    uint16_t GyroSamplesPerReply = 10;

    bool PoweredOff = false;
};

class UnitEmulator {
public:
    static constexpr uint8_t AOM_UNIT_BYTE = 0x83;
    static constexpr uint8_t AOS_UNIT_BYTE = 0x84;
    static constexpr int DEFAULT_MTU = 180;
    // The ATT header that a notification's payload gives up.
    static constexpr int ATT_HEADER_BYTES = 3;
    static constexpr int BLOCK_RECORDS = 50;
    static constexpr int RECORD_BYTES = 12;
    static constexpr int BLOCK_BYTES = 604;

    explicit UnitEmulator(EmulatedUnitType type);

    // Reads one written frame and returns the notifications the unit sends in answer, in order.
    // A frame for the other unit, or written while the link is down, gets nothing.
    std::vector<Bytes> OnWrite(const Bytes& frameWithUnitByte);

    // The answers held back by LateReply, oldest first; taking them empties the store.
    std::vector<Bytes> TakeLateNotifications();

    // Applies fault to the answers of the next `count` frames (after any already queued).
    void InjectFault(UnitFault fault, int count = 1);
    // Applies fault to every answer until cleared (queued faults go first).
    void SetPersistentFault(std::optional<UnitFault> fault) { _persistentFault = fault; }
    // Arms fault for the first frame of this opcode (and first payload byte, when given): on that
    // frame only, or from that frame on when persistent.
    void InjectFaultAt(UnitFault fault, uint8_t opcode, std::optional<uint8_t> firstPayloadByte, bool persistent);
    // Measure frames received so far (whatever became of their answers).
    int MeasureFramesReceived() const { return _measureFrames; }
    void ClearFaults();

    bool IsLinkLost() const { return _linkLost; }
    // The link is up again (a reconnection); a powered-off unit comes back on.
    void RestoreLink();

    void SetMtu(int mtu) { _mtu = mtu; }
    int Mtu() const { return _mtu; }
    int MaxNotificationBytes() const { return _mtu - ATT_HEADER_BYTES < 1 ? 1 : _mtu - ATT_HEADER_BYTES; }

    EmulatedUnitType Type() const { return _type; }
    uint8_t UnitByte() const { return _type == EmulatedUnitType::Aom ? AOM_UNIT_BYTE : AOS_UNIT_BYTE; }

    // Frames addressed to this unit, as written (with the unit byte).
    const std::vector<Bytes>& ReceivedFrames() const { return _received; }
    int CountFramesWithOpcode(uint8_t opcode) const;

    // The raw inclinometer pair the unit reports at the given rotation, with its calibration:
    // the pair from which the app's conversion gives back that rotation.
    std::pair<int16_t, int16_t> InclinometerPair(double angleDeg) const;
    // The raw detector word for a spot position in mm.
    static uint16_t RawSpotPosition(double laserMm);
    // Major firmware version as the unit counts it.
    int FirmwareMajor() const;
    bool IsNewFirmware() const { return FirmwareMajor() > 4; }

    EmulatedUnitState State;

private:
    std::optional<Bytes> Answer(uint8_t opcode, const Bytes& payload);
    Bytes Reply(uint8_t status, const Bytes& data) const;
    Bytes Refusal() const;
    uint8_t StatusByte(uint8_t level, double laserMm) const;
    uint8_t NextLevel(uint16_t accumulationTime);
    Bytes EncodePoint(const EmulatedPoint& point) const;
    Bytes StateRecord(uint8_t cmdCode) const;
    Bytes Block(uint8_t blockId) const;
    std::vector<Bytes> Split(const Bytes& reply) const;

    EmulatedUnitType _type;
    int _mtu = DEFAULT_MTU;
    bool _linkLost = false;
    uint8_t _lastLevel = 170;
    std::deque<UnitFault> _faults;
    std::optional<UnitFault> _persistentFault;
    struct ArmedFault {
        UnitFault Fault;
        uint8_t Opcode;
        std::optional<uint8_t> FirstPayloadByte;
        bool Persistent;
    };
    std::optional<ArmedFault> _armed;
    int _measureFrames = 0;
    std::vector<Bytes> _late;
    std::vector<Bytes> _received;
};

}  // namespace Emulator
