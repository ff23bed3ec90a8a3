#pragma once
// Every command a measuring unit understands, one asynchronous operation each. Each builds its
// frame, sends it to one unit through the installed connection service with retries
// (SendCommandUntil), and decodes the accepted reply.
//
// Two operations on the same unit must not overlap: both would take the unit's next notification
// as their reply. The command loop keeps to that; the two units may be driven at the same time.
// The unit passed in must outlive the call.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ao_option.h"
#include "core/ao_result.h"
#include "device/link/command.h"
#include "device/link/command_status.h"
#include "device/link/gyroscope_data.h"
#include "device/link/i_connection_service.h"
#include "device/link/i_unit_device.h"
#include "device/link/intermediate_measure_data.h"
#include "device/link/lcd_config.h"
#include "device/link/measure_data.h"
#include "device/link/parsed_response.h"
#include "device/vocab/final_measure_data_package.h"
#include "platform/core/task.h"

namespace DeviceLink {

enum class UnitLED : int32_t { Red = 0, Green = 1 };

enum class AngleFilterLevelInner : uint8_t {
    ODR4 = 0,
    ODR10 = 1,
    ODR20 = 2,
    ODR45 = 3,
    ODR100 = 4,
    ODR200 = 5,
    ODR400 = 6,
    ODR800 = 7,
    NONE = 255,
};

// What one attempt of a multi-notification reply listens with: a handler that sees every
// notification of the unit and the source it completes with the gathered reply.
struct ReplyCollector {
    NotificationHandler Handler;
    NotificationSource Source;
};
// Makes a fresh collector for each attempt, so that what one failed attempt gathered never leaks
// into the next.
using ReplyCollectorFactory = std::function<ReplyCollector()>;

class DeviceCommands {
public:
    template <class T>
    using P = Libraries::AOResult<ParsedResponse<T>>;
    using StatusResult = Libraries::AOResult<CommandStatus>;
    using MeasureResult = Libraries::AOResult<std::tuple<ParsedResponse<MeasureData>, uint32_t, bool>>;

    static constexpr int MAX_MEASUREMENTS_COUNT = 5;
    static constexpr int DEFAULT_ATTEMPTS = 3;
    static constexpr int DEFAULT_TIMEOUT_MS = 5000;
    static constexpr int TURN_OFF_TIMEOUT_MS = 500;
    static constexpr int NOT_DONE_RETRY_DELAY_MS = 500;
    static constexpr int GET_BLK_MAX_BLOCK = 31;

    // Output rate in Hz by rate code; code 0 has none.
    static const std::array<double, 12> GyroscopeODR;
    // Range in degrees per second by range code.
    static const std::array<int32_t, 6> GyroscopeDiap;
    // Millidegrees per second per count, by range.
    static const std::map<int32_t, double> GyroscopeAngularSenitivity;

    // Sends cmd until an accepted reply carries Done: up to `attempts` attempts of timeoutMs each,
    // the next one frame after a failure or 500 ms after a reply without Done. A connection error
    // ends the attempts at once. Returns the last failure, or the "Empty error" warning when every
    // reply lacked Done.
    static platform::Task<Libraries::AOResult<DeviceResponse>> SendCommandUntil(
        const IUnitDevice& device, Command cmd, int responseDataLength, int attempts,
        ReplyCollectorFactory collector = {}, bool block = false, int timeoutMs = DEFAULT_TIMEOUT_MS);

