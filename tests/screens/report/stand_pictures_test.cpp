// The report pictures taken from the real stand, without a renderer: the camera and its pose, when
// the blend counts as settled, the setup-screen rule and the merged machine pictures.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/core/awaitables.h"
#include "platform/scene3d/camera_rig.h"
#include "tests/screens/report/stand_pictures_fixture.h"

namespace {

using platform::scene3d::BlendStyle;
using platform::scene3d::CameraBlend;
using platform::scene3d::CameraRig;
using Report::ReportImages;
using Report::StandPictureSource;
using Report::StandSprite;
using Type = MeasuringStandView::Cameras::Type;

// The world is built without a window, so a shot that is tried must fault. The tests use this as a
// signal: a faulted task got as far as the shot, and one that ends without a fault stopped before
// it.
class StandPictures : public ::testing::Test, public stand_pictures_test::StandPicturesWorld {
protected:
    void SetUp() override { Build(nullptr); }
    void TearDown() override { scenes.LoadSceneNow("alignment"); }
    MeasuringStandView& Stand() { return *world->Stand(); }
    CameraRig& Rig() { return world->Rig(); }
};

// Accepts channels from 142 to 200 around 0xAB (171), which leaves room for the softening by
// scaling and JPEG.
bool Grey(QColor c) { return std::abs(c.red() - 0xAB) < 30 && std::abs(c.green() - 0xAB) < 30 && std::abs(c.blue() - 0xAB) < 30; }
bool White(QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; }

TEST_F(StandPictures, TheSetupShotLooksFromTheSideThroughTheMainCamera) {
    auto& cameras = Stand().CameraControl();
    ASSERT_EQ(cameras.ActiveCameraType(), Type::Setup);
    cameras.RotateToPresentationView(true);
    clock.RunFrames(3);
    ASSERT_EQ(cameras.SetupOrbit().Value(), MeasuringStandView::Cameras::ORBIT_MIN_YAW);
    // Kept now, because the picture task moves this same camera to the side view.
    const auto presentation = CameraRig::PoseOf(*cameras.GetCamera(Type::Setup));
    FillDimensions();

    auto task = images.CreateSetupImage();
    // Checked before a frame has run: the call itself turns the camera and returns at its first
    // wait.
    EXPECT_EQ(cameras.SetupOrbit().Value(), 0.0f) << "the side view at once, no tween";
    ASSERT_TRUE(clock.RunUntil(task, 5000));
    // Without a 3D view nothing can be rendered: the task fails and keeps no fingerprint.
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_FALSE(images.SetupImageHash());
    EXPECT_FALSE(std::filesystem::exists(File(ReportImages::SETUP_IMAGE)));

    // The pose comes from the stand's camera, so it can be read although this source gets no view.
    StandPictureSource source(Stand(), [] { return nullptr; });
    const auto pose = source.ShotPose();
    ASSERT_TRUE(pose);
    const auto side = CameraRig::PoseOf(*cameras.GetCamera(Type::Setup));
    EXPECT_NEAR(pose->Position.x, side.Position.x, 1e-4f);
    EXPECT_NEAR(pose->Position.y, side.Position.y, 1e-4f);
    EXPECT_NEAR(pose->Position.z, side.Position.z, 1e-4f);
    // Adds the movement along x and z, so the check holds whichever of the two axes the camera
    // mostly moves along.
    EXPECT_GT(std::abs(side.Position.x - presentation.Position.x) + std::abs(side.Position.z - presentation.Position.z), 0.05f)
        << "the side view is another place than the presentation view";
    EXPECT_EQ(Rig().LiveCamera(), cameras.GetCamera(Type::Setup));
}

TEST_F(StandPictures, TheBlendCountsAsSettledByTheIncomingCamerasWeight) {
    auto& cameras = Stand().CameraControl();
    // The blend lasts 2 s and counts as settled from a weight of about 0.95. Linear at 1880 ms is
    // 0.94, still too early, and at 1936 ms 0.968. For ease in-out, 1600 ms is 80 % of the time
    // and 1808 ms about 90 %, on either side of the 87 %.
    struct Case {
        BlendStyle style;
        int atMs;
        bool settled;
    };
    // Linear: weight = progress; ease in-out passes 0.95 at about 87 % of its time.
    for (const Case& c : std::vector<Case>{{BlendStyle::Linear, 32, false},
                                           {BlendStyle::Linear, 1000, false},
                                           {BlendStyle::Linear, 1880, false},
                                           {BlendStyle::Linear, 1936, true},
                                           {BlendStyle::EaseInOut, 1600, false},
                                           {BlendStyle::EaseInOut, 1808, true},
                                           {BlendStyle::Linear, 2200, true}}) {
        // Cuts back to the setup camera first, so that a case does not start inside the blend of
        // the one before.
        cameras.SetActiveCamera(Type::Setup, true);
        clock.Advance(300);
        // Set before the switch below, which is the one that has to use it.
        Rig().SetDefaultBlend(CameraBlend::Of(c.style, 2.0f));
        cameras.SetActiveCamera(Type::Measurement, false);
        clock.Advance(c.atMs);
        EXPECT_EQ(StandPictureSource::BlendSettled(Rig()), c.settled) << static_cast<int>(c.style) << " at " << c.atMs;
    }
    // A switch without a blend gives the new camera its full weight, so one frame is enough.
    cameras.SetActiveCamera(Type::Setup, true);
    clock.RunFrames(1);
    EXPECT_TRUE(StandPictureSource::BlendSettled(Rig())) << "a cut";
}

TEST_F(StandPictures, TheSetupPictureIsTakenOnlyWhileTheSetupScreenIsCurrent) {
    FillDimensions();
    auto& cameras = Stand().CameraControl();
    // Five seconds are far longer than the ten frames run below, so the task is sure to be still
    // waiting when the screen changes.
    Rig().SetDefaultBlend(CameraBlend::Of(BlendStyle::Linear, 5.0f));
    // The cut to the other camera is needed first; the way back to the setup camera is then a real
    // blend that has just begun.
    cameras.SetActiveCamera(Type::Measurement, true);
    clock.Advance(300);
    cameras.SetActiveCamera(Type::Setup, false);

    auto task = images.CreateSetupImage();
    clock.RunFrames(10);
    ASSERT_FALSE(task.IsCompleted()) << "waits for the setup camera";
    platform::Forget(manager->SwitchState(otherScreen), "switch");
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    EXPECT_FALSE(task.IsFaulted()) << "left before the shot: nothing was rendered";
    EXPECT_FALSE(images.SetupImageHash());

    // Back on the setup screen with the blend done the shot is tried (and fails without a view).
    clock.Advance(BasicAlignment::ScreenManager::TRANSITION_LOCK_MS + 100);
    platform::Forget(manager->SwitchState(setupScreen), "switch");
    // Longer than the 5 s blend, so nothing but the current screen decides whether the shot is
    // tried.
    clock.Advance(6000);
    ASSERT_TRUE(manager->IsSetupScreenCurrent());
    task = images.CreateSetupImage();
    ASSERT_TRUE(clock.RunUntil(task, 5000));
    EXPECT_TRUE(task.IsFaulted());

    // A new scene takes the stand and the screens down: the old source takes nothing and
    // touches nothing of them.
    scenes.LoadSceneNow("alignment");
    // The pictures still hold the source installed by Build, whose stand and screens are gone. A
    // task without a fault shows that it gave up before trying a shot.
    task = images.CreateSetupImage();
    ASSERT_TRUE(clock.RunUntil(task, 5000));
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_FALSE(std::filesystem::exists(File(ReportImages::SETUP_IMAGE)));
}

TEST_F(StandPictures, ResultPicturesPutTheMachinesAndTheSpacerShaftOnOneShaftLine) {
    StandPictureSource source(Stand(), [] { return nullptr; });
    for (auto sprite : {StandSprite::HorizontalS, StandSprite::HorizontalM, StandSprite::VerticalS, StandSprite::VerticalM}) {
        EXPECT_EQ(source.Sprite(sprite).size(), QSize(800, 400)) << static_cast<int>(sprite);
    }
    // With the standard coupling the stand has no spacer shaft, and the source answers with a null
    // image.
    EXPECT_TRUE(source.Sprite(StandSprite::HorizontalSpacerShaft).isNull());
    EXPECT_TRUE(source.Sprite(StandSprite::VerticalSpacerShaft).isNull());

    auto task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    ASSERT_FALSE(task.IsFaulted());
    QImage horizontal(QString::fromStdString(File(ReportImages::HORIZONTAL_IMAGE).string()));
    QImage vertical(QString::fromStdString(File(ReportImages::VERTICAL_IMAGE).string()));
    EXPECT_EQ(horizontal.size(), QSize(160 + 160, 80));
    EXPECT_EQ(vertical.size(), QSize(160 + 160, 80));
    // The two shaft ends meet in the middle: 36 px (side) and 40 px (top) above the lower edge.
    EXPECT_TRUE(Grey(vertical.pixelColor(155, 80 - 36)));
    EXPECT_TRUE(Grey(vertical.pixelColor(165, 80 - 36)));
    EXPECT_TRUE(Grey(horizontal.pixelColor(155, 80 - 40)));

    SetCoupling(Models::CouplingType::SpacerShaft);
    // At a fifth this becomes 51 px wide and about 42 px tall, roughly half the height of the
    // machines.
    EXPECT_EQ(source.Sprite(StandSprite::VerticalSpacerShaft).size(), QSize(256, 212));
    task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    ASSERT_FALSE(task.IsFaulted());
    horizontal.load(QString::fromStdString(File(ReportImages::HORIZONTAL_IMAGE).string()));
    vertical.load(QString::fromStdString(File(ReportImages::VERTICAL_IMAGE).string()));
    EXPECT_EQ(horizontal.size(), QSize(160 + 51 + 160, 80));
    EXPECT_EQ(vertical.size(), QSize(160 + 51 + 160, 80));
    // The spacer shaft between them, on the machines' shaft line, white above it.
    EXPECT_TRUE(Grey(vertical.pixelColor(160 + 25, 80 - 36))) << vertical.pixelColor(185, 44).name().toStdString();
    EXPECT_TRUE(Grey(horizontal.pixelColor(160 + 25, 80 - 40))) << horizontal.pixelColor(185, 40).name().toStdString();
    // The spacer shaft's picture is about 42 px tall, so y = 10 lies well above it and shows the
    // background.
    EXPECT_TRUE(White(vertical.pixelColor(160 + 25, 10)));
    // 5 px into the movable machine, which now begins at x = 211: its shaft end has moved along
    // with it.
    EXPECT_TRUE(Grey(vertical.pixelColor(160 + 51 + 5, 80 - 36)));

    // Back to the standard coupling: the stand drops the spacer pictures and so do the results.
    SetCoupling(Models::CouplingType::Standard);
    task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    vertical.load(QString::fromStdString(File(ReportImages::VERTICAL_IMAGE).string()));
    // 320 is 160 + 160 again, so the 51 px of the spacer shaft are gone.
    EXPECT_EQ(vertical.width(), 320);
}

TEST(StandPictureSprites, AnUnreadableOrTooSmallImageGivesNoPicture) {
    using platform::scene3d::Sprite;
    // Three ways to get a null image: a file that does not exist, a width of 900 that the image
    // cannot fill, and a width of zero.
    EXPECT_TRUE(StandPictureSource::Load(Sprite{":/images/stand/none.svg", 800, 400}).isNull());
    EXPECT_TRUE(StandPictureSource::Load(Sprite{":/images/stand/vertical-s.svg", 900, 400}).isNull());
    EXPECT_TRUE(StandPictureSource::Load(Sprite{":/images/stand/vertical-s.svg", 0, 400}).isNull());
    // A sprite from part of its image.
    Sprite part{":/images/stand/vertical-s.svg", 120, 28};
    // The part starts at x = 680 and is 120 wide, so it ends at 800, the right edge of the
    // picture, where the shaft end is.
    part.RectX = 680;
    part.RectY = 206;
    const QImage shaft = StandPictureSource::Load(part);
    ASSERT_EQ(shaft.size(), QSize(120, 28));
    // Point (60, 20) of the part is (740, 226) in the whole image, which lies on the shaft. Grey
    // here shows that the offset was used.
    EXPECT_TRUE(Grey(shaft.pixelColor(60, 20)));
}

}  // namespace
