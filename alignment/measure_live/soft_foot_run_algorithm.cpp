/*
 * Adapts the soft-foot calculator to the interface of the device run. The constructor turns a
 * rejected setup into a stored failure, which later replaces every result, and InstallFactory
 * makes the device command build these adapters.
 */
#include "alignment/measure_live/soft_foot_run_algorithm.h"

#include <stdexcept>

namespace Models {

SoftFootRunAlgorithm::SoftFootRunAlgorithm(const EquipmentParameters& parameters) {
    try {
        // Only std::invalid_argument is converted; other exceptions leave the constructor. After a
        // conversion _algorithm stays null, which is the mark that AddLaserValueAndRecalculate
        // tests.
        _algorithm = std::make_unique<ArvixOpticAlgorithms::SoftFootAlgorithm>(parameters);
    } catch (const std::invalid_argument& e) {
        _failure = Libraries::MakeFailure(ArvixOpticAlgorithms::SoftFootAlgorithm::FAILURE_NAME, e.what(),
                                          Libraries::FailureType::Warning);
    }
}

Libraries::AOResult<double> SoftFootRunAlgorithm::AddLaserValueAndRecalculate(double laserValue) {
    if (!_algorithm) return _failure;
    return _algorithm->AddLaserValueAndRecalculate(laserValue);
}

void SoftFootRunAlgorithm::InstallFactory() {
    using Command = DeviceUnits::DevicesService::MeasureSoftFootCommand;
    // A factory already in place wins, so repeated calls change nothing.
    if (Command::Factory()) return;
    Command::SetAlgorithmFactory([](const EquipmentParameters& parameters) -> std::shared_ptr<DeviceUnits::ISoftFootAlgorithm> {
        return std::make_shared<SoftFootRunAlgorithm>(parameters);
    });
}

}  // namespace Models
