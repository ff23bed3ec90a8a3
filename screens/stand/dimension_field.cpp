/*
 * Drives the value label of a dimension and draws the dotted lines and arrows that tie labels to
 * the points they measure. A field changes its text, colours, camera priority and visibility
 * through parts it is given, any of which may be null. The renderer's Draw first undoes the
 * previous drawing, then lays out each usable field from the world bounds of its border and the
 * positions of its two points. Sprites move between an active list and two pools, so a redraw
 * reuses nodes. A cache keyed by quantised end points keeps a line shared by several fields from
 * being drawn twice.
 */
#include "screens/stand/dimension_field.h"

#include "platform/qt/view3d/scene_mirror.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Modules {

using platform::scene3d::Quat;
using platform::scene3d::SpriteDrawMode;
using platform::scene3d::SpriteRenderer;

namespace {
// The getter and setter keep the bare sprite pointer, so the tween has to be killed before the
// sprite goes away.
platform::tween::Tween ColorTween(SpriteRenderer* sprite, Color to, int ms) {
    return platform::tween::To<Color>([sprite] { return sprite->GetColor(); },
                                      [sprite](Color c) { sprite->SetColor(c); }, to, ms);
}
}  // namespace

// Fits the plate's layers and collider to the text but never below minWidth. With a minimum of
// 0.12, text 0.10 wide gives 0.10 + 2 * 0.014 = 0.128, while text 0.05 wide stays at 0.12. A label
// without a text child is left as it is.
void FitLabelPlate(Node& label, float minWidth) {
    // The plate's nine-slice corners are rounded: the text keeps this far from either end.
    constexpr float END_MARGIN = 0.014f;
    Node* text = label.Find("Text");
    const auto* value = text ? text->GetTextLabel() : nullptr;
    if (!value) return;
    const float width = std::max(minWidth, platform::view3d::TextLabelExtent(value->Text(), value->Size(), value->Bold()).x + 2 * END_MARGIN);
    for (const char* layer : {"Background", "Border"}) {
        Node* node = label.Find(layer);
        SpriteRenderer* sprite = node ? node->GetSpriteRenderer() : nullptr;
        if (sprite && sprite->Size().x != width) sprite->SetSize({width, sprite->Size().y});
    }
    // The collider follows the plate, so the area that can be hit matches what is seen.
    if (auto* collider = label.GetCollider()) collider->Size.x = width;
}

DimensionField::DimensionField(DimensionsFields fieldName, Parts parts, RenderingType lineRenderingType)
    : _fieldName(fieldName), _parts(parts), _lineRenderingType(lineRenderingType) {
    // Taken before any value stretches the plate: after a long text, a short one brings the plate
    // back to this width.
    if (_parts.Background) _minPlateWidth = _parts.Background->Size().x;
}

// The tween reads and writes sprites through bare pointers and must not run on after the field.
DimensionField::~DimensionField() {
    if (_hasTween) _tween.Kill();
}

std::string DimensionField::Value() const { return _parts.Text ? _parts.Text->Text() : std::string(); }

void DimensionField::SetValue(const std::string& text) {
    if (_parts.Text) _parts.Text->SetText(text);
    if (_parts.Root) FitLabelPlate(*_parts.Root, _minPlateWidth);
}

// Kills the running tween first, otherwise two tweens would write the same colours when the field
// is switched quickly. The border's node is activated here but not deactivated on the way back,
// which lets its colour fade to the default.
void DimensionField::SetActiveField(bool isActive) {
    if (_hasTween) _tween.Kill();
    if (isActive && _parts.Border) _parts.Border->GetNode().SetActive(true);
    const Color background = isActive ? ACTIVE_BACKGROUND_COLOR : DEFAULT_BACKGROUND_COLOR;
    const Color border = isActive ? ACTIVE_BORDER_COLOR : DEFAULT_BORDER_COLOR;
    const int ms = isActive ? ACTIVE_TWEEN_MS : INACTIVE_TWEEN_MS;
    _tween = platform::tween::Sequence();
    if (_parts.Background) _tween.Join(ColorTween(_parts.Background, background, ms));
    if (_parts.Border) _tween.Join(ColorTween(_parts.Border, border, ms));
    _hasTween = true;
    if (_parts.Camera) _parts.Camera->SetPriority(isActive ? ACTIVE_CAMERA_PRIORITY : 0);
}

void DimensionField::Show() {
    for (Node* node : {_parts.Root, _parts.DimensionStartPoint, _parts.DimensionEndPoint}) {
        if (node) node->SetActive(true);
    }
}

