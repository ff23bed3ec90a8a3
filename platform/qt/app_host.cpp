#include "platform/qt/app_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>

#include "core/app_paths.h"
#include "platform/core/log.h"
#include "platform/qt/panel.h"
#include "platform/qt/qt_log_sink.h"
#include "platform/qt/screen_awake.h"

#ifndef AO_APP_VERSION
#define AO_APP_VERSION "0.0.0"
#endif

namespace platform {

namespace {
AppHost*& CurrentHost() {
    static AppHost* host = nullptr;
    return host;
}
constexpr const char* LOG = "platform.qt.host";
}  // namespace

const QStringList& AppHost::AppFontFamilies() {
    // Han characters take their shapes from the first CJK family that has them: simplified
    // Chinese ones for the Chinese texts (left to the system, they came out in the Japanese
    // forms); Hangul is the same in both.
    static const QStringList families = {"DejaVu Sans", "Noto Sans CJK SC", "Noto Sans CJK KR"};
    return families;
}

QFont AppHost::InstallAppFont() {
    const QStringList& families = AppFontFamilies();
    QFont::insertSubstitutions(families.front(), families.mid(1));
    QFont font(families.front());
    font.setFamilies(families);
    QApplication::setFont(font);
    return font;
}

AppHost::AppHost() : _window(std::make_unique<QWidget>()) { Construct(); }

AppHost::AppHost(FrameLoop& externalLoop) : _loop(&externalLoop), _externalLoop(true), _window(std::make_unique<QWidget>()) {
    Construct();
}

void AppHost::Construct() {
    // Scenes subscribe to the loop that is current when they are made: it must be this one.
    _current = std::make_unique<ScopedFrameLoop>(*_loop);
    CurrentHost() = this;
    InstallQtLogSink();
    // Colours and fonts set by a sheet reach the children, as in CSS.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);

    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    _dataFolder = data.toStdString();
    Libraries::AppPaths::SetDataFolder(_dataFolder);

    _window->setWindowTitle(QCoreApplication::applicationName());
    _window->setObjectName("app-window");
    _window->setStyleSheet("#app-window { background: #121212; }");
    _window->resize(1280, 800);
    _window->installEventFilter(this);

    _scenes = std::make_unique<scene::SceneManager>();
    _previousSurface = ui::UiSurface::SetCurrent(this);

    _clock.start();
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, [this] { RunFrame(); });
    if (_externalLoop) {
        Log::Info(LOG, "version " + Version() + ", frames ticked from outside, data folder " + data.toStdString());
        return;
    }
    _loop->SetStartTime(0);
    _loop->SetWakeHandler([this] {
        if (QThread::currentThread() == thread()) {
            WakeUp();
        } else if (!_wakeQueued.exchange(true)) {
            QMetaObject::invokeMethod(this, [this] {
                _wakeQueued = false;
                WakeUp();
            }, Qt::QueuedConnection);
        }
    });
    // Input and window changes may start work that a frame has to take up.
    qApp->installEventFilter(this);
    SetTargetFrameRate(DEFAULT_FRAME_RATE);
    Log::Info(LOG, "version " + Version() + ", language " + SystemLanguage() + ", data folder " + data.toStdString());
}

AppHost::~AppHost() {
    _quitting = true;
    if (!_externalLoop) _loop->SetWakeHandler(nullptr);
    qApp->removeEventFilter(this);
    _timer.stop();
    SetKeepScreenAwake(false);
    // Scenes go before the window and the loop they use.
    _scenes.reset();
    ui::UiSurface::SetCurrent(_previousSurface);
    _window.reset();
    RemoveQtLogSink();
    if (CurrentHost() == this) CurrentHost() = nullptr;
    _current.reset();
}

AppHost* AppHost::Instance() { return CurrentHost(); }

std::string AppHost::Version() {
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? std::string(AO_APP_VERSION) : v.toStdString();
}

std::string AppHost::SystemLanguage() { return QLocale::system().name().left(2).toStdString(); }

void AppHost::SetTargetFrameRate(int fps) {
    _fps = std::clamp(fps, 1, 240);
    // 60 fps is a 16 ms timer (the frame loop reads the real clock, so drift does not add up).
    ApplyFramePlan({FrameTimerPlan::Kind::EveryFrame, FrameMs()});
}

