// Layout: the element's boxes (content, padding, world), its measure and the flexbox placing of
// its children.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/element.h"
#include "platform/qt/panel.h"

namespace platform::ui {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

bool IsDefinite(const Length& l, float reference) {
    if (l.IsAuto()) return false;
    if (l.Unit == LengthUnit::Percent && !std::isfinite(reference)) return false;
    return true;
}

float ClampSize(float v, const Length& minL, const Length& maxL, float reference) {
    if (IsDefinite(maxL, reference)) v = std::min(v, maxL.Resolve(reference));
    if (IsDefinite(minL, reference)) v = std::max(v, minL.Resolve(reference));
    return std::max(0.0f, v);
}

}  // namespace

QPointF Element::TranslatePx() const {
    auto t = DisplayedAs<Translate>(StyleProp::Translate, Translate{});
    return {t.X.Resolve(static_cast<float>(_layoutRect.width())), t.Y.Resolve(static_cast<float>(_layoutRect.height()))};
}

void Element::ApplyGeometry() {
    if (dynamic_cast<Panel*>(this)) return;  // the host sizes the panel
    if (_hostPositioned) {
        const QSize size(static_cast<int>(std::lround(_layoutRect.width())), static_cast<int>(std::lround(_layoutRect.height())));
        if (this->size() != size) resize(size);
        return;
    }
    QPointF t = TranslatePx();
    if (_overlay && _logicalParent && parentWidget() && parentWidget() != _logicalParent) {
        t += QPointF(_logicalParent->mapTo(parentWidget(), QPoint(0, 0)));
    }
    const QRectF r(_layoutRect.topLeft() + t, _layoutRect.size());
    const QRect g(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
                  static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
    if (geometry() != g) setGeometry(g);
}

QRectF Element::WorldBound() const {
    if (_panel && _panel != this) return QRectF(QPointF(mapTo(_panel, QPoint(0, 0))), QSizeF(size()));
    if (_panel == this) return QRectF(QPointF(0, 0), QSizeF(size()));
    return QRectF(_layoutRect.topLeft() + TranslatePx(), _layoutRect.size());
}

QPointF Element::WorldToLocal(QPointF world) const {
    if (_panel && _panel != this) return world - QPointF(mapTo(_panel, QPoint(0, 0)));
    return world;
}

float Element::PaddingPx(StyleProp side) const {
    const float ref = Parent() ? static_cast<float>(Parent()->_layoutRect.width()) : static_cast<float>(width());
    return DisplayedAs<Length>(side, Length::Px(0)).Resolve(ref);
}

float Element::MarginPx(StyleProp side) const {
    const float ref = Parent() ? static_cast<float>(Parent()->ContentRect().width()) : 0.0f;
    return DisplayedAs<Length>(side, Length::Px(0)).Resolve(ref);
}

QRectF Element::PaddingBox() const {
    QRectF r(QPointF(0, 0), QSizeF(size()));
    return r.adjusted(DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), DisplayedAs<float>(StyleProp::BorderTopWidth, 0),
                      -DisplayedAs<float>(StyleProp::BorderRightWidth, 0),
                      -DisplayedAs<float>(StyleProp::BorderBottomWidth, 0));
}

QRectF Element::ContentRect() const {
    QRectF r = QRectF(QPointF(0, 0), _layoutRect.size().isEmpty() ? QSizeF(size()) : _layoutRect.size());
    r = r.adjusted(DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), DisplayedAs<float>(StyleProp::BorderTopWidth, 0),
                   -DisplayedAs<float>(StyleProp::BorderRightWidth, 0),
                   -DisplayedAs<float>(StyleProp::BorderBottomWidth, 0));
    r = r.adjusted(PaddingPx(StyleProp::PaddingLeft), PaddingPx(StyleProp::PaddingTop), -PaddingPx(StyleProp::PaddingRight),
                   -PaddingPx(StyleProp::PaddingBottom));
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    return r;
}

void Element::InvalidateLayout() {
    for (Element* e = this; e; e = e->Parent()) e->_measureValid = false;
    updateGeometry();
    if (_panel) _panel->RequestLayout();
}

QSizeF Element::MeasureContent(float, float) { return {0, 0}; }

