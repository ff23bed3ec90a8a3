/*
 * Finds faults in how a shown window is laid out: cut text, covered or too small controls,
 * overlapping content and the like. CheckLayout builds a Checker and runs it; one walk over the
 * visible widgets judges texts and controls on the spot and gathers what each widget draws, plus
 * backdrops and opaque sheets. When the walk is done, the labels of 3D views are projected to the
 * screen and tested against those gathered sheets, and last the gathered pieces are compared pair
 * by pair. Boxes are held in the coordinates of the checked window throughout. FormatFaults turns
 * the result into lines of text.
 */
#include "tests/support/layout/layout_checker.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QImage>
#include <QStyle>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QRegion>
#include <QTextDocument>
#include <cxxabi.h>
#include <cmath>
#include <algorithm>
#include <map>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/qt/element.h"
#include "platform/qt/image.h"
#include "platform/qt/panel.h"
#include "platform/qt/text_element.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/scene3d/node.h"
#include "platform/scene3d/scene.h"
#include "ui/kit/blurred_overlay.h"

namespace ui_test {

using platform::ui::Element;

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new rule without a name. A value outside the enum gives "?".
const char* LayoutRuleName(LayoutRule rule) {
    switch (rule) {
        case LayoutRule::TextClipped: return "text cut";
        case LayoutRule::ControlOutside: return "control cut";
        case LayoutRule::ControlCovered: return "control covered";
        case LayoutRule::TouchTargetSmall: return "touch target small";
        case LayoutRule::ScreenShape: return "screen shape";
        case LayoutRule::ContentOverlap: return "content overlaps";
        case LayoutRule::TextSmall: return "text small";
        case LayoutRule::ContentCut: return "content cut";
    }
    return "?";
}

namespace {

// Uses the dynamic type, so a pointer to the base class still yields the real class. The demangled
// buffer is allocated with malloc, hence std::free as its deleter; when demangling fails the raw
// name is used.
QString TypeName(const QWidget* w) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status),
                                                     std::free);
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled.get()) : QString::fromLatin1(typeid(*w).name());
    // Namespaces are dropped: in "platform::ui::Panel" the last "::" stands at 12, so the name
    // starts at 14 and "Panel" is left.
    const int colons = name.lastIndexOf("::");
    return colons >= 0 ? name.mid(colons + 2) : name;
}

