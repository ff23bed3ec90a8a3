/*
 * Turns a grid of deviations into a surface chart: Apply builds vertex, colour and index arrays,
 * then calls Draw, which turns them into scene nodes, and finally rebuilds the value axis.
 * Initialize comes before the first Apply, since it records the base scale, the colour source and
 * the wire material that the later steps use. Scene nodes for colours and wires are pooled: a
 * smaller result hides the surplus, a larger one adds to them. Show and Hide swap the chart with
 * the flatness view and leave the built mesh alone.
 */
#include "geometry/views/surface_chart_visualizer.h"

#include <algorithm>
#include <cmath>

#include "geometry/views/line_segment.h"
#include "platform/core/frame_loop.h"

namespace Geometry {

namespace s3 = platform::scene3d;

// ValueGrid is dereferenced here and MeshTransform in Initialize, Apply and Draw, so both must be
// set. Node, Wireframe, Bounds and Camera are tested before use and may be null. The result model
// is held by reference and must outlive this object.
SurfaceChartVisualizer::SurfaceChartVisualizer(SceneParts parts, ResultModel& result)
    : _parts(parts), _result(result), _valueGrid(*parts.ValueGrid) {}

// The frame handler captures this, so it has to be unsubscribed before the object goes away.
SurfaceChartVisualizer::~SurfaceChartVisualizer() {
    if (_frameSubscription) _frameSubscription();
}

void SurfaceChartVisualizer::Initialize(ResultVisualizer& resultVisualizer) {
    s3::Node& mesh = *_parts.MeshTransform;
    // Kept because Apply overwrites the mesh's local scale when WorldExtent is set; each result
    // starts again from this value instead of compounding the previous one.
    _defaultScale = mesh.LocalScale();
    _flatnessView = FlatnessView::Instance();
    _resultVisualizer = &resultVisualizer;
    s3::Scene& scene = mesh.GetScene();
    _wireMaterial = &scene.CreateMaterial("ResidualsWire", WIRE_COLOR);
    _wireMaterial->SetLit(false);
    const s3::TextLabel* labelTemplate = nullptr;
    // The label template is reached through several links that may be missing; a null template is
    // passed on when one is.
    if (_flatnessView && _flatnessView->PointTemplate() && _flatnessView->PointTemplate()->Child(0)) {
        labelTemplate = _flatnessView->PointTemplate()->Child(0)->GetTextLabel();
    }
    _valueGrid.Initialize(labelTemplate);
    _valueGrid.ConfigureSpace(mesh.LocalPosition(), mesh.LocalRotation(), mesh.LocalScale());
    _valueGrid.SetVisible(false);
    // Without a current loop the labels are not turned each frame. The second test keeps a
    // repeated Initialize from subscribing twice.
    if (platform::FrameLoop* loop = platform::FrameLoop::TryCurrent(); loop && !_frameSubscription) {
        _frameSubscription = loop->OnFrame([this] {
            if (_parts.Node && _parts.Node->ActiveInHierarchy() && _parts.Camera) {
                _valueGrid.FaceCamera(_parts.Camera->CameraNode());
            }
        });
    }
}

void SurfaceChartVisualizer::Show() {
    if (_flatnessView && _flatnessView->Root()) _flatnessView->Root()->SetActive(false);
    if (_parts.Node) _parts.Node->SetActive(true);
    _valueGrid.SetVisible(true);
    if (_parts.Camera) {
        _parts.Camera->RecalculateDistance();
        _parts.Camera->SetActive(true);
    }
}

void SurfaceChartVisualizer::Hide() {
    if (_flatnessView && _flatnessView->Root()) _flatnessView->Root()->SetActive(true);
    _valueGrid.SetVisible(false);
    // The chart camera stops being live with its object: the rig passes over inactive cameras.
    if (_parts.Node) _parts.Node->SetActive(false);
}

// Pooled nodes outlive the result that needed them, so the active ones are counted, not the size
// of the pool.
int SurfaceChartVisualizer::DrawnColorGroups() const {
    return static_cast<int>(std::count_if(_colorNodes.begin(), _colorNodes.end(), [](s3::Node* n) { return n->ActiveSelf(); }));
}

// Empties the arrays but only hides the nodes, which the next Draw takes up again from index 0.
void SurfaceChartVisualizer::ClearMesh() {
    _verts.clear();
    _colors.clear();
    _tris.clear();
    _lines.clear();
    _rows = _cols = 0;
    for (s3::Node* n : _colorNodes) n->SetActive(false);
    for (s3::Node* w : _wires) w->SetActive(false);
    _wireUsed = 0;
}

void SurfaceChartVisualizer::Apply(const Residuals& values, float maxAbs) {
    const int rows = static_cast<int>(values.size());
    // The first row sets the column count. Extra samples in longer rows are ignored, and missing
    // ones in shorter rows count as zero deviation.
    const int cols = rows > 0 ? static_cast<int>(values[0].size()) : 0;
    if (rows == 0 || cols == 0) {
        ClearMesh();
        _valueGrid.Clear();
        return;
    }
    // The floor keeps the division by s finite when every deviation is zero; all vertices then lie
    // at offsetY.
    const float s = std::max(maxAbs, 1e-6f);
    const float offsetY = MaxHeight * 0.5f;
    const float t = SingleAxisPlaneThickness * 0.5f;
    if (WorldExtent > 0) {
        const float spanX = (cols == 1 ? 2 * t : static_cast<float>(cols - 1)) + 2 * GridWallOffset;
        const float spanZ = (rows == 1 ? 2 * t : static_cast<float>(rows - 1)) + 2 * GridWallOffset;
        // Example with WorldExtent 2.12, a unit default scale and 3 rows by 5 columns: spanX is 4
        // + 0.24 = 4.24, spanZ is 2.24 and the height span 0.3, so the scale becomes 2.12 / 4.24 =
        // 0.5.
        const float extent = std::max({spanX, spanZ, 2 * MaxHeight});
        const float largest = std::max({std::abs(_defaultScale.x), std::abs(_defaultScale.y), std::abs(_defaultScale.z), 1e-6f});
        _parts.MeshTransform->SetLocalScale(_defaultScale * (WorldExtent / (extent * largest)));
    }
    // A single row or column is doubled so that there are cells to fill: 1 by 4 samples become 2
    // by 4 vertices, a strip SingleAxisPlaneThickness wide with equal heights across it.
    const int R = std::max(rows, 2);
    const int C = std::max(cols, 2);
    _rows = R;
    _cols = C;
    _verts.assign(static_cast<size_t>(R * C), {});
    _colors.assign(static_cast<size_t>(R * C), {});
    _tris.clear();
    _tris.reserve(static_cast<size_t>(6 * (R - 1) * (C - 1)));
    _lines.clear();
    // Two indices per grid edge: 3 by 4 vertices have 8 + 9 = 17 edges, hence 34 indices.
    _lines.reserve(static_cast<size_t>(2 * ((R - 1) * C + R * (C - 1))));

    // Samples are one unit apart and centred on zero: 4 columns give -1.5, -0.5, 0.5 and 1.5. A
    // lone column gives the two edges -t and t.
    auto sampleX = [&](int c) {
        return cols != 1 ? static_cast<float>(c) + 0.5f - static_cast<float>(cols) / 2 : (c == 0 ? -t : t);
    };
    auto sampleZ = [&](int r) {
        return rows != 1 ? static_cast<float>(r) + 0.5f - static_cast<float>(rows) / 2 : (r == 0 ? -t : t);
    };
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            const int row = rows == 1 ? 0 : r;
            const int column = cols == 1 ? 0 : c;
            const auto& line = values[row];
            const float dz = column < static_cast<int>(line.size()) ? line[column] : 0.0f;
            const size_t v = static_cast<size_t>(r * C + c);
            // With MaxHeight 0.15, a deviation of +s lands at 0.075 - 0.15 = -0.075, zero at 0.075
            // and -s at 0.225.
            _verts[v] = {sampleX(c), offsetY - MaxHeight * dz / s, sampleZ(r)};
            _colors[v] = _resultVisualizer ? _resultVisualizer->GetStatusColor(_result.GetStatus(dz), dz)
                                           : s3::Color{1, 1, 1, 1};
        }
    }
    for (int r = 0; r + 1 < R; ++r) {
        for (int c = 0; c + 1 < C; ++c) {
            const uint32_t b = static_cast<uint32_t>(r * C + c);
            const uint32_t rowStep = static_cast<uint32_t>(C);
            // Both triangles share the diagonal from b + 1 to b + rowStep. With 3 columns the
            // first cell gives 0, 3, 1 and 1, 3, 4.
            _tris.insert(_tris.end(), {b, b + rowStep, b + 1, b + 1, b + rowStep, b + rowStep + 1});
        }
    }
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c + 1 < C; ++c) {
            _lines.push_back(static_cast<uint32_t>(r * C + c));
            _lines.push_back(static_cast<uint32_t>(r * C + c + 1));
        }
    }
    for (int c = 0; c < C; ++c) {
        for (int r = 0; r + 1 < R; ++r) {
            _lines.push_back(static_cast<uint32_t>(r * C + c));
            _lines.push_back(static_cast<uint32_t>((r + 1) * C + c));
        }
    }
    // Has to follow the rescaling above, because Draw places wires and bounds with the mesh's
    // current local scale.
    Draw();

    // The value axis.
    std::vector<float> xs, zs;
    if (cols == 1) {
        xs = {-t, t};
    } else {
        for (int k = 0; k < cols; ++k) xs.push_back(sampleX(k));
    }
    if (rows == 1) {
        zs = {-t, t};
    } else {
        for (int k = 0; k < rows; ++k) zs.push_back(sampleZ(k));
    }
    auto meanSpacing = [](const std::vector<float>& v) {
        if (v.size() < 2) return 1.0f;
        float sum = 0;
        for (size_t i = 1; i < v.size(); ++i) sum += std::abs(v[i] - v[i - 1]);
        return sum / static_cast<float>(v.size() - 1);
    };
    const float spacingX = meanSpacing(xs);
    const float spacingZ = meanSpacing(zs);
    const s3::Node& mesh = *_parts.MeshTransform;
    s3::Vec3 camera{0, 0, 0};
    // The camera is brought into mesh space, where xs and zs are measured; without a camera the
    // origin stands in.
    if (_parts.Camera && _parts.Camera->CameraNode()) camera = mesh.InverseTransformPoint(_parts.Camera->CameraNode()->WorldPosition());
    // Repeated here since the scale may have changed after Initialize.
    _valueGrid.ConfigureSpace(mesh.LocalPosition(), mesh.LocalRotation(), mesh.LocalScale());
    const float maxHeight = MaxHeight;
    // Same height formula as the vertices, so axis values line up with the surface; change both
    // together. Axes with several samples have spacing 1, so the minimums 0.22 and 0.06 matter
    // only for a lone row or column with a thickness below 0.4 or 0.3.
    _valueGrid.Rebuild(xs, zs, [offsetY, s, maxHeight](float v) { return offsetY - v / s * maxHeight; }, true, true,
                       xs.front() - GridWallOffset, xs.back() + GridWallOffset, zs.front() - GridWallOffset,
                       zs.back() + GridWallOffset, -maxAbs, maxAbs, std::max(spacingX * 0.55f, 0.22f),
                       std::max(spacingZ * 0.2f, 0.06f), camera.x, camera.z);
}

