#pragma once
// The grid view with both result visualisers and their registry, initialised as the result
// screen does, on the fake clock without rendering.
#include <memory>

#include "geometry/views/result_visualizers_scene.h"
#include "tests/geometry/views/flatness_view_fixture.h"

namespace GeometryTesting {

struct VisualizersRig : FlatnessViewRig {
    std::unique_ptr<Geometry::ResultVisualizersScene> results =
        Geometry::ResultVisualizersScene::Build(scene, *content->Platform, measurement, result);
    Geometry::HeightColumnVisualizer& columns = *results->Columns;
    Geometry::SurfaceChartVisualizer& surface = *results->Surface;
    Geometry::ResultVisualizer& registry = *results->Registry;

    VisualizersRig() { registry.Initialize(); }

    // Grid and view of columns x rows.
    void Size(int columnsCount, int rows) {
        Grid(columnsCount, rows);
        view.SetSize(columnsCount, rows);
    }
};

}  // namespace GeometryTesting
