// Layout: the element's boxes (content, padding, world), its measure and the placing of its
// children, both through the flex pass in platform/core/flex_layout.h, fed from the resolved styles.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/flex_layout.h"
#include "platform/qt/element.h"
#include "platform/qt/panel.h"

namespace platform::ui {

namespace {

// sizeHint() hands this to Measure() on both axes to ask what the element takes when nothing
// limits it.
constexpr float INF = std::numeric_limits<float>::infinity();

FlexRect ToFlex(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
FlexSize ToFlex(const QSizeF& s) { return {static_cast<float>(s.width()), static_cast<float>(s.height())}; }
QRectF ToQt(const FlexRect& r) { return {r.X, r.Y, r.Width, r.Height}; }

}  // namespace

// Both lengths resolve against the element's own laid-out size, while padding and margin resolve
// against the parent. The shift is added when geometry is applied and never enters _layoutRect, so
// siblings and the flex pass do not see it.
QPointF Element::TranslatePx() const {
    auto t = DisplayedAs<Translate>(StyleProp::Translate, Translate{});
    return {t.X.Resolve(static_cast<float>(_layoutRect.width())), t.Y.Resolve(static_cast<float>(_layoutRect.height()))};
}

// Turns the fractional _layoutRect into whole-pixel widget geometry. It can run without a new
// layout pass: ApplyDisplayed() calls it directly when the translation changes.
void Element::ApplyGeometry() {
    if (dynamic_cast<Panel*>(this)) return;  // the host sizes the panel
    // The position belongs to the host here, so just the rounded size is applied; the layout
    // position and the translation are both left out.
    if (_hostPositioned) {
        const QSize size(static_cast<int>(std::lround(_layoutRect.width())), static_cast<int>(std::lround(_layoutRect.height())));
        if (this->size() != size) resize(size);
        return;
    }
    QPointF t = TranslatePx();
    // _layoutRect is relative to the logical parent, but setGeometry() counts from the Qt parent.
    // With the logical parent at (100, 50) inside the Qt parent, a layout position of (10, 5)
    // becomes (110, 55). mapTo() needs the Qt parent to be an ancestor of the logical one.
    if (_overlay && _logicalParent && parentWidget() && parentWidget() != _logicalParent) {
        t += QPointF(_logicalParent->mapTo(parentWidget(), QPoint(0, 0)));
    }
    const QRectF r(_layoutRect.topLeft() + t, _layoutRect.size());
    // Position and size are rounded separately: x 10.4 with width 20.4 gives x 10 and width 20, so
    // the right edge lands at 30 although the exact edge is 30.8.
    const QRect g(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
                  static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
    if (geometry() != g) setGeometry(g);
}

// Inside a panel the answer comes from the real, rounded widget geometry in panel coordinates,
// with the panel itself at the origin. Without a panel it is the layout rect plus the translation,
// and a pending polish runs first because the translation is a style value.
QRectF Element::WorldBound() const {
    if (_panel && _panel != this) return QRectF(QPointF(mapTo(_panel, QPoint(0, 0))), QSizeF(size()));
    if (_panel == this) return QRectF(QPointF(0, 0), QSizeF(size()));
    PolishIfPending();
    return QRectF(_layoutRect.topLeft() + TranslatePx(), _layoutRect.size());
}

// Takes off the element's offset in the panel: for an element at (40, 30), the world point (50,
// 35) becomes (10, 5). For the panel itself, or without one, the point comes back unchanged.
QPointF Element::WorldToLocal(QPointF world) const {
    if (_panel && _panel != this) return world - QPointF(mapTo(_panel, QPoint(0, 0)));
    return world;
}

// All four sides, top and bottom included, resolve against the parent's full layout width; an
// element without a parent uses its own widget width.
float Element::PaddingPx(StyleProp side) const {
    const float ref = Parent() ? static_cast<float>(Parent()->_layoutRect.width()) : static_cast<float>(width());
    return DisplayedAs<Length>(side, Length::Px(0)).Resolve(ref);
}

// Unlike padding, the reference is the parent's content width, so the parent's borders and padding
// are already taken off. Without a parent it is 0.
float Element::MarginPx(StyleProp side) const {
    const float ref = Parent() ? static_cast<float>(Parent()->ContentRect().width()) : 0.0f;
    return DisplayedAs<Length>(side, Length::Px(0)).Resolve(ref);
}

// In local coordinates and based on the actual widget size, while ContentRect() prefers the
// unrounded layout size; the two can differ by a fraction of a pixel.
QRectF Element::PaddingBox() const {
    QRectF r(QPointF(0, 0), QSizeF(size()));
    return r.adjusted(DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), DisplayedAs<float>(StyleProp::BorderTopWidth, 0),
                      -DisplayedAs<float>(StyleProp::BorderRightWidth, 0),
                      -DisplayedAs<float>(StyleProp::BorderBottomWidth, 0));
}

QRectF Element::ContentRect() const {
    // isEmpty() is true as soon as one side is zero or less, so a layout rect with a width but no
    // height also falls back to the widget's size.
    QRectF r = QRectF(QPointF(0, 0), _layoutRect.size().isEmpty() ? QSizeF(size()) : _layoutRect.size());
    r = r.adjusted(DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), DisplayedAs<float>(StyleProp::BorderTopWidth, 0),
                   -DisplayedAs<float>(StyleProp::BorderRightWidth, 0),
                   -DisplayedAs<float>(StyleProp::BorderBottomWidth, 0));
    r = r.adjusted(PaddingPx(StyleProp::PaddingLeft), PaddingPx(StyleProp::PaddingTop), -PaddingPx(StyleProp::PaddingRight),
                   -PaddingPx(StyleProp::PaddingBottom));
    // Borders and padding wider than the box would give a negative size, which is cut to zero. The
    // left and top edges stay where the insets put them.
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    return r;
}

// A child's size feeds the measure of its ancestors, so the cached measures are dropped all the
// way up; those of descendants stay valid. updateGeometry() tells a surrounding Qt layout that
// sizeHint() may have changed.
void Element::InvalidateLayout() {
    for (Element* e = this; e; e = e->Parent()) e->_measureValid = false;
    updateGeometry();
    if (_panel) _panel->RequestLayout();
}

QSizeF Element::MeasureContent(float, float) { return {0, 0}; }

// Keeps one result, keyed by the available size; a call with another size replaces it. Whatever
// changes the outcome has to go through InvalidateLayout(), or the old result is returned.
QSizeF Element::Measure(QSizeF available) {
    if (_measureValid && available == _measureAvailable) return _measured;
    ResolveStyle();
    const auto len = [this](StyleProp p) { return DisplayedAs<Length>(p, Length::Auto()); };
    const auto zero = [this](StyleProp p) { return DisplayedAs<Length>(p, Length::Px(0)); };
    FlexBoxStyle box;
    box.Width = len(StyleProp::Width);
    box.Height = len(StyleProp::Height);
    box.MinWidth = len(StyleProp::MinWidth);
    box.MinHeight = len(StyleProp::MinHeight);
    box.MaxWidth = len(StyleProp::MaxWidth);
    box.MaxHeight = len(StyleProp::MaxHeight);
    box.Padding = {zero(StyleProp::PaddingLeft), zero(StyleProp::PaddingTop), zero(StyleProp::PaddingRight),
                   zero(StyleProp::PaddingBottom)};
    box.Border = {DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), DisplayedAs<float>(StyleProp::BorderTopWidth, 0),
                  DisplayedAs<float>(StyleProp::BorderRightWidth, 0), DisplayedAs<float>(StyleProp::BorderBottomWidth, 0)};
    box.Direction = static_cast<FlexDirection>(DisplayedEnum(StyleProp::FlexDirection, 0));
    // The flex pass calls back for the element's own content and for its children, giving the
    // latter the inner size they may use.
    const FlexSize size = MeasureFlexBox(
        box, ToFlex(available), [this](float w, float h) { return ToFlex(MeasureContent(w, h)); },
        [this](FlexSize inner) {
            std::vector<FlexMeasuredChild> out;
            for (Element* c : _children) {
                // Has to come before Display and Position are read, as both may still change with
                // the polish.
                c->PolishIfPending();
                // Hidden and absolute children add nothing to the size; LayoutChildren() keeps
                // them out of the line in the same way.
                if (c->DisplayedEnum(StyleProp::Display, 0) == static_cast<int>(Display::None)) continue;
                if (c->DisplayedEnum(StyleProp::Position, 0) == static_cast<int>(Position::Absolute)) continue;
                const QSizeF cs = c->Measure(QSizeF(inner.Width, inner.Height));
                const auto margin = [c](StyleProp p) { return c->DisplayedAs<Length>(p, Length::Px(0)); };
                out.push_back({ToFlex(cs), {margin(StyleProp::MarginLeft), margin(StyleProp::MarginTop),
                                            margin(StyleProp::MarginRight), margin(StyleProp::MarginBottom)}});
            }
            return out;
        });
    _measured = QSizeF(size.Width, size.Height);
    _measureAvailable = available;
    // Set last: a polish of this element or of a child during the measure ends in
    // InvalidateLayout(), which clears this flag.
    _measureValid = true;
    return _measured;
}

