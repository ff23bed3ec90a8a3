/*
 * Turns residuals into coloured columns on the flatness view's points and a value grid drawn to
 * the same scale. Apply stores a column length and offset on each point, then rebuilds the value
 * grid from those stored numbers, so points must be updated before the grid. Show and Hide run as
 * cancellable routines that switch the camera and tween between flat points and the stored
 * columns. New residuals may arrive while the columns are hidden: the stored values then serve as
 * targets for the next show. Grid geometry is computed in the local space of the parts' Node,
 * while the marker and frame marks use world space.
 */
#include "geometry/views/height_column_visualizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/core/reactive.h"

namespace Geometry {

namespace s3 = platform::scene3d;

// ValueGrid is dereferenced here, so it must not be null and must outlive this object. The other
// parts are checked before use and may be absent.
HeightColumnVisualizer::HeightColumnVisualizer(SceneParts parts, MeasurementModel& measurement, ResultModel& result)
    : _parts(parts), _measurement(measurement), _result(result), _valueGrid(*parts.ValueGrid) {}

// The tween steps, the reaction and the frame callback all capture this, so each is stopped or
// released before the members go away.
HeightColumnVisualizer::~HeightColumnVisualizer() {
    _cts.Cancel();
    _currentTween.Kill();
    if (_unBindLifeTime) _unBindLifeTime();
    if (_frameSubscription) _frameSubscription();
}

// Takes the view from FlatnessView::Instance(), so the view has to exist by then; without it Apply
// and PlayAnimation do nothing. Calling it again does not add a second frame subscription.
void HeightColumnVisualizer::Initialize(ResultVisualizer& resultVisualizer) {
    _flatnessView = FlatnessView::Instance();
    _resultVisualizer = &resultVisualizer;
    if (_flatnessView && _flatnessView->PointTemplate() && _flatnessView->PointTemplate()->Child(0)) {
        // The z of the template's first child becomes the rest offset: columns without a value
        // stay there, and the show and hide animations start or end there.
        _pointDefaultPosition = _flatnessView->PointTemplate()->Child(0)->LocalPosition();
    }
    _valueGrid.Initialize(_parts.SelectedPointText);
    _valueGrid.SetVisible(false);
    if (platform::FrameLoop* loop = platform::FrameLoop::TryCurrent(); loop && !_frameSubscription) {
        _frameSubscription = loop->OnFrame([this] {
            // The value grid turns to the camera every frame, but only while Node is active in the
            // hierarchy, so a hidden chart costs just this check.
            if (_parts.Node && _parts.Node->ActiveInHierarchy() && _parts.Camera) {
                _valueGrid.FaceCamera(_parts.Camera->CameraNode());
            }
        });
    }
}

s3::Vec3 HeightColumnVisualizer::ToLocal(s3::Vec3 world) const {
    return _parts.Node ? _parts.Node->InverseTransformPoint(world) : world;
}

// Scales all columns by the largest finite magnitude, so the biggest deviation of either sign gets
// the full MaxHeight. Residuals are indexed [row][column] like the points grid, and where the
// sizes differ only the overlap is updated.
void HeightColumnVisualizer::Apply(const Residuals& residuals, float) {
    if (!_flatnessView) return;
    float dataMin = 0, dataMax = 0;
    bool any = false;
    for (const auto& row : residuals) {
        for (float v : row) {
            if (!std::isfinite(v)) continue;
            dataMin = any ? std::min(dataMin, v) : v;
            dataMax = any ? std::max(dataMax, v) : v;
            any = true;
        }
    }
    // With residuals from -0.03 to 0.05 this is 0.05; with none finite it stays 0, and the
    // division in the point overload is guarded against that.
    const float M = std::max(std::abs(dataMin), std::abs(dataMax));
    const auto& grid = _flatnessView->PointsGrid();
    for (size_t i = 0; i < residuals.size() && i < grid.size(); ++i) {
        for (size_t j = 0; j < residuals[i].size() && j < grid[i].size(); ++j) {
            if (grid[i][j]) Apply(*grid[i][j], residuals[i][j], M);
        }
    }
    // The marker stands at the label's position, which the loop above may just have moved, so it
    // is placed again after the columns.
    if (_parts.SelectedPoint && _parts.SelectedPoint->ActiveSelf()) UpdateSelectedPointMarker();
    UpdateValueGrid(residuals, dataMin, dataMax);
}

// Stores the column's geometry on the point and also applies it to the column at once, whether or
// not the columns are shown. The label moves only while the height map is visible; otherwise it
// stays on the flat point until PlayAnimation lifts it. A point without an indicator or its
// material is skipped.
void HeightColumnVisualizer::Apply(FlatnessView::Point& point, std::optional<float> dz, float maxDz) {
    if (!point.HeightIndicator || !point.HeightIndicatorMaterial) return;
    s3::Node& column = *point.HeightIndicator;
    const float maxHeight = _parts.MaxHeight;
    auto setColumn = [&column](float scaleY, float posZ) {
        s3::Vec3 s = column.LocalScale();
        s.y = scaleY;
        column.SetLocalScale(s);
        s3::Vec3 p = column.LocalPosition();
        p.z = posZ;
        column.SetLocalPosition(p);
    };
    auto setLabelZ = [&point](float z) {
        if (!point.LabelTransform) return;
        s3::Vec3 p = point.LabelTransform->LocalPosition();
        p.z = z;
        point.LabelTransform->SetLocalPosition(p);
    };
    if (dz) {
        // Proportional height: with a MaxHeight of 0.2 and maxDz of 0.04, a dz of -0.01 gives
        // 0.05. The 1e-6 floor prevents division by zero when all residuals are zero, and the
        // result is capped at 1.1 times MaxHeight.
        const float h = std::min(maxHeight * std::abs(*dz) / std::max(maxDz, 1e-6f), 1.1f * maxHeight);
        // A zero residual still keeps a tiny length, unlike a missing value, which gets a scale of
        // 0.
        point.StoredScaleY = std::max(h, 1e-4f);
        // The column spans offset plus and minus scale, and smaller z is up. For h = 0.1 a
        // negative value covers z from -0.2 to 0, rising above the point, while a positive one
        // covers -0.02 to 0.18, going down with its upper end just above the point.
        point.StoredPosZ = *dz < 0 ? -h : h - 0.02f;
        setColumn(point.StoredScaleY, point.StoredPosZ);
        if (_isHeightMapVisible) setLabelZ(LabelTipZ(point));
        if (_resultVisualizer) {
            point.HeightIndicatorMaterial->SetColor(COLOR_PROP,
                                                    _resultVisualizer->GetStatusColor(_result.GetStatus(*dz), *dz));
        }
    } else {
        // No value: the column is flattened at the rest offset, and the same numbers are stored so
        // a later show does not animate towards an old height.
        setColumn(0, _pointDefaultPosition.z);
        point.StoredScaleY = 0;
        point.StoredPosZ = _pointDefaultPosition.z;
        if (_isHeightMapVisible) setLabelZ(0);
    }
}

float HeightColumnVisualizer::LabelTipZ(const FlatnessView::Point& point) {
    // The label is drawn centred on its position: half its height more keeps the whole text above
    // the column's upper end instead of half sunk into the column. Its node's scale is the size the
    // camera needs to draw it readable.
    const float scale = point.LabelTransform ? point.LabelTransform->LocalScale().y : 1.0f;
    // Uses the label's current scale, so a label enlarged for readability is also lifted further.
    // Without a label only the gap is added.
    const float halfHeight = point.Label ? point.Label->Size() * scale / 2 : 0.0f;
    return point.StoredPosZ - point.StoredScaleY - LABEL_GAP - halfHeight;
}

// Moves the marker to the label of the current measurement point and copies its text. A negative
// index or a point that cannot be found leaves the marker and the covered label as they were.
void HeightColumnVisualizer::UpdateSelectedPointMarker() {
    if (!_flatnessView || !_parts.SelectedPoint) return;
    const GridPoint index = _measurement.CurrentMeasurementPoint();
    if (index.Column < 0 || index.Row < 0) return;
    FlatnessView::Point* p = _flatnessView->GetPointData(index);
    if (!p || !p->LabelTransform) return;
    if (_parts.SelectedPointText && p->Label) _parts.SelectedPointText->SetText(p->Label->Text());
    // The small upward offset keeps the marker from lying in exactly the same plane as the label.
    _parts.SelectedPoint->SetWorldPosition(p->LabelTransform->WorldPosition() + s3::Vec3::Up() * 0.001f);
    // The marker names the point in its own colour where the point's label stands: the label
    // under it would be drawn as a second copy of the same name.
    if (index != _coveredPoint) ShowCoveredLabel();
    // The label is hidden only under an active marker; hiding it under an inactive one would leave
    // the point without a name.
    if (p->Label && _parts.SelectedPoint->ActiveSelf()) {
        p->Label->SetEnabled(false);
        _coveredPoint = index;
    }
}

// Enables the label the marker had covered. The point is remembered by index and looked up again
// instead of keeping a pointer to an object the view owns; column -1 means nothing is covered, so
// repeated calls are harmless.
void HeightColumnVisualizer::ShowCoveredLabel() {
    if (_flatnessView && _coveredPoint.Column >= 0) {
        if (FlatnessView::Point* p = _flatnessView->GetPointData(_coveredPoint); p && p->Label) p->Label->SetEnabled(true);
    }
    _coveredPoint = {-1, -1};
}

// Returns the lower and upper end in Node space. It works from the stored geometry and the point's
// own transform, not the column's current one, so the result is right even while columns are
// hidden or mid-animation.
std::pair<float, float> HeightColumnVisualizer::ColumnEndsY(const FlatnessView::Point& point) const {
    // The column spans its offset +- its length scale along the point's local z.
    const s3::Vec3 a = ToLocal(point.Transform->TransformPoint({0, 0, point.StoredPosZ - point.StoredScaleY}));
    const s3::Vec3 b = ToLocal(point.Transform->TransformPoint({0, 0, point.StoredPosZ + point.StoredScaleY}));
    return {std::min(a.y, b.y), std::max(a.y, b.y)};
}

// Finds the heights that the largest positive and most negative residuals reach, which
// ValueToHeight uses as its scale. The caller must have checked _flatnessView, and the columns
// must already hold the geometry for these residuals.
void HeightColumnVisualizer::ComputeExtremes(const Residuals& residuals, float dataMin, float dataMax) {
    _extremes = {};
    const auto& grid = _flatnessView->PointsGrid();
    if (!grid.empty() && !grid[0].empty() && grid[0][0]) _extremes.ZeroY = ToLocal(grid[0][0]->Position).y;
    auto scan = [&](bool positive) {
        const float extreme = positive ? dataMax : dataMin;
        bool found = false;
        float tip = 0, value = 0;
        for (size_t i = 0; i < residuals.size() && i < grid.size(); ++i) {
            for (size_t j = 0; j < residuals[i].size() && j < grid[i].size(); ++j) {
                FlatnessView::Point* p = grid[i][j];
                // Every point within 1e-4 of the extreme takes part: with a maximum of 0.05, a
                // residual of 0.04995 also counts. The first match supplies the value, and the
                // farthest tip among the matches supplies the height.
                if (!p || std::abs(residuals[i][j] - extreme) > 1e-4f) continue;
                float y;
                if (p->HeightIndicator && p->HeightIndicator->GetMeshRenderer()) {
                    const auto ends = ColumnEndsY(*p);
                    // Positive columns go down, so their tip is the lower end; negative ones rise,
                    // so theirs is the upper end.
                    y = positive ? ends.first : ends.second;
                } else {
                    // A point without a drawable column contributes the height of its own
                    // position.
                    y = ToLocal(p->Position).y;
                }
                if (!found) {
                    value = residuals[i][j];
                    tip = y;
                    found = true;
                } else {
                    tip = positive ? std::min(tip, y) : std::max(tip, y);
                }
            }
        }
        if (positive) {
            _extremes.HasPositive = found;
            _extremes.PositiveTipY = tip;
            _extremes.MaxPositiveValue = value;
        } else {
            _extremes.HasNegative = found;
            _extremes.NegativeTipY = tip;
            _extremes.MinNegativeValue = value;
        }
    };
    // A side whose extreme is within 1e-6 of zero is not scanned and keeps its cleared state, so
    // ValueToHeight maps its values to the zero level.
    if (dataMax > 1e-6f) scan(true);
    if (dataMin < -1e-6f) scan(false);
}

// Interpolates separately on each side of zero, from ZeroY to that side's tip. With ZeroY 0, a
// positive tip at -0.3 and a maximum of 0.06, the value 0.03 maps to -0.15. Values beyond the
// extreme are clamped to the tip, so 0.12 maps to -0.3.
float HeightColumnVisualizer::ValueToHeight(float v) const {
    const Extremes& e = _extremes;
    if (std::abs(v) <= 1e-6f) return e.ZeroY;
    if (v > 0) {
        if (!e.HasPositive || e.MaxPositiveValue <= 1e-6f) return e.ZeroY;
        return e.ZeroY + std::clamp(v / e.MaxPositiveValue, 0.0f, 1.0f) * (e.PositiveTipY - e.ZeroY);
    }
    if (!e.HasNegative || e.MinNegativeValue >= -1e-6f) return e.ZeroY;
    return e.ZeroY + std::clamp(v / e.MinNegativeValue, 0.0f, 1.0f) * (e.NegativeTipY - e.ZeroY);
}

// Rebuilds the value grid from the point positions, the platform's top face and the residual
// range. Without points or a platform mesh the grid is cleared instead, so no old lines remain.
void HeightColumnVisualizer::UpdateValueGrid(const Residuals& residuals, float dataMin, float dataMax) {
    const auto& grid = _flatnessView ? _flatnessView->PointsGrid() : std::vector<std::vector<FlatnessView::Point*>>{};
    s3::MeshRenderer* platformRenderer = _flatnessView ? _flatnessView->PlatformRenderer() : nullptr;
    if (grid.empty() || grid[0].empty() || !platformRenderer || !platformRenderer->GetMesh()) {
        _valueGrid.Clear();
        return;
    }
    std::vector<float> xs, zs;
    for (FlatnessView::Point* p : grid[0]) {
        if (p) xs.push_back(ToLocal(p->Position).x);
    }
    for (const auto& row : grid) {
        if (!row.empty() && row[0]) zs.push_back(ToLocal(row[0]->Position).z);
    }
    // Column 0 has the largest world x, so the collected coordinates may be descending; sorting
    // gives the grid ascending lines whichever way Node is turned.
    std::sort(xs.begin(), xs.end());
    std::sort(zs.begin(), zs.end());

    const s3::Bounds local = platformRenderer->GetMesh()->LocalBounds();
    const s3::Node& platform = platformRenderer->GetNode();
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            // Takes the four corners of the top face (positive y extent) and transforms each one,
            // because under a rotation the local minimum corner need not remain the minimum in
            // Node space.
            const s3::Vec3 corner = local.Center + s3::Vec3{sx * local.Extents.x, local.Extents.y, sz * local.Extents.z};
            const s3::Vec3 p = ToLocal(platform.TransformPoint(corner));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
    }
    // Must precede Rebuild, whose callback reads the extremes through ValueToHeight.
    ComputeExtremes(residuals, dataMin, dataMax);
    s3::Vec3 camera{0, 0, 0};
    if (_parts.Camera && _parts.Camera->CameraNode()) camera = ToLocal(_parts.Camera->CameraNode()->WorldPosition());
    // All coordinates passed below are already in Node space, so the grid gets an identity
    // placement; any other would transform them twice.
    _valueGrid.ConfigureSpace({0, 0, 0}, s3::Quat::Identity(), {1, 1, 1});
    // The value range is widened to include zero, so residuals from 0.01 to 0.05 give 0 to 0.05.
    // The margins grow with the platform but have a floor: a width of 1 gives 0.16 rather than
    // 0.08, a width of 3 gives 0.24.
    _valueGrid.Rebuild(xs, zs, [this](float v) { return ValueToHeight(v); }, true, true, minX, maxX, minZ, maxZ,
                       std::min(dataMin, 0.0f), std::max(dataMax, 0.0f), std::max((maxX - minX) * 0.08f, 0.16f),
                       std::max((maxZ - minZ) * 0.06f, 0.04f), camera.x, camera.z);
}

