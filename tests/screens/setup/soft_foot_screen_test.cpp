/*
 * Tests the soft-foot check, in which a foot is picked, the movable unit's laser spot is watched,
 * and the largest reading decides where a plate goes. The first group runs the screen against a
 * recording stand, feeding it taps and reading back labels, values and plates. The second group
 * puts the scene's own 3D stand behind the same screen and checks its cameras, bolts, plates and
 * fading labels. A measurement needs a fixed order: pick the foot, let time pass, move the spot,
 * let time pass, confirm, and wait until the model has stored the reading.
 */
#include <gtest/gtest.h>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure_live/soft_foot.h"
#include "screens/setup/confirm_soft_foot.h"
#include "screens/setup/soft_foot_screen.h"
#include "screens/setup/soft_foot_stand.h"
#include "screens/stand/feet_correction.h"
#include "screens/stand/stand_feet.h"
#include "screens/stand/stand_world.h"
#include "setup_screens_fixture.h"

using namespace setup_screens_test;
using Models::SoftFoot;

namespace {

// Stands in for the feet of the 3D stand. Input and Under are what a test feeds in; the other
// fields keep the latest state the screen asked for.
class RecordingFeet : public SoftFootStand {
public:
    std::array<bool, 4> Shown{};
    std::optional<int> ActiveLabel;
    std::array<std::string, 4> Values{"???", "???", "???", "???"};
    // Empty means that no presentation is up. A list whose entries are all empty is different: the
    // presentation was asked for, but no foot gets a plate.
    std::optional<std::vector<std::optional<float>>> Plates;
    bool Transparent = false;
    bool Views = false;
    Stand::PointerInput Input;
    // Where each foot label lies on screen.
    std::optional<int> Under;

    void SetViewsActive(bool active) override { Views = active; }
    void ShowLabel(int foot) override { Shown[foot] = true; }
    void HideLabel(int foot) override { Shown[foot] = false; }
    // Letting a foot go clears ActiveLabel only if that foot still holds it, so a late release
    // cannot wipe out a newer choice.
    void SetLabelActive(int foot, bool active) override {
        if (active) {
            ActiveLabel = foot;
        } else if (ActiveLabel == foot) {
            ActiveLabel.reset();
        }
    }
    void SetLabelValue(int foot, std::optional<float> reading) override {
        Values[foot] = reading ? QString::number(static_cast<double>(*reading), 'f', 2).toStdString() : "???";
    }
    void SetTransparentMotor(bool transparent) override { Transparent = transparent; }
    void ShowSoftFootCamera() override {}
    void ShowInstallingPlates(const std::vector<std::optional<float>>& plates, float) override { Plates = plates; }
    void HideInstallingPlates() override { Plates.reset(); }
    Stand::PointerInput Pointer() const override { return Input; }
    // The position is ignored: whatever the test put in Under is the foot that was hit.
    std::optional<int> FootAt(platform::scene3d::Vec2) const override { return Under; }
};

class SoftFootScreenTest : public SetupScreensFixture {
protected:
    // The base set-up comes first because it builds the scene, and through AddToScene the
    // soft-foot screen too. The recording feet and the models are in place before a test enters
    // that screen.
    void SetUp() override {
        SetupScreensFixture::SetUp();
        previousFeet = SoftFootStand::Install(&feet);
        validator.Initialize();
        model.Initialize();
        // The distance between the units is set before the coupling's, because it never drops
        // below it: 400 first leaves room for the 50.
        setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 400.0f);
        setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 50.0f);
        setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToFirstFootM, 200.0f);
        setup.Dimensions().SetFieldValue(DimensionsFields::BetweenFeetM, 400.0f);
    }
    // Runs while the base fixture loads the scene, in SetUp and again in TearDown, so it relies
    // only on the manager, the setup screen and the guard.
    void AddToScene(platform::scene::Scene& scene) override {
        softFootScreen = &scene.CreateObject("SoftFootScreen").AddComponent<SoftFootScreen>(manager, &guard);
        softFootScreen->SetSetupScreen(setupScreen);
    }
    void TearDown() override {
        // The scene goes down while the recording feet are still installed, so calls made by the
        // leaving screen have somewhere to go.
        SetupScreensFixture::TearDown();
        SoftFootStand::Install(previousFeet);
    }
    // One press on the 3D view this frame.
    void Tap(int foot, bool overUi = false) {
        feet.Under = foot;
        feet.Input.PressedThisFrame = true;
        feet.Input.OverUi = overUi;
        // Exactly one frame sees the press. It is withdrawn right after, since otherwise the next
        // frame would count as another tap.
        clock.Advance(platform::FakeClock::FRAME_MS);
        feet.Input.PressedThisFrame = false;
        feet.Under.reset();
    }
    // Taps the foot, moves the movable unit's spot by `spread` mm while it is measured, confirms.
    void MeasureFoot(int foot, double spread) {
        Tap(foot);
        ASSERT_EQ(model.ActiveFoot(), foot);
        clock.Advance(1500);
        // The spot goes out and comes back, so the reading has to come from how far it moved and
        // not from where it ends: a spread of 0.30 takes it from -14.0 to -13.7 and back.
        aomUnit.State.LaserMm = -14.0 + spread;
        clock.Advance(1500);
        aomUnit.State.LaserMm = -14.0;
        // The confirm panel does not come up at once; pressing its button is allowed for only
        // after this delay.
        clock.Advance(SoftFootScreen::CONFIRM_DELAY_MS);
        ASSERT_TRUE(softFootScreen->Confirm()->IsActive()) << "the confirm panel is up";
        softFootScreen->Confirm()->ConfirmButton()->Clicked().Invoke();
        // Confirming finishes later, on the clock. Both conditions are needed: a foot measured
        // before already has a reading, and a released foot may not have one yet.
        ASSERT_TRUE(clock.RunUntilTrue([&] { return !model.ActiveFoot() && (*model.Feet())[foot].has_value(); }, 20000));
    }

    RecordingFeet feet;
    SoftFootStand* previousFeet = nullptr;
    DevicesRotationValidator validator;
    SoftFoot model;
    // No stand shows the heads: the guard keeps its rule alone.
    ValidateTargetDevicesRotation guard;
    SoftFootScreen* softFootScreen = nullptr;
};

