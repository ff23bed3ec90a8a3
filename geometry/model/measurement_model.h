#pragma once
// The measured heights of the grid, the point the next reading goes to and the progress of a
// running reading. The grid is allocated once, 20 x 20, and changed in place; cells outside the
// current grid keep their values and count again when the grid grows back over them.
#include <array>
#include <functional>
#include <optional>

#include "core/ao_result.h"
#include "core/model/reactive_model_behaviour.h"
#include "geometry/model/grid_point.h"
#include "geometry/model/in_place_observable.h"
#include "geometry/model/setup_model.h"
#include "platform/core/event.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"

namespace Geometry {

class MeasurementModel : public Libraries::ReactiveModelBehaviour {
public:
    static constexpr float START_PROGRESS = 0.01f;

    // [row][column]; absent = not measured.
    using Grid = std::array<std::array<std::optional<float>, SetupModel::MAX_LENGTH>, SetupModel::MAX_LENGTH>;

    // One filtered reading of the current unit: the laser value in mm, or the failure that ended the
    // run. The unit layer provides it (demo draws, command loop, point filters, angle guard) and
    // reports the point filter's convergence, above 0 up to 1, as the run goes.
    using ReportProgress = std::function<void(float convergence)>;
    using SingleUnitMeasurement = std::function<platform::Task<Libraries::AOResult<double>>(ReportProgress)>;

    explicit MeasurementModel(SetupModel& setup);

    static MeasurementModel* Instance() { return _instance.Get(); }
    void Initialize() override { _instance.Set(this); }

    void SetSingleUnitMeasurement(SingleUnitMeasurement measure) { _singleUnitMeasurement = std::move(measure); }

    // One reading, stored at the point that was current when it started. Refused (completes at once)
    // while another runs.
    platform::Task<void> Measure();
    // No range check: callers pass grid points.
    void SetCurrentPoint(GridPoint index) { _currentMeasurementPoint.Set(index); }
    // The first point without a value, row by row; (0, 0) when every point has one.
    void SetFirstUnMeasuredPoint();

    const Grid& MeasurementPoints() const { return _measurementPoints.Get(); }
    // 0 while idle; above 0 while a reading runs.
    float MeasuringProgress() const { return _measuringProgress.Get(); }
    GridPoint CurrentMeasurementPoint() const { return _currentMeasurementPoint.Get(); }
    // At least 2 (straightness) or 3 (flatness) points of the current grid have a value.
    bool IsResultAvailable() const { return _isResultAvailable.Get(); }

    // (column, row, value) after a value is stored.
    platform::Event<int, int, std::optional<float>> OnPointMeasured;

private:
    void Store(GridPoint point, float value);
    int CountMeasured() const;

    static inline Libraries::ModelInstance<MeasurementModel> _instance;

    SetupModel& _setup;
    SingleUnitMeasurement _singleUnitMeasurement;
    InPlaceObservable<Grid> _measurementPoints;
    platform::Observable<float> _measuringProgress{0.0f};
    platform::Observable<GridPoint> _currentMeasurementPoint{GridPoint{}};
    platform::Computed<bool> _isResultAvailable;
};

}  // namespace Geometry
