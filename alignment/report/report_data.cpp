/*
 * Gathers the current measurement, setup, tolerance and language state into one JSON document for
 * the report page. Build reads the model singletons and calls GetResultData twice, for the primary
 * and the control result, and GetReportDataJSON turns the outcome into text. A model that has no
 * instance yields defaults, nulls or empty objects instead of stopping the report. Build also
 * writes unit labels into the shared current locale before serializing it, so it is not a pure
 * read.
 */
#include "alignment/report/report_data.h"

#include <cmath>

#include "alignment/math/foot_corrections.h"
#include "alignment/measure_live/soft_foot.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerance_gost.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "device/units/devices.h"

namespace Report {

using Libraries::Json::Value;
using Internationalization::I18n;

namespace {

// JSON has no literal for these values, so they travel as strings. Call it only with a non-finite
// value: any finite positive number would come out as "Infinity".
Value NonFinite(double value) {
    if (std::isnan(value)) return Value("NaN");
    return Value(value > 0 ? "Infinity" : "-Infinity");
}

// Millimetres stand in when there are no settings.
ArvixOpticAlgorithms::Units CurrentUnits() {
    const auto* settings = Models::Settings::Instance();
    return settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;
}

// A null Status means the value was not graded, which differs from any grade number.
Value ValueObject(float value, std::optional<EvaluationValueResultMeasurement> grade) {
    Value v = Value::object();
    v["Status"] = grade ? Value(static_cast<int32_t>(*grade)) : Value(nullptr);
    v["Value"] = ReportData::Number(value);
    return v;
}

Value ListEntry(const ResultMeasurement& r) {
    Value e = Value::object();
    e["VerticalOffset"] = ReportData::Number(r.VerticalOffset);
    e["VerticalFissure"] = ReportData::Number(r.VerticalFissure);
    e["HorizontalOffset"] = ReportData::Number(r.HorizontalOffset);
    e["HorizontalFissure"] = ReportData::Number(r.HorizontalFissure);
    e["VerticalFissureSpacerShaft"] = ReportData::Number(r.VerticalFissureSpacerShaft);
    e["HorizontalFissureSpacerShaft"] = ReportData::Number(r.HorizontalFissureSpacerShaft);
    return e;
}

// Gives an empty string when there are no devices or when reading the address throws a
// logic_error, so a missing head does not stop the report.
std::string Address(bool movable) {
    const auto* devices = Devices::Instance();
    if (!devices) return {};
    try {
        return movable ? devices->AOM().FormattedAddress() : devices->AOS().FormattedAddress();
    } catch (const std::logic_error&) {
        return {};
    }
}

}  // namespace

Value ReportData::Number(float value) {
    if (!std::isfinite(value)) return NonFinite(value);
    return Value(Libraries::Json::FloatForJson(value));
}

Value ReportData::Number(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    return Value(value);
}

// Builds the block for one result: graded values, foot corrections, recent results of the phase
// and the GOST verdict. None only when no result is given; missing models just leave their parts
// empty or null.
std::optional<Value> ReportData::GetResultData(const std::optional<ResultMeasurement>& result,
                                               ResultsMeasurement::PhaseType phase) {
    if (!result) return std::nullopt;
    const ResultMeasurement& r = *result;
    auto* setup = MeasurementSetup::Instance();
    const auto* settings = Models::Settings::Instance();
    const auto* tolerances = Models::Tolerances::Instance();
    const auto* results = ResultsMeasurement::Instance();
    const auto units = CurrentUnits();

    Value feetS = Value::array();
    Value feetM = Value::array();
    if (setup) {
        const EquipmentParameters equipment = setup->ToEquipmentParameters(units);
        auto corrections = ArvixOpticAlgorithms::CalculateAllFeetCorrections(r.ToMeasurementResult(), equipment);
        // If the corrections can't be calculated, both foot lists stay empty and the rest of the
        // block is still built.
        if (corrections.IsOk()) {
            const auto& all = corrections.Unwrap();
            // Corrections come as one list with the S feet first, and this count is where it
            // splits: with 2 S feet and 4 corrections, indices 0 and 1 go to feetS, 2 and 3 to
            // feetM. The clamp keeps a negative length from turning into a huge unsigned one,
            // which would put every foot in feetS.
            const size_t lengthS = static_cast<size_t>(std::max(0, setup->Dimensions().LengthS()));
            for (size_t i = 0; i < all.size(); ++i) {
                Value c = Value::object();
                // The page draws a positive vertical move as lifting the foot, the mathematics as lowering.
                c["Vertical"] = Number(-all[i].Vertical);
                c["Horizontal"] = Number(all[i].Horizontal);
                (i < lengthS ? feetS : feetM).push_back(std::move(c));
            }
        }
    }

    const auto grades = ResultsMeasurement::EvaluateResult(r);
    // Picks one grade by member pointer, so the case without grades is handled once for all six
    // values.
    const auto grade = [&](EvaluationValueResultMeasurement EvaluationResultMeasurement::*field)
        -> std::optional<EvaluationValueResultMeasurement> {
        if (!grades) return std::nullopt;
        return (*grades).*field;
    };

    Value out = Value::object();
    Value vertical = Value::object();
    vertical["Offset"] = ValueObject(r.VerticalOffset, grade(&EvaluationResultMeasurement::VerticalOffset));
    vertical["Fissure"] = ValueObject(r.VerticalFissure, grade(&EvaluationResultMeasurement::VerticalFissure));
    vertical["FissureSpacerShaft"] =
        ValueObject(r.VerticalFissureSpacerShaft, grade(&EvaluationResultMeasurement::VerticalFissureSpacerShaft));
    Value horizontal = Value::object();
    horizontal["Offset"] = ValueObject(r.HorizontalOffset, grade(&EvaluationResultMeasurement::HorizontalOffset));
    horizontal["Fissure"] = ValueObject(r.HorizontalFissure, grade(&EvaluationResultMeasurement::HorizontalFissure));
    horizontal["FissureSpacerShaft"] =
        ValueObject(r.HorizontalFissureSpacerShaft, grade(&EvaluationResultMeasurement::HorizontalFissureSpacerShaft));
    out["Vertical"] = std::move(vertical);
    out["Horizontal"] = std::move(horizontal);
    out["FeetSCorrections"] = std::move(feetS);
    out["FeetMCorrections"] = std::move(feetM);

    Value list = Value::array();
    if (results) {
        // The newest three, oldest first.
        const auto sorted = results->GetSortedResult(phase);
        // With 5 results it starts at index 2 and lists 2, 3 and 4; with three or fewer it starts
        // at 0, as the subtraction would wrap around.
        const size_t first = sorted.size() > 3 ? sorted.size() - 3 : 0;
        for (size_t i = first; i < sorted.size(); ++i) list.push_back(ListEntry(sorted[i]));
    }
    out["ListResult"] = std::move(list);

    // The verdict is calculated only while the GOST kind is selected; otherwise the key is still
    // present, with null.
    if (tolerances && tolerances->SelectedToleranceType() == Models::ToleranceType::GOST) {
        const auto target = tolerances->SelectedAccuracyGOST();
        const bool spacer = settings && settings->CouplingType() == Models::CouplingType::SpacerShaft;
        const float rpm = setup ? setup->Rpm() : 0.0f;
        // Without a setup the speed passed in is 0. The spacer flag matters because the coupling
        // type is part of what is judged.
        const auto [achieved, accuracy] = ToleranceGOST::CalcAchievedAccuracy(r, target, rpm, units, spacer);
        Value gost = Value::object();
        gost["TargetAccuracy"] = static_cast<int32_t>(target);
        gost["AchievedAccuracy"] = static_cast<int32_t>(accuracy);
        gost["Achieved"] = achieved;
        out["ToleranceGOST"] = std::move(gost);
    } else {
        out["ToleranceGOST"] = nullptr;
    }
    return out;
}

// Assembles the whole document; keys are written even when their model is missing, so the page
// finds the same top-level layout each time.
Value ReportData::Build(const SceneInputs& scene) {
    auto* setup = MeasurementSetup::Instance();
    const auto* settings = Models::Settings::Instance();
    const auto* tolerances = Models::Tolerances::Instance();
    const auto* results = ResultsMeasurement::Instance();
    const auto* softFoot = Models::SoftFoot::Instance();
    const auto units = CurrentUnits();

    // The first two feet are the default pair, used unless the base is validly bound and both
    // locked feet are known. The pair is put in ascending order, so 3 and 1 become 1 and 3.
    std::pair<int32_t, int32_t> locked{0, 1};
    if (setup && setup->BaseBound().IsValid()) {
        const auto feet = setup->ToEquipmentParameters(units).Locked;
        if (feet.first && feet.second) locked = {std::min(*feet.first, *feet.second), std::max(*feet.first, *feet.second)};
    }

    // A reference, not a copy: the labels set below stay in the current locale after this call,
    // and must be set before the locale is serialized at the end. Without a setup the unit labels
    // keep whatever they held.
    auto& report = I18n::Current().report;
    if (setup) {
        report.FormatUnit = "(" + setup->FormatUnits() + ")";
        report.FormatFissure = "(" + setup->FormatFissureUnits(units) + ")";
    }
    report.ThermalGrowthHeader = I18n::Current().setup.sideBarSetup.ThermalBtn;

    Value data = Value::object();
    data["Page"] = "Report";
    data["AxisCenterPosition"] = Value::array({Number(scene.VerticalAxisAnchor), Number(scene.HorizontalAxisAnchor)});
    // The movable head comes first, then the stationary one; the order is the only thing that
    // tells them apart.
    data["HeadIds"] = Value::array({Address(true), Address(false)});

    Value thermal = Value::object();
    const bool spacer = settings && settings->CouplingType() == Models::CouplingType::SpacerShaft;
    // Without a setup this stays an empty object, as do the dimensions further down.
    if (setup) {
        const auto& t = setup->ThermalGrowth();
        thermal["VerticalOffset"] = Number(t.VerticalOffset());
        thermal["VerticalAngle"] = Number(t.VerticalAngle());
        thermal["HorizontalOffset"] = Number(t.HorizontalOffset());
        thermal["HorizontalAngle"] = Number(t.HorizontalAngle());
    }
    data["ThermalGrowth"] = std::move(thermal);
    data["CouplingType"] = spacer ? "SpacerShaft" : "Standard";
    data["BaseBoundLocked"] = Value::array({locked.first, locked.second});

    Value dimensions = Value::object();
    if (setup) {
        const auto& d = setup->Dimensions();
        dimensions["A"] = Number(d.GetField(DimensionsFields::BetweenUnits));
        dimensions["B"] = Number(d.GetField(DimensionsFields::CouplingToAOM));
        dimensions["C"] = Number(d.GetField(DimensionsFields::CouplingToFirstFootM));
        dimensions["D"] = Number(d.GetField(DimensionsFields::BetweenFeetM));
        dimensions["SpacerShaft"] = Number(d.GetField(DimensionsFields::SpacerShaft));
        dimensions["Coupling"] = Number(setup->Coupling());
    }
    data["Dimensions"] = std::move(dimensions);

    Value tolerance = Value::object();
    // A pointer keeps two kinds of absence apart without copying: no tolerance model, and a model
    // with no tolerance in force. Both end as null limits.
    const std::optional<Models::Tolerance>* selected = tolerances ? &tolerances->SelectedTolerance() : nullptr;
    const bool haveTolerance = selected && selected->has_value();
    tolerance["ExcellentOffset"] = haveTolerance ? Number((*selected)->ExcellentOffset) : Value(nullptr);
    tolerance["AcceptableOffset"] = haveTolerance ? Number((*selected)->AcceptableOffset) : Value(nullptr);
    tolerance["ExcellentFissure"] = haveTolerance ? Number((*selected)->ExcellentFissure()) : Value(nullptr);
    tolerance["AcceptableFissure"] = haveTolerance ? Number((*selected)->AcceptableFissure()) : Value(nullptr);
    tolerance["Rpm"] = setup ? Number(setup->Rpm()) : Value(nullptr);
    data["Tolerances"] = std::move(tolerance);

    Value soft = Value::array();
    // The output has FEET_COUNT entries whatever was measured, so a position always means the same
    // foot. A foot with no value, or beyond the end of the list, is null.
    const auto feet = softFoot ? softFoot->Feet() : nullptr;
    for (int i = 0; i < Models::SoftFoot::FEET_COUNT; ++i) {
        if (feet && static_cast<size_t>(i) < feet->size() && (*feet)[static_cast<size_t>(i)]) {
            soft.push_back(Number(*(*feet)[static_cast<size_t>(i)]));
        } else {
            soft.push_back(nullptr);
        }
    }
    data["SoftFoot"] = std::move(soft);

    // A default result stands in when there is no results model, so the argument is never empty
    // and the dereference on the next statement holds.
    const ResultMeasurement before = results ? results->SelectedResultPrimary() : ResultMeasurement{};
    data["ResultBefore"] = *GetResultData(before, ResultsMeasurement::PhaseType::Primary);
    // Unlike the first result, the control one may be absent, and the page then receives null.
    auto after = results ? GetResultData(results->SelectedResultControl(), ResultsMeasurement::PhaseType::Control)
                         : std::nullopt;
    data["ResultAfter"] = after ? std::move(*after) : Value(nullptr);
    data["Language"] = I18n::LanguageName(I18n::Language().Get());
    // Two is the fallback precision without settings.
    data["Precision"] = settings ? static_cast<int32_t>(settings->ValuesPrecision()) : 2;
    data["Locale"] = Libraries::Json::ToJson(report);
    return data;
}

std::string ReportData::GetReportDataJSON(const SceneInputs& scene) { return Libraries::Json::Dump(Build(scene)); }

}  // namespace Report
