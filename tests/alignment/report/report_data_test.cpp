/*
 * Builds the report's JSON from a small alignment job and checks what the page would receive: key
 * order, number spelling, sections that are absent, foot corrections and the choice of recent
 * results. The fixture sets up the models on a temporary data folder, and a test changes them
 * before it asks for the data. The report call is handed only the axis centre, so everything else
 * it writes comes from the state of those models. Tests that care about spelling search the raw
 * text, and the others go through Build, which parses it.
 */
#include "alignment/report/report_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "alignment/math/foot_corrections.h"
#include "alignment/measure_live/soft_foot.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"
#include "core/storage/scoped_data_folder.h"
#include "device/units/devices.h"

namespace {

using Internationalization::I18n;
using Libraries::Json::Value;
using F = DimensionsFields;
using Phase = ResultsMeasurement::PhaseType;

// Lists keys in the object's own iteration order, so the comparisons below check order as well as
// presence. A JSON type that sorted its keys would put AxisCenterPosition ahead of Page and fail.
std::vector<std::string> Keys(const Value& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The fissures are fixed, 0.03 vertical and -0.04 horizontal, so that tests vary only the offsets,
// the time stamp and the id. A test that needs another fissure overwrites it afterwards.
ResultMeasurement Result(const char* id, int32_t timeStamp, float verticalOffset, float horizontalOffset = 0.02f) {
    ResultMeasurement r;
    r.Id = id;
    r.TimeStamp = timeStamp;
    r.VerticalOffset = verticalOffset;
    r.HorizontalOffset = horizontalOffset;
    r.VerticalFissure = 0.03f;
    r.HorizontalFissure = -0.04f;
    return r;
}

// A job with two stationary and two movable feet, feet 0 and 1 locked, English texts.
class ReportDataTest : public ::testing::Test {
protected:
    // The text resources are installed before the language is chosen and the texts are
    // initialized. The models are initialized next, settings first, and only then is the job
    // filled in.
    void SetUp() override {
        I18n::Platform platform;
        platform.Resources = Internationalization::FolderTextResources(std::filesystem::path(AO_SOURCE_DIR) / "resources/i18n");
        I18n::Install(platform);
        I18n::Language().Set(I18n::Languages::English);
        I18n::Initialize();
        for (Libraries::ReactiveModelBehaviour* m :
             std::vector<Libraries::ReactiveModelBehaviour*>{&settings, &setup, &tolerances, &results, &softFoot, &devices}) {
            m->Initialize();
        }
        setup.AddStableMachineDimensions(2);
        // A reference, so the values below go into the setup's own dimensions and not into a copy.
        auto& d = setup.Dimensions();
        // No two of these lengths are equal, so a report that mixed up two fields would show it: A
        // must be 200, the BetweenUnits value, and D must be 300, the BetweenFeetM value.
        d.SetFieldValue(F::BetweenUnits, 200);
        d.SetFieldValue(F::CouplingToAOM, 100);
        d.SetFieldValue(F::CouplingToFirstFootM, 150);
        d.SetFieldValue(F::BetweenFeetM, 300);
        d.SetFieldValue(F::CouplingToFirstFootS, 120);
        d.SetFieldValue(F::BetweenFeetS, 250);
        d.SetFieldValue(F::SpacerShaft, 77);
    }
    // The texts are installed through static calls and would outlive the fixture, so an empty
    // platform replaces them for the tests that follow.
    void TearDown() override { I18n::Install({}); }

    // Parsing the finished text means the tests see what a reader of the JSON sees, not the
    // objects it was built from.
    Value Build() { return Value::parse(Report::ReportData::GetReportDataJSON({12.5f, 0.1f})); }

    // Declared ahead of the models, so it is constructed before them and destroyed after them. The
    // data folder therefore exists for as long as any model does.
    Libraries::ScopedDataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Models::Tolerances tolerances;
    ResultsMeasurement results;
    Models::SoftFoot softFoot;
    Devices devices;
};

TEST_F(ReportDataTest, KeysComeInTheContractsOrder) {
    // One result for each phase makes both ResultBefore and ResultAfter objects with keys to
    // compare. Without a control result ResultAfter is null, as AbsentSections shows.
    results.AddResult(Result("a", 10, 0.05f));
    results.AddResult(Result("c", 11, 0.01f), Phase::Control);
    results.SelectResult("c");
    const Value data = Build();
    EXPECT_EQ(Keys(data), (std::vector<std::string>{"Page", "AxisCenterPosition", "HeadIds", "ThermalGrowth",
                                                     "CouplingType", "BaseBoundLocked", "Dimensions", "Tolerances",
                                                     "SoftFoot", "ResultBefore", "ResultAfter", "Language", "Precision",
                                                     "Locale"}));
    EXPECT_EQ(Keys(data["ThermalGrowth"]),
              (std::vector<std::string>{"VerticalOffset", "VerticalAngle", "HorizontalOffset", "HorizontalAngle"}));
    EXPECT_EQ(Keys(data["Dimensions"]), (std::vector<std::string>{"A", "B", "C", "D", "SpacerShaft", "Coupling"}));
    EXPECT_EQ(Keys(data["Tolerances"]), (std::vector<std::string>{"ExcellentOffset", "AcceptableOffset",
                                                                   "ExcellentFissure", "AcceptableFissure", "Rpm"}));
    for (const char* phase : {"ResultBefore", "ResultAfter"}) {
        SCOPED_TRACE(phase);
        const Value& r = data[phase];
        EXPECT_EQ(Keys(r), (std::vector<std::string>{"Vertical", "Horizontal", "FeetSCorrections", "FeetMCorrections",
                                                      "ListResult", "ToleranceGOST"}));
        EXPECT_EQ(Keys(r["Vertical"]), (std::vector<std::string>{"Offset", "Fissure", "FissureSpacerShaft"}));
        EXPECT_EQ(Keys(r["Horizontal"]["Offset"]), (std::vector<std::string>{"Status", "Value"}));
        // Stops the test if the list is empty, since the next check reads its first entry.
        ASSERT_EQ(r["ListResult"].size(), 1u);
        EXPECT_EQ(Keys(r["ListResult"][0]),
                  (std::vector<std::string>{"VerticalOffset", "VerticalFissure", "HorizontalOffset", "HorizontalFissure",
                                            "VerticalFissureSpacerShaft", "HorizontalFissureSpacerShaft"}));
        EXPECT_EQ(Keys(r["ToleranceGOST"]), (std::vector<std::string>{"TargetAccuracy", "AchievedAccuracy", "Achieved"}));
        // There is a first entry only because the fixture has two locked feet; with a single one
        // both correction lists are empty.
        EXPECT_EQ(Keys(r["FeetMCorrections"][0]), (std::vector<std::string>{"Vertical", "Horizontal"}));
    }
    const Value& locale = data["Locale"];
    EXPECT_EQ(Keys(locale), (std::vector<std::string>{"header", "ControlMeasureHeader", "FirstMeasureHeader",
                                                       "firstMeasurePage", "paramsPage", "NoControlMeasureMsg", "ShowBtn",
                                                       "HideBtn", "SaveBtn", "BackBtn", "Sign", "FormatFissure",
                                                       "FormatUnit", "ThermalGrowthHeader", "SavedMsg", "NotSavedMsg"}));
    EXPECT_EQ(Keys(locale["header"]), (std::vector<std::string>{"DateLbl", "CompanyPlaceholder", "OperatorPlaceholder",
                                                                 "FileNameLbl", "UnitsIDsLbl", "ChangeLogoBtn"}));
    // For this block only the first key of the page texts and the last key of the geometric part
    // are pinned, not the full lists.
    EXPECT_EQ(Keys(locale["paramsPage"]).front(), "geometricParamsBlock");
    EXPECT_EQ(Keys(locale["paramsPage"]["geometricParamsBlock"]).back(), "SpacerShaftDistance");
}

TEST_F(ReportDataTest, WritesTheJobWithEachValuesOwnPrecision) {
    setup.ThermalGrowth().SetVerticalOffset(0.1);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Reload reads it. The feet stored as 0 go out as null further down, and only the 0.3 stays a
    // number.
    std::ofstream(folder.Data() / "soft_foot.txt") << R"({"Feet":[0,0,0.3,0]})";
    softFoot.Reload();
    settings.SetValuesPrecision(ValuePrecision::Three);
    results.AddResult(Result("a", 10, 0.1f));
    // Kept as text because parsing would hide how a number was spelled. 0.1f widened to double is
    // 0.10000000149..., while the report has to say 0.1.
    const std::string text = Report::ReportData::GetReportDataJSON({12.5f, 0.1f});
    // Compact, and floats in their shortest form rather than their double expansion.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find(R"("AxisCenterPosition":[12.5,0.1])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Offset":{"Status":)"), std::string::npos);
    EXPECT_NE(text.find(R"("Value":0.1})"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.10000000149"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("SoftFoot":[null,null,0.3,null])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("ThermalGrowth":{"VerticalOffset":0.1,)"), std::string::npos) << text;

    const Value data = Value::parse(text);
    EXPECT_EQ(data["Page"], "Report");
    // Nothing in this test gives the devices an id, and the report then holds two empty texts
    // instead of leaving the entries out.
    EXPECT_EQ(data["HeadIds"], Value::array({"", ""}));
    EXPECT_EQ(data["CouplingType"], "Standard");
    // The stored spacer length goes out with a standard coupling too.
    EXPECT_EQ(data["Dimensions"]["SpacerShaft"], 77.0);
    EXPECT_EQ(data["Dimensions"]["A"], 200.0);
    EXPECT_EQ(data["Dimensions"]["D"], 300.0);
    EXPECT_EQ(data["Tolerances"]["Rpm"], 1500.0);
    EXPECT_EQ(data["Language"], "English");
    EXPECT_EQ(data["Precision"], 3);
    EXPECT_EQ(data["BaseBoundLocked"], Value::array({0, 1}));
    EXPECT_EQ(data["Locale"]["FormatUnit"], "(mm)");
    EXPECT_EQ(data["Locale"]["ThermalGrowthHeader"], I18n::Current().setup.sideBarSetup.ThermalBtn);
    // Two missing texts would also compare equal in the check above, so this one proves that the
    // texts were really loaded.
    EXPECT_FALSE(data["Locale"]["ThermalGrowthHeader"].get<std::string>().empty());
    EXPECT_EQ(data["Locale"]["SaveBtn"], I18n::Current().report.SaveBtn);
}

// The results store refuses non-finite results, so such a value reaches the data only through a
// result handed in directly (a live result, for one).
TEST_F(ReportDataTest, NonFiniteNumbersAreTexts) {
    ResultMeasurement r = Result("a", 10, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity());
    r.VerticalFissure = -std::numeric_limits<float>::infinity();
    // Calling the builder for a single result goes around the results store and lets non-finite
    // values through to the conversion.
    const auto data = Report::ReportData::GetResultData(r, Phase::Primary);
    ASSERT_TRUE(data);
    const std::string text = Libraries::Json::Dump(*data);
    // JSON has no literal for NaN or infinity, so they travel as quoted texts. The NaN offset
    // still gets a status, here 2, in front of its value.
    EXPECT_NE(text.find(R"("Offset":{"Status":2,"Value":"NaN"})"), std::string::npos) << text;
    const Value& before = *data;
    EXPECT_EQ(before["Horizontal"]["Offset"]["Value"], "Infinity");
    EXPECT_EQ(before["Vertical"]["Fissure"]["Value"], "-Infinity");
    // With no result handed in there is no section at all, as opposed to a section filled with
    // zeros.
    EXPECT_FALSE(Report::ReportData::GetResultData(std::nullopt, Phase::Control));
    EXPECT_EQ(Report::ReportData::Number(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(Report::ReportData::Number(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST_F(ReportDataTest, AbsentSections) {
    // With this tolerance type ToleranceGOST is null. The other tests leave the type alone and get
    // an object there.
    tolerances.SelectToleranceType(Models::ToleranceType::Standard);
    setup.ToggleCustomizationBaseBound(true);
    // The locked set goes from {0, 1} to {0}, then {0, 3}, and back to {0}. Each change is
    // asserted, because a refused one would leave another set and make the checks below
    // meaningless.
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(1, false));
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(3, true));
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(3, false));
    const Value data = Build();
    // No result at all: the as-found result is the empty record, the control one is absent.
    const Value& before = data["ResultBefore"];
    EXPECT_EQ(before["Vertical"]["Offset"]["Value"], 0.0);
    EXPECT_EQ(before["Vertical"]["Offset"]["Status"], 0);
    EXPECT_TRUE(before["ListResult"].empty());
    EXPECT_TRUE(before["ToleranceGOST"].is_null());
    EXPECT_TRUE(data["ResultAfter"].is_null());
    // One foot locked: no corrections, and the page is told feet 0 and 1.
    EXPECT_EQ(data["BaseBoundLocked"], Value::array({0, 1}));
    EXPECT_TRUE(before["FeetSCorrections"].empty());
    EXPECT_TRUE(before["FeetMCorrections"].empty());
    EXPECT_EQ(data["SoftFoot"], Value::array({nullptr, nullptr, nullptr, nullptr}));
}

TEST_F(ReportDataTest, VerticalCorrectionsAreNegatedAndSplitByMachine) {
    // Moves the second lock from foot 1 to foot 2, so each machine has one locked and one free
    // foot and the report must give {0, 2}.
    setup.ToggleCustomizationBaseBound(true);
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(1, false));
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(2, true));
    const ResultMeasurement r = Result("a", 10, 0.2f, -0.15f);
    results.AddResult(r);
    // The expected numbers come from the algorithm itself, with the same result, dimensions and
    // units. What the test pins down is therefore only what the report adds: the sign and the
    // split by machine.
    const auto expected = ArvixOpticAlgorithms::CalculateAllFeetCorrections(
        r.ToMeasurementResult(), setup.ToEquipmentParameters(settings.UnitType()));
    ASSERT_TRUE(expected.IsOk());
    const auto& feet = expected.Unwrap();
    ASSERT_EQ(feet.size(), 4u);
    const Value data = Build();
    EXPECT_EQ(data["BaseBoundLocked"], Value::array({0, 2}));
    const Value& before = data["ResultBefore"];
    ASSERT_EQ(before["FeetSCorrections"].size(), 2u);
    ASSERT_EQ(before["FeetMCorrections"].size(), 2u);
    bool someVerticalNonZero = false;
    for (size_t i = 0; i < feet.size(); ++i) {
        // Feet 0 and 1 belong to the stationary machine and the rest to the movable one, whose
        // list starts again at zero: foot 3 is FeetMCorrections[1].
        const Value& c = i < 2 ? before["FeetSCorrections"][i] : before["FeetMCorrections"][i - 2];
        // Only the vertical value changes sign. A computed 0.25 must appear as -0.25, while a
        // horizontal 0.25 stays as it is.
        EXPECT_DOUBLE_EQ(c["Vertical"].get<double>(), -feet[i].Vertical) << i;
        EXPECT_DOUBLE_EQ(c["Horizontal"].get<double>(), feet[i].Horizontal) << i;
        someVerticalNonZero |= feet[i].Vertical != 0.0;
    }
    // If each vertical correction were zero, the negated comparison would pass without the sign
    // being tested.
    EXPECT_TRUE(someVerticalNonZero);
}

TEST_F(ReportDataTest, RecentResultsAreTheThreeNewestOldestFirst) {
    for (int i = 0; i < 5; ++i) {
        const std::string id = "r" + std::to_string(i);
        // Time stamps fall as results are added, so order of arrival and age disagree. Picking the
        // last three added would give 0.03, 0.04 and 0.05 instead of the expected 0.03, 0.02 and
        // 0.01.
        results.AddResult(Result(id.c_str(), 100 - i * 10, 0.01f * static_cast<float>(i + 1)));
    }
    results.AddResult(Result("c", 5, 0.5f), Phase::Control);
    results.SelectResult("c");
    const Value data = Build();
    const Value& list = data["ResultBefore"]["ListResult"];
    // Stored in the order r0..r4 with time stamps 100, 90, 80, 70, 60.
    ASSERT_EQ(list.size(), 3u);
    // Time stamps 100, 90, 80 ... : the newest three are r2 (80), r1 (90), r0 (100).
    EXPECT_EQ(list[0]["VerticalOffset"], Report::ReportData::Number(0.01f * 3.0f));
    // The expected value repeats the float product of the loop and goes through Number, so both
    // sides have had the same conversion and can be compared exactly.
    EXPECT_EQ(list[1]["VerticalOffset"], Report::ReportData::Number(0.01f * 2.0f));
    EXPECT_EQ(list[2]["VerticalOffset"], Report::ReportData::Number(0.01f * 1.0f));
    // Results are listed by phase: the single control result stands alone although five primary
    // ones are stored.
    ASSERT_EQ(data["ResultAfter"]["ListResult"].size(), 1u);
    EXPECT_EQ(data["ResultAfter"]["Vertical"]["Offset"]["Value"], 0.5);
    EXPECT_FALSE(data["ResultAfter"]["ToleranceGOST"].is_null());
}

}  // namespace
