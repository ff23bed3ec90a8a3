// Every screen left alone lets the app sleep: the frame loop asks for no tick each frame (nothing
// subscribed to every frame, no step that runs every frame; only a unit query that falls due takes
// a few frames) and wakes at most once a second. The
// host plans its frame timer from the loop's next tick, so a loop that needs no tick now is a host
// whose timer stops.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <numbers>
#include <sstream>

#include "alignment/measure/measurement.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices.h"
#include "platform/core/frame_loop.h"
#include "platform/core/frame_pacing.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/selection_devices.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "screens/results/express_setup_screen.h"
#include "screens/results/results_screen.h"
#include "screens/stand/heads_view.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/setup_screen.h"
#include "tests/support/app_driver/app_driver.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/view3d/scene_view.h"
#include "ui/kit/action_button.h"
#include "app/bootstrap.h"
#include "ui/kit/side_bar.h"

namespace {

using Journey::AppDriver;
using Journey::ByText;
using platform::TickDue;

constexpr int64_t IDLE_MS = 10000;
// What a screen may still be doing when it is entered (slides, fades, the first battery query).
constexpr int64_t SETTLE_MS = 4000;
// A repeated unit query (the battery, every 30 s) has the command loop step each frame from
// shortly before it falls due until it has run; anything that stays subscribed to every frame
// ticks hundreds in a row.
constexpr int MAX_FRAMES_IN_A_ROW = DeviceLink::CommandsExecutionLoop::REPEATED_WAKE_AHEAD_MS / platform::FakeClock::FRAME_MS + 6;
// Over a radio link the query's write and answer also take a few connection intervals, and the
// link keeps frames while they are on their way.
constexpr int LINK_ROUND_TRIP_MS = 250;
constexpr int MAX_FRAMES_IN_A_ROW_OVER_A_LINK = MAX_FRAMES_IN_A_ROW + LINK_ROUND_TRIP_MS / platform::FakeClock::FRAME_MS;
// A link just made still subscribes to the units' notifications for a few seconds.
constexpr int64_t SETTLE_AFTER_CONNECTING_MS = SETTLE_MS + DeviceLink::BluetoothService::SUBSCRIBE_DELAY_AFTER_MTU_MS +
                                               DeviceLink::BluetoothService::SUBSCRIBED_AFTER_MS;

struct IdleCount {
    // Ticks because the loop wanted one on the next frame.
    int FrameTicks = 0;
    // The most of them in a row: a unit query that falls due takes a few frames' steps.
    int LongestRun = 0;
    // Times the loop came out of sleep: ticks at a due time (the frames that follow one belong to it).
    int WakeUps = 0;
    // When the ticks came, from the stretch's start ("f" for a frame tick), for the failure.
    std::string At;
    std::string Describe() const {
        std::ostringstream s;
        s << FrameTicks << " frame ticks and " << WakeUps << " wake-ups in " << IDLE_MS << " ms, at" << At;
        return s.str();
    }
};

// Ticks the loop as the host would over ms of idle time: on the next frame while it needs a tick
// now, at the due time of its next delay, not at all while nothing is due. Qt's events (paints,
// queued calls) are taken up after each tick, as the host's event loop would.
IdleCount Idle(AppDriver& app, int64_t ms) {
    auto& loop = app.Clock().Loop();
    const int64_t end = loop.NowMs() + ms;
    IdleCount count;
    int run = 0;
    QCoreApplication::processEvents();
    while (true) {
        const TickDue due = loop.NextTick();
        if (due.kind == TickDue::Kind::Never) break;
        int64_t at = loop.NowMs() + platform::FakeClock::FRAME_MS;
        if (due.kind == TickDue::Kind::At) at = std::max(due.atMs, loop.NowMs() + 1);
        if (at > end) break;
        const bool frameTick = due.kind == TickDue::Kind::Now;
        count.FrameTicks += frameTick;
        run = frameTick ? run + 1 : 0;
        count.LongestRun = std::max(count.LongestRun, run);
        count.WakeUps += !frameTick;
        if (count.At.size() < 400) {
            count.At += " " + std::to_string(at - (end - ms)) + (due.kind == TickDue::Kind::Now ? "f" : "");
        }
        loop.Tick(at);
        QCoreApplication::processEvents();
    }
    // The clock at the end of the stretch, however the loop slept.
    if (loop.NowMs() < end) loop.Tick(end);
    QCoreApplication::processEvents();
    return count;
}

::testing::AssertionResult SitsStill(AppDriver& app, const std::string& where, int maxFramesInARow = MAX_FRAMES_IN_A_ROW,
                                     int64_t settleMs = SETTLE_MS) {
    app.Advance(settleMs);
    const IdleCount idle = Idle(app, IDLE_MS);
    if (idle.LongestRun <= maxFramesInARow && idle.WakeUps <= IDLE_MS / 1000) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where << " left alone: " << idle.Describe();
}

// Both units turned by a drag on a head in the 3D view, about its pivot.
::testing::AssertionResult TurnHeadsFullCircle(AppDriver& app) {
    auto* heads = HeadsView::Instance();
    if (!heads) return ::testing::AssertionFailure() << "no heads";
    auto* pivot = heads->HeadS();
    platform::scene3d::Node* head =
        heads->ProHeadS() && heads->ProHeadS()->ActiveInHierarchy() ? heads->ProHeadS() : pivot->Children().front().get();
    auto from = app.ScreenPointOf(head);
    auto centre = app.ScreenPointOf(pivot);
    if (!from || !centre) return ::testing::AssertionFailure() << "the heads are out of view";
    const double radius = std::max(80.0, std::hypot(from->x() - centre->x(), from->y() - centre->y()));
    const double start = DeviceUnits::Devices::Instance()->AOS().Angle();
    std::vector<QPoint> path;
    for (int step = 1; step <= 24; ++step) {
        const double a = (start + 360.0 * step / 24) * std::numbers::pi / 180.0;
        path.push_back(*centre + QPoint(static_cast<int>(std::lround(radius * std::sin(a))),
                                        static_cast<int>(std::lround(-radius * std::cos(a)))));
    }
    return app.Drag(*from, path, 5);
}

// The express job in demo mode: every kind of screen on the way, each left alone a while.
TEST(Idle, EveryScreenOfADemoJobSitsStill) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    EXPECT_TRUE(SitsStill(app, "the agreement"));
    ASSERT_TRUE(app.AcceptAgreement());
    EXPECT_TRUE(SitsStill(app, "home"));

