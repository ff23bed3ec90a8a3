/*
 * Holds two lists of alignment results, primary and control, each with a selected id, and derives
 * the current selection, the total count and the grades from them. A change copies the published
 * list, edits the copy and sets it together with the selected id in one batch. A reaction made in
 * Initialize then saves the whole record; the live shifts are plain data and are saved through
 * OnShiftChange instead. Loading runs the other way and drops repeated or non-finite records.
 * Grading and feet corrections keep no state here: they read the tolerance, settings and setup
 * from those models' instances.
 */
#include "alignment/models/results_measurement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/log.h"
#include "core/utils/math_utils.h"

// Filled by Initialize, not by the constructor.
Libraries::ModelInstance<ResultsMeasurement> ResultsMeasurement::_instance;

namespace {

const char* const LOG_CATEGORY = "alignment.models.results";

using Grade = EvaluationValueResultMeasurement;

// Compares the numbers behind the grades, so it relies on the enum rising from good to bad:
// Acceptable (1) and Bad (2) give Bad.
Grade Worse(Grade a, Grade b) { return static_cast<int32_t>(a) >= static_cast<int32_t>(b) ? a : b; }

// Linear search, null when the id is missing. The pointer leads into the list itself, so it may be
// used only while that list is alive.
const ResultMeasurement* Find(const ResultsMeasurement::ResultMap& set, const std::string& id) {
    const auto it = std::find_if(set.begin(), set.end(), [&id](const ResultMeasurement& r) { return r.Id == id; });
    return it == set.end() ? nullptr : &*it;
}

// Shared by AddResult and ReplaceResult, so that both refuse with the same failure.
Libraries::FailurePtr NotFinite() {
    return Libraries::MakeFailure(ResultsMeasurement::FAILURE_NAME,
                                  "A result with a value that is not a finite number is not stored.",
                                  Libraries::FailureType::Warning);
}

MeasurementVectorDto ToDto(const MeasurementVector& v) { return {v.Amplitude, v.Phase, v.Shift}; }

// The sample store in Measurements has no field in the stored form and is left out.
ResultMeasurementDto ToDto(const ResultMeasurement& r) {
    ResultMeasurementDto d;
    d.Id = r.Id;
    d.VerticalOffset = r.VerticalOffset;
    d.HorizontalOffset = r.HorizontalOffset;
    d.VerticalFissure = r.VerticalFissure;
    d.HorizontalFissure = r.HorizontalFissure;
    d.VerticalFissureSpacerShaft = r.VerticalFissureSpacerShaft;
    d.HorizontalFissureSpacerShaft = r.HorizontalFissureSpacerShaft;
    d.MeasurementVectorM = ToDto(r.MeasurementVectors.first);
    d.MeasurementVectorS = ToDto(r.MeasurementVectors.second);
    d.Info = r.Info.value_or(MeasurementInfo{});
    d.InfoHasValue = r.Info.has_value();
    d.Quality = r.Quality;
    d.TimeStamp = r.TimeStamp;
    d.HasThermalGrowth = r.HasThermalGrowth;
    return d;
}

// Measurements stays null, so users of a loaded result have to manage without its samples.
ResultMeasurement FromDto(const ResultMeasurementDto& d) {
    ResultMeasurement r;
    r.Id = d.Id;
    r.VerticalOffset = d.VerticalOffset;
    r.HorizontalOffset = d.HorizontalOffset;
    r.VerticalFissure = d.VerticalFissure;
    r.HorizontalFissure = d.HorizontalFissure;
    r.VerticalFissureSpacerShaft = d.VerticalFissureSpacerShaft;
    r.HorizontalFissureSpacerShaft = d.HorizontalFissureSpacerShaft;
    r.MeasurementVectors = {{d.MeasurementVectorM.Amplitude, d.MeasurementVectorM.Phase, d.MeasurementVectorM.Shift},
                            {d.MeasurementVectorS.Amplitude, d.MeasurementVectorS.Phase, d.MeasurementVectorS.Shift}};
    // Without the flag an absent info would come back as a zero-filled one and HasValue() would
    // turn true.
    if (d.InfoHasValue) r.Info = d.Info;
    r.Quality = d.Quality;
    r.TimeStamp = d.TimeStamp;
    r.HasThermalGrowth = d.HasThermalGrowth;
    return r;
}

// A damaged file may repeat an id or hold values that are not numbers (written as null): the first
// record of an id is kept, and a record that could not be graded or shown is dropped.
// The ids seen so far are kept in a hash set, so that a large file loads in linear time; past a
// few warnings of each kind the rest are counted in one line, so that a damaged file of a million
// records does not write a million lines.
ResultsMeasurement::ResultMapPtr SetFromDto(const std::vector<ResultMeasurementDto>& records, const char* setName) {
    // Counted per kind and per call, so the primary and the control set each have their own
    // allowance.
    constexpr int WARNINGS_SHOWN = 5;
    // Nothing is reserved by the number of records: in a damaged file most of them may be dropped.
    auto set = std::make_shared<ResultsMeasurement::ResultMap>();
    std::unordered_set<std::string_view> ids;
    size_t repeated = 0, notFinite = 0;
    for (const auto& record : records) {
        // The views point into the records, which outlive the set of ids.
        if (ids.contains(record.Id)) {
            // Counting goes on past the limit because the closing line needs the total: 7 repeats
            // write five lines here and one after the loop.
            if (++repeated <= WARNINGS_SHOWN) {
                Libraries::Log::Warning(LOG_CATEGORY, std::string("Stored ") + setName + " result " + record.Id +
                                                          " is listed twice; the first one is kept.");
            }
            continue;
        }
        ResultMeasurement r = FromDto(record);
        if (!r.IsFinite()) {
            if (++notFinite <= WARNINGS_SHOWN) {
                Libraries::Log::Warning(LOG_CATEGORY, std::string("Stored ") + setName + " result " + r.Id +
                                                          " holds a value that is not a number; it is dropped.");
            }
            continue;
        }
        // An id is noted only once its record is kept. If the first record of an id is not finite
        // and a later one is, the later one is still taken instead of being counted as a repeat.
        ids.insert(record.Id);
        set->push_back(std::move(r));
    }
    // Written only when one kind went past its limit, but it gives both totals, for example 7
    // repeated and 0 not finite.
    if (repeated > WARNINGS_SHOWN || notFinite > WARNINGS_SHOWN) {
        Libraries::Log::Warning(LOG_CATEGORY, std::string("Stored ") + setName + " results: " + std::to_string(repeated) +
                                                  " listed twice and " + std::to_string(notFinite) +
                                                  " not numbers were dropped in all.");
    }
    // The published list is never appended to, so spare capacity left from growing would only be
    // held for as long as the list lives.
    set->shrink_to_fit();
    return set;
}

}  // namespace

