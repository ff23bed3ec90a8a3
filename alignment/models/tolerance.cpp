#include "alignment/models/tolerance.h"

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

}  // namespace Models
