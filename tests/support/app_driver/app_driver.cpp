/*
 * Runs the app in its real window inside the test process and works it as a user would, with mouse
 * clicks, drags and keypad entry. Frames come from a fake clock, so each wait is counted in fake
 * milliseconds and ends early once its condition holds. An action first lays out the panels, then
 * waits until its target is shown, enabled and uncovered, clicks the window, and runs frames and
 * Qt events so that the result can be read. RunAll must set up the environment before the first
 * driver exists. The driver replaces process-wide instances and puts the former ones back when
 * destroyed.
 */
#include "tests/support/app_driver/app_driver.h"

#include <cxxabi.h>

#include <QAbstractScrollArea>
#include <QWindow>
#include <QApplication>
#include <QTemporaryDir>
#include <QDir>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <sstream>

#include "app/alignment_scene.h"
#include "screens/results/express_service.h"
#include "core/storage/save_value.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/i_connection_service.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "platform/qt/app_host.h"
#include "platform/qt/panel.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "screens/home/home_screen.h"
#include "screens/home/user_agreement.h"
#include "screens/stand/heads_view.h"
#include "device/units/facade/devices.h"
#include "tests/support/ble/emulated_ble_central.h"
#include "ui/kit/action_button.h"
#include "app/bootstrap.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/keypad_layout.h"
#include "ui/kit/side_bar.h"