// Both lists start empty but not null, because the readers dereference them without a check. The
// computed values capture this and read the observables, which are declared before them.
ResultsMeasurement::ResultsMeasurement()
    : _primaryResults(std::make_shared<const ResultMap>()),
      _controlResults(std::make_shared<const ResultMap>()),
      _selectedResult([this]() -> std::optional<ResultMeasurement> {
          // The phase chooses the list and the id together; mixing them would look for a control
          // id among the primary results.
          const bool control = _phase.Get() == PhaseType::Control;
          const ResultMapPtr set = control ? _controlResults.Get() : _primaryResults.Get();
          const std::string& id = control ? _selectedControlResultId.Get() : _selectedPrimaryResultId.Get();
          // The selected id can be empty or name a record that was dropped on loading. The first
          // result added then stands in, and the stored id is left unchanged.
          if (const auto* r = Find(*set, id)) return *r;
          if (set->empty()) return std::nullopt;
          return set->front();
      }),
      _numberOfAllResults([this] {
          return static_cast<int32_t>(_primaryResults.Get()->size() + _controlResults.Get()->size());
      }),
      _evaluationSelectedResult([this]() -> std::optional<EvaluationResultMeasurement> {
          // Grades whatever _selectedResult yields, so a fallback result is graded as well.
          const auto& selected = _selectedResult.Get();
          if (!selected) return std::nullopt;
          return EvaluateResult(*selected);
      }) {}

