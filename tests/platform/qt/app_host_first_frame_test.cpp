// A window shown before its scene is loaded: its first picture is announced at once, while what
// waits for the first frame waits for the first picture with the scene in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "platform/core/awaitables.h"
#include "platform/qt/app_host.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"

namespace {

platform::Task<void> MarkAfterFirstFrame(bool* shown) {
    co_await platform::AfterFirstFrame();
    *shown = true;
}

TEST(AppHostFirstFrame, ASceneLoadedAfterTheFirstPictureWaitsForAPictureOfItsOwn) {
    platform::AppHost host;
    // What the scene saw as it started, and when its wait for the first frame ended.
    bool loopShownAtFirstPicture = true;
    bool loopShownWhenSceneStarts = true;
    bool sceneWaitEnded = false;
    bool sceneWaitEndedAtOnce = false;
    int firstPictures = 0;
    platform::Task<void> wait;
    host.Scenes().Register("Later", [&](platform::scene::Scene& scene) {
        scene.CreateObject("UIDocument").AddComponent<platform::ui::UIDocument>();
        loopShownWhenSceneStarts = host.Loop().FirstFrameShown();
        wait = MarkAfterFirstFrame(&sceneWaitEnded);
        sceneWaitEndedAtOnce = sceneWaitEnded;
    });
    host.FirstFrameShown().Subscribe([&] {
        ++firstPictures;
        loopShownAtFirstPicture = host.Loop().FirstFrameShown();
        host.Scenes().LoadScene("Later");
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (sceneWaitEnded) host.Quit();
    });
    poll.start(10);
    bool forced = false;
    QTimer::singleShot(20000, [&] {
        forced = true;
        host.Quit();
    });
    host.Run();
    EXPECT_FALSE(forced) << "the scene's wait for the first frame never ended";
    EXPECT_EQ(firstPictures, 1);
    EXPECT_FALSE(loopShownAtFirstPicture) << "a picture without a scene counted as the loop's first frame";
    EXPECT_FALSE(loopShownWhenSceneStarts);
    EXPECT_FALSE(sceneWaitEndedAtOnce);
    EXPECT_TRUE(sceneWaitEnded);
    EXPECT_TRUE(host.Loop().FirstFrameShown());
}

}  // namespace