namespace Journey {

using platform::ui::Element;

namespace {

// Brings markup and plain text to one form, so that a query compares with what is read on screen.
// Runs of white space, line breaks included, become one space: "<b>Turn</b>  around" gives "Turn
// around".
QString PlainText(const QString& text) {
    QString plain = text.contains('<') ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.simplified();
}

// The text the user reads on an element of its own (buttons carry theirs in a label below).
std::optional<QString> OwnText(Element* e) {
    if (auto* t = dynamic_cast<platform::ui::TextElement*>(e)) return PlainText(t->Text());
    return std::nullopt;
}

// Builds the form used in failure messages, name, classes, then text: an element Confirm with
// classes key and wide and the text OK reads as Confirm .key .wide "OK".
std::string Describe(const Element* e) {
    if (!e) return "nothing";
    std::ostringstream out;
    out << (e->Name().isEmpty() ? "(unnamed)" : e->Name().toStdString());
    if (!e->GetClasses().isEmpty()) out << " ." << e->GetClasses().join(" .").toStdString();
    if (auto* t = dynamic_cast<const platform::ui::TextElement*>(e); t && !t->Text().isEmpty()) {
        out << " \"" << PlainText(t->Text()).toStdString() << "\"";
    }
    return out.str();
}

std::string Describe(const QWidget* w) {
    // An Element is described by its name and classes, any other widget by its Qt class. Null
    // fails the cast and falls through to "nothing", so callers may pass the result of a search
    // unchecked.
    if (auto* e = dynamic_cast<const Element*>(w)) return Describe(e);
    if (!w) return "nothing";
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
}

// The element itself when it takes the pointer, else its nearest ancestor that does (labels and
// icons inside buttons let presses through).
QWidget* PressTarget(Element* e) {
    // An action button takes its presses on an inner widget, so the comparison with what lies
    // under the pointer has to be made with that one.
    if (auto* button = dynamic_cast<ActionButton*>(e)) return button->InnerButton();
    QWidget* w = e;
    // There are two ways to be passed through: Qt's own attribute, and the picking mode of the UI
    // elements. When everything up to the top lets the press through, the result is null.
    auto passes = [](QWidget* x) {
        auto* el = dynamic_cast<Element*>(x);
        return x->testAttribute(Qt::WA_TransparentForMouseEvents) || (el && el->GetPickingMode() == platform::ui::PickingMode::Ignore);
    };
    while (w && passes(w)) w = w->parentWidget();
    return w;
}

// Holds back the window's paints (the update requests that paint its dirty widgets and put them
// on the screen) while set; the widgets stay dirty and are painted when it lets them through.
class PaintHold : public QObject {
public:
    explicit PaintHold(QWidget* window) : _window(window) { window->installEventFilter(this); }
    void Hold(bool hold) {
        // The flag is cleared before the event is sent, otherwise this object's own filter would
        // swallow it again. However many requests were held back, one is sent: it paints whatever
        // is dirty by then.
        _held = hold;
        if (!hold && _pending) {
            _pending = false;
            QEvent update(QEvent::UpdateRequest);
            QApplication::sendEvent(_window, &update);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (_held && watched == _window && event->type() == QEvent::UpdateRequest) {
            // Returning true ends the event's delivery, so the note in _pending is what keeps the
            // request from being lost.
            _pending = true;
            return true;
        }
        return false;
    }

private:
    QWidget* _window;
    bool _held = false;
    bool _pending = false;
};

// RunAll writes the scale through this reference before any test runs, and ProcessScale reads it.
// It stays 1 when the environment names no scale.
double& ScaleOfProcess() {
    static double scale = 1.0;
    return scale;
}

}  // namespace

std::string TypeName(const char* mangled) {
    int status = 0;
    // The demangler allocates the name with malloc, so it is copied into a string and freed here.
    // A name it cannot read is returned as it came, and freeing null does nothing.
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    return out;
}

std::string Query::Describe() const {
    std::ostringstream out;
    // The separator is empty until the first part has been written, so no comma leads: name OK
    // within Bar gives "name 'OK', within 'Bar'". A query without conditions gives an empty
    // string.
    const char* sep = "";
    if (!Name.isEmpty()) out << sep << "name '" << Name.toStdString() << "'", sep = ", ";
    if (!Class.isEmpty()) out << sep << "class '" << Class.toStdString() << "'", sep = ", ";
    if (!Text.isEmpty()) out << sep << "text \"" << Text.toStdString() << "\"", sep = ", ";
    if (!Within.isEmpty()) out << sep << "within '" << Within.toStdString() << "'";
    return out.str();
}

// Puts the driver's own command loop, and for emulated units its own radio and connection
// services, in the place of the process-wide ones. The former pointers are kept for the
// destructor. Nothing of the app is loaded yet: that is left to Start.
AppDriver::AppDriver(AppOptions options) : _options(options) {
    // The host ticks nothing itself: every frame of the scene is the fake clock's.
    _host = std::make_unique<platform::AppHost>(_clock.Loop());
    _data = std::make_unique<Libraries::ScopedDataFolder>();
    _commands = std::make_unique<DeviceLink::CommandsExecutionLoop>();
    _previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(_commands.get());
    if (_options.Units == Radio::EmulatedUnits) {
        BleEmulation::CentralOptions central;
        central.ConnectionIntervalMs = 15;
        // Shared with the Bluetooth service, which gets it below; both units are added before that
        // service is built.
        _central = std::make_shared<BleEmulation::EmulatedBleCentral>(central);
        _central->AddUnit(AOM_ADDRESS, "AOM 7731", Emulator::EmulatedUnitType::Aom);
        _central->AddUnit(AOS_ADDRESS, "AOS 7730", Emulator::EmulatedUnitType::Aos);
        _bluetooth = std::make_unique<DeviceLink::BluetoothService>(_central);
        _connection = std::make_unique<DeviceLink::ConnectionService>();
        _previousBluetooth = DeviceLink::BluetoothService::SetInstance(_bluetooth.get());
        _previousConnection = DeviceLink::ConnectionService::SetInstance(_connection.get());
        _previousSeam = DeviceLink::IConnectionService::SetCurrent(_connection.get());
    }
    _host->Window().resize(_options.WindowSize);
}

AppDriver::~AppDriver() {
    // Stopping is a task that needs frames to finish, so the clock is run for it, for at most 5
    // fake seconds. The loop, the host and the services all still exist at this point.
    if (_commands->IsRunning()) {
        auto stop = _commands->Stop();
        _clock.RunUntil(stop, 5000);
    }
    _clock.Advance(100);
    // Express mode is the process's: ended with the app it ran in, or the next app's home screen
    // ends it over screens already gone.
    if (ExpressService::IsEnabled()) ExpressService::Instance().Disable();
    // Start gave the host to the app's services, so they are emptied while the host still exists.
    // The round of events after that delivers what is queued to widgets that are still alive.
    Bootstrap::AppServices() = {};
    HomeScreen::AppServices() = {};
    QApplication::processEvents();
    // The paint filter holds a plain pointer to the host's window, so it goes before the host
    // does.
    _paintHold.reset();
    _host.reset();
    if (_options.Units == Radio::EmulatedUnits) {
        // Put back only if the constructor replaced them, and after the host with its screens has
        // gone, so that screens closing down still find the services they ran with.
        DeviceLink::IConnectionService::SetCurrent(_previousSeam);
        DeviceLink::ConnectionService::SetInstance(_previousConnection);
        DeviceLink::BluetoothService::SetInstance(_previousBluetooth);
    }
    DeviceLink::CommandsExecutionLoop::SetInstance(_previousLoop);
}

QWidget& AppDriver::Window() { return _host->Window(); }

BasicAlignment::Screen* AppDriver::CurrentScreen() const {
    auto* manager = Manager();
    return manager ? manager->CurrentState() : nullptr;
}

::testing::AssertionResult AppDriver::Start() {
    // Qt takes the scale when the application object is created, so a driver cannot change it
    // later: a test asking for another scale is refused before anything is loaded.
    if (std::abs(ProcessScale() - _options.Scale) > 1e-6) {
        return ::testing::AssertionFailure() << "the process runs at device scale " << ProcessScale() << ", not "
                                             << _options.Scale << " (set AO_JOURNEY_SCALE and run through Journey::RunAll)";
    }
    InstallAppServices(_host.get(), _host->Scenes());
    // The language a user chose on an earlier launch.
    Libraries::SaveValue<Internationalization::I18n::Languages>("selectedLanguage", _options.Language).Set(_options.Language);
    // The chosen language is stored before the scene loads, so that the app finds it while
    // starting. The comparison after the home screen's entry confirms that it was taken.
    RegisterAlignmentScene(_host->Scenes());
    _host->Scenes().LoadSceneNow(ALIGNMENT_SCENE);
    _host->Window().show();
    _started = true;
    // Asked again of the window once it is shown, since the scale it really draws at can differ
    // from the one requested through the environment.
    if (std::abs(_host->Window().devicePixelRatioF() - _options.Scale) > 1e-6) {
        return ::testing::AssertionFailure() << "the window draws at device scale " << _host->Window().devicePixelRatioF()
                                             << ", not " << _options.Scale;
    }
    // All three conditions count: the home screen is the current one, its entry has ended, and its
    // panel exists. While there is no manager, or another screen is current, the answer is simply
    // not yet.
    auto home = [] {
        auto* manager = BasicAlignment::ScreenManager::Instance();
        auto* screen = manager ? dynamic_cast<HomeScreen*>(manager->CurrentState()) : nullptr;
        return screen && screen->IsEntryDone() && screen->Panel();
    };
    auto entered = WaitUntil(home, 5000, "the home screen's entry");
    if (!entered) return entered;
    // The first pictures are shown (what waits for the first frame has had it): from here on the
    // checks read the tree, and painting a large window in software every few frames would cost
    // more than the walk itself.
    HoldPaints(true);
    if (Internationalization::I18n::Language().Get() != _options.Language) {
        return ::testing::AssertionFailure() << "the app started in another language";
    }
    return WaitUntil([this] { return _commands->IsRunning(); }, 1000, "the command loop to run");
}

::testing::AssertionResult AppDriver::AcceptAgreement() {
    auto* home = Screen<HomeScreen>();
    if (!home) return ::testing::AssertionFailure() << "the agreement is shown on the home screen, which is not current";
    auto* agreement = home->Agreement();
    // No agreement counts as success, so a test can call this on each start without knowing
    // whether it was accepted earlier.
    if (!agreement) return ::testing::AssertionSuccess() << "accepted before";
    // The text is scrolled to its end before the button is pressed, as a reader would do.
    auto scrolled = ScrollToEnd(agreement->ScrollText());
    if (!scrolled) return scrolled;
    auto pressed = Press(agreement->AcceptButton());
    if (!pressed) return pressed;
    // Closing may show as the agreement being gone or as its being hidden, so either ends the
    // wait. The pointer is fetched anew each time, as the one from above may no longer be valid.
    return WaitUntil([home] { return home->Agreement() == nullptr || !home->Agreement()->isVisible(); }, 3000,
                     "the agreement to close after accept");
}

::testing::AssertionResult AppDriver::WaitSideBarInPlace(int64_t maxMs) {
    // A missing or hidden bar counts as in place, since there is nothing to wait for.
    auto inPlace = [] {
        auto* bar = SideBar::Instance();
        if (!bar || !bar->isVisible()) return true;
        // The return sets a transition of its own and clears it once the bar is back.
        const auto translate = bar->Style().GetTranslate();
        return (!translate || translate->X.Value == 0) && !bar->Style().Has(platform::ui::StyleProp::TransitionProperty);
    };
    return WaitUntil(inPlace, maxMs, "the side bar to stand in its place");
}

void AppDriver::TakeUpEvents() {
    QApplication::processEvents();
    // Starting the count again puts the next automatic round four frames from here, also after a
    // round asked for by hand.
    _framesSinceEvents = 0;
}

// Forces the layout now instead of waiting for Qt's layout events, which RunFrames takes up only
// every fourth frame. Positions and sizes read straight afterwards are then up to date.
void AppDriver::LayoutPanels() {
    // The panels the host shows over the window (the UI root, the report pages).
    // (Only Element declares its meta object: the panels are told apart by their type.)
    for (auto* child : _host->Window().findChildren<Element*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* panel = dynamic_cast<platform::ui::Panel*>(child); panel && panel->isVisible()) panel->LayoutNow();
    }
}

void AppDriver::RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
        _clock.Tick();
        // Qt's events (queued pushes to the 3D view, layout requests, deferred deletes) every few
        // frames: a paint per fake frame would cost more than the journey itself.
        if (++_framesSinceEvents >= 4) TakeUpEvents();
    }
}