// The cast is needed because measuring writes the cache. Sizes are rounded up so that content is
// not cut: 20.1 becomes 21. The measure has to be finite even for unlimited room, since infinity
// has no int value.
QSize Element::sizeHint() const {
    const QSizeF s = const_cast<Element*>(this)->Measure(QSizeF(INF, INF));
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void Element::SetLayoutRect(const QRectF& rect) {
    if (rect != _layoutRect) {
        const QRectF old = _layoutRect;
        _layoutRect = rect;
        // The panel hears of real changes, with the old and the new rect, after _layoutRect
        // already holds the new one.
        if (_panel) _panel->RecordGeometryChange(this, old, rect);
    }
    // Runs for an unchanged rect too: the translation, or an overlay's logical parent, may have
    // moved in the meantime.
    ApplyGeometry();
}

// Works from the top down: this element's own rect must be set before, because the boxes handed to
// the flex pass come from it. Children in the line are measured against the content box, absolute
// ones against the padding box.
void Element::LayoutChildren() {
    const QRectF inner = ContentRect();
    const QRectF box = PaddingBox();
    FlexContainer container;
    container.Content = ToFlex(inner);
    container.PaddingBox = ToFlex(box);
    container.Direction = static_cast<FlexDirection>(DisplayedEnum(StyleProp::FlexDirection, 0));
    container.JustifyContent = static_cast<Justify>(DisplayedEnum(StyleProp::JustifyContent, 0));
    container.AlignItems = static_cast<Align>(DisplayedEnum(StyleProp::AlignItems, 0));

    const auto itemOf = [](const Element* c, const QSizeF& measured) {
        const auto len = [c](StyleProp p) { return c->DisplayedAs<Length>(p, Length::Auto()); };
        const auto zero = [c](StyleProp p) { return c->DisplayedAs<Length>(p, Length::Px(0)); };
        FlexItem item;
        item.Measured = ToFlex(measured);
        item.Width = len(StyleProp::Width);
        item.Height = len(StyleProp::Height);
        item.MinWidth = len(StyleProp::MinWidth);
        item.MinHeight = len(StyleProp::MinHeight);
        item.MaxWidth = len(StyleProp::MaxWidth);
        item.MaxHeight = len(StyleProp::MaxHeight);
        item.Margin = {zero(StyleProp::MarginLeft), zero(StyleProp::MarginTop), zero(StyleProp::MarginRight),
                       zero(StyleProp::MarginBottom)};
        // Unset offsets are passed as Auto, not zero, so that a side without an offset can be told
        // from one set to 0.
        item.Offset = {len(StyleProp::Left), len(StyleProp::Top), len(StyleProp::Right), len(StyleProp::Bottom)};
        item.Grow = c->DisplayedAs<float>(StyleProp::FlexGrow, 0);
        item.Shrink = c->DisplayedAs<float>(StyleProp::FlexShrink, 0);
        item.AlignSelf = static_cast<Align>(c->DisplayedEnum(StyleProp::AlignSelf, 0));
        return item;
    };

    std::vector<Element*> line;
    std::vector<FlexItem> items;
    std::vector<Element*> absolute;
    for (Element* c : _children) {
        c->ResolveStyle();
        if (c->DisplayedEnum(StyleProp::Display, 0) == static_cast<int>(Display::None)) continue;
        if (c->DisplayedEnum(StyleProp::Position, 0) == static_cast<int>(Position::Absolute)) {
            absolute.push_back(c);
            continue;
        }
        items.push_back(itemOf(c, c->Measure(inner.size())));
        // line and items grow in step, so that boxes[i] from the flex pass belongs to line[i].
        line.push_back(c);
    }
    const std::vector<FlexRect> boxes = LayoutFlexLine(container, items);
    // Placed in the order the line is laid (back to front when reversed): the panel reports the
    // geometry changes in the order they are made.
    std::vector<size_t> order(items.size());
    // Indices are reversed rather than the boxes, which keeps each child with its box: three
    // children in a reversed row are placed as 2, 1, 0.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (container.Direction == FlexDirection::RowReverse || container.Direction == FlexDirection::ColumnReverse) {
        std::reverse(order.begin(), order.end());
    }
    for (size_t i : order) line[i]->SetLayoutRect(ToQt(boxes[i]));

    // Absolute children are measured and placed one by one once the line stands.
    for (Element* c : absolute) c->SetLayoutRect(ToQt(PlaceAbsolute(container, itemOf(c, c->Measure(box.size())))));

    // Goes deeper once all children, absolute ones included, have their rects. Subtrees of hidden
    // children are skipped and keep their earlier rects.
    for (Element* c : _children) {
        if (c->DisplayedEnum(StyleProp::Display, 0) == static_cast<int>(Display::None)) continue;
        c->LayoutChildren();
    }
}

}  // namespace platform::ui
