/*
 * Runs single readings and keeps their values in the fixed grid. Measure fixes the target point,
 * raises the progress, awaits the unit's reading, passes a good value to Store and sets the
 * progress back to 0. That progress is also the busy flag that keeps a second reading out. Store
 * changes the grid in place, reports the change and then raises OnPointMeasured. Result
 * availability is computed from the count of measured cells inside the current grid.
 */
#include "geometry/model/measurement_model.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/log.h"

namespace Geometry {

namespace {
constexpr const char* LOG_CATEGORY = "geometry.model.measurement";

// Keeps loops inside the fixed array whatever the setup holds: a negative length gives no cells,
// one above MAX_LENGTH stops at the array's edge.
int Clamped(int length) { return std::clamp(length, 0, SetupModel::MAX_LENGTH); }
}  // namespace

MeasurementModel::MeasurementModel(SetupModel& setup)
    : _setup(setup), _isResultAvailable([this] {
          const int required = _setup.IsStraightnessMode() ? 2 : 3;
          return CountMeasured() >= required;
      }) {}

int MeasurementModel::CountMeasured() const {
    // Goes through the accessor that reports the read, so the computed availability can follow
    // grid changes. SetFirstUnMeasuredPoint uses Peek and reports none.
    const Grid& grid = MeasurementPoints();
    const int rows = Clamped(_setup.VerticalLength());
    const int columns = Clamped(_setup.HorizontalLength());
    int count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (grid[r][c].has_value()) ++count;
        }
    }
    return count;
}

void MeasurementModel::SetFirstUnMeasuredPoint() {
    const Grid& grid = _measurementPoints.Peek();
    const int rows = Clamped(_setup.VerticalLength());
    const int columns = Clamped(_setup.HorizontalLength());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!grid[r][c].has_value()) {
                // Column comes first in a GridPoint, whereas the grid is indexed by row first.
                SetCurrentPoint({c, r});
                return;
            }
        }
    }
    SetCurrentPoint({0, 0});
}

platform::Task<void> MeasurementModel::Measure() {
    if (_measuringProgress.Peek() > 0) co_return;
    // The point is fixed now: a tap or a measure-all run that moves the current point while the
    // reading runs must not send the reading elsewhere.
    const GridPoint target = _currentMeasurementPoint.Peek();
    // Set before the reading starts, so a further Measure call made while this one is suspended
    // returns at once.
    _measuringProgress.Set(START_PROGRESS);
    const auto alive = AliveToken();

    std::optional<Libraries::AOResult<double>> result;
    platform::Task<Libraries::AOResult<double>> reading;
    const ReportProgress progress = [this, alive](float convergence) {
        // The token is tested before any member is touched, as a report may arrive after the model
        // is gone. Zero, negative and NaN values are dropped, because a progress of 0 would mark
        // the model idle during a reading.
        if (alive.expired() || !(convergence > 0)) return;
        // A report arriving after the reading has ended finds 0 here and cannot make the model
        // look busy again.
        if (_measuringProgress.Peek() > 0) _measuringProgress.Set(std::min(convergence, 1.0f));
    };
    // Started outside the co_await: an exception thrown while starting must not unwind through it.
    try {
        if (_singleUnitMeasurement) reading = _singleUnitMeasurement(progress);
    } catch (const std::exception& e) {
        result.emplace(Libraries::MakeFailure("MeasurementModel", std::string("Reading failed: ") + e.what()));
    }
    if (!result && !reading.IsValid()) {
        result.emplace(Libraries::MakeFailure("MeasurementModel", "No unit measurement is available"));
    }
    if (!result) {
        try {
            result.emplace(co_await reading);
        } catch (const std::exception& e) {
            result.emplace(Libraries::MakeFailure("MeasurementModel", std::string("Reading failed: ") + e.what()));
        }
    }
    // The model may have been destroyed during the await, so no member may be used before this
    // test.
    if (alive.expired()) co_return;

    double value = 0.0;
    Libraries::FailurePtr failure;
    if (result->TryPick(value, failure)) {
        Store(target, static_cast<float>(value));
    } else {
        Libraries::Log::Error(LOG_CATEGORY, Libraries::Failure::ToFailureString(failure, __LINE__, "Measure"));
    }
    // Reached after success and failure alike, so a failed reading does not block the next one.
    _measuringProgress.Set(0.0f);
}

void MeasurementModel::Store(GridPoint point, float value) {
    // Rejects the default point (-1, -1) and guards the array bounds on its own, since the setup
    // lengths tested next are not clamped here.
    if (point.Column < 0 || point.Row < 0 || point.Column >= SetupModel::MAX_LENGTH ||
        point.Row >= SetupModel::MAX_LENGTH) {
        return;
    }
    // The grid shrank while the reading ran: the point is no longer part of it.
    if (point.Column >= _setup.HorizontalLength() || point.Row >= _setup.VerticalLength()) {
        Libraries::Log::Warning(LOG_CATEGORY, "Reading dropped: point (" + std::to_string(point.Column) + ", " +
                                                  std::to_string(point.Row) + ") is outside the grid");
        return;
    }
    _measurementPoints.Edit()[point.Row][point.Column] = value;
    _measurementPoints.MarkChanged();
    OnPointMeasured.Invoke(point.Column, point.Row, value);
}

}  // namespace Geometry