void DimensionField::Hide() {
    for (Node* node : {_parts.Root, _parts.DimensionStartPoint, _parts.DimensionEndPoint}) {
        if (node) node->SetActive(false);
    }
}

// ---- line keys

namespace {
// Rounds to the nearest multiple of the tolerance: 0.123 with a tolerance of 0.01 becomes 12.3,
// then 12, then 0.12.
float Quantise(float v, float tolerance) { return std::nearbyint(v / tolerance) * tolerance; }
Vec3 Quantise(Vec3 v, float tolerance) { return {Quantise(v.x, tolerance), Quantise(v.y, tolerance), Quantise(v.z, tolerance)}; }
constexpr float KEY_EQUALITY = 0.00001f;
}  // namespace

using Renderer = DimensionField::DimensionFieldLinesRenderer;

// Lexicographic order by x, then y, then z; it serves only to give a segment's two ends a fixed
// order.
int Renderer::LineKey::Compare(Vec3 a, Vec3 b) {
    for (int i = 0; i < 3; ++i) {
        if (a[i] < b[i]) return -1;
        if (a[i] > b[i]) return 1;
    }
    return 0;
}

// The ends are sorted before rounding, so a line from A to B and one from B to A get the same key.
Renderer::LineKey::LineKey(Vec3 a, Vec3 b, float tolerance) {
    if (Compare(b, a) < 0) std::swap(a, b);
    _a = Quantise(a, tolerance);
    _b = Quantise(b, tolerance);
}

bool Renderer::LineKey::operator==(const LineKey& other) const {
    return Vec3::Distance(_a, other._a) <= KEY_EQUALITY && Vec3::Distance(_b, other._b) <= KEY_EQUALITY;
}

size_t Renderer::LineKey::Hash::operator()(const LineKey& key) const {
    size_t h = 0;
    for (float v : {key._a.x, key._a.y, key._a.z, key._b.x, key._b.y, key._b.z}) {
        // Quantised values are equal bit for bit when the keys are equal; -0 and 0 hash alike.
        h = h * 1000003u ^ std::hash<float>()(v == 0.0f ? 0.0f : v);
    }
    return h;
}

// ---- drawing

void Renderer::Draw(const std::vector<DimensionField*>& fields) {
    // Gives borrowed points back to their parents and refills the pools, so that the layout below
    // starts from a clean state.
    Clear();
    for (DimensionField* field : fields) {
        if (!field || !field->DimensionStartPoint() || !field->DimensionEndPoint() || !field->Border()) continue;
        if (_reparentPoints && _renderedParent) {
            for (Node* point : {field->DimensionStartPoint(), field->DimensionEndPoint()}) {
                bool known = false;
                // Two fields may share a point. Recording it again after the move would store the
                // rendered parent as its original one, and Clear could not put it back.
                for (auto& [p, _] : _oldParents) known = known || p == point;
                if (!known) _oldParents.emplace_back(point, point->Parent());
                point->SetParent(_renderedParent, true);
            }
        }
        // The sprites hang under the rendered parent; without one nothing can be drawn.
        if (_renderedParent && field->Root() && field->Root()->ActiveInHierarchy()) {
            DrawFieldConnections(*field, _renderedParent);
        }
    }
    // Set even when no sprite was drawn, because points may have been moved and Clear does nothing
    // without this flag.
    _isDrawing = true;
}

void Renderer::Clear() {
    if (!_isDrawing) return;
    DeactivateAll();
    _linesCache.clear();
    _isDrawing = false;
    for (auto& [point, parent] : _oldParents) point->SetParent(parent, true);
    _oldParents.clear();
}

// A sprite sits in just one of the three lists, so none is destroyed twice. The cache is emptied
// too, as it points at the same sprites. The record of moved points stays, for Clear to return
// them.
void Renderer::DestroyAllObjects() {
    for (auto* list : {&_activeRenderers, &_arrowPool, &_linePool}) {
        for (SpriteRenderer* sprite : *list) sprite->GetNode().Destroy();
        list->clear();
    }
    _linesCache.clear();
}

void Renderer::DeactivateAll() {
    for (SpriteRenderer* sprite : _activeRenderers) {
        // The node's name decides the pool, so a renamed arrow would come back as a line.
        sprite->GetNode().SetActive(false);
        (sprite->GetNode().Name() == ARROW_NAME ? _arrowPool : _linePool).push_back(sprite);
    }
    _activeRenderers.clear();
}

