// The intro clip played for real through the media backend: its frames reach the video sink and
// are drawn, and the end of the clip runs the fade and brings the side bar back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui/intro/intro_fixture.h"

using intro_test::IntroFixture;

namespace {

TEST_F(IntroFixture, TheClipPlaysToItsEndAndFadesOut) {
    Make(1920);
    ASSERT_FALSE(preview->Player()->HasFailed()) << preview->Player()->LastError();
    bool ended = false;
    preview->Player()->LoopPointReached.Subscribe([&](VideoPlayer*) { ended = true; });
    preview->Play();
    EXPECT_EQ(SideBarShift(), -100.0f);

    ASSERT_TRUE(RunFramesUntil([&] { return preview->Player()->FramesReceived() > 10; }, 15000))
        << preview->Player()->LastError();
    const QImage frame = preview->Player()->Surface()->Frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(1920, 1080));
    // Drawn under the UI: the surface is the root's first child and shows the clip's dark field.
    EXPECT_EQ(panel.HierarchyChildren().front(), preview->Player()->Surface());
    // Late in the clip its beam has grown across the middle.
    ASSERT_TRUE(RunFramesUntil([&] { return preview->Player()->Time() >= 1.7 || ended; }, 15000));
    ASSERT_FALSE(ended) << "the picture is checked before the end";
    const QImage shown = Grab();
    if (const char* dir = std::getenv("AO_GALLERY_DIR")) shown.save(QString("%1/intro_video.png").arg(dir));
    // The growing beam is white by now: the picture is the clip's, not a blank surface.
    const QRect beam(static_cast<int>(800 * 0.40), static_cast<int>(450 * 0.495) - 2, static_cast<int>(800 * 0.10), 6);
    int white = 0;
    for (int x = beam.left(); x < beam.right(); ++x) {
        for (int y = beam.top(); y < beam.bottom(); ++y) white += qGray(shown.pixel(x, y)) > 200;
    }
    EXPECT_GT(white, 20);
    const QColor field = shown.pixelColor(700, 20);
    EXPECT_LT(std::abs(field.red() - 0x12), 10) << "the clip's background";

    ASSERT_TRUE(RunFramesUntil([&] { return ended; }, 15000)) << "the clip reaches its end";
    EXPECT_TRUE(preview->IsFading());
    ASSERT_TRUE(RunFramesUntil([&] { return !preview->Player()->Enabled(); }, 3000));
    EXPECT_FLOAT_EQ(preview->Player()->TargetCameraAlpha(), 0.0f);
    EXPECT_FALSE(preview->Player()->IsPlaying());
    EXPECT_EQ(SideBarShift(), 0.0f);
    const int frames = preview->Player()->FramesReceived();
    EXPECT_GT(frames, 10) << "75 frames in 2.5 s, fewer where the machine is slow";
}

}  // namespace