    static platform::Task<StatusResult> Restart(const IUnitDevice& device);
    static platform::Task<StatusResult> GetStatus(const IUnitDevice& device);
    // Fills buf (at least 128 words) with the 128 big-endian words of the reply and returns it.
    static platform::Task<P<std::vector<uint16_t>>> GetBlk(const IUnitDevice& device, uint8_t blockN,
                                                           std::vector<uint16_t> buf);
    static platform::Task<StatusResult> SetLaserState(const IUnitDevice& device, bool on);
    static platform::Task<P<int16_t>> GetAdcScale(const IUnitDevice& device);
    static platform::Task<StatusResult> SetAdcScale(const IUnitDevice& device, uint16_t adcScale);
    static platform::Task<P<std::tuple<int16_t, int16_t, int16_t>>> GetXYZ(const IUnitDevice& device,
                                                                           bool isCalibrated);
    static platform::Task<P<double>> GetAngle(const IUnitDevice& device, bool isCalibrated);
    static platform::Task<P<int32_t>> GetLaserPosition(const IUnitDevice& device);
    static platform::Task<StatusResult> SwitchLed(const IUnitDevice& device, UnitLED led);
    static platform::Task<P<float>> GetBattery(const IUnitDevice& device);
    static platform::Task<StatusResult> SetCorrectionParameters(const IUnitDevice& device,
                                                                std::vector<std::pair<int16_t, int16_t>> pairs);
    static platform::Task<P<std::vector<std::pair<int16_t, int16_t>>>> GetCorrectionParameters(
        const IUnitDevice& device);
    static platform::Task<P<int8_t>> GetAxesShiftCorrection(const IUnitDevice& device);
    static platform::Task<StatusResult> SetInclinometerCorrection(const IUnitDevice& device, int8_t correction);
    static platform::Task<P<int8_t>> GetOrthogonalityCorrection(const IUnitDevice& device);
    static platform::Task<StatusResult> SetOrthogonalityCorrection(const IUnitDevice& device, int8_t xyCorrection);
    // One attempt of 500 ms; empty on a Done reply.
    static platform::Task<Libraries::FailureOption> TurnOff(const IUnitDevice& device);
    static platform::Task<P<std::pair<uint8_t, uint8_t>>> GetFirmwareVersion(const IUnitDevice& device);
    static platform::Task<P<MeasureData>> RunExInc(const IUnitDevice& device, MeasureSettings settings,
                                                   uint16_t accumulationTime);
    // Measures, re-tuning the accumulation time from the signal level, until the level is
    // accepted or five exchanges are spent. Returns the reply, the time that goes with it, and
    // recalculateGlobalAccTime.
    static platform::Task<MeasureResult> Measure(const IUnitDevice& device, MeasureSettings settings,
                                                 uint32_t accumulationTime, bool recalculateGlobalAccTime,
                                                 bool strict);
    // The identifier bytes as they came (14 from old units, 12 from the others).
    static platform::Task<P<std::vector<uint8_t>>> GetID(const IUnitDevice& device, bool isUnitOld);
    static platform::Task<StatusResult> StartMeasureContinuous(const IUnitDevice& device, uint32_t accumulationTime,
                                                               uint16_t timeout, int16_t pointsCount, uint8_t minStep,
                                                               bool useLDM);
    static platform::Task<P<IntermediateMeasureData>> GetMeasureState(const IUnitDevice& device);
    static platform::Task<P<IntermediateMeasureData>> StopMeasureContinuous(const IUnitDevice& device);
    // Downloads one block of blockDataCount bytes (604), gathered from several notifications.
    static platform::Task<P<FinalMeasureDataPackage>> GetMeasureData(const IUnitDevice& device, uint8_t blockId,
                                                                     int32_t blockDataCount);
    // The unit's count of recorded points after filtering.
    static platform::Task<P<uint16_t>> SetDataFilter(const IUnitDevice& device, uint8_t filterLevel);
    static platform::Task<StatusResult> StartGyroscope(const IUnitDevice& device, uint8_t odr, uint8_t filter,
                                                       uint8_t diap);
    static platform::Task<P<GyroscopeData>> GetGyroscopeData(const IUnitDevice& device);
    static platform::Task<StatusResult> StopGyroscope(const IUnitDevice& device);
    static platform::Task<P<float>> GetBatteryPercent(const IUnitDevice& device);
    static platform::Task<StatusResult> SetLCDState(const IUnitDevice& device, LCDConfig config);
    static platform::Task<StatusResult> LDMPowerSwitch(const IUnitDevice& device, bool turnOn);
    static platform::Task<StatusResult> AngleFilterControl(const IUnitDevice& device, AngleFilterLevelInner filter);
    // The four distance bytes (little-endian 32-bit) of a valid reading; a result code other than
    // 0 is a failure.
    static platform::Task<P<std::vector<uint8_t>>> GetDistance(const IUnitDevice& device);
    // Sends nothing: 1.0 after 30 ms.
    static platform::Task<Libraries::AOResult<float>> GetConnectionQuality();

    // The buffer of the last valid distance reading, shared by both units.
    static const std::array<uint8_t, 4>& LastDistanceBytes() { return _distance; }

private:
    static std::array<uint8_t, 4> _distance;
};

}  // namespace DeviceLink
