/*
 * Builds tolerances, scales their angularity limits for reading and checks limits before use. The
 * raw angularities stay as given, and the scaling happens on each read, so a tolerance need not be
 * rebuilt when the setup changes.
 */
#include "alignment/models/tolerance.h"

#include <cmath>

#include "alignment/models/guid.h"
#include "alignment/models/measurement_setup.h"

namespace Models {

Tolerance::Tolerance(std::string name, float rpm, float acceptableOffset, float acceptableFissure, float excellentOffset,
                     float excellentFissure, std::string id, int32_t minRpm, int32_t maxRpm)
    : Id(id.empty() ? NewGuidText() : std::move(id)),
      Name(std::move(name)),
      Rpm(rpm),
      MinRpm(minRpm),
      MaxRpm(maxRpm),
      AcceptableOffset(acceptableOffset),
      ExcellentOffset(excellentOffset),
      _acceptableFissure(acceptableFissure),
      _excellentFissure(excellentFissure) {}

float Tolerance::AcceptableFissure() const { return static_cast<float>(MeasurementSetup::RecalcFissure(_acceptableFissure)); }

float Tolerance::ExcellentFissure() const { return static_cast<float>(MeasurementSetup::RecalcFissure(_excellentFissure)); }

Tolerance::LimitsCheck Tolerance::CheckLimits(float acceptableOffset, float acceptableFissure, float excellentOffset,
                                              float excellentFissure, bool inchUnits) {
    const float offsets[] = {acceptableOffset, excellentOffset};
    const float fissures[] = {acceptableFissure, excellentFissure};
    for (float v : offsets) {
        // Infinity would pass the comparison with 0, so it is caught here and reported as
        // NotPositive, not TooLarge. NaN ends here too.
        if (!std::isfinite(v) || !(v > 0.0f)) return LimitsCheck::NotPositive;
    }
    for (float v : fissures) {
        if (!std::isfinite(v) || !(v > 0.0f)) return LimitsCheck::NotPositive;
    }
    const float maxOffset = inchUnits ? MAX_OFFSET_MILS : MAX_OFFSET_MM;
    const float maxFissure = inchUnits ? MAX_FISSURE_MILS_PER_INCH : MAX_FISSURE_MM_PER_100MM;
    for (float v : offsets) {
        if (v > maxOffset) return LimitsCheck::TooLarge;
    }
    for (float v : fissures) {
        if (v > maxFissure) return LimitsCheck::TooLarge;
    }
    // Equal grades are accepted. Acceptable 0.1 with excellent 0.2 is Unordered, and one bad pair
    // is enough, be it the offsets or the angularities.
    if (acceptableOffset < excellentOffset || acceptableFissure < excellentFissure) return LimitsCheck::Unordered;
    return LimitsCheck::Ok;
}

}  // namespace Models
