#pragma once
// The results of the current job: the primary set (the machine as found) and the control set (the
// check after the correction), a selected result per set, grading against the tolerance in force,
// the feet corrections of a result and the four live-alignment shifts. Kept in the file "results"
// and emptied by every new alignment job.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alignment/math/foot_corrections.h"
#include "alignment/models/result_measurement.h"
#include "alignment/models/result_measurements_dto.h"
#include "alignment/models/tolerance.h"
#include "core/ao_option.h"
#include "core/ao_result.h"
#include "core/model/i_reloadable.h"
#include "core/model/reactive_model_behaviour.h"
#include "core/storage/persistent_memory_repository.h"
#include "platform/core/reactive.h"

class ResultsMeasurement : public Libraries::ReactiveModelBehaviour, public Libraries::IReloadable {
public:
    enum class PhaseType : int32_t { Primary = 0, Control = 1 };
    using Grade = EvaluationValueResultMeasurement;
    // Results by Id in the order they were added; ids are unique. A change publishes a new list,
    // so observers of the reference see it.
    using ResultMap = std::vector<ResultMeasurement>;
    using ResultMapPtr = std::shared_ptr<const ResultMap>;

    static constexpr size_t LIVE_ALIGNMENT_SHIFTS = 4;
    static constexpr const char* FAILURE_NAME = "ResultsMeasurement";

    ResultsMeasurement();
    ~ResultsMeasurement() override;

    static ResultsMeasurement* Instance() { return _instance.Get(); }

    void Initialize() override;
    bool ClearAndReload() override;
    void SetModelMode(Libraries::ModelMode mode) override;
    void Reload() override { LoadDataFromFile(); }

    void LoadDataFromFile();
    void Save();

    PhaseType Phase() const { return _phase.Get(); }
    void SetPhase(PhaseType phase) { _phase.Set(phase); }
    bool IsPrimary() const { return Phase() == PhaseType::Primary; }
    ResultMapPtr PrimaryResults() const { return _primaryResults.Get(); }
    ResultMapPtr ControlResults() const { return _controlResults.Get(); }
    const std::string& SelectedPrimaryResultId() const { return _selectedPrimaryResultId.Get(); }
    const std::string& SelectedControlResultId() const { return _selectedControlResultId.Get(); }

    // Files the result in the set of the phase (the current one when none is given) and selects
    // it; an id already in that set changes nothing. A result with a value that is not a finite
    // number is refused with a Warning and nothing changes.
    Libraries::FailureOption AddResult(const ResultMeasurement& result, std::optional<PhaseType> phase = std::nullopt);
    // Removing the selected result selects the newest left in its set. With resetCurrentMeasurement
    // the measurement whose preview had this id is reset (through SetMeasurementReset).
    void RemoveResult(const std::string& id, bool resetCurrentMeasurement);
    void SelectResult(const std::string& id);
    // Replaces the entry in place, carrying its selection over; refused like AddResult.
    Libraries::FailureOption ReplaceResult(const std::string& oldResultId, const ResultMeasurement& newResult,
                                           std::optional<PhaseType> phase = std::nullopt,
                                           bool addWhenNoOldResult = false);

    // The measurement in progress: called with the id of a result removed with the reset flag;
    // it resets itself when its preview has that id.
    void SetMeasurementReset(std::function<void(const std::string& removedId)> reset) {
        _measurementReset = std::move(reset);
    }

    // The selected result of the current phase; the first of the set when the selection is not in
    // it; none for an empty set.
    const std::optional<ResultMeasurement>& SelectedResult() const { return _selectedResult.Get(); }
    // The selected primary result, else the last one, else an all-zero record.
    ResultMeasurement SelectedResultPrimary() const;
    std::optional<ResultMeasurement> SelectedResultControl() const;
    int32_t NumberOfAllResults() const { return _numberOfAllResults.Get(); }
    // By time stamp, oldest first; equal stamps keep the order they were added in.
    std::vector<ResultMeasurement> GetSortedResult(PhaseType phase) const;
    std::vector<ResultMeasurement> GetSortedResult(PhaseType phase, int32_t count) const;

    // Grades against the tolerance; a value that is not a number is Bad.
    static EvaluationResultMeasurement EvaluateResult(const ResultMeasurement& result, const Models::Tolerance& tolerance);
    // Against the tolerance in force; none while there is none (a calculated tolerance without a
    // valid speed) or while its limits are not numbers, so that no grade is shown rather than one
    // against made-up limits.
    static std::optional<EvaluationResultMeasurement> EvaluateResult(const ResultMeasurement& result);
    static Grade GetEvaluation(float value, float excellent, float acceptable);
    // The grade of the selected result against the tolerance in force; none without either.
    const std::optional<EvaluationResultMeasurement>& EvaluationSelectedResult() const {
        return _evaluationSelectedResult.Get();
    }

    // Every foot of both machines for the result with the live setup; a failure without two
    // locked feet, without a setup, or when a correction is not a finite number.
    static Libraries::AOResult<std::vector<FootCorrections>> GetFeetCorrections(const ResultMeasurement& result);
    // GetFeetCorrections of the selected result. Throws std::logic_error when none is selected.
    Libraries::AOResult<std::vector<FootCorrections>> CurrentCorrections() const;
    static ResultMeasurement NormalizeResult(const ResultMeasurement& result, const Models::Tolerance& tolerance);
    static Libraries::AOResult<FeetCorrections> GetCorrection(const ResultMeasurement& result);

    // (Set by the live screen, which then invokes OnShiftChange.)
    std::vector<double> LiveAlignmentShift = std::vector<double>(LIVE_ALIGNMENT_SHIFTS, 0.0);
    std::function<void()> OnShiftChange;
    void ClearLiveAlgnmentShifts();

private:
    platform::Observable<ResultMapPtr>& SetOf(PhaseType phase);
    platform::Observable<std::string>& SelectionOf(PhaseType phase);
    ResultMeasurementsDto ToDto() const;

    static Libraries::ModelInstance<ResultsMeasurement> _instance;

    Libraries::PersistentMemoryRepository<ResultMeasurementsDto> _repository{ResultMeasurementsDto{},
                                                                               Libraries::ModelMode::Normal};
    platform::Observable<PhaseType> _phase{PhaseType::Primary};
    platform::Observable<ResultMapPtr> _primaryResults;
    platform::Observable<std::string> _selectedPrimaryResultId{std::string()};
    platform::Observable<ResultMapPtr> _controlResults;
    platform::Observable<std::string> _selectedControlResultId{std::string()};
    platform::Computed<std::optional<ResultMeasurement>> _selectedResult;
    platform::Computed<int32_t> _numberOfAllResults;
    platform::Computed<std::optional<EvaluationResultMeasurement>> _evaluationSelectedResult;
    std::function<void(const std::string&)> _measurementReset;
};
