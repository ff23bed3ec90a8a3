/*
 * Exercises MeasurementSetup against a real file in a data folder: the tests drive the model
 * through its setters, then look at the stored text, the getters or both. Initialize comes before
 * any other call on the setup and, in an empty folder, already leaves a complete file behind.
 * Dimensions, foot locks and thermal values are edited through sub-objects, yet their edits land
 * in the same file. Demo mode cuts the link to that file. Values derived from the coupling also
 * depend on the unit and coupling type in Models::Settings.
 */
#include "alignment/models/measurement_setup.h"

#include <gtest/gtest.h>

#include "alignment/models/settings.h"
#include "model_files.h"

namespace {

using Libraries::ModelMode;
using models_test::DataFolder;
using models_test::SENTINEL;
using F = DimensionsFields;
using Units = ArvixOpticAlgorithms::Units;
using Feet = BaseBound::LockedFeet;

// Compared as raw text, so key order and number form count: 1500.0 and 1500 would differ.
// baseBoundBits holds one bit per foot; 3 = 1 + 2 stands for feet 0 and 1, the pair locked on a
// first start.
const char* const DEFAULT_SETUP =
    R"({"dimensionsShaft":[0.0,0.0,0.0],"dimensionsM":[0.0,0.0],"dimensionsS":[0.0,0.0],"lengthS":2,"coupling":0.0,)"
    R"("rpm":1500.0,"baseBoundCustomizationEnabled":false,"baseBoundBits":3,"feetCount":4,"accumulationTime":[1,1],)"
    R"("isRecalculated":false,"thermalGrowth":[0.0,0.0,0.0,0.0]})";

// folder is declared first, so it is built before settings and destroyed after it. Tests create
// their own MeasurementSetup, because some must prepare the file or end one instance before the
// next starts.
class MeasurementSetupTest : public ::testing::Test {
protected:
    void SetUp() override { settings.Initialize(); }

    // These four values make IsFilled true while base customisation is off. With it on, the two
    // stationary distances are needed as well.
    void FillStandard(MeasurementSetup& setup) {
        auto& d = setup.Dimensions();
        d.SetFieldValue(F::CouplingToAOM, 100);
        d.SetFieldValue(F::BetweenUnits, 200);
        d.SetFieldValue(F::CouplingToFirstFootM, 150);
        d.SetFieldValue(F::BetweenFeetM, 400);
    }