// Collects world points a camera placement can be fitted to: the value grid's own marks, the
// platform's corners and the labels at their present positions.
std::vector<s3::Vec3> HeightColumnVisualizer::FrameMarks(const s3::CameraPlacement& camera) const {
    std::vector<s3::Vec3> marks = _valueGrid.FrameMarks(camera);
    if (!_flatnessView) return marks;
    if (s3::MeshRenderer* platform = _flatnessView->PlatformRenderer()) {
        const s3::Bounds b = platform->WorldBounds();
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the counter picks the sign on one axis: corner 5 (binary 101) is +x, -y,
            // +z.
            marks.push_back(b.Center + s3::Vec3{corner & 1 ? b.Extents.x : -b.Extents.x, corner & 2 ? b.Extents.y : -b.Extents.y,
                                                corner & 4 ? b.Extents.z : -b.Extents.z});
        }
    }
    for (const auto& row : _flatnessView->PointsGrid()) {
        for (const FlatnessView::Point* p : row) {
            if (p && p->LabelTransform) marks.push_back(p->LabelTransform->WorldPosition());
        }
    }
    return marks;
}

// Tweens columns and labels between the flat state and the stored geometry. The previous tween is
// killed before _animDatas is cleared because its step and completion read that list.
void HeightColumnVisualizer::PlayAnimation(bool visible) {
    _currentTween.Kill();
    _animDatas.clear();
    if (!_flatnessView) return;
    const float restZ = _pointDefaultPosition.z;
    const auto& grid = _flatnessView->PointsGrid();
    for (int y = 0; y < _flatnessView->VerticalSize() && y < static_cast<int>(grid.size()); ++y) {
        for (int x = 0; x < _flatnessView->HorizontalSize() && x < static_cast<int>(grid[y].size()); ++x) {
            FlatnessView::Point* p = grid[y][x];
            if (!p || !p->HeightIndicator) continue;
            if (visible) p->HeightIndicator->SetActive(true);
            AnimData d{};
            d.Point = p;
            // Showing grows from nothing, while hiding starts from the current size, so a show
            // interrupted halfway collapses from where it stands. Labels start from their current
            // z in both directions.
            d.StartScaleY = visible ? 0.0f : p->HeightIndicator->LocalScale().y;
            d.StartPosZ = visible ? restZ : p->HeightIndicator->LocalPosition().z;
            d.StartTextZ = p->LabelTransform ? p->LabelTransform->LocalPosition().z : 0.0f;
            d.TargetScaleY = visible ? p->StoredScaleY : 0.0f;
            d.TargetPosZ = visible ? p->StoredPosZ : restZ;
            d.TargetTextZ = visible ? LabelTipZ(*p) : 0.0f;
            _animDatas.push_back(d);
        }
    }
    auto step = [this](float t) {
        for (const AnimData& d : _animDatas) {
            s3::Node& column = *d.Point->HeightIndicator;
            s3::Vec3 s = column.LocalScale();
            s.y = d.StartScaleY + (d.TargetScaleY - d.StartScaleY) * t;
            column.SetLocalScale(s);
            s3::Vec3 p = column.LocalPosition();
            p.z = d.StartPosZ + (d.TargetPosZ - d.StartPosZ) * t;
            column.SetLocalPosition(p);
            if (d.Point->LabelTransform) {
                s3::Vec3 l = d.Point->LabelTransform->LocalPosition();
                l.z = d.StartTextZ + (d.TargetTextZ - d.StartTextZ) * t;
                d.Point->LabelTransform->SetLocalPosition(l);
            }
        }
    };
    _currentTween = platform::tween::Float(0, 1, ANIMATION_MS, step)
                        .SetEase(QEasingCurve::OutCubic)
                        .OnComplete([this, visible] {
                            // The flat look is switched only at the end: after a show the
                            // background and filled marker disappear, and after a hide the marker
                            // returns only for points that have a value. Columns are deactivated
                            // here, once they have shrunk.
                            for (const AnimData& d : _animDatas) {
                                FlatnessView::Point& p = *d.Point;
                                if (p.Background) p.Background->SetEnabled(!visible);
                                if (p.Filled) p.Filled->SetActive(!visible && p.IsFilled());
                                if (!visible && p.HeightIndicator) p.HeightIndicator->SetActive(false);
                                p.SetHeightMapMode(visible);
                            }
                        });
}

