/*
 * Judges whether the units stand at a rotation angle where a measurement may be taken.
 * SetAreaForMeasure stores the accuracy, the target and the intervals around points already
 * measured; ProximityOf turns an angle into a proximity from that state. With an accuracy set,
 * closeness to the target counts; with it disabled, the angle must lie outside the measured
 * intervals and the unmeasurable zones. Initialize registers the instance and hands the device
 * facade a callback that answers from it.
 */
#include "alignment/measure/devices_rotation_validator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "alignment/measure/mirel_sector_method.h"
#include "core/utils/math_utils.h"
#include "device/units/devices.h"
#include "device/units/facade/devices.h"

using Libraries::MathUtils;

// Takes the first empty slot, so the intervals stay packed at the front; when all are taken the
// new one is dropped. An interval across 0 is stored with start above end: angle 10 with half
// length 20 becomes 350 to 30.
void AtomFixedPointsBoundariesArray::AddSectorBounadries(float angle, float sectorHalfLength) {
    auto slots = _arr.Peek();
    auto empty = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.has_value(); });
    if (empty == slots.end()) return;
    float start = angle - sectorHalfLength;
    if (start < 0.0f) start += 360.0f;
    float end = angle + sectorHalfLength;
    if (end > 360.0f) end -= 360.0f;
    *empty = Interval{start, end};
    _arr.Set(std::move(slots));
}

// Adds nothing and returns false unless there is exactly one angle per slot.
bool AtomFixedPointsBoundariesArray::AddBounadriesFromArray(const std::vector<float>* angles, float sectorHalfLength) {
    if (angles == nullptr || static_cast<int>(angles->size()) != Length()) return false;
    platform::Batch([&] {
        for (float angle : *angles) AddSectorBounadries(angle, sectorHalfLength);
    });
    return true;
}

// Returns 1 for a free angle and 0 for a blocked one, so that ProximityOf can multiply the
// answers. The edges count as blocked. An interval of 350 to 30 blocks 355 and 5 but not 180.
int AtomFixedPointsBoundariesArray::CheckBoundaries(float angle) const {
    for (const auto& slot : _arr.Get()) {
        // Slots fill from the front and are emptied from the back, so nothing follows the first
        // empty one.
        if (!slot) break;
        const auto [start, end] = *slot;
        const bool inside = start <= end ? (start <= angle && angle <= end) : (angle >= start || angle <= end);
        if (inside) return 0;
    }
    return 1;
}

// Drops the intervals beyond the first pointsCount. With three of four slots filled and a count of
// 1, slots 1 and 2 are emptied and the result is true, which tells SetAreaForMeasure that points
// were taken back.
bool AtomFixedPointsBoundariesArray::RemoveClearedPoints(int pointsCount) {
    if (pointsCount < 0 || pointsCount >= Length()) return false;
    bool removed = false;
    for (int i = pointsCount; i < Length(); ++i) {
        if (!_arr.Peek()[i]) break;
        auto slots = _arr.Peek();
        slots[i].reset();
        _arr.Set(std::move(slots));
        removed = true;
    }
    return removed;
}

bool AtomFixedPointsBoundariesArray::IsEmpty() const {
    const auto& slots = _arr.Get();
    return slots.empty() || !slots.front().has_value();
}

void AtomFixedPointsBoundariesArray::Clear() {
    // Notifies as well: the validity read from the removed intervals must not outlive them.
    _arr.Set(std::vector<Slot>(_arr.Peek().size()));
}

Libraries::ModelInstance<DevicesRotationValidator> DevicesRotationValidator::_instance;