    DataFolder folder;
    Models::Settings settings;
};

TEST_F(MeasurementSetupTest, FirstStartWritesTheDefaultsWithTwoStationaryFeet) {
    MeasurementSetup setup;
    setup.Initialize();
    EXPECT_EQ(MeasurementSetup::Instance(), &setup);
    EXPECT_EQ(folder.Read("measurement_setup"), DEFAULT_SETUP);
    EXPECT_FALSE(setup.IsFilled());
    EXPECT_FALSE(setup.Dimensions().IsActiveS());
    EXPECT_EQ(setup.BaseBound().GetLockedFeet(), (Feet{0, 1}));
}

TEST_F(MeasurementSetupTest, EverythingEnteredSurvivesARestart) {
    {
        // The first instance is destroyed at the end of this inner scope, before the second
        // initialises, so everything checked below has travelled through the file.
        MeasurementSetup setup;
        setup.Initialize();
        setup.ToggleCustomizationBaseBound(true);
        FillStandard(setup);
        setup.Dimensions().SetFieldValue(F::CouplingToFirstFootS, 120);
        setup.Dimensions().SetFieldValue(F::BetweenFeetS, 330);
        setup.SetCoupling(200);
        setup.SetRpm(2950);
        // Foot 0 is released before foot 3 is locked: the pair goes from {0, 1} over {1} to {1,
        // 3}.
        ASSERT_TRUE(setup.BaseBound().SetLockedFoot(0, false));
        ASSERT_TRUE(setup.BaseBound().SetLockedFoot(3, true));
        setup.ThermalGrowth().SetVerticalOffset(0.1);
        setup.ThermalGrowth().SetHorizontalAngle(-0.02);
        setup.SetAccumulationTime({1200, 900});
        setup.SetIsRecalculated(true);
    }
    MeasurementSetup setup;
    setup.Initialize();
    const auto [base, m, s] = setup.Dimensions().GetAllValues(true);
    EXPECT_EQ(base, (std::vector<double>{200, 100, 0}));
    EXPECT_EQ(m, (std::vector<double>{150, 400}));
    EXPECT_EQ(s, (std::vector<double>{120, 330}));
    EXPECT_TRUE(setup.Dimensions().IsActiveS());
    EXPECT_EQ(setup.Coupling(), 200);
    EXPECT_EQ(setup.Rpm(), 2950.0f);
    EXPECT_TRUE(setup.BaseBound().CustomizationEnabled);
    EXPECT_EQ(setup.BaseBound().GetLockedFeet(), (Feet{1, 3}));
    // The tuple order is vertical offset, vertical angle, horizontal offset, horizontal angle, so
    // the two values set above land at its ends.
    EXPECT_EQ(setup.ThermalGrowth().ToTuple(), (ThermalGrowth::Tuple{0.1, 0, 0, -0.02}));
    EXPECT_EQ(setup.AccumulationTime(), (MeasurementSetup::AccumulationTimes{1200, 900}));
    EXPECT_TRUE(setup.IsRecalculated());
}

TEST_F(MeasurementSetupTest, EachDimensionEditIsWrittenAtOnce) {
    MeasurementSetup setup;
    setup.Initialize();
    setup.Dimensions().SetFieldValue(F::CouplingToAOM, 100);
    // One value of four is no complete set, yet the file must hold it already: saving cannot wait
    // for IsFilled.
    EXPECT_FALSE(setup.IsFilled());
    EXPECT_EQ(folder.Json("measurement_setup")["dimensionsShaft"][1], 100.0);
    FillStandard(setup);
    EXPECT_TRUE(setup.IsFilled());
    setup.Dimensions().SetFieldValue(F::BetweenFeetM, 420);
    EXPECT_EQ(folder.Json("measurement_setup")["dimensionsM"][1], 420.0) << "IsFilled stayed true; still saved";
}

TEST_F(MeasurementSetupTest, AccumulationTimesAndTheCustomisationFlagAreSavedOnEveryChange) {
    MeasurementSetup setup;
    setup.Initialize();
    setup.SetAccumulationTime({300, 400});
    setup.SetIsRecalculated(true);
    setup.SetAccumulationTime({310, 420});
    EXPECT_EQ(folder.Json("measurement_setup")["accumulationTime"], nlohmann::ordered_json::parse("[310,420]"));
    setup.BaseBound().ChangeCustomizationEnabled(true);
    EXPECT_EQ(folder.Json("measurement_setup")["baseBoundCustomizationEnabled"], true);
}

TEST_F(MeasurementSetupTest, ThermalSettersWriteEvenAnEqualValue) {
    MeasurementSetup setup;
    setup.Initialize();
    // A save replaces the whole file, so the sentinel tells whether one happened. The angle is 0.0
    // already; getting the full default text back proves that the setter wrote without comparing.
    folder.Write("measurement_setup", SENTINEL);
    setup.ThermalGrowth().SetVerticalAngle(0.0);
    EXPECT_EQ(folder.Read("measurement_setup"), DEFAULT_SETUP);

    // The thermal setter has just replaced the sentinel, so it has to be put back. 1500 and 0 are
    // the values already held.
    folder.Write("measurement_setup", SENTINEL);
    setup.SetRpm(1500);
    setup.SetCoupling(0);
    EXPECT_EQ(folder.Read("measurement_setup"), SENTINEL) << "observable values ignore equal writes";
}

TEST_F(MeasurementSetupTest, CustomisationSwitchesTheStationaryFieldsAndTheLocks) {
    MeasurementSetup setup;
    setup.Initialize();
    FillStandard(setup);
    ASSERT_TRUE(setup.IsFilled());

    folder.Write("measurement_setup", SENTINEL);
    EXPECT_TRUE(setup.ToggleCustomizationBaseBound());
    EXPECT_EQ(setup.Dimensions().GetFieldIndex(F::CouplingToFirstFootS), 4);
    EXPECT_EQ(setup.Dimensions().GetFieldIndex(F::BetweenFeetS), 5);
    EXPECT_FALSE(setup.IsFilled()) << "the stationary feet are not entered yet";
    EXPECT_EQ(setup.BaseBound().GetLockedFeet(), (Feet{0, 1}));
    EXPECT_EQ(folder.Json("measurement_setup")["baseBoundCustomizationEnabled"], true);

    // Feet 0 and 2 remain locked, which is 1 + 4 = 5 in the mask.
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(1, false));
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(2, true));
    EXPECT_EQ(folder.Json("measurement_setup")["baseBoundBits"], 5);

    // Switching off replaces the custom locks with {0, 1}, so the mask goes from 5 to 1 + 2 = 3,
    // and takes the stationary fields out of the set (index -1). The four standard values were
    // kept, so IsFilled turns true without entering them again.
    EXPECT_FALSE(setup.ToggleCustomizationBaseBound(false));
    EXPECT_EQ(setup.Dimensions().GetFieldIndex(F::CouplingToFirstFootS), -1);
    EXPECT_EQ(setup.BaseBound().GetLockedFeet(), (Feet{0, 1}));
    EXPECT_TRUE(setup.IsFilled());
    const auto file = folder.Json("measurement_setup");
    EXPECT_EQ(file["baseBoundCustomizationEnabled"], false);
    EXPECT_EQ(file["baseBoundBits"], 3);
    EXPECT_EQ(file["lengthS"], 2);
}

