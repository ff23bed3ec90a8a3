#pragma once
// The second result visualiser: one vertex per grid point, raised or lowered in proportion to
// its deviation (positive down) and coloured by its grade, the cells filled with triangles and
// outlined by a wireframe over the same vertices, with a value axis beside it and a camera of its
// own. The grid view is hidden while the chart is shown. The mesh is rebuilt for every result.
//
// The scene has no per-vertex colours, so the drawn surface is split at the cells' midlines:
// each vertex's quarter of every cell it touches takes its colour. The mesh data (vertices,
// colours, triangle and wireframe indices) is kept as built.
#include <memory>
#include <vector>

#include "geometry/model/result_model.h"
#include "geometry/views/flatness_view.h"
#include "geometry/views/orbit_control.h"
#include "geometry/views/result_visualizer.h"
#include "geometry/views/result_y_axis_grid.h"

namespace Geometry {

class SurfaceChartVisualizer : public IResultVisualizer {
public:
    struct SceneParts {
        platform::scene3d::Node* Node = nullptr;           // the chart's own object
        platform::scene3d::Node* MeshTransform = nullptr;  // places and sizes the chart
        platform::scene3d::Node* ValueGrid = nullptr;      // shares its parent with the mesh object
        platform::scene3d::Node* Wireframe = nullptr;      // holder of the wireframe lines, beside the mesh
        // A node with a (disabled) unit-box renderer that the chart sizes to its extent, so that
        // the camera's distance fit sees the chart.
        platform::scene3d::Node* Bounds = nullptr;
        OrbitControl* Camera = nullptr;
    };

    static constexpr float WIRE_WIDTH = 0.004f;
    static constexpr platform::scene3d::Color WIRE_COLOR{0.1f, 0.1f, 0.1f, 1};

    float GridYOffset = 0.001f;
    float GridWallOffset = 0.12f;
    float MaxHeight = 0.15f;
    float SingleAxisPlaneThickness = 1.0f;
    // When set, the chart's largest extent (its axis box: the samples plus the wall offsets, and
    // the height span) in the mesh transform's parent: every result scales the mesh transform to
    // it, in the proportions of its scale at Initialize. A chart of any grid size is then framed
    // alike, and its axis labels, sized by the chart's world extent, keep their proportion to it.
    float WorldExtent = 0;

    SurfaceChartVisualizer(SceneParts parts, ResultModel& result);
    ~SurfaceChartVisualizer() override;

    ResultVisualizerType Type() const override { return ResultVisualizerType::SurfaceChart; }
    void Initialize(ResultVisualizer& resultVisualizer) override;
    void Show() override;
    void Hide() override;
    void Apply(const Residuals& values, float maxAbs) override;

    // The mesh as built by the last Apply (mesh-transform space).
    const std::vector<platform::scene3d::Vec3>& Vertices() const { return _verts; }
    const std::vector<platform::scene3d::Color>& Colors() const { return _colors; }
    const std::vector<uint32_t>& Triangles() const { return _tris; }
    const std::vector<uint32_t>& Lines() const { return _lines; }
    int VertexRows() const { return _rows; }
    int VertexColumns() const { return _cols; }
    ResultYAxisGrid& ValueGrid() { return _valueGrid; }
    // What the chart's camera keeps in view: the axis box, which holds the surface, and the axis
    // labels as placed for that camera.
    std::vector<platform::scene3d::Vec3> FrameMarks(const platform::scene3d::CameraPlacement& camera) const {
        return _valueGrid.FrameMarks(camera);
    }
    const SceneParts& Parts() const { return _parts; }
    // The drawn pieces: one mesh renderer per colour and the wireframe lines in use.
    int DrawnColorGroups() const;
    int DrawnWireLines() const { return _wireUsed; }

private:
    void ClearMesh();
    void Draw();

    SceneParts _parts;
    ResultModel& _result;
    ResultYAxisGrid _valueGrid;
    ResultVisualizer* _resultVisualizer = nullptr;
    FlatnessView* _flatnessView = nullptr;
    platform::scene3d::Vec3 _defaultScale{1, 1, 1};
    std::vector<platform::scene3d::Vec3> _verts;
    std::vector<platform::scene3d::Color> _colors;
    std::vector<uint32_t> _tris;
    std::vector<uint32_t> _lines;
    int _rows = 0;
    int _cols = 0;
    platform::scene3d::Material* _surfaceMaterialTemplate = nullptr;
    platform::scene3d::Material* _wireMaterial = nullptr;
    std::vector<platform::scene3d::Node*> _colorNodes;
    std::vector<platform::scene3d::Material*> _colorMaterials;
    std::vector<platform::scene3d::Node*> _wires;
    int _wireUsed = 0;
    std::function<void()> _frameSubscription;
};

}  // namespace Geometry
