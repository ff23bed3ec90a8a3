// The results screen's display records reach both emulated units through the real command loop.
#include <gtest/gtest.h>

#include "alignment/models/results_measurement.h"
#include "alignment/models/tolerances.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "results_scene.h"
#include "screens/results/results_screen.h"
#include "screens/flow/screen_manager.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "ui/kit/action_button.h"
#include "tests/screens/plain_screen.h"

namespace {

using screens_test::PlainScreen;

// Checks the far end of the path: what the two emulated units hold, not what the screen has
// queued. The link to both units is made before the scene exists.
class ResultsDisplays : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        ui_test::InstallEnglishTexts();
        tolerances.Initialize();
        results.Initialize();
        LinkBoth();
        panel.resize(1280, 800);
        panel.show();
        content = new platform::ui::Element();
        panel.Add(content);
        scenes.Register("displays", [this](platform::scene::Scene& scene) {
            std::tie(manager, measure, screen) = results_test::AddResultsScreen(scene, content);
        });
        scenes.LoadSceneNow("displays");
        manager->EnterInitialState();
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 2000));
    }
    void TearDown() override {
        // As the screens may still use the loop, the scene is replaced before the loop stops.
        scenes.LoadSceneNow("displays");
        StopLoop();
    }
    // Waits until both units hold exactly this payload at the same moment, for up to 20000 ms of
    // clock time. A unit that is late or differs in one byte makes it false.
    bool BothShow(const std::vector<uint8_t>& payload) {
        return clock.RunUntilTrue(
            [&] { return aomUnit.State.LcdPayload == payload && aosUnit.State.LcdPayload == payload; }, 20000);
    }

    Models::Tolerances tolerances;
    ResultsMeasurement results;
    platform::ui::Panel panel;
    platform::ui::Element* content = nullptr;
    platform::scene::SceneManager scenes;
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* measure = nullptr;
    ResultsScreen* screen = nullptr;
};

TEST_F(ResultsDisplays, TheUnitsShowTheResultWhileTheScreenIsEnteredAndTheirInformationPageAfter) {
    const ResultMeasurement r = results_test::ResultInBothPlanes("r");
    results.AddResult(r);
    Await(manager->SwitchState(screen), 10000);
    // The expected bytes come from the screen's own conversion, so the comparison covers delivery.
    // The check of byte 0 pins the page separately.
    const std::vector<uint8_t> entry = ResultsScreen::EntryDisplayRecord(r).AsBytes();
    EXPECT_TRUE(BothShow(entry));
    EXPECT_EQ(entry[0], 1) << "the result page";
    // Lets the manager's switch lock pass before the screen is left.
    clock.Advance(1300);
    Await(manager->SwitchState(measure), 10000);
    // After leaving, both units must hold the bytes of a default configuration.
    EXPECT_TRUE(BothShow(DeviceLink::LCDConfig{}.AsBytes()));
}

}  // namespace
