#include "screens/stand/field_framing.h"

#include <algorithm>
#include <cmath>

namespace Stand {

namespace s3 = platform::scene3d;

std::optional<FieldFraming::Projection> FieldFraming::Project(const PlateMark& plate, const CameraLook& camera, s3::Vec2 viewport) {
    const s3::Quat inverse = camera.Rotation.Conjugate();
    const float tanHalf = std::tan(camera.FieldOfView * s3::DEG2RAD * 0.5f);
    const float aspect = viewport.x / viewport.y;
    ViewRect box{1e9f, 1e9f, -1e9f, -1e9f};
    int behind = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const s3::Vec3 p = plate.Centre + plate.HalfRight * (corner & 1 ? 1.0f : -1.0f) + plate.HalfUp * (corner & 2 ? 1.0f : -1.0f);
        const s3::Vec3 c = inverse * (p - camera.Position);
        const float depth = -c.z;
        if (depth <= 1e-3f) {
            ++behind;
            continue;
        }
        const float x = (c.x / (depth * tanHalf * aspect) + 1) * 0.5f * viewport.x;
        const float y = (1 - c.y / (depth * tanHalf)) * 0.5f * viewport.y;
        box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x), std::max(box.Bottom, y)};
    }
    if (behind == 4) return Projection{true, {}};
    if (behind > 0) return std::nullopt;
    return Projection{false, box};
}