// The search for '<' is a cheap way out before Qt's guess and the building of a document. Rich
// text must lose its tags here, or a text made of tags alone would count as visible content.
QString PlainText(const QString& text) {
    if (!text.contains('<') || !Qt::mightBeRichText(text)) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Builds a name such as Label#title.big.bold "Some text" from the type, object name, classes and
// text, leaving out whichever part is empty.
QString OwnName(const QWidget* w) {
    QString out = TypeName(w);
    if (!w->objectName().isEmpty()) out += "#" + w->objectName();
    if (auto* e = dynamic_cast<const Element*>(w)) {
        int n = 0;
        for (const auto& cls : e->GetClasses()) {
            // At most three classes are added: n is 0, 1 and 2 for those, and the fourth ends the
            // loop.
            if (n++ == 3) break;
            out += "." + cls;
        }
    }
    if (auto* t = dynamic_cast<const platform::ui::TextElement*>(w); t && !t->Text().isEmpty()) {
        QString text = PlainText(t->Text()).simplified();
        // Up to 40 characters stay whole; from 41 on, 39 are kept and "~" brings the result to 40.
        if (text.size() > 40) text = text.left(39) + "~";
        out += " \"" + text + "\"";
    }
    return out;
}

// DescribeElement uses this to skip ancestors whose type alone would not help to find them.
bool IsNamed(const QWidget* w) {
    if (!w->objectName().isEmpty()) return true;
    auto* e = dynamic_cast<const Element*>(w);
    return e && !e->GetClasses().isEmpty();
}

// The box of a widget in the coordinates of the top widget.
QRect BoxIn(const QWidget* w, const QWidget& top) {
    // mapTo needs top to be a parent of w, so top itself is answered apart. Callers must pass top
    // or one of its descendants.
    return QRect(w == &top ? QPoint(0, 0) : w->mapTo(&top, QPoint(0, 0)), w->size());
}

// A scroll area's viewport is its direct child, so one step up is enough. The area's own frame and
// scroll bars do not count as viewport.
bool IsScrollViewport(const QWidget* w) {
    auto* area = w->parentWidget() ? qobject_cast<QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// What an element's ancestors let show of it: the boxes of the scroll viewports (content moved
// out of them is scrolled away) and of the other ancestors (content outside them is cut).
struct Clips {
    // Intersection of the scroll viewports above the widget; a box outside it can be scrolled back
    // into view, so leaving it is no fault.
    QRect Scroll;
    // Intersection of the window and the other ancestors; what lies outside it cannot be brought
    // into view by scrolling.
    QRect Hard;
    // Returns the nearest ancestor that cuts the box. The window is not among the candidates, so
    // null does not mean uncut: callers test the window's own rectangle first.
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
    // The walk starts at the parent, since a widget's own box is not a clip on itself. Disjoint
    // ancestors make an intersection empty, which Run treats as not shown.
    for (const QWidget* a = w->parentWidget(); a && a != &top; a = a->parentWidget()) {
        (IsScrollViewport(a) ? c.Scroll : c.Hard) &= BoxIn(a, top);
    }
    return c;
}

// Opacities multiply down the tree: 0.5 inside 0.5 shows at 0.25. Widgets that are no Element
// count as fully opaque, and the window's own opacity is left out.
float EffectiveOpacity(const QWidget* w, const QWidget& top) {
    float opacity = 1.0f;
    for (const QWidget* a = w; a && a != &top; a = a->parentWidget()) {
        if (auto* e = dynamic_cast<const Element*>(a)) opacity *= e->Resolved().Opacity();
    }
    return opacity;
}

// Decides what counts as a control, here and in the content rules: Qt buttons and line edits, and
// elements that are buttons or have a click or pointer-down callback.
bool TakesPress(const QWidget* w) {
    // Tested first, so it rules out even a real button: Qt passes the mouse by such a widget.
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)) return true;
    auto* e = dynamic_cast<const Element*>(w);
    if (!e || e->GetPickingMode() == platform::ui::PickingMode::Ignore) return false;
    return dynamic_cast<const platform::ui::Button*>(e) || e->HasCallback<platform::ui::ClickEvent>() ||
           e->HasCallback<platform::ui::PointerDownEvent>();
}

// Places a box of size need inside inner. With inner 100 wide and need 60, centring moves x by 20
// and right alignment by 40. When need is larger the difference is negative, so a centred text
// sticks out on both sides. An align value that matches no test stays at the upper left.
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

// A piece of what the screen shows: a widget's drawn part, or a 3D label where the live camera
// shows it (no widget).
enum class ContentKind { Text, Painted, Picture, Control, SceneLabel };

// One entry per drawn part, so a widget may have several, such as a control and its picture. Rect
// is already cut to what shows.
struct Content {
    ContentKind Kind;
    QRect Rect;
    // Null for a 3D label, which is then known by Name alone; code that walks parents must test
    // this first.
    const QWidget* Widget = nullptr;
    QString Name;
};

const char* KindName(ContentKind k) {
    switch (k) {
        case ContentKind::Text: return "text";
        case ContentKind::Painted: return "drawing";
        case ContentKind::Picture: return "picture";
        case ContentKind::Control: return "control";
        case ContentKind::SceneLabel: return "3D label";
    }
    return "?";
}

// The style value is a variant, so get_if gives null when it holds no texture type, and the
// texture pointer inside may itself be null. Both must be tested.
bool HasPicture(const Element* e) {
    if (auto* image = dynamic_cast<const platform::ui::Image*>(e); image && image->GetTexture()) return true;
    const auto* bg = std::get_if<platform::ui::TexturePtr>(&e->Resolved().Value(platform::ui::StyleProp::BackgroundImage));
    return bg && *bg;
}

