/*
 * Turns a snapshot of the models into a reference line or plane and the deviations from it, in two
 * halves joined by a coroutine. CalculateResult has Prepare copy settings, points and the manual
 * choice, sends the copy to a worker running CalculateWithAlgorithms, and then writes the outcome
 * back to the observables. A version counter and a per-calculation cancel flag keep an older
 * outcome from replacing a newer one. The manual base list lives beside the shown base points:
 * tapping seeds and edits it, Prepare snapshots it, and applying an automatic outcome clears it.
 */
#include "geometry/model/result_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/utils/math_utils.h"
#include "geometry/model/base_fit_algorithms.h"
#include "geometry/model/least_squares_fit.h"
#include "platform/core/awaitables.h"
#include "platform/core/cancellation.h"

namespace Geometry {

using Libraries::ArvixOpticAlgorithms::Geometry::BaseFitAlgorithms;
using Libraries::ArvixOpticAlgorithms::Geometry::LeastSquaresFit;
using Libraries::ArvixOpticAlgorithms::Geometry::LineFit;
using Libraries::ArvixOpticAlgorithms::Geometry::MsrPoint;
using Libraries::ArvixOpticAlgorithms::Geometry::PlaneFit;

namespace {

constexpr const char* LOG_CATEGORY = "geometry.model.result";

bool Contains(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// Residuals are taken from BaseValue and not from the coefficients, so finite coefficients alone
// are not enough to accept a fit.
bool ReferenceIsFinite(const ResultModel::Points& points) {
    for (const auto& p : points) {
        if (!std::isfinite(p.BaseValue)) return false;
    }
    return true;
}

// Every failure of an attempt (an exception or a non-finite reference) moves on to the next; only a
// cancellation goes through.
LineFit LineReference(ResultModel::Points& points) {
    if (points.size() >= 2) {
        try {
            const LineFit fit = BaseFitAlgorithms::ChangeLineBase(points);
            if (std::isfinite(fit.A) && std::isfinite(fit.C) && ReferenceIsFinite(points)) return fit;
        } catch (...) {
        }
        try {
            const LineFit fit = LeastSquaresFit::ApplyLineBaseLSM(points);
            if (std::isfinite(fit.A) && std::isfinite(fit.C) && ReferenceIsFinite(points)) return fit;
        } catch (...) {
        }
    }
    // Last resort is a level line through the mean: values 1, 2 and 6 give every point BaseValue 3
    // and the fit {0, 3}. With no points the mean stays 0, which avoids a division by zero.
    double mean = 0.0;
    if (!points.empty()) {
        double sum = 0.0;
        for (const auto& p : points) sum += p.Value;
        mean = sum / static_cast<double>(points.size());
    }
    for (auto& p : points) p.BaseValue = mean;
    return {0.0, mean};
}

PlaneFit PlaneReference(ResultModel::Points& points, const std::atomic<bool>* cancel) {
    if (points.size() >= 3) {
        try {
            const PlaneFit fit = BaseFitAlgorithms::ChangePlaneBase(points, cancel);
            if (std::isfinite(fit.A) && std::isfinite(fit.B) && std::isfinite(fit.C) && ReferenceIsFinite(points)) {
                return fit;
            }
        } catch (const platform::OperationCanceledException&) {
            // Must stand before the catch-all, which would otherwise take a cancellation for a
            // failed fit and carry on with the least squares attempt.
            throw;
        } catch (...) {
        }
        try {
            const PlaneFit fit = LeastSquaresFit::ApplyPlaneBaseLSM(points);
            if (std::isfinite(fit.A) && std::isfinite(fit.B) && std::isfinite(fit.C) && ReferenceIsFinite(points)) {
                return fit;
            }
        } catch (...) {
        }
    }
    // Reached with fewer than three points or after both plane attempts fail. The line becomes a
    // plane with B = 0, so the reference does not change along the second axis.
    const LineFit line = LineReference(points);
    return {line.A, 0.0, line.C};
}

}  // namespace

// Held through a shared pointer so that the lifetime callback can reach the current flag without
// capturing the model. Cancel is null until Prepare accepts a first calculation.
struct ResultModel::Running {
    std::shared_ptr<std::atomic<bool>> Cancel;
    void CancelCurrent() {
        if (Cancel) Cancel->store(true);
    }
};

// The computed result hides the raw one while too few points are measured but does not clear it,
// so it shows again once the measurement is sufficient.
ResultModel::ResultModel(SetupModel& setup, MeasurementModel& measurement, ToleranceModel& tolerance)
    : _setup(setup),
      _measurement(measurement),
      _tolerance(tolerance),
      _running(std::make_shared<Running>()),
      _result([this] { return _measurement.IsResultAvailable() ? _rawResult.Get() : ResultPtr{}; }),
      _requiredBasePointsCount([this] { return _setup.IsStraightnessMode() ? 2 : 3; }) {
    // A calculation still running when the model ends has nobody to apply it.
    Lifetime().Register([running = _running] { running->CancelCurrent(); });
}

ResultModel::~ResultModel() { _running->CancelCurrent(); }

platform::Task<bool> ResultModel::CalculateResultForCurrentMeasurements() {
    if (!_measurement.IsResultAvailable()) co_return false;
    // The token is taken before the wait because the model may be destroyed during it; no member
    // may be touched afterwards until the token has been checked.
    const auto alive = AliveToken();
    platform::Task<void> calculation = CalculateResult(_measurement.MeasurementPoints());
    co_await calculation;
    if (alive.expired()) co_return false;
    // Tests for presence, not for success of this run: after a failed or superseded calculation an
    // earlier result still gives true.
    co_return Result() != nullptr;
}

// The manual flag and list are reset before the calculation is requested, since Prepare snapshots
// both. The shown base points stay as they are until the new outcome is applied.
void ResultModel::RecalculateWithAutoBase() {
    if (!_measurement.IsResultAvailable()) return;
    _isManualBaseApplied.Set(false);
    _manualBasePointIndices.clear();
    platform::Forget(CalculateResult(_measurement.MeasurementPoints()), "geometry result");
}

void ResultModel::SelectBasePoint(GridPoint pointIndex) {
    const int columns = _setup.HorizontalLength();
    const int rows = _setup.VerticalLength();
    const size_t required = static_cast<size_t>(std::max(0, RequiredBasePointsCount()));
    if (!_measurement.IsResultAvailable() || !_isBasePointSelectionMode.Peek() || pointIndex.Column < 0 ||
        pointIndex.Column >= columns || pointIndex.Row < 0 || pointIndex.Row >= rows || required == 0) {
        return;
    }
    // Seeding first normally fills the list to the required count, so a tap swaps one point
    // instead of starting an incomplete set. With {4, 9, 12} and three required, tapping column 2,
    // row 3 of a 5-column grid gives index 17 and the list {9, 12, 17}.
    SeedManualBaseSelection();
    const int index = pointIndex.Column + columns * pointIndex.Row;
    if (Contains(_manualBasePointIndices, index)) return;
    while (_manualBasePointIndices.size() >= required) _manualBasePointIndices.erase(_manualBasePointIndices.begin());
    _manualBasePointIndices.push_back(index);
    _isManualBaseApplied.Set(true);
    // Shows the new choice at once, without waiting for the worker.
    SetBasePointIndices(_manualBasePointIndices);
    platform::Forget(CalculateResult(_measurement.MeasurementPoints()), "geometry result");
}

void ResultModel::SetBasePointSelectionMode(bool isEnabled) {
    if (_isBasePointSelectionMode.Peek() == isEnabled) return;
    _isBasePointSelectionMode.Set(isEnabled);
    if (isEnabled) SeedManualBaseSelection();
}

// Both limits are inclusive and the sign is ignored. With limits 2 and 5, -2 is Excellent, 5 is
// Acceptable and 5.1 is Bad; a NaN fails both comparisons and ends as Bad.
Tolerance::Status ResultModel::GetStatus(float dz) const {
    const Tolerance& tolerance = *_tolerance.Current();
    const float magnitude = std::fabs(dz);
    if (magnitude <= tolerance.Excellent) return Tolerance::Status::Excellent;
    if (magnitude <= tolerance.Acceptable) return Tolerance::Status::Acceptable;
    return Tolerance::Status::Bad;
}

// Everything the worker needs, copied so that it never reads the models. It is shared as const
// between the coroutine and the worker, and it keeps the cancel flag alive for both.
struct ResultModel::CalculationInput {
    Points points;
    int columns = 0, rows = 0;
    bool straightness = false;
    float acceptable = 0.0f;
    std::vector<int> manual;
    bool useManual = false;
    int version = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
};

// The version and the cancel flag change only after every check has passed, so a rejected request
// neither stops a running calculation nor makes its outcome stale.
std::shared_ptr<const ResultModel::CalculationInput> ResultModel::Prepare(const MeasurementModel::Grid& points) {
    if (!_setup.IsDimensionsFilled()) return nullptr;
    auto input = std::make_shared<CalculationInput>();
    input->columns = _setup.HorizontalLength();
    input->rows = _setup.VerticalLength();
    if (input->columns < SetupModel::MIN_LENGTH || input->rows < SetupModel::MIN_LENGTH ||
        input->columns > SetupModel::MAX_LENGTH || input->rows > SetupModel::MAX_LENGTH) {
        return nullptr;
    }
    const std::vector<float> xs = Libraries::MathUtils::CumSum(_setup.HorizontalDimensions(), input->columns);
    const std::vector<float> ys = Libraries::MathUtils::CumSum(_setup.VerticalDimensions(), input->rows);
    input->straightness = _setup.IsStraightnessMode();
    input->acceptable = _tolerance.Current()->Acceptable;
    const int required = input->straightness ? 2 : 3;
    input->manual = ManualSnapshot(input->columns, input->rows, required);
    // ManualSnapshot gives a full set or nothing, so an incomplete manual choice falls back to
    // automatic base points.
    input->useManual = _isManualBaseApplied.Peek() && static_cast<int>(input->manual.size()) == required;
    for (int r = 0; r < input->rows; ++r) {
        for (int c = 0; c < input->columns; ++c) {
            // Unmeasured cells are left out, so a point's place in the list differs from its
            // Index. Index keeps the grid position: row 1, column 2 of a 4-column grid is 6
            // whatever is missing before it.
            if (!points[r][c].has_value()) continue;
            MsrPoint point;
            point.Index = r * input->columns + c;
            point.Xpos = xs[c];
            point.Ypos = ys[r];
            point.Value = *points[r][c];
            input->points.push_back(point);
        }
    }
    if (static_cast<int>(input->points.size()) < required) return nullptr;
    input->version = ++_calculationVersion;
    // The older calculation's outcome would be dropped anyway: stop its work.
    _running->CancelCurrent();
    // A new flag for each calculation, not a reset of the old one: the older worker may still be
    // reading its own flag and has to keep seeing it set.
    _running->Cancel = std::make_shared<std::atomic<bool>>(false);
    input->cancel = _running->Cancel;
    return input;
}

// The grid is taken by value so that the coroutine owns its copy and does not depend on the
// caller's.
platform::Task<void> ResultModel::CalculateResult(MeasurementModel::Grid points) {
    std::shared_ptr<const CalculationInput> input;
    {
        // Reading the models here must not tie the calculation to a reaction that happens to call it.
        platform::reactive::UntrackedScope untracked;
        input = Prepare(points);
    }
    if (!input) co_return;

    // Everything that lives across the wait is a named local (the compiler mishandles temporaries there).
    const auto alive = AliveToken();
    // Capturing the shared input by value keeps the points and the flag behind the raw cancel
    // pointer valid even if the model is destroyed meanwhile.
    platform::Task<CalculationOutcome> work = platform::RunOnWorker([input] {
        return CalculateWithAlgorithms(input->points, input->columns, input->rows, input->straightness,
                                       input->acceptable, input->manual, input->useManual, input->cancel.get());
    });
    std::optional<CalculationOutcome> outcome;
    // A cancellation is expected and passes silently, while other standard exceptions are logged.
    // Either way the outcome stays empty and the result shown before remains.
    try {
        outcome.emplace(co_await work);
    } catch (const platform::OperationCanceledException&) {
    } catch (const std::exception& e) {
        Libraries::Log::Error(LOG_CATEGORY, std::string("Geometry result failed: ") + e.what());
    }
    // The token is tested before the version because _calculationVersion belongs to the model. If
    // calculation 4 finishes after 5 has started, 4 != 5 and its outcome is dropped.
    if (!outcome || alive.expired() || input->version != _calculationVersion) co_return;

    platform::Batch([&] {
        _rawResult.Set(outcome->Result);
        SetBasePointIndices(outcome->BasePointIndices);
        // A manual outcome keeps its list, so the next tap can replace the oldest point. After an
        // automatic one the list is emptied and is seeded again from the base points just set.
        if (!input->useManual) {
            _isManualBaseApplied.Set(false);
            _manualBasePointIndices.clear();
        }
    });
}

// Works on its own copy of the points, because building the reference writes BaseValue into them
// and the manual choice overwrites their base flags.
ResultModel::CalculationOutcome ResultModel::CalculateWithAlgorithms(Points points, int columns, int rows,
                                                                     bool straightness, float acceptable,
                                                                     const std::vector<int>& manual, bool useManual,
                                                                     const std::atomic<bool>* cancel) {
    auto result = std::make_shared<FlatnessResult>();
    // Unmeasured cells keep 0, so a zero residual does not by itself mean that a point lies on the
    // reference.
    result->Residuals.assign(std::max(rows, 0), std::vector<float>(std::max(columns, 0), 0.0f));
    if (points.empty()) {
        result->Max = acceptable;
        return {result, {}};
    }
    if (useManual && !manual.empty()) {
        // Every flag is assigned, not just the chosen ones, so that no earlier base point remains
        // marked.
        for (auto& p : points) p.IsBasePlate = Contains(manual, p.Index);
    }

    double a = 0.0, b = 0.0, c = 0.0;
    size_t baseLimit = 3;
    if (straightness) {
        const LineFit line = LineReference(points);
        a = line.A;
        c = line.C;
        baseLimit = 2;
    } else {
        const PlaneFit plane = PlaneReference(points, cancel);
        a = plane.A;
        b = plane.B;
        c = plane.C;
    }

    double smallest = 0.0, largest = 0.0;
    // The first residual seeds both extremes. Starting from 0 would stretch a one-sided range:
    // residuals 2 and 5 span 3, not 5.
    bool first = true;
    for (const auto& p : points) {
        const double r = p.Value - p.BaseValue;
        // An index outside the grid is not stored in the residual table but still counts towards
        // the extremes.
        if (columns > 0 && p.Index >= 0 && p.Index / columns < rows) {
            result->Residuals[p.Index / columns][p.Index % columns] = static_cast<float>(r);
        }
        if (first) {
            smallest = largest = r;
            first = false;
        } else {
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
        }
    }
    result->PlaneA = static_cast<float>(a);
    result->PlaneB = static_cast<float>(b);
    result->PlaneC = static_cast<float>(c);
    result->FlatnessT = static_cast<float>(largest - smallest);
    // Max never falls below the acceptable tolerance. Residuals from -3 to 5 give FlatnessT 8, and
    // Max 5 with a tolerance of 4 but 6 with a tolerance of 6.
    result->Max = static_cast<float>(std::max({std::fabs(smallest), std::fabs(largest), static_cast<double>(acceptable)}));

    std::vector<int> base;
    for (const auto& p : points) {
        if (p.IsBasePlate && !Contains(base, p.Index)) base.push_back(p.Index);
    }
    // Sorting comes before trimming, so the lowest indices survive: {17, 3, 9, 12} with a limit of
    // 3 becomes {3, 9, 12}.
    std::sort(base.begin(), base.end());
    if (base.size() > baseLimit) base.resize(baseLimit);
    return {result, base};
}

// Sorts a separate copy, because the manual list passed in relies on its oldest-first order to
// decide which point goes next.
void ResultModel::SetBasePointIndices(const std::vector<int>& indices) {
    std::vector<int> normalised;
    for (int index : indices) {
        if (index >= 0 && !Contains(normalised, index)) normalised.push_back(index);
    }
    std::sort(normalised.begin(), normalised.end());
    _basePointIndices.Set(std::move(normalised));  // notifies only when the content differs
}

// All or nothing, without altering the list. On a 4 x 3 grid {12, 5, 5, 7} loses the out-of-range
// 12 and the repeated 5: two required gives {5, 7}, three gives an empty list.
std::vector<int> ResultModel::ManualSnapshot(int columns, int rows, int required) const {
    std::vector<int> collected;
    if (required <= 0 || _manualBasePointIndices.empty()) return collected;
    const int total = columns * rows;
    for (int index : _manualBasePointIndices) {
        if (index < 0 || index >= total || Contains(collected, index)) continue;
        collected.push_back(index);
        if (static_cast<int>(collected.size()) == required) return collected;
    }
    return {};
}

void ResultModel::SeedManualBaseSelection() {
    const int required = RequiredBasePointsCount();
    if (required <= 0) return;
    const int columns = _setup.HorizontalLength();
    const int rows = _setup.VerticalLength();
    const int total = columns * rows;
    auto& list = _manualBasePointIndices;
    // Walks backwards so that erasing does not shift entries still to be visited, and keeps the
    // oldest of any repeats. With 25 cells {7, 30, 7, 2} becomes {7, 2}.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const int index = list[i];
        const bool repeatsOlder = std::find(list.begin(), list.begin() + i, index) != list.begin() + i;
        if (index < 0 || index >= total || repeatsOlder) list.erase(list.begin() + i);
    }
    // A count that differs, for instance after switching between line and plane mode, discards the
    // list and rebuilds it from the shown base points.
    if (static_cast<int>(list.size()) == required) return;

    list.clear();
    for (int index : _basePointIndices.Peek()) {
        if (static_cast<int>(list.size()) >= required) break;
        if (index >= 0 && index < total && !Contains(list, index)) list.push_back(index);
    }
    const auto& grid = _measurement.MeasurementPoints();
    // Limits only the cells read from the grid; the index still uses the full column count. The
    // scan tops the list up with measured points in row order and may leave it short when too few
    // exist.
    const int gridRows = std::min(rows, SetupModel::MAX_LENGTH);
    const int gridColumns = std::min(columns, SetupModel::MAX_LENGTH);
    for (int r = 0; r < gridRows && static_cast<int>(list.size()) < required; ++r) {
        for (int c = 0; c < gridColumns && static_cast<int>(list.size()) < required; ++c) {
            const int index = r * columns + c;
            if (grid[r][c].has_value() && !Contains(list, index)) list.push_back(index);
        }
    }
}

}  // namespace Geometry
