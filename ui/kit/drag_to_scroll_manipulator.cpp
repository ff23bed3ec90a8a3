/*
 * Turns pointer events on a scroll view into scroll offsets and, after release, into a timed
 * coast. A press records the pointer and the start offset, moves place the view relative to that
 * start and sample its speed, and the release hands the sampled velocity to a repeating tick.
 * Dragging and coasting share _inertiaVelocity and the fractional _offset, so a new press stops
 * the coast before it reads the start offset.
 */
#include "ui/kit/drag_to_scroll_manipulator.h"

#include <QScrollBar>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/core/frame_loop.h"

using namespace platform::ui;

namespace {

double Magnitude(QPointF v) { return std::hypot(v.x(), v.y()); }

bool NearlyEqual(double a, double b) {
    // The tolerance grows with the values: near 1000, numbers up to 0.001 apart count as equal.
    const double tolerance = std::max(1e-6 * std::max(std::abs(a), std::abs(b)), 8.0 * FLT_MIN);
    return std::abs(a - b) <= tolerance;
}

}  // namespace

DragToScrollManipulator::DragToScrollManipulator(ScrollView* sv, float thresholdPx, bool horizontal, bool vertical,
                                                 bool inertia, float inertiaDecay, float inertiaStopSpeed,
                                                 float maxInertiaSpeed)
    : _sv(sv),
      _thresholdPx(thresholdPx),
      _allowHorizontal(horizontal),
      _allowVertical(vertical),
      _enableInertia(inertia) {
    // The floors keep a coast finite: the speed always decays and always has a stop speed to fall
    // below. The cap is never under the stop speed, so a stop speed of 40 with a cap of 10 gives a
    // cap of 40.
    _inertiaDecay = std::max(0.1f, inertiaDecay);
    _inertiaStopSpeed = std::max(1.0f, inertiaStopSpeed);
    _maxInertiaSpeed = std::max(_inertiaStopSpeed, maxInertiaSpeed);
    Attach();
}

DragToScrollManipulator::~DragToScrollManipulator() { Detach(); }

void DragToScrollManipulator::Attach() {
    if (!_sv) return;
    _listeners.push_back(_sv->RegisterCallback<PointerDownEvent>([this](PointerDownEvent& e) { OnPointerDown(e); },
                                                                 TrickleDown::Yes));
    _listeners.push_back(_sv->RegisterCallback<PointerMoveEvent>([this](PointerMoveEvent& e) { OnPointerMove(e); },
                                                                 TrickleDown::Yes));
    _listeners.push_back(
        _sv->RegisterCallback<PointerUpEvent>([this](PointerUpEvent& e) { OnPointerUp(e); }, TrickleDown::Yes));
    _listeners.push_back(_sv->RegisterCallback<PointerCancelEvent>(
        [this](PointerCancelEvent& e) { OnPointerCancel(e); }, TrickleDown::Yes));
    _listeners.push_back(_sv->RegisterCallback<ClickEvent>(
        [this](ClickEvent& e) {
            if (!_swallowClick) return;
            _swallowClick = false;
            e.StopPropagation();
        },
        TrickleDown::Yes));
}

void DragToScrollManipulator::Detach() {
    // The callbacks and the tick capture this, so they must be taken off before the object goes
    // away.
    for (auto& remove : _listeners) remove();
    _listeners.clear();
    if (_inertiaItem) _inertiaItem->Pause();
    _inertiaItem.reset();
}

double DragToScrollManipulator::Now() { return platform::FrameLoop::Current().TimeSeconds(); }

QPointF DragToScrollManipulator::Highest() const {
    if (!_sv) return {};
    return QPointF(std::max(0, _sv->Area()->horizontalScrollBar()->maximum()),
                   std::max(0, _sv->Area()->verticalScrollBar()->maximum()));
}

QPointF DragToScrollManipulator::CurrentOffset() const {
    if (!_sv) return {};
    // With _offset at 10.4 and the view showing 10, the result is 10.4; if something else scrolled
    // the view to 50, it is 50.
    const QPoint shown = _sv->ScrollOffset();
    // Keep the fraction unless something else scrolled the view meanwhile.
    if (std::lround(_offset.x()) == shown.x() && std::lround(_offset.y()) == shown.y()) return _offset;
    return QPointF(shown);
}

void DragToScrollManipulator::SetOffset(QPointF offset) {
    // The exact value is kept beside the rounded one because slow steps are below a pixel: 40 px/s
    // over 16 ms is 0.64 px, which rounding on each tick would turn into 1.
    _offset = offset;
    if (_sv) _sv->SetScrollOffset(QPoint(static_cast<int>(std::lround(offset.x())), static_cast<int>(std::lround(offset.y()))));
}

void DragToScrollManipulator::OnPointerDown(PointerDownEvent& e) {
    // This comes before the button test, so a further press ends the current tracking even if its
    // own button is not 0.
    if (_pointerId != -1) ReleasePointer();
    if (e.Button != 0) return;
    StopInertia();
    // A drag may end without a click after it; a flag left over from it would eat the click of
    // this press.
    _swallowClick = false;
    _pointerId = e.PointerId;
    _startPos = e.Position;
    _startOffset = CurrentOffset();
    _lastScrollOffset = _startOffset;
    _inertiaVelocity = {};
    _dragging = false;
    _lastDragTime = Now();
}

