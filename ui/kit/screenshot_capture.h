#pragma once
// A developer aid: a key on an attached keyboard (or a call) saves a PNG of the app's window at a
// multiple of its resolution into a folder of the data folder, named with a running number and
// the local time.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/scene.h"

class ScreenshotCapture : public QObject, public platform::scene::Component {
    Q_OBJECT
public:
    // The window to capture and the data folder; the app host's when not given.
    struct Target {
        std::function<QWidget*()> Window;
        std::function<std::filesystem::path()> DataPath;
    };

    ScreenshotCapture();
    explicit ScreenshotCapture(Target target);
    ~ScreenshotCapture() override;

    Qt::Key screenshotKey = Qt::Key_O;
    std::string folderName = "Screenshots";
    int superSize = 2;
    std::filesystem::path screenshotPath;

    // The path of the saved file, none when nothing could be captured.
    std::optional<std::filesystem::path> TakeScreenshotPublic();
    void SetScreenshotKey(Qt::Key newKey) { screenshotKey = newKey; }
    // Nothing on this platform.
    void OpenScreenshotFolder() {}

    // What Start and Update do.
    void Begin();
    void Frame();

    // "<n>_Screenshot_<yyyy-MM-dd_HH-mm-ss>.png", n being the PNG files already in the folder.
    static std::string FileName(const std::filesystem::path& folder, const QDateTime& localTime);
    static int CountPngFiles(const std::filesystem::path& folder);

protected:
    void Start() override { Begin(); }
    void Update() override { Frame(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool KeyboardAttached();

    Target _target;
    bool _keyPressedThisFrame = false;
};

// Adds the developer screenshots (the O key, twice the window's size) to a scene object.
ScreenshotCapture& InstallScreenshotCapture(platform::scene::SceneObject& object);
