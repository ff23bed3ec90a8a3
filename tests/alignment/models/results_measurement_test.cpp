/*
 * Checks the store of measurement results: two ordered sets, primary and control, each with its
 * own selected id, plus the live alignment shifts and the current phase, all kept in one results
 * file. Adding files a record into a set and selects it; removing and replacing must keep that
 * selection meaningful. Grading, normalising and foot corrections then combine a record with the
 * tolerance, settings and setup models, which therefore have to be initialised before the results.
 * Many tests plant a sentinel or edit the file by hand to see exactly when the store writes and
 * what it accepts on Reload.
 */
#include "alignment/models/results_measurement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <regex>
#include <stdexcept>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/log.h"
#include "model_files.h"

namespace {

using Libraries::ModelMode;
using models_test::DataFolder;
using models_test::SENTINEL;
using Phase = ResultsMeasurement::PhaseType;
using Grade = EvaluationValueResultMeasurement;
using F = DimensionsFields;

// Compared byte for byte with the file. Phase is stored as a number: 0 is Primary, 1 is Control.
const char* const DEFAULT_RESULTS =
    R"({"Results":[],"SelectedResultId":"","ControlResults":[],"SelectedControlResultId":"",)"
    R"("LiveAlignmentShift":[0.0,0.0,0.0,0.0],"Phase":0})";

// For checks that need just a yes or no: TryPick returns true when the option holds a failure, and
// the failure itself is dropped.
bool Failed(const Libraries::FailureOption& outcome) {
    Libraries::FailurePtr failure;
    return outcome.TryPick(failure);
}

// Id and time stamp are fixed by the caller, because selection after a removal and sorting depend
// on the stamp. The other fields keep their defaults, so such records differ just where a test
// wants it.
ResultMeasurement Result(const char* id, int32_t timeStamp, float verticalOffset = 0.01f) {
    ResultMeasurement r;
    r.Id = id;
    r.TimeStamp = timeStamp;
    r.VerticalOffset = verticalOffset;
    return r;
}

// Members are destroyed in reverse order, so folder outlives the models that write into it. SetUp
// starts them in dependency order: the calculated tolerance follows the speed in setup, and
// grading reads settings, setup and tolerances, so results comes last.
class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        tolerances.Initialize();
        results.Initialize();
    }

    std::vector<std::string> Ids(const ResultsMeasurement::ResultMapPtr& set) {
        std::vector<std::string> ids;
        for (const auto& r : *set) ids.push_back(r.Id);
        return ids;
    }

    DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Models::Tolerances tolerances;
    ResultsMeasurement results;
};

TEST_F(ResultsTest, FirstStartWritesTheEmptyStore) {
    EXPECT_EQ(ResultsMeasurement::Instance(), &results);
    EXPECT_EQ(folder.Read("results"), DEFAULT_RESULTS);
    EXPECT_FALSE(results.SelectedResult().has_value());
    EXPECT_FALSE(results.EvaluationSelectedResult().has_value());
    EXPECT_EQ(results.NumberOfAllResults(), 0);
    // The two getters treat an empty store differently: SelectedResult gives no value, while
    // SelectedResultPrimary gives a record a caller could mistake for a perfect alignment.
    EXPECT_EQ(results.SelectedResultPrimary(), ResultMeasurement{}) << "all-zero record";
    EXPECT_TRUE(results.IsPrimary());
}

