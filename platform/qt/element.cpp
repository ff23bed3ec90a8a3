#include "platform/qt/element.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/qt/painter2d.h"
#include "platform/qt/panel.h"
#include "platform/qt/resources.h"

namespace platform::ui {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

size_t Ix(StyleProp p) { return static_cast<size_t>(p); }

// Calls fn for the first elements below w, looking through widgets that are not elements.
void ForEachElementBelow(QWidget* w, const std::function<void(Element*)>& fn) {
    const auto kids = w->children();
    for (QObject* o : kids) {
        auto* cw = qobject_cast<QWidget*>(o);
        if (!cw) continue;
        if (auto* e = qobject_cast<Element*>(cw)) {
            fn(e);
        } else {
            ForEachElementBelow(cw, fn);
        }
    }
}

void RepolishWidget(QWidget* w) {
    if (auto* e = qobject_cast<Element*>(w)) {
        e->RepolishTree();
        return;
    }
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
    for (QObject* o : w->children()) {
        if (auto* cw = qobject_cast<QWidget*>(o)) RepolishWidget(cw);
    }
}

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

const std::array<Element::SheetMember, STYLE_PROP_COUNT> Element::SHEET_MEMBERS = {
        &Element::_aoWidth,
        &Element::_aoHeight,
        &Element::_aoMinWidth,
        &Element::_aoMinHeight,
        &Element::_aoMaxWidth,
        &Element::_aoMaxHeight,
        &Element::_aoLeft,
        &Element::_aoTop,
        &Element::_aoRight,
        &Element::_aoBottom,
        &Element::_aoPosition,
        &Element::_aoMarginLeft,
        &Element::_aoMarginTop,
        &Element::_aoMarginRight,
        &Element::_aoMarginBottom,
        &Element::_aoPaddingLeft,
        &Element::_aoPaddingTop,
        &Element::_aoPaddingRight,
        &Element::_aoPaddingBottom,
        &Element::_aoDisplay,
        &Element::_aoFlexDirection,
        &Element::_aoJustifyContent,
        &Element::_aoAlignItems,
        &Element::_aoAlignSelf,
        &Element::_aoFlexGrow,
        &Element::_aoFlexShrink,
        &Element::_aoOpacity,
        &Element::_aoTranslate,
        &Element::_aoRotate,
        &Element::_aoScale,
        &Element::_aoBackgroundColor,
        &Element::_aoColor,
        &Element::_aoBackgroundImage,
        &Element::_aoBackgroundImageTint,
        &Element::_aoFontSize,
        &Element::_aoBorderTopLeftRadius,
        &Element::_aoBorderTopRightRadius,
        &Element::_aoBorderBottomRightRadius,
        &Element::_aoBorderBottomLeftRadius,
        &Element::_aoBorderLeftWidth,
        &Element::_aoBorderTopWidth,
        &Element::_aoBorderRightWidth,
        &Element::_aoBorderBottomWidth,
        &Element::_aoTextAlign,
        &Element::_aoWhiteSpace,
        &Element::_aoOverflow,
        &Element::_aoTransitionProperty,
        &Element::_aoTransitionDuration,
        &Element::_aoTransitionTimingFunction,
        &Element::_aoTransitionDelay
};

StyleValue DefaultStyleValue(StyleProp prop, TextAlign defaultAlign) {
    switch (prop) {
        case StyleProp::Width: case StyleProp::Height: case StyleProp::MinWidth: case StyleProp::MinHeight:
        case StyleProp::MaxWidth: case StyleProp::MaxHeight: case StyleProp::Left: case StyleProp::Top:
        case StyleProp::Right: case StyleProp::Bottom:
            return Length::Auto();
        case StyleProp::MarginLeft: case StyleProp::MarginTop: case StyleProp::MarginRight:
        case StyleProp::MarginBottom: case StyleProp::PaddingLeft: case StyleProp::PaddingTop:
        case StyleProp::PaddingRight: case StyleProp::PaddingBottom:
            return Length::Px(0);
        case StyleProp::Position: return static_cast<int>(Position::Relative);
        case StyleProp::Display: return static_cast<int>(Display::Flex);
        case StyleProp::FlexDirection: return static_cast<int>(FlexDirection::Column);
        case StyleProp::JustifyContent: return static_cast<int>(Justify::FlexStart);
        case StyleProp::AlignItems: return static_cast<int>(Align::Stretch);
        case StyleProp::AlignSelf: return static_cast<int>(Align::Auto);
        case StyleProp::FlexGrow: case StyleProp::FlexShrink: return 0.0f;
        case StyleProp::Opacity: return 1.0f;
        case StyleProp::Translate: return Translate{Length::Px(0), Length::Px(0)};
        case StyleProp::Rotate: return 0.0f;
        case StyleProp::Scale: return Scale{1, 1};
        case StyleProp::BackgroundColor: case StyleProp::Color: case StyleProp::BackgroundImageTint:
            return QColor();
        case StyleProp::BackgroundImage: return TexturePtr{};
        case StyleProp::FontSize: return 0.0f;
        case StyleProp::BorderTopLeftRadius: case StyleProp::BorderTopRightRadius:
        case StyleProp::BorderBottomRightRadius: case StyleProp::BorderBottomLeftRadius:
        case StyleProp::BorderLeftWidth: case StyleProp::BorderTopWidth: case StyleProp::BorderRightWidth:
        case StyleProp::BorderBottomWidth:
            return 0.0f;
        case StyleProp::TextAlign: return static_cast<int>(defaultAlign);
        case StyleProp::WhiteSpace: return static_cast<int>(WhiteSpace::NoWrap);
        case StyleProp::Overflow: return static_cast<int>(Overflow::Visible);
        case StyleProp::TransitionProperty: case StyleProp::TransitionTimingFunction:
            return std::vector<QString>{};
        case StyleProp::TransitionDuration: case StyleProp::TransitionDelay: return std::vector<float>{};
        case StyleProp::Count: break;
    }
    return std::monostate{};
}

// ---- InlineStyle ----

void InlineStyle::Set(StyleProp prop, StyleValue value) {
    auto& slot = _values[Ix(prop)];
    if (slot == value) return;
    slot = std::move(value);
    _owner.ResolveStyle();
}

void InlineStyle::Clear(StyleProp prop) {
    auto& slot = _values[Ix(prop)];
    if (std::holds_alternative<std::monostate>(slot)) return;
    slot = std::monostate{};
    if (prop == StyleProp::Color || prop == StyleProp::FontSize) {
        // Give the font and palette back to the sheets.
        _owner.setPalette(QPalette());
        _owner.setFont(QFont());
        _owner.RepolishSelf();
        return;
    }
    _owner.ResolveStyle();
}

void InlineStyle::SetBorderRadius(float topLeft, float topRight, float bottomRight, float bottomLeft) {
    _values[Ix(StyleProp::BorderTopLeftRadius)] = topLeft;
    _values[Ix(StyleProp::BorderTopRightRadius)] = topRight;
    _values[Ix(StyleProp::BorderBottomRightRadius)] = bottomRight;
    _values[Ix(StyleProp::BorderBottomLeftRadius)] = bottomLeft;
    _owner.ResolveStyle();
}

void InlineStyle::SetTransitions(const std::vector<TransitionSpec>& specs) {
    std::vector<QString> props, easings;
    std::vector<float> durations, delays;
    for (const auto& s : specs) {
        props.push_back(s.Property);
        durations.push_back(static_cast<float>(s.DurationMs));
        delays.push_back(static_cast<float>(s.DelayMs));
        // "#<curve type>": read back by ParseEasing like a sheet's easing name.
        easings.push_back(QStringLiteral("#%1").arg(static_cast<int>(s.Easing)));
    }
    _values[Ix(StyleProp::TransitionProperty)] = props;
    _values[Ix(StyleProp::TransitionDuration)] = durations;
    _values[Ix(StyleProp::TransitionTimingFunction)] = easings;
    _values[Ix(StyleProp::TransitionDelay)] = delays;
    _owner.ResolveStyle();
}

namespace {
template <class T>
std::optional<T> InlineAs(const StyleValue& v) {
    if (auto* p = std::get_if<T>(&v)) return *p;
    return std::nullopt;
}
}  // namespace

std::optional<float> InlineStyle::Rotate() const { return InlineAs<float>(Get(StyleProp::Rotate)); }
std::optional<Scale> InlineStyle::GetScale() const { return InlineAs<Scale>(Get(StyleProp::Scale)); }
std::optional<Translate> InlineStyle::GetTranslate() const { return InlineAs<Translate>(Get(StyleProp::Translate)); }
std::optional<float> InlineStyle::Opacity() const { return InlineAs<float>(Get(StyleProp::Opacity)); }
std::optional<Length> InlineStyle::Width() const { return InlineAs<Length>(Get(StyleProp::Width)); }
std::optional<Length> InlineStyle::Height() const { return InlineAs<Length>(Get(StyleProp::Height)); }
std::optional<Length> InlineStyle::Left() const { return InlineAs<Length>(Get(StyleProp::Left)); }
std::optional<Length> InlineStyle::Top() const { return InlineAs<Length>(Get(StyleProp::Top)); }
std::optional<Length> InlineStyle::MarginLeft() const { return InlineAs<Length>(Get(StyleProp::MarginLeft)); }
std::optional<Display> InlineStyle::GetDisplay() const {
    auto v = InlineAs<int>(Get(StyleProp::Display));
    if (!v) return std::nullopt;
    return static_cast<Display>(*v);
}
std::optional<QColor> InlineStyle::BackgroundColor() const { return InlineAs<QColor>(Get(StyleProp::BackgroundColor)); }
std::optional<float> InlineStyle::FontSize() const { return InlineAs<float>(Get(StyleProp::FontSize)); }
TexturePtr InlineStyle::BackgroundImage() const {
    auto v = InlineAs<TexturePtr>(Get(StyleProp::BackgroundImage));
    return v ? *v : nullptr;
}

// ---- ResolvedStyle ----

const StyleValue& ResolvedStyle::Value(StyleProp prop) const {
    const_cast<Element&>(_e).ResolveStyle();
    return _e._display[Ix(prop)];
}
namespace {
template <class T>
T ValueAs(const StyleValue& v, T fallback) {
    if (auto* p = std::get_if<T>(&v)) return *p;
    return fallback;
}
}  // namespace

float ResolvedStyle::Opacity() const { return ValueAs<float>(Value(StyleProp::Opacity), 1.0f); }
float ResolvedStyle::Rotate() const { return ValueAs<float>(Value(StyleProp::Rotate), 0.0f); }
Scale ResolvedStyle::GetScale() const { return ValueAs<Scale>(Value(StyleProp::Scale), Scale{}); }
Translate ResolvedStyle::GetTranslate() const { return ValueAs<Translate>(Value(StyleProp::Translate), Translate{}); }
Display ResolvedStyle::GetDisplay() const { return static_cast<Display>(ValueAs<int>(Value(StyleProp::Display), 0)); }
Length ResolvedStyle::Width() const { return ValueAs<Length>(Value(StyleProp::Width), Length::Auto()); }
Length ResolvedStyle::Height() const { return ValueAs<Length>(Value(StyleProp::Height), Length::Auto()); }
Length ResolvedStyle::Left() const { return ValueAs<Length>(Value(StyleProp::Left), Length::Auto()); }
Length ResolvedStyle::Top() const { return ValueAs<Length>(Value(StyleProp::Top), Length::Auto()); }
QColor ResolvedStyle::BackgroundColor() const { return ValueAs<QColor>(Value(StyleProp::BackgroundColor), QColor()); }
QColor ResolvedStyle::Color() const {
    const_cast<Element&>(_e).ResolveStyle();
    return _e.palette().color(_e.foregroundRole());
}
float ResolvedStyle::BorderWidth(StyleProp side) const { return ValueAs<float>(Value(side), 0.0f); }
float ResolvedStyle::BorderRadius(StyleProp corner) const { return ValueAs<float>(Value(corner), 0.0f); }
std::vector<TransitionSpec> ResolvedStyle::Transitions() const {
    const_cast<Element&>(_e).ResolveStyle();
    return _e._transitions;
}
std::vector<int> ResolvedStyle::TransitionDurationsMs() const {
    std::vector<int> out;
    for (const auto& t : Transitions()) out.push_back(t.DurationMs);
    return out;
}
float ResolvedStyle::LayoutWidth() const {
    if (auto* p = _e.GetPanel()) p->LayoutNow();
    return static_cast<float>(_e._layoutRect.width());
}
float ResolvedStyle::LayoutHeight() const {
    if (auto* p = _e.GetPanel()) p->LayoutNow();
    return static_cast<float>(_e._layoutRect.height());
}

QRectF ResolvedStyle::ContentBox() const {
    if (auto* p = _e.GetPanel()) p->LayoutNow();
    return _e.ContentRect();
}

// ---- Element ----

Element::Element()
    : _listeners(std::make_shared<std::vector<std::shared_ptr<Listener>>>()),
      _scheduler([this] { UpdateFrameSubscription(); }) {
    for (int i = 0; i < STYLE_PROP_COUNT; ++i) {
        _display[static_cast<size_t>(i)] = DefaultStyleValue(static_cast<StyleProp>(i), TextAlign::UpperLeft);
        _target[static_cast<size_t>(i)] = _display[static_cast<size_t>(i)];
    }
    setProperty("class", QString());
    setProperty("aoDisabled", false);
    // Colours and fonts set by a sheet reach the children, as in CSS.
    static const bool propagation = [] {
        QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
        return true;
    }();
    (void)propagation;
}

Element::~Element() {
    // Children drawn in the overlay live under the panel: they go with their logical parent.
    const auto kids = _children;
    for (Element* c : kids) {
        if (c->_overlay && c->parentWidget() != this) delete c;
    }
    if (_overlay && _logicalParent && parentWidget() != _logicalParent) _logicalParent->ForgetChild(this);
    if (_frameSubscription) {
        auto unsubscribe = std::move(_frameSubscription);
        _frameSubscription = nullptr;
        unsubscribe();
    }
}

void Element::AddToClassList(const QString& cls) {
    if (cls.isEmpty() || _classes.contains(cls)) return;
    _classes << cls;
    ClassesChanged();
}

void Element::RemoveFromClassList(const QString& cls) {
    if (_classes.removeAll(cls) == 0) return;
    ClassesChanged();
}

void Element::EnableInClassList(const QString& cls, bool enable) {
    if (enable) {
        AddToClassList(cls);
    } else {
        RemoveFromClassList(cls);
    }
}

void Element::ToggleInClassList(const QString& cls) { EnableInClassList(cls, !ClassListContains(cls)); }

void Element::ClearClassList() {
    if (_classes.isEmpty()) return;
    _classes.clear();
    ClassesChanged();
}

void Element::ClassesChanged() {
    setProperty("class", _classes.join(' '));
    RepolishTree();
}

void Element::AddStyleSheet(StyleSheetPtr sheet) {
    if (!sheet) return;
    if (std::find(_sheets.begin(), _sheets.end(), sheet) != _sheets.end()) return;
    _sheets.push_back(std::move(sheet));
    ApplyOwnStyleSheets();
    RepolishTree();
}

void Element::ApplyOwnStyleSheets() {
    QString qss;
    if (_overlay && _logicalParent && parentWidget() != _logicalParent) {
        // Out of its parents' widget tree: their sheets come along.
        std::vector<Element*> chain;
        for (Element* e = _logicalParent; e && e != _panel; e = e->Parent()) chain.push_back(e);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            for (const auto& s : (*it)->_sheets) qss += s->Qss() + "\n";
        }
    }
    for (const auto& s : _sheets) qss += s->Qss() + "\n";
    if (qss != styleSheet()) setStyleSheet(qss);
}

