// The live alignment screen over two emulated units, the real transport and command loop: what it
// shows of its live session (the session's own steps are tested beside it, in alignment/measure_live).
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "alignment/math/machine_view.h"

#include "alignment/models/results_measurement.h"
#include <QPointer>

#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "screens/results/live_screen.h"
#include "platform/scene3d/camera_rig.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_displacement.h"
#include "screens/stand/stand_feet.h"
#include "live_fixture.h"
#include "tests/screens/plain_screen.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"

namespace {

using BasicAlignment::Screen;
using BasicAlignment::ScreenManager;
using screens_test::PlainScreen;
using Mode = LiveScreen::Mode;
using Cameras = MeasuringStandView::Cameras::Type;
using Plane = MeasuringStandView::Displacement::Position;

// Takes the root of the squared length, so the limits in the tests (1e-4 and the like) are plain
// distances in scene units.
float Distance(platform::scene3d::Vec3 a, platform::scene3d::Vec3 b) { return std::sqrt((a - b).SquaredLength()); }

// Builds a stand, a camera rig and a screen manager around the real LiveScreen, with plain screens
// on either side of it. Time passes only as the tests move the clock, by Advance or RunUntilTrue,
// so a test first changes the units or the models, then runs the clock, then looks at the session,
// the widget and the stand.
class LiveScreenTest : public live_test::LiveUnitsFixture {
public:
    void SetUp() override {
        SetUpUnits();

        panel.resize(1280, 800);
        panel.show();
        content = new platform::ui::Element();
        panel.Add(content);
        platform::scene3d::Node& camera = world.CreateNode("Main Camera");
        world.SetMainCamera(&camera.AddCamera());
        rig = std::make_unique<platform::scene3d::CameraRig>(world);
        // Ties the rig to the frame loop, so a camera blend makes progress as the clock is
        // advanced.
        rig->AttachToFrameLoop();
        scenes.Register("live", [this](platform::scene::Scene& scene) {
            auto built = Stand::Build(world);
            // Taken before the content is moved into the view on the next line; afterwards the
            // local pointer no longer holds it. The view owns the content and this is a borrowed
            // pointer.
            stand = built.get();
            view = &scene.CreateObject("Stand").AddComponent<MeasuringStandView>(world, *rig, std::move(built));
            manager = &scene.CreateObject("ScreenManager").AddComponent<ScreenManager>();
            resultScreen = &scene.CreateObject("Results").AddComponent<PlainScreen>(manager, AlignmentSteps::RESULTS);
            measureScreen = &scene.CreateObject("Measure").AddComponent<PlainScreen>(manager, AlignmentSteps::MEASURE);
            LiveScreen::References refs;
            refs.ScreenContent = content;
            refs.ResultScreen = resultScreen;
            refs.MeasurementScreen = measureScreen;
            refs.Guard = &guard;
            // The report is only counted here, so a test can tell an opened report from a pending
            // question.
            refs.ShowReport = [this] { ++reportsShown; };
            screen = &scene.CreateObject("Live").AddComponent<LiveScreen>(manager, refs);
            manager->SetInitialState(resultScreen);
        });
        // Runs the function registered above. The pointers to the screens and the stand are null
        // until this call.
        scenes.LoadSceneNow("live");
        // Read before any screen is entered, so it is the place of the machine with no
        // displacement applied.
        movableRest = stand->MPart->LocalPosition();
        manager->EnterInitialState();  // runs the command loop
        // A live pass needs the command loop, so setup fails here rather than in a test that waits
        // for passes.
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 2000));

