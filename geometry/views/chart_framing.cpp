/*
 * Fit finds the framing by trial: it places the orbit camera at its rest angles, asks the marks
 * for their world points under that placement, has Project turn them into a pixel box, and
 * corrects distance and offset from where the box lies. The marks are asked again for each trial,
 * since their points may depend on the camera. The orbit itself is only read; the result goes back
 * to the caller.
 */
#include "geometry/views/chart_framing.h"

#include <algorithm>
#include <cmath>

namespace Geometry {

namespace s3 = platform::scene3d;

std::optional<ChartFraming::Box> ChartFraming::Project(const std::vector<s3::Vec3>& marks, const s3::CameraPlacement& camera,
                                                       float fieldOfView, s3::Vec2 viewport) {
    // No marks and a mark too close to the camera both give no box, which Fit takes as a sign to
    // back off.
    if (marks.empty()) return std::nullopt;
    const s3::Quat inverse = camera.Rotation.Conjugate();
    const float tanHalf = std::tan(fieldOfView * s3::DEG2RAD * 0.5f);
    const float aspect = viewport.x / viewport.y;
    // The edges start inside out, so the first mark sets all four.
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const s3::Vec3& m : marks) {
        const s3::Vec3 c = inverse * (m - camera.Position);
        // The camera looks along its own negative z, so points in front of it have a positive
        // depth.
        const float depth = -c.z;
        if (depth <= 1e-3f) return std::nullopt;
        const float x = (c.x / (depth * tanHalf * aspect) + 1) * 0.5f * viewport.x;
        // Pixel y grows downwards while camera y grows upwards, hence the minus. A point on the
        // view axis lands in the middle of the viewport.
        const float y = (1 - c.y / (depth * tanHalf)) * 0.5f * viewport.y;
        box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x), std::max(box.Bottom, y)};
    }
    return box;
}

s3::OrbitCamera::Framing ChartFraming::Fit(const s3::OrbitCamera& orbit, ViewArea area, const FrameMarks& marks) {
    s3::OrbitCamera::Framing framing{orbit.RestDistance(), orbit.ViewOffset()};
    if (!marks) return framing;
    // As the orbit places its camera: the scene's viewport (the fallback shape where it has none).
    s3::Vec2 viewport = area.Viewport;
    if (viewport.x < 1 || viewport.y < 1) viewport = {1280, 800};
    // A free part 100 px wide leaves 100 - 32 = 68 px, under the 80 needed, so the whole view is
    // used.
    if (area.Width() - 2 * MARGIN_PX < MIN_AREA_PX || area.Height() - 2 * MARGIN_PX < MIN_AREA_PX) area = ViewArea::Whole(viewport);
    const float left = area.Left + MARGIN_PX, right = area.Right - MARGIN_PX;
    const float top = area.Top + MARGIN_PX, bottom = area.Bottom - MARGIN_PX;
    const float fov = orbit.GetCamera() ? orbit.GetCamera()->GetLens().FieldOfView : 40.0f;
    const s3::Vec3 rest = orbit.InitialRotation();
    auto box = [&](float distance, s3::Vec2 offset) {
        const s3::CameraPlacement camera = orbit.PlacementFor(rest.x, rest.y, distance, offset);
        return Project(marks(camera), camera, fov, viewport);
    };

    // The steps below only multiply the distance, so it must not start at zero.
    float distance = std::max(framing.Distance, 0.05f);
    // The pivot at the free part's centre to begin with.
    s3::Vec2 offset{((left + right) * 0.5f / viewport.x) * 2 - 1, 1 - ((top + bottom) * 0.5f / viewport.y) * 2};
    // The projected size goes nearly as one over the distance, the centre with the offset.
    for (int i = 0; i < 16; ++i) {
        const auto b = box(distance, offset);
        if (!b) {
            distance *= 1.5f;
            continue;
        }
        // The tighter direction decides: a box 1.25 times too wide gives k = 1.25 and a distance
        // 1.25 times as long.
        const float k = std::max((b->Right - b->Left) / (right - left), (b->Bottom - b->Top) / (bottom - top));
        const float dx = (left + right) * 0.5f - (b->Left + b->Right) * 0.5f;
        const float dy = (top + bottom) * 0.5f - (b->Top + b->Bottom) * 0.5f;
        // The offset runs from -1 to 1 across the view, so 64 px of 1280 is a step of 0.1.
        offset = {offset.x + dx / viewport.x * 2, offset.y - dy / viewport.y * 2};
        if (k > 0) distance *= std::clamp(k, 0.5f, 2.0f);
        if (std::abs(k - 1) < 0.002f && std::abs(dx) < 0.5f && std::abs(dy) < 0.5f) break;
    }
    // What the near-linear steps leave over: a little farther until the box is inside.
    for (int i = 0; i < 80; ++i) {
        const auto b = box(distance, offset);
        if (b && b->Left >= left - 0.5f && b->Right <= right + 0.5f && b->Top >= top - 0.5f && b->Bottom <= bottom + 0.5f) break;
        // At most 80 steps of one percent, about 2.2 times the distance; the offset stays as
        // found.
        distance *= 1.01f;
    }
    return {distance, offset};
}

}  // namespace Geometry