void Element::RemoveStyleSheet(const StyleSheetPtr& sheet) {
    auto it = std::find(_sheets.begin(), _sheets.end(), sheet);
    if (it == _sheets.end()) return;
    _sheets.erase(it);
    ApplyOwnStyleSheets();
    RepolishTree();
}

void Element::RepolishTree() {
    RepolishSelf();
    const auto kids = children();
    for (QObject* o : kids) {
        if (auto* w = qobject_cast<QWidget*>(o)) RepolishWidget(w);
    }
}

void Element::RepolishSelf() {
    if (_overlay) ApplyOwnStyleSheets();
    for (auto member : SHEET_MEMBERS) (this->*member).clear();
    _aoCustomProperties.clear();
    style()->unpolish(this);
    style()->polish(this);
    ResolveStyle();
    CommitCustomStyles();
    // The polish resets font and palette to the sheets' ones; inline values win.
    if (_inline.Has(StyleProp::Color) || _inline.Has(StyleProp::FontSize)) ApplyDisplayed({StyleProp::Color});
    InvalidateLayout();
    update();
}

std::optional<QString> Element::CustomStyle(const QString& name) const {
    auto it = _customStyles.find(name);
    if (it == _customStyles.end()) return std::nullopt;
    return it->second;
}

void Element::CommitCustomStyles() {
    if (_aoCustomProperties == _customCommitted) return;
    _customCommitted = _aoCustomProperties;
    _customStyles.clear();
    for (const QString& entry : _aoCustomProperties.split(';', Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0) _customStyles[entry.left(eq)] = entry.mid(eq + 1);
    }
    CustomStyleResolvedEvent event;
    SendEvent(event);
}