        ResultMeasurement r = StoredResult();
        r.HorizontalOffset = 0.5f;
        // Kept so that a test can remove this result later, which makes the live passes fail.
        selectedId = r.Id;
        results.AddResult(r);
        ASSERT_TRUE(results.SelectedResult());
        // Hooked up after the result is stored, so the counter covers only what happens from here
        // on.
        results.OnShiftChange = [this] { ++shiftSaves; };
    }
    // Leaves the live screen first, while its scene and the command loop still exist for its exit
    // to work with. The scene is then built afresh and the loop stopped last.
    void TearDown() override {
        if (manager->CurrentState() == screen) Switch(resultScreen);
        scenes.LoadSceneNow("live");
        StopLoop();
    }

    // Waits for the transition and then lets another 1300 ms go by. Live passes may already have
    // run when this returns, which is why the tests count passes relative to the present number.
    void Switch(Screen* s) {
        Await(manager->SwitchState(s), 10000);
        clock.Advance(1300);
    }
    // Runs until the screen has had n more successful passes.
    bool Passes(int n) {
        // Counts from now: with 2 passes done and n = 3 it waits for the fifth. The result is
        // false when the target is not reached within 30 s of clock time, as when the command
        // keeps failing.
        const int target = screen->Session().Passes() + n;
        return clock.RunUntilTrue([&] { return screen->Session().Passes() >= target; }, 30000);
    }
    // Lays the panel out first, since the click goes to the middle of the element and needs its
    // current geometry.
    void Click(platform::ui::Element* e) {
        panel.LayoutNow();
        QTest::mouseClick(e, Qt::LeftButton);
    }
    // Null while no dialog is open, which the tests use to show that nothing was asked.
    ModalConfirm* Dialog() { return panel.Q<ModalConfirm>(); }
    // Gives the dialog 600 ms before the click and 600 ms after it, so about 1.2 s of live session
    // pass during an answer. A missing dialog fails the test but returns only from this helper,
    // not from its caller.
    void Answer(bool confirm) {
        ModalConfirm* d = Dialog();
        ASSERT_NE(d, nullptr);
        clock.Advance(600);
        // The confirming button is found by its style class; the refusing one is taken as the last
        // button in the dialog, so this depends on the order of the buttons there.
        FlatButton* button = confirm ? d->Content()->Q<FlatButton>({}, ModalConfirm::StyleButtonConfirm)
                                     : d->Content()->QueryAll<FlatButton>().back();
        Click(button);
        clock.Advance(600);
    }
    // Reads the style class that marks the values as active, and gives false when the screen has
    // no widget.
    bool ValuesShown() {
        return screen->Widget() && screen->Widget()->ValuesContainer()->ClassListContains("live__values--active");
    }
    // Turns both units together, so that they stay at the same angle to each other and only the
    // plane's rotation changes.
    void TurnUnits(double angle) {
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = angle;
    }
    // Where the stand puts the movable machine for a result in the horizontal plane.
    platform::scene3d::Vec3 MovableTargetOf(const MeasurementResult& r) {
        // Repeats the calculation from the models: the measurement becomes a machine view under
        // the selected tolerance, and its horizontal offset and fissure are turned into a position
        // starting from the rest place. The tests compare the stand with this instead of with
        // fixed coordinates.
        const auto& tolerance = *tolerances.SelectedTolerance();
        auto machineView = ArvixOpticAlgorithms::CalculateMachineViewResult(
            r, setup.ToEquipmentParameters(settings.UnitType()),
            ArvixOpticAlgorithms::AcceptableLimits{tolerance.AcceptableOffset, tolerance.AcceptableFissure()});
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(machineView.IsOk());
        const MeasurementResult m = machineView.Unwrap().first;
        return view->DisplacementControl()
            .TargetOf(movableRest, m.HorizontalOffset, m.HorizontalFissure, Plane::Horizontal)
            .Position;
    }
    // Results filed in the control phase; empty until a live result has been confirmed for the
    // report.
    std::vector<ResultMeasurement> Controls() { return results.GetSortedResult(ResultsMeasurement::PhaseType::Control); }

    // Declared ahead of the rig and the scenes: members are destroyed in reverse order, so those
    // that were handed a reference to the world go before it.
    platform::scene3d::Scene world;
    std::unique_ptr<platform::scene3d::CameraRig> rig;
    Stand::Content* stand = nullptr;
    MeasuringStandView* view = nullptr;
    platform::ui::Panel panel;
    platform::ui::Element* content = nullptr;
    platform::scene::SceneManager scenes;
    ScreenManager* manager = nullptr;
    PlainScreen* resultScreen = nullptr;
    PlainScreen* measureScreen = nullptr;
    LiveScreen* screen = nullptr;
    platform::scene3d::Vec3 movableRest;
    std::string selectedId;
    // Goes up each time the screen asks for the report.
    int reportsShown = 0;
    // Goes up each time the results announce a change of the stored shifts.
    int shiftSaves = 0;
};

