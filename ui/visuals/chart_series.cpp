// The chart's point series: lines, sine curves, growth animations, thinned dots and selections.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/frame_loop.h"
#include "platform/qt/painter2d.h"
#include "ui/visuals/chart.h"

using platform::ui::Painter2D;

namespace {
constexpr double PI = 3.14159265358979323846;

// Both halves go through uint32_t, because a negative y would otherwise extend its sign over x.
// Cell (1, -1) becomes 0x00000001FFFFFFFF.
uint64_t PackCell(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// Stays squared to save a root for each pair; compare it with a squared distance.
double Distance2(QPointF a, QPointF b) {
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// Eases in and out with zero slope at both ends: 0.25 gives 0.156, 0.5 gives 0.5.
float Smoothstep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 3 * t * t - 2 * t * t * t;
}
}  // namespace

// ---- selected points ----

bool Chart::SelectedPoint::operator==(const SelectedPoint& other) const {
    // Coordinates are compared with a relative tolerance, so a selection that differs only by
    // rounding counts as the same.
    return SeriesIndex == other.SeriesIndex && ChartFrame::Approximately(X, other.X) &&
           ChartFrame::Approximately(Y, other.Y);
}

size_t Chart::SelectedPoint::Hash() const {
    const size_t seed = (static_cast<size_t>(SeriesIndex) * 397) ^ std::hash<float>{}(X);
    return (seed * 397) ^ std::hash<float>{}(Y);
}

// ---- cull cells ----

void Chart::CullCells::Reset(size_t expected) {
    // The capacity is a power of two, so a mask can replace the modulo, and at least twice the
    // expected entries: 100 gives 256. The spare slots are what ends the search in Find, so no
    // more than the expected number of keys may be entered.
    size_t capacity = 64;
    while (capacity < expected * 2) capacity *= 2;
    if (_slots.size() < capacity) {
        _slots.assign(capacity, Slot{});
        _generation = 0;
    }
    _mask = _slots.size() - 1;
    // Raising the generation empties the table without touching its slots. When the counter wraps
    // to 0, the slots are wiped, because old stamps could otherwise match again.
    if (++_generation == 0) {
        std::fill(_slots.begin(), _slots.end(), Slot{});
        _generation = 1;
    }
}

// Returns the slot that holds the key or, failing that, the first slot along the probe not used in
// this generation, which is where SetHead would put it.
size_t Chart::CullCells::Find(uint64_t key) const {
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    // The mask keeps only low bits, so the high bits of the product are folded into them first;
    // otherwise x, in the upper half of the key, would have less influence.
    size_t i = static_cast<size_t>(h ^ (h >> 29)) & _mask;
    while (_slots[i].Generation == _generation && _slots[i].Key != key) i = (i + 1) & _mask;
    return i;
}

int Chart::CullCells::Head(uint64_t key) const {
    const Slot& slot = _slots[Find(key)];
    return slot.Generation == _generation ? slot.Value : -1;
}

// Replaces the old head without linking it; the caller must save that one in its own chain first.
void Chart::CullCells::SetHead(uint64_t key, int index) {
    Slot& slot = _slots[Find(key)];
    slot.Key = key;
    slot.Value = index;
    slot.Generation = _generation;
}

// ---- series operations ----

Chart::PointSeries* Chart::Series(int seriesIndex) {
    for (auto& s : _series) {
        if (s->_index == seriesIndex) return s.get();
    }
    return nullptr;
}

const Chart::PointSeries* Chart::FindSeries(int seriesIndex) const {
    for (const auto& s : _series) {
        if (s->_index == seriesIndex) return s.get();
    }
    return nullptr;
}

// Series are held by pointer, so a reference returned here stays valid when the list grows.
Chart::PointSeries& Chart::GetOrCreateSeries(int seriesIndex) {
    if (PointSeries* s = Series(seriesIndex)) return *s;
    auto series = std::make_unique<PointSeries>();
    series->_index = seriesIndex;
    _series.push_back(std::move(series));
    return *_series.back();
}

// An unknown series is white, so a selected point without a series can still be drawn.
QColor Chart::GetSeriesColor(int seriesIndex) const {
    const PointSeries* s = FindSeries(seriesIndex);
    return s ? s->Color : QColor::fromRgbF(1, 1, 1, 1);
}

int Chart::GetPointCount(int seriesIndex) const {
    const PointSeries* s = FindSeries(seriesIndex);
    return s ? static_cast<int>(s->Points.size()) : 0;
}

void Chart::AddPoint(int seriesIndex, float x, float y, bool animate) {
    PointSeries& series = GetOrCreateSeries(seriesIndex);
    series.Points.emplace_back(x, y);
    if (animate && series.Points.size() >= 2 && _animationDuration > 0) {
        // The index is the start of the newest segment: with five points it is 3, and the segment
        // from 3 to 4 grows. A series has one animation, so adding another point during it shows
        // the earlier segment in full at once.
        StartAnimation(series, static_cast<int>(series.Points.size()) - 2, _animationDuration);
        EnsureAnimationScheduler();
    }
    Repaint();
}

void Chart::AddPoint(int seriesIndex, QPointF point, bool animate) {
    AddPoint(seriesIndex, static_cast<float>(point.x()), static_cast<float>(point.y()), animate);
}

// While HasSine is set, the curve replaces the line through the series' points; the points can
// still show as dots.
void Chart::DrawSine(int seriesIndex, float amplitude, float phase) {
    PointSeries& series = GetOrCreateSeries(seriesIndex);
    series.SineAmplitude = amplitude;
    series.SinePhase = phase;
    series.HasSine = true;
    // Called even for a duration of 0, since that is how an animation still running gets
    // cancelled.
    StartSineAnimation(series, _animationDuration);
    if (_animationDuration > 0) EnsureAnimationScheduler();
    Repaint();
}

// Drops the data and animations but keeps the series, its index and its colour.
void Chart::ClearSeriesData(PointSeries& series) {
    series.Points.clear();
    series.ScreenPoints.clear();
    series.SineScreenPoints.clear();
    series.HasSine = false;
    series.SineAmplitude = 0;
    series.SinePhase = 0;
    series._hasAnimation = false;
    series._hasSineAnimation = false;
}

void Chart::ClearAllPoints() {
    for (auto& s : _series) ClearSeriesData(*s);
    PauseAnimationScheduler();
    Repaint();
}

// Leaves the scheduler running, because another series may be animating; DrawSeries pauses it when
// none is.
void Chart::ClearSeries(int seriesIndex) {
    PointSeries* s = Series(seriesIndex);
    if (!s) return;
    ClearSeriesData(*s);
    Repaint();
}

// A negative start counts from the end, and the length is cut to what is left: with 10 points,
// start -3 and length 5 remove the last three. A start before the first point becomes 0 with the
// length unchanged.
void Chart::RemovePoints(int seriesIndex, int startIndex, int length) {
    PointSeries* s = Series(seriesIndex);
    if (!s) return;
    const int count = static_cast<int>(s->Points.size());
    int start = startIndex < 0 ? startIndex + count : startIndex;
    start = std::max(start, 0);
    if (start >= count) return;
    length = std::min(length, count - start);
    if (length <= 0) return;
    s->Points.erase(s->Points.begin() + start, s->Points.begin() + start + length);
    Repaint();
}

void Chart::SetSelectedPoints(const std::vector<SelectedPoint>& points) {
    if (points.empty()) {
        ClearSelection();
        return;
    }
    // The order counts too: the same points in another order are treated as a new selection.
    if (points.size() == _selectedPoints.size() && std::equal(points.begin(), points.end(), _selectedPoints.begin())) return;
    _selectedPoints = points;
    _selectionDirty = true;
    Repaint();
}

void Chart::ClearSelection() {
    if (_selectedPoints.empty()) return;
    _selectedPoints.clear();
    _selectionScreenPoints.clear();
    _selectionColors.clear();
    // The next non-empty selection must not reuse the cached layout.
    _selectionDirty = true;
    Repaint();
}

// ---- animations ----

double Chart::Now() {
    auto* loop = platform::FrameLoop::TryCurrent();
    return loop ? loop->TimeSeconds() : 0.0;
}

// The minimum of 0.01 keeps the division in TryGetAnimation away from zero.
void Chart::StartAnimation(PointSeries& series, int startIndex, double duration) {
    series._animation = {startIndex, Now(), std::max(duration, 0.01)};
    series._hasAnimation = true;
}

// On true, s is the start of the growing segment and t its progress; on false the series is drawn
// whole. The call that finds the time used up also ends the animation.
bool Chart::TryGetAnimation(PointSeries& series, int& s, float& t) {
    const int n = static_cast<int>(series.Points.size());
    if (!series._hasAnimation || n < 2) {
        s = -1;
        t = 1;
        return false;
    }
    // Points may have been removed since the start, so the index is fitted to the current count; n
    // - 2 keeps s + 1 valid.
    s = std::clamp(series._animation.StartIndex, 0, n - 2);
    const double elapsed = (Now() - series._animation.StartTime) / series._animation.Duration;
    if (elapsed >= 1) {
        series._hasAnimation = false;
        t = 1;
        return false;
    }
    t = std::clamp(static_cast<float>(elapsed), 0.0f, 1.0f);
    return true;
}

void Chart::StartSineAnimation(PointSeries& series, double duration) {
    if (duration <= 0) {
        series._hasSineAnimation = false;
        return;
    }
    series._sineAnimation = {Now(), std::max(duration, 0.01)};
    series._hasSineAnimation = true;
}

bool Chart::TryGetSineAnimation(PointSeries& series, float& t) {
    if (!series._hasSineAnimation) {
        t = 1;
        return false;
    }
    const double elapsed = (Now() - series._sineAnimation.StartTime) / series._sineAnimation.Duration;
    if (elapsed >= 1) {
        series._hasSineAnimation = false;
        t = 1;
        return false;
    }
    t = std::clamp(static_cast<float>(elapsed), 0.0f, 1.0f);
    return true;
}

// One item serves all series and is reused once created. It merely asks for repaints; progress
// comes from the clock during drawing, so late ticks do not slow an animation down.
void Chart::EnsureAnimationScheduler() {
    if (_animationItem) {
        _animationItem->Resume();
        return;
    }
    _animationItem = Schedule().Execute([this] { Repaint(); });
    _animationItem->Every(16);
}

void Chart::PauseAnimationScheduler() {
    if (_animationItem) _animationItem->Pause();
}

// ---- drawing ----

double Chart::EvaluateSine(float amplitude, float phase, float x) {
    // The quarter turn makes this a cosine with its peak at x = phase: amplitude 2 and phase 0
    // give 2 at x = 0. Both x and phase are in radians here.
    return static_cast<double>(amplitude) * std::sin(static_cast<double>(x) - phase + PI / 2.0);
}

// Keeps one screen point per data point in the same order, because animation indices are used on
// both lists. A value outside the range is not dropped but lands on the plot's edge.
void Chart::BuildScreenPoints(PointSeries& series, const QRectF& plot, Range x, Range y) {
    auto& out = series.ScreenPoints;
    out.clear();
    out.reserve(series.Points.size());
    for (const QPointF& p : series.Points) {
        out.emplace_back(ChartFrame::ValueToX(static_cast<float>(p.x()), plot, x),
                         ChartFrame::ValueToY(static_cast<float>(p.y()), plot, y));
    }
}

void Chart::BuildSineScreenPoints(PointSeries& series, const QRectF& plot, Range x, Range y) {
    // There is one interval fewer than samples, and at least one, so the stride below has no
    // division by zero. Five samples over 0 to 8 give a stride of 2 and the values 0, 2, 4, 6, 8.
    const int m = std::max(_sineSampleCount, 2) - 1;
    auto& out = series.SineScreenPoints;
    out.clear();
    out.reserve(static_cast<size_t>(m) + 1);
    const float stride = (x.Max - x.Min) / static_cast<float>(m);
    for (int i = 0; i <= m; ++i) {
        const float vx = x.Min + stride * static_cast<float>(i);
        // Only x is converted, and only for the sine: the position still uses vx, and the phase
        // stays in radians.
        const float arg = _sineXInDegrees ? vx * static_cast<float>(PI) / 180.0f : vx;
        const double vy = EvaluateSine(series.SineAmplitude, series.SinePhase, arg);
        out.emplace_back(ChartFrame::ValueToX(vx, plot, x), ChartFrame::ValueToY(static_cast<float>(vy), plot, y));
    }
}

// Takes a count so that an animation can draw just the start of a list. Fewer than two points draw
// nothing.
void Chart::DrawLine(Painter2D& painter, const std::vector<QPointF>& points, size_t count, ChartStrokeLayer* layer) const {
    if (count <= 1) return;
    painter.BeginPath();
    painter.MoveTo(points[0]);
    if (_smoothLines && count > 2) {
        // Catmull-Rom through the points, as cubic Beziers.
        for (size_t i = 1; i < count; ++i) {
            // At the ends the missing neighbour is replaced by the end point itself. The limit is
            // count, not the size of the list, so a partly drawn line takes no shape from points
            // beyond it.
            const QPointF p0 = points[i >= 2 ? i - 2 : 0];
            const QPointF p1 = points[i - 1];
            const QPointF p2 = points[i];
            const QPointF p3 = points[std::min(i + 1, count - 1)];
            // The tangent at a point is half the distance between its neighbours, and a Bezier
            // control point lies a third of the tangent away, hence the sixth. The curve passes
            // through every point.
            painter.BezierCurveTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
        }
    } else {
        for (size_t i = 1; i < count; ++i) painter.LineTo(points[i]);
    }
    // If the layer returns true, the path counts as drawn; otherwise, or without a layer, the
    // painter strokes it.
    if (!layer || !layer->Stroke(painter)) painter.Stroke();
}

void Chart::DrawPartialSegment(Painter2D& painter, QPointF a, QPointF b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    painter.BeginPath();
    painter.MoveTo(a);
    painter.LineTo(a + (b - a) * t);
    painter.Stroke();
}

// Progress runs over segments, not over length. With 5 points and t = 0.6, pos is 2.4: the line
// through points 0 to 2 is drawn whole, then 40 % of the segment from 2 to 3.
void Chart::DrawAnimatedLine(Painter2D& painter, const std::vector<QPointF>& points, float t) const {
    const size_t n = points.size();
    if (n < 2 || t <= 0) return;
    if (t >= 1) {
        DrawLine(painter, points, n);
        return;
    }
    const float pos = t * static_cast<float>(n - 1);
    // The upper limit n - 2 keeps k + 1 a valid index even if rounding lifts pos to the last
    // point.
    const size_t k = static_cast<size_t>(std::clamp(std::floor(pos), 0.0f, static_cast<float>(n - 2)));
    const float f = pos - static_cast<float>(k);
    if (k > 0) DrawLine(painter, points, k + 1);
    if (f > 0) DrawPartialSegment(painter, points[k], points[k + 1], f);
}

// Draws one series after another, its line first so that its dots lie on top. The same pass
// advances the animations and finds out whether another frame is needed.
void Chart::DrawSeries(Painter2D& painter, const QRectF& plot, Range x, Range y) {
    if (!_showLines && !_showPoints) {
        PauseAnimationScheduler();
        return;
    }
    bool anyAnimating = false;
    for (auto& ptr : _series) {
        PointSeries& series = *ptr;
        const size_t n = series.Points.size();
        const bool noDots = !_showPoints || n == 0;
        const bool noLine = !_showLines || (!series.HasSine && n < 2);
        if (noDots && noLine) continue;
        const bool lineThroughPoints = _showLines && !series.HasSine && n >= 2;
        int s = -1;
        float t = 1;
        bool active = false;
        // The screen points are needed for dots as well as for a line through the points; a sine
        // curve without dots does without them.
        if (!noDots || lineThroughPoints) {
            BuildScreenPoints(series, plot, x, y);
            active = TryGetAnimation(series, s, t);
            anyAnimating = anyAnimating || active;
        }
        if (!noLine) {
            painter.StrokeColor = series.Color;
            painter.LineWidth = std::max(_lineWidth, 0.5f);
            painter.Join = platform::ui::LineJoin::Round;
            painter.Cap = platform::ui::LineCap::Round;
            if (!series.HasSine) {
                if (active) {
                    const auto si = static_cast<size_t>(s);
                    // The first s + 1 points form the finished part, ending where the growing
                    // segment starts. With s = 0 there is no finished part and DrawLine returns at
                    // once.
                    DrawLine(painter, series.ScreenPoints, si + 1);
                    DrawPartialSegment(painter, series.ScreenPoints[si], series.ScreenPoints[si + 1], t);
                } else {
                    DrawLine(painter, series.ScreenPoints, series.ScreenPoints.size());
                }
            } else {
                BuildSineScreenPoints(series, plot, x, y);
                float st = 1;
                if (TryGetSineAnimation(series, st)) {
                    anyAnimating = true;
                    DrawAnimatedLine(painter, series.SineScreenPoints, st);
                } else {
                    // Only the finished curve is offered to the layer; while it grows, its path
                    // differs from frame to frame.
                    DrawLine(painter, series.SineScreenPoints, series.SineScreenPoints.size(), &series._sineLayer);
                }
            }
        }
        if (!noDots) DrawPoints(painter, series, active, s, t);
    }
    // Repaints go on while something moves and stop with the frame that finds the last animation
    // finished; that frame already draws everything whole.
    if (_animationItem) {
        if (anyAnimating) {
            _animationItem->Resume();
        } else {
            _animationItem->Pause();
        }
    }
}

void Chart::DrawPoint(Painter2D& painter, QPointF centre, float radius) { DrawChartDot(painter, centre, radius); }

void Chart::DrawDot(Painter2D& painter, QPointF centre, float radius) {
    if (_activeStamp) {
        _activeStamp->Stamp(painter.Raw(), centre);
    } else {
        DrawPoint(painter, centre, radius);
    }
}

// Draws the settled dots first, then the newest point of a running animation, which grows and
// fades in. With a point size of 10, r is 5 and the outline 2; at t = 0.5 the new dot has radius
// 2.5, outline 1 and half its opacity.
void Chart::DrawPoints(Painter2D& painter, PointSeries& series, bool animating, int s, float t) {
    const float r = std::max(_pointSize * 0.5f, 1.0f);
    const auto& points = series.ScreenPoints;
    if (points.empty()) return;
    const int n = static_cast<int>(points.size());
    int k = -1;
    float e = 1;
    if (animating) {
        // The new point is the end of the growing segment, hence s + 1.
        k = std::clamp(s + 1, 0, n - 1);
        e = Smoothstep(t);
    }
    painter.FillColor = QColor::fromRgbF(1, 1, 1, 1);
    painter.StrokeColor = series.Color;
    painter.LineWidth = std::max(0.4f * r, 1.0f);
    // A dot's outline is an open arc: the same round cap wherever it is drawn from.
    painter.Cap = platform::ui::LineCap::Round;
    painter.Join = platform::ui::LineJoin::Round;
    if (ChartDotStamp::Usable(painter)) {
        // The look is read from the painter, so its colours and line width must be set before
        // this.
        series._stamp.Prepare(painter.FillColor, painter.StrokeColor, r, painter.LineWidth);
        _activeStamp = &series._stamp;
    }
    if (_optimizePoints && _pointMergeDistance > 0) {
        DrawOptimizedPoints(painter, points, k, r, _pointMergeDistance);
    } else {
        for (int i = 0; i < n; ++i) {
            if (i != k) DrawDot(painter, points[static_cast<size_t>(i)], r);
        }
    }
    // The growing dot changes size and colour with each frame, so it is drawn as a path; a stamp
    // would have to be rendered anew each time. Clearing the pointer also keeps the next series
    // from using this one's stamp.
    _activeStamp = nullptr;
    if (k >= 0 && e > 0 && r * e > 0) {
        painter.FillColor = QColor::fromRgbF(1, 1, 1, e);
        QColor stroke = series.Color;
        stroke.setAlphaF(stroke.alphaF() * e);
        painter.StrokeColor = stroke;
        painter.LineWidth = std::max(0.4f * r * e, 0.5f);
        DrawPoint(painter, points[static_cast<size_t>(k)], r * e);
    }
}

// Draws a dot only if no dot accepted earlier lies within d. With d = 4 and points at x = 0, 3 and
// 5 on one line, 3 is dropped, but 5 stays, since it is compared with 0 and not with the dropped
// 3. Cells are d wide, so the 3 by 3 cells around a point hold all candidates, and the search need
// not visit all points.
void Chart::DrawOptimizedPoints(Painter2D& painter, const std::vector<QPointF>& points, int k, float r, float d) {
    const size_t n = points.size();
    // Old links may remain in the list; enter writes a point's link before the point can be
    // reached.
    if (_pointCullNext.size() < n) _pointCullNext.resize(n, -1);
    const double inv = 1.0 / d;
    const double d2 = static_cast<double>(d) * d;
    const auto cellOf = [inv](QPointF p, int32_t& cx, int32_t& cy) {
        // Rounds down rather than towards zero, which would merge the cells on both sides of 0
        // into one of double width.
        cx = static_cast<int32_t>(std::floor(p.x() * inv));
        cy = static_cast<int32_t>(std::floor(p.y() * inv));
    };
    // The screen points lie in the plot, so their cells usually fit a dense array with a
    // border of one cell for the neighbours; a tiny merge distance falls back to the map.
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t cx = 0, cy = 0;
        cellOf(points[i], cx, cy);
        if (i == 0) {
            minX = maxX = cx;
            minY = maxY = cy;
        } else {
            minX = std::min(minX, cx);
            maxX = std::max(maxX, cx);
            minY = std::min(minY, cy);
            maxY = std::max(maxY, cy);
        }
    }
    // The number of cells plus two for the border: cells 2 to 5 give 6. The sums use 64 bits
    // because widely spread cells could overflow 32.
    const int64_t stride = static_cast<int64_t>(maxX) - minX + 3;
    const int64_t rows = static_cast<int64_t>(maxY) - minY + 3;
    // The array may use up to 8 cells per point, or 65536 if that is more; beyond that, clearing
    // it would cost more than the hash table.
    const bool dense = stride * rows <= std::max<int64_t>(static_cast<int64_t>(n) * 8, 1 << 16);
    if (dense) {
        const auto cells = static_cast<size_t>(stride * rows);
        if (_pointCullDense.size() < cells) _pointCullDense.resize(cells);
        std::fill(_pointCullDense.begin(), _pointCullDense.begin() + static_cast<std::ptrdiff_t>(cells), -1);
    } else {
        _pointCullCells.Reset(n);
    }
    // Shifted by one so that the smallest cell has index 1 and its left and upper neighbours fall
    // in the border, not before the array.
    const auto slot = [&](int32_t cx, int32_t cy) {
        return static_cast<size_t>((static_cast<int64_t>(cy) - minY + 1) * stride + (static_cast<int64_t>(cx) - minX + 1));
    };
    const auto head = [&](int32_t cx, int32_t cy) {
        return dense ? _pointCullDense[slot(cx, cy)] : _pointCullCells.Head(PackCell(cx, cy));
    };
    // Puts the point at the front of its cell's chain: the old head becomes its link, so it must
    // be read before it is overwritten.
    const auto enter = [&](int i, int32_t cx, int32_t cy) {
        _pointCullNext[static_cast<size_t>(i)] = head(cx, cy);
        if (dense) {
            _pointCullDense[slot(cx, cy)] = i;
        } else {
            _pointCullCells.SetHead(PackCell(cx, cy), i);
        }
    };
    int32_t cx = 0;
    int32_t cy = 0;
    // The growing point is entered first without being drawn, since DrawPoints draws it
    // afterwards. This way it cannot be thinned out, and settled dots within d give way to it from
    // the first frame.
    if (k >= 0) {
        cellOf(points[static_cast<size_t>(k)], cx, cy);
        enter(k, cx, cy);
    }
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<int>(i) == k) continue;
        const QPointF p = points[i];
        cellOf(p, cx, cy);
        bool near = false;
        for (int32_t yy = cy - 1; yy <= cy + 1 && !near; ++yy) {
            for (int32_t xx = cx - 1; xx <= cx + 1 && !near; ++xx) {
                for (int j = head(xx, yy); j >= 0; j = _pointCullNext[static_cast<size_t>(j)]) {
                    // The distance d itself still counts as near. The break leaves only the chain;
                    // the loops over the cells stop through near.
                    if (Distance2(p, points[static_cast<size_t>(j)]) <= d2) {
                        near = true;
                        break;
                    }
                }
            }
        }
        if (near) continue;
        DrawDot(painter, p, r);
        // Only drawn points enter the grid, so a dropped one cannot hide others.
        enter(static_cast<int>(i), cx, cy);
    }
}

