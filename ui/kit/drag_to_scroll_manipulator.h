#pragma once
// Scrolls a scroll view by dragging its content with a finger or the mouse. A press is tracked but
// passed on; only a move beyond the threshold starts a drag, so taps on the items still work. The
// drag scrolls the allowed axes (clamped to the content), and with inertia on the view coasts on
// after release, slowing by e^(-decay * t) until it is slower than the stop speed or meets an end.
// A release that ends a drag is kept from the items, so no click fires after a drag.
//
// The manipulator listens on the view in the trickle-down phase; it detaches when it is deleted.
// The view's own scroll bars are widgets outside the element tree and keep working as they are.
#include <QPointF>
#include <QPointer>
#include <vector>

#include "platform/core/reactive.h"
#include "platform/qt/element_scheduler.h"
#include "platform/qt/scroll_view.h"

class DragToScrollManipulator {
public:
    static constexpr int INERTIA_TICK_MS = 16;

    explicit DragToScrollManipulator(platform::ui::ScrollView* sv, float thresholdPx = 6, bool horizontal = true,
                                     bool vertical = true, bool inertia = false, float inertiaDecay = 7,
                                     float inertiaStopSpeed = 40, float maxInertiaSpeed = 5000);
    ~DragToScrollManipulator();
    DragToScrollManipulator(const DragToScrollManipulator&) = delete;
    DragToScrollManipulator& operator=(const DragToScrollManipulator&) = delete;

    float ThresholdPx() const { return _thresholdPx; }
    float InertiaDecay() const { return _inertiaDecay; }
    float InertiaStopSpeed() const { return _inertiaStopSpeed; }
    float MaxInertiaSpeed() const { return _maxInertiaSpeed; }
    bool IsDragging() const { return _dragging; }
    bool IsTracking() const { return _pointerId != -1; }
    bool IsCoasting() const { return _inertiaItem && _inertiaItem->IsActive(); }
    // Pixels per second.
    QPointF InertiaVelocity() const { return _inertiaVelocity; }

private:
    void Attach();
    void Detach();
    void OnPointerDown(platform::ui::PointerDownEvent& e);
    void OnPointerMove(platform::ui::PointerMoveEvent& e);
    void OnPointerUp(platform::ui::PointerUpEvent& e);
    void OnPointerCancel(platform::ui::PointerCancelEvent& e);
    void ReleasePointer();
    void SampleVelocity(QPointF offset);
    void StartInertia();
    void InertiaTick();
    void StopInertia();
    QPointF Highest() const;
    QPointF CurrentOffset() const;
    void SetOffset(QPointF offset);
    static double Now();

    QPointer<platform::ui::ScrollView> _sv;
    float _thresholdPx;
    bool _allowHorizontal;
    bool _allowVertical;
    bool _enableInertia;
    float _inertiaDecay;
    float _inertiaStopSpeed;
    float _maxInertiaSpeed;
    int _pointerId = -1;
    QPointF _startPos;
    QPointF _startOffset;
    QPointF _lastScrollOffset;
    QPointF _inertiaVelocity;
    double _lastDragTime = 0;
    double _lastInertiaTime = 0;
    bool _dragging = false;
    // The release of a drag is kept from the items; the click that Qt would add after it too.
    bool _swallowClick = false;
    // The view shows whole pixels; coasting keeps the fraction here.
    QPointF _offset;
    platform::ui::ScheduledItemPtr _inertiaItem;
    std::vector<platform::Unsubscribe> _listeners;
};