// Only the button for the other plane is offered: in the horizontal plane that is the vertical
// one. The rest checks that a moved unit reaches both the values and the corrections.
TEST_F(LiveScreenTest, StartsInThePlaneOfTheUnitsAndFollowsTheMachine) {
    Switch(screen);
    LiveUI* ui = screen->Widget();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Values()->GetAxis(), ResultValues::Axis::Horizontal);
    EXPECT_EQ(screen->Session().LiveCommand()->Position(), Mode::Horizontal);
    EXPECT_TRUE(ui->ValuesContainer()->ClassListContains("live__values--active"));
    EXPECT_TRUE(ui->VerticalBtn()->IsShown());
    EXPECT_FALSE(ui->HorizontalBtn()->IsShown());
    ASSERT_TRUE(Passes(1));
    ASSERT_TRUE(screen->Session().LastLiveResult());
    const QString before = ui->Values()->FieldTop()->Text();
    aomUnit.State.LaserMm = 2.3;
    // Two passes, since the one under way when the laser moved may still carry the earlier
    // reading.
    ASSERT_TRUE(Passes(2));
    EXPECT_NE(ui->Values()->FieldTop()->Text(), before) << "the offset follows the unit";
    // The expected text goes through the same cast and printing as the field, so rounding cannot
    // make the two differ.
    EXPECT_EQ(ui->Values()->FieldTop()->Text(),
              ResultField::Print(float(screen->Session().LastLiveResult()->HorizontalOffset)));
    EXPECT_NE(ui->CorrectionFields()[3]->Text(), "+0.00") << "the movable feet's corrections";
}

TEST_F(LiveScreenTest, APassThatFailsChangesNothing) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    const QString shown = screen->Widget()->Values()->FieldTop()->Text();
    const auto last = screen->Session().LastLiveResult();
    results.RemoveResult(selectedId, false);  // the command now fails
    aomUnit.State.LaserMm = 2.5;
    const int passes = screen->Session().Passes();
    clock.Advance(3000);
    // The count covers successful passes only, so it stands still while the command fails for 3 s,
    // and the field and the last result keep their earlier values although the laser has moved.
    EXPECT_EQ(screen->Session().Passes(), passes);
    EXPECT_EQ(screen->Widget()->Values()->FieldTop()->Text(), shown);
    EXPECT_EQ(screen->Session().LastLiveResult(), last);
    // Failing passes do not end the session; it stays live.
    EXPECT_TRUE(screen->Session().IsLive());
}

TEST_F(LiveScreenTest, WithoutALiveResultTheReportOpensWithoutAQuestion) {
    // Removed before the screen is entered, so that not even the first pass can leave a live
    // result behind.
    results.RemoveResult(selectedId, false);  // no live pass can succeed
    Switch(screen);
    ASSERT_FALSE(screen->Session().LastLiveResult());
    // The report opens within the call itself: the count is read next without moving the clock.
    platform::Forget(screen->OpenReport());
    EXPECT_EQ(reportsShown, 1);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(Controls().empty());
}

// Asks for the report twice. A refusal opens it and files nothing; a confirmation opens it and
// files one control result.
TEST_F(LiveScreenTest, TheLastLiveResultIsFiledOnceAsAControlResult) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    // A copy, because the session goes on measuring while the dialog is answered. The units are
    // not moved, so the offset filed later still matches it.
    const MeasurementResult live = *screen->Session().LastLiveResult();

    platform::Forget(screen->OpenReport());
    Answer(false);
    EXPECT_EQ(reportsShown, 1);
    EXPECT_TRUE(Controls().empty());

    platform::Forget(screen->OpenReport());
    Answer(true);
    EXPECT_EQ(reportsShown, 2);
    const auto controls = Controls();
    ASSERT_EQ(controls.size(), 1u);
    // The filed result is marked as coming from live alignment and has an id of its own, so it
    // stands beside the selected result instead of replacing it.
    EXPECT_EQ(controls[0].Info->Type, MeasurementMethodType::LiveAlignment);
    EXPECT_FLOAT_EQ(controls[0].HorizontalOffset, float(live.HorizontalOffset));
    EXPECT_EQ(controls[0].MeasurementVectors.first, MeasurementVector(0, 0, 16.0));
    EXPECT_NE(controls[0].Id, selectedId);

    EXPECT_EQ(Controls().size(), 1u);
}

