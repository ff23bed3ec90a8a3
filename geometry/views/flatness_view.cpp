/*
 * Lays a grid of measuring points and spacing fields over the plate, shows readings and highlights
 * on them, and turns taps into grid indices. RebuildLayout is the centre: it empties the old
 * layout into the node pools, scales the plate, then places points, fields and arrows from the
 * models' current values. Initialize must run first, as it records the plate's original size and
 * makes the pools. Pointers to points and fields last only until the next rebuild. Taps pass
 * through OnPointerDown, OnDrag and OnPointerUp, which picks a field or, by TapIndex, the nearest
 * point.
 */
#include "geometry/views/flatness_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "geometry/views/node_copy.h"
#include "platform/qt/view3d/tween3d.h"
#include "platform/scene3d/readable_label.h"

namespace Geometry {

namespace s3 = platform::scene3d;
namespace tween = platform::tween;
namespace tween3d = platform::view3d::tween3d;

namespace {

// The general number format: "0", "150", "12.5".
std::string FormatSpacing(float value) {
    char buffer[32];
    // Writes the shortest text that reads back as the same float, whatever the locale. No
    // terminating zero is written, so the string is cut at the returned end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A point object takes its own column material once, when it joins the pool.
void GiveOwnColumnMaterial(s3::Node& point) {
    // Child 1 is the column in the point template. With a shared material, recolouring one column
    // would recolour the others too.
    s3::Node* column = point.Child(1);
    if (!column || !column->GetMeshRenderer() || !column->GetMeshRenderer()->GetMaterial()) return;
    s3::Material& own = point.GetScene().CopyMaterial(*column->GetMeshRenderer()->GetMaterial());
    column->GetMeshRenderer()->SetMaterial(&own);
}

}  // namespace

// ---- Point ----

std::string FlatnessView::Point::GetPointName(GridPoint index) {
    // Rows beyond the 26th all take the last row name. Columns are counted from 1 in the name, so
    // column 2 reads as 3.
    const int row = std::clamp(index.Row, 0, 25);
    return std::string(1, ROW_NAMES[row]) + std::to_string(index.Column + 1);
}

// Wraps a pooled node without owning it and finds its parts by child index, as the template orders
// them. A missing part leaves a null pointer, which the other methods check for.
std::unique_ptr<FlatnessView::Point> FlatnessView::Point::Create(s3::Node& transform, s3::Vec3 position,
                                                                 GridPoint index, std::optional<float> value) {
    std::unique_ptr<Point> p(new Point());
    p->Transform = &transform;
    p->Background = transform.GetSpriteRenderer();
    p->LabelTransform = transform.Child(0);
    p->Label = p->LabelTransform ? p->LabelTransform->GetTextLabel() : nullptr;
    p->HeightIndicator = transform.Child(1);
    if (p->HeightIndicator && p->HeightIndicator->GetMeshRenderer()) {
        p->HeightIndicatorMaterial = p->HeightIndicator->GetMeshRenderer()->GetMaterial();
    }
    p->Filled = transform.Child(2);
    transform.SetWorldPosition(position);
    const std::string name = GetPointName(index);
    transform.SetName(name);
    if (p->Label) {
        p->Label->SetText(name);
        // A pooled point may come back with its label hidden under the current-point marker.
        p->Label->SetEnabled(true);
    }
    p->Position = transform.WorldPosition();
    // No animation here, so a rebuild shows points that already have readings as filled at once.
    p->SetValue(value, false);
    return p;
}

// The node goes back to the pool after this, and a running tween would go on scaling the disk of
// whichever point gets the node next.
FlatnessView::Point::~Point() { _fillTween.Kill(); }

// Whether there is a reading decides the fill, not its number: a reading of 0 fills the point, an
// empty value clears it.
void FlatnessView::Point::SetValue(std::optional<float> value, bool animate) {
    Value = value;
    SetFilled(value.has_value(), animate);
}

// Without a value for filled the present state is applied again; without one for animate the
// change is immediate.
void FlatnessView::Point::SetFilled(std::optional<bool> filled, std::optional<bool> animate) {
    const bool isFilled = filled.value_or(IsFilled());
    if (Filled) {
        // An earlier shrink must end first, or its completion could hide a disk that has just been
        // filled again.
        _fillTween.Kill();
        const s3::Vec3 target = isFilled ? FILLED_SCALE : s3::Vec3{0, 0, 0};
        // Shown before it grows; when emptying, it is hidden only once the shrink is complete, so
        // that the shrink can be seen.
        if (isFilled) Filled->SetActive(true);
        if (animate.value_or(false)) {
            s3::Node* marker = Filled;
            // The callback holds the marker node and not the point.
            _fillTween = tween3d::LocalScale(*marker, target, FILL_ANIMATION_MS)
                             .SetEase(QEasingCurve::OutCubic)
                             .OnComplete([marker, isFilled] {
                                 if (!isFilled) marker->SetActive(false);
                             });
        } else {
            Filled->SetLocalScale(target);
            Filled->SetActive(isFilled);
        }
    }
    ApplyVisualState();
}

void FlatnessView::Point::SetHeightMapMode(bool enabled) {
    _isHeightMapMode = enabled;
    ApplyVisualState();
}

void FlatnessView::Point::SetBasePointHighlighted(bool highlighted) {
    _isBasePointHighlighted = highlighted;
    ApplyVisualState();
}

// One state wins for the label colour, in this order: base point, height map, filled, unfilled. A
// base point thus keeps its colour in height map mode too. The ring only tells base points from
// others.
void FlatnessView::Point::ApplyVisualState() {
    if (Background) Background->SetColor(_isBasePointHighlighted ? BASE_POINT_BACKGROUND_COLOR : s3::Color{1, 1, 1, 1});
    if (!Label) return;
    if (_isBasePointHighlighted) {
        Label->SetColor(BASE_POINT_TEXT_COLOR);
    } else if (_isHeightMapMode) {
        Label->SetColor(HEIGHT_MAP_COLOR);
    } else if (IsFilled()) {
        Label->SetColor(FILLED_COLOR);
    } else {
        Label->SetColor(UNFILLED_COLOR);
    }
}

void FlatnessView::Point::KeepReadable(const s3::Camera& camera, s3::Vec2 viewport) {
    if (!Label || !LabelTransform) return;
    s3::KeepReadable(*Label, camera, viewport, MIN_LABEL_PX);
    // The ring and the disk are drawn at their images' size: fewer pixels per unit draw them larger.
    const float size = MARK_SIZE * LabelTransform->LocalScale().y;
    for (s3::SpriteRenderer* mark : {Background, Filled ? Filled->GetSpriteRenderer() : nullptr}) {
        if (!mark || mark->GetSprite().Width <= 0) continue;
        s3::Sprite sprite = mark->GetSprite();
        sprite.PixelsPerUnit = static_cast<float>(sprite.Width) / size;
        mark->SetSprite(sprite);
    }
}

// ---- FlatnessView ----

FlatnessView::FlatnessView(s3::Scene& scene, SceneParts parts, SetupModel& setup, MeasurementModel& measurement,
                           ResultModel& result)
    : _scene(scene), _parts(parts), _setup(setup), _measurement(measurement), _result(result) {}

// Scene, parts and models must still exist here: Clear returns nodes to their containers and
// empties the line renderer, and the undo calls end the subscriptions, whose handlers hold this
// view.
FlatnessView::~FlatnessView() {
    // Another view may have become the instance since; it is left in place.
    if (_instance == this) _instance = nullptr;
    // Its callbacks write to the plate and use this view, so it must not run on.
    _transparency.Kill();
    Clear();
    for (auto& undo : _unBinds) {
        if (undo) undo();
    }
    _unBinds.clear();
}

// Takes effect once. The plate's scale, position, bounds and material are recorded before the
// first layout changes them, because later layouts and SetTransparent work from these originals.
void FlatnessView::Initialize() {
    if (_initialized) return;
    _initialized = true;
    _instance = this;
    if (_parts.Platform) {
        _originalPlatformScale = _parts.Platform->LocalScale();
        _originalPlatformPosition = _parts.Platform->LocalPosition();
        if (!_root) {
            // Without a given root, the topmost ancestor of the plate is used.
            _root = _parts.Platform;
            while (_root->Parent()) _root = _root->Parent();
        }
    }
    if (_parts.PlatformRenderer) {
        _originalPlatformBounds = _parts.PlatformRenderer->WorldBounds();
        _platformDefaultMaterial = _parts.PlatformRenderer->GetMaterial();
    }
    if (_parts.TransparentPlatformMaterial) {
        // The view works on its own copy, so changes to it do not reach the material that was
        // passed in.
        _parts.TransparentPlatformMaterial = &_scene.CopyMaterial(*_parts.TransparentPlatformMaterial);
    }

    // The containers' children fill the pools, in child order.
    const int capacity = _parts.PoolCapacity;
    // Without its template or container a pool is not made, and RebuildLayout then leaves out the
    // objects it would have supplied.
    if (_parts.PointsContainer && _parts.PointTemplate) {
        _pointsPool = std::make_unique<NodePool>(_parts.PointTemplate, _parts.PointsContainer, capacity, "Node",
                                                 SceneNodes{GiveOwnColumnMaterial});
    }
    if (_parts.DimensionPointsContainer && _parts.DimensionPointTemplate) {
        _dimensionPointPool = std::make_unique<NodePool>(_parts.DimensionPointTemplate, _parts.DimensionPointsContainer,
                                                         capacity, "Node");
    }
    if (_parts.DimensionFieldsContainer && _parts.DimensionFieldTemplate) {
        _dimensionFieldPool = std::make_unique<FieldPool>(_parts.DimensionFieldTemplate, _parts.DimensionFieldsContainer,
                                                          capacity, "DimensionField");
    }

    _unBinds.push_back(_measurement.OnPointMeasured.Subscribe([this](int x, int y, std::optional<float> value) {
        // A reading for a point outside the present grid changes nothing here; a later rebuild
        // takes it from the model if the grid then covers it.
        if (Point* p = GetPointData({x, y})) p->SetValue(value, true);
    }));
    RebuildLayout();
}

// Zero or negative leaves that direction as it is, so SetSize(5, 0) changes only the columns. Both
// changes share one rebuild, and none happens when the size stays the same.
void FlatnessView::SetSize(int horizontal, int vertical) {
    bool changed = false;
    if (horizontal > 0 && horizontal != _horizontalSize) {
        _horizontalSize = horizontal;
        changed = true;
    }
    if (vertical > 0 && vertical != _verticalSize) {
        _verticalSize = vertical;
        changed = true;
    }
    if (changed) RebuildLayout();
}

// Switches only the holders, so the fields keep their places and values while hidden.
void FlatnessView::SetActiveDimensionFields(bool isActive) {
    for (s3::Node* holder : {_parts.DimensionFieldsContainer, _parts.DimensionFieldsLineContainer,
                             _parts.DimensionPointsContainer}) {
        if (holder) holder->SetActive(isActive);
    }
}

void FlatnessView::SetActiveOrbitCamera(bool isActive) {
    if (_parts.Camera) _parts.Camera->SetEnabled(isActive);
}

void FlatnessView::SetTransparent(bool isTransparent) {
    s3::Node* platform = _parts.Platform;
    if (!platform) return;
    // An unfinished change in the other direction would write to the same scale and position.
    _transparency.Kill();
    // The setters read the current vector and replace only y, so x and z keep whatever the layout
    // gives them meanwhile.
    auto scaleY = [platform](float v) {
        s3::Vec3 s = platform->LocalScale();
        s.y = v;
        platform->SetLocalScale(s);
    };
    auto positionY = [platform](float v) {
        s3::Vec3 p = platform->LocalPosition();
        p.y = v;
        platform->SetLocalPosition(p);
    };
    tween::Sequence seq;
    if (isTransparent) {
        if (_parts.PlatformRenderer && _parts.TransparentPlatformMaterial) {
            _parts.PlatformRenderer->SetMaterial(_parts.TransparentPlatformMaterial);
        }
        if (_parts.ShadowPlatform) _parts.ShadowPlatform->SetActive(false);
        // Starts from the present height, so a change that interrupts another goes on without a
        // jump.
        seq.Join(tween::Float(platform->LocalScale().y, TRANSPARENT_SCALE_Y, 200, scaleY));
        seq.Join(tween::Float(platform->LocalPosition().y, TRANSPARENT_POSITION_Y, 200, positionY));
    } else {
        seq.Join(tween::Float(platform->LocalScale().y, _originalPlatformScale.y, 150, scaleY));
        seq.Join(tween::Float(platform->LocalPosition().y, _originalPlatformPosition.y, 150, positionY));
        // The solid material and the shadow return only after the plate has its full height back;
        // on the way to transparent, both are switched before the movement.
        seq.AppendCallback([this] {
            if (_parts.PlatformRenderer && _platformDefaultMaterial) {
                _parts.PlatformRenderer->SetMaterial(_platformDefaultMaterial);
            }
            if (_parts.ShadowPlatform) _parts.ShadowPlatform->SetActive(true);
        });
    }
    _transparency = seq;
}

// A null list removes all highlights. Points are numbered row by row: with 5 columns, column 2 of
// row 1 is 2 + 5 * 1 = 7. The numbers depend on the column count, so a list made for another width
// marks other points.
void FlatnessView::SetBasePointHighlights(const std::vector<int>* basePointIndices) {
    if (_pointsGrid.empty()) return;
    for (int y = 0; y < _verticalSize && y < static_cast<int>(_pointsGrid.size()); ++y) {
        for (int x = 0; x < _horizontalSize && x < static_cast<int>(_pointsGrid[y].size()); ++x) {
            Point* p = _pointsGrid[y][x];
            if (!p) continue;
            const int index = x + _horizontalSize * y;
            const bool highlighted = basePointIndices && std::find(basePointIndices->begin(), basePointIndices->end(),
                                                                   index) != basePointIndices->end();
            p->SetBasePointHighlighted(highlighted);
        }
    }
}

// Checks the grid's real extent as well as the set size, since the grid is empty before the first
// layout. Null also stands for a place for which the pool gave no node.
FlatnessView::Point* FlatnessView::GetPointData(GridPoint index) const {
    if (index.Column < 0 || index.Row < 0 || index.Column >= _horizontalSize || index.Row >= _verticalSize) return nullptr;
    if (index.Row >= static_cast<int>(_pointsGrid.size())) return nullptr;
    const auto& row = _pointsGrid[index.Row];
    return index.Column < static_cast<int>(row.size()) ? row[index.Column] : nullptr;
}

// Does no checking: the index must lie in the grid and have a point. FindPointPosition is the one
// for indices that may not.
s3::Vec3 FlatnessView::GetPointPosition(GridPoint index) const { return _pointsGrid[index.Row][index.Column]->Position; }

std::optional<s3::Vec3> FlatnessView::FindPointPosition(GridPoint index) const {
    Point* p = GetPointData(index);
    if (!p) return std::nullopt;
    return p->Position;
}

DimensionField* FlatnessView::GetDimensionField(DimensionField::AxisType axis, int id) const {
    // GetDimensionFields answers any axis but Vertical with the horizontal fields, so other values
    // are turned away here.
    if (axis != DimensionField::AxisType::Horizontal && axis != DimensionField::AxisType::Vertical) return nullptr;
    const auto& fields = GetDimensionFields(axis);
    if (id < 0 || id >= static_cast<int>(fields.size())) return nullptr;
    return fields[id];
}

const std::vector<DimensionField*>& FlatnessView::GetDimensionFields(DimensionField::AxisType axis) const {
    return axis == DimensionField::AxisType::Vertical ? _verticalFields : _horizontalFields;
}

// The hit node may be a part of a field, such as its plate, so the search climbs through the
// parents until the pool knows one as a field.
DimensionField* FlatnessView::FieldOfNode(const s3::Node* node) const {
    if (!_dimensionFieldPool) return nullptr;
    for (; node; node = node->Parent()) {
        if (DimensionField* field = _dimensionFieldPool->PoolObjects().Find(node)) return field;
    }
    return nullptr;
}

bool FlatnessView::CalculateAndScalePlatform() {
    if (!_parts.Platform) return false;
    const float P = 2 * _parts.Padding;
    // Scale for one direction. Say size 2.0, P 0.2 and a least gap of 0.3: nine points need 2.4,
    // more than the 1.8 available, so the factor is (2.4 + 0.2) / 2.0 = 1.3.
    auto factor = [&](int count, float size) {
        const float a = static_cast<float>(count - 1);
        if (size <= 0) return 1.0f;
        if (_parts.MinMarginPoints * a > size - P) return (_parts.MinMarginPoints * a + P) / size;
        const float widest = _parts.MaxMarginPoints * a;
        // Shrinks a plate that is too large for its few points: with a widest gap of 0.5, three
        // points take 1.0, giving (1.0 + 0.2) / 2.0 = 0.6. It never goes below half size, and a
        // single point does not shrink it.
        if (widest > 0 && widest < size - P) return std::max((widest + P) / size, 0.5f);
        return 1.0f;
    };
    // Always from the original bounds (extents are half sizes), so repeated rebuilds do not
    // multiply the scale again and again.
    const float sx = factor(_horizontalSize, 2 * _originalPlatformBounds.Extents.x);
    const float sz = factor(_verticalSize, 2 * _originalPlatformBounds.Extents.z);
    const s3::Vec3 target{sx * _originalPlatformScale.x, _originalPlatformScale.y, sz * _originalPlatformScale.z};
    // True is returned only for a real change, which is what makes RebuildLayout recompute the
    // camera distance.
    if ((target - _parts.Platform->LocalScale()).SquaredLength() < 1e-10f) return false;
    _parts.Platform->SetLocalScale(target);
    return true;
}

// Safe to repeat, as the lists are empty afterwards.
void FlatnessView::Clear() {
    if (_parts.DimensionFieldsLineRenderer) _parts.DimensionFieldsLineRenderer->Clear();
    // The points go before their nodes are returned: their destructors stop the fill tweens. The
    // grid holds bare pointers to them and is emptied below.
    _spawnedPoints.clear();
    if (_pointsPool) {
        for (s3::Node* node : _spawnedPointNodes) _pointsPool->Return(node);
    }
    if (_dimensionPointPool) {
        for (s3::Node* node : _spawnedDimensionPoints) _dimensionPointPool->Return(node);
    }
    for (DimensionField* field : _spawnedDimensionFields) {
        if (!field) continue;
        // Deactivating releases the field's camera and sets its colours back, so it does not come
        // out of the pool still active.
        if (field->IsActiveField()) field->SetActiveField(false);
        if (_dimensionFieldPool) _dimensionFieldPool->Return(field);
    }
    _spawnedPointNodes.clear();
    _spawnedDimensionPoints.clear();
    _spawnedDimensionFields.clear();
    _pointsGrid.clear();
    _horizontalFields.clear();
    _verticalFields.clear();
}

void FlatnessView::RebuildLayout() {
    Clear();
    if (CalculateAndScalePlatform() && _parts.Camera) _parts.Camera->RecalculateDistance();
    if (!_parts.PlatformRenderer) return;
    _parts.PlatformRenderer->SetEnabled(false);
    _parts.PlatformRenderer->SetEnabled(true);
    const s3::Bounds bounds = _parts.PlatformRenderer->WorldBounds();
    const s3::Vec3 c = bounds.Center;
    const s3::Vec3 e = bounds.Extents;
    const int H = _horizontalSize;
    const int V = _verticalSize;
    // The span runs between the outermost points. A plate 2.0 wide with padding 0.1 gives 1.8, so
    // four columns stand 0.6 apart.
    const float spanX = 2 * e.x - 2 * _parts.Padding;
    const float spanZ = 2 * e.z - 2 * _parts.Padding;
    const float stepX = H >= 2 ? spanX / static_cast<float>(H - 1) : 0.0f;
    const float stepZ = V >= 2 ? spanZ / static_cast<float>(V - 1) : 0.0f;
    // The second component is the step along z, although it is read as y in TapIndex.
    _gridStep = {stepX, stepZ};
    // Just above the top face, so the flat marks do not lie in the same plane as the plate.
    const float y0 = c.y + e.y + 0.001f;
    // A single column or row sits in the middle of the plate.
    const float x0 = H >= 2 ? c.x - spanX / 2 : c.x;
    const float z0 = V >= 2 ? c.z - spanZ / 2 : c.z;
    _gridStartPos = {x0, y0, z0};

    const auto& readings = _measurement.MeasurementPoints();
    _pointsGrid.assign(V, std::vector<Point*>(H, nullptr));
    for (int y = 0; y < V; ++y) {
        for (int i = 0; i < H; ++i) {
            // Columns run against x: with four columns, i = 0 is column 3, and column 0 has the
            // greatest x. TapIndex undoes the same reversal.
            const int x = H - 1 - i;
            s3::Node* node = _pointsPool ? _pointsPool->Get() : nullptr;
            // The place stays null in the grid; readers of the grid below check for that.
            if (!node) continue;
            std::optional<float> value;
            // Readings are stored by row, then column, and only up to MAX_LENGTH each way; points
            // beyond that start empty.
            if (y < SetupModel::MAX_LENGTH && x < SetupModel::MAX_LENGTH) value = readings[y][x];
            auto point = Point::Create(*node, {x0 + stepX * static_cast<float>(i), y0, z0 + stepZ * static_cast<float>(y)},
                                       {x, y}, value);
            _pointsGrid[y][x] = point.get();
            _spawnedPointNodes.push_back(node);
            // This list owns the point; the grid only refers to it.
            _spawnedPoints.push_back(std::move(point));
        }
    }

    auto makeField = [&](int k, DimensionField::AxisType axis, Point* a, Point* b, s3::Vec3 offset, s3::Vec3 at,
                         std::vector<DimensionField*>& into) {
        DimensionField* field = _dimensionFieldPool ? _dimensionFieldPool->Get() : nullptr;
        s3::Node* start = _dimensionPointPool ? _dimensionPointPool->Get() : nullptr;
        s3::Node* end = _dimensionPointPool ? _dimensionPointPool->Get() : nullptr;
        if (start) start->SetWorldPosition(a->Position + offset);
        if (end) end->SetWorldPosition(b->Position + offset);
        // Recorded even when no field could be had, so that Clear returns the end points to their
        // pool.
        if (start) _spawnedDimensionPoints.push_back(start);
        if (end) _spawnedDimensionPoints.push_back(end);
        if (!field) return;
        field->Initialize(k, axis, start, end, at);
        field->SetValue(FormatSpacing(_setup.GetDimensionValue(axis, k)));
        // The list must already be sized, as the field is put at its own number and a missing one
        // stays null.
        into[k] = field;
        _spawnedDimensionFields.push_back(field);
    };
    if (H >= 2) _horizontalFields.assign(H - 1, nullptr);
    for (int k = 0; k + 1 < H; ++k) {
        // Field k spans columns k and k + 1 of row 0, so three columns give fields 0 and 1. Since
        // columns run against x, column k + 1 is the end with the smaller x.
        Point* a = _pointsGrid[0][k + 1];
        Point* b = _pointsGrid[0][k];
        if (!a || !b) continue;
        makeField(k, DimensionField::AxisType::Horizontal, a, b, {0, 0.0176f, -0.07f},
                  {(a->Position.x + b->Position.x) / 2, a->Position.y + 0.1f, a->Position.z - 0.16f}, _horizontalFields);
    }
    if (V >= 2) _verticalFields.assign(V - 1, nullptr);
    for (int k = 0; k + 1 < V; ++k) {
        Point* a = _pointsGrid[k][0];
        Point* b = _pointsGrid[k + 1][0];
        if (!a || !b) continue;
        makeField(k, DimensionField::AxisType::Vertical, a, b, {0.07f, 0.0176f, 0},
                  {a->Position.x + 0.16f, a->Position.y + 0.1f, (a->Position.z + b->Position.z) / 2}, _verticalFields);
    }
    if (_parts.DimensionFieldsLineRenderer) _parts.DimensionFieldsLineRenderer->Draw(_spawnedDimensionFields);
    // The points are new objects, so the highlights have to be set again from the result model.
    SetBasePointHighlights(&_result.BasePointIndices());
    // Last, so that listeners find the finished grid.
    _layoutRebuilt.Invoke();
}

// ---- Taps ----

void FlatnessView::SetClickEnabled(bool isEnabled) {
    _isClickEnabled = isEnabled;
    // A press begun before the switch is dropped either way, so its release cannot count as a tap.
    _pressed = false;
    _pressPos = {0, 0};
}

void FlatnessView::OnPointerDown(s3::Vec2 screenPos) {
    if (!_isClickEnabled) return;
    _pressed = true;
    _pressPos = screenPos;
}

void FlatnessView::OnDrag(s3::Vec2 screenPos) {
    if (!_pressed) return;
    const s3::Vec2 d = screenPos - _pressPos;
    // Compares squares to save the root. Once the pointer has strayed too far the press is over,
    // even if it comes back to where it began.
    if (d.x * d.x + d.y * d.y > CLICK_THRESHOLD * CLICK_THRESHOLD) _pressed = false;
}

GridPoint FlatnessView::TapIndex(s3::Vec3 p) const {
    const int H = _horizontalSize;
    const int V = _verticalSize;
    // Halfway quotients go to the even neighbour (the default rounding mode).
    const int i = H >= 2 && _gridStep.x != 0 ? static_cast<int>(std::nearbyint((p.x - _gridStartPos.x) / _gridStep.x)) : 0;
    const int y = V >= 2 && _gridStep.y != 0 ? static_cast<int>(std::nearbyint((p.z - _gridStartPos.z) / _gridStep.y)) : 0;
    const int column = std::clamp(i, 0, H - 1);
    // Taps beyond the outer points are clamped, so they count for the nearest edge point.
    return {H - 1 - column, std::clamp(y, 0, V - 1)};
}

void FlatnessView::OnPointerUp(s3::Vec2 screenPos, const std::optional<PointerHit>& hit) {
    // The release position counts as movement too, in case no drag was reported on the way there.
    OnDrag(screenPos);
    if (!_pressed || !hit) return;
    // Fields come before the check for filled dimensions, so that spacings can be tapped while
    // some are still missing.
    if (DimensionField* field = FieldOfNode(hit->Object)) {
        if (_tapTargets.ActivateField) _tapTargets.ActivateField(*field);
        return;
    }
    // Points react only once the spacings have been entered.
    if (!_setup.IsDimensionsFilled()) return;
    const GridPoint index = TapIndex(hit->Point);
    // On the result screen a tap only selects, either a base point or the current point; elsewhere
    // it goes to the measuring callback. Without the query set, the result screen counts as not
    // active.
    if (_tapTargets.IsResultScreenActive && _tapTargets.IsResultScreenActive()) {
        if (_result.IsBasePointSelectionMode()) {
            _result.SelectBasePoint(index);
        } else {
            _measurement.SetCurrentPoint(index);
        }
        return;
    }
    if (_tapTargets.ActivateMeasurementPoint) _tapTargets.ActivateMeasurementPoint(index);
}

}  // namespace Geometry