ResultsMeasurement::~ResultsMeasurement() {
    // The saving reaction reads this model's values: it goes before they do.
    Lifetime().Dispose();
}

// When the guard refuses, nothing below runs: this object is not published, loads nothing and gets
// no saving reaction.
void ResultsMeasurement::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _instance.Set(this);
    _repository =
        Libraries::PersistentMemoryRepository<ResultMeasurementsDto>(ResultMeasurementsDto{}, Libraries::ModelMode::Normal);
    // Comes before the reaction is made, so the values filled in at start are not written straight
    // back.
    LoadDataFromFile();
    // The phase is watched too, so that a switch to the control measurement survives a restart.
    using Watched = std::tuple<ResultMapPtr, std::string, ResultMapPtr, std::string, PhaseType>;
    // The lists are watched by pointer. That is enough because a change sets a new list; an edit
    // in place would not be noticed.
    platform::Reaction<Watched>(
        Lifetime(),
        [this] {
            return Watched{_primaryResults.Get(), _selectedPrimaryResultId.Get(), _controlResults.Get(),
                           _selectedControlResultId.Get(), _phase.Get()};
        },
        [this](const Watched&) { Save(); }, false);
    // The shifts are not observable, so code that writes LiveAlignmentShift has to invoke this for
    // them to be saved.
    OnShiftChange = [this] { Save(); };
}

void ResultsMeasurement::LoadDataFromFile() {
    const ResultMeasurementsDto dto = _repository.Load(ResultMeasurementsDto{});
    auto shifts = dto.LiveAlignmentShift;
    // The count matters as much as the values: three good numbers are rejected as a whole, not
    // padded to four.
    const bool shiftsUsable = shifts.size() == LIVE_ALIGNMENT_SHIFTS &&
                              std::all_of(shifts.begin(), shifts.end(), [](double v) { return std::isfinite(v); });
    if (!shiftsUsable) {
        Libraries::Log::Warning(LOG_CATEGORY, "Stored live-alignment shifts are not four numbers; they start at zero.");
        shifts.assign(LIVE_ALIGNMENT_SHIFTS, 0.0);
    }
    // Set before the batch, because on a reload the batch can set off a save, and that save writes
    // the shifts as they stand at that moment.
    LiveAlignmentShift = std::move(shifts);
    // One save for the whole record, not one per property.
    platform::Batch([&] {
        _primaryResults.Set(SetFromDto(dto.Results, "primary"));
        _selectedPrimaryResultId.Set(dto.SelectedResultId);
        _controlResults.Set(SetFromDto(dto.ControlResults, "control"));
        _selectedControlResultId.Set(dto.SelectedControlResultId);
        // Only the stored number of Control selects it; another number, such as 7, becomes
        // Primary.
        _phase.Set(dto.Phase == static_cast<int32_t>(PhaseType::Control) ? PhaseType::Control : PhaseType::Primary);
    });
}

// Builds the complete record from the current values, since a save replaces everything at once.
ResultMeasurementsDto ResultsMeasurement::ToDto() const {
    ResultMeasurementsDto dto;
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the free functions.
    for (const auto& r : *_primaryResults.Peek()) dto.Results.push_back(::ToDto(r));
    dto.SelectedResultId = _selectedPrimaryResultId.Peek();
    for (const auto& r : *_controlResults.Peek()) dto.ControlResults.push_back(::ToDto(r));
    dto.SelectedControlResultId = _selectedControlResultId.Peek();
    dto.LiveAlignmentShift = LiveAlignmentShift;
    dto.Phase = static_cast<int32_t>(_phase.Peek());
    return dto;
}