TEST_F(LiveScreenTest, ReenteringForgetsTheLiveResultOfTheEarlierVisitAndExitStoresTheShifts) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    Switch(resultScreen);
    EXPECT_GE(shiftSaves, 1);
    // Four values: a pair for each of the two planes.
    EXPECT_EQ(results.LiveAlignmentShift.size(), 4u);
    EXPECT_FALSE(screen->Session().IsLive());
    // Leaving keeps the last live result; it is entering again that clears it. The two checks
    // before and after the second visit tell these apart.
    ASSERT_TRUE(screen->Session().LastLiveResult().has_value());
    results.RemoveResult(selectedId, false);  // no pass of the new visit can succeed
    Switch(screen);
    EXPECT_FALSE(screen->Session().LastLiveResult().has_value());
    platform::Forget(screen->OpenReport());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(reportsShown, 1);
}

TEST_F(LiveScreenTest, ACancelledPlaneChangeKeepsThePlaneAndDropsItsCheck) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    // A copy of the shifts and of the save count, to show that the cancelled change leaves both as
    // they were.
    const std::vector<double> stored = results.LiveAlignmentShift;
    const int saves = shiftSaves;
    // Calls the button's handler directly, without a mouse event, so the test does not depend on
    // where the button lies.
    screen->Widget()->VerticalBtn()->Clicked().Invoke();
    ASSERT_NE(Dialog(), nullptr);
    Answer(false);
    clock.Advance(5000);  // the check would have ended by now
    EXPECT_EQ(results.LiveAlignmentShift, stored);
    EXPECT_EQ(shiftSaves, saves);
    // The plane is held in several places: the command, the widget, the axis of the values, the
    // camera and the guard's target rotation. All of them have to stay horizontal, or readings of
    // one plane would be shown as the other.
    EXPECT_EQ(screen->Session().LiveCommand()->Position(), Mode::Horizontal);
    EXPECT_EQ(screen->Widget()->GetMode(), Mode::Horizontal);
    EXPECT_EQ(screen->Widget()->Values()->GetAxis(), ResultValues::Axis::Horizontal);
    EXPECT_TRUE(screen->Widget()->VerticalBtn()->IsShown());
    EXPECT_EQ(view->CameraControl().ActiveCameraType(), Cameras::LiveHorizontal);
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 90.0f) << "the guard keeps the plane's rotation";
    EXPECT_TRUE(ValuesShown());
}

// A cancelled check ends with the dialog: the machine moved afterwards reaches neither the
// calculator's shifts nor those stored on exit.
TEST_F(LiveScreenTest, ACancelledPlaneChangeLeavesNoShiftsOfItsCheck) {
    Switch(screen);
    ASSERT_TRUE(Passes(2));
    screen->Widget()->VerticalBtn()->Clicked().Invoke();
    ASSERT_NE(Dialog(), nullptr);
    Answer(false);
    aomUnit.State.LaserMm = 2.4;  // moved while the check would still collect
    ASSERT_TRUE(Passes(3));
    clock.Advance(5000);
    // No exit has happened yet, so any save counted here could only come from the cancelled check.
    EXPECT_EQ(shiftSaves, 0);
    aomUnit.State.LaserMm = 2.0;  // back where it stood at the change
    ASSERT_TRUE(Passes(3));
    Switch(resultScreen);
    // Exit fixes the horizontal pair from the machine as it stands; the vertical pair is the one
    // fixed when the change was asked, at the same place.
    ASSERT_EQ(results.LiveAlignmentShift.size(), 4u);
    // Both pairs should belong to the laser at 2.0. If one had taken in readings made at 2.4, the
    // pairs would part by more than the 0.005 allowed here.
    EXPECT_NEAR(results.LiveAlignmentShift[0], results.LiveAlignmentShift[2], 0.005);
    EXPECT_NEAR(results.LiveAlignmentShift[1], results.LiveAlignmentShift[3], 0.005);
}

