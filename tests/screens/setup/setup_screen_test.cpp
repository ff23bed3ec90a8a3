/*
 * Checks the setup screen through its side bar buttons, its base-bound switch and the measurement
 * setup behind them. Tests change the model directly or press controls, move between screens with
 * Go, and then compare the buttons, the switch and the model with each other. Timing matters: the
 * fake clock moves only when a test advances it, so a test can stop in the middle of a slide or a
 * screen switch. The last test adds emulated units and follows the distance from them into the
 * model.
 */
#include <gtest/gtest.h>

#include "screens/setup/base_bound_switch.h"
#include "setup_screens_fixture.h"
#include "ui/kit/switch.h"

using namespace setup_screens_test;

namespace {

// One case of the readiness table: feet, filled, customisation and locked are put into the stand
// and the model, and ready is the expected enabled state of the measure button and, where there
// are feet, of the soft-foot button.
struct ReadinessRow {
    const char* name;
    bool feet;
    bool filled;
    bool customisation;
    int locked;
    bool ready;
};

class SetupScreenTest : public SetupScreensFixture {
protected:
    // Leaves exactly `count` of the feet locked (0 to 2), through the model.
    void LockFeet(int count) {
        auto& baseBound = setup.BaseBound();
        // Every foot is released first because locks survive from earlier: with feet 0 and 1 still
        // locked, asking for one locked foot would otherwise leave two.
        for (int i = 0; i < baseBound.FeetCount(); ++i) baseBound.SetLockedFoot(i, false);
        for (int i = 0; i < count; ++i) baseBound.SetLockedFoot(i, true);
        // A fatal assertion returns from this helper alone; the calling test goes on, with the
        // failure recorded.
        ASSERT_EQ(baseBound.GetLockedCount(), count);
    }
    BaseBoundSwitch* Switch() const { return setupScreen->Switch(); }
};

TEST_F(SetupScreenTest, ReadinessFollowsTheFilledSetupAndTheLockedFeet) {
    const ReadinessRow rows[] = {
        {"empty setup", true, false, false, 0, false},
        {"filled, no customisation", true, true, false, 0, true},
        {"filled, customisation, no foot locked", true, true, true, 0, false},
        {"filled, customisation, one foot locked", true, true, true, 1, false},
        {"filled, customisation, two feet locked", true, true, true, 2, true},
        {"customisation and two feet but a dimension missing", true, false, true, 2, false},
        {"no feet: the locked feet do not count", false, true, true, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Leaving for the home screen makes the later Go a real entry, so the side bar and the
        // switch are built from this row's state and not the previous one's.
        Go(home);
        stand.Feet = row.feet;
        setup.ToggleCustomizationBaseBound(row.customisation);
        // Values from the row before are still in the model, so they are wiped first; a row with
        // filled set to false then keeps every available dimension at 0.
        ClearAll();
        if (row.filled) FillAll();
        LockFeet(row.locked);
        Go(setupScreen);
        EXPECT_EQ(setupScreen->SoftFootButton() != nullptr, row.feet);
        EXPECT_EQ(Switch() != nullptr, row.feet);
        // Without feet the button is null, so its state is compared only where it exists; the line
        // above has already checked its presence.
        if (setupScreen->SoftFootButton()) {
            EXPECT_EQ(setupScreen->SoftFootButton()->Enabled(), row.ready);
        }
        EXPECT_EQ(setupScreen->MeasureButton()->Enabled(), row.ready);
        EXPECT_TRUE(setupScreen->DimensionsButton()->Enabled());
        // Side bar order: dimensions, soft foot, measure, turn around.
        std::vector<ActionButton*> expected{setupScreen->DimensionsButton()};
        if (row.feet) expected.push_back(setupScreen->SoftFootButton());
        expected.push_back(setupScreen->MeasureButton());
        expected.push_back(setupScreen->TurnAroundButton());
        EXPECT_EQ(setupScreen->SidebarButtons(), expected);
    }
}

TEST_F(SetupScreenTest, BaseBoundSwitchRefusesAThirdLockAndTheMarksFollowTheModel) {
    Go(setupScreen);
    ASSERT_NE(Switch(), nullptr);
    Click(Switch()->LockSwitch());
    EXPECT_TRUE(setup.BaseBound().CustomizationEnabled);
    EXPECT_FALSE(setupScreen->MeasureButton()->Enabled()) << "the stationary machine's dimensions are missing";
    FillAll();
    // FillAll writes to the model behind the screen's back, so the test asks the screen to work
    // out the buttons again.
    setupScreen->UpdateSidebarButtonAvailability();
    auto feet = Switch()->AllFeet();
    ASSERT_EQ(feet.size(), 4u) << "two stationary and two movable foot positions";
    EXPECT_EQ(Switch()->FeetContainerS()->findChildren<BaseBoundSwitch::FootSwitch*>().size(), 2);
    // The model starts with feet 0 and 1 locked.
    ASSERT_TRUE(feet[0]->IsLocked() && feet[1]->IsLocked());
    EXPECT_TRUE(setupScreen->MeasureButton()->Enabled());

    // Two feet are locked already, so this press must leave the switch, the model and the ready
    // state as they were.
    Click(feet[3]);
    EXPECT_FALSE(feet[3]->IsLocked()) << "a third lock is refused";
    EXPECT_FALSE(setup.BaseBound().IsFootLocked(3));
    EXPECT_TRUE(setupScreen->MeasureButton()->Enabled());

    // Releasing foot 1 leaves one locked foot, which is too few while the customisation is on, so
    // both buttons go off. It also frees the place that foot 3 takes below.
    Click(feet[1]);
    EXPECT_FALSE(feet[1]->IsLocked());
    EXPECT_FALSE(setupScreen->MeasureButton()->Enabled());
    EXPECT_FALSE(setupScreen->SoftFootButton()->Enabled());

    Click(feet[3]);
    EXPECT_TRUE(feet[3]->IsLocked());
    EXPECT_TRUE(setup.BaseBound().IsFootLocked(3));
    EXPECT_TRUE(setupScreen->MeasureButton()->Enabled());
}

TEST_F(SetupScreenTest, FootRowsHideAfterTheSlideUnlessTheLockIsTurnedOnAgain) {
    setup.ToggleCustomizationBaseBound(true);
    Go(setupScreen);
    ASSERT_TRUE(Switch()->FeetShown());
    Click(Switch()->LockSwitch());  // off
    clock.Advance(150);
    Click(Switch()->LockSwitch());  // on again within the slide
    // This ends 550 ms after the first press and 400 ms after the second. The rows must still
    // show, so turning the lock on has to call off the pending hide.
    clock.Advance(400);
    EXPECT_TRUE(Switch()->FeetShown());
    Click(Switch()->LockSwitch());  // off
    // The third press starts a new count: the rows are still there 50 ms before FeetHideMs and
    // gone 50 ms after it.
    clock.Advance(BaseBoundSwitch::FeetHideMs - 50);
    EXPECT_TRUE(Switch()->FeetShown());
    clock.Advance(100);
    EXPECT_FALSE(Switch()->FeetShown());
    EXPECT_FALSE(setup.BaseBound().CustomizationEnabled);
}

TEST_F(SetupScreenTest, LeavingKeepsTheSetupLabelsOnlyForTheEntryScreensAndRemovesTheSwitch) {
    struct Row {
        const char* name;
        BasicAlignment::Screen* next;
        bool labelsKept;
    };
    const Row rows[] = {{"dimensions", dimensions, true},  {"speed", rpm, true},
                        {"coupling", coupling, true},       {"tolerances", tolerancesScreen, true},
                        {"measurement", measurement, false}, {"home", home, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Go(setupScreen);
        // A QPointer turns null when its object is destroyed, so the check below proves that the
        // switch was deleted and not merely detached.
        QPointer<BaseBoundSwitch> leaving(Switch());
        ASSERT_TRUE(stand.LabelsShown);
        Go(row.next);
        EXPECT_EQ(stand.LabelsShown, row.labelsKept);
        EXPECT_TRUE(leaving.isNull()) << "the switch is gone after its slide-out";
        EXPECT_EQ(setupScreen->Switch(), nullptr);
    }
}

TEST_F(SetupScreenTest, TurnAroundFlipsTheSwitchAndANewSwitchStartsTurned) {
    Go(setupScreen);
    ASSERT_NE(setupScreen->TurnAroundButton(), nullptr);
    EXPECT_FALSE(Switch()->ClassListContains(BaseBoundSwitch::StyleTurnAround));
    setupScreen->TurnAroundButton()->Clicked().Invoke();
    EXPECT_TRUE(viewSettings.IsTurnedAround());
    EXPECT_TRUE(Switch()->ClassListContains(BaseBoundSwitch::StyleTurnAround));
    // The round trip destroys the flipped switch, so the class found afterwards must come from the
    // view settings.
    Go(home);
    Go(setupScreen);
    EXPECT_TRUE(Switch()->ClassListContains(BaseBoundSwitch::StyleTurnAround));
}

TEST_F(SetupScreenTest, DimensionsButtonStartsAtTheFirstUnfilledFieldAndIgnoresPressesDuringATransition) {
    FillAll();
    // With everything else at 100, this zero makes BetweenFeetM the one unfilled field, and so the
    // place where the dimensions screen must start.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenFeetM, 0.0f);
    Go(setupScreen);
    setupScreen->DimensionsButton()->Clicked().Invoke();
    // The clock has not moved since the press, so the switch is still running when the second
    // press comes.
    EXPECT_TRUE(manager->IsTransition());
    // A second press while the switch runs changes nothing.
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 0.0f);
    // Two fields are empty by now; a press that was obeyed could start at the other one, which the
    // check of the active field would reveal.
    setupScreen->DimensionsButton()->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), dimensions);
    EXPECT_EQ(dimensions->ActiveFieldName(), DimensionsFields::BetweenFeetM);
}