void AppHost::RunFrame() {
    if (_externalLoop) return;
    _loop->Tick(_clock.elapsed());
    if (_quitting) return;
    ApplyFramePlan(PlanFrameTimer(_loop->NextTick(), _clock.elapsed(), FrameMs()));
}

FrameTimerPlan AppHost::FrameTimer() const {
    if (!_timer.isActive()) return {FrameTimerPlan::Kind::Stop, 0};
    return {_timer.isSingleShot() ? FrameTimerPlan::Kind::Once : FrameTimerPlan::Kind::EveryFrame, _timer.interval()};
}

void AppHost::ApplyFramePlan(FrameTimerPlan plan) {
    if (_quitting || _externalLoop) return;
    switch (plan.kind) {
        case FrameTimerPlan::Kind::EveryFrame:
            // A running frame timer keeps its phase.
            if (_timer.isActive() && !_timer.isSingleShot() && _timer.interval() == plan.intervalMs) return;
            _timer.setSingleShot(false);
            _timer.start(plan.intervalMs);
            break;
        case FrameTimerPlan::Kind::Once:
            _timer.setSingleShot(true);
            _timer.start(plan.intervalMs);
            break;
        case FrameTimerPlan::Kind::Stop: _timer.stop(); break;
    }
}

void AppHost::WakeUp() { ApplyFramePlan({FrameTimerPlan::Kind::EveryFrame, FrameMs()}); }

void AppHost::SetKeepScreenAwake(bool awake) {
    // The desktop is asked off the main thread: finding the session bus can take long.
    if (!_screenAwake) {
        if (!awake) return;
        _screenAwake = std::make_unique<ScreenAwake>();
    }
    _screenAwake->SetKeepAwake(awake);
}

bool AppHost::KeepsScreenAwake() const { return _screenAwake && _screenAwake->Held(); }

void AppHost::Quit() {
    _quitting = true;
    _timer.stop();
    QCoreApplication::quit();
}

int AppHost::Run() {
    _loop->SetHostShowsFrames(true);
    _window->show();
    LayoutPanels();
    return QApplication::exec();
}

bool AppHost::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverMove:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
        case QEvent::Expose: WakeUp(); break;
        case QEvent::Paint:
            // The window's widgets paint into its backing store, which goes to the screen once
            // they are done: the queued calls run after that.
            if ((!_firstPaintSeen || !_scenePaintSeen) && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == _window.get()) {
                if (!_firstPaintSeen) {
                    _firstPaintSeen = true;
                    QMetaObject::invokeMethod(this, [this] { _firstFrameShown.Invoke(); }, Qt::QueuedConnection);
                }
                // What waits for the first frame waits for the first picture of a scene: a window
                // shown before its scene is loaded has only its background in its first one.
                if (!_scenePaintSeen && !_scenes->ActiveSceneName().empty()) {
                    _scenePaintSeen = true;
                    QMetaObject::invokeMethod(this, [this] { _loop->FrameShown(); }, Qt::QueuedConnection);
                }
            }
            break;
        default: break;
    }
    if (watched == _window.get()) {
        if (event->type() == QEvent::Close) {
            ++_closeRequests;
            // Quit() closes the windows itself: that close must go through, or the quit is
            // cancelled while the frames that a shut-down would need have stopped.
            if (_quitting) return false;
            if (_quitRequested.Count() == 0 || _closeRequests > 1) {
                Quit();
                return false;
            }
            event->ignore();
            _quitRequested.Invoke();
            return true;
        }
        if (event->type() == QEvent::Resize) LayoutPanels();
    }
    return QObject::eventFilter(watched, event);
}

void AppHost::AttachPanel(ui::Panel* panel, int sortOrder) {
    DetachPanel(panel);
    _panels.push_back({panel, sortOrder});
    std::stable_sort(_panels.begin(), _panels.end(), [](const Slot& a, const Slot& b) { return a.SortOrder < b.SortOrder; });
    panel->setParent(_window.get());
    LayoutPanels();
    panel->show();
    for (auto& s : _panels) s.Panel->raise();
}

void AppHost::DetachPanel(ui::Panel* panel) {
    auto it = std::find_if(_panels.begin(), _panels.end(), [panel](const Slot& s) { return s.Panel == panel; });
    if (it == _panels.end()) return;
    _panels.erase(it);
    panel->hide();
    panel->setParent(nullptr);
}

void AppHost::LayoutPanels() {
    for (auto& s : _panels) s.Panel->setGeometry(_window->rect());
}

}  // namespace platform