// A unit that answers with another accumulation time still gives a reading the screen shows.
TEST_F(LiveScreenTest, AReadingWithAnotherAccumulationTimeIsShown) {
    aosUnit.State.LevelPerAccumulationTime = 60.0;  // the unit retunes its time
    Switch(screen);
    ASSERT_TRUE(Passes(2));
    EXPECT_EQ(screen->Widget()->Values()->FieldTop()->Text(),
              ResultField::Print(float(screen->Session().LastLiveResult()->HorizontalOffset)));
}

// Follows one change of plane through its stages: the dialog is confirmed, the last result is
// shown again for the new plane, the values hide because the units are still turned to the old
// one, and they return once the units are at 0 degrees.
TEST_F(LiveScreenTest, AConfirmedPlaneChangeSwitchesThePlane) {
    Switch(screen);
    aomUnit.State.LaserMm = 2.3;  // the horizontal plane out of line
    ASSERT_TRUE(Passes(2));
    EXPECT_EQ(view->CameraControl().ActiveCameraType(), Cameras::LiveHorizontal);
    screen->Widget()->VerticalBtn()->Clicked().Invoke();
    clock.Advance(5000);  // the check runs its 3 s
    const MeasurementResult last = *screen->Session().LastLiveResult();
    // The two planes must print differently; with equal texts the check after the answer would
    // pass even if the field still showed the horizontal value.
    ASSERT_NE(ResultField::Print(float(last.VerticalOffset)), ResultField::Print(float(last.HorizontalOffset)));
    Answer(true);
    // The values are the new plane's from the change on, before its first reading.
    EXPECT_EQ(screen->Widget()->Values()->FieldTop()->Text(), ResultField::Print(float(last.VerticalOffset)));
    EXPECT_EQ(screen->Widget()->Values()->FieldBottom()->Text(), ResultField::Print(float(last.VerticalFissure)));
    EXPECT_EQ(view->CameraControl().ActiveCameraType(), Cameras::LiveVertical);
    // The vertical plane is at 0 degrees, the horizontal one at 90.
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 0.0f);
    // The units still stand in the horizontal plane: off the new plane's rotation.
    ASSERT_TRUE(clock.RunUntilTrue([this] { return !ValuesShown(); }, 3000));
    for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = 0.0;  // turned to the vertical plane
    ASSERT_TRUE(clock.RunUntilTrue([this] { return ValuesShown(); }, 5000));
    ASSERT_TRUE(Passes(2));
    EXPECT_EQ(screen->Session().LiveCommand()->Position(), Mode::Vertical);
    EXPECT_EQ(screen->Widget()->Values()->GetAxis(), ResultValues::Axis::Vertical);
    EXPECT_TRUE(screen->Widget()->HorizontalBtn()->IsShown());
    EXPECT_FALSE(screen->Widget()->VerticalBtn()->IsShown());
}

TEST_F(LiveScreenTest, OffThePlanesRotationTheValuesHideAndNoReadingCounts) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    EXPECT_TRUE(guard.IsActivated());
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 90.0f);
    EXPECT_TRUE(stand->MLine->ActiveSelf());

    TurnUnits(140.0);  // 50 degrees off the horizontal plane, still a reading the calculator takes
    // Waits on the clock instead of checking at once, because the new angle has to be read from
    // the units first.
    ASSERT_TRUE(clock.RunUntilTrue([this] { return !ValuesShown(); }, 5000));
    EXPECT_TRUE(screen->Session().IsOffTarget());
    // The change of plane is not offered either while the units are off the rotation.
    EXPECT_FALSE(screen->Widget()->VerticalBtn()->IsShown());
    EXPECT_FALSE(stand->MLine->ActiveSelf()) << "the displacement is hidden";
    EXPECT_TRUE(view->IsTransparentMotor()) << "the guidance view";
    // Taken once the values are hidden, so a pass finished before the guard noticed the turn is
    // not mistaken for a later one.
    const int passes = screen->Session().Passes();
    const auto last = screen->Session().LastLiveResult();
    aomUnit.State.LaserMm = 2.8;
    clock.Advance(4000);
    EXPECT_EQ(screen->Session().Passes(), passes);
    EXPECT_EQ(screen->Session().LastLiveResult(), last);

    // 2 degrees from the horizontal plane's 90 is close enough for the guard, so the units need
    // not be turned back exactly.
    TurnUnits(92.0);
    ASSERT_TRUE(clock.RunUntilTrue([this] { return ValuesShown(); }, 5000));
    EXPECT_TRUE(screen->Widget()->VerticalBtn()->IsShown());
    EXPECT_TRUE(stand->MLine->ActiveSelf());
    ASSERT_TRUE(Passes(1));
    // The laser was moved to 2.8 while no reading counted; the first pass after the return picks
    // it up.
    EXPECT_NE(screen->Session().LastLiveResult(), last);
}

