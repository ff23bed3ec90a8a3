#pragma once
// Whether the two units stand where the measurement wants them: close enough to a target angle,
// or, without a target, away from the angles already measured and from the forbidden zones.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "alignment/models/measurement_method_type.h"
#include "core/model/reactive_model_behaviour.h"
#include "platform/core/reactive.h"

enum class TargetType : int32_t { Main = 0, Opposite = 1, None = 2 };

// A fixed number of optional angular intervals (start, end) in degrees; an interval whose start
// lies above its end wraps past 360. Slots fill from the front; the first empty one ends the
// filled part. Readers are tracked, so validity follows every change.
class AtomFixedPointsBoundariesArray {
public:
    using Interval = std::pair<float, float>;
    using Slot = std::optional<Interval>;

    explicit AtomFixedPointsBoundariesArray(int length) : _arr(std::vector<Slot>(length > 0 ? length : 0)) {}

    int Length() const { return static_cast<int>(_arr.Peek().size()); }
    void AddSectorBounadries(float angle, float sectorHalfLength);
    bool AddBounadriesFromArray(const std::vector<float>* angles, float sectorHalfLength);
    // 0 inside a filled interval (ends included), else 1.
    int CheckBoundaries(float angle) const;
    bool RemoveClearedPoints(int pointsCount);
    bool IsEmpty() const;
    void Clear();
    const std::vector<Slot>& Slots() const { return _arr.Get(); }

private:
    platform::Observable<std::vector<Slot>> _arr;
};

class DevicesRotationValidator : public Libraries::ReactiveModelBehaviour {
public:
    enum class BubbleLevelMode : int32_t { Target = 0, Relative = 1 };
    using Proximity = std::pair<float, TargetType>;

    static constexpr float ACCURACY = 3.0f;
    static constexpr float LIVE_ACCURACY = 35.0f;
    static constexpr float ACCURACY_DISABLED = 360.0f;
    static constexpr float PROXIMITY_BOUNDARY = 60.0f;
    static constexpr float PERMISSIBLE_DIFFERENCE_ROTATION_S_AND_M = 1.5f;

    DevicesRotationValidator();
    ~DevicesRotationValidator() override;

    static DevicesRotationValidator* Instance() { return _instance.Get(); }
    // Becomes the instance and tells the unit facade, when there is one, which rotations are valid.
    void Initialize() override;
    // Tells the unit facade to ask the live validator; the measurement calls it too, for a facade
    // that starts after the validator.
    static void PlugIntoUnits();

    float TargetRotation() const { return _targetRotation.Get(); }
    void SetTargetRotation(float value) { _targetRotation.Set(value); }
    float Accuracy() const { return _accuracy.Get(); }
    void SetAccuracy(float value) { _accuracy.Set(value); }
    bool IsTwoDimensional() const { return _isTwoDimensional.Get(); }
    void SetIsTwoDimensional(bool value) { _isTwoDimensional.Set(value); }
    BubbleLevelMode GetBubbleLevelMode() const { return _bubbleLevelMode; }

    Proximity ProximityTargetRotationS() const { return _proximityS.Get(); }
    Proximity ProximityTargetRotationM() const { return _proximityM.Get(); }
    bool IsRotationValidS() const { return _proximityS.Get().first == 1.0f; }
    bool IsRotationValidM() const { return _proximityM.Get().first == 1.0f; }
    bool IsRotationValidSM() const { return IsRotationValidS() && IsRotationValidM(); }
    bool IsRotationDifferenceValid() const { return _isRotationDifferenceValid.Get(); }
    bool IsRotationValid() const { return IsRotationValidSM() && IsRotationDifferenceValid(); }

    void SetAreaForMeasure(float target, MeasurementMethodType method, bool isTwoDimensional, int pointsCount,
                           bool hasPermissibleBoundary);
    void ClearAccuracy(MeasurementMethodType method, bool isLive);
    static float GetAccuracy(MeasurementMethodType method, bool isLive);
    void ReinitializeBoundariesArray(int pointsCount);
    void AddUnmeasurebleZones(const std::vector<float>& angles, float sectorLength);
    void RemoveUnmeasurebleZones();
    // (level of AOS, level of AOM), each in [-1, 1].
    std::pair<float, float> GetBubbleLevels(float angleS, float angleM) const;

    const AtomFixedPointsBoundariesArray& MeasuredPointsBoundaries() const { return *_measuredPointsBoundaries.Get(); }
    const AtomFixedPointsBoundariesArray& UnmeasurebleZones() const { return _unmeasurebleZones; }

private:
    Proximity ProximityOf(float angle) const;

    static Libraries::ModelInstance<DevicesRotationValidator> _instance;
    platform::Observable<float> _targetRotation{0.0f};
    platform::Observable<float> _accuracy{ACCURACY};
    platform::Observable<bool> _isTwoDimensional{false};
    BubbleLevelMode _bubbleLevelMode = BubbleLevelMode::Target;
    // Replaced as a whole, so readers follow the replacement too.
    platform::Observable<std::shared_ptr<AtomFixedPointsBoundariesArray>> _measuredPointsBoundaries{
        std::make_shared<AtomFixedPointsBoundariesArray>(5)};
    AtomFixedPointsBoundariesArray _unmeasurebleZones{8};
    platform::Computed<Proximity> _proximityS;
    platform::Computed<Proximity> _proximityM;
    platform::Computed<bool> _isRotationDifferenceValid;
};
