/*
 * Follows the misalignment while a machine is being moved, by comparing fresh readings with sines
 * fitted earlier. A pair of readings passes an angle check, then RecalculateCircle solves for each
 * unit's displacement in the followed plane; the shifts are applied to a copy of the measured
 * projections, from which the result is calculated. The latest accepted pair stays in
 * _sortedShifts, where Fix picks it up when the user turns to the other plane.
 * FillAndGetDataBuffer relies on CalculateLiveResult being called while it waits, since that is
 * what fills its lists.
 */
#include "alignment/math/live_alignment.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/failure.h"
#include "platform/core/awaitables.h"

namespace ArvixOpticAlgorithms {
namespace {

constexpr double PI = 3.141592653589793;

bool IsFinite(const LiveAlignment::ShiftPair& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

bool IsFinite(const MeasurementResult& r) {
    return std::isfinite(r.VerticalFissure) && std::isfinite(r.VerticalFissureSpacerShaft) &&
           std::isfinite(r.VerticalOffset) && std::isfinite(r.HorizontalFissure) &&
           std::isfinite(r.HorizontalFissureSpacerShaft) && std::isfinite(r.HorizontalOffset);
}

// Values beyond the band pass unreduced: 0.004 stays 0.004, while -0.002 becomes 0.
double DeadBand(double shift) { return std::abs(shift) > LiveAlignment::DEAD_BAND ? shift : 0.0; }

// Strictly within EXCLUDED_ANGLE of the angle, in single precision as the angle is taken.
bool Near(float angle, float target) { return std::abs(angle - target) < LiveAlignment::EXCLUDED_ANGLE; }

// The divisor of the mode's shift vanishes at these angles.
bool IsExcluded(float angle, LiveAlignment::LiveAlignmentMode mode) {
    // The horizontal shift is divided by sin(t), which is zero at 0, 180 and 360, so both ends of
    // the range need a test: 0.5 and 359.5 are excluded, 1.0 is not. The vertical shift is divided
    // by cos(t), hence 90 and 270 below.
    if (mode == LiveAlignment::LiveAlignmentMode::Horizontal) {
        return angle < LiveAlignment::EXCLUDED_ANGLE || angle > 360.0f - LiveAlignment::EXCLUDED_ANGLE ||
               Near(angle, 180.0f);
    }
    return Near(angle, 90.0f) || Near(angle, 270.0f);
}

Libraries::FailurePtr NotFinite(const char* what) {
    return Libraries::MakeFailure(LiveAlignment::FAILURE_NAME,
                                  std::string("The live ") + what +
                                      " is not a finite number; check the readings, the measured result and the dimensions.",
                                  Libraries::FailureType::Warning);
}

}  // namespace

LiveAlignment::LiveAlignment(const Projections& projections, EquipmentParameters parameters, Units units)
    : _projections(projections), _equipmentParameters(std::move(parameters)), _units(units) {
    // A starting capacity, not a limit: a longer fill makes the lists grow.
    _shiftsBuffer.reserve(BUFFER_CAPACITY);
    _angles.reserve(BUFFER_CAPACITY);
}

// X holds the displacement read in the horizontal mode and Y the one read in the vertical mode, so
// each mode gets the pair it does not measure itself.
const LiveAlignment::ShiftPair& LiveAlignment::OtherAxisShift(LiveAlignmentMode mode) const {
    return mode == LiveAlignmentMode::Horizontal ? _fixedShiftY : _fixedShiftX;
}

platform::Task<LiveAlignment::LiveResult> LiveAlignment::CalculateLiveResult(DevicePair devices, ReadingPair newMeasure,
                                                                             VectorPair vectors,
                                                                             LiveAlignmentMode position) {
    const float aomAngle = static_cast<float>(newMeasure.first.Angle(devices.first));
    // Leaving here keeps _sortedShifts and the lists untouched, so Fix still takes the pair of the
    // last accepted reading.
    if (IsExcluded(aomAngle, position)) co_return LiveResult(Libraries::AOOption<MeasurementResult>::None());

    auto aomTask = AddUnitMeasure(devices.first, newMeasure.first, vectors.first, position);
    auto aosTask = AddUnitMeasure(devices.second, newMeasure.second, vectors.second, position);
    const UnitShift aomShift = co_await aomTask;
    const UnitShift aosShift = co_await aosTask;

    // Checked before the dead band, which would read a NaN as no movement. Kept out of the fixed
    // shifts and so out of the stored job.
    if (!IsFinite(ShiftPair{aomShift.second, aosShift.second})) co_return LiveResult(NotFinite("shift"));
    // From here on Fix can store this pair, even if the result calculated below is not finite.
    _sortedShifts = ShiftPair{DeadBand(aomShift.second), DeadBand(aosShift.second)};

    if (_fillBuffers) {
        // FillAndGetDataBuffer has already put one pair in front, so the angles at index i belong
        // to the shifts at index i + 1.
        _shiftsBuffer.push_back(_sortedShifts);
        _angles.emplace_back(newMeasure.first.Angle(devices.first), newMeasure.second.Angle(devices.second));
    }

    // Refills _tmpProjections from the measured values, so shifts do not add up from reading to
    // reading, and the sort below leaves the order of _projections alone.
    RecalulateProjections(_sortedShifts, OtherAxisShift(position), position);
    Projections& projections = _tmpProjections;
    std::stable_sort(projections.begin(), projections.end(),
                     [](const ProjectionOfMeasurement& a, const ProjectionOfMeasurement& b) {
                         return static_cast<int32_t>(a.Position) < static_cast<int32_t>(b.Position);
                     });
    const MeasurementResult result = CalculateMeasurementProjections(projections, _equipmentParameters, _units);
    if (!IsFinite(result)) co_return LiveResult(NotFinite("result"));
    co_return LiveResult(Libraries::AOOption<MeasurementResult>::Some(result));
}

// The parameters are taken by value so that the coroutine owns its copies; references could dangle
// once it is suspended.
platform::Task<LiveAlignment::UnitShift> LiveAlignment::AddUnitMeasure(ArvixOpticDevice device,
                                                                       UnitMeasurement newMeasure,
                                                                       MeasurementVector vector,
                                                                       LiveAlignmentMode position) {
    const ShiftPair& other = OtherAxisShift(position);
    double fixed = 0.0;
    switch (device.Type) {
        case AoDeviceType::Aom: fixed = other.first; break;
        case AoDeviceType::Aos: fixed = other.second; break;
        default: throw std::logic_error("AddUnitMeasure: a unit type other than Aom or Aos is not implemented");
    }
    co_return UnitShift{device.Type, RecalculateCircle(device, vector, newMeasure, position, fixed)};
}

// Models the expected reading as Shift + x * cos(t) + y * sin(t), written below as one cosine with
// amplitude r. A displacement in the followed plane changes x or y alone, so dividing the
// difference from the expected reading by that term's factor gives the displacement. The followed
// plane's own fixed pair is not included, so the answer counts from the original measurement.
double LiveAlignment::RecalculateCircle(const ArvixOpticDevice& device, const MeasurementVector& vector,
                                        const UnitMeasurement& unitMeasure, LiveAlignmentMode position,
                                        double otherAxisFixedShift) const {
    // Needed because the branches below treat whatever is not Horizontal as Vertical.
    if (position != LiveAlignmentMode::Horizontal && position != LiveAlignmentMode::Vertical) {
        throw std::logic_error("RecalculateCircle: live alignment mode is not implemented");
    }
    const double t = unitMeasure.Angle(device) * (PI / 180.0);
    const double laser = unitMeasure.LaserValue;
    double x = vector.Amplitude * std::cos(vector.Phase);
    double y = vector.Amplitude * std::sin(vector.Phase);
    // The fitted circle moved by the other plane's fixed displacement.
    if (position == LiveAlignmentMode::Horizontal) {
        // The local x is the cosine part, along 12 and 6 o'clock, so here it takes a value from
        // _fixedShiftY; the axis letters of the members do not match these locals.
        x += otherAxisFixedShift;
    } else {
        y += otherAxisFixedShift;
    }
    const double r = std::sqrt(x * x + y * y);
    const double expected = vector.Shift + r * std::cos(std::atan2(y, x) - t);
    // With Shift 1.0, Amplitude 0.5, Phase 0 and no fixed shift, a horizontal reading at 90
    // degrees is expected to be 1.0; a laser value of 1.2 then gives (1.2 - 1.0) / 1 = 0.2.
    return position == LiveAlignmentMode::Horizontal ? (laser - expected) / std::sin(t) : (laser - expected) / std::cos(t);
}

const Projections& LiveAlignment::RecalulateProjections(const ShiftPair& shifts, const ShiftPair& otherShifts,
                                                        LiveAlignmentMode liveAlignmentMode) {
    const bool vertical = liveAlignmentMode == LiveAlignmentMode::Vertical;
    const bool horizontal = liveAlignmentMode == LiveAlignmentMode::Horizontal;
    // In the vertical mode the live pair moves 12 and 6 o'clock and the fixed pair 3 and 9; the
    // other way round in the horizontal mode.
    const ShiftPair& atTwelveSix = vertical ? shifts : otherShifts;
    const ShiftPair& atThreeNine = vertical ? otherShifts : shifts;
    _tmpProjections = Projections{};
    for (size_t i = 0; i < _projections.size(); ++i) {
        const ProjectionOfMeasurement& p = _projections[i];
        ProjectionOfMeasurement out = p;
        // A mode that is neither of the two copies the projections unchanged.
        if (vertical || horizontal) {
            switch (p.Position) {
                case ClockPositions::Twelve:
                    out.AomLaserValue = p.AomLaserValue + atTwelveSix.first;
                    out.AosLaserValue = p.AosLaserValue + atTwelveSix.second;
                    break;
                case ClockPositions::Three:
                    out.AomLaserValue = p.AomLaserValue + atThreeNine.first;
                    out.AosLaserValue = p.AosLaserValue + atThreeNine.second;
                    break;
                case ClockPositions::Six:
                    // Opposite clock positions take opposite signs, as the cosine and sine do half
                    // a turn apart: a shift of 0.02 raises the value at 12 by 0.02 and lowers the
                    // one at 6 by 0.02.
                    out.AomLaserValue = p.AomLaserValue - atTwelveSix.first;
                    out.AosLaserValue = p.AosLaserValue - atTwelveSix.second;
                    break;
                case ClockPositions::Nine:
                    out.AomLaserValue = p.AomLaserValue - atThreeNine.first;
                    out.AosLaserValue = p.AosLaserValue - atThreeNine.second;
                    break;
                default: break;
            }
        }
        _tmpProjections[i] = out;
    }
    return _tmpProjections;
}

// Two fills must not overlap, because a new one clears the lists the earlier one is still
// collecting. The returned pointers refer to members, so they last as long as this object and
// their contents until the next fill.
platform::Task<std::pair<std::vector<LiveAlignment::ShiftPair>*, std::vector<LiveAlignment::AnglePair>*>>
LiveAlignment::FillAndGetDataBuffer(LiveAlignmentMode nextPosition, platform::CancellationToken token) {
    _shiftsBuffer.clear();
    _angles.clear();
    // The same choice of pair as in SetShift, so this is the value that fixing for nextPosition
    // would overwrite.
    _shiftsBuffer.push_back(nextPosition == LiveAlignmentMode::Vertical ? _fixedShiftX : _fixedShiftY);
    _fillBuffers = true;
    try {
        co_await platform::Delay(FILL_DURATION_MS, token);
        // The units may have sent nothing usable during the delay, for example while standing at
        // an excluded angle, so the wait goes on until one reading is accepted.
        if (_angles.empty()) co_await platform::WaitUntil([this] { return !_angles.empty(); }, token);
    } catch (...) {
        // A cancelled wait must also switch collecting off, or later readings would keep being
        // appended.
        _fillBuffers = false;
        throw;
    }
    _fillBuffers = false;
    co_return std::pair<std::vector<ShiftPair>*, std::vector<AnglePair>*>{&_shiftsBuffer, &_angles};
}

// nextPosition is the plane being turned to, so the pair stored belongs to the plane being left.
// It replaces the old pair instead of adding to it, because live shifts already count from the
// original measurement. The returned array is a member that the next call rewrites.
const std::array<double, 4>& LiveAlignment::SetShift(LiveAlignmentMode nextPosition, ShiftPair newShift) {
    if (IsFinite(newShift)) {
        if (nextPosition == LiveAlignmentMode::Vertical) {
            _fixedShiftX = newShift;
        } else if (nextPosition == LiveAlignmentMode::Horizontal) {
            _fixedShiftY = newShift;
        }
    }
    _allShifts = {_fixedShiftX.first, _fixedShiftX.second, _fixedShiftY.first, _fixedShiftY.second};
    return _allShifts;
}

const std::array<double, 4>& LiveAlignment::Fix(LiveAlignmentMode nextPosition) {
    // These values have been through the dead band, so a movement of 0.002 is fixed as 0; before
    // the first accepted reading the pair is zero.
    return SetShift(nextPosition, _sortedShifts);
}

void LiveAlignment::SetBothShifts(std::span<const double> shifts) {
    if (shifts.size() != 4) return;
    if (!std::all_of(shifts.begin(), shifts.end(), [](double v) { return std::isfinite(v); })) return;
    // Same order as the array SetShift returns, so a saved set can be put back as it is;
    // _allShifts itself is rebuilt at the next SetShift.
    _fixedShiftX = {shifts[0], shifts[1]};
    _fixedShiftY = {shifts[2], shifts[3]};
}

}  // namespace ArvixOpticAlgorithms