TEST_F(LiveScreenTest, TheMovableMachineFollowsTheLiveResult) {
    // Puts plates on the stand beforehand, so that there is something for the live screen to
    // remove on entry.
    view->FeetsControl().ShowInstallingPlates(0.2f, -0.1f);
    ASSERT_TRUE(view->FeetsControl().IsPlateInstalling());
    Switch(screen);
    EXPECT_FALSE(view->FeetsControl().IsPlateInstalling()) << "no shim plates while the machine is moved";
    EXPECT_EQ(view->CameraControl().ActiveCameraType(), Cameras::LiveHorizontal);
    ASSERT_TRUE(Passes(1));
    aomUnit.State.LaserMm = 2.02;  // the machine is moved, within the tolerance
    ASSERT_TRUE(Passes(4));  // the readings settle
    clock.Advance(700);  // one displacement of 0.5 s
    const platform::scene3d::Vec3 first = MovableTargetOf(*screen->Session().LastLiveResult());
    // Shows that the target really lies away from the rest place; otherwise a machine that never
    // moved would pass the next check.
    EXPECT_GT(Distance(first, movableRest), 1e-4f) << "the live result is out of alignment";
    EXPECT_LT(Distance(stand->MPart->LocalPosition(), first), 1e-4f);

    aomUnit.State.LaserMm = 2.05;
    ASSERT_TRUE(Passes(4));  // the readings settle
    clock.Advance(700);
    const platform::scene3d::Vec3 second = MovableTargetOf(*screen->Session().LastLiveResult());
    // The second target must differ from the first for the same reason: a stand stuck at the first
    // reading has to fail.
    EXPECT_GT(Distance(second, first), 1e-4f);
    EXPECT_LT(Distance(stand->MPart->LocalPosition(), second), 1e-4f) << "it follows the new reading";
    const auto grade = ResultsMeasurement::EvaluateResult(
        ResultMeasurement::FromMeasurementResult(*screen->Session().LastLiveResult(), false, {}, false),
        *tolerances.SelectedTolerance());
    // The colour is looked up by the grade of the horizontal plane, worked out here from the same
    // live result and tolerance. The small margin allows for rounding of the colour channels.
    const auto line = stand->MLine->GetSpriteRenderer()->GetColor();
    const auto wanted = view->ViewConfig.GetColor(grade.Horizontal);
    EXPECT_NEAR(line.r, wanted.r, 0.01f) << "the axis lines take the plane's grade";
    EXPECT_NEAR(line.g, wanted.g, 0.01f);
    EXPECT_NEAR(line.b, wanted.b, 0.01f);

    Switch(resultScreen);
    clock.Advance(1500);
    // The displacement belongs to the live screen alone: after leaving, the machine is at its rest
    // place, the axis lines are hidden and the guard is off.
    EXPECT_LT(Distance(stand->MPart->LocalPosition(), movableRest), 1e-5f) << "back at rest on exit";
    EXPECT_FALSE(stand->MLine->ActiveSelf());
    EXPECT_FALSE(guard.IsActivated());
}

