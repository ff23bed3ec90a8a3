/*
 * Lays out the value axis in the local space of two sibling roots, one for lines and one for
 * labels. Initialize makes the roots, ConfigureSpace gives them one transform, and Rebuild then
 * turns samples and a value range into line segments, label texts and the record of where each
 * label belongs. FaceCamera has to run after a rebuild and whenever the camera moves, since label
 * placement depends on the view. It shares LabelBoxesFor with FrameMarks, so the camera framing
 * counts the labels exactly where they will be drawn. Label index, _places index and box index
 * must agree throughout.
 */
#include "geometry/views/result_y_axis_grid.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>

#include "geometry/views/line_segment.h"
#include "geometry/views/node_copy.h"

namespace Geometry {

namespace s3 = platform::scene3d;

// Can be called again: roots and material are made once, and a new template affects just the
// labels created afterwards. A null template is allowed and gives plain labels.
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

// Both roots get the same transform, because lines and labels share coordinates. It does nothing
// before Initialize, and it belongs before Rebuild, which derives line width and label scale from
// the roots' world scale.
void ResultYAxisGrid::ConfigureSpace(s3::Vec3 localPosition, s3::Quat localRotation, s3::Vec3 localScale) {
    for (s3::Node* root : {_lineRoot, _labelRoot}) {
        if (!root) continue;
        root->SetLocalPosition(localPosition);
        root->SetLocalRotation(localRotation);
        root->SetLocalScale(localScale);
    }
}

// Hides the lines and labels but leaves _places and the box as they were; readers detect the
// cleared state from the inactive objects.
void ResultYAxisGrid::Clear() {
    for (s3::Node* line : _lines) line->SetActive(false);
    for (s3::TextLabel* label : _labels) label->GetNode().SetActive(false);
}

// Counts each line's own flag, so a grid hidden through SetVisible still reports its lines.
int ResultYAxisGrid::ActiveLineCount() const {
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [](s3::Node* n) { return n->ActiveSelf(); }));
}

int ResultYAxisGrid::ActiveLabelCount() const {
    return static_cast<int>(
        std::count_if(_labels.begin(), _labels.end(), [](s3::TextLabel* l) { return l->GetNode().ActiveSelf(); }));
}

// The order is descending, and Rebuild relies on the first and last entries being the extremes.
// For a range of -1 to 1 the levels are 1, 0.6, 0.2, -0.2, -0.6 and -1.
std::vector<float> ResultYAxisGrid::GetTickValues(float minValue, float maxValue) {
    if (std::abs(maxValue - minValue) <= SAFE_EPSILON) return {maxValue};
    std::vector<float> levels;
    levels.reserve(DEFAULT_TICK_COUNT);
    for (int k = 0; k < DEFAULT_TICK_COUNT; ++k) {
        levels.push_back(maxValue + (minValue - maxValue) * static_cast<float>(k) / (DEFAULT_TICK_COUNT - 1));
    }
    return levels;
}

std::string ResultYAxisGrid::FormatTickLabel(float value) {
    if (std::abs(value) < 0.005f) value = 0;
    char buffer[48];
    // to_chars ignores the locale, so the separator is a point everywhere. The largest float needs
    // 43 characters in this format, which fits the buffer; no terminating null is written, hence
    // the string is built from the range.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return "0.00";
    std::string text(buffer, end);
    // Zero has no sign, also where the printing rounds to it past the cut-off (-0.005 in single
    // precision lies a hair above -0.005).
    if (text == "-0.00") text = "0.00";
    return text;
}

// Of samples closer than SAMPLE_EPSILON the first one met is kept. The outermost two are dropped
// because Rebuild draws the wall ends itself: {0, 1, 1, 2, 3} gives {1, 2}.
std::vector<float> ResultYAxisGrid::GetIntermediateSamples(const std::vector<float>& samples) {
    std::vector<float> unique;
    for (float s : samples) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [s](float u) { return std::abs(u - s) < SAMPLE_EPSILON; });
        if (!seen) unique.push_back(s);
    }
    std::sort(unique.begin(), unique.end());
    // With none or one left, the iterator range below would be invalid; with two it would be empty
    // anyway.
    if (unique.size() < 3) return {};
    return {unique.begin() + 1, unique.end() - 1};
}

