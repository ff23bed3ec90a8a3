/*
 * Tests the model that holds the user's own tolerances and works out which tolerance currently
 * applies. Depending on the selected type, that is one calculated from accuracy class, speed,
 * units and coupling, or one picked by id or by speed band. The speed and coupling size come from
 * the measurement setup, and the units and coupling type from the settings, so tests change those
 * models and then ask for the selected tolerance again. The choice and the own tolerances are kept
 * in the "tolerance" file, which tests read back or prepare by hand.
 */
#include "alignment/models/tolerances.h"

#include <gtest/gtest.h>

#include <limits>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "model_files.h"

namespace {

using Libraries::ModelMode;
using Models::Tolerance;
using Models::Tolerances;
using models_test::DataFolder;
using A = ToleranceGOST::Accuracy;
using Type = Models::ToleranceType;
using Units = ArvixOpticAlgorithms::Units;

class TolerancesTest : public ::testing::Test {
protected:
    // The settings and the setup are initialized first because the tolerance calculation draws on
    // both.
    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        tolerances.Initialize();
    }

    // Returns a copy, and a default tolerance if none is selected, so a failed check is reported
    // without reading an empty optional.
    Tolerance Selected() {
        const auto& t = tolerances.SelectedTolerance();
        EXPECT_TRUE(t.has_value());
        return t.value_or(Tolerance{});
    }

    // Members are destroyed in reverse order, so the folder outlives the three models that use it.
    DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Tolerances tolerances;
};

Tolerance Own(const char* id, float excellentOffset) {
    return Tolerance("mine", 1450, 2 * excellentOffset, 0.1f, excellentOffset, 0.05f, id, 0, 0);
}

TEST_F(TolerancesTest, FirstStartWritesTheDefaultsAndCalculatesTheGostTolerance) {
    // In this file accuracy 1 is Standard and type 1 is GOST. The limits below are the ones that
    // belong to 1500 rpm.
    EXPECT_EQ(folder.Read("tolerance"),
              R"({"Personalized":[],"SelectedToleranceId":"","SelectedAccuracyGOST":1,"SelectedToleranceType":1})");
    EXPECT_EQ(Tolerances::Instance(), &tolerances);
    const Tolerance t = Selected();
    EXPECT_EQ(t.Name, "GOST");
    EXPECT_EQ(t.ExcellentOffset, 0.12f);
    EXPECT_EQ(t.ExcellentFissure(), 0.08f);
    EXPECT_EQ(t.AcceptableOffset, 1.5f * 0.12f);
    EXPECT_EQ(t.AcceptableFissure(), 1.5f * 0.08f);
    EXPECT_NEAR(t.AcceptableOffset, 0.18, 1e-6);
    EXPECT_NEAR(t.AcceptableFissure(), 0.12, 1e-6);
}

// Nothing is reloaded or selected again between a change and its check, so the calculated
// tolerance must not be a stale copy from an earlier state.
TEST_F(TolerancesTest, TheCalculatedToleranceFollowsSpeedUnitsCouplingAndAccuracy) {
    setup.SetRpm(3000);
    EXPECT_EQ(Selected().ExcellentOffset, 0.08f);
    EXPECT_EQ(Selected().RawExcellentFissure(), 0.05f);

    setup.SetCoupling(200);
    // The raw limit stays 0.05, while the accessor scales it by coupling size over 100, here 200 /
    // 100 = 2. The product is formed in double and then narrowed, and the expected value does the
    // same to match exactly.
    EXPECT_EQ(Selected().ExcellentFissure(), static_cast<float>(2.0 * 0.05f)) << "scaled to the coupling";

    tolerances.SelectAccuracyGOST(A::High);
    EXPECT_EQ(Selected().ExcellentOffset, 0.06f);

    // Back to the starting speed and class, so that the next values differ only through the
    // coupling type and units.
    setup.SetRpm(1500);
    tolerances.SelectAccuracyGOST(A::Standard);
    settings.SetCouplingType(Models::CouplingType::SpacerShaft);
    EXPECT_EQ(Selected().ExcellentOffset, 0.14f);
    EXPECT_EQ(Selected().RawExcellentFissure(), 0.14f);

    settings.SetUnitType(Units::Inch);
    EXPECT_EQ(Selected().ExcellentOffset, 1.39f);
    settings.SetCouplingType(Models::CouplingType::Standard);
    EXPECT_EQ(Selected().ExcellentOffset, 3.49f);
    EXPECT_EQ(Selected().RawExcellentFissure(), 0.7f);
}

TEST_F(TolerancesTest, NoCalculatedToleranceUntilAValidSpeedIsEntered) {
    for (float rpm : {0.0f, -1500.0f, std::numeric_limits<float>::quiet_NaN()}) {
        setup.SetRpm(rpm);
        EXPECT_FALSE(tolerances.SelectedTolerance().has_value()) << rpm;
    }
    // An invalid speed leaves no lasting state; the tolerance returns as soon as the speed is
    // usable.
    setup.SetRpm(1500);
    EXPECT_EQ(Selected().ExcellentOffset, 0.12f);
}