void AppDriver::Advance(int64_t ms) {
    // Time passes in whole frames, so the end may be overshot by part of one: with frames of 16
    // ms, 100 ms take seven frames, or 112 ms. Zero or less runs none.
    const int64_t end = _clock.NowMs() + ms;
    while (_clock.NowMs() < end) RunFrames(1);
}

::testing::AssertionResult AppDriver::WaitUntil(const std::function<bool()>& pred, int64_t maxMs, const std::string& what) {
    const int64_t end = _clock.NowMs() + maxMs;
    // The condition is tried before the deadline, so with maxMs at 0 it is still checked once, and
    // one that comes true in the last frame counts as met.
    while (!pred()) {
        if (_clock.NowMs() >= end) {
            auto* screen = CurrentScreen();
            return ::testing::AssertionFailure() << "waited " << maxMs << " ms for " << what << "; the current screen is "
                                                 << (screen ? screen->Object().Name() : std::string("none"));
        }
        RunFrames(1);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppDriver::WaitForScreen(const std::function<bool(BasicAlignment::Screen*)>& is,
                                                    const std::string& what, int64_t maxMs) {
    // A switch in progress does not count as arrival, even if the new screen is already current.
    // The test passed in may be given null, as the manager can have no current state.
    auto arrived = WaitUntil(
        [&] {
            auto* manager = Manager();
            return manager && !manager->IsTransition() && is(manager->CurrentState());
        },
        maxMs, "the screen " + what);
    if (!arrived) return arrived;
    // The manager refuses switches for a while after an entry: a press before that is lost.
    Advance(BasicAlignment::ScreenManager::TRANSITION_LOCK_MS);
    // Frames have run since the arrival, so the screen is checked once more: one that has moved on
    // by itself would otherwise surprise the next step of a journey.
    if (!is(CurrentScreen())) {
        return ::testing::AssertionFailure() << "the screen " << what << " was left on its own within the switch lock";
    }
    TakeUpEvents();
    LayoutPanels();
    return ::testing::AssertionSuccess();
}

// Returns elements that meet every condition set in the query, shown or not; an empty field sets
// none. Within names the elements to search in, and several may carry that name.
std::vector<Element*> AppDriver::FindAll(const Query& query) {
    std::vector<Element*> out;
    QWidget* scope = &_host->Window();
    std::vector<Element*> roots;
    if (!query.Within.isEmpty()) {
        for (auto* e : scope->findChildren<Element*>(query.Within)) roots.push_back(e);
    }
    auto matches = [&](Element* e) {
        if (!query.Name.isEmpty() && e->Name() != query.Name) return false;
        if (!query.Class.isEmpty() && !e->ClassListContains(query.Class)) return false;
        if (!query.Text.isEmpty()) {
            // The text must be equal as a whole, after both sides are brought to plain form. An
            // element without text of its own never matches, so a search for a button's caption
            // finds the label inside it.
            auto text = OwnText(e);
            if (!text || *text != PlainText(query.Text)) return false;
        }
        return true;
    };
    auto collect = [&](QWidget* root) {
        for (auto* e : root->findChildren<Element*>()) {
            // Two roots can lie one inside the other, and an element below both is then met twice.
            // Looking it up in the list first keeps the second meeting from adding it again.
            if (matches(e) && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
        }
    };
    if (query.Within.isEmpty()) {
        collect(scope);
    } else {
        for (auto* root : roots) {
            if (matches(root)) out.push_back(root);
            collect(root);
        }
    }
    return out;
}

bool AppDriver::IsShown(Element* element) {
    if (!element || !element->isVisible()) return false;
    // Each ancestor's opacity is judged by itself, since a nearly transparent parent hides its
    // children whatever their own value is.
    for (QWidget* w = element; w; w = w->parentWidget()) {
        if (auto* e = dynamic_cast<Element*>(w); e && e->Resolved().Opacity() < 0.05f) return false;
    }
    const QRect box = element->rect();
    if (box.isEmpty()) return false;
    // Inside the window and not clipped away by a scroll area or a parent's box (what covers it
    // is a question of pressing, not of being shown).
    const QPoint middle = element->mapTo(&_host->Window(), box.center());
    // One point decides, the middle of the box: a control half cut off by a scroll area is still
    // shown while its middle lies inside. The window itself is the last box tested.
    for (QWidget* w = element->parentWidget(); w; w = w->parentWidget()) {
        const QRect clip(w->mapTo(&_host->Window(), QPoint(0, 0)), w->size());
        if (!clip.contains(middle)) return false;
        if (w == &_host->Window()) break;
    }
    return true;
}

Element* AppDriver::FindVisible(const Query& query) {
    // IsShown reads boxes, so the layout has to be current before any element is judged.
    LayoutPanels();
    for (auto* e : FindAll(query)) {
        if (IsShown(e)) return e;
    }
    return nullptr;
}

QStringList AppDriver::VisibleTexts() {
    LayoutPanels();
    QStringList out;
    for (auto* element : _host->Window().findChildren<Element*>()) {
        auto* e = dynamic_cast<platform::ui::TextElement*>(element);
        if (!e || !IsShown(e)) continue;
        const QString text = PlainText(e->Text());
        if (!text.isEmpty()) out << text;
    }
    return out;
}

// The reasons are tried from the plainest to the most particular, and the first that applies is
// returned as text for the failure message. No value means that a press would reach the element
// now.
std::optional<std::string> AppDriver::WhyNotPressable(Element* element) {
    if (!element) return "there is no such element";
    if (!IsShown(element)) return Describe(element) + " is hidden";
    QWidget* target = PressTarget(element);
    if (!target) return Describe(element) + " lets every press through";
    if (!target->isEnabled()) return Describe(target) + " is disabled";
    QWidget& window = _host->Window();
    const QPoint at = element->mapTo(&window, element->rect().center());
    if (!window.rect().contains(at)) return Describe(element) + " lies outside the window";
    QWidget* hit = Element::PressTargetAt(&window, at);
    // A hit on the target itself or on anything inside it is good, as the press then reaches the
    // target. A hit elsewhere names the widget in the way.
    if (hit != target && !target->isAncestorOf(hit)) {
        return Describe(element) + " is covered by " + Describe(hit);
    }
    return std::nullopt;
}

::testing::AssertionResult AppDriver::Press(const Query& query, int64_t maxMs) {
    Element* found = nullptr;
    std::string why = "nothing matches";
    // A match inside the side bar first waits for the bar to return, on that wait's own time
    // limit, so the time given to this call is not used up by it.
    if (auto* bar = SideBar::Instance()) {
        for (auto* e : FindAll(query)) {
            if (!bar->isAncestorOf(e)) continue;
            auto back = WaitSideBarInPlace();
            if (!back) return back;
            break;
        }
    }
    // Searches anew on each frame, because screens may build or replace their elements while the
    // wait runs. The first match that can be pressed is taken, and a reason is kept for the
    // message if none can.
    auto ready = [&] {
        LayoutPanels();
        found = nullptr;
        auto all = FindAll(query);
        if (all.empty()) {
            why = "nothing matches";
            return false;
        }
        bool shownReason = false;
        for (auto* e : all) {
            auto reason = WhyNotPressable(Pressable(e));
            if (!reason) {
                found = e;
                return true;
            }
            // What keeps a shown match from the press says more than a hidden match does.
            const bool shown = IsShown(e);
            if (shown || !shownReason) why = *reason;
            shownReason = shownReason || shown;
        }
        return false;
    };
    auto waited = WaitUntil(ready, maxMs, "something to press with " + query.Describe());
    if (!waited) return waited << " (" << why << ")";
    // The element has just been found ready in this same frame, so the limit of 0 checks it once
    // more without waiting.
    return Press(found, 0);
}

Element* AppDriver::Pressable(Element* element) {
    // An icon button's caption sits beside its face: the face takes the press.
    for (QWidget* w = element; w; w = w->parentWidget()) {
        if (auto* button = dynamic_cast<ActionButton*>(w)) return button->InnerButton();
    }
    return element;
}

::testing::AssertionResult AppDriver::Press(Element* element, int64_t maxMs) {
    // Null is let through to the wait, which then fails with a readable reason instead of a crash.
    element = element ? Pressable(element) : nullptr;
    // The side bar is out of view while the intro clip plays (in real time, or until the
    // preview's own time-out on the fake clock): a press on it waits for its return.
    if (auto* bar = SideBar::Instance(); element && bar && bar->isAncestorOf(element)) {
        auto back = WaitSideBarInPlace();
        if (!back) return back;
    }
    std::optional<std::string> why;
    auto waited = WaitUntil(
        [&] {
            LayoutPanels();
            why = WhyNotPressable(element);
            return !why;
        },
        maxMs, "a press on " + (element ? Describe(element) : std::string("nothing")));
    // The reason can be read without a test here: the wait fails only after a last try that set
    // it.
    if (!waited) return waited << " (" << *why << ")";
    QWidget& window = _host->Window();
    // Worked out after the wait, since the element may have moved while the frames ran. The click
    // goes to the window and not to the widget, so Qt finds the receiver as it does for a real
    // mouse.
    const QPoint at = element->mapTo(&window, element->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    RunFrames(1);
    TakeUpEvents();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppDriver::TapScene(const std::string& nodeName, int64_t maxMs) {
    auto* view = platform::view3d::SceneView::Current();
    auto* node = view ? view->GetScene().Find(nodeName) : nullptr;
    if (!node) return ::testing::AssertionFailure() << "the 3D scene has no " << nodeName;
    return TapScene(node, maxMs);
}

::testing::AssertionResult AppDriver::TapScene(platform::scene3d::Node* node, int64_t maxMs) {
    using platform::scene3d::Node;
    if (!node) return ::testing::AssertionFailure() << "no node to tap";
    const std::string nodeName = node->Name().empty() ? std::string("the node") : node->Name();
    std::string why = "there is no 3D view";
    QPoint at;
    // The tap waits for a steady picture: last holds the node's point from the frame before, and
    // still counts the frames in a row in which it hardly moved.
    std::optional<QPoint> last;
    int still = 0;
    auto ready = [&] {
        auto* view = platform::view3d::SceneView::Current();
        if (!view) return false;
        if (!node->ActiveInHierarchy()) {
            why = "the stand shows no " + nodeName;
            return false;
        }
        const auto projected = ScreenPointOf(node);
        if (!projected) {
            why = nodeName + " is out of the camera's view";
            // Forgetting the last point makes the count start again when the node comes back into
            // view.
            last.reset();
            return false;
        }
        // (The view fills the window: its points are the window's.)
        const QPoint point = view->Widget()->mapFrom(&_host->Window(), *projected);
        // The camera's moves end before the tap.
        still = last && (*last - point).manhattanLength() <= 1 ? still + 1 : 0;
        last = point;
        // The first point has nothing to compare with and counts as 0, so it takes four frames
        // with steps of at most one pixel to get here. A larger step sets the count back to 0.
        if (still < 3) {
            why = "the camera is still moving";
            return false;
        }
        auto hit = view->Pick(QPointF(point), 100.0f);
        // Meeting nothing is accepted, as then nothing stands in front of the node. Otherwise the
        // hit node's parents are climbed, so a hit on a part of the wanted node counts as the node
        // itself.
        bool meets = !hit || !hit->HitNode;
        for (Node* n = hit ? hit->HitNode : nullptr; n; n = n->Parent()) meets = meets || n == node;
        if (!meets) {
            why = nodeName + " is hidden behind " + (hit && hit->HitNode ? hit->HitNode->Name() : std::string("nothing"));
            return false;
        }
        QWidget& window = _host->Window();
        at = view->Widget()->mapTo(&window, point);
        // The 3D scene can be clear while a widget of the interface lies over the view, so the
        // window is asked as well where a press at this point would go.
        if (!platform::view3d::SceneView::PressReachesView(window, *view->Widget(), at)) {
            QWidget* over = Element::PressTargetAt(&window, at);
            why = nodeName + " is covered by " + Describe(over);
            return false;
        }
        return true;
    };
    auto waited = WaitUntil(ready, maxMs, "a tap on " + nodeName);
    if (!waited) return waited << " (" << why << ")";
    QTest::mouseClick(_host->Window().windowHandle(), Qt::LeftButton, {}, at);
    RunFrames(2);
    TakeUpEvents();
    return ::testing::AssertionSuccess();
}

std::optional<QPoint> AppDriver::ScreenPointOf(platform::scene3d::Node* node) {
    auto* view = platform::view3d::SceneView::Current();
    // No value stands for a node that cannot be pointed at: no view or camera, an inactive node,
    // or a place outside the picture.
    if (!view || !node || !node->ActiveInHierarchy()) return std::nullopt;
    auto& scene = view->GetScene();
    auto* camera = scene.MainCamera();
    if (!camera) return std::nullopt;
    const auto p = camera->WorldToScreenPoint(node->WorldPosition(), scene.ViewportSize());
    // A depth of zero or less means a point behind the camera, whose projected x and y say nothing
    // about where it is seen.
    if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x >= scene.ViewportSize().x || p.y >= scene.ViewportSize().y) return std::nullopt;
    const QPoint point(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    return view->Widget()->mapTo(&_host->Window(), point);
}

::testing::AssertionResult AppDriver::Drag(QPoint from, const std::vector<QPoint>& through, int framesPerPoint) {
    QWindow* window = _host->Window().windowHandle();
    // A widget has no native window until it is shown, and the mouse events are sent to that one.
    if (!window) return ::testing::AssertionFailure() << "the window is not shown";
    if (through.empty()) return ::testing::AssertionFailure() << "a drag needs somewhere to go";
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Frames run after the press and after each move, so that the scene sees every position on the
    // way and not just the last. The button is released where the last move ended.
    RunFrames(framesPerPoint);
    for (const QPoint& p : through) {
        QTest::mouseMove(window, p);
        RunFrames(framesPerPoint);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, through.back());
    RunFrames(2);
    TakeUpEvents();
    return ::testing::AssertionSuccess();
}

Element* AppDriver::VisibleKeypad() {
    // Every keypad lays out the same keys: the one whose confirm key is shown is the one in use.
    for (auto* confirm : FindAll(ByName("Confirm"))) {
        if (!IsShown(confirm)) continue;
        for (QWidget* w = confirm->parentWidget(); w; w = w->parentWidget()) {
            // Climbs from the confirm key to the nearest element that holds both the zero key and
            // the text field. That one is the whole keypad, in which the other keys can then be
            // looked up by name.
            if (auto* e = dynamic_cast<Element*>(w); e && e->Q("Num0") && e->Q("TextField")) return e;
        }
    }
    return nullptr;
}

::testing::AssertionResult AppDriver::Type(const QString& text, bool confirm) {
    Element* pad = nullptr;
    auto shown = WaitUntil(
        [&] {
            LayoutPanels();
            pad = VisibleKeypad();
            return pad != nullptr;
        },
        3000, "a keypad to type \"" + text.toStdString() + "\" on");
    if (!shown) return shown;
    // Each key goes through Press, so a covered or disabled key stops the typing with a reason
    // instead of silently dropping a digit.
    auto key = [&](const QString& name) -> ::testing::AssertionResult {
        auto* k = pad->Q(name);
        if (!k) return ::testing::AssertionFailure() << "the keypad has no key " << name.toStdString();
        return Press(k);
    };
    // Clears what the field held before, so the text is entered whole: "-12.5" presses Cancel,
    // Sign, Num1, Num2, Point, Num5 and then Confirm if asked. A character without a key fails
    // only when it is reached, with the earlier ones already typed.
    auto cleared = key("Cancel");
    if (!cleared) return cleared;
    for (QChar c : text) {
        QString name;
        if (c.isDigit()) {
            name = QString("Num%1").arg(c);
        } else if (c == '.' || c == ',') {
            name = "Point";
        } else if (c == '-') {
            name = "Sign";
        } else {
            return ::testing::AssertionFailure() << "no key types '" << QString(c).toStdString() << "'";
        }
        auto typed = key(name);
        if (!typed) return typed;
    }
    if (!confirm) return ::testing::AssertionSuccess();
    return key("Confirm");
}

::testing::AssertionResult AppDriver::ScrollToEnd(Element* element) {
    if (!element) return ::testing::AssertionFailure() << "nothing to scroll";
    QAbstractScrollArea* area = nullptr;
    // The element may be a scroll view itself or merely contain one; the search below it is for
    // the second case.
    if (auto* view = dynamic_cast<platform::ui::ScrollView*>(element)) area = view->Area();
    if (!area) area = element->findChild<QAbstractScrollArea*>();
    if (!area) return ::testing::AssertionFailure() << Describe(element) << " does not scroll";
    // The bar's range follows from the size of the content, so layout and events come first. Read
    // too early, the maximum could still be that of an older layout and the text would stop short
    // of its end.
    LayoutPanels();
    TakeUpEvents();
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    RunFrames(2);
    return ::testing::AssertionSuccess();
}

QString AppDriver::PictureDir() {
    const char* dir = std::getenv("AO_JOURNEY_DIR");
    // A variable set to nothing counts as not set. Shoot then saves no file and just returns the
    // picture.
    return dir && *dir ? QString::fromLocal8Bit(dir) : QString();
}

QImage AppDriver::Shoot(const QString& name) {
    // The picture is drawn by asking the widgets directly, so it can be taken while HoldPaints
    // keeps the window's own paints back.
    LayoutPanels();
    // Pushes to the 3D view are queued after the frame that made them; a few rounds let them and
    // the repaints land.
    for (int i = 0; i < 3; ++i) {
        RunFrames(1);
        TakeUpEvents();
    }
    // A widget drawn off the backing store takes the 3D view's framebuffer, so the picture does
    // not depend on the X server's screen size.
    QImage shot = _host->Window().grab().toImage();
    const QString dir = PictureDir();
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        shot.save(dir + "/" + name + ".png");
    }
    return shot;
}

void AppDriver::HoldPaints(bool hold) {
    // The filter is made on first use and kept, so holding and letting go act on the same pending
    // request. The member is filled nowhere else, which is what makes the cast below valid.
    if (!_paintHold) _paintHold = std::make_unique<PaintHold>(&_host->Window());
    static_cast<PaintHold*>(_paintHold.get())->Hold(hold);
}

double ProcessScale() { return ScaleOfProcess(); }

int RunAll(int argc, char** argv) {
    // These variables have to be set before the application object is made, as Qt reads them while
    // it starts. Without a display the offscreen platform is used.
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    if (const char* scale = std::getenv("AO_JOURNEY_SCALE"); scale && *scale) {
        ScaleOfProcess() = std::atof(scale);
        setenv("QT_SCALE_FACTOR", scale, 1);
    } else {
        unsetenv("QT_SCALE_FACTOR");
    }
    // The app's data folder (its pages, exports, settings) is the process's own: journeys run
    // side by side would otherwise write one another's files.
    QTemporaryDir data(QDir::temp().filePath("ao-journey-data-XXXXXX"));
    // The folder is declared before the application, so it outlives it and is removed from disk
    // only after the app has gone. If it could not be made, the variable is left as it was.
    if (data.isValid()) setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    platform::AppHost::InstallAppFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

::testing::AssertionResult AppDriver::DragHeadsBy(double delta, int steps, int framesPerStep) {
    auto* heads = HeadsView::Instance();
    if (!heads) return ::testing::AssertionFailure() << "no heads";
    auto* pivot = heads->HeadS();
    // The drag has to begin on a head that is really shown: the ProHeadS node when it is active,
    // otherwise the first child of the pivot.
    platform::scene3d::Node* head =
        heads->ProHeadS() && heads->ProHeadS()->ActiveInHierarchy() ? heads->ProHeadS() : pivot->Children().front().get();
    auto from = ScreenPointOf(head);
    auto centre = ScreenPointOf(pivot);
    if (!from || !centre) return ::testing::AssertionFailure() << "the heads are out of view";
    // At least 80 pixels from the centre, where one pixel is about 0.7 degrees. A smaller circle
    // would turn the rounding to whole pixels into a visible error of the angle.
    const double radius = std::max(80.0, std::hypot(from->x() - centre->x(), from->y() - centre->y()));
    const double start = DeviceUnits::Devices::Instance()->AOS().Angle();
    std::vector<QPoint> path;
    for (int step = 1; step <= steps; ++step) {
        // Angles start straight up and grow clockwise, as y points down on the screen. From 0 by
        // 90 in three steps gives 30, 60 and 90 degrees, and with a radius of 100 the last point
        // lies 100 pixels to the right of the centre. Each point is computed from the start, so
        // rounding does not add up.
        const double a = (start + delta * step / steps) * std::numbers::pi / 180.0;
        path.push_back(*centre + QPoint(static_cast<int>(std::lround(radius * std::sin(a))),
                                        static_cast<int>(std::lround(-radius * std::cos(a)))));
    }
    return Drag(*from, path, framesPerStep);
}

::testing::AssertionResult AppDriver::TurnUnitsTo(double degrees) {
    const double start = DeviceUnits::Devices::Instance()->AOS().Angle();
    // The remainder picks the shorter way round: from 350 to 10 the difference of -340 becomes
    // +20, dragged in eight steps of 2.5 degrees.
    if (auto r = DragHeadsBy(std::remainder(degrees - start, 360.0), 8, 3); !r) return r;
    // Compared around the circle too, so that 359 is 1 degree from 0 and not 359. Both units have
    // to come within 2 degrees, as the drag steers by the angle of one of them alone.
    auto near = [degrees](double angle) { return std::abs(std::remainder(angle - degrees, 360.0)) < 2.0; };
    return WaitUntil(
        [&] { return near(DeviceUnits::Devices::Instance()->AOS().Angle()) && near(DeviceUnits::Devices::Instance()->AOM().Angle()); },
        3000, "the units at " + std::to_string(degrees));
}

}  // namespace Journey
