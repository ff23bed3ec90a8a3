/*
 * Draws two kinds of tick ring: one whose ticks fill up as a target angle moves round it, and a
 * plain arc of evenly spaced ticks. In the first, angles become tick indices, Fill marks the ticks
 * between the last index and the new one, and Draw strokes base, filled and cursor ticks in that
 * order. A bit per tick holds the fill, and its size has to follow the tick count. A timed reset
 * clears the bits in batches as a coroutine, which shares a cancellation source and a liveness
 * flag with the element. The plain arc keeps no such state and computes its lines at each drawing.
 */
#include "ui/visuals/radial_tick_sweep.h"

#include <algorithm>
#include <cmath>

#include "core/utils/math_utils.h"
#include "platform/core/awaitables.h"
#include "platform/qt/painter2d.h"

using visuals::Approximately;

namespace {
// The floor for the angular step, so that divisions by it stay finite, and for the pen width of
// the sweep.
constexpr float MIN_STEP = 0.0001f;
constexpr double PI = 3.14159265358979323846;
bool SameColor(const visuals::Color& a, const visuals::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

RadialTickSweep::RadialTickSweep() {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    SetPaintCallback([this](platform::ui::Painter2D& p) { Draw(p, ContentRect().center()); });
    // Sizes the bits for the default step, so FilledCount and MarkTicksDirty have valid data
    // before any setter runs.
    RebuildBitsetIfNeeded(true);
}

// The flag is lowered before the cancel, because cancelling may resume the reset coroutine at
// once, and it must then see that the element is going and leave the members alone.
RadialTickSweep::~RadialTickSweep() {
    *_alive = false;
    if (_resetCts) _resetCts->Cancel();
}

void RadialTickSweep::RegisterMarkup() {
    // Only attributes that are present call a setter; the others leave the default in place.
    platform::ui::Markup::Register<RadialTickSweep>("RadialTickSweep", [](RadialTickSweep& e, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Float("step-deg")) e.SetStepDeg(*v);
        if (auto v = a.Float("inner-radius")) e.SetInnerRadius(*v);
        if (auto v = a.Float("outer-radius")) e.SetOuterRadius(*v);
        if (auto v = a.Float("tick-width")) e.SetTickWidth(*v);
        if (auto v = visuals::ColorAttribute(a, "base-tick-color")) e.SetBaseTickColor(*v);
        if (auto v = visuals::ColorAttribute(a, "filled-tick-color")) e.SetFilledTickColor(*v);
        if (auto v = a.Bool("show-cursor")) e.SetShowCursor(*v);
        if (auto v = visuals::ColorAttribute(a, "cursor-color")) e.SetCursorColor(*v);
        if (auto v = a.Float("start-angle-deg")) e.SetStartAngleDeg(*v);
    });
}

// Old bits are cleared even if the tick count stays the same, since an index now stands for
// another angle. The step must be stored before the rebuild, which reads it through TickCount.
void RadialTickSweep::SetStepDeg(float v) {
    v = std::max(v, MIN_STEP);
    if (Approximately(v, _stepDeg)) return;
    _stepDeg = v;
    _dirCacheDirty = true;
    RebuildBitsetIfNeeded(true);
    MarkDirtyRepaint();
}
// Only the end points depend on the radii, so the directions stay cached.
void RadialTickSweep::SetInnerRadius(float v) {
    _innerRadius = std::max(v, 0.0f);
    _pointsCacheDirty = true;
    MarkDirtyRepaint();
}
void RadialTickSweep::SetOuterRadius(float v) {
    _outerRadius = std::max(v, 0.0f);
    _pointsCacheDirty = true;
    MarkDirtyRepaint();
}
// No cache is marked, because Draw passes the current width to the batch and the sprites each
// time.
void RadialTickSweep::SetTickWidth(float v) {
    _tickWidth = std::max(v, 0.0f);
    MarkDirtyRepaint();
}
void RadialTickSweep::SetBaseTickColor(Color c) {
    _baseTickColor = c;
    MarkDirtyRepaint();
}
void RadialTickSweep::SetFilledTickColor(Color c) {
    _filledTickColor = c;
    MarkDirtyRepaint();
}
void RadialTickSweep::SetShowCursor(bool v) {
    _showCursor = v;
    MarkDirtyRepaint();
}
void RadialTickSweep::SetCursorColor(Color c) {
    _cursorColor = c;
    MarkDirtyRepaint();
}
void RadialTickSweep::SetStartAngleDeg(float v) {
    _startAngleDeg = v;
    MarkDirtyRepaint();
}

// Rounds up, so the gap before tick 0 may be narrower than a step: a step of 7 gives 360 / 7 =
// 51.4, hence 52 ticks. The result is at least 1, which Wrap needs for its modulo.
int RadialTickSweep::TickCount() const {
    const double n = std::ceil(360.0 / std::max(_stepDeg, MIN_STEP));
    if (!std::isfinite(n) || n < 1) return 1;
    return static_cast<int>(n);
}

// The % operator keeps the sign of its left side, so negative results are lifted: with 120 ticks,
// -3 % 120 is -3 and becomes 117.
int RadialTickSweep::Wrap(int index) const {
    const int n = TickCount();
    int r = index % n;
    return r < 0 ? r + n : r;
}

// Picks the nearest tick, with halves going to the even index: at a step of 3, 4.5 degrees gives
// 1.5 and tick 2, and 7.5 gives 2.5 and also tick 2. Wrap is needed after rounding, since 359
// degrees rounds up to 120, which is tick 0.
int RadialTickSweep::AngleToIndex(float angle) const {
    const float a = Libraries::MathUtils::NormalizeAngle(angle);
    return Wrap(static_cast<int>(visuals::RoundHalfEven(a / std::max(_stepDeg, MIN_STEP))));
}

int RadialTickSweep::FilledCount() const { return static_cast<int>(std::count(_filled.begin(), _filled.end(), true)); }

// A changed tick count drops the fill even when clear is false, because the old bits would not
// match the new ticks. Otherwise clear decides whether the bits survive and whether the fill
// position returns to StartIndex() or is just brought into range.
void RadialTickSweep::RebuildBitsetIfNeeded(bool clear) {
    const auto n = static_cast<size_t>(TickCount());
    if (_filled.size() != n) {
        _filled.assign(n, false);
    } else if (clear) {
        std::fill(_filled.begin(), _filled.end(), false);
    }
    _fillIndex = clear ? StartIndex() : Wrap(_fillIndex);
}

void RadialTickSweep::CancelReset() {
    if (_resetCts) {
        _resetCts->Cancel();
        _resetCts.reset();
    }
}

// Fills along the shorter way from the last position. With 120 ticks, going from 118 to 2 is 4
// steps forward and 116 back, so 119, 0, 1 and 2 are filled. The first call after a reset only
// sets the position, so no run is drawn from the old one.
void RadialTickSweep::Fill(float targetAngleDeg) {
    if (_isResetting && _resetCts) _resetCts->Cancel();
    RebuildBitsetIfNeeded(false);
    const int t = AngleToIndex(targetAngleDeg);
    if (_needsAnchor) {
        // Only where the next fill starts: nothing drawn changes.
        _fillIndex = t;
        _needsAnchor = false;
        return;
    }
    int a = Wrap(_fillIndex);
    if (t == a) {
        // A move fills the ticks after its start but not the start itself; a repeated call at the
        // anchor is what fills that one.
        if (!_filled[static_cast<size_t>(t)]) {
            _filled[static_cast<size_t>(t)] = true;
            MarkTicksDirty(t, 1);
        }
    } else {
        const int forward = Wrap(t - a);
        const int backward = Wrap(a - t);
        // At equal distances, such as 60 and 60 of 120 ticks, the fill goes forward.
        const int step = forward <= backward ? 1 : -1;
        const int count = std::min(forward, backward);
        for (int i = 0; i < count; ++i) {
            a = Wrap(a + step);
            _filled[static_cast<size_t>(a)] = true;
        }
        // The ticks passed, from the lower end of the run.
        MarkTicksDirty(step > 0 ? Wrap(_fillIndex + 1) : t, count);
    }
    // Stored last, because the dirty range above still needs the old position.
    _fillIndex = t;
}

void RadialTickSweep::SetCursor(float angleDeg) {
    const int index = AngleToIndex(angleDeg);
    if (index == _cursorIndex) return;
    // The old place is repainted before the index changes, or the old cursor would stay on screen.
    MarkTicksDirty(_cursorIndex, 1);
    _cursorIndex = index;
    MarkTicksDirty(_cursorIndex, 1);
}

void RadialTickSweep::MarkTicksDirty(int first, int count) {
    if (count <= 0) return;
    // Tick i points at the drawing angle 270 + i * step; the images of the ticks reach a pixel
    // beyond their width.
    const double from = 270.0 + static_cast<double>(first) * _stepDeg;
    const double margin = std::max(_tickWidth, MIN_STEP) / 2.0 + 1.0;
    // A run of count ticks spans count - 1 steps: 4 ticks at a step of 3 cover 9 degrees, and a
    // single tick covers 0. The box is relative to the ring's centre and is then moved to the
    // content centre, where the paint callback draws.
    const QRectF box = visuals::ArcBounds(from, (count - 1) * static_cast<double>(_stepDeg), _innerRadius, _outerRadius);
    MarkDirtyRepaint(box.adjusted(-margin, -margin, margin, margin).translated(ContentRect().center()));
}

void RadialTickSweep::ResetFillImmediate() {
    CancelReset();
    RebuildBitsetIfNeeded(true);
    _needsAnchor = true;
    MarkDirtyRepaint();
}

// Empties the ring over about totalSeconds, one batch per stepMs. For 0.5 s at 16 ms, 31.25 rounds
// to 31 steps; 40 filled ticks then need ceil(40 / 31) = 2 per step, so 20 batches do it and the
// reset ends early rather than late.
platform::Task<void> RadialTickSweep::ResetFill(float totalSeconds, int stepMs) {
    CancelReset();
    auto cts = std::make_shared<platform::CancellationTokenSource>();
    _resetCts = cts;
    auto token = cts->Token();
    // A copy of the pointer lives in the coroutine's frame, so the flag can still be read after
    // the element is destroyed.
    auto alive = _alive;
    _isResetting = true;
    if (totalSeconds <= 0 || FilledCount() == 0) {
        ResetFillImmediate();
    } else {
        const int count = FilledCount();
        const long steps = std::max(1L, visuals::RoundHalfEven(totalSeconds * 1000.0 / std::max(stepMs, 1)));
        const int perStep = std::max(1, static_cast<int>(std::ceil(static_cast<double>(count) / static_cast<double>(steps))));
        int left = count;
        int idx = 0;
        bool cancelled = false;
        while (left > 0) {
            const int n = TickCount();
            const int batch = std::min(perStep, left);
            for (int k = 0; k < batch; ++k) {
                int found = -1;
                for (int j = 0; j < n; ++j) {
                    const int c = Wrap(idx + j);
                    if (_filled[static_cast<size_t>(c)]) {
                        found = c;
                        break;
                    }
                }
                if (found < 0) break;
                _filled[static_cast<size_t>(found)] = false;
                MarkTicksDirty(found, 1);
                --left;
                // The next search starts behind the tick just cleared, so the ring empties in
                // index order from tick 0, clockwise from the top.
                idx = Wrap(found + 1);
            }
            try {
                co_await platform::Delay(stepMs, token);
            } catch (const platform::OperationCanceledException&) {
                cancelled = true;
            }
            // The element may have been destroyed during the delay, so this test comes before any
            // member is used again.
            if (!*alive) co_return;
            if (cancelled) break;
        }
        RebuildBitsetIfNeeded(true);
        _needsAnchor = true;
        MarkDirtyRepaint();
    }
    if (!*alive) co_return;
    // If a newer reset has stored its own source, its flag must not be lowered here. The null case
    // counts as ours too, because ResetFillImmediate drops the source this call has just stored.
    if (_resetCts == cts || !_resetCts) {
        _isResetting = false;
        _resetCts.reset();
    }
}

RadialTickSweep::State RadialTickSweep::CaptureState() {
    // Brings the bits and the fill position into line with the current tick count before they are
    // copied, which is why capturing is not const.
    RebuildBitsetIfNeeded(false);
    return State{_filled, _fillIndex, _cursorIndex, _needsAnchor};
}

void RadialTickSweep::ApplyState(const State& state) {
    CancelReset();
    _isResetting = false;
    // Clearing first leaves ticks beyond a shorter saved state empty. It also has to precede the
    // saved position, which it would overwrite with StartIndex().
    RebuildBitsetIfNeeded(true);
    const size_t n = std::min(_filled.size(), state.Filled.size());
    for (size_t i = 0; i < n; ++i) _filled[i] = state.Filled[i];
    // Saved indices may come from a ring with more ticks: 100 on a ring of 60 becomes 40.
    _fillIndex = Wrap(state.FillIndex);
    _cursorIndex = Wrap(state.CursorIndex);
    _needsAnchor = state.NeedsAnchor;
    MarkDirtyRepaint();
}

void RadialTickSweep::EnsureCaches() {
    const auto n = static_cast<size_t>(TickCount());
    if (_dirCacheDirty || _dir.size() != n) {
        _dir.resize(n);
        const double s = _stepDeg * PI / 180.0;
        const double cs = std::cos(s), sn = std::sin(s);
        // Starts at the top, as y grows downwards, and turns the vector by one step each time, so
        // sine and cosine are computed once. At a step of 3, tick 1 is about (0.052, -0.999),
        // which is clockwise on screen.
        double x = 0, y = -1;
        for (size_t i = 0; i < n; ++i) {
            _dir[i] = QPointF(x, y);
            // Kept apart because the new y still needs the old x.
            const double nx = x * cs - y * sn;
            y = x * sn + y * cs;
            x = nx;
        }
        _dirCacheDirty = false;
        _pointsCacheDirty = true;
    }
    if (_pointsCacheDirty || _innerPts.size() != n) {
        _innerPts.resize(n);
        _outerPts.resize(n);
        for (size_t i = 0; i < n; ++i) {
            _innerPts[i] = _dir[i] * _innerRadius;
            _outerPts[i] = _dir[i] * _outerRadius;
        }
        _pointsCacheDirty = false;
        _batch.Reserve(n);
        // The version goes to the sprites with the points, so a change of geometry can be told
        // from a plain redraw.
        ++_geometryVersion;
    }
}

void RadialTickSweep::Draw(platform::ui::Painter2D& painter, QPointF center) {
    if (_stepDeg <= 0) return;
    EnsureCaches();
    const size_t n = _dir.size();
    const float width = std::max(_tickWidth, MIN_STEP);
    _batch.SetWidth(width);
    // Sprites are prepared only for a raster target, and after EnsureCaches, whose points and
    // version they take.
    if (visuals::TickSprites::IsRaster(painter.Raw())) {
        _sprites.Ensure(_innerPts, _outerPts, width, center, _geometryVersion);
        _sprites.BeginDraw();
    }
    _batch.Clear();
    for (size_t i = 0; i < n; ++i) _batch.Add(center + _innerPts[i], center + _outerPts[i], static_cast<int>(i));
    _batch.Stroke(painter, visuals::ToQColor(_baseTickColor), _sprites, center);
    _batch.Clear();
    // The second bound keeps the loop inside the bits should their number differ from the cached
    // directions.
    for (size_t i = 0; i < n && i < _filled.size(); ++i) {
        if (_filled[i]) _batch.Add(center + _innerPts[i], center + _outerPts[i], static_cast<int>(i));
    }
    _batch.Stroke(painter, visuals::ToQColor(_filledTickColor), _sprites, center);
    if (_showCursor) {
        // A smaller tick count does not adjust the stored cursor index, so it is wrapped here
        // before it indexes the points.
        const auto c = static_cast<size_t>(Wrap(_cursorIndex));
        _batch.Clear();
        _batch.Add(center + _innerPts[c], center + _outerPts[c], static_cast<int>(c));
        _batch.Stroke(painter, visuals::ToQColor(_cursorColor), _sprites, center);
    }
}

// ---- RadialTicks ----

RadialTicks::RadialTicks() {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    SetPaintCallback([this](platform::ui::Painter2D& p) { Draw(p, ContentRect().center()); });
}

void RadialTicks::RegisterMarkup() {
    platform::ui::Markup::Register<RadialTicks>("RadialTicks", [](RadialTicks& e, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Float("start-angle-deg")) e.SetStartAngleDeg(*v);
        if (auto v = a.Float("end-angle-deg")) e.SetEndAngleDeg(*v);
        if (auto v = a.Float("step-deg")) e.SetStepDeg(*v);
        if (auto v = a.Float("inner-radius")) e.SetInnerRadius(*v);
        if (auto v = a.Float("outer-radius")) e.SetOuterRadius(*v);
        if (auto v = a.Float("tick-width")) e.SetTickWidth(*v);
        if (auto v = visuals::ColorAttribute(a, "tick-color")) e.SetTickColor(*v);
    });
}