// Cancels the running routine and installs a fresh source. Show and Hide must call it before
// taking their token, otherwise the new routine would start with a cancelled one.
void HeightColumnVisualizer::RestartRoutines() {
    _cts.Cancel();
    _cts = platform::CancellationTokenSource();
}

void HeightColumnVisualizer::Show() {
    RestartRoutines();
    platform::Forget(ShowRoutine(_cts.Token()), "height columns");
}

void HeightColumnVisualizer::Hide() {
    RestartRoutines();
    platform::Forget(HideRoutine(_cts.Token()), "height columns");
}

platform::Task<void> HeightColumnVisualizer::ShowRoutine(platform::CancellationToken token) {
    if (_parts.Node) _parts.Node->SetActive(true);
    _valueGrid.SetVisible(true);
    if (_parts.Camera) {
        _parts.Camera->RecalculateDistance();
        _parts.Camera->SetActive(true);
    }
    co_await platform::Delay(CAMERA_BLEND_MS, token);
    // Set only after the camera blend, so residuals applied during the blend do not lift labels
    // off points that are still flat.
    _isHeightMapVisible = true;
    PlayAnimation(true);
    co_await platform::Delay(ANIMATION_MS, token);
    // The marker is activated before the reaction is set up, since UpdateSelectedPointMarker
    // covers the label only under an active marker.
    if (_parts.SelectedPoint) _parts.SelectedPoint->SetActive(true);
    // Releases a binding left from an earlier show, so that two reactions never move the marker.
    if (_unBindLifeTime) _unBindLifeTime();
    _unBindLifeTime = platform::Reaction<GridPoint>(
        _measurement.Lifetime(), [this] { return _measurement.CurrentMeasurementPoint(); },
        [this](const GridPoint&) { UpdateSelectedPointMarker(); }, true);
}

platform::Task<void> HeightColumnVisualizer::HideRoutine(platform::CancellationToken token) {
    // Cleared first, so residuals that arrive during the collapse no longer move labels to the
    // column tips.
    _isHeightMapVisible = false;
    if (_parts.SelectedPoint) _parts.SelectedPoint->SetActive(false);
    ShowCoveredLabel();
    if (_unBindLifeTime) {
        _unBindLifeTime();
        _unBindLifeTime = nullptr;
    }
    if (_parts.Camera) _parts.Camera->SetActive(false);
    _valueGrid.SetVisible(false);
    PlayAnimation(false);
    co_await platform::Delay(HIDE_WAIT_MS, token);
    // Node is deactivated only after the wait, which leaves time for the collapse started above.
    if (_parts.Node) _parts.Node->SetActive(false);
}

}  // namespace Geometry
