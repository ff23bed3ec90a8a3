// When the stand world's 3D view is made: at once, or after the first picture is on screen.
#include <gtest/gtest.h>

#include <QWidget>

#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "device/units/facade/devices.h"
#include "alignment/measure/devices_rotation_validator.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/scene.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/stand/stand_world.h"
#include "tests/alignment/models/model_files.h"

namespace {

using Stand::StandWorld;
using DeviceUnits::Devices;

struct StandWorldStart : ::testing::Test {
    platform::FakeClock clock;
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Devices devices;
    DevicesRotationValidator validator;
    QWidget window;
    // Declared after the window, so it is destroyed before it: the scene and the view it put under
    // the window go while the window still stands.
    platform::scene::SceneManager scenes;
    StandWorld* world = nullptr;

    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        devices.Initialize();
        validator.Initialize();
        window.resize(640, 400);
    }
    void Load(StandWorld::ViewStart start) {
        // The factory runs inside LoadSceneNow, so world is set by the time Load returns. It
        // captures start by value because Load's argument is gone once Load has returned, while
        // the registration stays.
        scenes.Register("world", [this, start](platform::scene::Scene& s) { world = &StandWorld::AddTo(s, &window, start); });
        scenes.LoadSceneNow("world");
    }
    // Looks through the window's whole widget tree by object name, so the count shows a second
    // view as 2 even when the world itself knows of one.
    int ViewHosts() const { return static_cast<int>(window.findChildren<QWidget*>("view3d-host").size()); }
};

TEST_F(StandWorldStart, ByDefaultTheViewIsMadeWithTheScene) {
    Load(StandWorld::ViewStart::AtOnce);
    ASSERT_NE(world->View(), nullptr);
    EXPECT_EQ(ViewHosts(), 1);
}

TEST_F(StandWorldStart, AskedToWaitTheViewComesTheFrameAfterTheFirstPictureAndOnlyOnce) {
    clock.Loop().SetHostShowsFrames(true);
    Load(StandWorld::ViewStart::AfterFirstFrame);
    clock.RunFrames(5);
    EXPECT_EQ(world->View(), nullptr) << "no picture shown yet";
    EXPECT_EQ(ViewHosts(), 0);
    clock.Loop().FrameShown();
    // The shown picture alone does not make the view: the next frame of the loop does.
    clock.Tick();
    ASSERT_NE(world->View(), nullptr);
    EXPECT_EQ(&world->View()->GetScene(), &world->Scene3d());
    clock.RunFrames(5);
    EXPECT_EQ(ViewHosts(), 1);
}

TEST_F(StandWorldStart, AWorldGoneBeforeTheFirstPictureMakesNoView) {
    clock.Loop().SetHostShowsFrames(true);
    Load(StandWorld::ViewStart::AfterFirstFrame);
    clock.Tick();
    scenes.Register("empty", [](platform::scene::Scene&) {});
    scenes.LoadSceneNow("empty");
    // The picture comes after the world was replaced, so a request still waiting would act here.
    // The check asks the window, since world belonged to the scene that has gone.
    clock.Loop().FrameShown();
    clock.RunFrames(3);
    EXPECT_EQ(ViewHosts(), 0);
}

}  // namespace