void Renderer::DrawFieldConnections(DimensionField& field, Node* parent) {
    const auto bounds = field.Border()->WorldBounds();
    const Vec3 c = bounds.Center;
    const Vec3 ext = bounds.Extents;
    // The dimension runs along the longer horizontal side of the border, Z on a tie; planeCoord is
    // the label's position on the other horizontal axis.
    const bool alongZ = 2 * ext.z >= 2 * ext.x;
    auto axisOf = [alongZ](Vec3 p) { return alongZ ? p.z : p.x; };
    const float planeCoord = alongZ ? c.x : c.z;
    const Vec3 start = field.DimensionStartPoint()->WorldPosition();
    const Vec3 end = field.DimensionEndPoint()->WorldPosition();
    // Both gaps point inwards, which takes the start point to have the lower coordinate on the
    // axis.
    const float s = axisOf(start) + _gapArrowToLine;
    const float e = axisOf(end) - _gapArrowToLine;
    const float centre = axisOf(c);
    const float half = alongZ ? ext.z : ext.x;
    const float near = centre - half - _arrowMargin;
    const float far = centre + half + _arrowMargin;
    // True when neither point falls within the label's span, widened by the arrow margin. Auto
    // then puts the arrows beside the label at its own height; otherwise they would run into it,
    // and they go underneath.
    const bool clear = !IsBetween(axisOf(start), near, far, CLEAR_MARGIN) && !IsBetween(axisOf(end), near, far, CLEAR_MARGIN);

    auto type = field.LineRenderingType();
    if (type == RenderingType::Auto) type = clear ? RenderingType::Center : RenderingType::Bottom;
    switch (type) {
        case RenderingType::Center:
            DrawArrow(s, near, c.y, alongZ, planeCoord, parent);
            DrawLines(start, c.y, alongZ, planeCoord, parent);
            DrawArrow(e, far, c.y, alongZ, planeCoord, parent);
            DrawLines(end, c.y, alongZ, planeCoord, parent);
            break;
        case RenderingType::Bottom:
        case RenderingType::Top: {
            const bool below = type == RenderingType::Bottom;
            // For a label centred at height 1.0 with a half height of 0.05 and an offset of 0.03,
            // the arrows lie at 0.92 below or 1.08 above.
            const float y = below ? c.y - ext.y - _bottomArrowOffset : c.y + ext.y + _bottomArrowOffset;
            DrawDoubleArrow(s, e, y, alongZ, planeCoord, below, parent);
            DrawLines(start, y, alongZ, planeCoord, parent);
            DrawLines(end, y, alongZ, planeCoord, parent);
            break;
        }
        default:
            break;
    }
}

namespace {
Vec3 OnLine(float axis, float y, bool alongZ, float planeCoord) {
    return alongZ ? Vec3{planeCoord, y, axis} : Vec3{axis, y, planeCoord};
}
}  // namespace

// Two arrows start at the ends and meet in the middle: s = 0.1 and e = 0.5 give d = 0.4 and a
// meeting point at 0.3. The tick there points towards the label.
void Renderer::DrawDoubleArrow(float s, float e, float y, bool alongZ, float planeCoord, bool tickUp, Node* parent) {
    const float d = std::fabs(s - e);
    if (d < 0.001f) return;
    DrawArrow(s, s + d / 2, y, alongZ, planeCoord, parent);
    DrawArrow(e, e - d / 2, y, alongZ, planeCoord, parent);
    const Vec3 middle = OnLine(s + d / 2, y, alongZ, planeCoord);
    const Vec3 tip = middle + Vec3::Up() * (tickUp ? TICK_LENGTH : -TICK_LENGTH);
    DrawLine(middle, tip, true, parent, TICK_LINE_SCALE, !alongZ);
}

void Renderer::DrawArrow(float a, float b, float y, bool alongZ, float planeCoord, Node* parent) {
    const float length = std::fabs(a - b);
    if (length < 0.001f) return;
    SpriteRenderer* arrow = GetArrowFromPool(OnLine((a + b) / 2, y, alongZ, planeCoord), parent);
    Node& node = arrow->GetNode();
    node.SetWorldRotation(alongZ ? Quat::AngleAxis(90, Vec3::Up()) : Quat::Identity());
    // A turn of 90 degrees about the up axis sends the sprite's X to negative Z, hence the
    // opposite signs for the two axes. A mirrored parent flips the arrow once more, which the next
    // line cancels.
    float sign = alongZ ? (a < b ? -1.0f : 1.0f) : (a < b ? 1.0f : -1.0f);
    if (node.Parent() && node.Parent()->LossyScale().x < 0) sign = -sign;
    node.SetLocalScale({sign * _arrowScale, _arrowScale, _arrowScale});
    // Divided by the scale so that the drawn length stays right: 0.4 at a scale of 0.5 needs a
    // size of 0.8.
    arrow->SetSize({length / _arrowScale, _arrowHeight});
    arrow->SetSortingLayerName(_sortingLayerName);
    _activeRenderers.push_back(arrow);
}