    ASSERT_TRUE(app.Press(ByText("Express")));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>(10000));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(app.Screen<ExpressSetupScreen>()->Continue()); }, 30000, "express Continue"));
    EXPECT_TRUE(SitsStill(app, "the setup with the 3D stand"));

    ASSERT_TRUE(app.Press(app.Screen<ExpressSetupScreen>()->Continue()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    // The measurement screen asks the units for a reading every 100 ms, so it is never idle.

    // A quick recorded turn gives the results screen something to show.
    auto* ui = screen->MeasurementUIScreen();
    ASSERT_TRUE(app.WaitUntil([&] { return ui->MeasureButton()->InnerButton()->isEnabled(); }, 3000, "Measure"));
    ASSERT_TRUE(app.Press(ui->MeasureButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(ui->StopButton()); }, 3000, "Stop during the recording"));
    ASSERT_TRUE(TurnHeadsFullCircle(app));
    ASSERT_TRUE(app.Press(ui->StopButton()));
    auto* measurement = Models::Measurement::Instance();
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            if (measurement->IsCalculating()) app.Clock().Loop().WaitForPosted(std::chrono::milliseconds(10000));
            return measurement->Stage() == MeasurementStage::Finished && screen->ResultsButton()->InnerButton()->isEnabled();
        },
        20000, "the recording's result"));
    ASSERT_TRUE(app.Press(ByText("Result")));
    ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
    EXPECT_TRUE(SitsStill(app, "the results"));

}

// The demo job's setup after the intro clip, and its dimensions with the keypad.
TEST(Idle, TheDemoSetupAndItsDimensionsSitStill) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_TRUE(app.Press(ByText("Demo")));
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    auto* next = home->Panel()->SettingsContinueButton();
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"));
    EXPECT_TRUE(SitsStill(app, "the new job's settings"));
    ASSERT_TRUE(app.Press(next));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.WaitUntil([&] { return app.Shows("Dimensions"); }, 30000, "the setup side bar after the intro"));
    EXPECT_TRUE(SitsStill(app, "the setup"));

    // A 2D animation over the still stand draws the panels, not another 3D frame.
    auto* view = platform::view3d::SceneView::Current();
    ASSERT_NE(view, nullptr);
    auto* fading = new platform::ui::Element();
    fading->AddStyleSheet(platform::ui::StyleSheet::FromText(
        ".idle-probe { width: 200px; height: 100px; background-color: #3D8BFF; opacity: 1; transition: opacity 300ms; }"
        ".idle-probe.faded { opacity: 0.2; }"));
    fading->AddToClassList("idle-probe");
    Bootstrap::Instance()->UiRoot()->Add(fading);
    app.Advance(500);
    const int rendered = view->FramesRendered();
    ASSERT_GT(rendered, 0) << "the stand is drawn";
    fading->AddToClassList("faded");
    app.Advance(500);
    EXPECT_EQ(view->FramesRendered(), rendered) << "3D frames rendered for a 2D fade";
    fading->RemoveFromHierarchy();
    delete fading;
    ASSERT_TRUE(app.Press(ByText("Dimensions")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    EXPECT_TRUE(SitsStill(app, "the dimensions"));
}

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }

// Two units connected over the emulated radio: home and the setup still sit still; only the
// battery query every 30 s takes a few frames, its round trip over the link included.
TEST(Idle, HomeAndTheSetupWithTwoUnitsConnectedSitStill) {
    Journey::AppOptions options;
    options.Units = Journey::Radio::EmulatedUnits;
    AppDriver app(options);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    auto* lists = home->Panel()->Selection();
    ASSERT_TRUE(app.WaitUntil([&] { return !lists->ListS()->Items().empty() && !lists->ListM()->Items().empty(); }, 10000,
                              "both units in the scan's lists"));
    ASSERT_TRUE(app.Press(lists->ListS()->Items().front()));
    ASSERT_TRUE(app.Press(lists->ListM()->Items().front()));
    ASSERT_TRUE(app.Press(lists->ConnectButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return home->Panel()->CurrentStatus() == HomeUI::Status::SUCCESS; }, 60000,
                              "both units connected"));
    EXPECT_TRUE(SitsStill(app, "home with both units connected", MAX_FRAMES_IN_A_ROW_OVER_A_LINK, SETTLE_AFTER_CONNECTING_MS));

    ASSERT_TRUE(app.Press(home->Panel()->NewButton()));
    auto* next = home->Panel()->SettingsContinueButton();
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"));
    ASSERT_TRUE(app.Press(next));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.WaitUntil([&] { return app.Shows("Dimensions"); }, 30000, "the setup side bar after the intro"));
    EXPECT_TRUE(SitsStill(app, "the setup with both units connected", MAX_FRAMES_IN_A_ROW_OVER_A_LINK));
}