TEST_F(ResultsTest, ARecordMadeFromACalculation) {
    MeasurementResult m;
    m.VerticalOffset = 0.1;
    m.HorizontalOffset = -0.123456789;
    m.VerticalFissure = 0.3;
    m.HorizontalFissure = 1e-8;
    m.VerticalFissureSpacerShaft = -2.5;
    m.HorizontalFissureSpacerShaft = 7;
    const ResultMeasurement::VectorPair vectors{{1, 2, 3}, {4, 5, 6}};
    // Stamps are whole seconds since the epoch. The start is taken before the record is made, and
    // five seconds of slack absorb a slow machine.
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The second argument asks for a new id; with false, as further down, the id stays empty. The
    // last one ends up in HasThermalGrowth. Values narrow from double to float, so the
    // expectations are float literals or casts.
    const ResultMeasurement r = ResultMeasurement::FromMeasurementResult(m, true, vectors, true);
    EXPECT_TRUE(std::regex_match(r.Id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(r.VerticalOffset, 0.1f);
    EXPECT_EQ(r.HorizontalOffset, static_cast<float>(-0.123456789));
    EXPECT_EQ(r.VerticalFissure, 0.3f);
    EXPECT_EQ(r.HorizontalFissure, 1e-8f);
    EXPECT_EQ(r.VerticalFissureSpacerShaft, -2.5f);
    EXPECT_EQ(r.HorizontalFissureSpacerShaft, 7.0f);
    EXPECT_EQ(r.MeasurementVectors, vectors);
    EXPECT_TRUE(r.HasThermalGrowth);
    EXPECT_FALSE(r.HasValue());
    EXPECT_EQ(r.Quality, 0.0f);
    EXPECT_GE(r.TimeStamp, before);
    EXPECT_LE(r.TimeStamp, before + 5);
    // Converting back cannot restore the double 0.1: the narrowed value is widened, and that is
    // what must come out.
    EXPECT_EQ(r.ToMeasurementResult().VerticalOffset, static_cast<double>(0.1f));

    EXPECT_EQ(ResultMeasurement::FromMeasurementResult(m, false, vectors, false).Id, "");
    EXPECT_NE(ResultMeasurement::GenerateId(), ResultMeasurement::GenerateId());
}

TEST_F(ResultsTest, AddingTheSameRecordTwiceFilesItOnceAndWritesOnce) {
    EXPECT_FALSE(Failed(results.AddResult(Result("a", 10))));
    // The map pointer is kept so the repeated AddResult can be checked for identity, not just for
    // equal content.
    const auto set = results.PrimaryResults();
    EXPECT_EQ(results.SelectedPrimaryResultId(), "a");
    folder.Write("results", SENTINEL);
    EXPECT_FALSE(Failed(results.AddResult(Result("a", 10))));
    EXPECT_EQ(results.PrimaryResults(), set) << "the map is not replaced";
    EXPECT_EQ(folder.Read("results"), SENTINEL) << "nothing written";
    EXPECT_EQ(results.NumberOfAllResults(), 1);
}

TEST_F(ResultsTest, TheFileKeepsTheOrderOfAddingAndEveryField) {
    ResultMeasurement withInfo = Result("b", 5, 0.1f);
    withInfo.Info = MeasurementInfo{MeasurementMethodType::MirelSector, 7, 0.75f, 123.5f};
    withInfo.MeasurementVectors = {{0.5, 1.25, -0.1}, {2, 3, 4}};
    withInfo.Quality = 0.9f;
    withInfo.HasThermalGrowth = true;
    withInfo.HorizontalFissure = 0.3f;
    // z goes in before b although its id and its stamp are both larger, so sorting by either would
    // swap the two in the file.
    results.AddResult(Result("z", 20));
    results.AddResult(withInfo);
    results.AddResult(Result("c", 1), Phase::Control);

    const auto file = folder.Json("results");
    ASSERT_EQ(file["Results"].size(), 2u);
    EXPECT_EQ(file["Results"][0]["Id"], "z") << "the order of adding, not of ids or stamps";
    EXPECT_EQ(file["Results"][0]["InfoHasValue"], false);
    // A record without Info still writes the block, filled with zeros; InfoHasValue is what tells
    // it from a real one.
    EXPECT_EQ(file["Results"][0]["Info"].dump(), R"({"Type":0,"PointsCount":0.0,"Quality":0.0,"ArcAngle":0.0})");
    EXPECT_EQ(file["Results"][1]["Id"], "b");
    EXPECT_EQ(file["SelectedResultId"], "b");
    EXPECT_EQ(file["ControlResults"][0]["Id"], "c");
    EXPECT_EQ(file["SelectedControlResultId"], "c");
    // The parsed document keeps the order of keys in the file, so this pins the layout of a record
    // as well as its fields.
    std::vector<std::string> keys;
    for (const auto& [key, value] : file["Results"][1].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Id", "VerticalOffset", "HorizontalOffset", "VerticalFissure",
                                              "HorizontalFissure", "VerticalFissureSpacerShaft",
                                              "HorizontalFissureSpacerShaft", "MeasurementVectorM", "MeasurementVectorS",
                                              "Info", "InfoHasValue", "Quality", "TimeStamp", "HasThermalGrowth"}));
    EXPECT_EQ(file["Results"][1]["MeasurementVectorM"].dump(), R"({"Amplitude":0.5,"Phase":1.25,"Shift":-0.1})");
    EXPECT_EQ(file["Results"][1]["VerticalOffset"].dump(), "0.1") << "the float's shortest text";

    ResultsMeasurement again;
    // The first store is shut down before the second initialises, so the records checked below
    // come from the file.
    results.Destroy();
    again.Initialize();
    EXPECT_EQ(Ids(again.PrimaryResults()), (std::vector<std::string>{"z", "b"}));
    const ResultMeasurement back = again.PrimaryResults()->at(1);
    EXPECT_EQ(back, withInfo) << "every field but the sample store comes back, floats exactly";
    EXPECT_FALSE(again.PrimaryResults()->at(0).HasValue());
    EXPECT_EQ(again.SelectedControlResultId(), "c");
}

