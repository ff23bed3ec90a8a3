/*
 * Draws a value axis around a chart as a side wall and a back wall of grid lines with number
 * labels. Rebuild chooses the walls, collects the segments, places them on reusable line nodes and
 * then has UpdateLabels place two labels per tick. Surplus lines and labels are deactivated and
 * kept for the next rebuild. Initialize must come first, because it makes the root nodes, and
 * ConfigureSpace belongs before Rebuild, because line widths and label sizes depend on the roots'
 * world scale. FaceCamera must be repeated whenever the camera turns.
 */
#include "geometry/views/result_y_axis_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "geometry/views/line_segment.h"
#include "geometry/views/node_copy.h"

namespace Geometry {

namespace s3 = platform::scene3d;

// May be called again: the roots and the material are made once, and a new template affects only
// labels created later.
void ResultYAxisGrid::Initialize(const s3::TextLabel* labelTemplate) {
    _labelTemplate = labelTemplate;
    if (!_lineRoot) _lineRoot = &_node.CreateChild("Lines");
    if (!_labelRoot) _labelRoot = &_node.CreateChild("Labels");
    if (!_lineMaterial) {
        _lineMaterial = &_node.GetScene().CreateMaterial("ResultGridLine", GRID_LINE_COLOR);
        _lineMaterial->SetLit(false);
    }
}

void ResultYAxisGrid::SetVisible(bool visible) {
    if (_node.ActiveSelf() != visible) _node.SetActive(visible);
}

void ResultYAxisGrid::ConfigureSpace(s3::Vec3 localPosition, s3::Quat localRotation, s3::Vec3 localScale) {
    for (s3::Node* root : {_lineRoot, _labelRoot}) {
        if (!root) continue;
        root->SetLocalPosition(localPosition);
        root->SetLocalRotation(localRotation);
        root->SetLocalScale(localScale);
    }
}

void ResultYAxisGrid::Clear() {
    for (s3::Node* line : _lines) line->SetActive(false);
    for (s3::TextLabel* label : _labels) label->GetNode().SetActive(false);
}

int ResultYAxisGrid::ActiveLineCount() const {
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [](s3::Node* n) { return n->ActiveSelf(); }));
}

int ResultYAxisGrid::ActiveLabelCount() const {
    return static_cast<int>(
        std::count_if(_labels.begin(), _labels.end(), [](s3::TextLabel* l) { return l->GetNode().ActiveSelf(); }));
}

std::vector<float> ResultYAxisGrid::GetTickValues(float minValue, float maxValue) {
    // A flat range gets a single tick, so equal values do not stack lines and labels on one
    // height.
    if (std::abs(maxValue - minValue) <= SAFE_EPSILON) return {maxValue};
    std::vector<float> levels;
    levels.reserve(DEFAULT_TICK_COUNT);
    for (int k = 0; k < DEFAULT_TICK_COUNT; ++k) {
        // Ticks run downward in even steps: k = 0 gives maxValue and the last k gives minValue.
        levels.push_back(maxValue + (minValue - maxValue) * static_cast<float>(k) / (DEFAULT_TICK_COUNT - 1));
    }
    return levels;
}

std::string ResultYAxisGrid::FormatTickLabel(float value) {
    // Without this, -0.004 would print with a minus sign in front of a zero.
    if (std::abs(value) < 0.005f) value = 0;
    char buffer[48];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return "0.00";
    std::string text(buffer, end);
    // Zero has no sign, also where the printing rounds to it past the cut-off (-0.005 in single
    // precision lies a hair above -0.005).
    if (text == "-0.00") text = "0.00";
    return text;
}

// Returns the distinct samples in ascending order without the two outermost, since Rebuild draws
// the wall edges itself. For 2, 0, 1, 1 the distinct values are 0, 1, 2 and the result is 1; with
// fewer than three distinct values nothing lies between.
std::vector<float> ResultYAxisGrid::GetIntermediateSamples(const std::vector<float>& samples) {
    std::vector<float> unique;
    for (float s : samples) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [s](float u) { return std::abs(u - s) < SAMPLE_EPSILON; });
        if (!seen) unique.push_back(s);
    }
    std::sort(unique.begin(), unique.end());
    if (unique.size() < 3) return {};
    return {unique.begin() + 1, unique.end() - 1};
}

// The camera position must be in the same space as the bounds. With x from 0 to 4 the middle is 2:
// a camera at 1, or at exactly 2, selects the wall at 4, and one at 3 selects the wall at 0.
void ResultYAxisGrid::ResolveWallSides(float minX, float maxX, float minZ, float maxZ, float cameraLocalX,
                                       float cameraLocalZ) {
    if (SelectionMode == WallSelectionMode::Manual) {
        _useMaxXWall = ManualXWallSide == WallSide::Max;
        _useMaxZWall = ManualZWallSide == WallSide::Max;
        return;
    }
    // A camera on the low side of an axis puts the wall on the high side.
    _useMaxXWall = cameraLocalX <= (minX + maxX) * 0.5f;
    _useMaxZWall = cameraLocalZ <= (minZ + maxZ) * 0.5f;
}

