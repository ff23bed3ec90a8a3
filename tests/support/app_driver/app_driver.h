#pragma once
// Drives the real app the way a user does: the alignment scene in the app's own window (the 3D
// view under the UI panels), on a fake clock, in demo mode or over two emulated units behind the
// in-process central with the real transport, connection service and command loop. It finds what
// the user sees by name, class or visible text, presses it on the window as a finger would
// (refusing what is hidden, disabled or covered), types on the app's keypads, waits for screens
// within a bound and saves pictures of the window.
//
//   Journey::AppDriver app({.WindowSize = {1280, 800}, .Language = Languages::Russian});
//   ASSERT_TRUE(app.Start());
//   ASSERT_TRUE(app.AcceptAgreement());
//   ASSERT_TRUE(app.Press(Journey::ByText("Demo")));
//   ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
//   app.Shoot("setup");
//
// The device scale is the process's (Qt reads it once, before the application exists): run the
// test binary through Journey::RunAll, which takes it from AO_JOURNEY_SCALE.
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/l10n/i18n.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/element.h"
#include "screens/flow/screen.h"
#include "screens/flow/screen_manager.h"

namespace BleEmulation {
class EmulatedBleCentral;
}
namespace Libraries {
class ScopedDataFolder;
}
namespace platform {
class AppHost;
namespace scene3d {
class Node;
}
}  // namespace platform
namespace DeviceLink {
class BluetoothService;
class ConnectionService;
class CommandsExecutionLoop;
class IConnectionService;
}  // namespace DeviceLink

namespace Journey {

inline constexpr const char* AOM_ADDRESS = "C4:4F:33:7A:00:01";
inline constexpr const char* AOS_ADDRESS = "C4:4F:33:7A:00:02";

enum class Radio {
    // No adapter: the home screen offers the demo job on the simulated units.
    None,
    // Two emulated units (AOM, AOS) advertising behind the in-process central.
    EmulatedUnits,
};

struct AppOptions {
    // The window's size in Qt's (logical) pixels; pictures are this times the device scale.
    QSize WindowSize{1280, 800};
    // Must be the process's scale (see RunAll); Start fails otherwise.
    double Scale = 1.0;
    Internationalization::I18n::Languages Language = Internationalization::I18n::Languages::English;
    Radio Units = Radio::None;
};

// What to look for: any of name (object name), class and visible text; all given must match.
// Text matches the element's plain text, tags stripped and white space simplified.
struct Query {
    QString Name{};
    QString Class{};
    QString Text{};
    // Only below the element with this name (empty: anywhere in the window).
    QString Within{};
    std::string Describe() const;
};
inline Query ByName(QString name) { return {.Name = std::move(name)}; }
inline Query ByClass(QString cls) { return {.Class = std::move(cls)}; }
inline Query ByText(QString text) { return {.Text = std::move(text)}; }

// A type's name as written in the code.
std::string TypeName(const char* mangled);

class AppDriver {
public:
    explicit AppDriver(AppOptions options = {});
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // Loads the alignment scene into the window and runs it until the home screen has entered.
    ::testing::AssertionResult Start();
    // Reads the user agreement to its end (its own scroll bar) and accepts it, when it is shown.
    ::testing::AssertionResult AcceptAgreement();
    // Waits until the side bar stands in its place: the intro clip moves it out while it plays and
    // back at its end, and the clip plays in real time (its end comes from the media player, or
    // from the preview's own time-out on the fake clock).
    ::testing::AssertionResult WaitSideBarInPlace(int64_t maxMs = 20000);

    const AppOptions& Options() const { return _options; }
    platform::FakeClock& Clock() { return _clock; }
    platform::AppHost& Host() { return *_host; }
    QWidget& Window();
    // Null without emulated units.
    BleEmulation::EmulatedBleCentral* Central() { return _central.get(); }
    BasicAlignment::ScreenManager* Manager() const { return BasicAlignment::ScreenManager::Instance(); }
    BasicAlignment::Screen* CurrentScreen() const;

    // Frames on the fake clock; Qt's events are taken up between them.
    void RunFrames(int n);
    void Advance(int64_t ms);
    // Runs frames until pred holds, at most maxMs of the fake clock; the failure names what.
    ::testing::AssertionResult WaitUntil(const std::function<bool()>& pred, int64_t maxMs, const std::string& what);

    // Waits until a screen of type S is current, its entry done and the switch lock over, so
    // that a press goes to it.
    template <class S>
    ::testing::AssertionResult WaitScreen(int64_t maxMs = 10000) {
        return WaitForScreen([](BasicAlignment::Screen* s) { return dynamic_cast<S*>(s) != nullptr; }, TypeName(typeid(S).name()),
                             maxMs);
    }
    template <class S>
    S* Screen() const {
        return dynamic_cast<S*>(CurrentScreen());
    }