TEST_F(MeasurementSetupTest, EquipmentParameters) {
    MeasurementSetup setup;
    setup.Initialize();
    FillStandard(setup);
    // A spacer length is entered while the coupling type is still Standard, to show that the type
    // decides what is passed on: 0 now, 300 once it is SpacerShaft.
    setup.Dimensions().SetFieldValue(F::SpacerShaft, 300);
    setup.ThermalGrowth().SetHorizontalOffset(0.05);

    auto p = setup.ToEquipmentParameters(Units::Mm);
    EXPECT_EQ(std::get<0>(p.Dimensions), (std::vector<double>{200, 100, 0})) << "no spacer field: no spacer length";
    EXPECT_EQ(setup.Dimensions().GetField(F::SpacerShaft), 300) << "the model keeps it";
    EXPECT_EQ(std::get<1>(p.Dimensions), (std::vector<double>{150, 400}));
    EXPECT_EQ(std::get<2>(p.Dimensions), (std::vector<double>{0, 0})) << "stationary feet to the S feet count";
    // No coupling was entered, so its 0 is replaced by a default diameter: 100 for Mm, 1 for Inch.
    EXPECT_EQ(p.Coupling, 100);
    EXPECT_EQ(p.CouplingType, Models::CouplingType::Standard);
    EXPECT_EQ(p.Locked, (Feet{0, 1}));
    EXPECT_EQ(p.Thermal, (ThermalGrowth::Tuple{0, 0, 0.05, 0}));
    EXPECT_EQ(p.DistanceRecalculationCoefficient, 1.0);
    EXPECT_EQ(setup.ToEquipmentParameters(Units::Inch).Coupling, 1);

    settings.SetCouplingType(Models::CouplingType::SpacerShaft);
    setup.Dimensions().SetCouplingType(Models::CouplingType::SpacerShaft);
    setup.SetCoupling(0.0099999);
    p = setup.ToEquipmentParameters(Units::Mm);
    EXPECT_EQ(std::get<0>(p.Dimensions), (std::vector<double>{200, 100, 300}));
    EXPECT_EQ(p.CouplingType, Models::CouplingType::SpacerShaft);
    EXPECT_EQ(p.Coupling, 100) << "below 0.01 is no diameter";
    // 0.01f widened to double is about 0.0099999998, slightly under 0.01, and must still count as
    // a diameter. A comparison against the double 0.01 would reject it and return 100.
    setup.SetCoupling(static_cast<double>(0.01f));
    EXPECT_EQ(setup.ToEquipmentParameters(Units::Mm).Coupling, static_cast<double>(0.01f));
}