// Converts the fixed world width to the root's local units, so that under a uniform scale lines
// look equally thick at any size. At a scale of 0.12 the local width is about 8.3 times the
// constant. The lower bound keeps a zero scale from dividing by zero.
float ResultYAxisGrid::GetLineWidth() const {
    const s3::Vec3 s = _lineRoot ? _lineRoot->LossyScale() : s3::Vec3{1, 1, 1};
    const float largest = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    return FIXED_WORLD_LINE_WIDTH / std::max(largest, SAFE_EPSILON);
}

void ResultYAxisGrid::EnsureLineCount(size_t count) {
    while (_lines.size() < count) {
        s3::Node& line = _lineRoot->CreateChild("GridLine");
        line.AddMeshRenderer(LineMesh(), _lineMaterial);
        _lines.push_back(&line);
    }
}

void ResultYAxisGrid::ConfigureLine(s3::Node& line, s3::Vec3 from, s3::Vec3 to, float width, float overlap) {
    const s3::Vec3 d = to - from;
    const float length = d.Length();
    // Lengthens the line at both ends so that lines meeting at a corner leave no gap: 0 to 4 with
    // an overlap of 0.1 becomes -0.1 to 4.1. A segment of no length has no direction to extend
    // along.
    if (overlap > 0 && length > SAFE_EPSILON) {
        const s3::Vec3 dir = d / length;
        from -= dir * overlap;
        to += dir * overlap;
    }
    if (!line.ActiveSelf()) line.SetActive(true);
    PlaceLine(line, from, to, width);
}

void ResultYAxisGrid::Rebuild(const std::vector<float>& xSamples, const std::vector<float>& zSamples,
                              const ValueToHeight& valueToHeight, bool includeSideWallDivisions,
                              bool includeBackWallDivisions, float minX, float maxX, float minZ, float maxZ,
                              float minValue, float maxValue, float labelXOffset, float labelZOffset,
                              float cameraLocalX, float cameraLocalZ) {
    if (!valueToHeight || !_lineRoot || !_labelRoot) {
        Clear();
        return;
    }
    ResolveWallSides(minX, maxX, minZ, maxZ, cameraLocalX, cameraLocalZ);
    const float sideWallX = _useMaxXWall ? maxX : minX;
    const float oppositeWallX = _useMaxXWall ? minX : maxX;
    const float backZ = _useMaxZWall ? maxZ : minZ;
    const float frontZ = _useMaxZWall ? minZ : maxZ;

    const std::vector<float> levels = GetTickValues(minValue, maxValue);
    // The mapping may turn the axis upside down, so the lower and upper heights are found by
    // comparison.
    const float yA = valueToHeight(levels.front());
    const float yB = valueToHeight(levels.back());
    const float minY = std::min(yA, yB);
    const float maxY = std::max(yA, yB);

    _segments.clear();
    // Each level adds one line on the side wall and one on the back wall. With the three uprights
    // below, five levels make 13 segments before the optional divisions.
    for (float level : levels) {
        const float y = valueToHeight(level);
        _segments.push_back({{sideWallX, y, frontZ}, {sideWallX, y, backZ}});
        _segments.push_back({{minX, y, backZ}, {maxX, y, backZ}});
    }
    _segments.push_back({{sideWallX, minY, frontZ}, {sideWallX, maxY, frontZ}});
    _segments.push_back({{sideWallX, minY, backZ}, {sideWallX, maxY, backZ}});
    _segments.push_back({{oppositeWallX, minY, backZ}, {oppositeWallX, maxY, backZ}});
    if (includeSideWallDivisions) {
        for (float z : GetIntermediateSamples(zSamples)) _segments.push_back({{sideWallX, minY, z}, {sideWallX, maxY, z}});
    }
    if (includeBackWallDivisions) {
        for (float x : GetIntermediateSamples(xSamples)) _segments.push_back({{x, minY, backZ}, {x, maxY, backZ}});
    }

    const float width = GetLineWidth();
    EnsureLineCount(_segments.size());
    for (size_t i = 0; i < _segments.size(); ++i) {
        ConfigureLine(*_lines[i], _segments[i].From, _segments[i].To, width, LINE_JOIN_OVERLAP_FACTOR * width);
    }
    // These lines are left from a larger grid and would otherwise still show it.
    for (size_t i = _segments.size(); i < _lines.size(); ++i) _lines[i]->SetActive(false);

    UpdateLabels(levels, valueToHeight, sideWallX, oppositeWallX, frontZ, backZ, labelXOffset, labelZOffset,
                 std::abs(maxY - minY));
}

