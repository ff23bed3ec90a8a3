/*
 * Shows a triangle marker that turns around the centre of a square and reports pointer drags as
 * angles. SetAngle() adds the shortest turn to _applied and starts a rotate transition;
 * FollowRotation() then calls PlaceMarker() until the displayed turn equals _applied. With a
 * parent widget the marker is painted by a sibling layer, which SyncMarkerLayer() keeps in step
 * from event(); without one the square paints it. Handlers made by BindRotationInput() only call
 * the callback, so the receiver has to call SetAngle() for the marker to move.
 */
#include "ui/visuals/device_indicator_circular.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "platform/qt/markup.h"
#include "ui/visuals/unit_visuals_math.h"

using namespace platform::ui;

namespace {
// Milliseconds between follow steps, about 60 steps a second.
constexpr int64_t FRAME_MS = 16;
}

// Transparent to the pointer; paints the owner's marker.
class DeviceIndicatorCircular::MarkerLayer : public QWidget {
public:
    MarkerLayer(DeviceIndicatorCircular& owner, QWidget* parent) : QWidget(parent), _owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // Qt does not clear the background, so what lies below shows around the marker.
        setAttribute(Qt::WA_NoSystemBackground, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Layer and square are siblings, so both positions are in the parent's coordinates: a
        // square at (100, 50) and a layer at (90, 40) give (10, 10).
        _owner.PaintMarker(p, QPointF(_owner.pos() - pos()));
    }

private:
    DeviceIndicatorCircular& _owner;
};

DeviceIndicatorCircular::DeviceIndicatorCircular() {
    SetPickingMode(PickingMode::Ignore);
    Style().SetPosition(Position::Absolute);
    Style().SetAlignItems(Align::Center);
    // Because of this transition the displayed turn lags behind the one set, which is why the
    // marker has to follow it.
    Style().SetTransitions({TransitionSpec{"rotate", 100, 0, QEasingCurve::Linear}});
    _indicator = new ::Triangle(16, 16);
    _indicator->SetPickingMode(PickingMode::Ignore);
    // The element still supplies layout box, fill and hit area; DrawInto() paints the shape from
    // them.
    _indicator->SetDrawn(false);
    SetPaintCallback([this](Painter2D& p) {
        // Without a parent there is no layer beside the square: the marker is drawn (clipped to
        // the square) in the square's own turned frame.
        if (_markerLayer) return;
        ::Triangle::DrawInto(p, RestMarkerRect(), _indicator->Fill());
    });
    _indicator->SetFill(_color);
    Add(_indicator);
    // Applied through the stored values, as a first set of each would be ignored.
    Style().SetWidth(Length::Px(_size));
    Style().SetHeight(Length::Px(_size));
    _indicator->Style().SetWidth(Length::Px(_triangleSize));
    _indicator->Style().SetHeight(Length::Px(_triangleSize));
    _indicator->Style().SetTop(Length::Px(_triangleOffset));
    ApplyTypeColor();
    PlaceMarker();
}

DeviceIndicatorCircular::~DeviceIndicatorCircular() {
    // The scheduled step captures this and must not run once the members are gone.
    if (_follow) _follow->Pause();
}

void DeviceIndicatorCircular::SetColor(const QColor& color) {
    _color = color;
    _indicator->SetFill(color);
    // The layer reads the fill when it paints, so it needs its own repaint.
    if (_markerLayer) _markerLayer->update();
}

void DeviceIndicatorCircular::SetSize(float size) {
    if (Visuals::ApproximatelyEqual(_size, size)) return;
    _size = size;
    Style().SetWidth(Length::Px(size));
    Style().SetHeight(Length::Px(size));
    PlaceMarker();
}

void DeviceIndicatorCircular::SetTriangleSize(float size) {
    if (Visuals::ApproximatelyEqual(_triangleSize, size)) return;
    _triangleSize = size;
    _indicator->Style().SetWidth(Length::Px(size));
    _indicator->Style().SetHeight(Length::Px(size));
    PlaceMarker();
    // The layer's extent is derived from the marker's box and has to be worked out again.
    if (_markerLayer) SyncMarkerLayer();
}

void DeviceIndicatorCircular::SetTriangleOffset(float offset) {
    if (Visuals::ApproximatelyEqual(_triangleOffset, offset)) return;
    _triangleOffset = offset;
    _indicator->Style().SetTop(Length::Px(offset));
    PlaceMarker();
    if (_markerLayer) SyncMarkerLayer();
}

