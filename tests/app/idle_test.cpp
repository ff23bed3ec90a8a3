// Every screen left alone lets the app sleep: the frame loop asks for no tick each frame (nothing
// subscribed to every frame, no step that runs every frame, not even while a unit query that falls
// due is written and answered) and wakes at most once a second; and the window repaints nothing but
// what changes on its own. The host plans its frame timer from the loop's next tick, so a loop that needs no
// tick now is a host whose timer stops. AO_IDLE_DEBUG=1 prints each stretch's count.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <numbers>
#include <sstream>

#include "alignment/measure/measurement.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/frame_loop.h"
#include "platform/core/frame_pacing.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/selection_devices.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "screens/results/correction_field.h"
#include "screens/results/express_setup_screen.h"
#include "screens/results/results_screen.h"
#include "screens/stand/heads_view.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/setup_screen.h"
#include "tests/support/app_driver/app_driver.h"
#include "ui/intro/video_preview.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/view3d/scene_view.h"
#include "ui/kit/action_button.h"
#include "app/bootstrap.h"
#include "ui/kit/side_bar.h"

namespace {

using Journey::AppDriver;
using Journey::ByName;
using Journey::ByText;
using platform::TickDue;

constexpr int64_t IDLE_MS = 10000;
// What a screen may still be doing when it is entered (slides, fades, the first battery query).
constexpr int64_t SETTLE_MS = 4000;
// A stretch that holds one of the battery queries a screen with units makes every 30 s, wherever
// its cycle stands.
constexpr int64_t THROUGH_A_BATTERY_QUERY_MS = BasicAlignment::Screen::BATTERY_QUERY_PERIOD_MS + 2000;
// A link just made still subscribes to the units' notifications for a few seconds.
constexpr int64_t SETTLE_AFTER_CONNECTING_MS = SETTLE_MS + DeviceLink::BluetoothService::SUBSCRIBE_DELAY_AFTER_MTU_MS +
                                               DeviceLink::BluetoothService::SUBSCRIBED_AFTER_MS;

// What the window repainted while it was watched: the paint events of its widgets, each region in
// window coordinates. The driver holds paints back while it runs the app; they are let through
// while this watches.
class PaintWatch : public QObject {
public:
    PaintWatch(AppDriver& app) : _app(app), _window(&app.Window()) {
        qApp->installEventFilter(this);
        _app.HoldPaints(false);
        QCoreApplication::processEvents();
        // What was held back is brought up to date first, the whole window at once: it is not the
        // stretch's.
        _window->repaint();
        QCoreApplication::processEvents();
        Painted = QRegion();
        Paints = 0;
        Pixels = 0;
        Rounds.clear();
    }
    ~PaintWatch() override {
        qApp->removeEventFilter(this);
        _app.HoldPaints(true);
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    QRegion Painted;
    int Paints = 0;
    double Pixels = 0;
    // The bounding rectangle of what each widget painted, in order.
    std::vector<QRect> Rounds;

    std::string Describe() const {
        std::ostringstream s;
        s << Paints << " paint events over " << Pixels << " pixels, bounded by " << Rect(Painted.boundingRect()) << "; first:";
        for (size_t i = 0; i < Rounds.size() && i < 12; ++i) s << " " << Rect(Rounds[i]);
        return s.str();
    }
    static std::string Rect(const QRect& r) {
        std::ostringstream s;
        s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
        return s.str();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != _window) return false;
        const QRegion region = static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(_window, QPoint(0, 0)));
        Painted += region;
        ++Paints;
        for (const QRect& r : region) Pixels += static_cast<double>(r.width()) * r.height();
        Rounds.push_back(region.boundingRect());
        return false;
    }

private:
    AppDriver& _app;
    QWidget* _window;
};