void Element::CommitSheetValues() {
    for (int i = 0; i < STYLE_PROP_COUNT; ++i) {
        const auto ix = static_cast<size_t>(i);
        const QString& raw = this->*SHEET_MEMBERS[ix];
        if (raw == _sheetCommitted[ix]) continue;
        _sheetCommitted[ix] = raw;
        if (raw.isEmpty()) {
            _sheetValues[ix] = std::monostate{};
            continue;
        }
        auto parsed = ParseStyleValue(static_cast<StyleProp>(i), raw);
        _sheetValues[ix] = parsed ? *parsed : StyleValue{};
    }
}

StyleValue Element::TargetValue(StyleProp prop) const {
    const auto ix = Ix(prop);
    if (!std::holds_alternative<std::monostate>(_inline.Get(prop))) return _inline.Get(prop);
    if (!std::holds_alternative<std::monostate>(_sheetValues[ix])) return _sheetValues[ix];
    return DefaultValue(prop);
}

const TransitionSpec* Element::FindTransition(StyleProp prop) const {
    const QString name = QString::fromLatin1(StylePropName(prop));
    for (auto it = _transitions.rbegin(); it != _transitions.rend(); ++it) {
        if (it->Property == name || it->Property == "all") return &*it;
    }
    return nullptr;
}