void ResultsMeasurement::Save() { _repository.Save(ToDto()); }

// Goes through the ordinary load, so the values in memory are replaced by whatever the cleared
// repository returns.
bool ResultsMeasurement::ClearAndReload() {
    _repository.Clear();
    LoadDataFromFile();
    return true;
}

// The repository gets the new mode first, so the save set off by emptying the values already runs
// under it. Modes other than Demo leave the values in memory untouched.
void ResultsMeasurement::SetModelMode(Libraries::ModelMode mode) {
    _repository.Mode = mode;
    if (mode != Libraries::ModelMode::Demo) return;
    platform::Batch([&] {
        _primaryResults.Set(std::make_shared<const ResultMap>());
        _controlResults.Set(std::make_shared<const ResultMap>());
        _selectedPrimaryResultId.Set("");
        _selectedControlResultId.Set("");
        _phase.Set(PhaseType::Primary);
    });
}

// Returns the observable itself, not its list, so that callers can publish a new one.
platform::Observable<ResultsMeasurement::ResultMapPtr>& ResultsMeasurement::SetOf(PhaseType phase) {
    return phase == PhaseType::Control ? _controlResults : _primaryResults;
}

// Call it with the same phase as SetOf, so that the list and the selected id belong together.
platform::Observable<std::string>& ResultsMeasurement::SelectionOf(PhaseType phase) {
    return phase == PhaseType::Control ? _selectedControlResultId : _selectedPrimaryResultId;
}

Libraries::FailureOption ResultsMeasurement::AddResult(const ResultMeasurement& result, std::optional<PhaseType> phase) {
    if (!result.IsFinite()) {
        auto failure = NotFinite();
        Libraries::Log::Warning(LOG_CATEGORY, failure->ToString());
        return failure;
    }
    // Without a phase the current one is used. It is settled once, so the list and the selection
    // below cannot come from different phases.
    const PhaseType target = phase.value_or(_phase.Peek()) == PhaseType::Control ? PhaseType::Control : PhaseType::Primary;
    auto& set = SetOf(target);
    // A known id counts as success: the stored record is neither overwritten nor selected. Only
    // the target set is searched, so the same id may be in the other set.
    if (Find(*set.Peek(), result.Id)) return Libraries::FailureOption::None();
    // Readers may hold the published list, so the result is added to a copy.
    auto next = std::make_shared<ResultMap>(*set.Peek());
    next->push_back(result);
    // Batched so that observers do not meet the new list with the old selection, and one save
    // covers both.
    platform::Batch([&] {
        set.Set(std::move(next));
        SelectionOf(target).Set(result.Id);
    });
    return Libraries::FailureOption::None();
}

void ResultsMeasurement::RemoveResult(const std::string& id, bool resetCurrentMeasurement) {
    // An empty id ends the call before the measurement reset too.
    if (id.empty()) return;
    // The control set is searched first and the loop stops at the first hit, so an id present in
    // both sets loses only its control entry.
    for (PhaseType phase : {PhaseType::Control, PhaseType::Primary}) {
        auto& set = SetOf(phase);
        if (!Find(*set.Peek(), id)) continue;
        auto next = std::make_shared<ResultMap>(*set.Peek());
        std::erase_if(*next, [&id](const ResultMeasurement& r) { return r.Id == id; });
        auto& selection = SelectionOf(phase);
        platform::Batch([&] {
            if (selection.Peek() == id) {
                const ResultMeasurement* newest = nullptr;
                for (const auto& r : *next) {
                    // Stamps are whole seconds and can be equal; >= lets the one added later win.
                    // Stamps 100, 200, 200 select the third record.
                    if (!newest || r.TimeStamp >= newest->TimeStamp) newest = &r;
                }
                selection.Set(newest ? newest->Id : std::string());
            }
            // Has to follow the selection step, which still reads the list through next; the move
            // leaves next null.
            set.Set(std::move(next));
        });
        break;
    }
    // Reached also when neither set held the id, so a measurement whose result was never filed can
    // be reset.
    if (resetCurrentMeasurement && _measurementReset) _measurementReset(id);
}