TEST_F(TolerancesTest, BuiltInTableBySpeed) {
    struct Case {
        int32_t rpm;
        const char* id;
        const char* found;
    };
    // The upper end of a band belongs to it: 2000 is still in 1000-2000, while 2001 is in the
    // next. A known id wins over the speed, so 7000 with "0-1000" gives that band, and an unknown
    // id such as "nope" is ignored in favour of the speed.
    const Case cases[] = {
        {0, "", "0-1000"},         {1000, "", "0-1000"},       {2000, "", "1000-2000"}, {2001, "", "2000-3000"},
        {6000, "", "5000-6000"},   {7000, "0-1000", "0-1000"}, {3500, "nope", "3000-4000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tolerances::FindStandardTolerance(c.rpm, c.id).Id, c.found) << c.rpm;

    // Speeds outside the table, above or below it, share one fallback. It carries the id and range
    // of the last band, and its excellent limits are half the acceptable ones: 0.06 of 0.12 and
    // 0.08 of 0.16.
    for (int32_t rpm : {7000, -1}) {
        const Tolerance derived = Tolerances::FindStandardTolerance(rpm, "");
        EXPECT_EQ(derived.Id, "5000-6000");
        EXPECT_EQ(derived.Name, "Arvix-Optic");
        EXPECT_EQ(derived.AcceptableOffset, 0.12f);
        EXPECT_EQ(derived.ExcellentOffset, 0.06f);
        EXPECT_EQ(derived.RawAcceptableFissure(), 0.16f);
        EXPECT_EQ(derived.RawExcellentFissure(), 0.08f);
        EXPECT_EQ(derived.MinRpm, 5000);
        EXPECT_EQ(derived.MaxRpm, 6000);
    }

    const auto& table = Tolerances::STANDARDS();
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[2].AcceptableOffset, 0.14f);
    EXPECT_EQ(table[2].RawAcceptableFissure(), 0.14f);
    EXPECT_EQ(table[2].ExcellentOffset, 0.07f);
    EXPECT_EQ(table[0].RawExcellentFissure(), 0.1f);
    EXPECT_EQ(table[0].Rpm, 0.0f);
    EXPECT_EQ(Tolerances::STANDARDS_DICTIONARY().at("4000-5000").RawAcceptableFissure(), 0.1f);
}

TEST_F(TolerancesTest, StandardKindSelectsOwnOrBuiltInToleranceOrTheSpeedBand) {
    tolerances.SelectToleranceType(Type::Standard);
    // Speed is a float here but the bands use whole numbers. 1999.9 lands in 1000-2000 whether it
    // is cut to 1999 or rounded to 2000.
    setup.SetRpm(1999.9f);
    EXPECT_EQ(Selected().Id, "1000-2000");
    // Unlike the calculated kind, the table has an entry for zero speed, so a tolerance is still
    // available.
    setup.SetRpm(0);
    EXPECT_EQ(Selected().Id, "0-1000");

    tolerances.SelectStandardTolerance("4000-5000");
    EXPECT_EQ(Selected().Id, "4000-5000");
    // An id that matches nothing leaves the previous selection in place, which is also why an own
    // tolerance has to be added before it can be selected.
    tolerances.SelectStandardTolerance("no such tolerance");
    EXPECT_EQ(tolerances.SelectedToleranceId(), "4000-5000");

    tolerances.Add(Own("own-1", 0.05f));
    tolerances.SelectStandardTolerance("own-1");
    EXPECT_EQ(Selected().Name, "mine");
    EXPECT_EQ(Selected().ExcellentOffset, 0.05f);

    tolerances.Remove("own-1");
    setup.SetRpm(2500);
    EXPECT_EQ(Selected().Id, "2000-3000") << "a deleted selection falls back to the speed band";
}

TEST_F(TolerancesTest, OwnTolerancesAndTheChoiceAreSaved) {
    tolerances.Add(Own("a", 0.05f));
    tolerances.Add(Own("b", 0.07f));
    // The id is the key, so adding "a" again replaces the first entry instead of appending a
    // third. Removing an id that is not there has no effect.
    tolerances.Add(Own("a", 0.04f));
    tolerances.Remove("absent");
    tolerances.SelectToleranceType(Type::Standard);
    tolerances.SelectStandardTolerance("b");
    tolerances.SelectAccuracyGOST(A::High);

    const auto file = folder.Json("tolerance");
    ASSERT_EQ(file["Personalized"].size(), 2u);
    EXPECT_EQ(file["Personalized"][0]["Id"], "a") << "a replaced tolerance keeps its place";
    // The file holds the short decimal 0.04, not the longer double that a float 0.04 widens to, so
    // comparing with a double literal works.
    EXPECT_EQ(file["Personalized"][0]["ExcellentOffset"], 0.04);
    EXPECT_EQ(file["Personalized"][0].dump(),
              R"({"Id":"a","Name":"mine","Rpm":1450.0,"MinRpm":0,"MaxRpm":0,"AcceptableOffset":0.08,)"
              R"("ExcellentOffset":0.04,"_acceptableFissure":0.1,"_excellentFissure":0.05})");
    EXPECT_EQ(file["SelectedToleranceId"], "b");
    EXPECT_EQ(file["SelectedAccuracyGOST"], 2);
    EXPECT_EQ(file["SelectedToleranceType"], 0);

    // The fixture's model is still the current instance and must step down before another one is
    // initialized.
    tolerances.Destroy();
    Tolerances restarted;
    restarted.Initialize();
    ASSERT_EQ(restarted.Personalized()->size(), 2u);
    EXPECT_EQ(restarted.Personalized()->at(1).Id, "b");
    EXPECT_EQ(restarted.SelectedTolerance()->ExcellentOffset, 0.07f);
    EXPECT_EQ(restarted.SelectedAccuracyGOST(), A::High);
}

TEST_F(TolerancesTest, AFileWithDuplicateIdsLoadsTheLastOfThem) {
    tolerances.Destroy();
    folder.Write("tolerance",
                 R"({"Personalized":[{"Id":"x","ExcellentOffset":0.1},{"Id":"y"},{"Id":"x","ExcellentOffset":0.2}],)"
                 R"("SelectedToleranceId":"x","SelectedToleranceType":0})");
    Tolerances loaded;
    loaded.Initialize();
    ASSERT_EQ(loaded.Personalized()->size(), 2u);
    EXPECT_EQ(loaded.SelectedTolerance()->ExcellentOffset, 0.2f);
}

TEST_F(TolerancesTest, ANewJobKeepsOwnTolerancesAndResetsTheChoice) {
    tolerances.Add(Own("a", 0.05f));
    tolerances.SelectToleranceType(Type::Standard);
    tolerances.SelectStandardTolerance("a");
    tolerances.SelectAccuracyGOST(A::Minimal);

    // A new job clears the selected id, the class and the type but keeps the user's own
    // tolerances, and the reset is saved as well.
    EXPECT_TRUE(tolerances.ClearAndReload());
    EXPECT_EQ(tolerances.Personalized()->size(), 1u);
    EXPECT_EQ(tolerances.SelectedToleranceId(), "");
    EXPECT_EQ(tolerances.SelectedAccuracyGOST(), A::Standard);
    EXPECT_EQ(tolerances.SelectedToleranceType(), Type::GOST);
    const auto file = folder.Json("tolerance");
    EXPECT_EQ(file["Personalized"].size(), 1u);
    EXPECT_EQ(file["SelectedToleranceType"], 1);
}

TEST_F(TolerancesTest, DemoWritesNothingAndTheStoredChoiceComesBack) {
    tolerances.Add(Own("a", 0.05f));
    tolerances.SelectToleranceType(Type::Standard);
    tolerances.SelectStandardTolerance("a");
    const std::string stored = folder.Read("tolerance");

    tolerances.SetModelMode(ModelMode::Demo);
    EXPECT_EQ(tolerances.SelectedToleranceId(), "");
    tolerances.Add(Own("b", 0.05f));
    tolerances.SelectAccuracyGOST(A::High);
    // In demo mode the same call also drops the own tolerances, in contrast to a normal job, yet
    // the stored file stays as it was.
    EXPECT_TRUE(tolerances.ClearAndReload());
    EXPECT_TRUE(tolerances.Personalized()->empty()) << "a new demo job starts without own tolerances";
    EXPECT_EQ(folder.Read("tolerance"), stored);

    tolerances.SetModelMode(ModelMode::Normal);
    // The count of one after reloading shows that "a" came back from the file and that "b", added
    // in demo mode, did not persist.
    tolerances.Reload();
    EXPECT_EQ(tolerances.SelectedToleranceId(), "a");
    EXPECT_EQ(tolerances.Personalized()->size(), 1u);
    EXPECT_EQ(tolerances.SelectedToleranceType(), Type::Standard);
}

TEST_F(TolerancesTest, UnknownValuesInTheFileReadAsDefaults) {
    tolerances.Destroy();
    folder.Write("tolerance", R"({"SelectedAccuracyGOST":7,"SelectedToleranceType":-3})");
    Tolerances loaded;
    loaded.Initialize();
    EXPECT_EQ(loaded.SelectedAccuracyGOST(), A::Standard);
    EXPECT_EQ(loaded.SelectedToleranceType(), Type::GOST);
    // With both values replaced by their defaults and no list of own tolerances in the file, the
    // model still arrives at the usual calculated limit.
    EXPECT_EQ(loaded.SelectedTolerance()->ExcellentOffset, 0.12f);
}

}  // namespace
