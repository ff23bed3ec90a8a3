/*
 * Runs a filtered measurement on both units, keeps its outcome twice, and derives progress figures
 * from it. PerformMeasurementStep puts the raw samples in the optional store and the computed
 * angles in the step list; targets, direction, arc and point counts are read from the list alone.
 * StepBack and Clear change the list and the store together, then raise MeasurementInfoChanged.
 * The addition of a step is virtual, so a derived method can keep its own records or mark the
 * result final at that moment.
 */
#include "alignment/measure/measurement_method.h"

#include <algorithm>
#include <cmath>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/models/measurement_setup.h"
#include "core/failure.h"
#include "core/utils/string_utils.h"
#include "device/units/facade/devices.h"

namespace {

std::string Number(float value) { return Libraries::StringUtils::FormatRoundTrip(value); }

}  // namespace

std::string ToString(const MeasurementInfo& info) {
    return "type: " + std::to_string(static_cast<int>(info.Type)) + ", points: " + Number(info.PointsCount) +
           ", arc: " + Number(info.ArcAngle);
}

// EstimatedLength is set before Allocate so that the store knows its length by then. It is a
// 16-bit field, so maxPoints must not exceed 32767.
MeasurementMethod::MeasurementMethod(int minPoints, int maxPoints, bool withSampleStore)
    : _minPoints(minPoints), _maxPoints(maxPoints) {
    if (withSampleStore) {
        _completedStepsSoA = std::make_shared<BothUnitsMeasurementsSoA>();
        _completedStepsSoA->EstimatedLength = static_cast<int16_t>(maxPoints);
        _completedStepsSoA->Allocate();
    }
    InitSteps();
}

// Reserving room for _maxPoints steps spares reallocation while measuring. _maxPoints must not be
// negative, as the cast would turn it into a huge size.
void MeasurementMethod::InitSteps() {
    completedMeasurementSteps.clear();
    completedMeasurementSteps.reserve(static_cast<size_t>(_maxPoints));
}

// Needs a start position, otherwise there is no target. The step index stops at _maxPoints - 1, so
// a full list keeps pointing at the last position. With start -90, spacing 90 and three points the
// targets are 270, 0 and 90, and 90 again once all three are taken.
std::optional<int> MeasurementMethod::TargetRotation() const {
    if (!_startPosition) return std::nullopt;
    const int k = std::min(static_cast<int>(completedMeasurementSteps.size()), _maxPoints - 1);
    float target = _minimalDistanceBetweenTargetSteps * static_cast<float>(k) + static_cast<float>(*_startPosition);
    target = std::fmod(target, 360.0f);
    // fmod keeps the sign of its first argument, so -90 stays -90 and needs the turn added to
    // become 270.
    if (target < 0.0f) target += 360.0f;
    return static_cast<int>(target);
}

// Stores 181 to 360 as the equivalent angle from -179 to 0, so 270 becomes -90. Larger values are
// reduced modulo 360, 400 giving 40, and negative ones become 0. TargetRotation brings the sign
// back into 0 to 359.
void MeasurementMethod::SetStartPosition(std::optional<int> value) {
    if (!value) {
        _startPosition.reset();
    } else if (*value > 360) {
        _startPosition = *value % 360;
    } else if (*value > 180) {
        _startPosition = *value - 360;
    } else if (*value < 0) {
        _startPosition = 0;
    }
    // 0 to 180 has no stored form and is refused.
}

// Drops the zones set for an earlier method before sizing the boundaries for this one. A derived
// method that has zones must add them after this call. Without a validator nothing happens.
void MeasurementMethod::Initialize() {
    if (auto* validator = DevicesRotationValidator::Instance()) {
        validator->RemoveUnmeasurebleZones();
        validator->ReinitializeBoundariesArray(_maxPoints);
    }
}

// With no steps it returns early, and listeners are not notified.
void MeasurementMethod::StepBack() {
    if (completedMeasurementSteps.empty()) return;
    completedMeasurementSteps.pop_back();
    if (_completedStepsSoA) _completedStepsSoA->RemoveLast();
    MeasurementInfoChanged.Invoke();
}

