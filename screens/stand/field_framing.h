#pragma once
// Where a setup camera stands so that the labels it shows are read whole: the 2D screen lies over
// the 3D view (side bar, top bar, keypads, dialogs, cards), and a window of another shape shows
// more or less of the stand beside its fixed place. The camera keeps its turn and slides in its
// own plane, or a little back along its line of sight, until every label plate it shows stands
// inside the view and clear of the panels (or wholly under one, where nobody sees it), the
// labels it is meant to show clear of them all, and no label it shows over the measuring heads.
#include <optional>
#include <vector>

#include "platform/scene3d/math3d.h"

namespace Stand {

// A rectangle of the 3D view in view pixels from its top-left corner.
struct ViewRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool Meets(const ViewRect& o) const { return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom; }
    bool Contains(const ViewRect& o) const { return Left <= o.Left && o.Right <= Right && Top <= o.Top && o.Bottom <= Bottom; }
    ViewRect Grown(float by) const { return {Left - by, Top - by, Right + by, Bottom + by}; }
    bool operator==(const ViewRect&) const = default;
};

// What lies over the 3D view: its size and the opaque panels of the screen on it.
struct ViewCovers {
    platform::scene3d::Vec2 Viewport;
    std::vector<ViewRect> Panels;
    bool operator==(const ViewCovers& o) const {
        return Viewport.x == o.Viewport.x && Viewport.y == o.Viewport.y && Panels == o.Panels;
    }
};

// A label's plate in the world: its centre and the half extents along its right and up.
struct PlateMark {
    platform::scene3d::Vec3 Centre;
    platform::scene3d::Vec3 HalfRight;
    platform::scene3d::Vec3 HalfUp;
    // The label the camera is there for: it must show, not only stay uncut.
    bool Wanted = false;
};

struct CameraLook {
    platform::scene3d::Vec3 Position;
    platform::scene3d::Quat Rotation;
    float FieldOfView = 38.0f;  // vertical, degrees
};

// How much a camera's place must give: the wanted labels shown (else only uncut), the shown
// labels off the boxes to keep clear.
struct FramingDemands {
    bool WantedShown = true;
    bool KeepClear = true;
};

struct FieldFraming {
    // Between a plate and the view's edges or a panel's, in view pixels.
    static constexpr float MARGIN_PX = 6.0f;
    // The camera backs off at most this share of its distance to the wanted labels: farther, the
    // labels it is there for would no longer read large.
    static constexpr float MAX_BACK = 0.4f;
    static constexpr int BACK_STEPS = 8;
    // The slide is tried on a grid of about this many steps across the view's height.
    static constexpr int GRID_ROWS = 64;

    // The plate's box in view pixels; none when part of it lies behind the camera, and an empty
    // optional box inside when it lies wholly behind (then it is out of the picture).
    struct Projection {
        bool Behind = false;
        ViewRect Box;
    };
    static std::optional<Projection> Project(const PlateMark& plate, const CameraLook& camera,
                                             platform::scene3d::Vec2 viewport);
    // Whether every plate reads whole from there (see the head comment).
    static bool Clear(const std::vector<PlateMark>& plates, const std::vector<platform::scene3d::Bounds>& keepClear,
                      const CameraLook& camera, const ViewCovers& covers, FramingDemands demands = {});
    // The slide of the camera in its own axes (x right, y up, z back along its line of sight, in
    // world units) nearest to none at which the plates read whole, asking all of it first and
    // then less: the heads kept clear before the wanted labels shown. None at all when no place
    // in reach serves.
    static platform::scene3d::Vec3 Fit(const CameraLook& rest, const ViewCovers& covers, const std::vector<PlateMark>& plates,
                                       const std::vector<platform::scene3d::Bounds>& keepClear = {});
};

}  // namespace Stand