TEST_F(ResultsTest, RemovingTheSelectedResultSelectsTheNewestLeft) {
    results.AddResult(Result("ten", 10));
    results.AddResult(Result("thirty", 30));
    results.AddResult(Result("twenty", 20));
    // Adding selects, so twenty is current despite its middle stamp. Removing it moves the
    // selection to the largest stamp left, 30 against 10, not to a neighbour in the list.
    ASSERT_EQ(results.SelectedPrimaryResultId(), "twenty");
    results.RemoveResult("twenty", false);
    EXPECT_EQ(results.SelectedPrimaryResultId(), "thirty");
    results.RemoveResult("ten", false);
    EXPECT_EQ(results.SelectedPrimaryResultId(), "thirty") << "another result's removal keeps the selection";
    results.RemoveResult("thirty", false);
    EXPECT_EQ(results.SelectedPrimaryResultId(), "");
    EXPECT_EQ(folder.Json("results")["SelectedResultId"], "");

    // Equal stamps: the one added last.
    results.AddResult(Result("first", 7));
    results.AddResult(Result("second", 7));
    // third is selected but older, so its removal leaves a tie between the two stamps of 7, and
    // second wins as the later addition.
    results.AddResult(Result("third", 3));
    results.RemoveResult("third", false);
    EXPECT_EQ(results.SelectedPrimaryResultId(), "second");

    // An unknown or empty id must leave the very same map in place, which the pointer comparison
    // shows.
    const auto set = results.PrimaryResults();
    results.RemoveResult("unknown", false);
    results.RemoveResult("", false);
    EXPECT_EQ(results.PrimaryResults(), set);
}

TEST_F(ResultsTest, RemovingWithTheResetFlagTellsTheMeasurement) {
    std::vector<std::string> reset;
    // The callback stands in for the running measurement. It is told the id when the flag is true,
    // and a removal with false must not reach it.
    results.SetMeasurementReset([&reset](const std::string& id) { reset.push_back(id); });
    results.AddResult(Result("a", 1));
    results.AddResult(Result("b", 2));
    results.RemoveResult("a", false);
    results.RemoveResult("b", true);
    EXPECT_EQ(reset, (std::vector<std::string>{"b"}));
}

TEST_F(ResultsTest, SelectedResultFallsBackToTheFirstAndThePrimaryOneToTheLast) {
    results.AddResult(Result("one", 1));
    results.AddResult(Result("two", 2));
    results.AddResult(Result("three", 3));
    // The file is changed under the running store to get a selection that points to no record, a
    // state the setters do not produce here. Reload keeps the id as it is, and the fallback
    // happens in the getters: the first record for SelectedResult, the last for
    // SelectedResultPrimary.
    folder.Write("results", R"({"Results":[{"Id":"one"},{"Id":"two"},{"Id":"three"}],"SelectedResultId":"gone"})");
    results.Reload();
    ASSERT_EQ(results.SelectedPrimaryResultId(), "gone");
    ASSERT_TRUE(results.SelectedResult());
    EXPECT_EQ(results.SelectedResult()->Id, "one");
    EXPECT_EQ(results.SelectedResultPrimary().Id, "three");

    results.SelectResult("two");
    EXPECT_EQ(results.SelectedResult()->Id, "two");
    EXPECT_EQ(results.SelectedResultPrimary().Id, "two");
    results.SelectResult("nowhere");
    EXPECT_EQ(results.SelectedPrimaryResultId(), "two");
}