void Element::ResolveStyle() {
    if (_resolving) return;
    _resolving = true;
    CommitSheetValues();
    if (!_initialised) {
        _initialised = true;
        _display[Ix(StyleProp::TextAlign)] = DefaultStyleValue(StyleProp::TextAlign, DefaultTextAlign());
        _target[Ix(StyleProp::TextAlign)] = _display[Ix(StyleProp::TextAlign)];
    }

    // Transitions first: a change that arrives together with its transition animates.
    for (auto p : {StyleProp::TransitionProperty, StyleProp::TransitionDuration, StyleProp::TransitionTimingFunction,
                   StyleProp::TransitionDelay}) {
        _target[Ix(p)] = TargetValue(p);
        _display[Ix(p)] = _target[Ix(p)];
    }
    {
        auto strings = [&](StyleProp p) {
            auto* v = std::get_if<std::vector<QString>>(&_target[Ix(p)]);
            return v ? *v : std::vector<QString>{};
        };
        auto times = [&](StyleProp p) {
            auto* v = std::get_if<std::vector<float>>(&_target[Ix(p)]);
            return v ? *v : std::vector<float>{};
        };
        _transitions = CombineTransitions(strings(StyleProp::TransitionProperty), times(StyleProp::TransitionDuration),
                                          strings(StyleProp::TransitionTimingFunction), times(StyleProp::TransitionDelay));
    }

    auto* loop = FrameLoop::TryCurrent();
    const bool canAnimate = IsAttached() && _styledWhileAttached && loop != nullptr;
    std::vector<StyleProp> changed;
    for (int i = 0; i < STYLE_PROP_COUNT; ++i) {
        const auto prop = static_cast<StyleProp>(i);
        if (prop >= StyleProp::TransitionProperty) continue;
        const auto ix = static_cast<size_t>(i);
        StyleValue target = TargetValue(prop);
        if (target == _target[ix]) continue;
        _target[ix] = target;
        std::erase_if(_animations, [prop](const Animation& a) { return a.Prop == prop; });
        const TransitionSpec* spec = canAnimate && IsAnimatable(prop) ? FindTransition(prop) : nullptr;
        if (spec && spec->DurationMs > 0 && !(target == _display[ix]) && _display[ix].index() == target.index()) {
            _animations.push_back({prop, _display[ix], target, loop->NowMs() + spec->DelayMs, spec->DurationMs,
                                   spec->Easing});
        } else if (!(target == _display[ix])) {
            _display[ix] = target;
            changed.push_back(prop);
        }
    }
    if (IsAttached()) _styledWhileAttached = true;
    _resolving = false;
    if (!changed.empty()) ApplyDisplayed(changed);
    UpdateFrameSubscription();
    OnStyleResolved();
}