// Changes the selection of the set that holds the id, control first, but not the phase. Selecting
// a control result during the primary phase therefore leaves SelectedResult as it was. An unknown
// id does nothing.
void ResultsMeasurement::SelectResult(const std::string& id) {
    if (Find(*_controlResults.Peek(), id)) {
        _selectedControlResultId.Set(id);
    } else if (Find(*_primaryResults.Peek(), id)) {
        _selectedPrimaryResultId.Set(id);
    }
}

Libraries::FailureOption ResultsMeasurement::ReplaceResult(const std::string& oldResultId,
                                                           const ResultMeasurement& newResult,
                                                           std::optional<PhaseType> phase, bool addWhenNoOldResult) {
    if (!newResult.IsFinite()) {
        auto failure = NotFinite();
        Libraries::Log::Warning(LOG_CATEGORY, failure->ToString());
        return failure;
    }
    const PhaseType target = phase.value_or(_phase.Peek()) == PhaseType::Control ? PhaseType::Control : PhaseType::Primary;
    auto& set = SetOf(target);
    if (!Find(*set.Peek(), oldResultId)) {
        // This path selects the new result, as AddResult does; a real replacement moves the
        // selection only if the old entry had it.
        if (addWhenNoOldResult) return AddResult(newResult, target);
        return Libraries::FailureOption::None();
    }
    // Keeps ids unique within the set. With A and B stored, A may be replaced by a new A or by C,
    // but not by a record called B.
    if (newResult.Id != oldResultId && Find(*set.Peek(), newResult.Id)) {
        return Libraries::MakeFailure(FAILURE_NAME, "Another result of the set already has the id " + newResult.Id + ".",
                                      Libraries::FailureType::Warning);
    }
    auto next = std::make_shared<ResultMap>(*set.Peek());
    // Assigning over the entry keeps its position, which the fallbacks to the first or last result
    // depend on.
    for (auto& r : *next) {
        if (r.Id == oldResultId) r = newResult;
    }
    platform::Batch([&] {
        set.Set(std::move(next));
        auto& selection = SelectionOf(target);
        if (selection.Peek() == oldResultId) selection.Set(newResult.Id);
    });
    return Libraries::FailureOption::None();
}

ResultMeasurement ResultsMeasurement::SelectedResultPrimary() const {
    const auto set = _primaryResults.Get();
    if (const auto* r = Find(*set, _selectedPrimaryResultId.Get())) return *r;
    // Falls back to the last result added, whereas SelectedResult takes the first: with A, B and
    // an unknown id this gives B.
    if (!set->empty()) return set->back();
    return ResultMeasurement{};
}

// Has no fallback: an empty answer means that the selected id is not in the control set, even if
// that set holds results.
std::optional<ResultMeasurement> ResultsMeasurement::SelectedResultControl() const {
    if (const auto* r = Find(*_controlResults.Get(), _selectedControlResultId.Get())) return *r;
    return std::nullopt;
}

// Sorts a copy, so the published list stays in the order of adding.
std::vector<ResultMeasurement> ResultsMeasurement::GetSortedResult(PhaseType phase) const {
    const auto set = phase == PhaseType::Control ? _controlResults.Get() : _primaryResults.Get();
    std::vector<ResultMeasurement> sorted(set->begin(), set->end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ResultMeasurement& a, const ResultMeasurement& b) { return a.TimeStamp < b.TimeStamp; });
    return sorted;
}

