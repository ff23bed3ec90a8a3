#pragma once
// The root of a UI document: the element tree hosted in a window. It lays its tree out on the
// frame clock when something changed (and at once when asked), and raises the geometry-change
// events of the elements whose box moved.
#include <functional>
#include <vector>

#include "platform/qt/element.h"

namespace platform::ui {

class Panel : public Element {
public:
    Panel();
    ~Panel() override;

    void RequestLayout();
    // Lays the tree out now if anything changed since the last layout.
    void LayoutNow();
    bool IsLayoutDirty() const { return _dirty; }
    // Repaints a part of the panel (panel coordinates) with the frame's other parts: all of them
    // go out as the one rectangle that holds them. Parts of several drawings in one box would
    // otherwise make a clip of many rectangles, under which the raster engine blends every image
    // and fill along its slow general path.
    void AddDirtyPart(const QRect& part);
    QRect PendingDirtyPart() const { return _dirtyPart; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend class Element;
    void RecordGeometryChange(Element* e, const QRectF& oldRect, const QRectF& newRect);
    void EnsureFrameSubscription();

    bool _dirty = true;
    bool _inLayout = false;
    QRect _dirtyPart;
    std::function<void()> _frameSubscription;
    struct GeometryChange {
        QPointer<Element> Target;
        QRectF OldRect;
        QRectF NewRect;
    };
    std::vector<GeometryChange> _geometryChanges;
};

}  // namespace platform::ui
