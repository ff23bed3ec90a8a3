/*
 * Tracks the lowest and highest laser reading since construction and scales their difference by a
 * coefficient worked out once from the machine dimensions.
 */
#include "alignment/math/soft_foot_algorithm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/failure.h"

namespace ArvixOpticAlgorithms {

SoftFootAlgorithm::SoftFootAlgorithm(const EquipmentParameters& parameters) {
    const auto& base = std::get<0>(parameters.Dimensions);
    const auto& feet = std::get<1>(parameters.Dimensions);
    if (feet.empty() || base.size() < 2) {
        throw std::invalid_argument("SoftFootAlgorithm: feet or base dimensions missing");
    }
    const double last = feet.back();
    // A last foot distance of 600, a first of 200 and base[1] of 100 give 600 / (300 + 200 - 100)
    // = 1.5. A zero denominator does not throw here; the coefficient turns infinite and
    // AddLaserValueAndRecalculate reports it.
    _softFootCoefficient = last / (0.5 * last + feet.front() - base[1]);
}

Libraries::AOResult<double> SoftFootAlgorithm::AddLaserValueAndRecalculate(double laserValue) {
    _minValue = std::min(laserValue, _minValue);
    _maxValue = std::max(laserValue, _maxValue);
    const double value = (_maxValue - _minValue) * _softFootCoefficient;
    if (!std::isfinite(value)) {
        return Libraries::MakeFailure(FAILURE_NAME,
                                      "The soft-foot value is not a finite number; check the machine dimensions.",
                                      Libraries::FailureType::Warning);
    }
    return value;
}

}  // namespace ArvixOpticAlgorithms