// The camera position must be in the same local space as the limits. With x from 0 to 10 and the
// camera at x = 3, the wall stands at 10; a camera exactly in the middle also picks the high side.
// Manual mode ignores the camera.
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

// Converts the fixed world width to local units by the largest axis scale: at a scale of 0.12 the
// result is 0.005 / 0.12, about 0.042. The lower bound prevents a division by zero for a collapsed
// root.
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

// Lengthens the line at both ends so that lines meeting at a corner overlap instead of leaving a
// notch. A line of no length has no direction and keeps its ends, as happens to the verticals when
// the value range is zero.
void ResultYAxisGrid::ConfigureLine(s3::Node& line, s3::Vec3 from, s3::Vec3 to, float width, float overlap) {
    const s3::Vec3 d = to - from;
    const float length = d.Length();
    if (overlap > 0 && length > SAFE_EPSILON) {
        const s3::Vec3 dir = d / length;
        from -= dir * overlap;
        to += dir * overlap;
    }
    if (!line.ActiveSelf()) line.SetActive(true);
    PlaceLine(line, from, to, width);
}

// The two walls meet at (sideWallX, backZ); their free ends are (sideWallX, frontZ) and
// (oppositeWallX, backZ), where the labels go. Six levels give 12 level lines and 3 end verticals,
// so 15 segments before any inner divisions. The wall sides must be resolved first, since all
// later coordinates follow from them.
void ResultYAxisGrid::Rebuild(const std::vector<float>& xSamples, const std::vector<float>& zSamples,
                              const ValueToHeight& valueToHeight, bool includeSideWallDivisions,
                              bool includeBackWallDivisions, float minX, float maxX, float minZ, float maxZ,
                              float minValue, float maxValue, float labelXOffset, float labelZOffset,
                              float cameraLocalX, float cameraLocalZ) {
    // Calling an empty std::function would throw, and without the roots there is nowhere to put
    // lines, so the old grid is hidden instead.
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
    // Only the two extreme levels set the vertical extent, so the mapping has to be monotonic or
    // an inner level could leave the box. It may run downward, which is why the two heights are
    // sorted.
    const float yA = valueToHeight(levels.front());
    const float yB = valueToHeight(levels.back());
    const float minY = std::min(yA, yB);
    const float maxY = std::max(yA, yB);

    _segments.clear();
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
    // Lines left over from a larger earlier grid are hidden and wait for reuse.
    for (size_t i = _segments.size(); i < _lines.size(); ++i) _lines[i]->SetActive(false);

    // Kept in the roots' local space for LabelBoxesFor, which needs the centre, and FrameMarks,
    // which needs the corners.
    _boxMin = {minX, minY, minZ};
    _boxMax = {maxX, maxY, maxZ};
    UpdateLabels(levels, valueToHeight, sideWallX, oppositeWallX, frontZ, backZ, labelXOffset, labelZOffset,
                 std::abs(maxY - minY));
    _places.clear();
    const float outX = oppositeWallX >= sideWallX ? 1.0f : -1.0f;
    const float outZ = frontZ >= backZ ? 1.0f : -1.0f;
    for (float level : levels) {
        const float y = valueToHeight(level);
        // Two entries per level in the same order as UpdateLabels: even indices are the back
        // wall's free end, odd ones the side wall's. Changing one order without the other would
        // attach labels to the wrong edge.
        _places.push_back({{oppositeWallX, y, backZ}, {outX, 0, 0}, {oppositeWallX, minY, backZ}, {oppositeWallX, maxY, backZ}});
        _places.push_back({{sideWallX, y, frontZ}, {0, 0, outZ}, {sideWallX, minY, frontZ}, {sideWallX, maxY, frontZ}});
    }
}

// Sizes labels by the longest world extent of the chart, within limits, and converts back to local
// units. A local range of 20 at a scale of 0.12 is 2.4 in the world; times 0.14 is 0.336, times
// 1.5 is 0.504, and divided by 0.12 gives a local scale of 4.2.
float ResultYAxisGrid::GetLabelScale(float heightRange, float xRange, float zRange) const {
    const s3::Vec3 s = _labelRoot->LossyScale();
    const float ax = std::max(std::abs(s.x), SAFE_EPSILON);
    const float ay = std::max(std::abs(s.y), SAFE_EPSILON);
    const float az = std::max(std::abs(s.z), SAFE_EPSILON);
    const float w = std::max({ay * heightRange, ax * xRange, az * zRange}) * LABEL_WORLD_SCALE_FACTOR;
    return std::clamp(w, LABEL_MIN_WORLD_SCALE, LABEL_MAX_WORLD_SCALE) * LABEL_SCALE_MULTIPLIER / ay;
}

