#pragma once
// A square that turns to a unit's angle (0 at the top, clockwise) and carries a triangle marker
// in the unit's colour. The turn always takes the short way: the applied rotation accumulates the
// shortest signed difference and may leave [0, 360). The rotate transition animates the square.
// A widget draws only inside its own box, and the marker usually sits outside the square (on a
// ring around it), so the marker is drawn by a small layer beside the square, in the same parent,
// that covers the marker's whole orbit and follows the square's place, visibility and shown
// rotation. The marker element keeps the marker's box and colour and follows the shown rotation
// frame by frame, so that its bounds are where the marker is seen.
// Pointer drags on the square (or its parent) can be turned into angles for the owner to apply.
#include <QColor>
#include <QPointer>
#include <functional>

#include "device/vocab/ao_device_type.h"
#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "platform/qt/owned_element.h"
#include "ui/visuals/styled_box_stamp.h"
#include "ui/visuals/triangle.h"

class DeviceIndicatorCircular : public platform::ui::Element {
public:
    static inline const QColor COLOR_S = QColor(255, 92, 252, 255);
    static inline const QColor COLOR_M = QColor(90, 219, 255, 255);

    enum class DragMode { None = 0, Triangle = 1, Circle = 2 };

    DeviceIndicatorCircular();
    ~DeviceIndicatorCircular() override;

    const QColor& Color() const { return _color; }
    // Recolours the marker (no comparison); a later change of Type replaces it.
    void SetColor(const QColor& color);
    float Size() const { return _size; }
    void SetSize(float size);
    float TriangleSize() const { return _triangleSize; }
    void SetTriangleSize(float size);
    float TriangleOffset() const { return _triangleOffset; }
    void SetTriangleOffset(float offset);
    AoDeviceType Type() const { return _type; }
    void SetType(AoDeviceType type);
    // Degrees clockwise from the top.
    float Angle() const { return _angle; }
    void SetAngle(float angle);
    // The accumulated rotation set on the element.
    float Applied() const { return _applied; }

    ::Triangle* Indicator() const { return _indicator; }

    // Turns presses and drags on the square (or on its parent, when it has one) into angles in
    // [0, 360) for onRotationChanged; the indicator itself does not turn. Returns the undo action.
    // Throws std::invalid_argument naming "onRotationChanged" when the callback is empty.
    platform::Unsubscribe BindRotationInput(std::function<void(float)> onRotationChanged);
    // The pointer's angle (0 at the top, clockwise) and distance from the centre of the
    // indicator's box, in panel coordinates; false (angle and distance 0) at the centre.
    bool TryGetPointerAngle(QPointF position, float& angle, float& distance) const;

    static void RegisterMarkup();

    // Where the marker is drawn, in the parent's coordinates (the square itself without a parent).
    QRect MarkerLayerGeometry() const;

    // Whether the last repaint laid the styled frame down from its kept pixels (for tests).
    bool FrameDrawnFromStamp() const { return _frameStamp.LastDrawWasStamp(); }

protected:
    void OnStyleResolved() override;
    bool event(QEvent* e) override;
    // The round frame the sheets give the square stays while the square does: while it and what
    // lies beneath it stay, it is laid down from the pixels it gave instead of drawn by the style
    // sheets at every repaint.
    void PaintStyledBox(QPainter& painter, const QStyleOption& option, bool clippedToParent) override;

private:
    void UpdateAngle();
    void ApplyTypeColor();
    void PlaceMarker();
    void FollowRotation();
    class MarkerLayer;
    // Draws the marker turned by the shown rotation around the square's centre, given in the
    // painter's coordinates.
    void PaintMarker(QPainter& painter, QPointF squareTopLeft) const;
    void SyncMarkerLayer();
    QSizeF SquareSize() const;
    QRectF RestMarkerRect() const;

    QColor _color = COLOR_M;
    float _size = 330;
    float _triangleSize = 18;
    float _triangleOffset = -40;
    AoDeviceType _type = AoDeviceType::Aom;
    ::Triangle* _indicator = nullptr;
    float _angle = 0;
    float _applied = 0;
    // Rotation the marker was last placed for, and the frame item that follows a running turn.
    float _markerRotation = 0;
    platform::ui::ScheduledItemPtr _follow;
    // A sibling in the parent widget, not a child: it goes with this indicator.
    platform::ui::OwnedElement<QWidget> _markerLayer;
    visuals::StyledBoxStamp _frameStamp;
    uint64_t _styleGeneration = 0;
};
