/*
 * Splits a record's status byte into flags and prints them. The constructor keeps the raw byte
 * beside the flags, so bits without a flag still show in the text.
 */
#include "device/vocab/measure_status.h"

namespace {

const char* Word(bool b) { return b ? "True" : "False"; }

std::string Binary(uint8_t value) {
    if (value == 0) return "0";
    std::string digits;
    // Each higher bit goes in front, so 137 gives 10001001 without leading zeros.
    for (; value != 0; value >>= 1) digits.insert(digits.begin(), static_cast<char>('0' + (value & 1)));
    return digits;
}

}  // namespace

MeasureStatus::MeasureStatus(uint8_t cmdStatus)
    : IsMaxPoints((cmdStatus & MaxPoints) != 0),
      IsTimeout((cmdStatus & Timeout) != 0),
      IsCentralPointInZone((cmdStatus & CentralPositionInZone) != 0),
      IsOverflow((cmdStatus & Overflow) != 0),
      IsMarkerNormal((cmdStatus & MarkerNormal) != 0),
      status(cmdStatus) {}

MeasureStatus MeasureStatus::MockStatus(bool isMax, bool isTimeout) {
    MeasureStatus s;
    s.IsMaxPoints = isMax;
    s.IsTimeout = isTimeout;
    s.IsCentralPointInZone = true;
    s.IsOverflow = false;
    s.IsMarkerNormal = true;
    // The raw byte stays 0 whatever the flags say, so a mock never equals a decoded status with
    // the same flags.
    s.status = 0;
    return s;
}

std::string MeasureStatus::ToString() const {
    return "MEAS_STS: " + Binary(status) + " -> MAX_POINTS: " + Word(IsMaxPoints) + ", TIMEOUT: " + Word(IsTimeout) +
           ", CENTRAL_POSITION: " + Word(IsCentralPointInZone) + ", OVERFLOW: " + Word(IsOverflow) +
           ", MARKER_NORMAL: " + Word(IsMarkerNormal);
}