// A mirrored root would mirror the text too; multiplying the label's scale by these signs cancels
// that.
s3::Vec3 ResultYAxisGrid::GetScaleSign() const {
    const s3::Vec3 s = _labelRoot->LossyScale();
    auto sign = [](float v) { return v < 0 && std::abs(v) > 1e-6f ? -1.0f : 1.0f; };
    return {sign(s.x), sign(s.y), sign(s.z)};
}

// Labels are set up once, when made. A copy may bring the template's rotation, layer or collider,
// so these are reset to give copied and plain labels the same state.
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
        if (node.GetCollider()) node.GetCollider()->SetEnabled(false);
        label->SetAlignment(s3::TextAlignment::Center);
        label->SetColor(GRID_LABEL_COLOR);
        label->SetSize(LABEL_TEXT_SIZE);
        // Turned by FaceCamera, parallel to the screen.
        label->SetFaceCamera(false);
        _labels.push_back(label);
    }
}

// Labels 2k and 2k + 1 belong to level k. The offset signs make a positive offset point out of the
// box: with x from 0 to 10, the wall at 10 and an offset of 1, the back wall's labels stand at x =
// -0.5 and the side wall's at 10.5. These positions hold until FaceCamera replaces them.
void ResultYAxisGrid::UpdateLabels(const std::vector<float>& levels, const ValueToHeight& mapping, float sideWallX,
                                   float oppositeWallX, float frontZ, float backZ, float labelXOffset,
                                   float labelZOffset, float heightRange) {
    EnsureLabelCount(levels.size() * 2);
    const float s = GetLabelScale(heightRange, std::abs(sideWallX - oppositeWallX), std::abs(backZ - frontZ));
    const s3::Vec3 g = GetScaleSign();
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
            s3::TextLabel* label = _labels[2 * k + side];
            s3::Node& node = label->GetNode();
            node.SetLocalPosition(at[side]);
            node.SetLocalScale({s * g.x, s * g.y, s * g.z});
            label->SetText(text);
            if (!node.ActiveSelf()) node.SetActive(true);
        }
    }
    // Active labels thus stay in front of the inactive ones, which LabelBoxesFor needs because it
    // stops at the first inactive label.
    for (size_t i = levels.size() * 2; i < _labels.size(); ++i) _labels[i]->GetNode().SetActive(false);
}

// Does nothing while the grid or a parent is inactive, so it must run again after the grid is
// shown.
void ResultYAxisGrid::FaceCamera(const s3::Node* cameraTransform) {
    if (!cameraTransform || !_node.ActiveInHierarchy()) return;
    const s3::Quat look = s3::Quat::LookRotation(cameraTransform->Forward(), cameraTransform->Up());
    const std::vector<LabelBox> boxes = LabelBoxesFor({cameraTransform->WorldPosition(), cameraTransform->WorldRotation()});
    for (size_t i = 0; i < _labels.size(); ++i) {
        s3::Node& node = _labels[i]->GetNode();
        if (!node.ActiveSelf()) continue;
        node.SetWorldRotation(look);
        if (i < boxes.size()) node.SetWorldPosition(boxes[i].Center);
    }
}

// Results are cached by text and weight in a static map without a lock, so calls belong on one
// thread. Qt needs its GUI application object before fonts can be measured. A text 128 px wide at
// this size gives a width of 2.
s3::Vec2 ResultYAxisGrid::TextBoxLines(const std::string& text, bool bold) {
    // As the view draws a label: laid out at 64 px in the application's font, scaled to its line
    // height.
    constexpr float FONT_PX = 64.0f;
    static std::map<std::pair<std::string, bool>, s3::Vec2> measured;
    const auto key = std::pair{text, bold};
    if (auto found = measured.find(key); found != measured.end()) return found->second;
    QFont font;
    font.setPixelSize(static_cast<int>(FONT_PX));
    font.setBold(bold);
    const QFontMetricsF fm(font);
    const s3::Vec2 box{static_cast<float>(fm.horizontalAdvance(QString::fromStdString(text))) / FONT_PX,
                       static_cast<float>(fm.height()) / FONT_PX};
    // Tick texts change with the results, so the cache is emptied now and then rather than growing
    // without end.
    if (measured.size() > 256) measured.clear();
    measured.emplace(key, box);
    return box;
}

