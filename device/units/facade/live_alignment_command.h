#pragma once
// The one-time command of live alignment: each execution measures both units once and has the
// live calculator turn the pair into a result; it also checks a change of plane before the
// calculator's shifts for the next plane are fixed.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "alignment/math/measurement_result.h"
#include "alignment/math/measurement_vector.h"
#include "core/ao_option.h"
#include "core/ao_result.h"
#include "device/link/measure_data.h"
#include "device/link/transport/i_command_with_result.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/vocab/arvix_optic_device.h"
#include "platform/core/cancellation.h"

namespace DeviceUnits {

// The live-alignment calculator as the command uses it; the alignment maths provide it.
class ILiveAlignment {
public:
    enum class LiveAlignmentMode : int32_t { Horizontal = 0, Vertical = 1 };
    // (AOM, AOS), mm.
    using ShiftPair = std::pair<double, double>;
    // (AOM angle, AOS angle), degrees.
    using AnglePair = std::pair<double, double>;
    // Nothing: no result at this angle; a failure: values that are not finite numbers.
    using LiveResult = Libraries::AOResult<Libraries::AOOption<MeasurementResult>>;

    virtual ~ILiveAlignment() = default;
    // Exactly four values (X pair, then Y pair), else nothing changes.
    virtual void SetBothShifts(std::span<const double> shifts) = 0;
    virtual platform::Task<LiveResult> CalculateLiveResult(std::pair<ArvixOpticDevice, ArvixOpticDevice> devices,
                                                           std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData> measures,
                                                           std::pair<MeasurementVector, MeasurementVector> vectors,
                                                           LiveAlignmentMode mode) = 0;
    // The shifts (the fixed pair of nextPosition first) and angles of the live calculations of
    // the next 3 s, at least one. Throws platform::OperationCanceledException once token is
    // cancelled.
    virtual platform::Task<std::pair<std::vector<ShiftPair>, std::vector<AnglePair>>> FillAndGetDataBuffer(
        LiveAlignmentMode nextPosition, platform::CancellationToken token) = 0;
    // Fixes the pair for that plane; the four fixed shifts.
    virtual std::array<double, 4> SetShift(LiveAlignmentMode nextPosition, ShiftPair newShift) = 0;
    virtual std::array<double, 4> Fix(LiveAlignmentMode nextPosition) = 0;
};

enum class LiveAlignmentCommandWarnings : int32_t { None = 0, UnexpectedAccumulationTimeChange = 1 };

class DevicesService::LiveAlignmentCommand : public DeviceLink::IExecutableCommand,
                                             public DeviceLink::ICommandWithResult<MeasurementResult> {
public:
    using LiveAlignmentMode = ILiveAlignment::LiveAlignmentMode;
    using Shifts = std::array<double, 4>;
    // Whether the results model has a selected result; the results model provides it.
    using SelectedResultPresent = std::function<bool()>;

    static constexpr double MAX_ANGLE_DIFFERENCE_DEG = 3.0;
    static constexpr double MAX_SHIFT_DIFFERENCE = 0.02;
    static constexpr int FIX_DELAY_MS = 100;

    LiveAlignmentCommand(std::shared_ptr<ILiveAlignment> liveAlignmentAlgorithm, LiveAlignmentMode position,
                         std::pair<uint32_t, uint32_t> accumulationTime, std::span<const double> shifts);

    platform::Task<void> Execute() override;
    Libraries::AOResult<MeasurementResult> GetCommandResult() override { return _result; }

    void AddMeasurementVectors(std::pair<MeasurementVector, MeasurementVector> vectors) { _measurementVectors = vectors; }
    LiveAlignmentMode Position() const { return _position; }
    bool IsVertical() const { return _position == LiveAlignmentMode::Vertical; }
    bool IsHorizontal() const { return _position == LiveAlignmentMode::Horizontal; }
    LiveAlignmentCommandWarnings WarningType() const { return _warningType; }
    void ClearWarning() { _warningType = LiveAlignmentCommandWarnings::None; }
    const std::pair<uint32_t, uint32_t>& AccumulationTime() const { return _accumulationTime; }
    // The first execution after it still calculates in the plane being left.
    void ChangePosition(LiveAlignmentMode position);
    Shifts Fix(LiveAlignmentMode nextPosition) { return _liveAlignmentAlgorithm->Fix(nextPosition); }
    // Calls exactly one of the two, unless token is cancelled first: then it stops, fixes no
    // shift and calls neither.
    platform::Task<void> ValidatePositionChange(LiveAlignmentMode nextPosition, std::function<void(Shifts)> onSucess,
                                                std::function<void(std::string)> onError,
                                                platform::CancellationToken token = {});

    static void SetSelectedResultPresent(SelectedResultPresent present);

private:
    LiveAlignmentMode PreviousPosition() const {
        return IsVertical() ? LiveAlignmentMode::Horizontal : LiveAlignmentMode::Vertical;
    }

    LiveAlignmentMode _position;
    std::pair<MeasurementVector, MeasurementVector> _measurementVectors{};
    std::shared_ptr<ILiveAlignment> _liveAlignmentAlgorithm;
    Libraries::AOResult<MeasurementResult> _result;
    std::pair<uint32_t, uint32_t> _accumulationTime;
    bool _cahngePositionOnNextExecution = false;
    LiveAlignmentCommandWarnings _warningType = LiveAlignmentCommandWarnings::None;
};

}  // namespace DeviceUnits
