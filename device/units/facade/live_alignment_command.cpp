/*
 * Measures both units once per execution and has the live calculator turn the two readings into an
 * alignment result, which is kept in _result for GetCommandResult. A change of plane has two
 * sides: ChangePosition switches the plane used by later executions, while ValidatePositionChange
 * watches the calculator's buffered shifts and angles and decides which shift pair to fix for the
 * next plane. Both sides share one calculator object. Nothing is measured unless the registered
 * callback says that a result is selected.
 */
#include "device/units/facade/live_alignment_command.h"

#include <cmath>
#include <stdexcept>

#include "core/l10n/i18n.h"
#include "device/units/device.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {

// One slot for the whole process, shared by all commands of this type. It is empty until
// SetSelectedResultPresent fills it, and Execute treats an empty slot as no selected result.
DevicesService::LiveAlignmentCommand::SelectedResultPresent& SelectedSlot() {
    static DevicesService::LiveAlignmentCommand::SelectedResultPresent present;
    return present;
}

// The angle between two units' readings, the short way round.
double AngleBetween(double a, double b) {
    // Readings of 359 and 2 differ by 357, which is more than 180, so the result is 360 - 357 = 3.
    // This holds for angles within one turn of each other.
    const double d = std::abs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

// Each unit's shift is held to the limit by itself, and a difference equal to the limit still
// counts as within.
bool Within(const ILiveAlignment::ShiftPair& a, const ILiveAlignment::ShiftPair& b, double limit) {
    return std::abs(a.first - b.first) <= limit && std::abs(a.second - b.second) <= limit;
}

}  // namespace

void DevicesService::LiveAlignmentCommand::SetSelectedResultPresent(SelectedResultPresent present) {
    SelectedSlot() = std::move(present);
}

// An accumulation time of 0 is raised to 1 for either unit, so AccumulationTime may differ from
// what the caller passed. Until the first execution the result is a warning, not an empty
// measurement.
DevicesService::LiveAlignmentCommand::LiveAlignmentCommand(std::shared_ptr<ILiveAlignment> liveAlignmentAlgorithm,
                                                           LiveAlignmentMode position,
                                                           std::pair<uint32_t, uint32_t> accumulationTime,
                                                           std::span<const double> shifts)
    : _position(position),
      _liveAlignmentAlgorithm(std::move(liveAlignmentAlgorithm)),
      _result(MakeFailure("LiveAlignmentCommand", "Empty Error", FailureType::Warning)),
      _accumulationTime{accumulationTime.first == 0 ? 1u : accumulationTime.first,
                        accumulationTime.second == 0 ? 1u : accumulationTime.second} {
    // Must come before the first use of the calculator on the next line; later methods rely on the
    // pointer being set.
    if (!_liveAlignmentAlgorithm) throw std::invalid_argument("A live-alignment command needs its calculator");
    _liveAlignmentAlgorithm->SetBothShifts(shifts);
}

void DevicesService::LiveAlignmentCommand::ChangePosition(LiveAlignmentMode position) {
    _position = position;
    _cahngePositionOnNextExecution = true;
}

platform::Task<void> DevicesService::LiveAlignmentCommand::Execute() {
    auto& present = SelectedSlot();
    // The slot is tested before the call because calling an empty std::function throws. The units
    // are not asked to measure in this case.
    if (!present || !present()) {
        _result = MakeFailure("AlgorithmError", "Selected result is empty. Please select result to do live alignment.",
                              FailureType::Error);
        co_return;
    }
    auto* instance = Devices::Instance();
    if (instance == nullptr) throw std::logic_error("The unit facade is not initialised");
    Devices& devices = *instance;

    DeviceLink::MeasureSettings settings;
    settings.CalibrateValues = true;
    settings.AverageAngle = true;
    settings.AverageLaserValue = true;
    // Each unit gets its own accumulation time; the check at the end of this method compares the
    // answers with the same two values.
    auto aom = devices.Measure(devices.AOM(), settings, _accumulationTime.first, false, false, true);
    auto aos = devices.Measure(devices.AOS(), settings, _accumulationTime.second, false, false, true);
    auto pair = co_await WaitForBothUnitsResponse<MeasureValue>(aom, aos);
    co_await platform::NextFrame();

    MeasureValue m;
    MeasureValue s;
    FailurePtr aomError;
    FailurePtr aosError;
    const bool aomOk = pair.first.TryPick(m, aomError);
    const bool aosOk = pair.second.TryPick(s, aosError);
    // The tag goes onto a copy: failures are shared records.
    if (!aomOk) {
        _result = Libraries::AOResult<MeasurementResult>::Err(WithUnitTag(aomError, AoDeviceType::Aom));
        co_return;
    }
    if (!aosOk) {
        _result = Libraries::AOResult<MeasurementResult>::Err(WithUnitTag(aosError, AoDeviceType::Aos));
        co_return;
    }

    // The flag is used up only here, after both units have answered. A failed measurement returns
    // earlier and leaves it set, so the first successful one is still calculated in the plane
    // being left.
    LiveAlignmentMode mode = _position;
    if (_cahngePositionOnNextExecution) {
        mode = PreviousPosition();
        _cahngePositionOnNextExecution = false;
    }
    const std::pair<ArvixOpticDevice, ArvixOpticDevice> descriptors{devices.AOM().ToAODevice(), devices.AOS().ToAODevice()};
    const std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData> readings{std::get<0>(m), std::get<0>(s)};
    auto calculation = _liveAlignmentAlgorithm->CalculateLiveResult(descriptors, readings, _measurementVectors, mode);
    auto live = co_await calculation;
    MeasurementResult result;
    // There are three outcomes: a calculator failure is passed on as it is, a value becomes the
    // result, and a success without a value means no result at this angle and is turned into an
    // error.
    if (!live.IsOk()) {
        _result = Libraries::AOResult<MeasurementResult>::Err(live.AsError());
    } else if (live.Unwrap().TryPick(result)) {
        _result = std::move(result);
    } else {
        _result = MakeFailure("AlgorithmError", "Wronge angle for this algorithm", FailureType::Error);
    }

    // These measurements never recalculate, so any change of a unit's time is unexpected.
    const bool timeChanged = std::get<1>(m) != _accumulationTime.first || std::get<1>(s) != _accumulationTime.second;
    // For example, with (1, 1) requested and (2, 1) returned, the warning is set if the third
    // element is false for at least one unit. It does not replace the result, and it stays set
    // over later executions until ClearWarning.
    if (timeChanged && (!std::get<2>(m) || !std::get<2>(s))) {
        _warningType = LiveAlignmentCommandWarnings::UnexpectedAccumulationTimeChange;
    }
}