QSizeF Element::Measure(QSizeF available) {
    if (_measureValid && available == _measureAvailable) return _measured;
    ResolveStyle();
    const float refW = static_cast<float>(available.width());
    const float refH = static_cast<float>(available.height());
    const Length wl = DisplayedAs<Length>(StyleProp::Width, Length::Auto());
    const Length hl = DisplayedAs<Length>(StyleProp::Height, Length::Auto());
    const float borderH = DisplayedAs<float>(StyleProp::BorderLeftWidth, 0) + DisplayedAs<float>(StyleProp::BorderRightWidth, 0);
    const float borderV = DisplayedAs<float>(StyleProp::BorderTopWidth, 0) + DisplayedAs<float>(StyleProp::BorderBottomWidth, 0);
    auto pad = [&](StyleProp p) {
        return DisplayedAs<Length>(p, Length::Px(0)).Resolve(std::isfinite(refW) ? refW : 0.0f);
    };
    const float padH = pad(StyleProp::PaddingLeft) + pad(StyleProp::PaddingRight);
    const float padV = pad(StyleProp::PaddingTop) + pad(StyleProp::PaddingBottom);
    const bool wDef = IsDefinite(wl, refW);
    const bool hDef = IsDefinite(hl, refH);
    float w = wDef ? wl.Resolve(refW) : 0;
    float h = hDef ? hl.Resolve(refH) : 0;
    if (!wDef || !hDef) {
        const float innerW = wDef ? w - padH - borderH : (std::isfinite(refW) ? refW - padH - borderH : INF);
        const float innerH = hDef ? h - padV - borderV : (std::isfinite(refH) ? refH - padV - borderV : INF);
        const QSizeF content = MeasureContent(std::max(0.0f, innerW), std::max(0.0f, innerH));
        const bool row = DisplayedEnum(StyleProp::FlexDirection, 0) == static_cast<int>(FlexDirection::Row) ||
                         DisplayedEnum(StyleProp::FlexDirection, 0) == static_cast<int>(FlexDirection::RowReverse);
        float mainSum = 0;
        float crossMax = 0;
        const QSizeF inner(std::max(0.0f, innerW), std::max(0.0f, innerH));
        for (Element* c : _children) {
            if (c->DisplayedEnum(StyleProp::Display, 0) == static_cast<int>(Display::None)) continue;
            if (c->DisplayedEnum(StyleProp::Position, 0) == static_cast<int>(Position::Absolute)) continue;
            const QSizeF cs = c->Measure(inner);
            const auto margin = [&](StyleProp p) {
                return c->DisplayedAs<Length>(p, Length::Px(0)).Resolve(std::isfinite(innerW) ? innerW : 0.0f);
            };
            const float mw = margin(StyleProp::MarginLeft) + margin(StyleProp::MarginRight);
            const float mh = margin(StyleProp::MarginTop) + margin(StyleProp::MarginBottom);
            if (row) {
                mainSum += static_cast<float>(cs.width()) + mw;
                crossMax = std::max(crossMax, static_cast<float>(cs.height()) + mh);
            } else {
                mainSum += static_cast<float>(cs.height()) + mh;
                crossMax = std::max(crossMax, static_cast<float>(cs.width()) + mw);
            }
        }
        const float kidsW = row ? mainSum : crossMax;
        const float kidsH = row ? crossMax : mainSum;
        if (!wDef) w = std::max(static_cast<float>(content.width()), kidsW) + padH + borderH;
        if (!hDef) h = std::max(static_cast<float>(content.height()), kidsH) + padV + borderV;
    }
    w = ClampSize(w, DisplayedAs<Length>(StyleProp::MinWidth, Length::Auto()),
                  DisplayedAs<Length>(StyleProp::MaxWidth, Length::Auto()), refW);
    h = ClampSize(h, DisplayedAs<Length>(StyleProp::MinHeight, Length::Auto()),
                  DisplayedAs<Length>(StyleProp::MaxHeight, Length::Auto()), refH);
    _measured = QSizeF(w, h);
    _measureAvailable = available;
    _measureValid = true;
    return _measured;
}

