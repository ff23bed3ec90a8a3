#pragma once
// The application host: the Qt application's one window, the frame loop ticked by a precise
// timer (60 frames per second unless told otherwise, and not at all while nothing is due: the
// timer sleeps until the next due delay, a post, input or new work), the scene manager, the UI surface the
// documents show on, and the platform facts the app asks for (version, system language, data
// folder). It needs a QApplication to exist.
#include <QElapsedTimer>
#include <QFont>
#include <QStringList>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/frame_loop.h"
#include "platform/core/frame_pacing.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"

namespace platform {

class ScreenAwake;

class AppHost : public QObject, public ui::UiSurface {
    Q_OBJECT
public:
    static constexpr int DEFAULT_FRAME_RATE = 60;

    AppHost();
    // A host whose frames someone else ticks (a test's fake clock): it takes that loop as the
    // current one, runs no frame timer and never ticks on its own.
    explicit AppHost(FrameLoop& externalLoop);
    ~AppHost() override;

    // The running host (a thin accessor; null when none exists).
    static AppHost* Instance();

    FrameLoop& Loop() { return *_loop; }
    scene::SceneManager& Scenes() { return *_scenes; }
    QWidget& Window() { return *_window; }

    // The app's one sans-serif family for Latin and Cyrillic, followed by the CJK families that
    // give Korean and Chinese their glyphs; also the substitutes of that family, for fonts made
    // by name. Sets it as the application font (needs the QApplication) and returns it.
    static QFont InstallAppFont();
    static const QStringList& AppFontFamilies();

    static std::string Version();
    // Two-letter code of the system's language ("en", "de").
    static std::string SystemLanguage();
    const std::filesystem::path& DataFolder() const { return _dataFolder; }

    void SetTargetFrameRate(int fps);
    int TargetFrameRate() const { return _fps; }
    // Ticks the frame loop now and plans the next tick (the frame timer calls it).
    void RunFrame();
    // The frame timer as planned after the last frame or wake-up.
    FrameTimerPlan FrameTimer() const;
    // Widgets draw without a swap chain: there is no vertical sync to switch; the value is kept.
    void SetVSyncCount(int count) { _vsync = count; }
    int VSyncCount() const { return _vsync; }
    // Asks the desktop not to blank the screen while the app runs (where the desktop offers it).
    // Returns at once; KeepsScreenAwake says whether the desktop has granted it.
    void SetKeepScreenAwake(bool awake);
    bool KeepsScreenAwake() const;

    // Raised when the user closes the window; a handler decides when to Quit(). Without handlers
    // the app quits at once, and a second close request always quits.
    platform::Event<>& QuitRequested() { return _quitRequested; }
    void Quit();

    // Shows the window and runs the event loop until Quit(). From then on the frame loop's first
    // frame is the first picture of the window on screen with a scene loaded (before, every tick
    // counts as one).
    int Run();
    // Raised once, after the first picture of the window has been handed to the screen (with or
    // without a scene: one loaded after it comes into a later picture).
    platform::Event<>& FirstFrameShown() { return _firstFrameShown; }

    void AttachPanel(ui::Panel* panel, int sortOrder) override;
    void DetachPanel(ui::Panel* panel) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutPanels();
    int FrameMs() const { return std::max(1, 1000 / _fps); }
    void ApplyFramePlan(FrameTimerPlan plan);
    // New work between frames: tick from the next frame on (on the GUI thread).
    void WakeUp();
    void Construct();

    FrameLoop _ownLoop;
    FrameLoop* _loop = &_ownLoop;
    bool _externalLoop = false;
    std::unique_ptr<ScopedFrameLoop> _current;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<scene::SceneManager> _scenes;
    QTimer _timer;
    std::atomic<bool> _wakeQueued{false};
    bool _quitting = false;
    QElapsedTimer _clock;
    std::filesystem::path _dataFolder;
    platform::Event<> _quitRequested;
    platform::Event<> _firstFrameShown;
    bool _firstPaintSeen = false;
    bool _scenePaintSeen = false;
    int _closeRequests = 0;
    int _fps = DEFAULT_FRAME_RATE;
    int _vsync = 0;
    std::unique_ptr<ScreenAwake> _screenAwake;
    ui::UiSurface* _previousSurface = nullptr;
    struct Slot {
        ui::Panel* Panel;
        int SortOrder;
    };
    std::vector<Slot> _panels;
};

}  // namespace platform