void MeasurementMethod::Clear() {
    completedMeasurementSteps.clear();
    if (_completedStepsSoA) _completedStepsSoA->Clear(_maxPoints);
    MeasurementInfoChanged.Invoke();
}

void MeasurementMethod::AddCompletedMeasurementStep(const MeasurementStep& step) {
    // A step beyond _maxPoints is dropped silently, so the list length never exceeds the limit
    // here.
    if (static_cast<int>(completedMeasurementSteps.size()) >= _maxPoints) return;
    completedMeasurementSteps.push_back(step);
}

bool MeasurementMethod::IsPositionMeasureble(double) const { return true; }

std::optional<int> MeasurementMethod::CalculateRecommendedSector(double) { return std::nullopt; }

// Judges by the first two steps only; later ones don't alter the answer. From 350 to 10 the
// difference is 20, clockwise; from 10 to 350 it is 340, counterclockwise. Exactly 180 counts as
// counterclockwise.
MeasureDirection MeasurementMethod::GetCurrentDirection() const {
    if (completedMeasurementSteps.size() < 2) return MeasureDirection::Any;
    double d = std::fmod(completedMeasurementSteps[1].Rotations.second - completedMeasurementSteps[0].Rotations.second + 360.0,
                         360.0);
    if (d < 0.0) d += 360.0;
    return d < 180.0 ? MeasureDirection::Clockwise : MeasureDirection::Counterclockwise;
}

// The result lies in [-180, 180). Adding 540 is a half turn plus a full one, and the half turn is
// taken off again at the end: 350 to 10 gives 200 - 180 = 20, and 10 to 350 gives 160 - 180 = -20.
// Exactly opposite angles give -180.
double MeasurementMethod::ShortestSignedDelta(double from, double to) {
    double d = std::fmod(to - from + 540.0, 360.0);
    if (d < 0.0) d += 360.0;
    return d - 180.0;
}

// Unrolls the angles into a continuous line and returns the width of the range covered, not the
// distance between the ends. Angles 350, 10, 340 become 350, 370, 340, so the arc is 30.
// lastFromTail counts from 1: 1 includes every step, 2 leaves out the newest.
std::pair<int, MeasureDirection> MeasurementMethod::CalculateArcAngle(int lastFromTail) const {
    const int steps = static_cast<int>(completedMeasurementSteps.size());
    if (steps < 2 || steps - lastFromTail < 1) return {0, MeasureDirection::Clockwise};
    const MeasureDirection direction = GetCurrentDirection();
    double a = completedMeasurementSteps[0].Rotations.second;
    double low = a, high = a;
    const int last = steps - lastFromTail + 1;
    for (int i = 1; i < last; ++i) {
        a += ShortestSignedDelta(completedMeasurementSteps[i - 1].Rotations.second, completedMeasurementSteps[i].Rotations.second);
        low = std::min(low, a);
        high = std::max(high, a);
    }
    return {static_cast<int>(std::floor(high - low)), direction};
}

// Quality stays 0 here and is worked out in the normalized form. Derived methods call this and
// replace the type.
MeasurementInfo MeasurementMethod::GetMeasurementInfo() const {
    MeasurementInfo info;
    info.Type = MeasurementMethodType::Oclock;
    info.PointsCount = static_cast<float>(completedMeasurementSteps.size());
    info.Quality = 0.0f;
    info.ArcAngle = static_cast<float>(CalculateArcAngle(1).first);
    return info;
}

MeasurementInfo MeasurementMethod::GetNormalizedMeasurementInfo() const {
    // The call is virtual, so the type is the one the derived method reports.
    const MeasurementInfo info = GetMeasurementInfo();
    const float p = std::min(info.PointsCount / static_cast<float>(_maxPoints), 1.0f);
    float r = 1.0f;
    if (_minimalDistanceBetweenTargetSteps > 0.0f) {
        const float share = info.ArcAngle / (_minimalDistanceBetweenTargetSteps * static_cast<float>(_minPoints)) * 100.0f;
        r = std::min(std::trunc(share), 1.0f);
    }
    MeasurementInfo normalized;
    normalized.Type = info.Type;
    normalized.PointsCount = p;
    normalized.Quality = std::min((p + r) / 2.0f, 1.0f);
    normalized.ArcAngle = r;
    return normalized;
}