TEST_F(ResultsTest, ThePhaseChoosesTheSet) {
    results.AddResult(Result("p", 1));
    results.SetPhase(Phase::Control);
    EXPECT_FALSE(results.SelectedResult()) << "the control set is empty";
    EXPECT_FALSE(results.SelectedResultControl());
    EXPECT_EQ(folder.Json("results")["Phase"], 1) << "the phase is written at once";

    // Without a phase argument a record goes into the set of the current phase, here Control. p2
    // names Primary and must land there although that phase is not current.
    results.AddResult(Result("c1", 5));
    results.AddResult(Result("c2", 4));
    results.AddResult(Result("p2", 6), Phase::Primary);
    EXPECT_EQ(Ids(results.ControlResults()), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(results.SelectedResult()->Id, "c2");
    EXPECT_EQ(results.SelectedResultControl()->Id, "c2");
    EXPECT_EQ(results.NumberOfAllResults(), 4);

    // The id is looked up in both sets, so a primary record can be selected during the control
    // phase. The control selection, c2, is untouched.
    results.SelectResult("p");
    EXPECT_EQ(results.Phase(), Phase::Control) << "selecting does not change the phase";
    EXPECT_EQ(results.SelectedPrimaryResultId(), "p");
    EXPECT_EQ(results.SelectedResult()->Id, "c2");

    // Sorted by stamp, stable; the counted overload takes the first ones.
    results.AddResult(Result("c3", 4));
    // c2 and c3 share stamp 4 and keep their order of adding; c1 with stamp 5 moves behind them
    // although it was added first.
    const auto sorted = results.GetSortedResult(Phase::Control);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].Id, "c2");
    EXPECT_EQ(sorted[1].Id, "c3");
    EXPECT_EQ(sorted[2].Id, "c1");
    // A count beyond the size gives the whole set, and a negative one gives an empty list instead
    // of an error.
    EXPECT_EQ(results.GetSortedResult(Phase::Control, 2).size(), 2u);
    EXPECT_EQ(results.GetSortedResult(Phase::Control, 9).size(), 3u);
    EXPECT_TRUE(results.GetSortedResult(Phase::Control, -1).empty());
    EXPECT_EQ(results.GetSortedResult(Phase::Primary).size(), 2u);

    results.RemoveResult("c2", false);
    EXPECT_EQ(results.SelectedControlResultId(), "c3") << "equal stamps: the one added last";
}

TEST_F(ResultsTest, ReplaceResultKeepsThePlaceAndTheSelection) {
    results.AddResult(Result("a", 1));
    results.AddResult(Result("b", 2));
    results.SelectResult("a");
    // The new record takes the slot of the old one, and since a was selected, the selection moves
    // on to the new id n.
    EXPECT_FALSE(Failed(results.ReplaceResult("a", Result("n", 9))));
    EXPECT_EQ(Ids(results.PrimaryResults()), (std::vector<std::string>{"n", "b"}));
    EXPECT_EQ(results.SelectedPrimaryResultId(), "n");
    EXPECT_TRUE(Failed(results.ReplaceResult("n", Result("b", 9)))) << "the set already has that id";
    // An unknown id changes nothing by default. With the last argument true the record is appended
    // instead.
    results.ReplaceResult("missing", Result("m", 3));
    EXPECT_EQ(results.PrimaryResults()->size(), 2u);
    results.ReplaceResult("missing", Result("m", 3), std::nullopt, true);
    EXPECT_EQ(Ids(results.PrimaryResults()), (std::vector<std::string>{"n", "b", "m"}));
}

