#pragma once
// What a user sees of a value axis through a camera: each active label's text box on screen (its
// node as placed, its text measured as the view draws it) and each active grid line's segment on
// screen; the faults are a line that runs through or within a gap of a label's box, and two
// labels' boxes that overlap.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/views/line_segment.h"
#include "geometry/views/result_y_axis_grid.h"

namespace GeometryTesting {

struct ScreenBox {
    float Left, Top, Right, Bottom;
    std::string Text;
};

// Label boxes in view pixels (labels that stand behind the camera are left out).
inline std::vector<ScreenBox> LabelBoxesOnScreen(const Geometry::ResultYAxisGrid& grid, const platform::scene3d::Camera& camera,
                                                 platform::scene3d::Vec2 viewport) {
    namespace s3 = platform::scene3d;
    std::vector<ScreenBox> boxes;
    for (const s3::TextLabel* label : grid.Labels()) {
        const s3::Node& node = label->GetNode();
        if (!node.ActiveInHierarchy()) continue;
        const s3::Vec2 text = Geometry::ResultYAxisGrid::TextBoxLines(label->Text(), label->Bold());
        const s3::Vec3 scale = node.LossyScale();
        const s3::Vec3 right = node.Right() * (0.5f * text.x * label->Size() * std::abs(scale.x));
        const s3::Vec3 up = node.Up() * (0.5f * text.y * label->Size() * std::abs(scale.y));
        ScreenBox box{1e9f, 1e9f, -1e9f, -1e9f, label->Text()};
        bool seen = true;
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                const s3::Vec3 p = camera.WorldToScreenPoint(node.WorldPosition() + right * sx + up * sy, viewport);
                if (p.z <= 0) seen = false;
                box = {std::min(box.Left, p.x), std::min(box.Top, p.y), std::max(box.Right, p.x), std::max(box.Bottom, p.y), box.Text};
            }
        }
        if (seen) boxes.push_back(box);
    }
    return boxes;
}

// Whether the segment a-b comes into the box grown by gap on every side (clipped as Liang and
// Barsky do).
inline bool SegmentMeetsBox(platform::scene3d::Vec2 a, platform::scene3d::Vec2 b, const ScreenBox& box, float gap) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    float t0 = 0, t1 = 1;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - (box.Left - gap), (box.Right + gap) - a.x, a.y - (box.Top - gap), (box.Bottom + gap) - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

inline std::vector<std::string> AxisLabelFaults(const Geometry::ResultYAxisGrid& grid, const platform::scene3d::Camera& camera,
                                                platform::scene3d::Vec2 viewport, float gapPx = 1.0f) {
    namespace s3 = platform::scene3d;
    std::vector<std::string> faults;
    const std::vector<ScreenBox> boxes = LabelBoxesOnScreen(grid, camera, viewport);
    auto describe = [](const ScreenBox& b) {
        return "\"" + b.Text + "\" at " + std::to_string(int(b.Left)) + "," + std::to_string(int(b.Top)) + ".." +
               std::to_string(int(b.Right)) + "," + std::to_string(int(b.Bottom));
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const ScreenBox &a = boxes[i], &b = boxes[j];
            if (a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
                faults.push_back("labels " + describe(a) + " and " + describe(b) + " overlap");
        }
    }
    const s3::Node* root = grid.LineRoot();
    for (size_t n = 0; n < grid.Lines().size(); ++n) {
        const s3::Node& line = *grid.Lines()[n];
        if (!line.ActiveInHierarchy() || !root) continue;
        const auto [from, to] = Geometry::LineEnds(line);
        const s3::Vec3 a = camera.WorldToScreenPoint(root->TransformPoint(from), viewport);
        const s3::Vec3 b = camera.WorldToScreenPoint(root->TransformPoint(to), viewport);
        if (a.z <= 0 || b.z <= 0) continue;
        for (const ScreenBox& box : boxes) {
            if (SegmentMeetsBox({a.x, a.y}, {b.x, b.y}, box, gapPx))
                faults.push_back("grid line " + std::to_string(n) + " runs through the label " + describe(box));
        }
    }
    return faults;
}

}  // namespace GeometryTesting
