#pragma once
// One tolerance: offset and angularity limits at two grades. Angularity limits are stored per
// 100 mm (per inch in inch units) and read scaled to the coupling diameter of the job.
#include <cstdint>
#include <string>

#include "core/storage/fields.h"

namespace Models {

class Tolerance {
public:
    Tolerance() = default;
    // Raw per-100-mm (per-inch) angularities; an empty id is replaced by a new one.
    Tolerance(std::string name, float rpm, float acceptableOffset, float acceptableFissure, float excellentOffset,
              float excellentFissure, std::string id, int32_t minRpm, int32_t maxRpm);

    std::string Id;
    std::string Name;
    // Speed the tolerance was made for; 0 in the built-in table.
    float Rpm = 0.0f;
    // Speed band of a built-in tolerance, inclusive; 0 otherwise.
    int32_t MinRpm = 0;
    int32_t MaxRpm = 0;
    float AcceptableOffset = 0.0f;
    float ExcellentOffset = 0.0f;

    // Scaled to the coupling diameter, so that they compare with the angularities of a result.
    float AcceptableFissure() const;
    float ExcellentFissure() const;
    void SetAcceptableFissure(float perHundred) { _acceptableFissure = perHundred; }
    void SetExcellentFissure(float perHundred) { _excellentFissure = perHundred; }
    // As stored, per 100 mm (per inch).
    float RawAcceptableFissure() const { return _acceptableFissure; }
    float RawExcellentFissure() const { return _excellentFissure; }

    bool operator==(const Tolerance&) const = default;

    // Limits a user may give: each above 0 and within what the units can measure (the detector
    // reads 14 mm either side of its centre), the acceptable ones no tighter than the excellent.
    enum class LimitsCheck { Ok, NotPositive, TooLarge, Unordered };
    static constexpr float MAX_OFFSET_MM = 14.0f;
    static constexpr float MAX_OFFSET_MILS = 551.0f;
    static constexpr float MAX_FISSURE_MM_PER_100MM = 14.0f;
    static constexpr float MAX_FISSURE_MILS_PER_INCH = 140.0f;
    // Offsets in mm (mils in inch units), angularities as stored, per 100 mm (per inch).
    static LimitsCheck CheckLimits(float acceptableOffset, float acceptableFissure, float excellentOffset,
                                   float excellentFissure, bool inchUnits);

private:
    float _acceptableFissure = 0.0f;
    float _excellentFissure = 0.0f;

public:
    // The stored keys: the angularities as stored, per 100 mm (per inch).
    AO_FIELDS(Id, Name, Rpm, MinRpm, MaxRpm, AcceptableOffset, ExcellentOffset, _acceptableFissure, _excellentFissure)
};

}  // namespace Models
