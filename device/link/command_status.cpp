/*
 * Unpacks a status byte into one flag per bit and hands the flags on as a measure status or as
 * text. The raw byte is stored beside the flags, and changing one later does not update the other.
 */
#include "device/link/command_status.h"

#include "device/link/wire_text.h"

namespace DeviceLink {

// The bits are independent: 133 (128 + 4 + 1) sets IsMarkerNormal, IsLaserOn and IsDone and leaves
// the rest false.
CommandStatus::CommandStatus(uint8_t cmdStatus, bool isUnit)
    : _isUnit(isUnit),
      IsDone((cmdStatus & Done) != 0),
      IsError((cmdStatus & Error) != 0),
      IsLaserOn((cmdStatus & LaserOn) != 0),
      IsCentralPointInZone((cmdStatus & CentralPositionInZone) != 0),
      IsRedLedOn((cmdStatus & RedLedOn) != 0),
      IsGreenLedOn((cmdStatus & GreenLedOn) != 0),
      IsOverflow((cmdStatus & Overflow) != 0),
      IsMarkerNormal((cmdStatus & MarkerNormal) != 0),
      status(cmdStatus) {}

CommandStatus CommandStatus::MockStatus() {
    CommandStatus s;
    s._isUnit = true;
    s.IsDone = true;
    s.IsLaserOn = true;
    s.IsCentralPointInZone = true;
    s.IsRedLedOn = true;
    s.IsMarkerNormal = true;
    s.status = 0;
    return s;
}

MeasureStatus CommandStatus::ToMeasureStatus() const {
    MeasureStatus m;
    m.IsCentralPointInZone = IsCentralPointInZone;
    m.IsOverflow = IsOverflow;
    m.IsMarkerNormal = IsMarkerNormal;
    m.status = 0;
    return m;
}

std::string CommandStatus::ToString() const {
    using namespace WireText;
    std::string text = "STS: " + Binary(status) + " -> DONE: " + Bool(IsDone) + ", ERROR: " + Bool(IsError);
    // Without the unit mark the text ends after done and error, even if higher bits are set.
    if (!_isUnit) return text;
    return text + ", IS_LASER_ON: " + Bool(IsLaserOn) + ", CENTRAL_POSITION: " + Bool(IsCentralPointInZone) +
           ", RED_LED: " + Bool(IsRedLedOn) + ", GREEN_LED: " + Bool(IsGreenLedOn) + ", OVERFLOW: " + Bool(IsOverflow) +
           ", MARKER_NORMAL: " + Bool(IsMarkerNormal);
}

}  // namespace DeviceLink
