#pragma once
// The soft-foot calculator behind the interface that the unit operations' soft-foot run takes.
#include <memory>

#include "alignment/math/equipment_parameters.h"
#include "alignment/math/soft_foot_algorithm.h"
#include "core/failure.h"
#include "device/units/facade/measure_soft_foot_command.h"

namespace Models {

class SoftFootRunAlgorithm : public DeviceUnits::ISoftFootAlgorithm {
public:
    // A setup without the dimensions the coefficient needs gives an algorithm that answers that
    // warning for every reading, so the run ends as a failed reading instead of an exception.
    explicit SoftFootRunAlgorithm(const EquipmentParameters& parameters);

    Libraries::AOResult<double> AddLaserValueAndRecalculate(double laserValue) override;

    // Installs the factory of these for the soft-foot runs when none is installed yet.
    static void InstallFactory();

private:
    std::unique_ptr<ArvixOpticAlgorithms::SoftFootAlgorithm> _algorithm;
    Libraries::FailurePtr _failure;
};

}  // namespace Models
