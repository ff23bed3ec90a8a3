#pragma once
// The misalignment while the movable machine is moved, without a new measurement: the units stay
// at one angle, and each new pair of readings is compared with the sines fitted in the last
// measurement. One plane is followed at a time; the displacement read in one plane is fixed when
// the user turns to the other, so the live result keeps both.
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "alignment/math/arvix_optic_algorithms.h"
#include "alignment/math/equipment_parameters.h"
#include "alignment/math/measurement_result.h"
#include "alignment/math/measurement_result_calculation.h"
#include "alignment/math/measurement_vector.h"
#include "alignment/math/projection_of_measurement.h"
#include "core/ao_option.h"
#include "core/ao_result.h"
#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/unit_measurement.h"
#include "platform/core/cancellation.h"
#include "platform/core/task.h"

namespace ArvixOpticAlgorithms {

class LiveAlignment {
public:
    static constexpr const char* FAILURE_NAME = "LiveAlignment";
    // Readings this close to the angles where the divisor vanishes give no result, degrees.
    static constexpr float EXCLUDED_ANGLE = 1.0f;
    // Shifts up to this, mm, are read as no movement.
    static constexpr double DEAD_BAND = 0.003;
    static constexpr int BUFFER_CAPACITY = 100;
    static constexpr int FILL_DURATION_MS = 3000;

    // Horizontal: the units stand near 3 or 9 o'clock; Vertical: near 12 or 6 o'clock.
    enum class LiveAlignmentMode : int32_t { Horizontal = 0, Vertical = 1 };

    // (AOM, AOS), mm.
    using ShiftPair = std::pair<double, double>;
    // (AOM angle, AOS angle), degrees.
    using AnglePair = std::pair<double, double>;
    using DevicePair = std::pair<ArvixOpticDevice, ArvixOpticDevice>;
    // A unit's reading: the inclinometer pair and the laser value (Center / 1000, mm).
    using ReadingPair = std::pair<UnitMeasurement, UnitMeasurement>;
    // A unit's live shift together with the unit it belongs to.
    using UnitShift = std::pair<AoDeviceType, double>;
    // No option: no result at this angle. A failure: the readings, the fitted sines or the fixed
    // shifts give a value that is not a finite number.
    using LiveResult = Libraries::AOResult<Libraries::AOOption<MeasurementResult>>;

    LiveAlignment(const Projections& projections, EquipmentParameters parameters, Units units);

    // Throws for an unsupported unit system or mode (the task ends with the exception).
    platform::Task<LiveResult> CalculateLiveResult(DevicePair devices, ReadingPair newMeasure, VectorPair vectors,
                                                   LiveAlignmentMode position);

    // Throws std::logic_error for a unit type other than Aom or Aos.
    platform::Task<UnitShift> AddUnitMeasure(ArvixOpticDevice device, UnitMeasurement newMeasure,
                                             MeasurementVector vector, LiveAlignmentMode position);

    // Throws std::logic_error for an unknown mode.
    double RecalculateCircle(const ArvixOpticDevice& device, const MeasurementVector& vector,
                             const UnitMeasurement& unitMeasure, LiveAlignmentMode position,
                             double otherAxisFixedShift) const;

    const Projections& RecalulateProjections(const ShiftPair& shifts, const ShiftPair& otherShifts,
                                             LiveAlignmentMode liveAlignmentMode);

    // Collects the live shifts and angles of the readings of the next 3 s (and at least one), the
    // first entry of the shifts being the pair about to be replaced. The lists themselves are
    // handed back; the token only ends a wait whose readings never come.
    platform::Task<std::pair<std::vector<ShiftPair>*, std::vector<AnglePair>*>> FillAndGetDataBuffer(
        LiveAlignmentMode nextPosition, platform::CancellationToken token = {});

    // The four fixed shifts: X of AOM, X of AOS, Y of AOM, Y of AOS. A pair that is not finite is
    // not taken (it would reach the stored job); the shifts stay as they were.
    const std::array<double, 4>& SetShift(LiveAlignmentMode nextPosition, ShiftPair newShift);
    const std::array<double, 4>& Fix(LiveAlignmentMode nextPosition);
    // Exactly four finite values, else nothing changes (an absent array reads as empty).
    void SetBothShifts(std::span<const double> shifts);

    const ShiftPair& FixedShiftX() const { return _fixedShiftX; }
    const ShiftPair& FixedShiftY() const { return _fixedShiftY; }
    const ShiftPair& SortedShifts() const { return _sortedShifts; }
    bool IsFilling() const { return _fillBuffers; }

private:
    const ShiftPair& OtherAxisShift(LiveAlignmentMode mode) const;

    ShiftPair _fixedShiftY{0.0, 0.0};
    ShiftPair _fixedShiftX{0.0, 0.0};
    Projections _projections;
    EquipmentParameters _equipmentParameters;
    Units _units;
    bool _fillBuffers = false;
    std::vector<ShiftPair> _shiftsBuffer;
    std::vector<AnglePair> _angles;
    std::array<double, 4> _allShifts{0.0, 0.0, 0.0, 0.0};
    ShiftPair _sortedShifts{0.0, 0.0};
    Projections _tmpProjections;
};

}  // namespace ArvixOpticAlgorithms
