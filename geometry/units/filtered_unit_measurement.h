#pragma once
// The geometry grid's reading: one filtered measurement of the single unit in use, fed to the
// measurement model. It runs one-time commands through the command loop until the point filter
// settles, the unit is turned away from its zero position, the link is lost, 15 s have passed or
// the loop hands nothing back; the screen's repeated commands stay paused meanwhile.
#include <cstdint>

#include "core/ao_result.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/measure_with_custom_filter_command.h"
#include "geometry/model/measurement_model.h"
#include "platform/core/task.h"

namespace Models {
class Device;
}

namespace Geometry {

class FilteredUnitMeasurement {
public:
    using Command = DeviceUnits::DevicesService::MeasureWithCustomFilterCommand;
    using FilterPair = DeviceUnits::DevicesService::FilterPair;
    using ReportProgress = MeasurementModel::ReportProgress;

    static constexpr const char* LOG_CATEGORY = "geometry.units";
    // Decimals of the point filters (mm).
    static constexpr int FILTER_PRECISION = 2;
    // Each demo point gets its own height from this range (mm).
    static constexpr float DEMO_LASER_MIN_MM = -3.0f;
    static constexpr float DEMO_LASER_MAX_MM = 3.0f;
    static constexpr int64_t TIME_LIMIT_MS = 15000;
    // A unit turned further than this from its zero position (either way) ends the run.
    static constexpr double ZERO_ZONE_DEG = 3.0;

    FilteredUnitMeasurement() = delete;

    // Gives the model its reading of the unit in use (the facade's CurrentDevice). One pair of
    // point filters (AOM, AOS) serves every reading and is cleared at the start of each.
    static void Install(MeasurementModel& model);

    // One reading of the model: in demo mode first a new base laser value for the simulated AOM
    // unit, then the filtered run of the current unit; the laser value of its last reading, or the
    // failure that ended it.
    static platform::Task<Libraries::AOResult<double>> MeasureCurrentUnit(FilterPair filters, ReportProgress progress);

    // The filtered run of one unit: the command's single result at its end (the filter's latest
    // reading, the last failure, or the command's initial failure when it never ran).
    static platform::Task<Command::SingleResult> MeasureWithFilter(Models::Device& device, FilterPair filters,
                                                                   ReportProgress progress);
};

}  // namespace Geometry
