#pragma once
// Pictures for the report page: a camera's view rendered off screen and saved as JPEG, and a
// strip of sprites merged side by side.
#include <QRect>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/task.h"
#include "platform/scene3d/camera_rig.h"

namespace platform::view3d {

class SceneView;

struct Images {
    // Renders the pose at width x height through the current view, crops (x and y count from
    // the picture's lower-left corner; none: the whole picture), waits for the next frame and
    // writes a JPEG of quality 90 off the main thread. Fails when nothing can be rendered or the
    // file cannot be written.
    static platform::Task<void> TakeScreenshotAndSave(scene3d::CameraPose screenshotCamera, std::string path, int width,
                                                      int height, std::optional<QRect> cropArea = std::nullopt,
                                                      SceneView* view = nullptr);
    static platform::Task<void> TakeScreenshotAndSave(const scene3d::VirtualCamera& screenshotCamera, std::string path,
                                                      int width, int height, std::optional<QRect> cropArea = std::nullopt,
                                                      SceneView* view = nullptr);

    // Side by side, left to right, each sprite at floor(size x scale) with its lower edge on the
    // strip's lower edge, over opaque white; JPEG of quality 75, written now. An empty list logs
    // "No sprites to merge!" and writes nothing; a write error throws.
    static void MergeAndSave(const std::vector<scene3d::Sprite>& spritesToMerge, const std::string& path, float scale);
};

}  // namespace platform::view3d