void SurfaceChartVisualizer::Draw() {
    s3::Node& meshNode = *_parts.MeshTransform;
    s3::Scene& scene = meshNode.GetScene();
    const int R = _rows, C = _cols;

    // Colour groups in the order the colours first appear.
    std::vector<s3::Color> groups;
    // Colours are matched by equality, so each distinct colour gets its own mesh and material.
    auto groupOf = [&groups](s3::Color c) {
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i] == c) return i;
        }
        groups.push_back(c);
        return groups.size() - 1;
    };
    std::vector<std::vector<s3::Vertex>> vertices;
    std::vector<std::vector<uint32_t>> indices;
    auto addTriangle = [](std::vector<s3::Vertex>& vs, std::vector<uint32_t>& is, s3::Vec3 a, s3::Vec3 b, s3::Vec3 c) {
        // Wound counter-clockwise seen from above, so that computed normals point up.
        if (s3::Vec3::Cross(b - a, c - a).y < 0) std::swap(b, c);
        const uint32_t base = static_cast<uint32_t>(vs.size());
        vs.push_back({a, {}, {}});
        vs.push_back({b, {}, {}});
        vs.push_back({c, {}, {}});
        is.insert(is.end(), {base, base + 1, base + 2});
    };
    for (int r = 0; r + 1 < R; ++r) {
        for (int c = 0; c + 1 < C; ++c) {
            // The corners run around the cell, not row by row, so k + 1 and k + 3 modulo 4 are the
            // neighbours of corner k. With 4 columns the first cell is 0, 1, 5, 4.
            const int corner[4] = {r * C + c, r * C + c + 1, (r + 1) * C + c + 1, (r + 1) * C + c};
            s3::Vec3 p[4];
            for (int k = 0; k < 4; ++k) p[k] = _verts[static_cast<size_t>(corner[k])];
            // The centre takes the mean height: corners at 0, 0, 0 and 0.1 put it at 0.025. Each
            // corner then fills the quad between itself, its two edge midpoints and this centre,
            // which makes eight triangles per cell.
            const s3::Vec3 middle = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
            for (int k = 0; k < 4; ++k) {
                const s3::Vec3 next = (p[k] + p[(k + 1) % 4]) * 0.5f;
                const s3::Vec3 previous = (p[k] + p[(k + 3) % 4]) * 0.5f;
                const size_t g = groupOf(_colors[static_cast<size_t>(corner[k])]);
                // Keeps both buffer lists as long as groups, which groupOf may just have extended
                // by one.
                if (vertices.size() <= g) {
                    vertices.resize(g + 1);
                    indices.resize(g + 1);
                }
                addTriangle(vertices[g], indices[g], p[k], next, middle);
                addTriangle(vertices[g], indices[g], p[k], middle, previous);
            }
        }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        // Material and node are added together, so index g refers to the same pair in both pools.
        if (_colorNodes.size() <= g) {
            s3::Material& m = scene.CreateMaterial("ResidualsSurface", groups[g]);
            m.SetDoubleSided(true);
            m.SetFloat("_Smoothness", 0.2f);
            _colorMaterials.push_back(&m);
            s3::Node& n = meshNode.CreateChild("ResidualsMesh");
            n.AddMeshRenderer(nullptr, &m);
            _colorNodes.push_back(&n);
        }
        // A reused material still has the colour of an earlier result, so it is set again.
        _colorMaterials[g]->SetBaseColor(groups[g]);
        _colorNodes[g]->GetMeshRenderer()->SetMesh(
            std::make_shared<s3::Mesh>("ResidualsMesh", std::move(vertices[g]), std::move(indices[g])));
        _colorNodes[g]->SetActive(true);
    }
    for (size_t g = groups.size(); g < _colorNodes.size(); ++g) _colorNodes[g]->SetActive(false);

    // Wireframe: lines in the chart's space (beside the scaled mesh object), lifted a little so
    // that they stay over the surface.
    const s3::Mat4 toChart = s3::Mat4::TRS(meshNode.LocalPosition(), meshNode.LocalRotation(), meshNode.LocalScale());
    // Added before the transform, so the lift scales with the chart.
    const s3::Vec3 lift{0, GridYOffset, 0};
    _wireUsed = 0;
    if (_parts.Wireframe) {
        // Indices come in pairs, one pair per segment. _wireUsed is both the next free pool slot
        // and the final count of drawn lines.
        for (size_t i = 0; i + 1 < _lines.size(); i += 2) {
            if (_wires.size() <= static_cast<size_t>(_wireUsed)) {
                s3::Node& w = _parts.Wireframe->CreateChild("ResidualsWire");
                w.AddMeshRenderer(LineMesh(), _wireMaterial);
                _wires.push_back(&w);
            }
            s3::Node& w = *_wires[static_cast<size_t>(_wireUsed++)];
            w.SetActive(true);
            PlaceLine(w, toChart.TransformPoint(_verts[_lines[i]] + lift), toChart.TransformPoint(_verts[_lines[i + 1]] + lift),
                      WIRE_WIDTH);
        }
        for (size_t i = static_cast<size_t>(_wireUsed); i < _wires.size(); ++i) _wires[i]->SetActive(false);
    }

    // The extent the camera fits its distance to.
    if (_parts.Bounds && !_verts.empty()) {
        s3::Vec3 mn = _verts[0], mx = _verts[0];
        for (const s3::Vec3& v : _verts) {
            mn = s3::Vec3::Min(mn, v);
            mx = s3::Vec3::Max(mx, v);
        }
        const s3::Vec3 a = toChart.TransformPoint(mn), b = toChart.TransformPoint(mx);
        _parts.Bounds->SetLocalPosition((a + b) * 0.5f);
        // The larger of the two differences is the absolute size, so it stays positive when a
        // rotation or negative scale swaps the corners.
        const s3::Vec3 size = s3::Vec3::Max(b - a, a - b);
        // A flat result has no height; the minimum keeps the box from collapsing to zero on that
        // axis.
        _parts.Bounds->SetLocalScale(s3::Vec3::Max(size, {0.01f, 0.01f, 0.01f}));
    }
}

}  // namespace Geometry