TEST(SoftFootPlates, TheFirstLargestReadingOfAtLeastTheMinimumGetsThePlate) {
    using L = SoftFoot::FeetList;
    struct Row {
        L feet;
        L plates;
    };
    // In the first row 0.07 appears twice and index 1 wins over index 2. The second and fourth
    // rows close in on the minimum: 0.059 is too small for a plate and 0.06 is enough. Missing
    // readings are passed over.
    const Row rows[] = {
        {{0.05f, 0.07f, 0.07f, 0.02f}, {std::nullopt, 0.07f, std::nullopt, std::nullopt}},
        {{0.01f, 0.02f, 0.03f, 0.059f}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {{std::nullopt, 0.06f, 0.2f, std::nullopt}, {std::nullopt, std::nullopt, 0.2f, std::nullopt}},
        {{0.06f, std::nullopt, std::nullopt, std::nullopt}, {0.06f, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& row : rows) EXPECT_EQ(SoftFootScreen::FindCorrectionPlates(row.feet), row.plates);
}

TEST_F(SoftFootScreenTest, FourFeetOverTheEmulatedUnitsEndWithThePlateAtTheLargestReading) {
    LinkBoth();
    aomUnit.State.LaserMm = -14.0;
    Go(softFootScreen);
    // The views and the labels appear one after the other, so both delays must pass before the
    // stand is checked.
    clock.Advance(SoftFootScreen::VIEWS_DELAY_MS + SoftFootScreen::LABELS_DELAY_MS + 100);
    EXPECT_TRUE(feet.Views);
    EXPECT_EQ(feet.Shown, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(feet.Transparent);
    // The largest movement is at index 1, which is where the plate is expected at the end.
    const double spreads[] = {0.01, 0.30, 0.05, 0.02};
    for (int foot = 0; foot < 4; ++foot) {
        SCOPED_TRACE(foot);
        MeasureFoot(foot, spreads[foot]);
        EXPECT_EQ(feet.Shown, (std::array<bool, 4>{true, true, true, true})) << "all labels back";
        EXPECT_FALSE(feet.ActiveLabel.has_value());
        EXPECT_NE(feet.Values[foot], "???");
    }
    EXPECT_TRUE(model.Completed());
    ASSERT_TRUE(feet.Plates.has_value());
    // The stand must have been given just what the rule yields for the stored readings, whatever
    // their exact values are.
    EXPECT_EQ(*feet.Plates, SoftFootScreen::FindCorrectionPlates(*model.Feet()));
    EXPECT_TRUE((*feet.Plates)[1].has_value()) << "the second foot moved the spot most";
    EXPECT_GT(*(*model.Feet())[1], *(*model.Feet())[3]);

    // Measuring a foot again hides the plate until it is confirmed.
    Tap(2);
    EXPECT_FALSE(feet.Plates.has_value());
    // Back with a foot active ends its measurement instead of leaving the screen, after which the
    // model is complete again and the plate returns.
    softFootScreen->BackButton()->Clicked().Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return model.Completed(); }, 20000));
    EXPECT_TRUE(feet.Plates.has_value());
}

TEST_F(SoftFootScreenTest, FourFeetInDemoModeOverTheSimulatedUnits) {
    // Manual mode starts before the screen is entered and takes the place of LinkBoth, so the
    // simulated units supply the readings.
    devices.StartManualMode();
    model.SetModelMode(Libraries::ModelMode::Demo);
    Go(softFootScreen);
    clock.Advance(1500);
    for (int foot = 0; foot < 4; ++foot) {
        SCOPED_TRACE(foot);
        Tap(foot);
        ASSERT_EQ(model.ActiveFoot(), foot);
        clock.Advance(3000);
        softFootScreen->Confirm()->ConfirmButton()->Clicked().Invoke();
        // The simulated spot is not under the test's control, so it asks only for some reading and
        // no particular size.
        ASSERT_TRUE(clock.RunUntilTrue([&] { return !model.ActiveFoot() && (*model.Feet())[foot].has_value(); }, 20000));
    }
    EXPECT_TRUE(model.Completed());
    EXPECT_TRUE(feet.Plates.has_value());
    devices.StopManualMode();
}

TEST_F(SoftFootScreenTest, TapsOverTheUiOrWhileAFootIsMeasuredAreIgnored) {
    LinkBoth();
    Go(softFootScreen);
    clock.Advance(1500);
    // The same press and the same foot as in the next tap; the one difference is the flag that
    // says the pointer is over a panel.
    Tap(0, true);
    EXPECT_FALSE(model.ActiveFoot().has_value()) << "a press on a panel is not a tap on a foot";
    Tap(0);
    ASSERT_EQ(model.ActiveFoot(), 0);
    EXPECT_EQ(feet.ActiveLabel, 0);
    // While foot 0 is measured, the other three labels are hidden and the motor is solid again.
    EXPECT_EQ(feet.Shown, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_FALSE(feet.Transparent);
    // Foot 2 is under the pointer, but foot 0 is still being measured and must stay the active
    // one.
    Tap(2);
    EXPECT_EQ(model.ActiveFoot(), 0);
}

TEST_F(SoftFootScreenTest, BackStopsTheFootFirstAndThenLeavesAndLeavingStoresTheReading) {
    LinkBoth();
    aomUnit.State.LaserMm = -14.0;
    Go(softFootScreen);
    clock.Advance(1500);
    Tap(3);
    clock.Advance(1500);
    // The spot moves by 0.1 mm and stays there, enough for a reading above 0 when Back stops the
    // foot.
    aomUnit.State.LaserMm = -13.9;
    clock.Advance(1500);
    softFootScreen->BackButton()->Clicked().Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return (*model.Feet())[3].value_or(0.0f) > 0.0f && !model.ActiveFoot(); },
                                   20000));
    // Gives a screen switch the time to finish, so that an unwanted one would show in the next
    // check.
    Settle();
    EXPECT_EQ(manager->CurrentState(), softFootScreen) << "the first Back only stops the foot";
    softFootScreen->BackButton()->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), setupScreen);

    Go(softFootScreen);
    clock.Advance(1500);
    aomUnit.State.LaserMm = -14.0;
    Tap(1);
    clock.Advance(1500);
    aomUnit.State.LaserMm = -13.95;
    clock.Advance(1500);
    // Leaves without Back or confirm while foot 1 is being measured. The foot is released by the
    // time the switch has settled, but its reading may be stored later, hence the wait below.
    Go(setupScreen);
    EXPECT_FALSE(model.ActiveFoot().has_value());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return (*model.Feet())[1].value_or(0.0f) > 0.0f; }, 20000));
    // Leaving must also take down the guard and the labels, or they would carry over to the next
    // screen.
    EXPECT_FALSE(guard.IsActivated());
    EXPECT_EQ(feet.Shown, (std::array<bool, 4>{false, false, false, false}));
}