// Whether a lies above b where they overlap: the later of their diverging ancestors among one
// parent's children is drawn later.
bool IsAbove(const QWidget* a, const QWidget* b) {
    // Both paths are built root first, so that the first index where they differ gives the
    // siblings whose order decides.
    std::vector<const QWidget*> pa;
    std::vector<const QWidget*> pb;
    for (const QWidget* w = a; w; w = w->parentWidget()) pa.insert(pa.begin(), w);
    for (const QWidget* w = b; w; w = w->parentWidget()) pb.insert(pb.begin(), w);
    size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
    // No common root, or one widget is the other's ancestor (or the same one): there are no
    // siblings to compare, and the answer is false in both directions.
    if (i == 0 || i >= pa.size() || i >= pb.size()) return false;
    // Qt draws siblings in the order of the parent's child list, and raise() and lower() change
    // that order. For window > A > x and window > B > y, i is 1 and the places of A and B decide.
    const QObjectList& kids = pa[i - 1]->children();
    return kids.indexOf(const_cast<QWidget*>(pa[i])) > kids.indexOf(const_cast<QWidget*>(pb[i]));
}

// Rounds up, so a text that needs 100.2 pixels is reported as 101.
QString Size(QSizeF s) { return QString("%1x%2").arg(std::ceil(s.width())).arg(std::ceil(s.height())); }
QString Box(QRect r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Good for one run: the lists below fill up during Run and are not cleared. It keeps references to
// the window and the options, so both must outlive it.
class Checker {
public:
    Checker(QWidget& window, const LayoutCheckOptions& options) : _top(window), _o(options) {}

    std::vector<LayoutFault> Run() {
        CheckShape();
        for (QWidget* w : _top.findChildren<QWidget*>()) {
            // Skips hidden widgets, and child dialogs or popups, which are windows of their own
            // with their own coordinates.
            if (!w->isVisible() || w->isWindow()) continue;
            const QRect box = BoxIn(w, _top);
            const Clips clips = ClipsOf(w, _top);
            // A widget with nothing on screen, because it is empty, scrolled away or cut off
            // entirely, gets no check. A control must therefore show at least in part to be
            // reported as cut.
            if (box.isEmpty() || (box & clips.Scroll & clips.Hard).isEmpty()) continue;
            if (EffectiveOpacity(w, _top) < 0.05f) continue;
            if (auto* t = dynamic_cast<platform::ui::TextElement*>(w)) CheckText(t, box, clips);
            if (TakesPress(w)) CheckControl(w, box, clips);
            Collect(w, box, clips);
        }
        // Must follow the loop: labels are tested against the backdrops and opaque elements that
        // Collect gathers, and one found later would be missed.
        if (_o.SceneLabels) CollectSceneLabels();
        CheckContent();
        // Moves the list out instead of copying it, so a second Run on the same object could not
        // build on it.
        return std::move(_faults);
    }

private:
    void Add(LayoutRule rule, const QWidget* w, QString detail) { _faults.push_back({rule, DescribeElement(w), std::move(detail)}); }

    // What a widget draws of its own, in window coordinates, as far as its ancestors let it show.
    void Collect(QWidget* w, const QRect& box, const Clips& clips) {
        const QRect shown = box & clips.Scroll & clips.Hard;
        // Cuts the part to the clips and drops it when nothing is left, so the stored rectangles
        // are never empty.
        auto add = [&](ContentKind kind, const QRect& rect) {
            const QRect r = rect & clips.Scroll & clips.Hard;
            if (!r.isEmpty()) _content.push_back({kind, r, w, OwnName(w)});
        };
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // A field draws its text (or placeholder); what lies beside it in the box is the
            // field's own (a unit, a clear button).
            const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            if (text.trimmed().isEmpty()) return;
            const QFontMetrics fm(edit->font());
            // Leaves two pixels at each side before the text is aligned within the field.
            const QRect inner = edit->contentsRect().adjusted(2, 0, -2, 0);
            // A text longer than the field is limited to its width, as a field scrolls inside
            // itself: a 140 pixel text in 96 pixels of room counts as 96.
            QRect drawn = QStyle::alignedRect(edit->layoutDirection(), edit->alignment(),
                                              QSize(std::min(fm.horizontalAdvance(text), inner.width()), std::min(fm.height(), inner.height())), inner);
            add(ContentKind::Text, drawn.translated(box.topLeft()));
            return;
        }
        // Comes before the Element test, so that plain Qt buttons are gathered as controls too.
        if (TakesPress(w)) add(ContentKind::Control, box);
        auto* e = dynamic_cast<Element*>(w);
        if (!e) return;
        if (BackdropOf(e, box)) _backdrops.push_back({e, shown});
        const bool drawn = e->Resolved().BackgroundColor().alphaF() > 0.05f || e->HasPaintCallback() || HasPicture(e);
        // Controls and texts have their own rules for it.
        if (drawn && !TakesPress(w) && !dynamic_cast<platform::ui::TextElement*>(w) && !dynamic_cast<platform::ui::Panel*>(e) && clips.Scroll.contains(box) && !_top.rect().contains(box) &&
            !box.contains(_top.rect())) {
            // Reached only when no scroll viewport cuts the box. A box that contains the whole
            // window is let through: in a 400x800 window, one at -10,-10 of 420x820 is a full
            // sheet, while one at 380,0 of 50x50 is reported.
            Add(LayoutRule::ContentCut, e, QString("at %1, beyond the window's %2").arg(Box(box), Box(_top.rect())));
        }
        // No background set reads as an invalid colour, whose alpha is full.
        const QColor background = e->Resolved().BackgroundColor();
        // Both the colour and the product of the opacities must reach 0.9, since a solid sheet in
        // a faded parent still lets a 3D label show through.
        if (background.isValid() && background.alphaF() >= 0.9f && EffectiveOpacity(w, _top) >= 0.9f) _opaque.push_back({w, shown});
        if (auto* t = dynamic_cast<platform::ui::TextElement*>(w); t && !PlainText(t->Text()).trimmed().isEmpty()) {
            add(ContentKind::Text, DrawnText(t, box));
            const auto scale = t->Resolved().GetScale();
            // pixelSize() is -1 for a font set in points, which is then converted at 96 dpi: 12
            // points give 16 pixels. The smaller of the two scales counts, so 16 pixels at a scale
            // of 1 by 0.75 are judged as 12.
            const float px = static_cast<float>(t->font().pixelSize() > 0 ? t->font().pixelSize() : t->font().pointSizeF() * 96.0 / 72.0) *
                             std::min(std::abs(scale.X), std::abs(scale.Y));
            // The small allowance keeps float rounding from reporting a text that is exactly at
            // the minimum.
            if (px + 0.01f < _o.MinTextPx) {
                Add(LayoutRule::TextSmall, t, QString("drawn %1 px high, less than %2 px").arg(px, 0, 'f', 1).arg(_o.MinTextPx));
            }
        } else if (e->HasPaintCallback()) {
            // An element with text is gathered by its glyphs and not by its paint as well, so its
            // whole box does not count as drawn.
            add(ContentKind::Painted, box);
        }
        if (HasPicture(e)) add(ContentKind::Picture, box);
    }

    // A modal's backdrop: the blur, or a tinted sheet over most of the window that takes the
    // presses; what lies beneath it is out of use while it shows.
    bool BackdropOf(Element* e, const QRect& box) const {
        // Areas are computed in 64 bits, so the products with 100 and 35 below cannot overflow.
        const qint64 area = qint64(box.width()) * box.height();
        const qint64 window = qint64(_top.width()) * _top.height();
        // At least 35 percent of the window: in a 400x800 window that is 112000 square pixels, so
        // a full-width sheet needs a height of 280.
        if (area * 100 < window * 35) return false;
        // A blur is judged by whether it is drawn now, whatever its colour or classes.
        if (auto* blur = dynamic_cast<BlurredOverlay*>(e)) return blur->IsDrawn();
        // A document's own layer, not a sheet over it.
        if (dynamic_cast<platform::ui::Panel*>(e)) return false;
        if (e->Resolved().BackgroundColor().alphaF() < 0.35) return false;
        // A sheet that catches the presses meant for what lies beneath, or a modal's own.
        if (TakesPress(e)) return true;
        for (const auto& cls : e->GetClasses()) {
            // Any class name with "modal" in it will do; the options can add names that lack the
            // word, which must then match in full.
            if (cls.contains("modal") || _o.ModalClasses.contains(cls)) return true;
        }
        return false;
    }

    // The glyphs' box of a text element in window coordinates.
    QRect DrawnText(platform::ui::TextElement* t, const QRect& box) const {
        const QRectF content = t->Resolved().ContentBox();
        // The size depends on the width given, as a text that wraps grows in height when its box
        // is narrow.
        QSizeF need = t->TextSize(static_cast<float>(content.width()));
        // Text that overflows its box is CheckText's fault to report; limited to the box, it does
        // not cause overlap faults as well.
        need = need.boundedTo(content.size());
        const auto* align = std::get_if<int>(&t->Resolved().Value(platform::ui::StyleProp::TextAlign));
        const QRectF drawn = Aligned(content, need, align ? *align : 0).translated(box.topLeft());
        // toAlignedRect rounds outward to whole pixels, and the trim by one takes the added column
        // and row back: 10.3 to 20.6 becomes 10 to 21, then 10 to 20. Neighbours that share a
        // pixel by rounding alone then do not overlap.
        return drawn.toAlignedRect().adjusted(0, 0, -1, -1) & box;
    }

    // The labels of the shown 3D views, where their live cameras show them.
    void CollectSceneLabels() {
        using namespace platform::scene3d;
        for (auto* view : _top.findChildren<platform::view3d::SceneView*>()) {
            QWidget* host = view->Widget();
            // BoxIn needs the host to lie under the window, so a view hosted elsewhere is skipped.
            if (!host || !host->isVisible() || !_top.isAncestorOf(host)) continue;
            Camera* camera = view->GetScene().MainCamera();
            if (!camera) continue;
            const QRect viewBox = BoxIn(host, _top);
            const Vec2 viewport = view->GetScene().ViewportSize();
            const Quat cameraTurn = camera->GetNode().WorldRotation();
            // A return inside this callback leaves out one label; the walk goes on with the next
            // node.
            view->GetScene().ForEach([&](Node& node) {
                TextLabel* label = node.GetTextLabel();
                if (!label || !label->Enabled() || !node.ActiveInHierarchy() || label->GetColor().a < 0.05f) return;
                const QString text = QString::fromStdString(label->Text());
                if (text.trimmed().isEmpty()) return;
                // Laid out at the mirror's font size and scaled to the label's line height.
                constexpr float FONT_PX = 64.0f;
                QFont font;
                font.setPixelSize(static_cast<int>(FONT_PX));
                font.setBold(label->Bold());
                const QFontMetricsF fm(font);
                const QStringList lines = text.split('\n');
                qreal width = 0;
                // The widest line sets the width of the whole block.
                for (const auto& line : lines) width = std::max(width, fm.horizontalAdvance(line));
                const qreal height = fm.height() * lines.size();
                const Vec3 scale = node.LossyScale();
                const float k = label->Size() / FONT_PX;
                const Quat turn = label->FaceCamera() ? cameraTurn : node.WorldRotation();
                // right and up are the world steps for one font pixel. A label that faces the
                // camera takes the camera's rotation in place of its node's, as it is drawn.
                const Vec3 right = turn * Vec3::Right() * (k * scale.x);
                const Vec3 up = turn * Vec3::Up() * (k * scale.y);
                // Where the block starts relative to the node: for a width of 200 that is 0, -100
                // or -200 for left, centre and right.
                const float left = label->Alignment() == TextAlignment::Left ? 0.0f
                                   : label->Alignment() == TextAlignment::Center ? -0.5f * float(width)
                                                                                 : -float(width);
                const Vec3 at = node.WorldPosition();
                QRectF rect;
                // Bit 0 of the corner picks left or right, bit 1 bottom or top; the block is
                // centred on the node in height.
                for (int corner = 0; corner < 4; ++corner) {
                    const float x = left + (corner & 1 ? float(width) : 0.0f);
                    const float y = (corner & 2 ? 0.5f : -0.5f) * float(height);
                    const Vec3 p = camera->WorldToScreenPoint(at + right * x + up * y, viewport);
                    // A corner at or behind the camera has no usable screen position, so the whole
                    // label is left out.
                    if (p.z <= 0) return;
                    // The tiny size matters: QRectF leaves a null rectangle out of a union, so a
                    // bare point would be lost.
                    rect |= QRectF(p.x, p.y, 0.001, 0.001);
                }
                // The height across the baseline on screen: a label seen at a slant is sheared and
                // drawn lower than the length of its upright.
                const Vec3 o = camera->WorldToScreenPoint(at, viewport);
                // One font height along the baseline and, next, one up from it, both measured from
                // the node's position.
                const Vec3 along = camera->WorldToScreenPoint(at + right * FONT_PX, viewport);
                const Vec3 top = camera->WorldToScreenPoint(at + up * FONT_PX, viewport);
                const float bx = along.x - o.x, by = along.y - o.y, ux = top.x - o.x, uy = top.y - o.y;
                const float base = std::hypot(bx, by);
                // The cross product over the base length is the distance of the top from the
                // baseline. With along at 40,0 and top at 30,20 it gives 800 / 40 = 20, though the
                // slanted upright is 36 long. A baseline seen end on gives 0, and the label is
                // dropped below.
                const float px = base > 0 ? std::abs(bx * uy - by * ux) / base : 0.0f;
                const QRect inWindow = rect.translated(viewBox.topLeft()).toAlignedRect() & viewBox;
                if (inWindow.isEmpty() || px < 1.0f) return;  // out of the picture, or shrunk away
                if (Behind(host, inWindow.center())) return;
                // The 2D screen lies over the 3D view: a label wholly under opaque cards or a keypad
                // is hidden; one that shows beside a card's edge is cut by the card, a fault.
                const int slack = _o.OverlapSlackPx;
                QRegion covered;
                std::vector<const Opaque*> over;
                for (const auto& card : _opaque) {
                    if (!IsAbove(card.Widget, host)) continue;
                    const QRect both = card.Rect & inWindow;
                    // An overlap no wider or no higher than the slack neither hides the label nor
                    // cuts it.
                    if (both.width() <= slack || both.height() <= slack) continue;
                    covered += both;
                    over.push_back(&card);
                }
                const QRect inner = inWindow.adjusted(slack, slack, -slack, -slack);
                // The cards' parts are joined before the test, so two cards that each cover half
                // hide the label together. The label is shrunk by the slack first, so a thin rim
                // that still shows does not turn a hidden label into a fault.
                if (!over.empty() && (inner.isEmpty() || QRegion(inner).subtracted(covered).isEmpty())) return;
                QString name = QString("3D label \"%1\" (%2)").arg(text.simplified().left(40), QString::fromStdString(node.Name()));
                for (const Opaque* card : over) {
                    // A card within a card that covers it too is the same fault.
                    const bool inOuter = std::any_of(over.begin(), over.end(), [&](const Opaque* o) { return o != card && o->Widget->isAncestorOf(card->Widget); });
                    if (inOuter) continue;
                    _faults.push_back({LayoutRule::ContentOverlap, name,
                                       QString("its 3D label at %1 lies partly under the opaque %2 at %3")
                                           .arg(Box(inWindow), DescribeElement(card->Widget), Box(card->Rect))});
                }
                // A number cut at the view's edge reads as another number.
                const QRect whole = rect.translated(viewBox.topLeft()).toAlignedRect();
                // Tests the rectangle before it was cut to the view; inWindow lies within the view
                // by construction and would never fail.
                if (!viewBox.adjusted(-slack, -slack, slack, slack).contains(whole)) {
                    _faults.push_back({LayoutRule::ContentCut, name,
                                       QString("its 3D label at %1 reaches out of the 3D view at %2").arg(Box(whole), Box(viewBox))});
                }
                if (px + 0.01f < _o.MinTextPx) {
                    _faults.push_back({LayoutRule::TextSmall, name,
                                       QString("drawn %1 px high at %2, less than %3 px").arg(px, 0, 'f', 1).arg(Box(inWindow)).arg(_o.MinTextPx)});
                }
                // Stored without a widget, so Related finds no kinship and the label is compared
                // with whatever else is shown.
                _content.push_back({ContentKind::SceneLabel, inWindow, nullptr, name});
            });
        }
    }

    // Whether a backdrop lies over this point above the widget.
    bool Behind(const QWidget* w, QPoint p) const {
        for (const auto& [backdrop, box] : _backdrops) {
            if (!box.contains(p)) continue;
            // A modal's own contents lie inside its backdrop and are in use, so a backdrop does
            // not hide itself, its descendants or its ancestors.
            if (backdrop == w || backdrop->isAncestorOf(w) || w->isAncestorOf(backdrop)) continue;
            if (IsAbove(backdrop, w)) return true;
        }
        return false;
    }

    // Whether a painted element draws anything in this part of the window (a ring's hole, the
    // corners of its box, are bare): its own drawing, without its children, is looked at.
    bool Inked(const Content& c, const QRect& part) {
        auto* w = const_cast<QWidget*>(c.Widget);
        auto found = _ink.find(w);
        // Each widget is rendered once and kept, as one drawing may be compared with many others.
        if (found == _ink.end()) {
            QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Empty flags leave out both the window background and the children, so only the
            // widget's own painting marks the transparent image.
            w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            found = _ink.emplace(w, std::move(image)).first;
        }
        const QImage& image = found->second;
        // From window to widget coordinates, cut to the image so that the scan below stays within
        // its lines. An empty part runs no loop and counts as bare.
        const QRect local = part.translated(-BoxIn(w, _top).topLeft()) & image.rect();
        int inked = 0;
        for (int y = local.top(); y <= local.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = local.left(); x <= local.right(); ++x) {
                // Four pixels of more than a quarter opacity are enough; fewer are taken for stray
                // edge pixels, and the scan stops at the fourth.
                if (qAlpha(line[x]) > 64 && ++inked >= 4) return true;
            }
        }
        return false;
    }

    // One element's own parts: its box and what it holds. A text's glyphs are no box: what its
    // children draw must stay clear of them (a unit beside a value drawn by the same element).
    static bool Related(const Content& a, const Content& b) {
        if (!a.Widget || !b.Widget) return false;
        if (a.Widget == b.Widget) return true;
        // When one widget holds the other, the outer one's kind decides: its painting, picture or
        // control box may lie under its child, its text may not.
        if (a.Widget->isAncestorOf(b.Widget)) return a.Kind != ContentKind::Text;
        if (b.Widget->isAncestorOf(a.Widget)) return b.Kind != ContentKind::Text;
        return false;
    }

    // Pairs that are one design: a visual's painted layers (a gauge's rings), and controls over
    // controls, which the press check judges.
    static bool Layered(const Content& a, const Content& b) {
        // Tests the kinds both ways round, since the order of a pair is just the order in which
        // the parts were gathered.
        auto is = [&](ContentKind x, ContentKind y) { return (a.Kind == x && b.Kind == y) || (a.Kind == y && b.Kind == x); };
        if (is(ContentKind::Painted, ContentKind::Painted) || is(ContentKind::Control, ContentKind::Control)) return true;
        return Markers(a, b);
    }
    // Two markers of one visual placed by their values (the units' marks on a level's track meet
    // where the units stand alike): texts of the same kind on one painted parent.
    static bool Markers(const Content& a, const Content& b) {
        if (a.Kind != ContentKind::Text || b.Kind != ContentKind::Text) return false;
        auto* pa = a.Widget->parentWidget();
        auto* ea = dynamic_cast<const Element*>(a.Widget);
        auto* eb = dynamic_cast<const Element*>(b.Widget);
        auto* parent = dynamic_cast<const Element*>(pa);
        // Without the demand for a class, two plain texts on one painted parent would pass as
        // markers, and a real overlap would go unreported.
        return pa == b.Widget->parentWidget() && parent && parent->HasPaintCallback() && ea && eb && !ea->GetClasses().isEmpty() &&
               ea->GetClasses() == eb->GetClasses();
    }

    void CheckContent() {
        std::vector<const Content*> shown;
        for (const auto& c : _content) {
            // The centre decides: a part whose middle lies under a modal's backdrop is out of use.
            // 3D labels had the same test when they were gathered.
            if (c.Widget && Behind(c.Widget, c.Rect.center())) continue;
            shown.push_back(&c);
        }
        const int slack = _o.OverlapSlackPx;
        for (size_t i = 0; i < shown.size(); ++i) {
            // Starting at i + 1 reports each pair once, with the part gathered first named as the
            // one at fault, whichever is drawn on top.
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Content& a = *shown[i];
                const Content& b = *shown[j];
                const QRect both = a.Rect & b.Rect;
                // Both sides must exceed the slack, so two long boxes that share a thin strip
                // along their edge pass.
                if (both.width() <= slack || both.height() <= slack) continue;
                if (Related(a, b) || Layered(a, b)) continue;
                // Comes last because it may have to render a widget; the cheaper tests have
                // removed most pairs that need no look.
                if ((a.Kind == ContentKind::Painted && !Inked(a, both)) || (b.Kind == ContentKind::Painted && !Inked(b, both))) continue;
                const QString who = a.Widget ? DescribeElement(a.Widget) : a.Name;
                const QString other = b.Widget ? DescribeElement(b.Widget) : b.Name;
                _faults.push_back({LayoutRule::ContentOverlap, who,
                                   QString("its %1 at %2 lies over the %3 of %4 at %5")
                                       .arg(KindName(a.Kind), Box(a.Rect), KindName(b.Kind), other, Box(b.Rect))});
            }
        }
    }

    void CheckShape() {
        // Without a root there are no classes to compare, and a height of zero would divide by
        // zero below.
        if (!_o.ShapeRoot || _o.ScreenPixels.height() <= 0) return;
        const float ratio = static_cast<float>(_o.ScreenPixels.width()) / static_cast<float>(_o.ScreenPixels.height());
        for (const auto& b : _o.Breakpoints) {
            const QString name = QString::fromStdString(b.name);
            // Each breakpoint is judged by itself, so several may hold at once: 1080x1920 has the
            // ratio 0.5625, which reaches 0.5 but not 0.75. A class that is there without cause is
            // as much a fault as a missing one.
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
        // The text was measured at the content width, so too wide means that it holds something
        // wrapping could not fit, such as a long word or an unwrapped line.
        const bool wide = need.width() > content.width() + _o.TextSlackPx;
        const bool tall = need.height() > content.height() + _o.TextSlackPx;
        if (wide || tall) {
            Add(LayoutRule::TextClipped, t,
                QString("the text needs %1, its box has %2 inside its padding").arg(Size(need), Size(content.size())));
            // A text too big for its own box gets this one fault; where its ancestors cut it is
            // not looked at.
            return;
        }
        const auto* align = std::get_if<int>(&t->Resolved().Value(platform::ui::StyleProp::TextAlign));
        QRectF drawn = Aligned(content, need, align ? *align : 0).translated(box.topLeft());
        // Judges the place of the glyphs and not of the box, so an empty margin that reaches out
        // of the window is no fault.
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
        // Uses the full box, not the visible part, so a control half scrolled away is not reported
        // as small.
        if (box.width() < _o.MinTouchPx || box.height() < _o.MinTouchPx) {
            Add(LayoutRule::TouchTargetSmall, w,
                QString("%1x%2, less than %3x%3").arg(box.width()).arg(box.height()).arg(_o.MinTouchPx));
        }
        // A control partly scrolled out of view is normal, so its place is judged when the
        // viewports show all of it.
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
        // Together with xs this gives 25 points. For a top of 10 and a height of 100 they are 11,
        // 35, 59, 85 and 108, one pixel inside each edge.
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
                // No target means that the press falls to the window itself, which then counts as
                // an ancestor of the control below.
                if (!hit) hit = &_top;
                // A press on a child, such as the label within a button, counts as reaching the
                // control.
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
            // The loop goes on after a match, so the outermost widget that lets presses through is
            // the one named.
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
        // Reported when the control is partly covered: some points reach it and others land
        // elsewhere. The first such point in reading order is given as the example.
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
    // CheckContent holds pointers into this list, so nothing may be added to it once that pass has
    // begun.
    std::vector<Content> _content;
    std::vector<std::pair<const QWidget*, QRect>> _backdrops;
    // Holds the drawings as they were at their first look; widgets must not change or go away
    // during a run.
    std::map<const QWidget*, QImage> _ink;
    // Elements with an opaque background, where they show.
    struct Opaque {
        const QWidget* Widget;
        QRect Rect;
    };
    std::vector<Opaque> _opaque;
};

}  // namespace

// Gives a path such as Panel#settings > Panel.row > Button.ok: the widget and up to two ancestors
// with a name or class, outermost first. Nameless ones between are skipped without a trace in the
// text.
QString DescribeElement(const QWidget* w) {
    QStringList chain{OwnName(w)};
    int named = 0;
    // The climb does not stop at the checked window, so the window or a parent above it may appear
    // in the path.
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

// Gives one line per fault, each starting with the place and ending in a newline; no faults give
// an empty string.
QString FormatFaults(const LayoutPlace& place, const std::vector<LayoutFault>& faults) {
    QString out;
    const QString where = place.Describe();
    // All four places are filled by one arg call, so a "%1" within an element's text stays as it
    // is and is not filled by a later value.
    for (const auto& f : faults) out += QString("%1: %2: %3: %4\n").arg(where, LayoutRuleName(f.Rule), f.Element, f.Detail);
    return out;
}

}  // namespace ui_test