void Element::ApplyDisplayed(const std::vector<StyleProp>& changed) {
    bool layout = false;
    bool repaint = false;
    bool fontOrPalette = false;
    for (auto p : changed) {
        switch (p) {
            case StyleProp::Opacity: ApplyOpacity(DisplayedAs<float>(p, 1.0f)); break;
            case StyleProp::Translate: ApplyGeometry(); break;
            case StyleProp::Display:
                if (parentWidget()) setVisible(DisplayedEnum(p, 0) != static_cast<int>(Display::None));
                layout = true;
                break;
            case StyleProp::Color:
            case StyleProp::FontSize:
                fontOrPalette = true;
                layout = true;
                break;
            default:
                if (AffectsLayout(p)) {
                    layout = true;
                } else {
                    repaint = true;
                }
        }
    }
    if (fontOrPalette) {
        if (auto c = DisplayedAs<QColor>(StyleProp::Color, QColor()); c.isValid()) {
            QPalette pal = palette();
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, c);
            setPalette(pal);
        }
        if (float size = DisplayedAs<float>(StyleProp::FontSize, 0.0f); size > 0) {
            QFont f = font();
            f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
            setFont(f);
        }
    }
    if (layout) InvalidateLayout();
    if (layout || repaint || fontOrPalette) update();
}

void Element::ApplyOpacity(float opacity) {
    if (opacity >= 0.999f) {
        if (_opacityEffect) {
            setGraphicsEffect(nullptr);  // deletes the effect
            _opacityEffect = nullptr;
        }
        return;
    }
    if (!_opacityEffect) {
        _opacityEffect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(_opacityEffect);
    }
    _opacityEffect->setOpacity(std::max(0.0f, opacity));
}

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

// ---- hierarchy ----

void Element::Add(Element* child) { ContentContainer()->HierarchyAdd(child); }

void Element::Insert(int index, Element* child) { ContentContainer()->HierarchyInsert(index, child); }

void Element::HierarchyAdd(Element* child) { HierarchyInsert(static_cast<int>(_children.size()), child); }

void Element::HierarchyInsert(int index, Element* child) {
    if (!child || child == this) return;
    if (auto* old = child->Parent(); old && old != this) old->ForgetChild(child);
    std::erase(_children, child);
    index = std::clamp(index, 0, static_cast<int>(_children.size()));
    _children.insert(_children.begin() + index, child);
    if (child->_overlay) {
        child->_logicalParent = this;
        QWidget* host = _panel ? static_cast<QWidget*>(_panel) : static_cast<QWidget*>(this);
        if (child->parentWidget() != host) child->setParent(host);
        child->raise();
        child->setVisible(child->DisplayedEnum(StyleProp::Display, 0) != static_cast<int>(Display::None));
        InvalidateLayout();
        return;
    }
    if (child->parentWidget() != this) {
        child->setParent(this);  // ParentChange: panel and style follow
    }
    // Stacking follows the child order: later children paint above earlier ones.
    if (index + 1 < static_cast<int>(_children.size())) {
        child->stackUnder(_children[static_cast<size_t>(index) + 1]);
    } else {
        child->raise();
    }
    child->setVisible(child->DisplayedEnum(StyleProp::Display, 0) != static_cast<int>(Display::None));
    InvalidateLayout();
}

void Element::AdoptHostedChild(Element* child) {
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) _children.push_back(child);
}

void Element::Remove(Element* child) {
    if (!child) return;
    auto* container = ContentContainer();
    const auto& list = container->_children;
    if (std::find(list.begin(), list.end(), child) == list.end()) return;
    child->RemoveFromHierarchy();
}

void Element::RemoveFromHierarchy() {
    if (!parentWidget()) return;
    if (auto* p = Parent()) {
        p->ForgetChild(this);
        p->InvalidateLayout();
    }
    _logicalParent = nullptr;
    setParent(nullptr);
}

void Element::Clear() {
    auto* container = ContentContainer();
    auto kids = container->_children;
    for (Element* k : kids) {
        k->RemoveFromHierarchy();
        // Later: the child may be the one whose event is being handled right now.
        k->deleteLater();
    }
}

void Element::ForgetChild(QObject* child) {
    const auto before = _children.size();
    std::erase_if(_children, [child](Element* e) { return static_cast<QObject*>(e) == child; });
    if (_children.size() != before) InvalidateLayout();
}

int Element::ChildCount() const { return static_cast<int>(const_cast<Element*>(this)->ContentContainer()->_children.size()); }

Element* Element::ChildAt(int index) const {
    const auto& list = const_cast<Element*>(this)->ContentContainer()->_children;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)];
}

std::vector<Element*> Element::Children() const { return const_cast<Element*>(this)->ContentContainer()->_children; }

int Element::IndexOf(const Element* child) const {
    const auto& list = const_cast<Element*>(this)->ContentContainer()->_children;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == child) return static_cast<int>(i);
    }
    return -1;
}

Element* Element::Parent() const {
    if (_overlay && _logicalParent) return _logicalParent;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* e = qobject_cast<Element*>(w)) return e;
    }
    return nullptr;
}

bool Element::Matches(const Element* e, const QString& name, const QString& cls) {
    if (!name.isEmpty() && e->objectName() != name) return false;
    if (!cls.isEmpty() && !e->ClassListContains(cls)) return false;
    return true;
}

void Element::Walk(const std::function<bool(Element*)>& visit) {
    if (!visit(this)) return;
    auto kids = _children;
    for (Element* k : kids) k->Walk(visit);
}

void Element::OnHierarchyChanged() {
    Panel* panel = dynamic_cast<Panel*>(this);
    if (!panel && _overlay && _logicalParent) {
        panel = _logicalParent->_panel;
    } else if (!panel) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* e = qobject_cast<Element*>(w)) {
                panel = e->_panel;
                break;
            }
        }
    }
    SetPanelRecursive(panel);
    // Under a style sheet Qt hands a reparented widget no palette of its new parent's: one made
    // on its own keeps the light default until the window is shown again, while one there before
    // the show took the window's. Take the parent's now; the repolish puts our own rules over it
    // and Qt passes it on to the widgets below.
    if (parentWidget()) setPalette(QPalette());
    RepolishTree();
    InvalidateLayout();
}