namespace {

// A world box's outline in view pixels; none when part of it lies behind the camera.
std::optional<ViewRect> Outline(const s3::Bounds& box, const CameraLook& camera, s3::Vec2 viewport) {
    const s3::Vec3 lo = box.Min(), hi = box.Max();
    ViewRect out{1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner) {
        const s3::Vec3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        // A point plate with no extent projects that one point.
        const auto seen = FieldFraming::Project({p, {}, {}, false}, camera, viewport);
        if (!seen || seen->Behind) return std::nullopt;
        out = {std::min(out.Left, seen->Box.Left), std::min(out.Top, seen->Box.Top), std::max(out.Right, seen->Box.Right),
               std::max(out.Bottom, seen->Box.Bottom)};
    }
    return out;
}

// One place of the search: a slide of whole grid steps across and up and of whole steps back.
struct SlideStep {
    float Cost;
    int Column, Row, Back;
};

// Every place in reach, nearest first. The order depends on the view's size alone, and the panels
// move every frame while a keypad slides in: sorted once per size, not once per fit.
const std::vector<SlideStep>& SlidesNearestFirst(s3::Vec2 viewport) {
    thread_local s3::Vec2 sortedFor{-1, -1};
    thread_local std::vector<SlideStep> candidates;
    if (sortedFor.x == viewport.x && sortedFor.y == viewport.y) return candidates;
    const float step = viewport.y / FieldFraming::GRID_ROWS;
    const int columns = static_cast<int>(std::ceil(viewport.x * 0.5f / step));
    const int rows = FieldFraming::GRID_ROWS / 2;
    // Backing off a twentieth weighs as much as sliding a tenth of the view's height: a slide keeps
    // the labels' size, a step back shrinks them.
    const float backWeight = 2.0f * viewport.y;
    constexpr int BACK_STEPS = FieldFraming::BACK_STEPS;
    candidates.clear();
    candidates.reserve(static_cast<size_t>((2 * columns + 1) * (2 * rows + 1) * (BACK_STEPS + 1)));
    for (int back = 0; back <= BACK_STEPS; ++back) {
        const float backShare = FieldFraming::MAX_BACK * back / BACK_STEPS;
        for (int row = -rows; row <= rows; ++row) {
            for (int column = -columns; column <= columns; ++column) {
                const float dx = column * step, dy = row * step, db = backShare * backWeight;
                candidates.push_back({dx * dx + dy * dy + db * db, column, row, back});
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const SlideStep& a, const SlideStep& b) { return a.Cost < b.Cost; });
    sortedFor = viewport;
    return candidates;
}

}  // namespace

bool FieldFraming::Clear(const std::vector<PlateMark>& plates, const std::vector<s3::Bounds>& keepClear, const CameraLook& camera,
                         const ViewCovers& covers, FramingDemands demands) {
    const ViewRect view{0, 0, covers.Viewport.x, covers.Viewport.y};
    const ViewRect inside = view.Grown(-MARGIN_PX);
    std::vector<ViewRect> keep;
    if (demands.KeepClear) {
        for (const s3::Bounds& box : keepClear) {
            if (auto outline = Outline(box, camera, covers.Viewport)) keep.push_back(*outline);
        }
    }
    for (const PlateMark& plate : plates) {
        const auto seen = Project(plate, camera, covers.Viewport);
        if (!seen) return false;
        const bool mustShow = demands.WantedShown && plate.Wanted;
        const ViewRect near = seen->Box.Grown(MARGIN_PX);
        auto overAHead = [&] { return std::any_of(keep.begin(), keep.end(), [&](const ViewRect& head) { return head.Meets(near); }); };
        if (seen->Behind || !seen->Box.Meets(view)) {
            // Out of the picture it shows nothing, but it stays off the heads as the view widens.
            if (mustShow || (!seen->Behind && overAHead())) return false;
            continue;
        }
        // A number cut at the view's edge reads as another number.
        if (!inside.Contains(seen->Box)) return false;
        bool hidden = false, touched = false;
        for (const ViewRect& panel : covers.Panels) {
            if (!panel.Meets(near)) continue;
            touched = true;
            if (panel.Contains(seen->Box)) hidden = true;
        }
        // Half under a panel is a number cut short too; wholly under one it is not seen at all.
        if (touched && (!hidden || mustShow)) return false;
        if (!hidden && overAHead()) return false;
    }
    return true;
}

s3::Vec3 FieldFraming::Fit(const CameraLook& rest, const ViewCovers& covers, const std::vector<PlateMark>& plates,
                           const std::vector<s3::Bounds>& keepClear) {
    const s3::Vec2 viewport = covers.Viewport;
    if (plates.empty() || viewport.x < 1 || viewport.y < 1) return {};
    // The slide is counted in pixels at the depth of the labels the camera is there for.
    const s3::Quat inverse = rest.Rotation.Conjugate();
    float depth = 0;
    int counted = 0;
    const bool anyWanted = std::any_of(plates.begin(), plates.end(), [](const PlateMark& p) { return p.Wanted; });
    for (const PlateMark& plate : plates) {
        if (anyWanted && !plate.Wanted) continue;
        depth += -(inverse * (plate.Centre - rest.Position)).z;
        ++counted;
    }
    depth /= static_cast<float>(counted);
    if (depth <= 1e-3f) return {};
    const float metresPerPx = 2 * depth * std::tan(rest.FieldOfView * s3::DEG2RAD * 0.5f) / viewport.y;
    const float step = viewport.y / GRID_ROWS;
    const std::vector<SlideStep>& candidates = SlidesNearestFirst(viewport);
    auto slideOf = [&](const SlideStep& c) {
        return s3::Vec3{c.Column * step * metresPerPx, c.Row * step * metresPerPx, depth * MAX_BACK * c.Back / BACK_STEPS};
    };
    for (const FramingDemands demands :
         {FramingDemands{true, true}, FramingDemands{false, true}, FramingDemands{true, false}, FramingDemands{false, false}}) {
        if (!anyWanted && !demands.WantedShown) continue;
        if (keepClear.empty() && !demands.KeepClear) continue;
        for (const SlideStep& c : candidates) {
            const s3::Vec3 slide = slideOf(c);
            const CameraLook look{rest.Position + rest.Rotation * slide, rest.Rotation, rest.FieldOfView};
            if (Clear(plates, keepClear, look, covers, demands)) return slide;
        }
    }
    return {};
}

}  // namespace Stand