void DragToScrollManipulator::OnPointerMove(PointerMoveEvent& e) {
    if (_pointerId == -1 || e.PointerId != _pointerId) return;
    const QPointF d = e.Position - _startPos;
    if (!_dragging) {
        // The distance counts both axes, also one that may not scroll. With a threshold of 6, a
        // move of (3, 4) is 5 long and stays a tap, while (5, 4) is about 6.4 and starts the drag.
        if (Magnitude(d) < _thresholdPx) return;
        _dragging = true;
        // The clock restarts here so that time spent holding still before the drag does not lower
        // the measured speed.
        _lastDragTime = Now();
        _lastScrollOffset = _startOffset;
        _inertiaVelocity = {};
        e.StopPropagation();
    }
    const QPointF highest = Highest();
    QPointF next = _startOffset;
    // The content follows the pointer, so the offset moves the opposite way: from 100, a move of
    // -30 gives 130, or 120 if that is the highest offset. Working from the start offset keeps
    // rounding and clamping from adding up over many moves.
    if (_allowHorizontal) next.setX(std::clamp(_startOffset.x() - d.x(), 0.0, highest.x()));
    if (_allowVertical) next.setY(std::clamp(_startOffset.y() - d.y(), 0.0, highest.y()));
    SetOffset(next);
    SampleVelocity(next);
    e.StopPropagation();
}

void DragToScrollManipulator::OnPointerUp(PointerUpEvent& e) {
    if (_pointerId == -1 || e.PointerId != _pointerId) return;
    // ReleasePointer clears _dragging, so it is read first.
    const bool wasDragging = _dragging;
    ReleasePointer();
    if (wasDragging) {
        StartInertia();
        _swallowClick = true;
        e.StopPropagation();
    }
}

void DragToScrollManipulator::OnPointerCancel(PointerCancelEvent& e) {
    if (_pointerId == -1 || e.PointerId != _pointerId) return;
    // A cancelled drag leaves the view where it is, with no coast and no click to swallow.
    StopInertia();
    ReleasePointer();
}

void DragToScrollManipulator::ReleasePointer() {
    _dragging = false;
    _pointerId = -1;
}

void DragToScrollManipulator::SampleVelocity(QPointF offset) {
    const double now = Now();
    if (_enableInertia) {
        const double dt = now - _lastDragTime;
        // Events at almost the same time would divide by nearly zero.
        if (dt > 0.0001) {
            const QPointF v = (offset - _lastScrollOffset) / dt;
            // Each sample moves the velocity halfway towards the new value, which evens out
            // jitter: from 0, two samples of 1000 give 500 and then 750.
            _inertiaVelocity += (v - _inertiaVelocity) * 0.5;
            const double speed = Magnitude(_inertiaVelocity);
            // Scaling both axes together keeps the direction: (6000, 8000) under a cap of 5000
            // becomes (3000, 4000).
            if (speed > _maxInertiaSpeed) _inertiaVelocity *= _maxInertiaSpeed / speed;
            _lastDragTime = now;
        }
    } else {
        _lastDragTime = now;
    }
    _lastScrollOffset = offset;
}

void DragToScrollManipulator::StartInertia() {
    if (!_enableInertia || !_sv) return;
    if (!_allowHorizontal) _inertiaVelocity.setX(0);
    if (!_allowVertical) _inertiaVelocity.setY(0);
    if (Magnitude(_inertiaVelocity) < _inertiaStopSpeed) {
        StopInertia();
        return;
    }
    _lastInertiaTime = Now();
    // The scheduled item is made once and then paused and resumed, so repeated drags never stack
    // up several ticks.
    if (!_inertiaItem) {
        _inertiaItem = _sv->Schedule().Execute([this] { InertiaTick(); });
        _inertiaItem->StartingIn(INERTIA_TICK_MS).Every(INERTIA_TICK_MS);
    } else {
        _inertiaItem->Resume();
    }
}

void DragToScrollManipulator::InertiaTick() {
    const double now = Now();
    const double dt = now - _lastInertiaTime;
    if (dt <= 0) return;
    _lastInertiaTime = now;
    if (Magnitude(_inertiaVelocity) < _inertiaStopSpeed) {
        StopInertia();
        return;
    }
    const QPointF current = CurrentOffset();
    // The step follows the elapsed time, so a late tick moves further: 1000 px/s over 32 ms is 32
    // px.
    const QPointF target = current + _inertiaVelocity * dt;
    const QPointF highest = Highest();
    QPointF next = current;
    if (_allowHorizontal) next.setX(std::clamp(target.x(), 0.0, highest.x()));
    if (_allowVertical) next.setY(std::clamp(target.y(), 0.0, highest.y()));
    SetOffset(next);
    // An axis that met an end loses its speed.
    if (!NearlyEqual(next.x(), target.x())) _inertiaVelocity.setX(0);
    if (!NearlyEqual(next.y(), target.y())) _inertiaVelocity.setY(0);
    // Exponential decay over real time gives the same slowdown whatever the tick spacing. With a
    // decay of 7, 16 ms takes 1000 px/s to about 894, and the stop speed of 40 is reached after
    // roughly 0.46 s.
    _inertiaVelocity *= std::exp(-_inertiaDecay * dt);
    if (Magnitude(_inertiaVelocity) < _inertiaStopSpeed) StopInertia();
}

void DragToScrollManipulator::StopInertia() {
    _inertiaVelocity = {};
    // Paused rather than dropped, so StartInertia can resume it.
    if (_inertiaItem) _inertiaItem->Pause();
}
