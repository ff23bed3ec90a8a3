// The soft-foot view's foot labels on the built stand: fades, the active pose, the frame, the
// label's own camera and the bolt that follows the label.
#include <gtest/gtest.h>

#include <cmath>

#include "screens/stand/feet_correction.h"
#include "screens/stand/stand_feet.h"
#include "stand_fixture.h"

using namespace stand_test;
using Camera = MeasuringStandView::Cameras::Type;

namespace {

// The smaller angle between two directions, from 0 to 180 degrees. For 350 and 10 the difference
// is 340, which is over 180, so the result is 20. The remainder first removes whole turns, as in
// 725 against 0, which gives 5.
float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// Reaches the four labels of the built stand by foot index, 0 to 3. The labels belong to the
// stand's content, and the fixture only borrows them.
struct FeetCorrectionTest : StandFixture {
    FeetCorrection& Label(int foot) { return *content->FeetCorrections[static_cast<size_t>(foot)]; }
    Node* Field(int foot) { return Label(foot).GetParts().Field; }
    // Checks the label's field node in its parent's space. Rotations go through the angle gap
    // because Euler angles read back from a quaternion may come out as 359.9 where the pose says
    // -0.1.
    void ExpectPose(int foot, Vec3 rotation, Vec3 position) {
        const Vec3 r = Field(foot)->LocalRotation().ToEuler();
        for (int axis = 0; axis < 3; ++axis) EXPECT_LT(AngleGap(r[axis], rotation[axis]), 0.5f) << foot << " axis " << axis;
        EXPECT_LT(std::sqrt((Field(foot)->LocalPosition() - position).SquaredLength()), 1e-4f) << foot;
    }
    // The soft-foot view as the screen opens it: labels shown under the soft-foot camera.
    void OpenView() {
        // The second argument asks for a cut, so no camera blend is left running when a test
        // begins to look at the live camera.
        view->CameraControl().SetActiveCamera(Camera::SoftFoot, true);
        content->FootViews->SetActive(true);
        for (int foot = 0; foot < 4; ++foot) Label(foot).Show();
        // The extra 50 ms carry the clock past the end of the fade, so tests start with fully
        // opaque labels.
        clock.Advance(FeetCorrection::APPEARANCE_MS + 50);
    }
};

TEST_F(FeetCorrectionTest, TheActivePoseDiffersFromTheRestingOneAndEachLabelHasItsOwnCamera) {
    for (int foot = 0; foot < 4; ++foot) {
        auto& label = Label(foot);
        const Vec3 rest = label.RotationDefault();
        const Vec3 active = label.RotationActive();
        EXPECT_GT(AngleGap(rest.x, active.x) + AngleGap(rest.y, active.y), 10.0f) << "the label visibly turns";
        // Compared without wrapping on purpose: a turn from 350 to 10 has to be stored as 350 to
        // 370, otherwise interpolating the numbers would swing the label almost all the way round.
        for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(rest[axis] - active[axis]), 180.0f) << "the short way";
        EXPECT_GT(label.PositionActive().y, label.PositionDefault().y) << "and rises";
        ASSERT_NE(label.GetParts().Camera, nullptr);
        // Comparing with the lower indices only still covers all six pairs.
        for (int other = 0; other < foot; ++other) EXPECT_NE(label.GetParts().Camera, Label(other).GetParts().Camera);
        EXPECT_EQ(label.GetParts().Camera->Priority(), 0);
        EXPECT_EQ(label.BorderAlpha(), 0.0f) << "no frame at rest";
    }
}

