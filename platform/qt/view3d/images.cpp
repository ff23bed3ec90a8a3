/*
 * Renders camera views to JPEG files and joins sprites into one strip image. A screenshot passes
 * through a SceneView, is cropped in memory, and is encoded on a worker after the next frame, so
 * the caller's thread does not wait for the disk. The sprite strip is painted and saved
 * synchronously. Failures to render or write are thrown, and inside the coroutine they reach
 * whoever awaits the task.
 */
#include "platform/qt/view3d/images.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <stdexcept>

#include "platform/core/awaitables.h"
#include "platform/core/log.h"
#include "platform/qt/view3d/scene_view.h"

namespace platform::view3d {

namespace {
constexpr const char* LOG = "platform.view3d.images";

// QImage opens resources by their colon path, not by URL: "qrc:/a.png" becomes ":/a.png". Other
// paths pass unchanged.
QString ImagePath(const std::string& image) {
    const QString s = QString::fromStdString(image);
    if (s.startsWith("qrc:")) return s.mid(3);
    return s;
}
}  // namespace

platform::Task<void> Images::TakeScreenshotAndSave(const scene3d::VirtualCamera& cam, std::string path, int width,
                                                   int height, std::optional<QRect> cropArea, SceneView* view) {
    // This overload is no coroutine: the pose is taken before the task is made, so cam need not
    // outlive the call.
    return TakeScreenshotAndSave(scene3d::CameraRig::PoseOf(cam), std::move(path), width, height, cropArea, view);
}

platform::Task<void> Images::TakeScreenshotAndSave(scene3d::CameraPose pose, std::string path, int width, int height,
                                                   std::optional<QRect> cropArea, SceneView* view) {
    if (!view) view = SceneView::Current();
    if (!view) throw std::runtime_error("no 3D view to take a picture with");
    const QRect crop = cropArea.value_or(QRect(0, 0, width, height));
    QImage rendered = view->Render(pose, QSize(width, height));
    if (rendered.isNull()) throw std::runtime_error("the 3D view cannot render a picture");
    // The crop's y counts from the lower edge.
    const QRect fromTop(crop.x(), height - crop.y() - crop.height(), crop.width(), crop.height());
    // With height 600, a crop at y 100 and 200 high starts at row 300 from the top. The shared
    // pointer keeps the pixels alive for the worker.
    auto image = std::make_shared<QImage>(rendered.copy(fromTop).convertToFormat(QImage::Format_RGB888));
    // Frees the full-size picture before the coroutine suspends.
    rendered = QImage();
    co_await platform::NextFrame();
    // Named before the await: g++ 12 destroys temporaries inside a co_await expression twice.
    const QString file = QString::fromStdString(path);
    auto write = platform::RunOnWorker([image, file] { return image->save(file, "JPG", 90); });
    const bool ok = co_await write;
    if (!ok) throw std::runtime_error("cannot write " + path);
}

void Images::MergeAndSave(const std::vector<scene3d::Sprite>& sprites, const std::string& path, float scale) {
    if (sprites.empty()) {
        Log::Error(LOG, "No sprites to merge!");
        return;
    }
    int width = 0, height = 0;
    for (auto& s : sprites) {
        // Floored per sprite exactly as in the drawing loop, so the slots add up to the strip's
        // width.
        width += static_cast<int>(std::floor(s.Width * scale));
        height = std::max(height, static_cast<int>(std::floor(s.Height * scale)));
    }
    // A QImage with a zero side is null and cannot be painted on, hence at least 1 x 1.
    QImage strip(std::max(1, width), std::max(1, height), QImage::Format_RGBA8888);
    strip.fill(Qt::white);
    {
        // The painter must be gone before the strip is saved, which is what the inner scope
        // ensures.
        QPainter p(&strip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        int x = 0;
        for (auto& s : sprites) {
            const int w = static_cast<int>(std::floor(s.Width * scale));
            const int h = static_cast<int>(std::floor(s.Height * scale));
            QImage source(ImagePath(s.Image));
            // An unreadable image leaves its slot white; x still advances, so later sprites keep
            // their places.
            if (source.isNull()) Log::Warning(LOG, "cannot read " + s.Image);
            else p.drawImage(QRect(x, height - h, w, h), source, QRect(s.RectX, s.RectY, s.Width, s.Height));
            x += w;
        }
    }
    if (!strip.save(QString::fromStdString(path), "JPG", 75)) throw std::runtime_error("cannot write " + path);
}

}  // namespace platform::view3d