QSize Element::sizeHint() const {
    const QSizeF s = const_cast<Element*>(this)->Measure(QSizeF(INF, INF));
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void Element::SetLayoutRect(const QRectF& rect) {
    if (rect != _layoutRect) {
        const QRectF old = _layoutRect;
        _layoutRect = rect;
        if (_panel) _panel->RecordGeometryChange(this, old, rect);
    }
    ApplyGeometry();
}

void Element::LayoutChildren() {
    const QRectF inner = ContentRect();
    const int dir = DisplayedEnum(StyleProp::FlexDirection, 0);
    const bool row = dir == static_cast<int>(FlexDirection::Row) || dir == static_cast<int>(FlexDirection::RowReverse);
    const bool reverse =
        dir == static_cast<int>(FlexDirection::RowReverse) || dir == static_cast<int>(FlexDirection::ColumnReverse);
    const float innerMain = static_cast<float>(row ? inner.width() : inner.height());
    const float innerCross = static_cast<float>(row ? inner.height() : inner.width());
    const float innerMainStart = static_cast<float>(row ? inner.left() : inner.top());
    const float innerCrossStart = static_cast<float>(row ? inner.top() : inner.left());

    struct Item {
        Element* E;
        float Main, Cross, MMainStart, MMainEnd, MCrossStart, MCrossEnd, Grow, Shrink;
        Align AlignTo;
    };
    std::vector<Item> items;
    std::vector<Element*> absolute;
    for (Element* c : _children) {
        c->ResolveStyle();
        if (c->DisplayedEnum(StyleProp::Display, 0) == static_cast<int>(Display::None)) continue;
        if (c->DisplayedEnum(StyleProp::Position, 0) == static_cast<int>(Position::Absolute)) {
            absolute.push_back(c);
            continue;
        }
        const QSizeF m = c->Measure(inner.size());
        const auto margin = [&](StyleProp p) {
            return c->DisplayedAs<Length>(p, Length::Px(0)).Resolve(static_cast<float>(inner.width()));
        };
        Item it{};
        it.E = c;
        it.Main = static_cast<float>(row ? m.width() : m.height());
        it.Cross = static_cast<float>(row ? m.height() : m.width());
        it.MMainStart = margin(row ? StyleProp::MarginLeft : StyleProp::MarginTop);
        it.MMainEnd = margin(row ? StyleProp::MarginRight : StyleProp::MarginBottom);
        it.MCrossStart = margin(row ? StyleProp::MarginTop : StyleProp::MarginLeft);
        it.MCrossEnd = margin(row ? StyleProp::MarginBottom : StyleProp::MarginRight);
        it.Grow = c->DisplayedAs<float>(StyleProp::FlexGrow, 0);
        it.Shrink = c->DisplayedAs<float>(StyleProp::FlexShrink, 0);
        auto alignSelf = static_cast<Align>(c->DisplayedEnum(StyleProp::AlignSelf, 0));
        it.AlignTo = alignSelf != Align::Auto ? alignSelf : static_cast<Align>(DisplayedEnum(StyleProp::AlignItems, 0));
        const Length crossLen = c->DisplayedAs<Length>(row ? StyleProp::Height : StyleProp::Width, Length::Auto());
        if (it.AlignTo == Align::Stretch && crossLen.IsAuto()) {
            const float ref = static_cast<float>(row ? inner.height() : inner.width());
            it.Cross = ClampSize(innerCross - it.MCrossStart - it.MCrossEnd,
                                 c->DisplayedAs<Length>(row ? StyleProp::MinHeight : StyleProp::MinWidth, Length::Auto()),
                                 c->DisplayedAs<Length>(row ? StyleProp::MaxHeight : StyleProp::MaxWidth, Length::Auto()),
                                 ref);
        }
        items.push_back(it);
    }

    float used = 0;
    float growSum = 0;
    float shrinkSum = 0;
    for (const auto& it : items) {
        used += it.Main + it.MMainStart + it.MMainEnd;
        growSum += it.Grow;
        shrinkSum += it.Shrink * it.Main;
    }
    float freeSpace = innerMain - used;
    if (freeSpace > 0 && growSum > 0) {
        for (auto& it : items) {
            const float ref = static_cast<float>(row ? inner.width() : inner.height());
            it.Main = ClampSize(it.Main + freeSpace * it.Grow / growSum, Length::Auto(),
                                it.E->DisplayedAs<Length>(row ? StyleProp::MaxWidth : StyleProp::MaxHeight, Length::Auto()),
                                ref);
        }
    } else if (freeSpace < 0 && shrinkSum > 0) {
        for (auto& it : items) {
            const float ref = static_cast<float>(row ? inner.width() : inner.height());
            it.Main = ClampSize(it.Main + freeSpace * it.Shrink * it.Main / shrinkSum,
                                it.E->DisplayedAs<Length>(row ? StyleProp::MinWidth : StyleProp::MinHeight, Length::Auto()),
                                Length::Auto(), ref);
        }
    }
    used = 0;
    for (const auto& it : items) used += it.Main + it.MMainStart + it.MMainEnd;
    freeSpace = innerMain - used;

    float offset = 0;
    float gap = 0;
    const auto n = static_cast<float>(items.size());
    switch (static_cast<Justify>(DisplayedEnum(StyleProp::JustifyContent, 0))) {
        case Justify::FlexStart: break;
        case Justify::Center: offset = freeSpace / 2; break;
        case Justify::FlexEnd: offset = freeSpace; break;
        case Justify::SpaceBetween:
            if (freeSpace > 0 && n > 1) gap = freeSpace / (n - 1);
            break;
        case Justify::SpaceAround:
            if (freeSpace > 0 && n > 0) {
                gap = freeSpace / n;
                offset = gap / 2;
            }
            break;
        case Justify::SpaceEvenly:
            if (freeSpace > 0 && n > 0) {
                gap = freeSpace / (n + 1);
                offset = gap;
            }
            break;
    }
    if (reverse) std::reverse(items.begin(), items.end());
    float pos = innerMainStart + offset;
    for (auto& it : items) {
        pos += it.MMainStart;
        float crossPos = innerCrossStart + it.MCrossStart;
        if (it.AlignTo == Align::Center) {
            crossPos = innerCrossStart + (innerCross - it.Cross - it.MCrossStart - it.MCrossEnd) / 2 + it.MCrossStart;
        } else if (it.AlignTo == Align::FlexEnd) {
            crossPos = innerCrossStart + innerCross - it.MCrossEnd - it.Cross;
        }
        QRectF r = row ? QRectF(pos, crossPos, it.Main, it.Cross) : QRectF(crossPos, pos, it.Cross, it.Main);
        // Relative offsets.
        const Length l = it.E->DisplayedAs<Length>(StyleProp::Left, Length::Auto());
        const Length t = it.E->DisplayedAs<Length>(StyleProp::Top, Length::Auto());
        const Length rr = it.E->DisplayedAs<Length>(StyleProp::Right, Length::Auto());
        const Length b = it.E->DisplayedAs<Length>(StyleProp::Bottom, Length::Auto());
        const float iw = static_cast<float>(inner.width());
        const float ih = static_cast<float>(inner.height());
        r.translate(!l.IsAuto() ? l.Resolve(iw) : (!rr.IsAuto() ? -rr.Resolve(iw) : 0.0f),
                    !t.IsAuto() ? t.Resolve(ih) : (!b.IsAuto() ? -b.Resolve(ih) : 0.0f));
        it.E->SetLayoutRect(r);
        pos += it.Main + it.MMainEnd + gap;
    }

    const QRectF box = PaddingBox();
    for (Element* c : absolute) {
        const float bw = static_cast<float>(box.width());
        const float bh = static_cast<float>(box.height());
        const QSizeF m = c->Measure(box.size());
        const auto len = [&](StyleProp p) { return c->DisplayedAs<Length>(p, Length::Auto()); };
        const auto margin = [&](StyleProp p) { return c->DisplayedAs<Length>(p, Length::Px(0)).Resolve(bw); };
        const Length l = len(StyleProp::Left), r = len(StyleProp::Right), t = len(StyleProp::Top), b = len(StyleProp::Bottom);
        const float ml = margin(StyleProp::MarginLeft), mr = margin(StyleProp::MarginRight);
        const float mt = margin(StyleProp::MarginTop), mb = margin(StyleProp::MarginBottom);
        float w = static_cast<float>(m.width());
        float h = static_cast<float>(m.height());
        if (len(StyleProp::Width).IsAuto() && !l.IsAuto() && !r.IsAuto()) {
            w = ClampSize(bw - l.Resolve(bw) - r.Resolve(bw) - ml - mr, len(StyleProp::MinWidth), len(StyleProp::MaxWidth), bw);
        }
        if (len(StyleProp::Height).IsAuto() && !t.IsAuto() && !b.IsAuto()) {
            h = ClampSize(bh - t.Resolve(bh) - b.Resolve(bh) - mt - mb, len(StyleProp::MinHeight), len(StyleProp::MaxHeight), bh);
        }
        float x = static_cast<float>(inner.left()) + ml;
        float y = static_cast<float>(inner.top()) + mt;
        if (!l.IsAuto()) {
            x = static_cast<float>(box.left()) + l.Resolve(bw) + ml;
        } else if (!r.IsAuto()) {
            x = static_cast<float>(box.right()) - r.Resolve(bw) - mr - w;
        }
        if (!t.IsAuto()) {
            y = static_cast<float>(box.top()) + t.Resolve(bh) + mt;
        } else if (!b.IsAuto()) {
            y = static_cast<float>(box.bottom()) - b.Resolve(bh) - mb - h;
        }
        c->SetLayoutRect(QRectF(x, y, w, h));
    }

    for (Element* c : _children) {
        if (c->DisplayedEnum(StyleProp::Display, 0) == static_cast<int>(Display::None)) continue;
        c->LayoutChildren();
    }
}

}  // namespace platform::ui