void RadialTicks::SetStartAngleDeg(float v) {
    if (Approximately(v, _startAngleDeg)) return;
    _startAngleDeg = v;
    MarkDirtyRepaint();
}
void RadialTicks::SetEndAngleDeg(float v) {
    if (Approximately(v, _endAngleDeg)) return;
    _endAngleDeg = v;
    MarkDirtyRepaint();
}
void RadialTicks::SetStepDeg(float v) {
    _stepDeg = std::max(v, MIN_STEP);
    MarkDirtyRepaint();
}
void RadialTicks::SetInnerRadius(float v) {
    _innerRadius = std::max(v, 0.0f);
    MarkDirtyRepaint();
}
void RadialTicks::SetOuterRadius(float v) {
    _outerRadius = std::max(v, 0.0f);
    MarkDirtyRepaint();
}
void RadialTicks::SetTickWidth(float v) {
    _tickWidth = std::max(v, 0.0f);
    MarkDirtyRepaint();
}
void RadialTicks::SetTickColor(Color c) {
    if (SameColor(c, _tickColor)) return;
    _tickColor = c;
    MarkDirtyRepaint();
}

// Counts both ends of the range: 0 to 90 at a step of 3 gives 30 + 1 = 31 ticks, and 0 to 10 gives
// 4, at 0, 3, 6 and 9. An end more than a step below the start gives a negative number, which
// becomes 0 and draws nothing.
int RadialTicks::DrawnTickCount() const {
    if (_stepDeg <= 0) return 0;
    const double n = std::floor((_endAngleDeg - _startAngleDeg) / _stepDeg) + 1;
    return n > 0 ? static_cast<int>(n) : 0;
}

void RadialTicks::Draw(platform::ui::Painter2D& painter, QPointF center) {
    const int n = DrawnTickCount();
    if (n <= 0) return;
    _batch.Clear();
    for (int i = 0; i < n; ++i) {
        // Taking 90 off puts angle 0 at the top instead of at 3 o'clock. Each angle is computed
        // from i rather than from the one before, so rounding errors do not add up.
        const double a = (_startAngleDeg + i * _stepDeg - 90.0) * PI / 180.0;
        const QPointF d(std::cos(a), std::sin(a));
        _batch.Add(center + d * _innerRadius, center + d * _outerRadius);
    }
    _batch.Stroke(painter, visuals::ToQColor(_tickColor), _tickWidth, Qt::RoundCap);
}