bool MeasurementMethod::ShouldCalculateResult() const {
    return static_cast<int>(completedMeasurementSteps.size()) >= _minPoints;
}

platform::Task<std::vector<MeasurementStep>> MeasurementMethod::PerformMeasurementStep(
    FilterPair filters, std::function<void(double)> filterComplition, platform::Event<>* stopMeasurement) {
    auto* setup = MeasurementSetup::Instance();
    // Recalculation is requested only while the store is absent or empty and the setup isn't
    // marked as recalculated.
    const bool recalculate =
        (!_completedStepsSoA || _completedStepsSoA->Count() == 0) && !(setup != nullptr && setup->IsRecalculated());

    auto run = DeviceUnits::DevicesService::RunMeasureWithFilter(std::move(filterComplition), stopMeasurement,
                                                                 std::move(filters), recalculate);
    // The coroutine suspends here and uses members afterwards, so this object must outlive the
    // task.
    auto measured = co_await run;

    auto* devices = ::Devices::Instance();
    // Starts as a failure, so a device without the distance check takes the same path below as a
    // failed reading.
    Libraries::AOResult<Distances> distances =
        Libraries::MakeFailure("DistanceCheck", "This device does not have distance chack feature",
                               Libraries::FailureType::Warning);
    if (devices != nullptr && devices->AOM().HasDistanceCheck()) {
        auto reading = DeviceUnits::DevicesService::RunGetDistanceCommand(false, false);
        distances = co_await reading;
    }

    DeviceUnits::DevicesService::FilteredMeasurement value;
    Libraries::FailurePtr error;
    if (measured.TryPick(value, error) && devices != nullptr) {
        const auto& [aom, aos, times, statuses] = value;
        // A missing distance doesn't spoil the step: zeros are stored in its place.
        Distances distance{0.0, 0.0};
        Distances read;
        Libraries::FailurePtr distanceError;
        if (distances.TryPick(read, distanceError)) distance = read;
        if (_completedStepsSoA) {
            _completedStepsSoA->AddMeasurementStep(aom.Cos, aos.Cos, aom.Sin, aos.Sin, aom.LaserValue, aos.LaserValue,
                                                   statuses.first.ToMeasureStatus(), statuses.second.ToMeasureStatus(),
                                                   distance.first, distance.second);
        }
        // Done only after a successful run, so a failed first step leaves the flag unset and the
        // next attempt recalculates again.
        if (recalculate && setup != nullptr) {
            setup->SetAccumulationTime({std::get<0>(times), std::get<1>(times)});
            setup->SetIsRecalculated(true);
        }
        const double aomAngle = aom.Angle(devices->AOM().ToAODevice());
        const double aosAngle = aos.Angle(devices->AOS().ToAODevice());
        // The pairs hold AOS first and AOM second, the reverse of the store's order. Direction,
        // arc and sectors read Rotations.second, the AOM angle, so swapping them would change all
        // three.
        AddCompletedMeasurementStep(MeasurementStep({aosAngle, aomAngle}, {aos.LaserValue, aom.LaserValue}));
    }
    // Raised after a failed run too; a caller can tell failure only by the step count not growing.
    MeasurementInfoChanged.Invoke();
    co_return completedMeasurementSteps;
}

void MeasurementMethodMulti::StepBack() {
    MeasurementMethod::StepBack();
    _shouldCalculateFinalResult = false;
}

void MeasurementMethodMulti::Clear() {
    MeasurementMethod::Clear();
    _shouldCalculateFinalResult = false;
}

// The base call is qualified on purpose: overrides of AddCompletedMeasurementStep forward here,
// and a virtual call would recurse without end.
void MeasurementMethodMulti::AddAndMarkFinal(const MeasurementStep& step) {
    MeasurementMethod::AddCompletedMeasurementStep(step);
    if (static_cast<int>(completedMeasurementSteps.size()) >= _maxPoints) _shouldCalculateFinalResult = true;
}