TEST_F(ResultsTest, ValuesThatAreNotNumbersAreNeverStored) {
    results.AddResult(Result("ok", 1));
    Libraries::Log::ScopedCapture log;
    folder.Write("results", SENTINEL);
    // One bad field is enough to refuse a record, even an angularity that matters for a spacer
    // shaft alone. The second bad record gets its infinity through the conversion, the way a
    // calculation would deliver it.
    ResultMeasurement nan = Result("nan", 2);
    nan.HorizontalFissureSpacerShaft = std::numeric_limits<float>::quiet_NaN();
    MeasurementResult huge;
    huge.VerticalOffset = 1e300;  // beyond single precision: narrows to infinity
    const ResultMeasurement inf = ResultMeasurement::FromMeasurementResult(huge, true, {}, false);
    for (const auto& bad : {nan, inf}) {
        const auto failure = results.AddResult(bad);
        Libraries::FailurePtr error;
        ASSERT_TRUE(failure.TryPick(error));
        EXPECT_EQ(error->Name, ResultsMeasurement::FAILURE_NAME);
        EXPECT_EQ(error->Type, Libraries::FailureType::Warning);
        EXPECT_TRUE(Failed(results.ReplaceResult("ok", bad)));
    }
    EXPECT_EQ(Ids(results.PrimaryResults()), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(results.SelectedPrimaryResultId(), "ok");
    EXPECT_EQ(folder.Read("results"), SENTINEL);
    // Two bad records, each tried with AddResult and with ReplaceResult, make four refusals, and
    // each one is logged.
    EXPECT_EQ(log.Count("not a finite number is not stored"), 4u);
}

TEST_F(ResultsTest, ADamagedFileLoadsWhatCanBeUsed) {
    Libraries::Log::ScopedCapture log;
    // Each flaw is handled by itself and the rest still loads. The second a is dropped for its
    // repeated id and n for its null, while b merely lacks fields and stays. Two shifts instead of
    // four become four zeros, and the unknown phase 7 becomes Primary.
    folder.Write("results", R"({"Results":[{"Id":"a","VerticalOffset":0.5},{"Id":"a","VerticalOffset":0.7},)"
                            R"({"Id":"n","VerticalOffset":null},{"Id":"b"}],)"
                            R"("LiveAlignmentShift":[1.0,2.0],"Phase":7})");
    results.Reload();
    EXPECT_EQ(Ids(results.PrimaryResults()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(results.PrimaryResults()->at(0).VerticalOffset, 0.5f) << "the first of a repeated id";
    EXPECT_EQ(results.LiveAlignmentShift, (std::vector<double>(4, 0.0)));
    EXPECT_EQ(results.Phase(), Phase::Primary);
    EXPECT_TRUE(log.Contains("result a is listed twice"));
    EXPECT_TRUE(log.Contains("result n holds a value that is not a number"));
    EXPECT_TRUE(log.Contains("shifts are not four numbers"));

    folder.Write("results", R"({"LiveAlignmentShift":[0.1,-0.2,0.3,-0.4]})");
    results.Reload();
    EXPECT_EQ(results.LiveAlignmentShift, (std::vector<double>{0.1, -0.2, 0.3, -0.4}));
}

TEST_F(ResultsTest, LiveAlignmentShifts) {
    folder.Write("results", SENTINEL);
    results.ClearLiveAlgnmentShifts();
    EXPECT_EQ(folder.Read("results"), SENTINEL) << "already zero: nothing written";

    // LiveAlignmentShift is a plain field, so assigning it saves nothing by itself; OnShiftChange
    // has to follow to write the values.
    results.LiveAlignmentShift = {0.1, 0.2, 0.3, 0.4};
    results.OnShiftChange();
    EXPECT_EQ(folder.Json("results")["LiveAlignmentShift"].dump(), "[0.1,0.2,0.3,0.4]");
    results.ClearLiveAlgnmentShifts();
    EXPECT_EQ(results.LiveAlignmentShift, (std::vector<double>(4, 0.0)));
    EXPECT_EQ(folder.Json("results")["LiveAlignmentShift"].dump(), "[0.0,0.0,0.0,0.0]");
}

TEST_F(ResultsTest, NewJobDemoModeAndReload) {
    results.AddResult(Result("a", 1));
    results.AddResult(Result("c", 1), Phase::Control);
    results.SetPhase(Phase::Control);
    results.LiveAlignmentShift = {1, 2, 3, 4};
    results.OnShiftChange();
    const std::string stored = folder.Read("results");

    // Demo mode empties both sets, the selection and the phase in memory but leaves the shifts
    // alone. ClearAndReload further down zeroes the shifts too, so the two resets are not
    // interchangeable.
    results.SetModelMode(ModelMode::Demo);
    EXPECT_EQ(results.NumberOfAllResults(), 0);
    EXPECT_EQ(results.SelectedPrimaryResultId(), "");
    EXPECT_EQ(results.Phase(), Phase::Primary);
    EXPECT_EQ(results.LiveAlignmentShift, (std::vector<double>{1, 2, 3, 4})) << "the shifts stay";
    results.AddResult(Result("demo", 1));
    EXPECT_EQ(folder.Read("results"), stored) << "demo mode writes nothing";

    // The mode goes back to Normal before Reload, which brings back the record and the Control
    // phase saved earlier and leaves the demo record behind.
    results.SetModelMode(ModelMode::Normal);
    results.Reload();
    EXPECT_EQ(Ids(results.PrimaryResults()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(results.Phase(), Phase::Control);

    EXPECT_TRUE(results.ClearAndReload());
    EXPECT_EQ(results.NumberOfAllResults(), 0);
    EXPECT_EQ(results.Phase(), Phase::Primary);
    EXPECT_EQ(results.LiveAlignmentShift, (std::vector<double>(4, 0.0)));
    EXPECT_EQ(folder.Read("results"), DEFAULT_RESULTS);
}

TEST_F(ResultsTest, GradingAgainstATolerance) {
    // Stored angularities per 100 mm; with no coupling they are used as stored.
    const Models::Tolerance t("t", 0, 0.1f, 0.05f, 0.05f, 0.02f, "t", 0, 0);
    // Expected grades for one axis. In the axis grade, a standard coupling counts offset and
    // angularity, and a spacer shaft counts the two angularities. The worst counted grade wins: in
    // the second row the offset is Bad, yet Excellent and Acceptable give an Acceptable axis.
    struct Case {
        const char* what;
        float vOffset, vFissure, vSpacer;
        bool spacer;
        Grade offset, fissure, spacerGrade, axis;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Limits are inclusive: 0.05 is still Excellent and 0.1 still Acceptable, while the next float
    // above 0.1 is Bad. NaN must come out as Bad, so a grading that merely asks whether a value
    // exceeds its limit would be wrong, since such comparisons are false.
    const Case cases[] = {
        {"standard: the offset counts", 0.2f, 0.0f, 0.0f, false, Grade::Bad, Grade::Excellent, Grade::Excellent, Grade::Bad},
        {"spacer: the two angularities count", 0.2f, 0.01f, 0.04f, true, Grade::Bad, Grade::Excellent, Grade::Acceptable,
         Grade::Acceptable},
        {"spacer angularity ignored in standard", 0.0f, 0.0f, 1.0f, false, Grade::Excellent, Grade::Excellent,
         Grade::Excellent, Grade::Excellent},
        {"exactly the excellent limits", 0.05f, -0.02f, 0.0f, false, Grade::Excellent, Grade::Excellent, Grade::Excellent,
         Grade::Excellent},
        {"exactly the acceptable limits", -0.1f, 0.05f, 0.0f, false, Grade::Acceptable, Grade::Acceptable,
         Grade::Excellent, Grade::Acceptable},
        {"just beyond", std::nextafter(0.1f, 1.0f), 0.0f, 0.0f, false, Grade::Bad, Grade::Excellent, Grade::Excellent,
         Grade::Bad},
        {"not a number is bad", nan, 0.0f, nan, true, Grade::Bad, Grade::Excellent, Grade::Bad, Grade::Bad},
    };
    for (const auto& c : cases) {
        // EvaluateResult takes no coupling type; it reads the one in settings, so this has to be
        // set before each case.
        settings.SetCouplingType(c.spacer ? Models::CouplingType::SpacerShaft : Models::CouplingType::Standard);
        ResultMeasurement r;
        r.VerticalOffset = c.vOffset;
        r.VerticalFissure = c.vFissure;
        r.VerticalFissureSpacerShaft = c.vSpacer;
        // The horizontal fields get the negated values but the same expected grades: the sign must
        // not matter, only the size.
        r.HorizontalOffset = -c.vOffset;
        r.HorizontalFissure = -c.vFissure;
        r.HorizontalFissureSpacerShaft = -c.vSpacer;
        const auto e = ResultsMeasurement::EvaluateResult(r, t);
        EXPECT_EQ(e.VerticalOffset, c.offset) << c.what;
        EXPECT_EQ(e.VerticalFissure, c.fissure) << c.what;
        EXPECT_EQ(e.VerticalFissureSpacerShaft, c.spacerGrade) << c.what;
        EXPECT_EQ(e.Vertical, c.axis) << c.what;
        EXPECT_EQ(e.HorizontalOffset, c.offset) << c.what;
        EXPECT_EQ(e.HorizontalFissure, c.fissure) << c.what;
        EXPECT_EQ(e.HorizontalFissureSpacerShaft, c.spacerGrade) << c.what;
        EXPECT_EQ(e.Horizontal, c.axis) << c.what;
    }
}

TEST_F(ResultsTest, AngularityLimitsFollowTheCoupling) {
    const Models::Tolerance t("t", 0, 1.0f, 0.05f, 1.0f, 0.02f, "t", 0, 0);
    ResultMeasurement r;
    r.VerticalFissure = 0.06f;
    EXPECT_EQ(ResultsMeasurement::EvaluateResult(r, t).VerticalFissure, Grade::Bad) << "coupling 0: 0.02 and 0.05";
    // A 200 mm coupling doubles the limits per 100 mm: 0.02 becomes 0.04 and 0.05 becomes 0.1. The
    // reading of 0.06, Bad against 0.05, now lies between the two. The stored record is not
    // changed; the limits move.
    setup.SetCoupling(200);
    EXPECT_EQ(t.ExcellentFissure(), static_cast<float>(2.0 * 0.02f));
    EXPECT_EQ(t.AcceptableFissure(), static_cast<float>(2.0 * 0.05f));
    EXPECT_EQ(ResultsMeasurement::EvaluateResult(r, t).VerticalFissure, Grade::Acceptable) << "0.04 and 0.1";
    r.VerticalFissure = static_cast<float>(2.0 * 0.05f);
    EXPECT_EQ(ResultsMeasurement::EvaluateResult(r, t).VerticalFissure, Grade::Acceptable) << "the scaled limit itself";
}

TEST_F(ResultsTest, TheSelectedResultIsGradedOnlyWhileThereIsATolerance) {
    results.AddResult(Result("a", 1, 5.0f));
    ASSERT_TRUE(tolerances.SelectedTolerance()) << "the calculated tolerance at the default speed";
    ASSERT_TRUE(results.EvaluationSelectedResult());
    EXPECT_EQ(results.EvaluationSelectedResult()->Vertical, Grade::Bad);

    // The calculated tolerance depends on the speed, so 0 takes it away. The form of
    // EvaluateResult without a tolerance argument uses the selected one and then gives no value.
    // Setting 1500 again brings the grade back.
    setup.SetRpm(0);  // no valid speed: no calculated tolerance
    ASSERT_FALSE(tolerances.SelectedTolerance());
    EXPECT_FALSE(results.EvaluationSelectedResult()) << "no grade rather than one against made-up limits";
    EXPECT_FALSE(ResultsMeasurement::EvaluateResult(Result("x", 1)));

    setup.SetRpm(1500);
    ASSERT_TRUE(results.EvaluationSelectedResult());

    // An own tolerance whose stored limit is not a number (a damaged file).
    Models::Tolerance broken("broken", 1500, 0.1f, std::numeric_limits<float>::quiet_NaN(), 0.05f, 0.02f, "b", 0, 0);
    // Just the acceptable angularity limit is NaN, yet no grade is given at all, not even for the
    // offset whose limits are usable. Add does not select the tolerance; its type and then its id
    // have to be chosen.
    tolerances.Add(broken);
    tolerances.SelectToleranceType(Models::ToleranceType::Standard);
    tolerances.SelectStandardTolerance("b");
    ASSERT_TRUE(tolerances.SelectedTolerance());
    EXPECT_FALSE(results.EvaluationSelectedResult()) << "no grade against a limit that is not a number";
    tolerances.SelectToleranceType(Models::ToleranceType::GOST);
    ASSERT_TRUE(results.EvaluationSelectedResult());
    // The new record is selected by being added, so the grade changes from Bad to Excellent.
    results.AddResult(Result("b", 2, 0.0f));
    EXPECT_EQ(results.EvaluationSelectedResult()->Vertical, Grade::Excellent) << "follows the selection";
}

TEST_F(ResultsTest, NormalisedCopy) {
    const Models::Tolerance t("t", 0, 0.2f, 0.1f, 0.1f, 0.05f, "t", 0, 0);
    ResultMeasurement r = Result("a", 1, 0.1f);
    r.HorizontalOffset = -1.0f;
    r.VerticalFissure = 0.02f;
    r.VerticalFissureSpacerShaft = 0.03f;
    // Values are divided by the acceptable limits, not the excellent ones: 0.1 / 0.2 = 0.5. The
    // coupling angularity is joined by the spacer angularity first, (0.02 + 0.03) / 0.1 = 0.5,
    // while the spacer field is scaled alone to 0.3. A horizontal offset of -1.0 comes back as
    // -1.0, not as -5.
    const ResultMeasurement n = ResultsMeasurement::NormalizeResult(r, t);
    EXPECT_EQ(n.Id, "a");
    EXPECT_EQ(n.VerticalOffset, 0.1f / 0.2f);
    EXPECT_EQ(n.HorizontalOffset, -1.0f);
    EXPECT_EQ(n.VerticalFissure, (0.02f + 0.03f) / 0.1f);
    EXPECT_EQ(n.VerticalFissureSpacerShaft, 0.03f / 0.1f);
}

TEST_F(ResultsTest, FeetCorrectionsOfAResultWithTheLiveSetup) {
    auto& d = setup.Dimensions();
    d.SetFieldValue(F::CouplingToAOM, 100);
    d.SetFieldValue(F::BetweenUnits, 200);
    d.SetFieldValue(F::CouplingToFirstFootM, 100);
    d.SetFieldValue(F::BetweenFeetM, 400);
    setup.SetCoupling(100);
    // With no result stored, asking for corrections is a logic error and throws, unlike the
    // unsuitable locks below, which come back as a failure value.
    EXPECT_THROW((void)results.CurrentCorrections(), std::logic_error);

    ResultMeasurement r = Result("a", 1, 0.1f);
    r.VerticalFissure = 0.05f;
    results.AddResult(r);
    std::vector<FootCorrections> feet;
    Libraries::FailurePtr error;
    ASSERT_TRUE(results.CurrentCorrections().TryPick(feet, error));
    ASSERT_EQ(feet.size(), 4u) << "two stationary feet without dimensions, two movable feet";
    EXPECT_EQ(feet[0], FootCorrections{});
    EXPECT_EQ(feet[1], FootCorrections{});
    // The floats are widened first, because the correction works on the stored single-precision
    // values. With offset 0.1, angularity 0.05 and divider 100, the foot at 100 gets -(0.1 + 0.05)
    // = -0.15, and the one at 100 + 400 = 500 gets -(0.1 + 0.25) = -0.35.
    const double offset = 0.1f;
    const double fissure = 0.05f;
    EXPECT_DOUBLE_EQ(feet[2].Vertical, -(offset + 100 * fissure / 100));
    EXPECT_DOUBLE_EQ(feet[3].Vertical, -(offset + 500 * fissure / 100));

    // The form for two feet must agree with the list: its right value is that of the farther
    // movable foot.
    FeetCorrections two;
    ASSERT_TRUE(ResultsMeasurement::GetCorrection(r).TryPick(two, error));
    EXPECT_DOUBLE_EQ(two.VerticalRight, feet[3].Vertical);

    // Releasing foot 1 leaves foot 0 as the single lock. The call then fails with a warning, which
    // callers get through the second argument of TryPick.
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(1, false));
    EXPECT_FALSE(ResultsMeasurement::GetFeetCorrections(r).TryPick(feet, error)) << "one locked foot";
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Type, Libraries::FailureType::Warning);
}

}  // namespace
