// The intro's rules on the fake frame clock: which clip a screen width gets, the picture's fit,
// the fade-out and the side bar's round trip, and a clip that cannot play.
#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/qt/scene.h"
#include "tests/ui/intro/intro_fixture.h"

using intro_test::IntroFixture;

namespace {

TEST(IntroClipChoice, TheFirstThresholdReachedGivesTheClipAndNarrowScreensTakeTheLast) {
    struct Case {
        int width;
        const char* clip;
    };
    QuillmarkVideoPreview probe(nullptr, [] { return 0; });
    for (const Case& c : {Case{3840, "quill-mark-white-4k"}, Case{3000, "quill-mark-white-4k"},
                          Case{2999, "quill-mark-white-2.5k"}, Case{2000, "quill-mark-white-2.5k"},
                          Case{1999, "quill-mark-white-1080"}, Case{1080, "quill-mark-white-1080"},
                          Case{800, "quill-mark-white-1080"}}) {
        EXPECT_EQ(VideoPreview::ChooseClip(probe.VideosByResolution(), c.width), c.clip) << c.width;
    }
    EXPECT_EQ(VideoPreview::ClipUrl("quill-mark-white-1080").toString(), "qrc:/video/quill-mark-white-1080.mp4");
}

TEST(IntroClipChoice, EveryNamedClipIsPackaged) {
    QuillmarkVideoPreview probe(nullptr, [] { return 0; });
    for (const auto& [width, clip] : probe.VideosByResolution()) {
        QFile file(":/video/" + clip + ".mp4");
        EXPECT_TRUE(file.exists()) << clip.toStdString();
        EXPECT_LT(file.size(), 200 * 1024) << "a short, small clip";
    }
}

TEST(VideoSurfaceFit, ThePictureCoversTheBoxAndOverflowingEdgesAreCut) {
    struct Case {
        QSizeF picture, box;
        QRectF shown;
    };
    for (const Case& c : {Case{{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
                          Case{{1920, 1080}, {800, 800}, {420, 0, 1080, 1080}},      // sides cut
                          Case{{1920, 1080}, {1600, 600}, {0, 180, 1920, 720}}}) {  // top and bottom cut
        EXPECT_EQ(VideoSurface::FitOutside(c.picture, c.box), c.shown);
    }
}

TEST_F(IntroFixture, TheSideBarLeavesOnPlayAndReturnsHalfASecondAfterTheFade) {
    Make(1920);
    EXPECT_EQ(preview->ClipName(), "quill-mark-white-1080");
    preview->Play();
    EXPECT_EQ(SideBarShift(), -100.0f);
    EXPECT_TRUE(preview->Player()->Enabled());
    // The clip's end.
    preview->Player()->LoopPointReached.Invoke(preview->Player());
    EXPECT_TRUE(preview->IsFading());
    clock.Advance(384);
    EXPECT_EQ(SideBarShift(), -100.0f) << "out of view until the fade ends";
    EXPECT_TRUE(preview->Player()->Enabled());
    clock.Advance(32);
    EXPECT_FALSE(preview->IsFading());
    EXPECT_FALSE(preview->Player()->Enabled());
    EXPECT_FLOAT_EQ(preview->Player()->TargetCameraAlpha(), 0.0f);
    EXPECT_EQ(SideBarShift(), 0.0f) << "sent back";
    ASSERT_EQ(bar->Style().Get(platform::ui::StyleProp::TransitionDuration).index(), 9u) << "a list of durations";
    clock.Advance(520);
    EXPECT_FALSE(bar->Style().Has(platform::ui::StyleProp::TransitionProperty)) << "the sheet's transition again";
    EXPECT_FALSE(bar->Style().Has(platform::ui::StyleProp::TransitionDuration));

    // The next home-screen entry makes it ready again.
    preview->Prepare();
    EXPECT_TRUE(preview->Player()->Enabled());
    EXPECT_FLOAT_EQ(preview->Player()->TargetCameraAlpha(), 1.0f);
}

// An open clip holds its decoder: prepared, the clip is only ready; it is open while it plays
// and closed again once it has faded out, and the next entry's Play opens it anew.
TEST_F(IntroFixture, TheClipIsOpenOnlyFromPlayToTheEndOfItsFade) {
    Make(1920);
    EXPECT_FALSE(preview->Player()->ClipOpen()) << "prepared on entry, not opened";
    EXPECT_FALSE(preview->IsPlaying());
    preview->Play();
    EXPECT_TRUE(preview->Player()->ClipOpen());
    EXPECT_TRUE(preview->IsPlaying());
    preview->Player()->LoopPointReached.Invoke(preview->Player());
    clock.Advance(VideoPreview::FADE_OUT_MS / 2);
    EXPECT_TRUE(preview->IsPlaying()) << "still fading";
    clock.Advance(VideoPreview::FADE_OUT_MS / 2 + 32);
    EXPECT_FALSE(preview->Player()->Enabled());
    EXPECT_FALSE(preview->IsPlaying());
    EXPECT_FALSE(preview->Player()->ClipOpen()) << "closed after the fade";
    preview->Prepare();
    EXPECT_FALSE(preview->Player()->ClipOpen());
    preview->Play();
    EXPECT_TRUE(preview->Player()->ClipOpen());
}

TEST_F(IntroFixture, TheFadeStartsFromTheCurrentAlphaAndLastsTheSame) {
    Make(1920);
    preview->Play();
    preview->Player()->SetTargetCameraAlpha(0.5f);
    preview->FadeOut(preview->Player());
    clock.Advance(200);
    const float mid = preview->Player()->TargetCameraAlpha();
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 0.5f);
    clock.Advance(216);
    EXPECT_FALSE(preview->Player()->Enabled());
    EXPECT_FLOAT_EQ(preview->Player()->TargetCameraAlpha(), 0.0f);
}

TEST_F(IntroFixture, AClipThatCannotPlayEndsAtOnceAndTheSideBarComesBack) {
    platform::Log::ScopedCapture log;
    Make(1920);
    preview->Player()->SetClip(QUrl("qrc:/video/no-such-clip.mp4"));
    preview->Play();
    ASSERT_TRUE(RunFramesUntil([&] { return preview->Player()->HasFailed(); }, 10000));
    clock.Advance(1000);
    EXPECT_FALSE(preview->Player()->Enabled());
    EXPECT_EQ(SideBarShift(), 0.0f);
    EXPECT_TRUE(log.Contains("Intro video unavailable"));
}

TEST_F(IntroFixture, AClipThatNeverReportsItsEndIsFadedOutAfterItsLength) {
    Make(1920);
    preview->Play();
    preview->Player()->Stop();  // the backend goes quiet: no end of clip will come
    clock.Advance(VideoPreview::UNKNOWN_LENGTH_MS + VideoPreview::END_GRACE_MS + 1000);
    EXPECT_FALSE(preview->Player()->Enabled());
    EXPECT_EQ(SideBarShift(), 0.0f);
}

// In a scene that asks for it, the player is made the frame after the first picture is on
// screen; a Play before that makes it at once and plays as usual.
struct IntroInScene : IntroFixture {
    platform::scene::SceneManager scenes;
    QuillmarkVideoPreview* inScene = nullptr;
    void Load() {
        clock.Loop().SetHostShowsFrames(true);
        scenes.Register("home", [this](platform::scene::Scene& s) {
            inScene = &s.CreateObject("Home").AddComponent<QuillmarkVideoPreview>(&panel, [] { return 1920; });
            inScene->SetInstallAfterFirstFrame(true);
        });
        scenes.LoadSceneNow("home");
    }
};

TEST_F(IntroInScene, ThePlayerComesTheFrameAfterTheFirstPicture) {
    Load();
    clock.RunFrames(5);
    EXPECT_EQ(inScene->Player(), nullptr);
    inScene->Prepare();  // an entry before it: nothing to prepare yet
    EXPECT_EQ(inScene->Player(), nullptr);
    clock.Loop().FrameShown();
    clock.Tick();
    ASSERT_NE(inScene->Player(), nullptr);
    EXPECT_EQ(inScene->ClipName(), "quill-mark-white-1080");
    EXPECT_TRUE(inScene->Player()->Enabled()) << "prepared as it is made";
}

TEST_F(IntroInScene, APlayBeforeTheFirstPictureMakesThePlayerAndPlays) {
    Load();
    clock.Tick();
    inScene->Play();
    ASSERT_NE(inScene->Player(), nullptr);
    EXPECT_EQ(SideBarShift(), -100.0f);
    inScene->Player()->LoopPointReached.Invoke(inScene->Player());
    clock.Advance(450);
    EXPECT_EQ(SideBarShift(), 0.0f) << "the side bar comes back after the clip";
    auto* player = inScene->Player();
    clock.Loop().FrameShown();
    clock.RunFrames(3);
    EXPECT_EQ(inScene->Player(), player) << "made once";
}

}  // namespace