// Limits hold per 100 mm or per 1 inch and are scaled to the coupling diameter: 0.05 at 200 mm
// gives 200 / 100 * 0.05 = 0.1, and at 8 inches 8 * 0.05 = 0.4. A coupling of 0 falls back to 100
// or 1, which makes the factor 1.
TEST_F(MeasurementSetupTest, AngularityLimitsScaleToTheCoupling) {
    struct Case {
        Units units;
        double coupling;
        float fissure;
        double scaled;
    };
    const Case cases[] = {
        {Units::Mm, 0, 0.05f, 100.0 / 100.0 * 0.05f},
        {Units::Mm, 200, 0.05f, 200.0 / 100.0 * 0.05f},
        {Units::Inch, 8, 0.05f, 8.0 * 0.05f},
        {Units::Inch, 0, 0.05f, 0.05f},
    };
    MeasurementSetup setup;
    setup.Initialize();
    // RecalcFissure is static and gets the limit alone here, so unit and diameter must be in place
    // in settings and setup before the call.
    for (const auto& c : cases) {
        settings.SetUnitType(c.units);
        setup.SetCoupling(c.coupling);
        EXPECT_EQ(MeasurementSetup::RecalcFissure(c.fissure), c.scaled) << c.coupling;
        EXPECT_EQ(setup.FissureDivider(c.units), c.coupling >= 0.01 ? c.coupling : (c.units == Units::Mm ? 100 : 1));
    }
    // This form takes unit and diameter as arguments. 0.05f is about 0.0500000007, so the products
    // miss 0.1 and 0.4 by a few 1e-9, within the 1e-8 allowed.
    EXPECT_NEAR(MeasurementSetup::RecalcFissure(0.05f, Units::Mm, 200), 0.1, 1e-8);
    EXPECT_NEAR(MeasurementSetup::RecalcFissure(0.05f, Units::Inch, 8), 0.4, 1e-8);
}

TEST_F(MeasurementSetupTest, FreeFeetCorrections) {
    MeasurementSetup setup;
    setup.Initialize();
    // The position in the list is the foot number. Entries of locked feet are dropped and the
    // others keep their order: the default locks {0, 1} leave 12 and 13. An explicit Feet is used
    // instead of the current locks, and an empty slot in it drops nothing.
    const std::vector<int> corrections{10, 11, 12, 13};
    EXPECT_EQ(setup.GetAvailableCorrections(corrections), (std::vector<int>{12, 13}));
    EXPECT_EQ(setup.GetAvailableCorrections(corrections, Feet{1, std::nullopt}), (std::vector<int>{10, 12, 13}));
    EXPECT_EQ(setup.GetAvailableCorrections(corrections, Feet{}), corrections);
    EXPECT_EQ(setup.GetAllFeetState(), (std::vector<bool>{false, false, true, true}));
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(0, false));
    EXPECT_EQ(setup.GetAllFeetState(), (std::vector<bool>{true, false, true, true}));
}

TEST_F(MeasurementSetupTest, ANewJobStartsFromTheDefaults) {
    MeasurementSetup setup;
    setup.Initialize();
    FillStandard(setup);
    setup.SetCoupling(150);
    setup.ThermalGrowth().SetVerticalOffset(1);
    setup.ToggleCustomizationBaseBound(true);
    ASSERT_TRUE(setup.IsFilled() == false);
    setup.SetAccumulationTime({5, 6});
    setup.SetIsRecalculated(true);

    EXPECT_TRUE(setup.ClearAndReload());
    EXPECT_EQ(setup.Coupling(), 0);
    EXPECT_EQ(setup.Dimensions().GetField(F::BetweenUnits), 0);
    EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), 0);
    EXPECT_FALSE(setup.BaseBound().CustomizationEnabled);
    EXPECT_FALSE(setup.Dimensions().IsActiveS());
    EXPECT_EQ(setup.AccumulationTime(), (MeasurementSetup::AccumulationTimes{1, 1}));
    EXPECT_FALSE(setup.IsRecalculated());
    EXPECT_FALSE(setup.IsFilled());
    EXPECT_EQ(folder.Read("measurement_setup"), DEFAULT_SETUP);
}