void DeviceIndicatorCircular::SetType(AoDeviceType type) {
    if (_type == type) return;
    _type = type;
    ApplyTypeColor();
}

void DeviceIndicatorCircular::ApplyTypeColor() {
    // Aom and Both share COLOR_M. The type's colour replaces one given to SetColor().
    _color = _type == AoDeviceType::Aos ? COLOR_S : COLOR_M;
    _indicator->SetFill(_color);
    if (_markerLayer) _markerLayer->update();
}

QRect DeviceIndicatorCircular::MarkerLayerGeometry() const {
    // A square around the centre that holds every corner of the marker's box at any rotation.
    const QRectF box{QRectF(geometry())};
    const QPointF c = box.center();
    const double half = std::max(box.width(), box.height()) / 2.0;
    // Marker box relative to the square's centre. For a 100 square with a 16 marker at offset 0 it
    // runs from (-8, -50) to (8, -34); the farthest corner is 50.64 away, so r is 51 + 2 = 53.
    const QRectF rest = RestMarkerRect().translated(-box.width() / 2.0, -box.height() / 2.0);
    double reach = 0;
    for (const QPointF& corner : {rest.topLeft(), rest.topRight(), rest.bottomLeft(), rest.bottomRight()}) {
        reach = std::max(reach, std::hypot(corner.x(), corner.y()));
    }
    // The extra 2 leave room for the rounded centre and antialiased edges.
    const int r = static_cast<int>(std::ceil(std::max(half, reach))) + 2;
    const QPoint centre(static_cast<int>(std::lround(c.x())), static_cast<int>(std::lround(c.y())));
    return QRect(centre - QPoint(r, r), QSize(2 * r, 2 * r));
}

QSizeF DeviceIndicatorCircular::SquareSize() const {
    const QSizeF laidOut = LayoutRect().size();
    // Before the first layout the set size stands in, so the centre is already usable.
    return laidOut.isEmpty() ? QSizeF(_size, _size) : laidOut;
}

QRectF DeviceIndicatorCircular::RestMarkerRect() const {
    // Where the layout put the marker (borders and padding of the square included), or where it
    // will put it: centred, offset from the top.
    const QRectF laidOut = _indicator->LayoutRect();
    if (!laidOut.isEmpty()) return laidOut;
    return QRectF((SquareSize().width() - _triangleSize) / 2.0, _triangleOffset, _triangleSize, _triangleSize);
}

void DeviceIndicatorCircular::PaintMarker(QPainter& painter, QPointF squareTopLeft) const {
    const QSizeF square = SquareSize();
    const QPointF centre = squareTopLeft + QPointF(square.width() / 2.0, square.height() / 2.0);
    painter.translate(centre);
    // Uses the displayed turn, not _applied, so the marker is right in mid-transition. The
    // translations around it make the square's centre the pivot.
    painter.rotate(DisplayedAs<float>(StyleProp::Rotate, 0.0f));
    painter.translate(-centre);
    Painter2D p(painter);
    ::Triangle::DrawInto(p, RestMarkerRect().translated(squareTopLeft), _indicator->Fill());
}

void DeviceIndicatorCircular::SyncMarkerLayer() {
    QWidget* host = parentWidget();
    if (!host) {
        if (_markerLayer) {
            _markerLayer.Reset();
            // With the layer gone the paint callback has to draw the marker.
            MarkDirtyRepaint();
        }
        return;
    }
    if (!_markerLayer) {
        _markerLayer.Reset(new MarkerLayer(*this, host));
        _markerLayer->raise();
        MarkDirtyRepaint();  // the square stops drawing the marker itself
    } else if (_markerLayer->parentWidget() != host) {
        // setParent() hides a widget in Qt; the visibility check below shows it again, so it has
        // to come after this.
        _markerLayer->setParent(host);
        _markerLayer->raise();
    }
    const QRect g = MarkerLayerGeometry();
    if (_markerLayer->geometry() != g) _markerLayer->setGeometry(g);
    // Hidden with the square; an ancestor's hiding hides both anyway.
    if (_markerLayer->isHidden() != isHidden()) _markerLayer->setVisible(!isHidden());
    _markerLayer->update();
}

bool DeviceIndicatorCircular::event(QEvent* e) {
    const bool handled = Element::event(e);
    switch (e->type()) {
        // As a sibling the layer does not follow the square by itself; these events change its
        // place, size, visibility or host.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange: SyncMarkerLayer(); break;
        default: break;
    }
    return handled;
}

void DeviceIndicatorCircular::SetAngle(float angle) {
    if (_angle == angle) return;
    _angle = angle;
    UpdateAngle();
}