// Over the scene's own 3D stand: its bolts and shim plates.
class SoftFootOnTheStandTest : public SoftFootScreenTest {
protected:
    void SetUp() override {
        SoftFootScreenTest::SetUp();
        // The base set-up has just installed the recording feet. Installing null takes them out
        // again, so the screen works with the stand that belongs to the scene.
        SoftFootStand::Install(nullptr);
    }
    void AddToScene(platform::scene::Scene& scene) override {
        SoftFootScreenTest::AddToScene(scene);
        // Assigned again when TearDown reloads the scene, like the pointers of the base fixture.
        world = &Stand::StandWorld::AddTo(scene, nullptr);
    }
    // Picks a foot as a tap on its label does and moves the spot by `spread` mm meanwhile.
    void MeasureFootOnStand(int foot, double spread) {
        // Sets the foot in the model directly, so this helper depends on neither the camera nor
        // the pointer.
        model.SetActiveFoot(foot);
        clock.Advance(1500);
        aomUnit.State.LaserMm = -14.0 + spread;
        clock.Advance(1500);
        aomUnit.State.LaserMm = -14.0;
        clock.Advance(SoftFootScreen::CONFIRM_DELAY_MS);
        // Goes through the window's hit test, so the measurement succeeds only if the confirm
        // button can really be reached on screen.
        ClickOnWindow(softFootScreen->Confirm()->ConfirmButton()->InnerButton());
        ASSERT_TRUE(clock.RunUntilTrue([&] { return !model.ActiveFoot() && (*model.Feet())[foot].has_value(); }, 20000));
    }
    void TearDown() override {
        // The pointer source set by TapLabel is removed first, so that it does not last beyond the
        // test.
        SoftFootStand::SetScenePointer(nullptr);
        SoftFootScreenTest::TearDown();
    }
    // A press on the 3D view at a label's place on screen, through the main camera.
    void TapLabel(int foot) {
        auto& scene = world->Scene3d();
        // The rig is updated before the projection, so the label's place is worked out from the
        // camera's current pose.
        world->Rig().Update();
        const auto at = scene.MainCamera()->WorldToScreenPoint(world->Stand()->Content().FootLabels[foot]->WorldPosition(),
                                                               scene.ViewportSize());
        Stand::PointerInput press;
        press.PressedThisFrame = true;
        press.Pressed = true;
        press.Position = {at.x, at.y};
        // The lambda holds its own copy of the press and would report it in every frame. It is
        // therefore swapped for an idle pointer after one frame, and a second frame lets the
        // release be seen.
        SoftFootStand::SetScenePointer([press] { return press; });
        clock.Advance(platform::FakeClock::FRAME_MS);
        SoftFootStand::SetScenePointer([] { return Stand::PointerInput{}; });
        clock.Advance(platform::FakeClock::FRAME_MS);
    }
    // Reads the state from the root object of each plate, in foot order, so a test can compare all
    // four at once.
    std::vector<bool> PlatesShown() {
        std::vector<bool> shown;
        for (int i = 0; i < 4; ++i) shown.push_back(feet().Plate(i)->Parts().Root->ActiveSelf());
        return shown;
    }
    // Hides the base fixture's member of the same name: in these tests feet() is the control of
    // the 3D stand and not the recording.
    MeasuringStandView::Feet& feet() { return world->Stand()->FeetsControl(); }
    Stand::StandWorld* world = nullptr;
};