struct IdleCount {
    int64_t StretchMs = 0;
    // Ticks because the loop wanted one on the next frame.
    int FrameTicks = 0;
    // The most of them in a row.
    int LongestRun = 0;
    // Times the loop came out of sleep: ticks at a due time (the frames that follow one belong to it).
    int WakeUps = 0;
    // When the ticks came, from the stretch's start ("f" for a frame tick), for the failure.
    std::string At;
    bool SleptThroughout() const { return FrameTicks == 0 && WakeUps <= StretchMs / 1000; }
    std::string Describe() const {
        std::ostringstream s;
        s << FrameTicks << " frame ticks (at most " << LongestRun << " in a row) and " << WakeUps << " wake-ups in "
          << StretchMs << " ms, at" << At;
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
    count.StretchMs = ms;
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

// Left alone for idleMs, the screen lets the loop sleep and repaints nothing, or nothing outside
// mayRepaint (what changes on its own, in window coordinates).
::testing::AssertionResult SitsStill(AppDriver& app, const std::string& where, int64_t settleMs = SETTLE_MS,
                                     int64_t idleMs = IDLE_MS, const QRegion& mayRepaint = {}) {
    app.Advance(settleMs);
    PaintWatch paints(app);
    const IdleCount idle = Idle(app, idleMs);
    if (getenv("AO_IDLE_DEBUG")) std::cerr << where << ": " << idle.Describe() << "\n";
    if (!idle.SleptThroughout()) {
        return ::testing::AssertionFailure() << where << " left alone: " << idle.Describe();
    }
    if (!(paints.Painted - mayRepaint).isEmpty()) {
        return ::testing::AssertionFailure() << where << " left alone repainted " << paints.Describe() << " outside "
                                             << PaintWatch::Rect(mayRepaint.boundingRect());
    }
    return ::testing::AssertionSuccess() << paints.Describe() << "; " << idle.Describe();
}

// The screen's battery query, which the units must answer once more while the screen is left alone.
DeviceUnits::DevicesService::GetBatteryChargeCommand* BatteryQuery() {
    for (const auto& command : DeviceLink::CommandsExecutionLoop::Instance().MainCommands()) {
        if (auto* battery = dynamic_cast<DeviceUnits::DevicesService::GetBatteryChargeCommand*>(command.get())) return battery;
    }
    return nullptr;
}

// Sits still over a stretch that holds a battery query, which both units answer: the query's
// write and answer are waited for without frames.
::testing::AssertionResult SitsStillThroughABatteryQuery(AppDriver& app, const std::string& where,
                                                         int64_t settleMs = SETTLE_MS) {
    auto* battery = BatteryQuery();
    if (!battery) return ::testing::AssertionFailure() << where << ": no battery query installed";
    app.Advance(settleMs);
    battery->Answered = {false, false};
    auto still = SitsStill(app, where, 0, THROUGH_A_BATTERY_QUERY_MS);
    if (!still) return still;
    if (battery->Answered != std::pair{true, true}) {
        return ::testing::AssertionFailure() << where << ": the battery query went unanswered while left alone";
    }
    return still;
}

// The 3D view's start is over: its steps each wait for a render, which comes in real time rather
// than on the fake clock, so a start left alone could still be taking them.
::testing::AssertionResult ViewStarted(AppDriver& app) {
    return app.WaitUntil(
        [] {
            auto* view = platform::view3d::SceneView::Current();
            return !view || !view->CanRender() || view->Built();
        },
        20000, "the 3D view's start");
}

// Demo, past the job's settings, to the setup screen with its side bar in place.
::testing::AssertionResult StartDemo(AppDriver& app) {
    auto* home = app.Screen<HomeScreen>();
    if (!home) return ::testing::AssertionFailure() << "not on home";
    if (auto r = app.Press(home->Panel()->DemoButton()); !r) return r;
    auto* next = home->Panel()->SettingsContinueButton();
    if (auto r = app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"); !r) return r;
    if (auto r = app.Press(next); !r) return r;
    if (auto r = app.WaitScreen<BasicAlignment::SetupScreen>(); !r) return r;
    return app.WaitUntil([&] { return app.Shows("Dimensions"); }, 30000, "the setup side bar after the intro");
}

// The window region of the shown elements of that name.
QRegion ShownRegion(AppDriver& app, const QString& name) {
    QRegion region;
    for (auto* e : app.FindAll(ByName(name))) {
        if (app.IsShown(e)) region += QRect(e->mapTo(&app.Window(), QPoint(0, 0)), e->size());
    }
    return region;
}

// The express job in demo mode: every kind of screen on the way, each left alone a while.
TEST(Idle, EveryScreenOfADemoJobSitsStill) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(ViewStarted(app));
    EXPECT_TRUE(SitsStill(app, "the agreement"));
    ASSERT_TRUE(app.AcceptAgreement());
    EXPECT_TRUE(SitsStill(app, "home"));

    // The intro clip plays in real time on the way into the job: the setup is left alone once it has gone.
    auto* intro = app.Screen<HomeScreen>()->Intro();
    ASSERT_TRUE(app.Press(ByText("Express")));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>(10000));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(app.Screen<ExpressSetupScreen>()->Continue()); }, 30000, "express Continue"));
    ASSERT_TRUE(app.WaitUntil([&] { return !intro || !intro->IsPlaying(); }, 20000, "the intro clip to end"));
    EXPECT_TRUE(SitsStillThroughABatteryQuery(app, "the setup with the 3D stand"));

    ASSERT_TRUE(app.Press(app.Screen<ExpressSetupScreen>()->Continue()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    // The measurement screen asks the units for a reading every 100 ms on purpose, so it is never
    // idle: the units answer queries only, and their readings are what the screen shows (the heads
    // and angle follow a turn, Measure waits for the position).

    // A quick recorded turn gives the results screen something to show.
    auto* ui = screen->MeasurementUIScreen();
    ASSERT_TRUE(app.WaitUntil([&] { return ui->MeasureButton()->InnerButton()->isEnabled(); }, 3000, "Measure"));
    ASSERT_TRUE(app.Press(ui->MeasureButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(ui->StopButton()); }, 3000, "Stop during the recording"));
    ASSERT_TRUE(app.DragHeadsBy(360.0, 24, 5));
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
    // The express job leaves its foot corrections still: nothing repaints.
    EXPECT_TRUE(SitsStill(app, "the express results"));
}

