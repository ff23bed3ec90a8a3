#pragma once
// The scene content of the geometry result: the height-column visualiser's object with its value
// axis, current-point marker and camera; the surface chart's object with its mesh object, axis,
// wireframe holder, extent box and camera; the two visualisers and their registry. Built after the
// grid view (the visualisers read FlatnessView::Instance when initialised).
#include <memory>

#include "geometry/views/height_column_visualizer.h"
#include "geometry/views/orbit_control.h"
#include "geometry/views/result_visualizer.h"
#include "geometry/views/surface_chart_visualizer.h"

namespace Geometry {

struct ResultVisualizersScene {
    // The chart's scale is uniform so that the axis labels keep their shape, and the heights are
    // given in the same units; every result sizes it to the same world extent (about the
    // platform's), so that a chart of any grid is framed alike and its labels keep to its size.
    static constexpr platform::scene3d::Vec3 CHART_SCALE{0.12f, 0.12f, 0.12f};
    static constexpr float CHART_WORLD_EXTENT = 2.4f;
    static constexpr float CHART_MAX_HEIGHT = 1.25f;
    // The cameras' rest angles (pitch, yaw, roll): the columns from a front corner; the surface
    // from higher up, so that its cells open out instead of being seen nearly edge-on.
    static constexpr platform::scene3d::Vec3 COLUMNS_VIEW{32.0f, 205.0f, 0.0f};
    static constexpr platform::scene3d::Vec3 SURFACE_VIEW{45.0f, 210.0f, 0.0f};

    // target: the grid view's platform (the columns' camera orbits it).
    static std::unique_ptr<ResultVisualizersScene> Build(platform::scene3d::Scene& scene, platform::scene3d::Node& platform,
                                                         MeasurementModel& measurement, ResultModel& result);

    platform::scene3d::Node* ColumnsRoot = nullptr;
    platform::scene3d::Node* SurfaceRoot = nullptr;
    std::unique_ptr<OrbitControl> ColumnsCamera;
    std::unique_ptr<OrbitControl> SurfaceCamera;
    std::unique_ptr<HeightColumnVisualizer> Columns;
    std::unique_ptr<SurfaceChartVisualizer> Surface;
    std::unique_ptr<ResultVisualizer> Registry;
};

}  // namespace Geometry