TEST_F(SoftFootOnTheStandTest, TheStandPresentsThePlateAtTheLargestFootAndHidesItWhileAFootIsMeasuredAgain) {
    ASSERT_TRUE(feet().IsAvailable());
    LinkBoth();
    aomUnit.State.LaserMm = -14.0;
    Go(softFootScreen);
    clock.Advance(1500);
    // Foot 2 moves the spot most, so it is the one expected to get the plate.
    const double spreads[] = {0.01, 0.02, 0.30, 0.05};
    for (int foot = 0; foot < 4; ++foot) {
        SCOPED_TRACE(foot);
        MeasureFootOnStand(foot, spreads[foot]);
        if (foot < 3) {
            EXPECT_FALSE(feet().IsPlateInstalling()) << "no plate before every foot is known";
        }
    }
    ASSERT_TRUE(model.Completed());
    EXPECT_TRUE(feet().IsPlateInstalling());
    // 2 s after completion the motor turns see-through, the bolt comes loose, then the plate.
    clock.Advance(1900);
    // Completion has already started the presentation, but at 1.9 s nothing may show yet.
    EXPECT_EQ(PlatesShown(), (std::vector<bool>{false, false, false, false}));
    // The first 100 ms complete the 2 s; then come the waits before the bolts and before the
    // plates, and 100 ms to spare.
    clock.Advance(100 + MeasuringStandView::Feet::BEFORE_BOLTS_MS + MeasuringStandView::Feet::BEFORE_PLATES_MS + 100);
    EXPECT_TRUE(world->Stand()->IsTransparentMotor());
    EXPECT_EQ(PlatesShown(), (std::vector<bool>{false, false, true, false}));
    const auto& plate = feet().Plate(2)->Parts();
    EXPECT_EQ(plate.Value->Text(), PlateCorrection::FormatValue(*(*model.Feet())[2]));
    EXPECT_FALSE(plate.Field->ActiveSelf()) << "no dimension field on the plate";
    // The bolt with the plate is raised, while the bolt of foot 0 is compared with exactly 0
    // because it must not have moved at all.
    EXPECT_GT(feet().Bolt(2)->LocalPosition().y, 0.01f) << "its bolt is loose";
    EXPECT_EQ(feet().Bolt(0)->LocalPosition().y, 0.0f);

    // Measuring a foot again takes the plate away; its bolt loops once the label has moved.
    model.SetActiveFoot(0);
    clock.Advance(100);
    EXPECT_FALSE(feet().IsPlateInstalling());
    // The presentation counts as ended at once, but the plate takes GROW_MS to go, so its
    // visibility is checked after that.
    clock.Advance(PlateCorrection::GROW_MS);
    EXPECT_EQ(PlatesShown(), (std::vector<bool>{false, false, false, false}));
    clock.Advance(1100 + MeasuringStandView::Feet::BOLT_MS);
    EXPECT_TRUE(feet().IsLooping(0));
    // A movement of 0.5 mm beats the 0.30 of foot 2, so the recomputed plate has to change to foot
    // 0.
    aomUnit.State.LaserMm = -14.0 + 0.5;
    clock.Advance(1500);
    aomUnit.State.LaserMm = -14.0;
    softFootScreen->Confirm()->ConfirmButton()->Clicked().Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return model.Completed(); }, 20000));
    EXPECT_FALSE(feet().IsLooping(0)) << "the loop stops with the foot";
    // The whole sequence runs again from the new completion, with the same 2 s and the same two
    // waits.
    clock.Advance(2000 + MeasuringStandView::Feet::BEFORE_BOLTS_MS + MeasuringStandView::Feet::BEFORE_PLATES_MS + 200);
    EXPECT_EQ(PlatesShown(), (std::vector<bool>{true, false, false, false})) << "recomputed: the first foot now";

    // Leaving takes the presentation down.
    Go(setupScreen);
    EXPECT_FALSE(feet().IsPlateInstalling());
    clock.Advance(PlateCorrection::GROW_MS);
    EXPECT_EQ(PlatesShown(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(SoftFootOnTheStandTest, EachFootHasALabelThatATapOnTheViewPicks) {
    auto& labels = world->Stand()->Content().FootLabels;
    ASSERT_EQ(labels.size(), 4u);
    for (int foot = 0; foot < 4; ++foot) {
        // Ties the order of the list to the names: the label at index 2 must begin with the
        // character 2.
        EXPECT_EQ(labels[foot]->Name().front(), char('0' + foot)) << "the name begins with the foot's index";
        // Each label stands over its foot's bolt.
        const auto label = labels[foot]->WorldPosition();
        const auto bolt = world->Stand()->FeetsControl().Bolt(foot)->WorldPosition();
        // Sideways the label and the bolt must agree to within 0.01; in height the label only has
        // to be above.
        EXPECT_NEAR(label.x, bolt.x, 0.01f);
        EXPECT_NEAR(label.z, bolt.z, 0.01f);
        EXPECT_GT(label.y, bolt.y);
    }
    LinkBoth();
    Go(softFootScreen);
    clock.Advance(SoftFootScreen::VIEWS_DELAY_MS + SoftFootScreen::LABELS_DELAY_MS + 1500);
    for (auto* label : labels) EXPECT_TRUE(label->ActiveSelf());
    ASSERT_NE(labels[2]->GetTextLabel(), nullptr);
    EXPECT_EQ(labels[2]->GetTextLabel()->Text(), "???");
    TapLabel(2);
    ASSERT_EQ(model.ActiveFoot(), 2);
    // The placeholder gives way to a number as soon as the check starts, before the spot has
    // moved.
    EXPECT_EQ(labels[2]->GetTextLabel()->Text(), "0.00") << "the first reading of the new check";
    auto& corrections = world->Stand()->Content().FeetCorrections;
    // The frame and the labels fade, so their final values can be compared only after this time.
    clock.Advance(FeetCorrection::BORDER_MS);
    for (int foot : {0, 1, 3}) EXPECT_EQ(corrections[foot]->Alpha(), 0.0f) << "the other labels make way";
    EXPECT_FLOAT_EQ(corrections[2]->Alpha(), 1.0f);
    EXPECT_TRUE(corrections[2]->IsActive());
    EXPECT_NEAR(corrections[2]->BorderAlpha(), FeetCorrection::BORDER_ACTIVE_ALPHA, 1e-3f) << "its frame";
    EXPECT_EQ(world->Rig().LiveCamera(), corrections[2]->GetParts().Camera) << "its camera frames the foot";
    // Back lets the foot go: the label returns, the others come back, the view's camera too.
    softFootScreen->BackButton()->Clicked().Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !model.ActiveFoot(); }, 20000));
    // The label travels back to its place and the others fade in; the extra 100 ms lets both
    // finish.
    clock.Advance(FeetCorrection::POSE_MS + 100);
    EXPECT_FALSE(corrections[2]->IsActive());
    EXPECT_EQ(corrections[2]->BorderAlpha(), 0.0f);
    for (int foot = 0; foot < 4; ++foot) EXPECT_FLOAT_EQ(corrections[foot]->Alpha(), 1.0f) << foot;
    // With no foot active, the live camera must be the general soft-foot one again, not the one
    // that belongs to the foot.
    EXPECT_EQ(world->Rig().LiveCamera(), world->Stand()->CameraControl().GetCamera(MeasuringStandView::Cameras::Type::SoftFoot));
}