// Compares with a tolerance so that rounding in the layout does not rebuild the cache for each
// drawing.
bool Chart::SelectionLayoutMatches(const QRectF& plot, Range x, Range y) const {
    using ChartFrame::Approximately;
    const QRectF& c = _selectionPlotRect;
    return Approximately(static_cast<float>(plot.left()), static_cast<float>(c.left())) &&
           Approximately(static_cast<float>(plot.right()), static_cast<float>(c.right())) &&
           Approximately(static_cast<float>(plot.top()), static_cast<float>(c.top())) &&
           Approximately(static_cast<float>(plot.bottom()), static_cast<float>(c.bottom())) &&
           Approximately(x.Min, _selectionXRange.Min) && Approximately(x.Max, _selectionXRange.Max) &&
           Approximately(y.Min, _selectionYRange.Min) && Approximately(y.Max, _selectionYRange.Max);
}

// Stores positions and colours as two lists with matching indices. The colours are those at the
// time of building, so a later change of a series colour shows only after _selectionDirty is set.
void Chart::BuildSelectionCache(const QRectF& plot, Range x, Range y) {
    _selectionPlotRect = plot;
    _selectionXRange = x;
    _selectionYRange = y;
    _selectionDirty = false;
    _selectionScreenPoints.clear();
    _selectionColors.clear();
    _selectionScreenPoints.reserve(_selectedPoints.size());
    _selectionColors.reserve(_selectedPoints.size());
    for (const SelectedPoint& p : _selectedPoints) {
        // ValueToX and ValueToY would clamp such a point to the plot's edge and show it in a false
        // place, so it is left out.
        if (p.X < x.Min || p.X > x.Max || p.Y < y.Min || p.Y > y.Max) continue;
        _selectionScreenPoints.emplace_back(ChartFrame::ValueToX(p.X, plot, x), ChartFrame::ValueToY(p.Y, plot, y));
        _selectionColors.push_back(GetSeriesColor(p.SeriesIndex));
    }
}

void Chart::DrawSelections(Painter2D& painter, const QRectF& plot, Range x, Range y) {
    if (_selectedPoints.empty()) return;
    if (_selectionDirty || !SelectionLayoutMatches(plot, x, y)) BuildSelectionCache(plot, x, y);
    if (_selectionScreenPoints.empty()) return;
    // The normal dot radius is enlarged by a factor and then held to a minimum, so that selections
    // stand out even with tiny dots.
    const float radius = std::max(std::max(_pointSize * 0.5f, 1.0f) * K_SELECTION_RADIUS_SCALE, K_SELECTION_MIN_RADIUS);
    painter.FillColor = QColor::fromRgbF(1, 1, 1, 1);
    painter.LineWidth = std::max(0.4f * radius, 1.0f);
    painter.Cap = platform::ui::LineCap::Round;
    painter.Join = platform::ui::LineJoin::Round;
    for (size_t i = 0; i < _selectionScreenPoints.size(); ++i) {
        painter.StrokeColor = _selectionColors[i];
        // Drawn as paths, because the stamps are rendered for the radius of the normal dots.
        DrawPoint(painter, _selectionScreenPoints[i], radius);
    }
}
