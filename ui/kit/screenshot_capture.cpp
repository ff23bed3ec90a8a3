/*
 * Saves the app window as a PNG when a key is pressed or code asks for it. The event filter only
 * sets a flag, and the next frame consumes it and takes the picture, so the drawing happens
 * outside event delivery. Capturing renders the window into a larger image and writes it to a
 * folder that is prepared at start, or on the first capture if that comes earlier. Failures are
 * logged and give an empty result.
 */
#include "ui/kit/screenshot_capture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPainter>
#include <system_error>

#include "core/log.h"
#include "platform/qt/app_host.h"

namespace {
constexpr const char* LOG = "ui.kit.screenshots";
}

ScreenshotCapture::ScreenshotCapture() : ScreenshotCapture(Target{}) {}

ScreenshotCapture::ScreenshotCapture(Target target) : _target(std::move(target)) {
    // Each missing function gets its own default, so a caller may supply just one. The host is
    // looked up on every call, not here, and without a host the window is null.
    if (!_target.Window) _target.Window = [] { return platform::AppHost::Instance() ? &platform::AppHost::Instance()->Window() : nullptr; };
    if (!_target.DataPath) {
        _target.DataPath = [] {
            return platform::AppHost::Instance() ? platform::AppHost::Instance()->DataFolder() : std::filesystem::path();
        };
    }
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

ScreenshotCapture::~ScreenshotCapture() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void ScreenshotCapture::Begin() {
    screenshotPath = _target.DataPath() / folderName;
    std::error_code error;
    // An existing folder is no error. After a failure the path stays set, so later captures fail
    // at the save and not here.
    std::filesystem::create_directories(screenshotPath, error);
    if (error) Libraries::Log::Warning(LOG, "Cannot create " + screenshotPath.string() + ": " + error.message());
}

bool ScreenshotCapture::KeyboardAttached() {
    for (const auto* device : QInputDevice::devices()) {
        if (device->type() == QInputDevice::DeviceType::Keyboard) return true;
    }
    // Platforms that list no devices (offscreen, some desktops) still deliver key presses.
    return QInputDevice::devices().isEmpty();
}

bool ScreenshotCapture::eventFilter(QObject* watched, QEvent* event) {
    // A press reaches the filter once per receiving object; one per frame is enough.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat is skipped, so holding the key down gives one picture.
        if (!key->isAutoRepeat() && key->key() == screenshotKey) _keyPressedThisFrame = true;
    }
    return QObject::eventFilter(watched, event);
}

void ScreenshotCapture::Frame() {
    const bool pressed = _keyPressedThisFrame;
    // Cleared before the keyboard check, so a refused press is dropped and not kept for a later
    // frame.
    _keyPressedThisFrame = false;
    if (!pressed || !KeyboardAttached()) return;
    TakeScreenshotPublic();
}

int ScreenshotCapture::CountPngFiles(const std::filesystem::path& folder) {
    std::error_code error;
    int count = 0;
    // Looks at this folder only, not its subfolders. A missing folder counts as 0, and an error
    // ends the count early.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".png") ++count;
    }
    return count;
}

std::string ScreenshotCapture::FileName(const std::filesystem::path& folder, const QDateTime& localTime) {
    return std::to_string(CountPngFiles(folder)) + "_Screenshot_" +
           localTime.toString("yyyy-MM-dd_HH-mm-ss").toStdString() + ".png";
}

std::optional<std::filesystem::path> ScreenshotCapture::TakeScreenshotPublic() {
    if (screenshotPath.empty()) Begin();
    QWidget* window = _target.Window();
    if (!window) {
        Libraries::Log::Warning(LOG, "No window to capture");
        return std::nullopt;
    }
    const std::filesystem::path path = screenshotPath / FileName(screenshotPath, QDateTime::currentDateTime());
    const int factor = std::max(1, superSize);
    // With a factor of 2, an 800 by 600 window gives 1600 by 1200 pixels. The pixel ratio lets the
    // painter keep using window coordinates, so the render fills the whole image.
    QImage image(window->size() * factor, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(factor);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        window->render(&painter);
    }
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
        Libraries::Log::Warning(LOG, "Cannot write " + path.string());
        return std::nullopt;
    }
    Libraries::Log::Info(LOG, "Скриншот сохранен: " + path.string());
    Libraries::Log::Info(LOG, "📸 Скриншот сделан!");
    return path;
}

ScreenshotCapture& InstallScreenshotCapture(platform::scene::SceneObject& object) {
    return object.AddComponent<ScreenshotCapture>();
}