TEST_F(FeetCorrectionTest, ThePickedLabelTurnsShowsItsFrameAndItsCameraTakesOverWhileTheOthersFade) {
    OpenView();
    for (int foot = 0; foot < 4; ++foot) EXPECT_FLOAT_EQ(Label(foot).Alpha(), 1.0f) << foot;
    EXPECT_EQ(rig->LiveCamera(), view->CameraControl().GetCamera(Camera::SoftFoot));

    Label(2).SetActive(true);
    for (int foot : {0, 1, 3}) Label(foot).Hide();
    // Half of the fade. The bounds below are wide because the easing curve needn't pass exactly
    // through 0.5.
    clock.Advance(FeetCorrection::APPEARANCE_MS / 2);
    for (int foot : {0, 1, 3}) {
        EXPECT_GT(Label(foot).Alpha(), 0.2f) << "fading, not gone at once";
        EXPECT_LT(Label(foot).Alpha(), 0.8f);
    }
    // Together with the half fade above, this is past the end of the pose turn and of the other
    // labels' fade, but not yet past the slower frame.
    clock.Advance(FeetCorrection::POSE_MS);
    ExpectPose(2, Label(2).RotationActive(), Label(2).PositionActive());
    EXPECT_TRUE(Label(2).IsActive());
    EXPECT_FLOAT_EQ(Label(2).Alpha(), 1.0f);
    for (int foot : {0, 1, 3}) {
        EXPECT_EQ(Label(foot).Alpha(), 0.0f) << foot;
        ExpectPose(foot, Label(foot).RotationDefault(), Label(foot).PositionDefault());
        EXPECT_EQ(Label(foot).BorderAlpha(), 0.0f);
    }
    EXPECT_EQ(Label(2).GetParts().Camera->Priority(), FeetCorrection::ACTIVE_CAMERA_PRIORITY);
    EXPECT_EQ(rig->LiveCamera(), Label(2).GetParts().Camera) << "the label's camera outranks the view's";
    EXPECT_LT(Label(2).BorderAlpha(), FeetCorrection::BORDER_ACTIVE_ALPHA) << "the frame takes longer";
    // Adds what remains of the frame's time. Counted from the pick, the clock now stands at
    // BORDER_MS plus half a fade.
    clock.Advance(FeetCorrection::BORDER_MS - FeetCorrection::POSE_MS);
    EXPECT_NEAR(Label(2).BorderAlpha(), FeetCorrection::BORDER_ACTIVE_ALPHA, 1e-3f);
    // The bolt of that foot starts its loop once the label has arrived.
    clock.Advance(MeasuringStandView::Feet::BOLT_MS + 100);
    auto& feet = view->FeetsControl();
    EXPECT_TRUE(feet.IsLooping(2));
    for (int foot : {0, 1, 3}) EXPECT_FALSE(feet.IsLooping(foot));

    // Let go: the loop stops at once, the label returns and the view's camera comes back.
    Label(2).SetActive(false);
    for (int foot : {0, 1, 3}) Label(foot).Show();
    // Read before the clock moves: the loop and the camera priority change inside the call itself,
    // while the pose and the frame need time to return.
    EXPECT_FALSE(feet.IsLooping(2));
    EXPECT_EQ(Label(2).GetParts().Camera->Priority(), 0);
    clock.Advance(FeetCorrection::POSE_MS + 50);
    ExpectPose(2, Label(2).RotationDefault(), Label(2).PositionDefault());
    EXPECT_EQ(Label(2).BorderAlpha(), 0.0f);
    for (int foot = 0; foot < 4; ++foot) EXPECT_FLOAT_EQ(Label(foot).Alpha(), 1.0f) << foot;
    EXPECT_EQ(rig->LiveCamera(), view->CameraControl().GetCamera(Camera::SoftFoot));
}

// The bolt's loop begins after the label's arrival, so letting go half-way through the turn must
// also cancel that later start.
TEST_F(FeetCorrectionTest, ALabelLetGoBeforeItArrivesTurnsBackAndItsBoltNeverLoops) {
    OpenView();
    Label(1).SetActive(true);
    clock.Advance(FeetCorrection::POSE_MS / 2);
    Label(1).SetActive(false);
    // Longer than the frame and bolt times together, so a start that had merely been delayed would
    // show up here.
    clock.Advance(FeetCorrection::BORDER_MS + MeasuringStandView::Feet::BOLT_MS + 200);
    EXPECT_FALSE(view->FeetsControl().IsLooping(1));
    ExpectPose(1, Label(1).RotationDefault(), Label(1).PositionDefault());
    EXPECT_EQ(Label(1).BorderAlpha(), 0.0f);
}

// Hide is called on a label that is still active, without deactivating it first, so it has to stop
// the loop on its own.
TEST_F(FeetCorrectionTest, HidingTheActiveLabelTightensItsBolt) {
    OpenView();
    Label(0).SetActive(true);
    clock.Advance(FeetCorrection::BORDER_MS + MeasuringStandView::Feet::BOLT_MS + 100);
    ASSERT_TRUE(view->FeetsControl().IsLooping(0));
    ASSERT_GT(view->FeetsControl().Bolt(0)->LocalPosition().y, 0.005f) << "loose while it loops";
    Label(0).Hide();
    EXPECT_FALSE(view->FeetsControl().IsLooping(0));
    // The loop ends at once, but the bolt still needs its own time to turn back to its seat at y =
    // 0.
    clock.Advance(MeasuringStandView::Feet::BOLT_MS + 50);
    EXPECT_NEAR(view->FeetsControl().Bolt(0)->LocalPosition().y, 0.0f, 1e-5f);
    EXPECT_EQ(Label(0).Alpha(), 0.0f);
}

TEST_F(FeetCorrectionTest, TheReadingShowsWithTwoDecimalsAndASmallerFont) {
    auto& label = Label(3);
    auto* text = label.GetParts().Value;
    // Read before the first value arrives, because showing a number shrinks the font. Removing the
    // value must restore exactly this size.
    const float size = text->Size();
    EXPECT_EQ(text->Text(), "???");
    label.SetValue(0.0712f);
    EXPECT_EQ(text->Text(), "0.07");
    EXPECT_LT(text->Size(), size);
    // The second decimal is padded with a zero, so readings keep the same form.
    label.SetValue(1.5f);
    EXPECT_EQ(text->Text(), "1.50");
    label.SetValue(std::nullopt);
    EXPECT_EQ(text->Text(), "???");
    EXPECT_EQ(text->Size(), size);
}

}  // namespace