// The demo job's setup after the intro clip, and its dimensions with the keypad.
TEST(Idle, TheDemoSetupAndItsDimensionsSitStill) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(ViewStarted(app));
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
    EXPECT_TRUE(SitsStillThroughABatteryQuery(app, "the setup"));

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

// Two units connected over the emulated radio: home and the setup sit still, the setup's battery
// query every 30 s and its round trip over the link included.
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
    EXPECT_TRUE(SitsStill(app, "home with both units connected", SETTLE_AFTER_CONNECTING_MS));

    ASSERT_TRUE(app.Press(home->Panel()->NewButton()));
    auto* next = home->Panel()->SettingsContinueButton();
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"));
    ASSERT_TRUE(app.Press(next));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.WaitUntil([&] { return app.Shows("Dimensions"); }, 30000, "the setup side bar after the intro"));
    EXPECT_TRUE(SitsStillThroughABatteryQuery(app, "the setup with both units connected"));
}

// A whole demo job: its dimensions typed, the clock method measured, then the results, whose foot
// corrections flash their arrows once a second. Those few pixels repaint, not the window.
TEST(Idle, TheResultsOfADemoJobRepaintOnlyTheFlashingArrows) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_TRUE(StartDemo(app));
    ASSERT_TRUE(app.Press(ByText("Dimensions")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    for (const QString value : {"250", "400"}) {
        ASSERT_TRUE(app.Type(value));
        app.Advance(300);
    }
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.Press(ByText("Measure")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    auto* measure = screen->MeasurementUIScreen()->MeasureButton();
    auto* measurement = Models::Measurement::Instance();
    for (double angle : {270.0, 0.0, 90.0}) {
        ASSERT_TRUE(app.TurnUnitsTo(angle));
        ASSERT_TRUE(app.WaitUntil([&] { return measure->InnerButton()->isEnabled(); }, 5000, "Measure at " + std::to_string(angle)));
        ASSERT_TRUE(app.Press(measure));
        const auto action = measurement->CurrentAction();
        ASSERT_TRUE(app.WaitUntil(
            [&] {
                if (measurement->IsCalculating()) app.Clock().Loop().WaitForPosted(std::chrono::milliseconds(10000));
                return action.IsCompleted();
            },
            20000, "the point at " + std::to_string(angle)));
    }
    ASSERT_TRUE(app.WaitUntil([&] { return screen->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
    ASSERT_TRUE(app.Press(ByText("Result")));
    ASSERT_TRUE(app.WaitScreen<ResultsScreen>());

    app.Advance(SETTLE_MS);
    const QRegion fields = ShownRegion(app, "CorrectionField");
    ASSERT_FALSE(fields.isEmpty()) << "no foot correction shown";
    PaintWatch paints(app);
    auto* view = platform::view3d::SceneView::Current();
    ASSERT_NE(view, nullptr);
    const int rendered = view->FramesRendered();
    const IdleCount idle = Idle(app, IDLE_MS);
    // Each flash is drawn on the frame after the timer that wakes the loop for it.
    EXPECT_LE(idle.LongestRun, 1) << idle.Describe();
    EXPECT_LE(idle.WakeUps, IDLE_MS / 1000) << idle.Describe();
    // Once a second, for the flashing arrows only.
    EXPECT_GE(paints.Rounds.size(), 5u) << paints.Describe();
    EXPECT_TRUE((paints.Painted - fields).isEmpty()) << paints.Describe() << " outside the corrections " << PaintWatch::Rect(fields.boundingRect());
    // The arrows flash over the still stand: no 3D frame for them.
    EXPECT_EQ(view->FramesRendered(), rendered) << "3D frames rendered for the flashing arrows";
}