std::vector<ResultMeasurement> ResultsMeasurement::GetSortedResult(PhaseType phase, int32_t count) const {
    auto sorted = GetSortedResult(phase);
    // A negative count has to become 0 before the cast, which would otherwise turn it into a huge
    // size and return everything.
    if (count < 0) count = 0;
    // Cuts from the end, so the oldest results remain: five results and a count of 2 give the two
    // oldest.
    if (sorted.size() > static_cast<size_t>(count)) sorted.resize(static_cast<size_t>(count));
    return sorted;
}

// The sign is ignored and both limits are inclusive. With limits 0.5 and 1.0, -0.5 is Excellent,
// 0.75 is Acceptable and 1.25 is Bad.
ResultsMeasurement::Grade ResultsMeasurement::GetEvaluation(float value, float excellent, float acceptable) {
    const float magnitude = std::fabs(value);
    if (magnitude <= excellent) return Grade::Excellent;
    if (magnitude <= acceptable) return Grade::Acceptable;
    // Also a value that is not a number, or limits that are not numbers.
    return Grade::Bad;
}

EvaluationResultMeasurement ResultsMeasurement::EvaluateResult(const ResultMeasurement& result,
                                                               const Models::Tolerance& tolerance) {
    const float eo = tolerance.ExcellentOffset;
    const float ao = tolerance.AcceptableOffset;
    const float ef = tolerance.ExcellentFissure();
    const float af = tolerance.AcceptableFissure();
    EvaluationResultMeasurement e;
    e.VerticalOffset = GetEvaluation(result.VerticalOffset, eo, ao);
    e.VerticalFissure = GetEvaluation(result.VerticalFissure, ef, af);
    e.HorizontalOffset = GetEvaluation(result.HorizontalOffset, eo, ao);
    e.HorizontalFissure = GetEvaluation(result.HorizontalFissure, ef, af);
    const auto* settings = Models::Settings::Instance();
    // Without a settings model the result is graded as for a coupling without a spacer shaft.
    if (settings && settings->CouplingType() == Models::CouplingType::SpacerShaft) {
        // With a spacer shaft both angularities are graded; the offsets are reported only.
        e.VerticalFissureSpacerShaft = GetEvaluation(result.VerticalFissureSpacerShaft, ef, af);
        e.HorizontalFissureSpacerShaft = GetEvaluation(result.HorizontalFissureSpacerShaft, ef, af);
        // A Bad offset does not count here: with both angularities Excellent, Vertical is
        // Excellent, while the other branch would make it Bad.
        e.Vertical = Worse(e.VerticalFissure, e.VerticalFissureSpacerShaft);
        e.Horizontal = Worse(e.HorizontalFissure, e.HorizontalFissureSpacerShaft);
    } else {
        e.VerticalFissureSpacerShaft = Grade::Excellent;
        e.HorizontalFissureSpacerShaft = Grade::Excellent;
        e.Vertical = Worse(e.VerticalOffset, e.VerticalFissure);
        e.Horizontal = Worse(e.HorizontalOffset, e.HorizontalFissure);
    }
    return e;
}

// Finds the tolerance in force and leaves the grading to the overload above. That overload does
// not check its limits, so a caller with its own tolerance has to.
std::optional<EvaluationResultMeasurement> ResultsMeasurement::EvaluateResult(const ResultMeasurement& result) {
    const auto* tolerances = Models::Tolerances::Instance();
    if (!tolerances) return std::nullopt;
    const auto& tolerance = tolerances->SelectedTolerance();
    if (!tolerance) return std::nullopt;
    // Limits that are not numbers (a damaged tolerance file) would grade everything Bad.
    if (!std::isfinite(tolerance->ExcellentOffset) || !std::isfinite(tolerance->AcceptableOffset) ||
        !std::isfinite(tolerance->ExcellentFissure()) || !std::isfinite(tolerance->AcceptableFissure())) {
        return std::nullopt;
    }
    return EvaluateResult(result, *tolerance);
}

