#include "ui/visuals/device_indicator_circular.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "platform/qt/markup.h"
#include "ui/visuals/unit_visuals_math.h"

using namespace platform::ui;

namespace {
constexpr int64_t FRAME_MS = 16;
}

DeviceIndicatorCircular::DeviceIndicatorCircular() {
    SetPickingMode(PickingMode::Ignore);
    Style().SetPosition(Position::Absolute);
    Style().SetAlignItems(Align::Center);
    Style().SetTransitions({TransitionSpec{"rotate", 100, 0, QEasingCurve::Linear}});
    _indicator = new ::Triangle(16, 16);
    _indicator->SetPickingMode(PickingMode::Ignore);
    _indicator->SetDrawn(false);
    SetPaintCallback([this](Painter2D& p) { PaintMarker(p); });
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
    if (_follow) _follow->Pause();
}

void DeviceIndicatorCircular::SetColor(const QColor& color) {
    _color = color;
    _indicator->SetFill(color);
    MarkDirtyRepaint();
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
}

void DeviceIndicatorCircular::SetTriangleOffset(float offset) {
    if (Visuals::ApproximatelyEqual(_triangleOffset, offset)) return;
    _triangleOffset = offset;
    _indicator->Style().SetTop(Length::Px(offset));
    PlaceMarker();
}

void DeviceIndicatorCircular::SetType(AoDeviceType type) {
    if (_type == type) return;
    _type = type;
    ApplyTypeColor();
}

void DeviceIndicatorCircular::ApplyTypeColor() {
    _color = _type == AoDeviceType::Aos ? COLOR_S : COLOR_M;
    _indicator->SetFill(_color);
    MarkDirtyRepaint();
}

void DeviceIndicatorCircular::PaintMarker(Painter2D& p) const {
    // The painter is already turned by the shown rotation: the marker goes at its rest place.
    QRectF rest = _indicator->LayoutRect();
    if (rest.isEmpty()) {
        rest = QRectF((width() - _triangleSize) / 2.0, _triangleOffset, _triangleSize, _triangleSize);
    }
    ::Triangle::DrawInto(p, rest, _indicator->Fill());
}

void DeviceIndicatorCircular::SetAngle(float angle) {
    if (_angle == angle) return;
    _angle = angle;
    UpdateAngle();
}

void DeviceIndicatorCircular::UpdateAngle() {
    _applied += Visuals::ShortestTurn(_applied, _angle);
    Style().SetRotate(_applied);
    FollowRotation();
}

void DeviceIndicatorCircular::FollowRotation() {
    PlaceMarker();
    if (_markerRotation == _applied) return;
    if (!_follow) {
        _follow = Schedule().Execute([this] {
            PlaceMarker();
            if (_markerRotation == _applied) _follow->Pause();
        });
        _follow->Every(FRAME_MS);
    } else if (!_follow->IsActive()) {
        _follow->Resume();
    }
}

void DeviceIndicatorCircular::OnStyleResolved() {
    // A layout or sheet change moves the marker's rest place.
    if (_indicator) PlaceMarker();
}

void DeviceIndicatorCircular::PlaceMarker() {
    if (!_indicator) return;
    const float rotation = DisplayedAs<float>(platform::ui::StyleProp::Rotate, 0.0f);
    // The marker's rest centre relative to the square's centre (it is centred horizontally and
    // offset from the top); turning that vector turns the marker around the square's centre.
    const double restX = 0.0;
    const double restY = _triangleOffset + _triangleSize / 2.0 - _size / 2.0;
    const double rad = rotation * std::numbers::pi / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    const double x = restX * c - restY * s;
    const double y = restX * s + restY * c;
    _markerRotation = rotation;
    _indicator->Style().SetTranslate(
        Translate{Length::Px(static_cast<float>(x - restX)), Length::Px(static_cast<float>(y - restY))});
    _indicator->Style().SetRotate(rotation);
}

bool DeviceIndicatorCircular::TryGetPointerAngle(QPointF position, float& angle, float& distance) const {
    const QPointF centre = WorldBound().center();
    const double dx = position.x() - centre.x();
    const double dy = position.y() - centre.y();
    if (dx * dx + dy * dy <= 1e-4) {
        angle = 0;
        distance = 0;
        return false;
    }
    distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    double a = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (a < 0) a += 360.0;
    angle = static_cast<float>(a);
    return true;
}

platform::Unsubscribe DeviceIndicatorCircular::BindRotationInput(std::function<void(float)> onRotationChanged) {
    if (!onRotationChanged) throw std::invalid_argument("onRotationChanged");
    Element* target = Parent() ? Parent() : this;
    const PickingMode savedPicking = target->GetPickingMode();
    target->SetPickingMode(PickingMode::Position);

    struct Drag {
        DragMode Mode = DragMode::None;
        float Offset = 0;
        bool OffsetSet = false;
        int ActivePointer = -1;
    };
    auto drag = std::make_shared<Drag>();
    auto reset = [drag] {
        drag->Mode = DragMode::None;
        drag->Offset = 0;
        drag->OffsetSet = false;
        drag->ActivePointer = -1;
    };
    auto callback = std::make_shared<std::function<void(float)>>(std::move(onRotationChanged));

    std::vector<platform::Unsubscribe> handlers;
    handlers.push_back(target->RegisterCallback<PointerDownEvent>([this, target, drag, callback](PointerDownEvent& e) {
        if (drag->ActivePointer != -1 || e.Button != 0) return;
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
            drag->Offset = Visuals::ShortestTurn(angle, _angle);
            drag->OffsetSet = true;
        }
    }));
    handlers.push_back(target->RegisterCallback<PointerMoveEvent>([this, drag, callback](PointerMoveEvent& e) {
        if (drag->ActivePointer == -1 || e.PointerId != drag->ActivePointer || drag->Mode == DragMode::None) return;
        float angle = 0;
        float distance = 0;
        if (!TryGetPointerAngle(e.Position, angle, distance)) {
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
    handlers.push_back(target->RegisterCallback<DetachFromPanelEvent>([drag, reset](DetachFromPanelEvent&) {
        if (drag->ActivePointer != -1) reset();
    }));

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
            if (auto v = a.Enum<AoDeviceType>("type", {{"Aom", AoDeviceType::Aom},
                                                        {"Aos", AoDeviceType::Aos},
                                                        {"Both", AoDeviceType::Both}})) {
                d.SetType(*v);
            }
        });
}