// Sizes labels by the longest world extent. At a scale of 0.12, extents of 1.25, 4 and 3 become
// 0.15, 0.48 and 0.36, so 0.48 counts. The result is clamped in world units, then divided by the
// vertical scale to make it local.
float ResultYAxisGrid::GetLabelScale(float heightRange, float xRange, float zRange) const {
    const s3::Vec3 s = _labelRoot->LossyScale();
    const float ax = std::max(std::abs(s.x), SAFE_EPSILON);
    const float ay = std::max(std::abs(s.y), SAFE_EPSILON);
    const float az = std::max(std::abs(s.z), SAFE_EPSILON);
    const float w = std::max({ay * heightRange, ax * xRange, az * zRange}) * LABEL_WORLD_SCALE_FACTOR;
    return std::clamp(w, LABEL_MIN_WORLD_SCALE, LABEL_MAX_WORLD_SCALE) * LABEL_SCALE_MULTIPLIER / ay;
}

// Multiplying a label's scale by these signs cancels a mirrored root, so the text does not read
// backwards.
s3::Vec3 ResultYAxisGrid::GetScaleSign() const {
    const s3::Vec3 s = _labelRoot->LossyScale();
    auto sign = [](float v) { return v < 0 && std::abs(v) > 1e-6f ? -1.0f : 1.0f; };
    return {sign(s.x), sign(s.y), sign(s.z)};
}

void ResultYAxisGrid::EnsureLabelCount(size_t count) {
    while (_labels.size() < count) {
        s3::TextLabel* label = nullptr;
        if (_labelTemplate) {
            s3::Node& copy = CopyNode(_labelTemplate->GetNode(), *_labelRoot);
            label = copy.GetTextLabel();
        }
        if (!label) {
            s3::Node& node = _labelRoot->CreateChild("Label");
            label = &node.AddTextLabel();
        }
        s3::Node& node = label->GetNode();
        node.SetName("YLabel");
        node.SetLocalRotation(s3::Quat::Identity());
        node.SetLayer(0);
        // A collider that came with the template's copy is switched off, so labels do not take
        // hits meant for the chart.
        if (node.GetCollider()) node.GetCollider()->SetEnabled(false);
        label->SetAlignment(s3::TextAlignment::Center);
        label->SetColor(GRID_LABEL_COLOR);
        label->SetSize(LABEL_TEXT_SIZE);
        // Turned by FaceCamera, parallel to the screen.
        label->SetFaceCamera(false);
        _labels.push_back(label);
    }
}

void ResultYAxisGrid::UpdateLabels(const std::vector<float>& levels, const ValueToHeight& mapping, float sideWallX,
                                   float oppositeWallX, float frontZ, float backZ, float labelXOffset,
                                   float labelZOffset, float heightRange) {
    EnsureLabelCount(levels.size() * 2);
    const float s = GetLabelScale(heightRange, std::abs(sideWallX - oppositeWallX), std::abs(backZ - frontZ));
    const s3::Vec3 g = GetScaleSign();
    // The signs push labels outward for positive offsets and multipliers. With the side wall at
    // maxX, dx is negative, so the first label moves below minX and the second beyond maxX.
    const float dx = _useMaxXWall ? -labelXOffset : labelXOffset;
    const float dz = _useMaxZWall ? labelZOffset : -labelZOffset;
    for (size_t k = 0; k < levels.size(); ++k) {
        const std::string text = FormatTickLabel(levels[k]);
        const float y = mapping(levels[k]);
        const s3::Vec3 at[2] = {
            {oppositeWallX + LABEL_X_OFFSET_MULTIPLIER * dx, y, backZ + LABEL_Z_OFFSET_MULTIPLIER * dz},
            {sideWallX - LABEL_X_OFFSET_MULTIPLIER * dx, y, frontZ - LABEL_Z_OFFSET_MULTIPLIER * dz},
        };
        for (int side = 0; side < 2; ++side) {
            // Tick k owns labels 2k, at the back corner opposite the side wall, and 2k + 1, at the
            // side wall's front edge.
            s3::TextLabel* label = _labels[2 * k + side];
            s3::Node& node = label->GetNode();
            node.SetLocalPosition(at[side]);
            node.SetLocalScale({s * g.x, s * g.y, s * g.z});
            label->SetText(text);
            if (!node.ActiveSelf()) node.SetActive(true);
        }
    }
    for (size_t i = levels.size() * 2; i < _labels.size(); ++i) _labels[i]->GetNode().SetActive(false);
}

// Gives active labels the camera's own orientation instead of aiming each at its position. It is
// set in world space, so the root's rotation does not tilt them. A label inactive during the call
// keeps its old rotation until the next one.
void ResultYAxisGrid::FaceCamera(const s3::Node* cameraTransform) {
    if (!cameraTransform || !_node.ActiveInHierarchy()) return;
    const s3::Quat look = s3::Quat::LookRotation(cameraTransform->Forward(), cameraTransform->Up());
    for (s3::TextLabel* label : _labels) {
        if (label->GetNode().ActiveSelf()) label->GetNode().SetWorldRotation(look);
    }
}

}  // namespace Geometry
