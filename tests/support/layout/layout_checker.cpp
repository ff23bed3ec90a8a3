#include "tests/support/layout/layout_checker.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTextDocument>
#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

namespace ui_test {

using platform::ui::Element;

const char* LayoutRuleName(LayoutRule rule) {
    switch (rule) {
        case LayoutRule::TextClipped: return "text cut";
        case LayoutRule::ControlOutside: return "control cut";
        case LayoutRule::ControlCovered: return "control covered";
        case LayoutRule::TouchTargetSmall: return "touch target small";
        case LayoutRule::ScreenShape: return "screen shape";
    }
    return "?";
}

namespace {

QString TypeName(const QWidget* w) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status),
                                                     std::free);
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled.get()) : QString::fromLatin1(typeid(*w).name());
    const int colons = name.lastIndexOf("::");
    return colons >= 0 ? name.mid(colons + 2) : name;
}

QString PlainText(const QString& text) {
    if (!text.contains('<') || !Qt::mightBeRichText(text)) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

QString OwnName(const QWidget* w) {
    QString out = TypeName(w);
    if (!w->objectName().isEmpty()) out += "#" + w->objectName();
    if (auto* e = dynamic_cast<const Element*>(w)) {
        int n = 0;
        for (const auto& cls : e->GetClasses()) {
            if (n++ == 3) break;
            out += "." + cls;
        }
    }
    if (auto* t = dynamic_cast<const platform::ui::TextElement*>(w); t && !t->Text().isEmpty()) {
        QString text = PlainText(t->Text()).simplified();
        if (text.size() > 40) text = text.left(39) + "~";
        out += " \"" + text + "\"";
    }
    return out;
}

bool IsNamed(const QWidget* w) {
    if (!w->objectName().isEmpty()) return true;
    auto* e = dynamic_cast<const Element*>(w);
    return e && !e->GetClasses().isEmpty();
}

// The box of a widget in the coordinates of the top widget.
QRect BoxIn(const QWidget* w, const QWidget& top) {
    return QRect(w == &top ? QPoint(0, 0) : w->mapTo(&top, QPoint(0, 0)), w->size());
}

bool IsScrollViewport(const QWidget* w) {
    auto* area = w->parentWidget() ? qobject_cast<QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// What an element's ancestors let show of it: the boxes of the scroll viewports (content moved
// out of them is scrolled away) and of the other ancestors (content outside them is cut).
struct Clips {
    QRect Scroll;
    QRect Hard;
    const QWidget* HardCutter(const QWidget* w, const QWidget& top, const QRect& box) const {
        for (const QWidget* a = w->parentWidget(); a && a != &top; a = a->parentWidget()) {
            if (IsScrollViewport(a)) continue;
            if (!BoxIn(a, top).contains(box)) return a;
        }
        return nullptr;
    }
};

Clips ClipsOf(const QWidget* w, const QWidget& top) {
    // Scrolling bounds nothing until a viewport is met; the window bounds everything.
    Clips c{QRect(-1000000, -1000000, 2000000, 2000000), top.rect()};
    for (const QWidget* a = w->parentWidget(); a && a != &top; a = a->parentWidget()) {
        (IsScrollViewport(a) ? c.Scroll : c.Hard) &= BoxIn(a, top);
    }
    return c;
}

float EffectiveOpacity(const QWidget* w, const QWidget& top) {
    float opacity = 1.0f;
    for (const QWidget* a = w; a && a != &top; a = a->parentWidget()) {
        if (auto* e = dynamic_cast<const Element*>(a)) opacity *= e->Resolved().Opacity();
    }
    return opacity;
}

bool TakesPress(const QWidget* w) {
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)) return true;
    auto* e = dynamic_cast<const Element*>(w);
    if (!e || e->GetPickingMode() == platform::ui::PickingMode::Ignore) return false;
    return dynamic_cast<const platform::ui::Button*>(e) || e->HasCallback<platform::ui::ClickEvent>() ||
           e->HasCallback<platform::ui::PointerDownEvent>();
}

