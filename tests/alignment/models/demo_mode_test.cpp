/*
 * Puts the settings, the setup and the tolerances through one switch to demo and back, comparing
 * snapshots of the data folder around it. A job is entered in normal mode, then each model is
 * edited and cleared in demo, and the files must stay identical throughout. After the switch back
 * the models must show the earlier values again without the test reloading them itself.
 */
#include <gtest/gtest.h>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "model_files.h"

namespace {

using Libraries::ModelMode;
using F = DimensionsFields;

// The home screen's switch over every job model: in demo no file is written, whatever the user does,
// and the job entered before the demo is there again afterwards.
TEST(DemoMode, WritesNoneOfTheJobFiles) {
    // Declared before the models, so the folder is there when they initialise and is released
    // after them.
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Models::Tolerances tolerances;
    const std::vector<Libraries::ReactiveModelBehaviour*> models{&settings, &setup, &tolerances};
    for (auto* m : models) m->Initialize();

    settings.SetUnitType(ArvixOpticAlgorithms::Units::Inch);
    setup.SetCoupling(180);
    setup.Dimensions().SetFieldValue(F::CouplingToAOM, 90);
    tolerances.Add(Models::Tolerance("own", 0, 0.2f, 0.1f, 0.1f, 0.05f, "own", 0, 0));
    const auto before = folder.Snapshot();
    // Three files for three models. Without this check, two empty snapshots would compare equal
    // and prove nothing.
    ASSERT_EQ(before.size(), 3u);

    Libraries::SwitchModelMode(models, ModelMode::Demo);
    settings.SetCouplingType(Models::CouplingType::SpacerShaft);
    settings.SetValuesPrecision(ValuePrecision::Three);
    settings.SaveCurrentMethodSettings({MethodSettingsPresetType::Custom, 3, true, true});
    setup.SetRpm(900);
    setup.Dimensions().SetFieldValue(F::BetweenUnits, 500);
    setup.ThermalGrowth().SetHorizontalAngle(0.2);
    setup.ToggleCustomizationBaseBound(true);
    setup.BaseBound().SetLockedFoot(1, false);
    tolerances.SelectToleranceType(Models::ToleranceType::Standard);
    tolerances.Add(Models::Tolerance("demo", 0, 0.2f, 0.1f, 0.1f, 0.05f, "demo", 0, 0));
    tolerances.Remove("own");
    // Clearing a job is the harshest demo action, since in normal mode it concerns the stored job
    // itself; the files must survive it too.
    for (auto* m : models) m->ClearAndReload();
    settings.SetNewAlignmentDate();
    EXPECT_EQ(folder.Snapshot(), before);

    Libraries::SwitchModelMode(models, ModelMode::Normal);
    EXPECT_EQ(settings.UnitType(), ArvixOpticAlgorithms::Units::Inch);
    EXPECT_EQ(settings.ValuesPrecision(), ValuePrecision::Two);
    EXPECT_EQ(setup.Coupling(), 180);
    // The speed, the precision and the tolerance type were not touched before the demo, so these
    // are the values the models started with, while the coupling and the unit are the ones entered
    // above.
    EXPECT_EQ(setup.Rpm(), 1500.0f);
    EXPECT_EQ(setup.Dimensions().GetField(F::CouplingToAOM), 90);
    EXPECT_EQ(setup.ThermalGrowth().HorizontalAngle(), 0);
    // One entry proves two things: the tolerance added in demo is gone, and the removal of "own"
    // has been undone.
    ASSERT_EQ(tolerances.Personalized()->size(), 1u);
    EXPECT_EQ(tolerances.Personalized()->front().Id, "own");
    EXPECT_EQ(tolerances.SelectedToleranceType(), Models::ToleranceType::GOST);
    EXPECT_EQ(folder.Snapshot(), before);
}

}  // namespace
