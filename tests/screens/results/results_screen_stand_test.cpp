// The results screen hides the 3D stand a while after its entry and shows it again on exit.
#include <gtest/gtest.h>

#include "device/link/transport/commands_execution_loop.h"
#include "platform/scene3d/camera_rig.h"
#include "results_fixture.h"
#include "results_scene.h"
#include "screens/results/results_screen.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_setup.h"
#include "ui/kit/action_button.h"
#include "tests/screens/plain_screen.h"

namespace {

using screens_test::PlainScreen;

// Builds a 3D stand and the results screen over the same scene load, with the measurement screen
// already entered. The camera rig and the content element have to exist before the load, because
// the registered builder uses both.
struct ResultsStandTest : results_test::ModelsFixture {
    void SetUp() override {
        ModelsFixture::SetUp();
        platform::scene3d::Node& main = scene.CreateNode("Main Camera");
        scene.SetMainCamera(&main.AddCamera());
        rig = std::make_unique<platform::scene3d::CameraRig>(scene);
        content = new platform::ui::Element();
        panel.Add(content);
        scenes.Register("stand", [this](platform::scene::Scene& s) {
            auto built = Stand::Build(scene);
            // The raw pointer is taken before the move hands the content over to the view, which
            // owns it from then on.
            stand = built.get();
            view = &s.CreateObject("Stand").AddComponent<MeasuringStandView>(scene, *rig, std::move(built));
            std::tie(manager, measure, screen) = results_test::AddResultsScreen(s, content);
        });
        scenes.LoadSceneNow("stand");
        manager->EnterInitialState();
        clock.Advance(100);
    }
    void TearDown() override {
        // Loading again runs the builder a second time and points the members at the new objects.
        // The loop is then stopped on the fake clock, and the previous instance is put back before
        // this fixture's loop is destroyed, so no dangling pointer stays registered.
        scenes.LoadSceneNow("stand");
        auto stop = loop.Stop();
        clock.RunUntil(stop, 2000);
        DeviceLink::CommandsExecutionLoop::SetInstance(previousLoop);
    }
    // True only while both parts are switched on; it reads their own flags, not those of their
    // parents.
    bool StandShown() const { return stand->Foundation->ActiveSelf() && stand->MPart->ActiveSelf(); }

    DeviceLink::CommandsExecutionLoop loop;
    // Members are initialised in order of declaration, so the loop above exists by now and is
    // registered before SetUp runs.
    DeviceLink::CommandsExecutionLoop* previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&loop);
    // Declared before the rig and the scene manager so that it outlives them; both the rig and the
    // view refer to it.
    platform::scene3d::Scene scene;
    std::unique_ptr<platform::scene3d::CameraRig> rig;
    platform::scene::SceneManager scenes;
    Stand::Content* stand = nullptr;
    MeasuringStandView* view = nullptr;
    platform::ui::Element* content = nullptr;
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* measure = nullptr;
    ResultsScreen* screen = nullptr;
};

TEST_F(ResultsStandTest, TheStandDisappearsAfterTheContentHasComeAndReturnsOnExit) {
    ResultMeasurement r;
    r.Id = "r";
    r.Info = MeasurementInfo{};
    results.AddResult(r);
    auto entry = manager->SwitchState(screen);
    // The content is made when the entry reaches its last steps; the stand goes 600 ms later.
    ASSERT_TRUE(clock.RunUntilTrue([this] { return screen->Content() != nullptr; }, 5000));
    // The delay is measured from the moment the content appears, not from the call to SwitchState.
    const int64_t start = clock.NowMs();
    EXPECT_TRUE(StandShown()) << "not at once";
    clock.Advance(550);
    EXPECT_EQ(view->CameraControl().ActiveCameraType(), MeasuringStandView::Cameras::Type::Measurement);
    EXPECT_TRUE(StandShown()) << "not before 600 ms";
    // Counted back from the start, so the clock lands on 680 ms however far it has already moved:
    // 80 ms past the limit.
    clock.Advance(start + 680 - clock.NowMs());
    EXPECT_FALSE(StandShown()) << "600 ms after the entry";
    clock.Advance(1000);
    auto exit = manager->SwitchState(measure);
    EXPECT_TRUE(StandShown()) << "as soon as the screen is left";
    clock.RunUntil(exit, 2000);
}

// The step bar also comes here straight from the setup's entry screens, which leave the setup
// labels and their dimension lines on the stand: the entry takes them away, with or without a
// result to show.
TEST_F(ResultsStandTest, TheEntryTakesTheSetupLabelsAway) {
    // The round without a result has to come first, because a result once added stays in the
    // model.
    for (bool withResult : {false, true}) {
        if (withResult) {
            ResultMeasurement r;
            r.Id = "r";
            r.Info = MeasurementInfo{};
            results.AddResult(r);
        }
        view->SetupControl().ShowUI();
        // Without this the checks after the entry would also pass if the labels had never been
        // shown.
        ASSERT_TRUE(view->SetupControl().UiSetup()->ActiveInHierarchy());
        auto entry = manager->SwitchState(screen);
        ASSERT_TRUE(clock.RunUntil(entry, 2000));
        EXPECT_FALSE(view->SetupControl().UiSetup()->ActiveInHierarchy()) << "with a result " << withResult;
        EXPECT_FALSE(view->SetupControl().DimensionFieldsLineRenderer()._renderedParent->ActiveInHierarchy())
            << "with a result " << withResult;
        auto exit = manager->SwitchState(measure);
        clock.RunUntil(exit, 2000);
        // Lets as much time pass as the stand's hiding delay before the next round begins.
        clock.Advance(600);
    }
}

// No result is added, so nothing is selected. The extra 1000 ms go well beyond the 600 ms after
// which the stand would otherwise be hidden.
TEST_F(ResultsStandTest, WithoutASelectedResultTheStandStays) {
    auto entry = manager->SwitchState(screen);
    ASSERT_TRUE(clock.RunUntil(entry, 2000));
    clock.Advance(1000);
    EXPECT_TRUE(StandShown());
}

}  // namespace