void Element::SetPanelRecursive(Panel* panel) {
    QPointer<Element> self(this);
    if (_panel != panel) {
        Panel* old = _panel;
        if (old) {
            // Out of the tree nothing animates: transitions jump to their end.
            for (const auto& a : _animations) _display[Ix(a.Prop)] = a.To;
            std::vector<StyleProp> ended;
            for (const auto& a : _animations) ended.push_back(a.Prop);
            _animations.clear();
            _styledWhileAttached = false;
            if (!ended.empty()) ApplyDisplayed(ended);
            _panel = nullptr;
            DetachFromPanelEvent ev;
            ev.Origin = old;
            SendEvent(ev);
            if (!self) return;
        }
        _panel = panel;
        if (panel) {
            AttachToPanelEvent ev;
            ev.Destination = panel;
            SendEvent(ev);
            if (!self) return;
        }
        OnPanelChanged();
        UpdateFrameSubscription();
        if (_overlay && _logicalParent) PlaceOverlay();
        if (!self) return;
    }
    std::vector<QPointer<Element>> below;
    ForEachElementBelow(this, [&](Element* e) { below.emplace_back(e); });
    for (auto& e : below) {
        if (e) e->SetPanelRecursive(panel);
    }
}

void Element::PlaceOverlay() {
    // In a panel the element sits in the panel's top layer; out of one, under its parent.
    QWidget* host = _panel ? static_cast<QWidget*>(_panel) : static_cast<QWidget*>(_logicalParent.data());
    if (parentWidget() == host) return;
    setParent(host);
    raise();
    setVisible(DisplayedEnum(StyleProp::Display, 0) != static_cast<int>(Display::None));
    ApplyGeometry();
}

// ---- events ----

Unsubscribe Element::AddListener(std::type_index type, bool trickle, ListenerFn fn) {
    auto entry = std::make_shared<Listener>(Listener{type, trickle, std::move(fn)});
    _listeners->push_back(entry);
    std::weak_ptr<std::vector<std::shared_ptr<Listener>>> weakList = _listeners;
    std::weak_ptr<Listener> weakEntry = entry;
    return [weakList, weakEntry] {
        auto list = weakList.lock();
        auto e = weakEntry.lock();
        if (!list || !e) return;
        e->Removed = true;
        std::erase(*list, e);
    };
}

bool Element::HasListener(std::type_index type, bool trickle) const {
    return std::any_of(_listeners->begin(), _listeners->end(), [&](const std::shared_ptr<Listener>& l) {
        return !l->Removed && l->Type == type && l->Trickle == trickle;
    });
}

void Element::SendEvent(EventBase& event) { DispatchTo(this, event); }

void Element::DispatchTo(Element* target, EventBase& event) {
    std::vector<QPointer<Element>> path;
    for (Element* e = target; e; e = e->Parent()) path.emplace_back(e);
    event.Target = target;
    auto invoke = [&event](Element* e, bool trickle) {
        if (!e) return;
        event.CurrentTarget = e;
        if (auto* pe = dynamic_cast<PointerEventBase*>(&event)) pe->LocalPosition = e->WorldToLocal(pe->Position);
        auto snapshot = *e->_listeners;
        const std::type_index type(typeid(event));
        for (auto& l : snapshot) {
            if (l->Removed || l->Type != type || l->Trickle != trickle) continue;
            l->Fn(event);
        }
    };
    event.Phase = PropagationPhase::TrickleDown;
    for (size_t i = path.size(); i-- > 1;) {
        invoke(path[i], true);
        if (event.IsPropagationStopped()) return;
    }
    event.Phase = PropagationPhase::AtTarget;
    invoke(path[0], true);
    if (event.IsPropagationStopped()) return;
    invoke(path[0], false);
    if (event.IsPropagationStopped() || !event.Bubbles()) return;
    event.Phase = PropagationPhase::BubbleUp;
    for (size_t i = 1; i < path.size(); ++i) {
        invoke(path[i], false);
        if (event.IsPropagationStopped()) return;
    }
}

void Element::SetPickingMode(PickingMode mode) {
    // Qt's transparency for the mouse would take the children out too: an ignoring element
    // passes on the presses that land on itself instead (ForwardPointer).
    _picking = mode;
}

QWidget* Element::PressTargetAt(QWidget* window, QPoint windowPos) {
    if (!window) return nullptr;
    std::vector<QWidget*> passed;
    QWidget* hit = window->childAt(windowPos);
    while (auto* e = dynamic_cast<Element*>(hit)) {
        if (e->_picking != PickingMode::Ignore || e->testAttribute(Qt::WA_TransparentForMouseEvents)) break;
        e->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        passed.push_back(e);
        hit = window->childAt(windowPos);
    }
    for (QWidget* w : passed) w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return hit;
}

bool Element::ForwardPointer(QMouseEvent* me) {
    QWidget* win = window();
    const QPointF at = QPointF(mapTo(win, QPoint(0, 0))) + me->position();
    QPointer<QWidget> target;
    switch (me->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            QWidget* beneath = PressTargetAt(win, at.toPoint());
            target = beneath ? beneath : win;
            _forwardTarget = target;
            break;
        }
        case QEvent::MouseMove: target = _forwardTarget; break;
        case QEvent::MouseButtonRelease:
            target = _forwardTarget;
            if (me->buttons() == Qt::NoButton) _forwardTarget = nullptr;
            break;
        default: break;
    }
    if (target && target != this) {
        QMouseEvent forwarded(me->type(), target->mapFrom(win, at.toPoint()) + (at - at.toPoint()), me->scenePosition(),
                              me->globalPosition(), me->button(), me->buttons(), me->modifiers(), me->pointingDevice());
        QCoreApplication::sendEvent(target, &forwarded);
    }
    me->accept();
    return true;
}