namespace {

float UnitAngle(bool aom) {
    auto* devices = ::Devices::Instance();
    if (devices == nullptr) return 0.0f;
    return static_cast<float>(aom ? devices->AOM().Angle() : devices->AOS().Angle());
}

// Signed difference folded into (-180, 180].
float FoldedDifference(float from, float to) {
    // Going from 350 to 10 gives -340, then 20; going from 10 to 350 gives 340, then -20.
    float d = std::fmod(to - from, 360.0f);
    if (d < 0.0f) d += 360.0f;
    d = std::clamp(d, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

}  // namespace

DevicesRotationValidator::DevicesRotationValidator()
    : _proximityS([this] { return ProximityOf(UnitAngle(false)); }),
      _proximityM([this] { return ProximityOf(UnitAngle(true)); }),
      _isRotationDifferenceValid([] {
          // Both angles lie on a circle: units at 359 and 1 give d = 358, which the second test
          // treats as 2 degrees apart.
          const float d = std::fabs(UnitAngle(false) - UnitAngle(true));
          return d <= PERMISSIBLE_DIFFERENCE_ROTATION_S_AND_M || d >= 360.0f - PERMISSIBLE_DIFFERENCE_ROTATION_S_AND_M;
      }) {}

DevicesRotationValidator::~DevicesRotationValidator() = default;

void DevicesRotationValidator::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _instance.Set(this);
    PlugIntoUnits();
}

void DevicesRotationValidator::PlugIntoUnits() {
    if (auto* facade = DeviceUnits::Devices::Instance()) {
        // Read through Instance: the facade may outlive this component.
        facade->SetRotationValidity([](AoDeviceType type) {
            auto* validator = Instance();
            // Without a validator the rotation is not restricted, whereas a device type other than
            // the two units is refused below.
            if (validator == nullptr) return true;
            if (type == AoDeviceType::Aom) return validator->IsRotationValidM();
            if (type == AoDeviceType::Aos) return validator->IsRotationValidS();
            return false;
        });
    }
}

DevicesRotationValidator::Proximity DevicesRotationValidator::ProximityOf(float angle) const {
    const float accuracy = _accuracy.Get();
    const float target = _targetRotation.Get();
    if (accuracy != ACCURACY_DISABLED) {
        if (_isTwoDimensional.Get()) {
            const auto [p, q] = MathUtils::CalculateRotationProximityTwoPoints(angle, target, PROXIMITY_BOUNDARY, accuracy);
            // Equal proximities count as Opposite, because the comparison is strict.
            return p > q ? Proximity{p, TargetType::Main} : Proximity{q, TargetType::Opposite};
        }
        return {MathUtils::CalculateRotationProximity(angle, target, PROXIMITY_BOUNDARY, accuracy), TargetType::Main};
    }
    // No target applies here, so the proximity is 1 or 0, and one blocking interval in either
    // array makes the product 0.
    float p = static_cast<float>(_measuredPointsBoundaries.Get()->CheckBoundaries(angle));
    if (!_unmeasurebleZones.IsEmpty()) p *= static_cast<float>(_unmeasurebleZones.CheckBoundaries(angle));
    return {p, TargetType::None};
}

float DevicesRotationValidator::GetAccuracy(MeasurementMethodType method, bool isLive) {
    if (method == MeasurementMethodType::Oclock) return ACCURACY;
    return isLive ? LIVE_ACCURACY : ACCURACY_DISABLED;
}

void DevicesRotationValidator::ClearAccuracy(MeasurementMethodType method, bool isLive) {
    const float accuracy = GetAccuracy(method, isLive);
    _accuracy.Set(accuracy);
    _bubbleLevelMode = isLive || accuracy > ACCURACY ? BubbleLevelMode::Relative : BubbleLevelMode::Target;
}

void DevicesRotationValidator::SetAreaForMeasure(float target, MeasurementMethodType method, bool isTwoDimensional,
                                                 int pointsCount, bool hasPermissibleBoundary) {
    platform::Batch([&] {
        const float accuracy = method == MeasurementMethodType::Oclock ? ACCURACY
                               : hasPermissibleBoundary                 ? LIVE_ACCURACY
                                                                        : ACCURACY_DISABLED;
        _accuracy.Set(accuracy);
        _bubbleLevelMode =
            hasPermissibleBoundary || accuracy > ACCURACY ? BubbleLevelMode::Relative : BubbleLevelMode::Target;
        _isTwoDimensional.Set(isTwoDimensional);
        _targetRotation.Set(target);
        // Leaves the lambda before the intervals are touched, as they have no say while an
        // accuracy is set.
        if (hasPermissibleBoundary) return;

        auto& measured = *_measuredPointsBoundaries.Peek();
        const bool cleared = measured.RemoveClearedPoints(pointsCount);
        // A removal means the count went down, so the current angle is not a new measured point
        // and must not be blocked.
        if (pointsCount == 0 || cleared) return;

        const float aomAngle = UnitAngle(true);
        switch (method) {
            case MeasurementMethodType::Oclock:
            case MeasurementMethodType::MirelSpin:
                break;
            case MeasurementMethodType::MirelAngle:
            case MeasurementMethodType::MirelPoints:
                // For these methods target is the half length of the blocked interval, not an
                // angle to reach: a unit at 90 with a target of 15 blocks 75 to 105.
                measured.AddSectorBounadries(aomAngle, target);
                break;
            case MeasurementMethodType::MirelSector:
                // The interval is centred on the value AngleToSector returns instead of the unit's
                // own angle; without a sector nothing is blocked.
                if (auto sector = MirelSectorMethod::AngleToSector(aomAngle)) {
                    measured.AddSectorBounadries(static_cast<float>(*sector), target);
                }
                break;
            default:
                throw std::logic_error("SetAreaForMeasure: method not implemented");
        }
    });
}

void DevicesRotationValidator::ReinitializeBoundariesArray(int pointsCount) {
    // Swaps in a new array, so the intervals of the points measured so far are gone.
    _measuredPointsBoundaries.Set(std::make_shared<AtomFixedPointsBoundariesArray>(pointsCount));
}

void DevicesRotationValidator::AddUnmeasurebleZones(const std::vector<float>& angles, float sectorLength) {
    // The zones come with their full length while the intervals are built from the half: a length
    // of 30 reaches 15 to either side.
    _unmeasurebleZones.AddBounadriesFromArray(&angles, sectorLength / 2.0f);
}

void DevicesRotationValidator::RemoveUnmeasurebleZones() { _unmeasurebleZones.Clear(); }

std::pair<float, float> DevicesRotationValidator::GetBubbleLevels(float angleS, float angleM) const {
    // In relative mode S is the reference and stays at 0, while M shows its lead or lag. Otherwise
    // both are compared with the target, where half of ACCURACY past it reads 0.5 and anything
    // beyond ACCURACY stops at 1 or -1.
    if (_bubbleLevelMode == BubbleLevelMode::Relative) {
        const float d = FoldedDifference(angleS, angleM);
        return {0.0f, std::clamp(d / PERMISSIBLE_DIFFERENCE_ROTATION_S_AND_M, -1.0f, 1.0f)};
    }
    const float target = _targetRotation.Peek();
    return {std::clamp(FoldedDifference(target, angleS) / ACCURACY, -1.0f, 1.0f),
            std::clamp(FoldedDifference(target, angleM) / ACCURACY, -1.0f, 1.0f)};
}
