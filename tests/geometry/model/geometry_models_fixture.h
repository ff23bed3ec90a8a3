#pragma once
// The four geometry models on a fake frame clock, with a single-unit reading the test completes by
// hand (or at once, to fill a grid).
#include <chrono>
#include <initializer_list>
#include <vector>

#include "core/ao_result.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/model/tolerance_model.h"
#include "platform/core/fake_clock.h"
#include "platform/core/task.h"

namespace GeometryTesting {

using Reading = Libraries::AOResult<double>;

// Each call is one pending reading: complete it with Finish, report progress with Progress.
class FakeUnitReading {
public:
    Geometry::MeasurementModel::SingleUnitMeasurement Function() {
        return [this](Geometry::MeasurementModel::ReportProgress progress) {
            _progress.push_back(std::move(progress));
            _pending.emplace_back();
            return _pending.back().Task();
        };
    }
    int Calls() const { return static_cast<int>(_pending.size()); }
    void Progress(float convergence, int call = -1) { _progress[Index(call)](convergence); }
    void Finish(Reading reading, int call = -1) { _pending[Index(call)].TrySetResult(std::move(reading)); }

private:
    size_t Index(int call) const { return call < 0 ? _pending.size() - 1 : static_cast<size_t>(call); }
    std::vector<platform::TaskCompletionSource<Reading>> _pending;
    std::vector<Geometry::MeasurementModel::ReportProgress> _progress;
};

struct GeometryModels {
    platform::FakeClock clock;
    Geometry::SetupModel setup;
    Geometry::MeasurementModel measurement{setup};
    Geometry::ToleranceModel tolerance;
    Geometry::ResultModel result{setup, measurement, tolerance};

    // columns x rows, every spacing entered as given.
    void Grid(int columns, int rows, float spacing = 100.0f) {
        setup.SetHorizontalLength(columns);
        setup.SetVerticalLength(rows);
        for (int i = 0; i < 19; ++i) {
            setup.SetDimensionValue(Geometry::DimensionAxisType::Horizontal, i, spacing);
            setup.SetDimensionValue(Geometry::DimensionAxisType::Vertical, i, spacing);
        }
    }

    // Measures the given points (column, row, value) with a reading that completes at once.
    void MeasureAt(std::initializer_list<std::tuple<int, int, double>> values) {
        for (auto [column, row, value] : values) {
            measurement.SetSingleUnitMeasurement(
                [value](auto) { return platform::Task<Reading>::FromResult(Reading(value)); });
            measurement.SetCurrentPoint({column, row});
            auto task = measurement.Measure();
            (void)task;
        }
    }

    // Every point of the grid, row by row, from the list of heights.
    void MeasureAll(const std::vector<double>& heights) {
        const int columns = setup.HorizontalLength();
        for (size_t i = 0; i < heights.size(); ++i) {
            MeasureAt({{static_cast<int>(i) % columns, static_cast<int>(i) / columns, heights[i]}});
        }
    }

    // Runs frames, letting worker results arrive, until the condition holds.
    template <class Pred>
    bool Settle(Pred pred) {
        for (int i = 0; i < 1000 && !pred(); ++i) {
            clock.Loop().WaitForPosted(std::chrono::milliseconds(20));
            clock.Tick();
        }
        return pred();
    }
    template <class T>
    bool Finish(const platform::Task<T>& task) {
        return Settle([&] { return task.IsCompleted(); });
    }
};

}  // namespace GeometryTesting