void DeviceIndicatorCircular::UpdateAngle() {
    // _applied is not wrapped: going from 350 to 10 adds 20 and gives 370, so the transition does
    // not run back through 340 degrees.
    _applied += Visuals::ShortestTurn(_applied, _angle);
    Style().SetRotate(_applied);
    FollowRotation();
}

void DeviceIndicatorCircular::FollowRotation() {
    PlaceMarker();
    // Displayed and target turn agree, so no transition is left to follow.
    if (_markerRotation == _applied) return;
    if (!_follow) {
        _follow = Schedule().Execute([this] {
            PlaceMarker();
            // Paused rather than dropped, so the next turn can resume the same item.
            if (_markerRotation == _applied) _follow->Pause();
        });
        _follow->Every(FRAME_MS);
    } else if (!_follow->IsActive()) {
        _follow->Resume();
    }
}

void DeviceIndicatorCircular::PaintStyledBox(QPainter& painter, const QStyleOption& option, bool clippedToParent) {
    _frameStamp.Draw(painter, option, this, _styleGeneration, clippedToParent);
}

void DeviceIndicatorCircular::OnStyleResolved() {
    // The sheets may give the frame another look.
    ++_styleGeneration;
    // A layout or sheet change moves the marker's rest place.
    if (_indicator) PlaceMarker();
}

void DeviceIndicatorCircular::PlaceMarker() {
    if (!_indicator) return;
    const float rotation = DisplayedAs<float>(platform::ui::StyleProp::Rotate, 0.0f);
    // Compared before _markerRotation is overwritten below; the layer is a separate widget and
    // must be told to repaint.
    if (_markerLayer && rotation != _markerRotation) _markerLayer->update();
    // The marker's rest centre relative to the square's centre; turning that vector turns the
    // marker around the square's centre.
    const QPointF rest = RestMarkerRect().center() - QRectF(QPointF(0, 0), SquareSize()).center();
    const double restX = rest.x();
    const double restY = rest.y();
    const double rad = rotation * std::numbers::pi / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    // Clockwise on a y-down screen: a rest vector (0, -42) at 90 degrees becomes (42, 0), so the
    // translation is (42, 42) and the marker moves from the top to the right.
    const double x = restX * c - restY * s;
    const double y = restX * s + restY * c;
    _markerRotation = rotation;
    // Moves the undrawn element along, as the press handler tests its world bounds.
    _indicator->Style().SetTranslate(
        Translate{Length::Px(static_cast<float>(x - restX)), Length::Px(static_cast<float>(y - restY))});
    _indicator->Style().SetRotate(rotation);
}

bool DeviceIndicatorCircular::TryGetPointerAngle(QPointF position, float& angle, float& distance) const {
    const QPointF centre = WorldBound().center();
    const double dx = position.x() - centre.x();
    const double dy = position.y() - centre.y();
    // Within 0.01 of the centre no direction can be told.
    if (dx * dx + dy * dy <= 1e-4) {
        angle = 0;
        distance = 0;
        return false;
    }
    distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    // Swapped arguments measure clockwise from the top: right gives 90, down 180, and left -90,
    // which becomes 270.
    double a = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (a < 0) a += 360.0;
    angle = static_cast<float>(a);
    return true;
}

