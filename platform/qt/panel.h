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

protected:
    bool event(QEvent* e) override;

private:
    friend class Element;
    void RecordGeometryChange(Element* e, const QRectF& oldRect, const QRectF& newRect);
    void EnsureFrameSubscription();

    bool _dirty = true;
    bool _inLayout = false;
    std::function<void()> _frameSubscription;
    struct GeometryChange {
        QPointer<Element> Target;
        QRectF OldRect;
        QRectF NewRect;
    };
    std::vector<GeometryChange> _geometryChanges;
};

}  // namespace platform::ui
