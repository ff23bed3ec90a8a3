#include "geometry/units/filtered_unit_measurement.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "alignment/math/fast_filter.h"
#include "core/failure.h"
#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/mock_devices.h"
#include "device/vocab/ao_device_type.h"
#include "device/vocab/unit_measurement.h"
#include "platform/core/awaitables.h"

namespace Geometry {

using DeviceUnits::DevicesService;
using Libraries::FailurePtr;

namespace {

// The command reports the zero reading while the filter has no point yet.
bool HasFilteredValue(const UnitMeasurement& reading) { return !(reading == UnitMeasurement{}); }

bool OutsideZeroZone(double angle) {
    return angle > FilteredUnitMeasurement::ZERO_ZONE_DEG && angle < 360.0 - FilteredUnitMeasurement::ZERO_ZONE_DEG;
}

bool UnitsSimulated() {
    auto* devices = DeviceUnits::Devices::Instance();
    return devices != nullptr && devices->IsManual();
}

}  // namespace

void FilteredUnitMeasurement::Install(MeasurementModel& model) {
    FilterPair filters{std::make_shared<ArvixOpticAlgorithms::FastFilter>(FILTER_PRECISION),
                       std::make_shared<ArvixOpticAlgorithms::FastFilter>(FILTER_PRECISION)};
    // Not a coroutine itself: the run keeps its own copies, so replacing the model's function
    // while a reading runs leaves that reading intact.
    model.SetSingleUnitMeasurement(
        [filters](ReportProgress progress) { return MeasureCurrentUnit(filters, std::move(progress)); });
}

platform::Task<Libraries::AOResult<double>> FilteredUnitMeasurement::MeasureCurrentUnit(FilterPair filters,
                                                                                        ReportProgress progress) {
    auto* devices = DeviceUnits::Devices::Instance();
    if (devices == nullptr) {
        co_return Libraries::MakeFailure("FilteredUnitMeasurement", "The unit facade is not initialised");
    }
    // Only the movable unit gets a new height: a simulated stationary unit in use keeps its own.
    if (devices->IsManual() && devices->MockDevices() != nullptr) {
        devices->MockDevices()->SetRandomLaserValue(AoDeviceType::Aom, DEMO_LASER_MIN_MM, DEMO_LASER_MAX_MM);
    }
    // Without a single unit the command would measure both units and then refuse its single result.
    Models::Device* device = devices->CurrentDevice;
    if (device == nullptr) {
        co_return Libraries::MakeFailure("FilteredUnitMeasurement", "No single unit is chosen to measure with");
    }

    auto run = MeasureWithFilter(*device, std::move(filters), std::move(progress));
    auto result = co_await run;
    Command::SingleValue value;
    FailurePtr failure;
    if (!result.TryPick(value, failure)) co_return failure;
    co_return std::get<0>(value).LaserValue;
}

platform::Task<FilteredUnitMeasurement::Command::SingleResult> FilteredUnitMeasurement::MeasureWithFilter(
    Models::Device& device, FilterPair filters, ReportProgress progress) {
    if (!filters.first || !filters.second) throw std::invalid_argument("A filtered reading needs a filter for each unit");
    auto command = std::make_shared<Command>(&device, false);
    command->filtrationAlgorithms = filters;
    filters.first->Clear();
    filters.second->Clear();

    const int64_t start = DevicesService::Now();
    Models::Device* unit = &device;
    // Named, not temporaries of the awaiting expression: GCC 12 destroys those twice.
    DeviceLink::CommandsExecutionLoop::PassHandler onPass =
        [command, unit, progress, start](DeviceLink::IExecutableCommand& executed) {
        bool proceed = true;
        if (auto* measured = dynamic_cast<Command*>(&executed)) {
            Command::SingleValue value;
            FailurePtr failure;
            if (measured->GetCommandResultSingle().TryPick(value, failure)) {
                if (measured->ConvergenceCoefficient != 0.0 && progress) {
                    progress(static_cast<float>(measured->ConvergenceCoefficient));
                }
                const UnitMeasurement& reading = std::get<0>(value);
                // The simulated heads turn freely; a real unit must stay at its zero position.
                if (!UnitsSimulated() && HasFilteredValue(reading) &&
                    OutsideZeroZone(reading.Angle(unit->ToAODevice()))) {
                    proceed = false;
                }
            } else {
                Libraries::Log::Warning(LOG_CATEGORY,
                                        Libraries::Failure::ToFailureString(failure, __LINE__, "MeasureWithFilter"));
                if (DeviceLink::IsConnectionError(failure)) proceed = false;
            }
            if (measured->ConvergenceCoefficient >= 1.0) proceed = false;
            if (DevicesService::Now() - start >= TIME_LIMIT_MS) proceed = false;
        }
        command->ClearCoefficient();
        return proceed;
    };
    auto run = DeviceLink::CommandsExecutionLoop::Instance().RunCommandPasses(command, onPass);
    co_await run;
    co_return command->GetCommandResultSingle();
}

}  // namespace Geometry