TEST_F(LiveScreenTest, WithOneLockedFootTheStandStaysWhileTheValuesFollow) {
    // Leaves a single locked foot. With only one the screen works out no displacement and no
    // corrections, while the measured values themselves do not depend on the feet.
    ASSERT_TRUE(setup.BaseBound().SetLockedFoot(1, false));
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    const QString before = screen->Widget()->Values()->FieldTop()->Text();
    aomUnit.State.LaserMm = 2.6;
    ASSERT_TRUE(Passes(2));
    clock.Advance(2500);
    EXPECT_NE(screen->Widget()->Values()->FieldTop()->Text(), before);
    // The laser at 2.6 would displace the machine visibly, so staying within 1e-6 of the rest
    // place means it was not moved at all.
    EXPECT_LT(Distance(stand->MPart->LocalPosition(), movableRest), 1e-6f);
    EXPECT_EQ(screen->Widget()->CorrectionFields()[3]->Text(), "+0.00");
}

TEST_F(LiveScreenTest, LeavingForAMeasurementWhileOffTheRotationKeepsTheGuidanceView) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    TurnUnits(140.0);
    ASSERT_TRUE(clock.RunUntilTrue([this] { return !ValuesShown(); }, 5000));
    // The units are still at 140 degrees here. The guard is switched off on leaving, yet the
    // see-through motor must remain for the measurement screen that follows.
    Switch(measureScreen);
    EXPECT_FALSE(guard.IsActivated());
    EXPECT_EQ(view->CameraControl().ActiveCameraType(), Cameras::Measurement);
    EXPECT_TRUE(view->IsTransparentMotor());
}

TEST_F(LiveScreenTest, TheWidgetLeavesOnceTheCameraHasBlendedAway) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    // A QPointer turns null when the widget is deleted, so the test can watch it go without
    // touching freed memory.
    QPointer<LiveUI> widget = screen->Widget();
    ASSERT_TRUE(widget && widget->Parent() == content);
    Await(manager->SwitchState(resultScreen), 10000);
    clock.Advance(3000);
    // Three seconds alone do not remove the widget: what it waits for is a change of camera, not a
    // delay.
    EXPECT_TRUE(widget && widget->Parent() == content) << "no camera change yet: the widget stays";
    // The next screen's camera takes over; the rig blends to it.
    view->CameraControl().SetActiveCamera(Cameras::Measurement, false);
    clock.Advance(2 * platform::FakeClock::FRAME_MS);
    ASSERT_TRUE(rig->IsBlending());
    EXPECT_TRUE(widget) << "still there while the camera moves";
    ASSERT_TRUE(clock.RunUntilTrue([this] { return !rig->IsBlending(); }, 5000));
    // One more frame after the blend ends, in which the widget is removed.
    clock.Advance(platform::FakeClock::FRAME_MS);
    EXPECT_FALSE(widget) << "gone once the blend is over";
}

TEST_F(LiveScreenTest, ThePlatesComeAfterTheirDelayAndTheStartButtonAfterThem) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    auto* start = new StartLiveButton([] {});
    screen->Widget()->SetStartLiveBtn(start);
    // The stationary feet are locked: the movable machine's two carry the plates.
    const std::vector<FootCorrections> corrections{{0.5, 0}, {0.6, 0}, {0.12, 0}, {0.34, 0}};
    // The delay is in seconds: at 900 ms there are no plates yet, at 900 + 200 = 1100 ms they are
    // there.
    platform::Forget(screen->AnimateInstallingPlates(corrections, 1.0f));
    clock.Advance(900);
    EXPECT_FALSE(view->FeetsControl().IsPlateInstalling());
    clock.Advance(200);
    EXPECT_TRUE(view->FeetsControl().IsPlateInstalling());
    EXPECT_FALSE(start->IsShown());
    // The button's own wait starts from the plates, so it is still hidden when they appear.
    clock.Advance(LiveScreen::StartButtonAfterPlatesMs);
    EXPECT_TRUE(start->IsShown());
    // The third and fourth corrections, 0.12 and 0.34, end up on plates 0 and 3, printed with
    // their sign.
    EXPECT_EQ(stand->Plates[0].Value->Text(), "+0.12");
    EXPECT_EQ(stand->Plates[3].Value->Text(), "+0.34");
}

}  // namespace