// Decides in stages: bad angles refuse the change, a shift close to the fixed one is accepted as
// it is, a steady new shift is accepted as a mean, and in the remaining case the calculator's Fix
// is used after a short wait.
platform::Task<void> DevicesService::LiveAlignmentCommand::ValidatePositionChange(LiveAlignmentMode nextPosition,
                                                                                  std::function<void(Shifts)> onSucess,
                                                                                  std::function<void(std::string)> onError,
                                                                                  platform::CancellationToken token) {
    // The steps after the waits use this copy and not the member, so the calculator stays alive
    // even if the command is released meanwhile.
    auto algorithm = _liveAlignmentAlgorithm;
    std::pair<std::vector<ILiveAlignment::ShiftPair>, std::vector<ILiveAlignment::AnglePair>> buffers;
    try {
        auto filling = algorithm->FillAndGetDataBuffer(nextPosition, token);
        buffers = co_await filling;
    } catch (const platform::OperationCanceledException&) {
        co_return;
    }
    // A change the user has given up must not leave its shifts in the calculator.
    if (token.IsCancellationRequested()) co_return;
    const auto& shifts = buffers.first;
    const auto& angles = buffers.second;
    const auto& texts = Internationalization::I18n::Current().live.ValidationErrors;
    // Needed before front and back are called below, which are undefined on an empty vector.
    if (angles.empty() || shifts.empty()) {
        if (onError) onError(texts.SomethingWentWrong);
        co_return;
    }

    std::string error;
    const auto& firstAngles = angles.front();
    const auto& lastAngles = angles.back();
    // The two units must agree with each other both at the start and at the end of the buffer.
    // Messages are appended, so one call of onError can carry both reasons.
    if (AngleBetween(firstAngles.first, firstAngles.second) > MAX_ANGLE_DIFFERENCE_DEG ||
        AngleBetween(lastAngles.first, lastAngles.second) > MAX_ANGLE_DIFFERENCE_DEG) {
        error += texts.BlockAngleDeviation;
    }
    if (std::abs(lastAngles.first - firstAngles.first) > MAX_ANGLE_DIFFERENCE_DEG ||
        std::abs(lastAngles.second - firstAngles.second) > MAX_ANGLE_DIFFERENCE_DEG) {
        error += texts.BlockPositionInstability;
    }
    if (!error.empty()) {
        // The latest shift pair is set in the calculator even though the change is refused.
        algorithm->SetShift(nextPosition, shifts.back());
        if (onError) onError(error);
        co_return;
    }

    // The front is the pair fixed so far. With 0.50 fixed and 0.515 last, the difference of 0.015
    // is within 0.02 and the last pair is taken. A buffer of one pair compares with itself and
    // ends here, so the divisor below is at least 1.
    if (Within(shifts.front(), shifts.back(), MAX_SHIFT_DIFFERENCE)) {
        auto fixed = algorithm->SetShift(nextPosition, shifts.back());
        if (onSucess) onSucess(fixed);
        co_return;
    }
    // The fixed pair at the head of the buffer is left out of the mean.
    ILiveAlignment::ShiftPair mean{0.0, 0.0};
    for (size_t i = 1; i < shifts.size(); ++i) {
        mean.first += shifts[i].first;
        mean.second += shifts[i].second;
    }
    const double n = static_cast<double>(shifts.size() - 1);
    mean = {mean.first / n, mean.second / n};
    // With 0.50 fixed, then 0.53 and 0.55, the mean is 0.54. The last value is 0.01 from it, so
    // the shifts have settled at a new place and the mean is set.
    if (Within(shifts.back(), mean, MAX_SHIFT_DIFFERENCE)) {
        auto fixed = algorithm->SetShift(nextPosition, mean);
        if (onSucess) onSucess(fixed);
        co_return;
    }
    try {
        // The last pair is far from both the fixed pair and the mean, so no pair from this buffer
        // is set. Cancelling during the wait leaves without a callback.
        co_await platform::Delay(FIX_DELAY_MS, token);
    } catch (const platform::OperationCanceledException&) {
        co_return;
    }
    auto fixed = algorithm->Fix(nextPosition);
    if (onSucess) onSucess(fixed);
}

}  // namespace DeviceUnits