    // Every matching element in the window, in tree order (shown or not).
    std::vector<platform::ui::Element*> FindAll(const Query& query);
    // The first matching element the user can see, or null.
    platform::ui::Element* FindVisible(const Query& query);
    // Whether the element is drawn where the user can see it (shown, not transparent, inside the
    // window and its clipping parents).
    bool IsShown(platform::ui::Element* element);
    // Null when the element could be pressed now; otherwise why not.
    std::optional<std::string> WhyNotPressable(platform::ui::Element* element);
    // The plain visible texts in the window, in tree order.
    QStringList VisibleTexts();
    // Whether some shown element's text is exactly this.
    bool Shows(const QString& text) { return FindVisible(ByText(text)) != nullptr; }

    // A press and release at the middle of the element on the window, as a finger gives it, once
    // it is pressable; waits up to maxMs for it (a fade, a switch) and fails saying why not.
    ::testing::AssertionResult Press(const Query& query, int64_t maxMs = 3000);
    ::testing::AssertionResult Press(platform::ui::Element* element, int64_t maxMs = 3000);
    // A tap on the 3D view where the named node of the stand is drawn (its labels, its feet), once
    // the camera has come to rest there and nothing of the UI lies over it; the ray through the
    // point must meet the node (or something below it) first.
    // A node that takes taps by its own test (no collider yet) passes when nothing else is met.
    ::testing::AssertionResult TapScene(const std::string& nodeName, int64_t maxMs = 5000);
    ::testing::AssertionResult TapScene(platform::scene3d::Node* node, int64_t maxMs = 5000);
    // Where a node of the 3D scene is drawn in the window, when in the camera's view.
    std::optional<QPoint> ScreenPointOf(platform::scene3d::Node* node);
    // A finger put down at a point of the window, moved through the points (a few frames at
    // each) and lifted at the last one.
    ::testing::AssertionResult Drag(QPoint from, const std::vector<QPoint>& through, int framesPerPoint = 2);
    // One drag on a unit's head in the 3D view around its pivot through delta degrees (any number
    // of turns), in steps of framesPerStep frames each.
    ::testing::AssertionResult DragHeadsBy(double delta, int steps, int framesPerStep);
    // Both simulated units turned to an angle by a drag on a head, and read there.
    ::testing::AssertionResult TurnUnitsTo(double degrees);
    // Types on the keypad the user sees (digits, "." and "-" for the sign key) and, unless told
    // not to, confirms. Clears what the keypad shows first.
    ::testing::AssertionResult Type(const QString& text, bool confirm = true);
    // Scrolls the scroll bar of a scroll view (or any QAbstractScrollArea) under the element to
    // its end, as a user drags it.
    ::testing::AssertionResult ScrollToEnd(platform::ui::Element* element);

    // A picture of the window as drawn (3D view included); saved as <AO_JOURNEY_DIR>/<name>.png
    // when the variable is set.
    QImage Shoot(const QString& name);
    // Once started, the window's widgets are not painted to the screen: the checks read the
    // element tree, a picture draws the window itself (Shoot) and the 3D view renders (and answers
    // picks) on its own. What reads the screen, or runs in real time with a page that draws there,
    // lets the paints through; the window is brought up to date when they are let through.
    void HoldPaints(bool hold);
    // Where pictures go (empty: not saved).
    static QString PictureDir();

private:
    ::testing::AssertionResult WaitForScreen(const std::function<bool(BasicAlignment::Screen*)>& is, const std::string& what,
                                             int64_t maxMs);
    void TakeUpEvents();
    void LayoutPanels();
    platform::ui::Element* VisibleKeypad();
    static platform::ui::Element* Pressable(platform::ui::Element* element);

    AppOptions _options;
    platform::FakeClock _clock;
    std::unique_ptr<platform::AppHost> _host;
    std::unique_ptr<Libraries::ScopedDataFolder> _data;
    std::shared_ptr<BleEmulation::EmulatedBleCentral> _central;
    std::unique_ptr<DeviceLink::BluetoothService> _bluetooth;
    std::unique_ptr<DeviceLink::ConnectionService> _connection;
    std::unique_ptr<DeviceLink::CommandsExecutionLoop> _commands;
    DeviceLink::BluetoothService* _previousBluetooth = nullptr;
    DeviceLink::ConnectionService* _previousConnection = nullptr;
    DeviceLink::IConnectionService* _previousSeam = nullptr;
    DeviceLink::CommandsExecutionLoop* _previousLoop = nullptr;
    bool _started = false;
    int _framesSinceEvents = 0;
    std::unique_ptr<QObject> _paintHold;
};

// The test main for journeys: sets the X server platform (offscreen without DISPLAY, to list the
// tests) and the device scale from AO_JOURNEY_SCALE before the application exists, then runs the
// tests.
int RunAll(int argc, char** argv);
// The process's device scale as RunAll set it.
double ProcessScale();

}  // namespace Journey