bool Element::HandlePointer(QEvent* e) {
    auto* me = static_cast<QMouseEvent*>(e);
    QPointer<Element> self(this);
    const QPointF local = me->position();
    const QPointF world = _panel ? QPointF(mapTo(_panel, local.toPoint())) + (local - local.toPoint()) : local;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (me->button() != Qt::LeftButton) return false;
            _pressed = true;
            PointerDownEvent ev;
            ev.Position = world;
            SendEvent(ev);
            break;
        }
        case QEvent::MouseMove: {
            PointerMoveEvent ev;
            ev.Position = world;
            SendEvent(ev);
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (me->button() != Qt::LeftButton) return false;
            const bool wasPressed = _pressed;
            _pressed = false;
            PointerUpEvent ev;
            ev.Position = world;
            SendEvent(ev);
            if (!self) return true;
            if (wasPressed && rect().contains(local.toPoint()) && isEnabled()) {
                ClickEvent click;
                click.Position = world;
                SendEvent(click);
            }
            break;
        }
        default: return false;
    }
    if (self) e->accept();
    return true;
}

bool Element::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (_picking == PickingMode::Ignore) return ForwardPointer(static_cast<QMouseEvent*>(e));
            if (!isEnabled()) return QWidget::event(e);
            if (HandlePointer(e)) return true;
            break;
        case QEvent::ParentChange: {
            const bool r = QWidget::event(e);
            OnHierarchyChanged();
            return r;
        }
        case QEvent::ChildRemoved:
            ForgetChild(static_cast<QChildEvent*>(e)->child());
            break;
        case QEvent::StyleChange:
        case QEvent::Show: {
            const bool r = QWidget::event(e);
            ResolveStyle();
            return r;
        }
        case QEvent::EnabledChange: {
            // `:disabled` rules may set our own properties too.
            const bool r = QWidget::event(e);
            setProperty("aoDisabled", !isEnabled());
            RepolishSelf();
            return r;
        }
        case QEvent::FocusIn: {
            FocusInEvent ev;
            SendEvent(ev);
            break;
        }
        case QEvent::FocusOut: {
            FocusOutEvent ev;
            SendEvent(ev);
            break;
        }
        default: break;
    }
    return QWidget::event(e);
}

// ---- frame ----

namespace {
// Its only work is the tick it asks for: the element's frame callback runs on that tick.
Task<void> WakeLoopAt(int64_t ms) { co_await Delay(std::max<int64_t>(0, ms - FrameLoop::Current().NowMs())); }
}  // namespace

void Element::UpdateFrameSubscription() {
    const bool need = !_animations.empty() || (IsAttached() && _scheduler.HasActiveItems());
    auto* loop = FrameLoop::TryCurrent();
    if (need && !_frameSubscription) {
        // Subscribed while something waits, but the loop is kept ticking only while something
        // moves or is due: an item due later wakes the loop at its time.
        if (loop) _frameSubscription = loop->OnFrame([this] { OnFrame(); }, [this] { return NeedsNextFrame(); });
    } else if (!need && _frameSubscription) {
        auto unsubscribe = std::move(_frameSubscription);
        _frameSubscription = nullptr;
        unsubscribe();
    }
    if (!need || !loop) return;
    if (NeedsNextFrame()) {
        loop->Wake();
        return;
    }
    const auto due = _scheduler.NextDueMs();
    if (!due) return;
    // One wake per due time; a later one left from before costs one tick at most.
    if (_wakeAtMs > loop->NowMs() && _wakeAtMs <= *due) return;
    _wakeAtMs = *due;
    Forget(WakeLoopAt(*due), "element wake-up");
}

bool Element::NeedsNextFrame() const {
    if (!_animations.empty()) return true;
    if (!IsAttached()) return false;
    const auto due = _scheduler.NextDueMs();
    auto* loop = FrameLoop::TryCurrent();
    return due && loop && *due <= loop->NowMs();
}


void Element::OnFrame() {
    auto* loop = FrameLoop::TryCurrent();
    if (!loop) return;
    QPointer<Element> self(this);
    const int64_t now = loop->NowMs();
    ResolveStyle();
    std::vector<StyleProp> changed;
    std::vector<StyleProp> finished;
    int elapsed = 0;
    const QSizeF parentSize = Parent() ? Parent()->ContentRect().size() : QSizeF(size());
    for (auto& a : _animations) {
        if (now < a.StartMs) continue;
        const float t = a.DurationMs > 0 ? static_cast<float>(now - a.StartMs) / static_cast<float>(a.DurationMs) : 1.0f;
        const auto ix = Ix(a.Prop);
        if (t >= 1.0f) {
            _display[ix] = a.To;
            finished.push_back(a.Prop);
            elapsed = std::max(elapsed, a.DurationMs);
        } else {
            const float eased = static_cast<float>(QEasingCurve(a.Easing).valueForProgress(t));
            const QSizeF ref = a.Prop == StyleProp::Translate ? _layoutRect.size() : parentSize;
            _display[ix] = BlendStyleValues(a.Prop, a.From, a.To, eased, ref);
        }
        changed.push_back(a.Prop);
    }
    std::erase_if(_animations, [&](const Animation& a) {
        return std::find(finished.begin(), finished.end(), a.Prop) != finished.end();
    });
    if (!changed.empty()) ApplyDisplayed(changed);
    if (!finished.empty()) {
        TransitionEndEvent ev;
        ev.Properties = finished;
        ev.ElapsedMs = elapsed;
        SendEvent(ev);
        if (!self) return;
    }
    if (IsAttached()) {
        _scheduler.Run(now);
        if (!self) return;
    }
    UpdateFrameSubscription();
}