// Works on a flat screen plane: it projects each wall end, pushes the label's box off the end's
// edge, spreads crowded labels along that edge, and turns the results back into world positions.
// It reads no label position, so it can be asked about a camera placement that is not in use.
std::vector<ResultYAxisGrid::LabelBox> ResultYAxisGrid::LabelBoxesFor(const s3::CameraPlacement& camera) const {
    std::vector<LabelBox> boxes;
    if (!_labelRoot) return boxes;
    const s3::Quat inverse = camera.Rotation.Conjugate();
    const s3::Vec3 right = camera.Rotation * s3::Vec3::Right();
    const s3::Vec3 up = camera.Rotation * s3::Vec3::Up();
    // Camera space per unit of depth (the screen without its lens).
    struct Seen {
        s3::Vec2 At;
        float Depth;
    };
    auto see = [&](s3::Vec3 world) {
        const s3::Vec3 c = inverse * (world - camera.Position);
        // The camera looks along -z. A point at (1, 0.5, -2) is seen at (0.5, 0.25) with depth 2;
        // the lower bound keeps points beside or behind the camera from dividing by zero or
        // flipping sign.
        const float depth = std::max(-c.z, 1e-4f);
        return Seen{{c.x / depth, c.y / depth}, depth};
    };
    // Returns a zero vector when there is no usable direction, and the code below tests for that.
    auto normalized = [](s3::Vec2 v) {
        const float l = std::hypot(v.x, v.y);
        return l > 1e-9f ? s3::Vec2{v.x / l, v.y / l} : s3::Vec2{};
    };
    const s3::Vec2 chartCenter = see(_labelRoot->TransformPoint((_boxMin + _boxMax) * 0.5f)).At;

    struct Placed {
        s3::Vec2 At;        // centre, screen per unit depth
        float Depth;
        s3::Vec2 Half;      // half extents, screen per unit depth
        float Gap;
        s3::Vec2 Along;     // the end's edge on screen, upwards
        float WorldHalfW, WorldHalfH;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < _labels.size() && i < _places.size(); ++i) {
        const s3::TextLabel& label = *_labels[i];
        if (!label.GetNode().ActiveSelf()) break;
        const LabelPlace& place = _places[i];
        const s3::Vec3 anchor = _labelRoot->TransformPoint(place.Anchor);
        const Seen a = see(anchor);
        const s3::Vec3 outward = (_labelRoot->TransformPoint(place.Anchor + place.Outward) - anchor).Normalized();
        // The probe step grows with depth, so it covers a similar distance on screen for near and
        // far ends.
        const s3::Vec2 out = normalized(see(anchor + outward * (0.01f * a.Depth)).At - a.At);
        s3::Vec2 along = normalized(see(_labelRoot->TransformPoint(place.EdgeHigh)).At - see(_labelRoot->TransformPoint(place.EdgeLow)).At);
        // Away from the edge: across it, on the side the wall leaves it.
        s3::Vec2 n = along.x == 0 && along.y == 0 ? out : s3::Vec2{along.y, -along.x};
        // Reached when the edge has no length on screen and the wall's outward direction points
        // along the view; any fixed direction will do.
        if (n.x == 0 && n.y == 0) n = {1, 0};
        float side = n.x * out.x + n.y * out.y;
        // The outward direction runs almost along the edge on screen and cannot tell the sides
        // apart, so the side away from the chart's centre is taken.
        if (std::abs(side) < 1e-3f) side = n.x * (a.At.x - chartCenter.x) + n.y * (a.At.y - chartCenter.y);
        if (side < 0) n = {-n.x, -n.y};
        if (along.x == 0 && along.y == 0) along = {-n.y, n.x};
        // Pointing upward gives the sort below the same sense for any view.
        if (along.y < 0) along = {-along.x, -along.y};

        const s3::Vec3 scale = label.GetNode().LossyScale();
        const s3::Vec2 text = TextBoxLines(label.Text(), label.Bold());
        const float halfW = 0.5f * text.x * label.Size() * std::abs(scale.x);
        const float halfH = 0.5f * text.y * label.Size() * std::abs(scale.y);
        const float gap = LABEL_GAP_LINES * label.Size() * std::abs(scale.y) / a.Depth;
        const s3::Vec2 half{halfW / a.Depth, halfH / a.Depth};
        // The half extents projected on n are the box's reach toward the edge, so its nearest
        // point ends up exactly one gap away. With n = (0.6, 0.8), half extents 0.05 and 0.02 and
        // a gap of 0.01, t is 0.01 + 0.03 + 0.016 = 0.056.
        const float t = gap + half.x * std::abs(n.x) + half.y * std::abs(n.y);
        placed.push_back({{a.At.x + n.x * t, a.At.y + n.y * t}, a.Depth, half, gap, along, halfW, halfH});
    }

    // One end's labels (every other one) stand apart along their edge.
    for (size_t end = 0; end < 2; ++end) {
        std::vector<size_t> group;
        for (size_t i = end; i < placed.size(); i += 2) group.push_back(i);
        if (group.size() < 2) continue;
        // Labels of one end share the same vertical edge, so the first one's direction serves the
        // whole group.
        const s3::Vec2 along = placed[group[0]].Along;
        auto coordinate = [&](size_t i) { return placed[i].At.x * along.x + placed[i].At.y * along.y; };
        auto extent = [&](size_t i) { return placed[i].Half.x * std::abs(along.x) + placed[i].Half.y * std::abs(along.y); };
        std::sort(group.begin(), group.end(), [&](size_t a, size_t b) { return coordinate(a) < coordinate(b); });
        std::vector<float> wanted, moved;
        for (size_t i : group) wanted.push_back(coordinate(i));
        moved = wanted;
        // Pushes upward from the lowest label. Wanted places 0, 0.01 and 0.1 with extents of 0.02
        // and gaps of 0.01 become 0, 0.05 and 0.1; the shift of -0.013 then moves the whole group,
        // so uncrowded members move slightly too. If nothing was pushed, the shift is zero.
        for (size_t k = 1; k < group.size(); ++k) {
            const float least = moved[k - 1] + extent(group[k - 1]) + extent(group[k]) +
                                std::max(placed[group[k - 1]].Gap, placed[group[k]].Gap);
            moved[k] = std::max(moved[k], least);
        }
        // As near to their levels as they can be: the stack is centred on where they wanted to be.
        const float shift = (std::accumulate(wanted.begin(), wanted.end(), 0.0f) - std::accumulate(moved.begin(), moved.end(), 0.0f)) /
                            static_cast<float>(group.size());
        for (size_t k = 0; k < group.size(); ++k) {
            Placed& p = placed[group[k]];
            const float d = moved[k] + shift - wanted[k];
            p.At = {p.At.x + along.x * d, p.At.y + along.y * d};
        }
    }

    for (const Placed& p : placed) {
        // Reverses the projection at the anchor's own depth, which keeps the screen size that the
        // spacing was computed with.
        const s3::Vec3 local{p.At.x * p.Depth, p.At.y * p.Depth, -p.Depth};
        boxes.push_back({camera.Position + camera.Rotation * local, right * p.WorldHalfW, up * p.WorldHalfH});
    }
    return boxes;
}

// The label boxes depend on the view, so the marks must be fetched anew for each placement tried.
// Six levels give 8 box corners and 4 corners for each of 12 labels, 56 points in all; a grid
// without active lines gives none.
std::vector<s3::Vec3> ResultYAxisGrid::FrameMarks(const s3::CameraPlacement& camera) const {
    std::vector<s3::Vec3> marks;
    if (!_lineRoot || ActiveLineCount() == 0) return marks;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner choose the high side of x, y and z: corner 5 is high x, low y, high
        // z.
        const s3::Vec3 p{corner & 1 ? _boxMax.x : _boxMin.x, corner & 2 ? _boxMax.y : _boxMin.y, corner & 4 ? _boxMax.z : _boxMin.z};
        marks.push_back(_lineRoot->TransformPoint(p));
    }
    for (const LabelBox& b : LabelBoxesFor(camera)) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) marks.push_back(b.Center + b.HalfRight * sx + b.HalfUp * sy);
        }
    }
    return marks;
}

}  // namespace Geometry