TEST_F(SetupScreenTest, ActivationButtonTurnsTheCustomisationOnAndLeadsToTheSetupScreen) {
    auto* activation = new BaseBoundSwitch::ActivationButton();
    content->Add(activation);
    Go(measurement);
    Click(activation);
    Settle();
    EXPECT_TRUE(setup.BaseBound().CustomizationEnabled);
    EXPECT_EQ(manager->CurrentState(), setupScreen);
    EXPECT_EQ(activation->Style().Width()->Value, BaseBoundSwitch::FootSwitch::RectangularWidthPx);
}

}  // namespace

namespace {

class SetupScreenUnitsTest : public SetupScreensFixture {};

TEST_F(SetupScreenUnitsTest, EntryResetsBothDisplaysAndAsksForTheDistanceOnlyWhileItIs0) {
    LinkBoth();
    // A payload unlike the info page, so that the comparison below can hold only if the entry
    // wrote to both displays.
    for (auto* unit : {&aomUnit, &aosUnit}) unit->State.LcdPayload = {1, 2, 3};
    aomUnit.State.Distance = 1234;
    aosUnit.State.Distance = 1234;
    // A distance of 0 counts as not given; it is the condition under which the entry asks the
    // units.
    ASSERT_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 0.0);
    Go(setupScreen);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return setup.Dimensions().GetField(DimensionsFields::BetweenUnits) != 0.0; },
                                   10000));
    clock.Advance(5000);  // the query finishes with both units
    const auto infoPage = DeviceLink::LCDConfig{}.AsBytes();
    EXPECT_EQ(aomUnit.State.LcdPayload, infoPage);
    EXPECT_EQ(aosUnit.State.LcdPayload, infoPage);
    const double measured = setup.Dimensions().GetField(DimensionsFields::BetweenUnits);

    // With a distance given, a later entry leaves it alone.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 2000.0f);
    // The units now report something other than the stored 2000, so a query on the second entry
    // would show up as a changed value.
    aomUnit.State.Distance = 4321;
    aosUnit.State.Distance = 4321;
    Go(home);
    Go(setupScreen);
    clock.Advance(5000);
    EXPECT_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 2000.0);
    // The wait above accepts any value but 0; this also rules out a negative distance.
    EXPECT_GT(measured, 0.0);
}

}  // namespace