QRectF Aligned(const QRectF& inner, QSizeF need, int align) {
    const auto a = static_cast<platform::ui::TextAlign>(align);
    using TA = platform::ui::TextAlign;
    qreal x = inner.left();
    qreal y = inner.top();
    const qreal dx = inner.width() - need.width();
    const qreal dy = inner.height() - need.height();
    if (a == TA::UpperCenter || a == TA::MiddleCenter || a == TA::LowerCenter) x += dx / 2;
    if (a == TA::UpperRight || a == TA::MiddleRight || a == TA::LowerRight) x += dx;
    if (a == TA::MiddleLeft || a == TA::MiddleCenter || a == TA::MiddleRight) y += dy / 2;
    if (a == TA::LowerLeft || a == TA::LowerCenter || a == TA::LowerRight) y += dy;
    return QRectF(QPointF(x, y), need);
}

QString Size(QSizeF s) { return QString("%1x%2").arg(std::ceil(s.width())).arg(std::ceil(s.height())); }
QString Box(QRect r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

class Checker {
public:
    Checker(QWidget& window, const LayoutCheckOptions& options) : _top(window), _o(options) {}

    std::vector<LayoutFault> Run() {
        CheckShape();
        for (QWidget* w : _top.findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow()) continue;
            const QRect box = BoxIn(w, _top);
            const Clips clips = ClipsOf(w, _top);
            if (box.isEmpty() || (box & clips.Scroll & clips.Hard).isEmpty()) continue;
            if (EffectiveOpacity(w, _top) < 0.05f) continue;
            if (auto* t = dynamic_cast<platform::ui::TextElement*>(w)) CheckText(t, box, clips);
            if (TakesPress(w)) CheckControl(w, box, clips);
        }
        return std::move(_faults);
    }

private:
    void Add(LayoutRule rule, const QWidget* w, QString detail) { _faults.push_back({rule, DescribeElement(w), std::move(detail)}); }

    void CheckShape() {
        if (!_o.ShapeRoot || _o.ScreenPixels.height() <= 0) return;
        const float ratio = static_cast<float>(_o.ScreenPixels.width()) / static_cast<float>(_o.ScreenPixels.height());
        for (const auto& b : _o.Breakpoints) {
            const QString name = QString::fromStdString(b.name);
            const bool expected = ratio >= b.aspectRatio;
            if (_o.ShapeRoot->ClassListContains(name) == expected) continue;
            Add(LayoutRule::ScreenShape, _o.ShapeRoot,
                QString("a %1x%2 screen (ratio %3) %4 the breakpoint \"%5\" (%6), the root %7 its class")
                    .arg(_o.ScreenPixels.width())
                    .arg(_o.ScreenPixels.height())
                    .arg(ratio, 0, 'f', 3)
                    .arg(expected ? "reaches" : "does not reach", name)
                    .arg(b.aspectRatio, 0, 'f', 3)
                    .arg(expected ? "lacks" : "carries"));
        }
    }

    void CheckText(platform::ui::TextElement* t, const QRect& box, const Clips& clips) {
        if (t->Text().trimmed().isEmpty()) return;
        const QRectF content = t->Resolved().ContentBox();
        const QSizeF need = t->TextSize(static_cast<float>(content.width()));
        const bool wide = need.width() > content.width() + _o.TextSlackPx;
        const bool tall = need.height() > content.height() + _o.TextSlackPx;
        if (wide || tall) {
            Add(LayoutRule::TextClipped, t,
                QString("the text needs %1, its box has %2 inside its padding").arg(Size(need), Size(content.size())));
            return;
        }
        const auto* align = std::get_if<int>(&t->Resolved().Value(platform::ui::StyleProp::TextAlign));
        QRectF drawn = Aligned(content, need, align ? *align : 0).translated(box.topLeft());
        const QRect text = drawn.toAlignedRect().adjusted(0, 0, -1, -1) & box;
        if (!clips.Scroll.contains(text)) return;  // partly scrolled away
        if (!_top.rect().contains(text)) {
            Add(LayoutRule::TextClipped, t, QString("its text at %1 reaches out of the window").arg(Box(text)));
        } else if (const QWidget* cutter = clips.HardCutter(t, _top, text)) {
            Add(LayoutRule::TextClipped, t,
                QString("its text at %1 is cut by %2 at %3").arg(Box(text), OwnName(cutter), Box(BoxIn(cutter, _top))));
        }
    }

    void CheckControl(QWidget* w, const QRect& box, const Clips& clips) {
        const QRect visible = box & clips.Scroll & clips.Hard;
        if (box.width() < _o.MinTouchPx || box.height() < _o.MinTouchPx) {
            Add(LayoutRule::TouchTargetSmall, w,
                QString("%1x%2, less than %3x%3").arg(box.width()).arg(box.height()).arg(_o.MinTouchPx));
        }
        if (clips.Scroll.contains(box)) {
            if (!_top.rect().contains(box)) {
                Add(LayoutRule::ControlOutside, w, QString("at %1, beyond the window's %2").arg(Box(box), Box(_top.rect())));
            } else if (const QWidget* cutter = clips.HardCutter(w, _top, box)) {
                Add(LayoutRule::ControlOutside, w,
                    QString("at %1, cut by %2 at %3").arg(Box(box), OwnName(cutter), Box(BoxIn(cutter, _top))));
            }
        }
        // Where would a press land? Points over the visible box, its edges and its middle.
        const int xs[] = {visible.left() + 1, visible.left() + visible.width() / 4, visible.center().x(),
                          visible.left() + visible.width() * 3 / 4, visible.right() - 1};
        const int ys[] = {visible.top() + 1, visible.top() + visible.height() / 4, visible.center().y(),
                          visible.top() + visible.height() * 3 / 4, visible.bottom() - 1};
        int reached = 0;
        const QWidget* other = nullptr;
        QPoint otherAt;
        const QWidget* ancestor = nullptr;
        for (int y : ys) {
            for (int x : xs) {
                const QPoint p(x, y);
                QWidget* hit = Element::PressTargetAt(&_top, p);
                if (!hit) hit = &_top;
                if (hit == w || w->isAncestorOf(hit)) {
                    ++reached;
                } else if (hit->isAncestorOf(w)) {
                    // Nothing covers it, yet the press passes it by: an element between them lets
                    // presses through and takes its children with it.
                    if (!ancestor) ancestor = hit;
                } else if (!other) {
                    other = hit;
                    otherAt = p;
                }
            }
        }
        if (ancestor) {
            const QWidget* through = nullptr;
            for (const QWidget* a = w; a && a != ancestor; a = a->parentWidget()) {
                if (a->testAttribute(Qt::WA_TransparentForMouseEvents)) through = a;
            }
            Add(LayoutRule::ControlCovered, w,
                QString("at %1, a press passes through it to %2%3")
                    .arg(Box(box), OwnName(ancestor),
                         through ? QString(": %1 lets presses through, its children with it").arg(OwnName(through)) : QString()));
            return;
        }
        // Nothing of it can be pressed: it is wholly behind something (a modal's backdrop), not
        // in use now.
        if (reached == 0 || !other) return;
        Add(LayoutRule::ControlCovered, w,
            QString("at %1, a press at %2,%3 lands on %4 at %5")
                .arg(Box(box))
                .arg(otherAt.x())
                .arg(otherAt.y())
                .arg(DescribeElement(other), Box(BoxIn(other, _top))));
    }

    QWidget& _top;
    const LayoutCheckOptions& _o;
    std::vector<LayoutFault> _faults;
};

}  // namespace

QString DescribeElement(const QWidget* w) {
    QStringList chain{OwnName(w)};
    int named = 0;
    for (const QWidget* a = w->parentWidget(); a && named < 2; a = a->parentWidget()) {
        if (!IsNamed(a)) continue;
        chain.prepend(OwnName(a));
        ++named;
    }
    return chain.join(" > ");
}

std::vector<LayoutFault> CheckLayout(QWidget& window, const LayoutCheckOptions& options) {
    return Checker(window, options).Run();
}

QString LayoutPlace::Describe() const {
    return QString("%1 %2x%3 @%4x %5").arg(Screen).arg(Size.width()).arg(Size.height()).arg(Scale).arg(Language);
}

QString FormatFaults(const LayoutPlace& place, const std::vector<LayoutFault>& faults) {
    QString out;
    const QString where = place.Describe();
    for (const auto& f : faults) out += QString("%1: %2: %3: %4\n").arg(where, LayoutRuleName(f.Rule), f.Element, f.Detail);
    return out;
}

}  // namespace ui_test
