/*
 * Checks the tolerances screen inside the setup screens' scene, against the real tolerance,
 * settings and setup models. A test sets the models, enters the screen with Go and only then
 * fetches the panel, because the panel belongs to one visit and is deleted after the screen is
 * left. Clicks travel from the panel to the models, and the tests read both ends: the selected
 * type or accuracy, and the tabs, limits and stars on display. The last test covers the panel's
 * fading, once for the input dialog and once for leaving the screen.
 */
#include <gtest/gtest.h>

#include "alignment/models/tolerance_gost.h"
#include "screens/setup/gost_tolerances.h"
#include "screens/setup/standard_tolerances.h"
#include "screens/setup/tolerances_screen.h"
#include "setup_screens_fixture.h"
#include "ui/kit/accuracy_stars.h"
#include "screens/setup/tolerance_input_dialog_controller.h"

using namespace setup_screens_test;
using A = ToleranceGOST::Accuracy;

namespace {

// Counts stars by their active class, so the result is the level as the style sheet would paint
// it, whatever the total number of stars.
int Lit(AccuracyStars* stars) {
    int lit = 0;
    for (auto* star : stars->Stars()) lit += star->ClassListContains(AccuracyStars::StyleStarActive) ? 1 : 0;
    return lit;
}

// An element with no display set counts as shown. Only its own style is read, so a hidden parent
// goes unnoticed.
bool Displayed(platform::ui::Element* e) {
    auto display = e->Style().GetDisplay();
    return !display || *display == platform::ui::Display::Flex;
}

class TolerancesScreenTest : public SetupScreensFixture {
protected:
    void AddToScene(platform::scene::Scene& scene) override {
        screen = &scene.CreateObject("TolerancesPanelScreen").AddComponent<TolerancesScreen>(manager);
        screen->SetDimensionsScreen(dimensions);
    }
    TolerancesScreen* screen = nullptr;
};

TEST_F(TolerancesScreenTest, TheModelsTypePicksTheTabAndAHeadClickChangesIt) {
    tolerances.SelectToleranceType(Models::ToleranceType::GOST);
    Go(screen);
    auto* panel = screen->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_TRUE(Displayed(panel->GostTab().second));
    EXPECT_FALSE(Displayed(panel->StandardTab().second));
    EXPECT_TRUE(panel->GostTab().first->ClassListContains(TolerancesUI::StyleHeadActive));
    ClickOnWindow(panel->StandardTab().first);
    EXPECT_EQ(tolerances.SelectedToleranceType(), Models::ToleranceType::Standard);
    EXPECT_FALSE(Displayed(panel->GostTab().second));
    EXPECT_TRUE(Displayed(panel->StandardTab().second));
    EXPECT_FALSE(panel->GostTab().first->ClassListContains(TolerancesUI::StyleHeadActive));
    EXPECT_FALSE(panel->StandardPanel()->Cards().empty());
    // The stand records its camera changes; the last one after entering must be the RPM view.
    EXPECT_EQ(stand.Cameras.back(), SetupStand::CameraType::RPM);
}

TEST_F(TolerancesScreenTest, GostRowsShowTheLimitsOfEachLevelAndARowClickSelectsIt) {
    struct Row {
        const char* name;
        Models::CouplingType coupling;
    };
    for (auto row : {Row{"standard coupling", Models::CouplingType::Standard},
                     Row{"spacer shaft: two angularities", Models::CouplingType::SpacerShaft}}) {
        SCOPED_TRACE(row.name);
        settings.SetCouplingType(row.coupling);
        setup.SetRpm(1500.0f);
        // In the second round the screen is still open from the first, so it is left and entered
        // again to take up the new coupling and speed.
        Go(home);
        Go(screen);
        auto* gost = screen->Panel()->Gost();
        const bool spacer = row.coupling == Models::CouplingType::SpacerShaft;
        for (auto level : {A::Minimal, A::Standard, A::High}) {
            const auto expected = ToleranceGOST::CreateTolerance(level, 1500.0f, settings.UnitType(), spacer);
            ASSERT_TRUE(expected.has_value());
            const auto limits = gost->Limits(level);
            // With a spacer shaft the first column holds the angularity instead of the offset, so
            // both columns are compared with ExcellentFissure.
            const double middle = spacer ? expected->ExcellentFissure() : expected->ExcellentOffset;
            EXPECT_NEAR(limits.first.toDouble(), middle, 1e-6);
            EXPECT_NEAR(limits.second.toDouble(), expected->ExcellentFissure(), 1e-6);
            if (spacer) {
                EXPECT_EQ(limits.first, limits.second) << "both columns are the angularity";
            }
        }
        ClickOnWindow(gost->Row(A::High));
        EXPECT_EQ(tolerances.SelectedAccuracyGOST(), A::High);
        EXPECT_EQ(Lit(gost->HeaderStars()), 3);
        EXPECT_TRUE(gost->Row(A::High)->ClassListContains(GOST::StyleRowActive));
        EXPECT_EQ(Lit(gost->RowStars(A::High)), 3);
        // Moving from High to Minimal checks both sides of the selection: the header drops from
        // three stars to one, and the High row loses its active class and its lit stars.
        ClickOnWindow(gost->Row(A::Minimal));
        EXPECT_EQ(Lit(gost->HeaderStars()), 1);
        EXPECT_FALSE(gost->Row(A::High)->ClassListContains(GOST::StyleRowActive));
        EXPECT_EQ(Lit(gost->RowStars(A::High)), 0);
    }
}

TEST_F(TolerancesScreenTest, PanelStepsAsideForTheDialogAndGoesAfterItsHide) {
    Go(screen);
    auto* panel = screen->Panel();
    // The event is raised by hand, with no dialog open. The panel answers with its opacity and
    // stays in place, so the same panel can come back.
    ToleranceInputDialogController::DialogVisibilityChanged().Invoke(true);
    EXPECT_TRUE(panel->IsHiddenByDialog());
    EXPECT_FLOAT_EQ(*panel->Style().Opacity(), 0.0f);
    ToleranceInputDialogController::DialogVisibilityChanged().Invoke(false);
    EXPECT_FALSE(panel->IsHiddenByDialog());
    EXPECT_FLOAT_EQ(*panel->Style().Opacity(), 1.0f);

    // The QPointer turns null when the panel is deleted, which makes the moment of deletion
    // visible without touching a dead object.
    QPointer<TolerancesUI> leaving(panel);
    // The switch is not awaited, since the test itself has to move the clock. The two steps look
    // 100 ms before and 100 ms after HideMs.
    platform::Forget(manager->SwitchState(setupScreen), "switch");
    clock.Advance(TolerancesUI::HideMs - 100);
    EXPECT_FALSE(leaving.isNull());
    clock.Advance(200);
    EXPECT_TRUE(leaving.isNull());
}

}  // namespace