platform::Unsubscribe DeviceIndicatorCircular::BindRotationInput(std::function<void(float)> onRotationChanged) {
    if (!onRotationChanged) throw std::invalid_argument("onRotationChanged");
    // Fixed at binding: handlers stay on this target if the indicator later gets another parent.
    Element* target = Parent() ? Parent() : this;
    const PickingMode savedPicking = target->GetPickingMode();
    target->SetPickingMode(PickingMode::Position);

    struct Drag {
        DragMode Mode = DragMode::None;
        float Offset = 0;
        bool OffsetSet = false;
        int ActivePointer = -1;
    };
    // Shared by the handlers copied below; ActivePointer -1 means no drag.
    auto drag = std::make_shared<Drag>();
    auto reset = [drag] {
        drag->Mode = DragMode::None;
        drag->Offset = 0;
        drag->OffsetSet = false;
        drag->ActivePointer = -1;
    };
    auto callback = std::make_shared<std::function<void(float)>>(std::move(onRotationChanged));

    // The handlers live on the target, which may outlast the indicator.
    QPointer<DeviceIndicatorCircular> self(this);
    std::vector<platform::Unsubscribe> handlers;
    handlers.push_back(
        target->RegisterCallback<PointerDownEvent>([this, self, target, drag, callback](PointerDownEvent& e) {
            // One pointer at a time: a second press during a drag is ignored.
            if (!self || drag->ActivePointer != -1 || e.Button != 0) return;
            float angle = 0;
            float distance = 0;
            if (!TryGetPointerAngle(e.Position, angle, distance)) return;
            const QRectF marker = _indicator->WorldBound();
            const bool onMarker = e.Position.x() >= marker.left() && e.Position.x() < marker.right() &&
                                  e.Position.y() >= marker.top() && e.Position.y() < marker.bottom();
            DragMode mode = DragMode::Triangle;
            if (!onMarker) {
                const QRectF own = WorldBound();
                float radius = static_cast<float>(std::min(own.width(), own.height()) / 2.0);
                if (target != this) {
                    const QRectF outer = target->WorldBound();
                    // A press off the marker counts within the larger inscribed circle of square
                    // and parent.
                    radius = std::max(radius, static_cast<float>(std::min(outer.width(), outer.height()) / 2.0));
                }
                if (distance > radius) return;
                mode = DragMode::Circle;
            }
            drag->Mode = mode;
            drag->ActivePointer = e.PointerId;
            if (mode == DragMode::Circle) {
                drag->OffsetSet = false;
                drag->Offset = 0;
                (*callback)(Visuals::WrapDegrees(angle));
            } else {
                // Keeps the grab point: pressed at 34 with the marker at 30 gives -4, so moving to
                // 50 reports 46. The press itself reports nothing.
                drag->Offset = Visuals::ShortestTurn(angle, _angle);
                drag->OffsetSet = true;
            }
        }));
    handlers.push_back(target->RegisterCallback<PointerMoveEvent>([this, self, drag, callback](PointerMoveEvent& e) {
        if (!self || drag->ActivePointer == -1 || e.PointerId != drag->ActivePointer || drag->Mode == DragMode::None)
            return;
        float angle = 0;
        float distance = 0;
        if (!TryGetPointerAngle(e.Position, angle, distance)) {
            // At the centre the direction is lost; the next usable move takes a new offset from
            // _angle, so the marker does not jump when dragged across.
            if (drag->Mode == DragMode::Triangle) drag->OffsetSet = false;
            return;
        }
        if (drag->Mode == DragMode::Triangle) {
            if (!drag->OffsetSet) {
                drag->Offset = Visuals::ShortestTurn(angle, _angle);
                drag->OffsetSet = true;
            }
            (*callback)(Visuals::WrapDegrees(angle + drag->Offset));
        } else {
            (*callback)(Visuals::WrapDegrees(angle));
        }
    }));
    handlers.push_back(target->RegisterCallback<PointerUpEvent>([drag, reset](PointerUpEvent& e) {
        if (drag->ActivePointer != -1 && e.PointerId == drag->ActivePointer) reset();
    }));
    handlers.push_back(target->RegisterCallback<PointerCancelEvent>([drag, reset](PointerCancelEvent& e) {
        if (drag->ActivePointer != -1 && e.PointerId == drag->ActivePointer) reset();
    }));
    // A detached target may get no pointer up, so the drag ends here.
    handlers.push_back(target->RegisterCallback<DetachFromPanelEvent>([drag, reset](DetachFromPanelEvent&) {
        if (drag->ActivePointer != -1) reset();
    }));

    // The target may be deleted before the returned function runs.
    QPointer<Element> guard(target);
    return [handlers = std::move(handlers), guard, savedPicking]() mutable {
        for (auto& h : handlers) {
            if (h) h();
        }
        handlers.clear();
        if (guard) guard->SetPickingMode(savedPicking);
    };
}

void DeviceIndicatorCircular::RegisterMarkup() {
    Markup::Register<DeviceIndicatorCircular>(
        "DeviceIndicatorCircular", [](DeviceIndicatorCircular& d, const MarkupAttributes& a) {
            if (auto v = a.String("color")) {
                if (QColor c = QColor::fromString(*v); c.isValid()) d.SetColor(c);
            }
            if (auto v = a.Float("size")) d.SetSize(*v);
            if (auto v = a.Float("triangle-size")) d.SetTriangleSize(*v);
            if (auto v = a.Float("triangle-offset")) d.SetTriangleOffset(*v);
            // Comes after "color": a type other than the current one puts its own colour in place.
            if (auto v = a.Enum<AoDeviceType>(
                    "type", {{"Aom", AoDeviceType::Aom}, {"Aos", AoDeviceType::Aos}, {"Both", AoDeviceType::Both}})) {
                d.SetType(*v);
            }
        });
}