// ---- geometry and layout ----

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

namespace {
QPainterPath RoundedPath(const QRectF& rect, qreal tl, qreal tr, qreal br, qreal bl) {
    QPainterPath path;
    if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal maxR = std::min(rect.width(), rect.height()) / 2;
    auto r = [maxR](qreal v) { return std::clamp(v, 0.0, std::max(0.0, maxR)); };
    path.moveTo(rect.left() + r(tl), rect.top());
    path.lineTo(rect.right() - r(tr), rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r(tr), rect.top(), 2 * r(tr), 2 * r(tr)), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r(br));
    path.arcTo(QRectF(rect.right() - 2 * r(br), rect.bottom() - 2 * r(br), 2 * r(br), 2 * r(br)), 0, -90);
    path.lineTo(rect.left() + r(bl), rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r(bl), 2 * r(bl), 2 * r(bl)), 270, -90);
    path.lineTo(rect.left(), rect.top() + r(tl));
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r(tl), 2 * r(tl)), 180, -90);
    path.closeSubpath();
    return path;
}
}  // namespace

QPainterPath Element::BoxPath(const QRectF& rect) const {
    return RoundedPath(rect, DisplayedAs<float>(StyleProp::BorderTopLeftRadius, 0),
                       DisplayedAs<float>(StyleProp::BorderTopRightRadius, 0),
                       DisplayedAs<float>(StyleProp::BorderBottomRightRadius, 0),
                       DisplayedAs<float>(StyleProp::BorderBottomLeftRadius, 0));
}

QPainterPath Element::PaddingPath() const {
    // The border's inner edge: each radius less the thicker adjoining border.
    const float l = DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), t = DisplayedAs<float>(StyleProp::BorderTopWidth, 0);
    const float r = DisplayedAs<float>(StyleProp::BorderRightWidth, 0), b = DisplayedAs<float>(StyleProp::BorderBottomWidth, 0);
    auto inner = [&](StyleProp corner, float a, float c) {
        return std::max(0.0f, DisplayedAs<float>(corner, 0) - std::max(a, c));
    };
    return RoundedPath(PaddingBox(), inner(StyleProp::BorderTopLeftRadius, t, l), inner(StyleProp::BorderTopRightRadius, t, r),
                       inner(StyleProp::BorderBottomRightRadius, b, r), inner(StyleProp::BorderBottomLeftRadius, b, l));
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

// ---- painting ----

void Element::SetPaintCallback(std::function<void(Painter2D&)> paint) {
    _paint = std::move(paint);
    update();
}

void Element::PaintContent(QPainter&, const QRectF&) {}

void Element::PaintStyledBox(QPainter& painter, const QStyleOption& option, bool) {
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void Element::MarkDirtyRepaint(const QRectF& part) {
    const Scale scale = DisplayedAs<Scale>(StyleProp::Scale, Scale{});
    if (DisplayedAs<float>(StyleProp::Rotate, 0) != 0 || scale.X != 1 || scale.Y != 1) {
        update();
        return;
    }
    // One pixel more on every side: a shape's antialiasing reaches into the pixels its edge cuts.
    const QRect r = part.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(rect());
    if (r.isEmpty() || !isVisible()) return;
    if (_panel && _panel != this && _panel->isAncestorOf(this)) {
        _panel->AddDirtyPart(QRect(mapTo(_panel, r.topLeft()), r.size()));
    } else {
        update(r);
    }
}

void Element::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    PaintBox(p);
}

void Element::PaintBox(QPainter& p) {
    const float rotation = DisplayedAs<float>(StyleProp::Rotate, 0);
    const Scale scale = DisplayedAs<Scale>(StyleProp::Scale, Scale{});
    if (rotation != 0 || scale.X != 1 || scale.Y != 1) {
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.rotate(rotation);
        p.scale(scale.X, scale.Y);
        p.translate(-c);
    }
    bool clippedToParent = false;
    if (Element* parent = Parent();
        parent && parent->DisplayedEnum(StyleProp::Overflow, 0) == static_cast<int>(Overflow::Hidden)) {
        const QPointF offset = QPointF(mapTo(parent, QPoint(0, 0)));
        p.setClipPath(parent->BoxPath(QRectF(parent->rect())).translated(-offset), Qt::IntersectClip);
        clippedToParent = true;
    }
    QStyleOption opt;
    opt.initFrom(this);
    PaintStyledBox(p, opt, clippedToParent);
    const QColor bg = DisplayedAs<QColor>(StyleProp::BackgroundColor, QColor());
    if (bg.isValid() && bg.alpha() > 0) p.fillPath(PaddingPath(), bg);
    if (auto image = DisplayedAs<TexturePtr>(StyleProp::BackgroundImage, nullptr)) {
        // Fitted into the content box: padding insets an icon inside a larger touch target.
        image->Draw(p, ContentRect(), DisplayedAs<QColor>(StyleProp::BackgroundImageTint, QColor()));
    }
    PaintContent(p, ContentRect());
    if (_paint) {
        Painter2D painter(p);
        _paint(painter);
    }
}

}  // namespace platform::ui
