#pragma once
// The one-time command of the soft-foot run: measures the AOM unit and reports the spread of its
// laser readings, scaled by the machine geometry, as the loosened foot's soft-foot value.
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>

#include "alignment/math/equipment_parameters.h"
#include "core/ao_result.h"
#include "device/link/transport/i_command_with_result.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"

namespace DeviceUnits {

// The running minimum and maximum of one foot's readings and the geometry coefficient; the
// alignment maths provide it.
class ISoftFootAlgorithm {
public:
    virtual ~ISoftFootAlgorithm() = default;
    // Takes one reading in and returns (maximum - minimum) x coefficient, or why there is no value.
    virtual Libraries::AOResult<double> AddLaserValueAndRecalculate(double laserValue) = 0;
};

class DevicesService::MeasureSoftFootCommand : public DeviceLink::IExecutableCommand,
                                               public DeviceLink::ICommandWithResult<float> {
public:
    using Command = std::function<platform::Task<UnitResult<MeasureValue>>(
        Models::Device&, DeviceLink::MeasureSettings, uint32_t, bool, bool, bool)>;
    // One algorithm per foot, made from the machine geometry of the job.
    using AlgorithmFactory = std::function<std::shared_ptr<ISoftFootAlgorithm>(const EquipmentParameters&)>;
    // (value in the units of the reading's Center, accumulation time, recalculated).
    using Reading = Libraries::AOResult<std::tuple<float, uint32_t, bool>>;

    explicit MeasureSoftFootCommand(std::shared_ptr<ISoftFootAlgorithm> algorithm);

    platform::Task<void> Execute() override;
    Libraries::AOResult<float> GetCommandResult() override { return _result; }

    static void SetAlgorithmFactory(AlgorithmFactory factory);
    static const AlgorithmFactory& Factory();

    // Time for the next measurement: the time the unit used last.
    uint32_t accumulationTime = 1;

private:
    static platform::Task<Reading> MeasureSoftFoot(platform::Task<UnitResult<MeasureValue>> measureCommand,
                                                   std::shared_ptr<ISoftFootAlgorithm> softFootAlgorithm);

    std::shared_ptr<ISoftFootAlgorithm> softFoot;
    Libraries::AOResult<float> _result;
};

}  // namespace DeviceUnits
