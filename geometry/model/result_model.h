#pragma once
// Turns the measured grid into the geometry result: the reference line or plane through chosen or
// automatically found base points (least squares, then the mean, when none can be built) and every
// point's deviation from it, calculated on a worker thread on request. Only the outcome of the most
// recently started calculation is applied; an older one still running is stopped.
#include <atomic>
#include <memory>
#include <vector>

#include "core/model/reactive_model_behaviour.h"
#include "geometry/model/flatness_result.h"
#include "geometry/model/grid_point.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/msr_point.h"
#include "geometry/model/setup_model.h"
#include "geometry/model/tolerance.h"
#include "geometry/model/tolerance_model.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"

namespace Geometry {

class ResultModel : public Libraries::ReactiveModelBehaviour {
public:
    using Points = Libraries::ArvixOpticAlgorithms::Geometry::MsrPoints;
    using ResultPtr = std::shared_ptr<const FlatnessResult>;

    struct CalculationOutcome {
        ResultPtr Result;
        std::vector<int> BasePointIndices;
    };

    ResultModel(SetupModel& setup, MeasurementModel& measurement, ToleranceModel& tolerance);
    ~ResultModel() override;

    static ResultModel* Instance() { return _instance.Get(); }
    void Initialize() override { _instance.Set(this); }

    // False at once without enough measured points; otherwise whether a result is present after
    // the calculation.
    platform::Task<bool> CalculateResultForCurrentMeasurements();
    // Back to automatic base points, and recalculate.
    void RecalculateWithAutoBase();
    // A tap in selection mode: adds a manual base point (the oldest goes when there are enough) and
    // recalculates. A tap on a chosen point changes nothing.
    void SelectBasePoint(GridPoint pointIndex);
    // Switching on seeds the manual list from the shown base points; switching off keeps an applied
    // manual base.
    void SetBasePointSelectionMode(bool isEnabled);
    void ToggleBasePointSelectionMode() { SetBasePointSelectionMode(!_isBasePointSelectionMode.Peek()); }
    Tolerance::Status GetStatus(float dz) const;

    // The calculation on a measured grid ([row][column]); stops without change when spacings are
    // missing or too few points are measured.
    platform::Task<void> CalculateResult(MeasurementModel::Grid points);

    // Pure: the reference and deviations for the given points. A set cancel flag stops it with
    // platform::OperationCanceledException.
    static CalculationOutcome CalculateWithAlgorithms(Points points, int columns, int rows, bool straightness,
                                                      float acceptable, const std::vector<int>& manual, bool useManual,
                                                      const std::atomic<bool>* cancel = nullptr);

    // RawResult while enough points are measured, otherwise none.
    ResultPtr Result() const { return _result.Get(); }
    // The outcome of the latest calculation that was applied.
    ResultPtr RawResult() const { return _rawResult.Get(); }
    // Grid indices (row x columns + column) of the shown result's base points: distinct, ascending.
    const std::vector<int>& BasePointIndices() const { return _basePointIndices.Get(); }
    bool IsBasePointSelectionMode() const { return _isBasePointSelectionMode.Get(); }
    bool IsManualBaseApplied() const { return _isManualBaseApplied.Get(); }
    int RequiredBasePointsCount() const { return _requiredBasePointsCount.Get(); }
    // The user's base points, oldest first.
    const std::vector<int>& ManualBasePointIndices() const { return _manualBasePointIndices; }

private:
    struct Running;
    struct CalculationInput;

    // The calculation's inputs, or none when it stops before starting (spacings missing, too few
    // points); counts the calculation as started.
    std::shared_ptr<const CalculationInput> Prepare(const MeasurementModel::Grid& points);
    void SetBasePointIndices(const std::vector<int>& indices);
    std::vector<int> ManualSnapshot(int columns, int rows, int required) const;
    void SeedManualBaseSelection();

    static inline Libraries::ModelInstance<ResultModel> _instance;

    SetupModel& _setup;
    MeasurementModel& _measurement;
    ToleranceModel& _tolerance;

    std::vector<int> _manualBasePointIndices;
    int _calculationVersion = 0;
    std::shared_ptr<Running> _running;

    platform::Observable<ResultPtr> _rawResult{nullptr};
    platform::Observable<bool> _isBasePointSelectionMode{false};
    platform::Observable<bool> _isManualBaseApplied{false};
    platform::Observable<std::vector<int>> _basePointIndices{std::vector<int>{}};
    platform::Computed<ResultPtr> _result;
    platform::Computed<int> _requiredBasePointsCount;
};

}  // namespace Geometry