// Joins a point to the arrow's level and plane by an L with one vertical and one horizontal leg,
// the shorter first. With 0.1 to climb and 0.3 to cross it climbs first; with 0.5 to climb it
// crosses first. A leg of no length is dropped by DrawLine.
void Renderer::DrawLines(Vec3 point, float y, bool alongZ, float planeCoord, Node* parent) {
    const Vec3 base = alongZ ? Vec3{planeCoord, y, point.z} : Vec3{point.x, y, planeCoord};
    const float horizontal = alongZ ? std::fabs(point.x - planeCoord) : std::fabs(point.z - planeCoord);
    if (std::fabs(point.y - y) <= horizontal) {
        const Vec3 corner{point.x, y, point.z};
        DrawLine(point, corner, true, parent);
        DrawLine(corner, base, false, parent);
    } else {
        const Vec3 corner{base.x, point.y, base.z};
        DrawLine(point, corner, false, parent);
        DrawLine(corner, base, true, parent);
    }
}

void Renderer::DrawLine(Vec3 a, Vec3 b, bool vertical, Node* parent, float scale, bool resetRotation) {
    const Vec3 delta = b - a;
    // Besides skipping invisible lines, this keeps the division by length below away from zero.
    if (Vec3::Dot(delta, delta) < 0.00001f) return;
    LineKey key(a, b, _mergeTolerance);
    // The first caller's scale and rotation stand for a segment that is asked for again.
    if (auto found = _linesCache.find(key); found != _linesCache.end()) {
        if (!found->second->GetNode().ActiveSelf()) found->second->GetNode().SetActive(true);
        return;
    }
    const float k = scale > 0 ? scale : (vertical ? _lineScaleVertical : _lineScaleHorizontal);
    SpriteRenderer* line = GetLineFromPool((a + b) * 0.5f, parent);
    Node& node = line->GetNode();
    const float length = delta.Length();
    // The size along the line is divided by k and the node scaled by k, so k changes the dot
    // spacing but not the length.
    line->SetSize({_lineWidth, length / k});
    Quat rotation = Quat::FromToRotation(Vec3::Up(), delta / length);
    // Applied in the line's own frame, this spins the sprite about its length without changing its
    // direction.
    if (vertical) rotation = rotation * Quat::AngleAxis(90, Vec3::Up());
    // Used for the tick, which is vertical, so an unrotated sprite still lies along it.
    if (resetRotation) rotation = Quat::Identity();
    node.SetWorldRotation(rotation);
    node.SetLocalScale({1, k, 1});
    line->SetSortingLayerName(_sortingLayerName);
    _linesCache.emplace(key, line);
    _activeRenderers.push_back(line);
}

// The parent matters only when the pool is empty and a node has to be created. The caller must add
// the sprite to the active list, or it never returns to the pool.
SpriteRenderer* Renderer::GetArrowFromPool(Vec3 position, Node* parent) {
    SpriteRenderer* sprite = nullptr;
    if (!_arrowPool.empty()) {
        sprite = _arrowPool.back();
        _arrowPool.pop_back();
    } else {
        Node& node = parent->CreateChild(ARROW_NAME);
        sprite = &node.AddSpriteRenderer();
        sprite->SetSprite(_arrowSprite);
        sprite->SetDrawMode(SpriteDrawMode::Sliced);
        sprite->SetSortingLayerName(_sortingLayerName);
    }
    sprite->GetNode().SetWorldPosition(position);
    sprite->GetNode().SetActive(true);
    return sprite;
}

SpriteRenderer* Renderer::GetLineFromPool(Vec3 position, Node* parent) {
    SpriteRenderer* sprite = nullptr;
    if (!_linePool.empty()) {
        sprite = _linePool.back();
        _linePool.pop_back();
    } else {
        Node& node = parent->CreateChild(LINE_NAME);
        sprite = &node.AddSpriteRenderer();
        sprite->SetSprite(_dottedSprite);
        // Tiled repeats the dots along a longer line, where the arrow's sliced mode stretches the
        // middle and keeps the ends in shape.
        sprite->SetDrawMode(SpriteDrawMode::Tiled);
        sprite->SetSortingLayerName(_sortingLayerName);
    }
    sprite->GetNode().SetWorldPosition(position);
    sprite->GetNode().SetActive(true);
    return sprite;
}

}  // namespace Modules