TEST_F(SoftFootOnTheStandTest, LeavingTakesTheLabelsAndThePanelAwayOnceTheCameraHasLeft) {
    // The setup screen makes its own camera live on the scene's stand.
    SetupStand::Install(nullptr);
    LinkBoth();
    Go(softFootScreen);
    clock.Advance(SoftFootScreen::VIEWS_DELAY_MS + SoftFootScreen::LABELS_DELAY_MS + 1500);
    auto* views = world->Stand()->Content().FootViews;
    ASSERT_TRUE(views->ActiveSelf());
    ASSERT_NE(softFootScreen->Confirm()->Parent(), nullptr);
    // Go is not used here because it would run the clock past the blend, and the frames in between
    // are what this test looks at.
    platform::Forget(manager->SwitchState(setupScreen), "switch");
    clock.Advance(200);
    ASSERT_TRUE(world->Rig().IsBlending()) << "on the way to the setup camera";
    // Every frame of the blend still shows the labels (fading out) and the panel.
    bool shownThroughout = true;
    // Steps one frame at a time and remembers any frame in which the labels or the panel were
    // missing. The limit of 5000 ms keeps a blend that never ends from hanging the test; the
    // assertion after the loop reports it.
    for (int t = 0; t < 5000 && world->Rig().IsBlending(); t += platform::FakeClock::FRAME_MS) {
        shownThroughout = shownThroughout && views->ActiveSelf() && softFootScreen->Confirm()->Parent();
        clock.Tick();
    }
    ASSERT_FALSE(world->Rig().IsBlending());
    EXPECT_TRUE(shownThroughout) << "nothing leaves before the camera has";
    // The views and the panel may go in the frame after the blend ends, so one more frame runs
    // before the check.
    clock.Advance(platform::FakeClock::FRAME_MS);
    EXPECT_FALSE(views->ActiveSelf());
    EXPECT_EQ(softFootScreen->Confirm()->Parent(), nullptr);
    for (auto& label : world->Stand()->Content().FeetCorrections) EXPECT_EQ(label->Alpha(), 0.0f);
    Settle();
    EXPECT_EQ(manager->CurrentState(), setupScreen);
}

}  // namespace
