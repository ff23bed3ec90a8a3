#pragma once
// Frames a result chart in the part of the 3D view that the screen's panels leave free: the rest
// distance and the view offset of its orbit camera at which the chart's marks (its box, its labels
// as placed for that camera) fill that part, less a margin, centred in it.
#include <functional>
#include <optional>
#include <vector>

#include "platform/scene3d/orbit_camera.h"

namespace Geometry {

// A part of the view in view pixels (from its top-left corner), with the view's size.
struct ViewArea {
    platform::scene3d::Vec2 Viewport;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;

    static ViewArea Whole(platform::scene3d::Vec2 viewport) { return {viewport, 0, 0, viewport.x, viewport.y}; }
    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    bool operator==(const ViewArea&) const = default;
};

// The world points a camera placed so must keep in view.
using FrameMarks = std::function<std::vector<platform::scene3d::Vec3>(const platform::scene3d::CameraPlacement&)>;

struct ChartFraming {
    // Between the marks and the free part's edges, in view pixels.
    static constexpr float MARGIN_PX = 16.0f;
    // A free part narrower or lower than this (less the margins) is no place for a chart: the
    // whole view is used instead.
    static constexpr float MIN_AREA_PX = 80.0f;

    // The framing at the orbit's rest angles: the marks' projected box inside the area less the
    // margin, as large as it fits and centred in it. Without marks the orbit keeps its distance.
    static platform::scene3d::OrbitCamera::Framing Fit(const platform::scene3d::OrbitCamera& orbit, ViewArea area,
                                                       const FrameMarks& marks);
    // The marks' box in view pixels for that placement (none when a mark lies behind the camera).
    struct Box {
        float Left, Top, Right, Bottom;
    };
    static std::optional<Box> Project(const std::vector<platform::scene3d::Vec3>& marks,
                                      const platform::scene3d::CameraPlacement& camera, float fieldOfView,
                                      platform::scene3d::Vec2 viewport);
};

}  // namespace Geometry