TEST_F(MeasurementSetupTest, DemoWritesNothingAndTheStoredSetupComesBack) {
    MeasurementSetup setup;
    setup.Initialize();
    FillStandard(setup);
    setup.SetCoupling(150);
    setup.ThermalGrowth().SetVerticalOffset(0.3);
    const std::string stored = folder.Read("measurement_setup");

    setup.SetModelMode(ModelMode::Demo);
    EXPECT_EQ(setup.Coupling(), 0);
    EXPECT_EQ(setup.Dimensions().GetField(F::BetweenUnits), 0);
    EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), 0);
    // One change of each kind: dimensions, speed, thermal value, customisation and a full clear.
    // None of them may reach the file in demo mode.
    FillStandard(setup);
    setup.SetRpm(3000);
    setup.ThermalGrowth().SetVerticalOffset(9);
    setup.ToggleCustomizationBaseBound(true);
    setup.ClearAndReload();
    EXPECT_EQ(folder.Read("measurement_setup"), stored);

    setup.SetModelMode(ModelMode::Normal);
    setup.Reload();
    EXPECT_EQ(setup.Coupling(), 150);
    EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), 0.3);
    EXPECT_EQ(folder.Read("measurement_setup"), stored);
}

// Applying a record repairs its locks (one event per lock) before the thermal values and the
// accumulation times are applied; a save at that point would write the old ones over the file.
TEST_F(MeasurementSetupTest, ReloadWritesTheRecordItApplied) {
    MeasurementSetup setup;
    setup.Initialize();
    // Demo mode leaves defaults in memory while the file is swapped. The times and thermal values
    // of the record differ from those defaults, so a save made too early would show in the file.
    setup.SetModelMode(ModelMode::Demo);
    const std::string stored =
        R"({"dimensionsShaft":[200.0,100.0,0.0],"dimensionsM":[150.0,400.0],"dimensionsS":[0.0,0.0],"lengthS":0,)"
        R"("coupling":0.0,"rpm":1500.0,"baseBoundCustomizationEnabled":false,"baseBoundBits":8,"feetCount":4,)"
        R"("accumulationTime":[700,800],"isRecalculated":false,"thermalGrowth":[0.1,0.2,0.3,0.4]})";
    folder.Write("measurement_setup", stored);

    setup.SetModelMode(ModelMode::Normal);
    setup.Reload();
    // Mask 8 locks foot 3 alone. The repair adds foot 0, and the file ends at 8 + 1 = 9.
    EXPECT_EQ(setup.BaseBound().GetLockedFeet(), (Feet{0, 3}));
    const auto file = folder.Json("measurement_setup");
    EXPECT_EQ(file["thermalGrowth"], nlohmann::ordered_json::parse("[0.1,0.2,0.3,0.4]"));
    EXPECT_EQ(file["accumulationTime"], nlohmann::ordered_json::parse("[700,800]"));
    EXPECT_EQ(file["baseBoundBits"], 9);
}

TEST_F(MeasurementSetupTest, ShortListsInAHandMadeFileTakeTheDefaults) {
    // Missing list entries take their defaults: [40] becomes {40, 1} and [0.5] becomes {0.5, 0, 0,
    // 0}. Initialize also writes the completed record back.
    folder.Write("measurement_setup", R"({"accumulationTime":[40],"thermalGrowth":[0.5],"dimensionsM":[],"lengthS":2})");
    MeasurementSetup setup;
    setup.Initialize();
    EXPECT_EQ(setup.AccumulationTime(), (MeasurementSetup::AccumulationTimes{40, 1}));
    EXPECT_EQ(setup.ThermalGrowth().ToTuple(), (ThermalGrowth::Tuple{0.5, 0, 0, 0}));
    EXPECT_EQ(setup.Dimensions().LengthM(), 2);
    EXPECT_TRUE(setup.Dimensions().IsActiveS()) << "a stored S length of 2 switches the stationary machine on";
    EXPECT_EQ(folder.Json("measurement_setup")["accumulationTime"], nlohmann::ordered_json::parse("[40,1]"));
}

TEST_F(MeasurementSetupTest, FormatsTheCoupling) {
    MeasurementSetup setup;
    setup.Initialize();
    setup.SetCoupling(12.34567);
    EXPECT_EQ(setup.FormatCoupling(), "12.3457");
    setup.SetCoupling(1500);
    EXPECT_EQ(setup.FormatCoupling(), "1500");
}

}  // namespace