Libraries::AOResult<std::vector<FootCorrections>> ResultsMeasurement::GetFeetCorrections(const ResultMeasurement& result) {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) {
        return Libraries::MakeFailure(FAILURE_NAME, "There is no machine setup for the feet corrections.",
                                      Libraries::FailureType::Warning);
    }
    const auto* settings = Models::Settings::Instance();
    // Millimetres are assumed while there is no settings model. The unit goes only into the
    // equipment parameters; the result is converted without one.
    const auto units = settings ? settings->UnitType() : Models::Settings::Units::Mm;
    return ArvixOpticAlgorithms::CalculateAllFeetCorrections(result.ToMeasurementResult(),
                                                             setup->ToEquipmentParameters(units));
}

Libraries::AOResult<std::vector<FootCorrections>> ResultsMeasurement::CurrentCorrections() const {
    const auto& selected = SelectedResult();
    // A missing selection is treated as a caller's mistake and thrown, while a missing setup comes
    // back as a failure. Check SelectedResult() first.
    if (!selected) throw std::logic_error("CurrentCorrections: no result is selected");
    return GetFeetCorrections(*selected);
}

// Expresses the six values relative to the acceptable limits; the id, info, vectors, quality and
// stamp are carried over unchanged.
ResultMeasurement ResultsMeasurement::NormalizeResult(const ResultMeasurement& result, const Models::Tolerance& tolerance) {
    using Libraries::MathUtils;
    const float ao = tolerance.AcceptableOffset;
    const float af = tolerance.AcceptableFissure();
    ResultMeasurement n = result;
    n.VerticalOffset = MathUtils::NormalizeToRange(result.VerticalOffset, ao, true);
    n.HorizontalOffset = MathUtils::NormalizeToRange(result.HorizontalOffset, ao, true);
    // The two angularities are added before normalizing: 0.5 and 0.25 go in as 0.75. When the
    // spacer shaft part is zero, the sum is just the fissure.
    n.VerticalFissure = MathUtils::NormalizeToRange(result.VerticalFissure + result.VerticalFissureSpacerShaft, af, true);
    n.HorizontalFissure =
        MathUtils::NormalizeToRange(result.HorizontalFissure + result.HorizontalFissureSpacerShaft, af, true);
    n.VerticalFissureSpacerShaft = MathUtils::NormalizeToRange(result.VerticalFissureSpacerShaft, af, true);
    n.HorizontalFissureSpacerShaft = MathUtils::NormalizeToRange(result.HorizontalFissureSpacerShaft, af, true);
    return n;
}

// Uses the same setup and unit fallback as GetFeetCorrections, but returns one FeetCorrections
// value instead of a list of feet.
Libraries::AOResult<FeetCorrections> ResultsMeasurement::GetCorrection(const ResultMeasurement& result) {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) {
        return Libraries::MakeFailure(FAILURE_NAME, "There is no machine setup for the feet corrections.",
                                      Libraries::FailureType::Warning);
    }
    const auto* settings = Models::Settings::Instance();
    const auto units = settings ? settings->UnitType() : Models::Settings::Units::Mm;
    return ArvixOpticAlgorithms::CalculateFeetCorrections(result.ToMeasurementResult(), setup->ToEquipmentParameters(units));
}

void ResultsMeasurement::ClearLiveAlgnmentShifts() {
    // Has to be worked out before the values are overwritten. Shifts that are already zero then
    // cause no save.
    const bool changed = std::any_of(LiveAlignmentShift.begin(), LiveAlignmentShift.end(), [](double v) { return v != 0.0; });
    // Also brings the public vector back to four entries if its size was changed.
    LiveAlignmentShift.assign(LIVE_ALIGNMENT_SHIFTS, 0.0);
    // The callback is empty until Initialize sets it, and calling an empty std::function would
    // throw.
    if (changed && OnShiftChange) OnShiftChange();
}
