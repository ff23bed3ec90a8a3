// Style: default values, inline styles, the sheets' values, class lists and their re-polish, and
// the resolution of what an element shows (transitions start in element_transitions.cpp).
#include <QGraphicsOpacityEffect>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/frame_loop.h"
#include "platform/qt/element.h"
#include "platform/qt/element_internal.h"
#include "platform/qt/panel.h"

namespace platform::ui {

using element_internal::Ix;

namespace {

// Polishes the Qt widgets an element hosts (a scroll area, a line edit) down to the next elements,
// and calls fn for those.
void PolishHostedWidgets(QWidget* w, const std::function<void(Element*)>& fn) {
    // Works on a copy of the list, because polishing can add or remove children while the loop
    // runs.
    const auto kids = w->children();
    for (QObject* o : kids) {
        auto* cw = qobject_cast<QWidget*>(o);
        if (!cw) continue;
        // The walk stops at an element and leaves what lies below it to fn: PolishTreeNow()
        // recurses there, PolishIfPending() does nothing.
        if (auto* e = qobject_cast<Element*>(cw)) {
            fn(e);
            continue;
        }
        // Qt does not match sheet rules again by itself when a property used in a selector
        // changes; the unpolish and polish pair forces it.
        cw->style()->unpolish(cw);
        cw->style()->polish(cw);
        cw->update();
        PolishHostedWidgets(cw, fn);
    }
}

// In a panel, or on screen without one: what shows must follow at once.
bool PolishesAtOnce(const Element& e) { return e.IsAttached() || e.isVisible(); }

}  // namespace

// Indexed by StyleProp, so the order has to follow the enum exactly. A new property needs its
// entry at the same place: a swapped pair would feed one property's text to the other, and an
// entry missing at the end would leave a null member pointer.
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

// The stored type matters as much as the value, since readers ask the variant for one type and
// otherwise take their fallback. Enums are kept as int and plain numbers as float: a 0 instead of
// 0.0f would be missed by a reader asking for float.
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
        // An invalid QColor stands for "no colour"; painting and ApplyDisplayed() test for it with
        // isValid().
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
    // Writing the value already held ends here, so repeated setters cost no resolve.
    if (slot == value) return;
    slot = std::move(value);
    // Resolves the values without forcing a pending polish; when one is pending, it resolves again
    // once it runs.
    _owner.ResolveValues();
}

void InlineStyle::Clear(StyleProp prop) {
    auto& slot = _values[Ix(prop)];
    // monostate marks a slot as unset, which lets the sheet's value or the default through in
    // TargetValue().
    if (std::holds_alternative<std::monostate>(slot)) return;
    slot = std::monostate{};
    if (prop == StyleProp::Color || prop == StyleProp::FontSize) {
        // Give the font and palette back to the sheets.
        _owner.setPalette(QPalette());
        // ApplyDisplayed() wrote the inline colour and size into the widget's own palette and
        // font, so dropping the slot alone would leave them there. The repolish lets the sheets
        // set both again, and resolves the values as part of it.
        _owner.setFont(QFont());
        _owner.RepolishSelfWhenNeeded();
        return;
    }
    _owner.ResolveValues();
}

// Fills all four slots before a single resolve, so a transition on the corners starts from one
// common change.
void InlineStyle::SetBorderRadius(float topLeft, float topRight, float bottomRight, float bottomLeft) {
    _values[Ix(StyleProp::BorderTopLeftRadius)] = topLeft;
    _values[Ix(StyleProp::BorderTopRightRadius)] = topRight;
    _values[Ix(StyleProp::BorderBottomRightRadius)] = bottomRight;
    _values[Ix(StyleProp::BorderBottomLeftRadius)] = bottomLeft;
    _owner.ResolveValues();
}

// Spreads the specs over four parallel lists, the form in which sheets supply them: specs of 200
// and 300 ms give durations {200, 300}, and index i describes the same transition in each list.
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
    // An empty specs list stores empty lists, not unset slots, and so still hides the sheet's
    // transitions. All four are written before the resolve, or old and new lists would be
    // combined.
    _values[Ix(StyleProp::TransitionProperty)] = props;
    _values[Ix(StyleProp::TransitionDuration)] = durations;
    _values[Ix(StyleProp::TransitionTimingFunction)] = easings;
    _values[Ix(StyleProp::TransitionDelay)] = delays;
    _owner.ResolveValues();
}

namespace {
// Empty both when the slot is unset and when it holds another type.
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
    // Enums are stored as int in the variant; asking for Display itself would not match.
    auto v = InlineAs<int>(Get(StyleProp::Display));
    if (!v) return std::nullopt;
    return static_cast<Display>(*v);
}
std::optional<QColor> InlineStyle::BackgroundColor() const { return InlineAs<QColor>(Get(StyleProp::BackgroundColor)); }
std::optional<float> InlineStyle::FontSize() const { return InlineAs<float>(Get(StyleProp::FontSize)); }
TexturePtr InlineStyle::BackgroundImage() const {
    auto v = InlineAs<TexturePtr>(Get(StyleProp::BackgroundImage));
    // Null means either that no image is set inline or that a null one is.
    return v ? *v : nullptr;
}

// ---- ResolvedStyle ----

const StyleValue& ResolvedStyle::Value(StyleProp prop) const {
    // Reading may polish and resolve, which writes to the element, hence the cast. The returned
    // reference points into the element's displayed values and changes with later resolves.
    const_cast<Element&>(_e).ResolveStyle();
    return _e._display[Ix(prop)];
}
namespace {
// Returns the fallback when the slot is unset or holds a different type.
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
    // Read from the palette rather than the displayed values, as that is where a sheet's colour
    // arrives with the polish and where ApplyDisplayed() puts the resolved one.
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
    // Brings a pending layout up to date first. Without a panel the last rect is returned as it
    // is.
    if (auto* p = _e.GetPanel()) p->LayoutNow();
    return static_cast<float>(_e._layoutRect.width());
}
float ResolvedStyle::LayoutHeight() const {
    if (auto* p = _e.GetPanel()) p->LayoutNow();
    return static_cast<float>(_e._layoutRect.height());
}

QRectF ResolvedStyle::ContentBox() const {
    if (auto* p = _e.GetPanel()) p->LayoutNow();
    // The content box depends on borders and padding, so their polish must be done before it is
    // computed.
    _e.PolishIfPending();
    return _e.ContentRect();
}

void Element::AddToClassList(const QString& cls) {
    // An empty or repeated class changes nothing and spares the repolish. RemoveFromClassList()
    // does likewise for a class that is not there.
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
    // Sheet selectors match against this property; the classes are joined with spaces, as in "card
    // active". The whole tree is repolished because rules for descendants can depend on a class up
    // here.
    setProperty("class", _classes.join(' '));
    RepolishTree();
}

void Element::AddStyleSheet(StyleSheetPtr sheet) {
    if (!sheet) return;
    // Sheets are compared by pointer: adding the same one twice has no effect, but two sheets with
    // equal text both count.
    if (std::find(_sheets.begin(), _sheets.end(), sheet) != _sheets.end()) return;
    _sheets.push_back(std::move(sheet));
    // The Qt sheet has to be in place before the repolish reads its values.
    ApplyOwnStyleSheets();
    RepolishTree();
}

void Element::ApplyOwnStyleSheets() {
    QString qss;
    if (_overlay && _logicalParent && parentWidget() != _logicalParent) {
        // Out of its parents' widget tree: their sheets come along.
        std::vector<Element*> chain;
        // Collected from the nearest parent outwards and stopping at the panel, whose own sheets
        // are not copied.
        for (Element* e = _logicalParent; e && e != _panel; e = e->Parent()) chain.push_back(e);
        // Written from the outermost inwards, since among equally specific rules the later one
        // wins. For an overlay in B inside A the chain is B, A and the text is A's sheets, B's,
        // then its own.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            for (const auto& s : (*it)->_sheets) qss += s->Qss() + "\n";
        }
    }
    for (const auto& s : _sheets) qss += s->Qss() + "\n";
    // setStyleSheet() makes Qt restyle the widget and all below it, so it is called just for a
    // changed text; RepolishSelf() comes through here on every polish of an overlay.
    if (qss != styleSheet()) setStyleSheet(qss);
}

void Element::RemoveStyleSheet(const StyleSheetPtr& sheet) {
    auto it = std::find(_sheets.begin(), _sheets.end(), sheet);
    if (it == _sheets.end()) return;
    _sheets.erase(it);
    ApplyOwnStyleSheets();
    RepolishTree();
}

// Elements neither in a panel nor visible are just marked, so a series of class and sheet changes
// while a tree is being built ends in one polish when a value is first read.
void Element::RepolishTree() {
    if (PolishesAtOnce(*this)) {
        PolishTreeNow();
    } else {
        MarkPolishPending();
    }
}

void Element::PolishTreeNow() {
    // The element goes before those below it, so that they are polished under an up-to-date
    // parent.
    RepolishSelf();
    PolishHostedWidgets(this, [](Element* e) { e->PolishTreeNow(); });
}

void Element::RepolishSelfWhenNeeded() {
    if (PolishesAtOnce(*this)) {
        RepolishSelf();
    } else {
        // The subtree too: a marked element's descendants are always marked.
        MarkPolishPending();
    }
}

void Element::MarkPolishPending() {
    if (_polishPending) return;  // and so is everything below it
    // Stopping early at a marked element works because flags are cleared from the top down.
    // Clearing a child's flag under a marked parent would make a later mark from above miss that
    // child.
    _polishPending = true;
    element_internal::ForEachElementBelow(this, [](Element* e) { e->MarkPolishPending(); });
}

// Polishes this element and its marked ancestors, and leaves marked siblings and descendants for
// later. Code that reads displayed values calls it first, const methods included, hence the cast
// below.
void Element::PolishIfPending() const {
    if (!_polishPending) return;
    std::vector<QPointer<Element>> marked;
    marked.emplace_back(const_cast<Element*>(this));
    // Goes all the way up, past plain widgets and unmarked elements, rather than stopping at the
    // first one without a mark.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* e = qobject_cast<Element*>(w); e && e->_polishPending) marked.emplace_back(e);
    }
    // Outermost first: with C inside B inside A the list is C, B, A and the polish runs A, B, C.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        Element* e = *it;
        // Polishing can run other code: the QPointer is null if the element was deleted meanwhile,
        // and the flag is clear if it has already been polished.
        if (!e || !e->_polishPending) continue;
        e->RepolishSelf();
        // Its hosted Qt widgets with it; the elements below wait until they are read.
        PolishHostedWidgets(e, [](Element*) {});
    }
}

void Element::RepolishSelf() {
    // Cleared first, so that style reads during the steps below do not start the same polish
    // again.
    _polishPending = false;
    if (_overlay) ApplyOwnStyleSheets();
    // A polish writes the members that a matching rule names and leaves the others alone. Without
    // clearing, the value of a rule that no longer matches would stay.
    for (auto member : SHEET_MEMBERS) (this->*member).clear();
    _aoCustomProperties.clear();
    style()->unpolish(this);
    style()->polish(this);
    // After the polish, because it reads the members just filled. The custom properties follow, so
    // their event finds the regular values resolved.
    ResolveValues();
    CommitCustomStyles();
    // The polish resets font and palette to the sheets' ones; inline values win.
    if (_inline.Has(StyleProp::Color) || _inline.Has(StyleProp::FontSize)) ApplyDisplayed({StyleProp::Color});
    // Done whether or not a value changed, because the polish may also have altered the font and
    // with it the measure.
    InvalidateLayout();
    update();
}

std::optional<QString> Element::CustomStyle(const QString& name) const {
    PolishIfPending();
    auto it = _customStyles.find(name);
    if (it == _customStyles.end()) return std::nullopt;
    return it->second;
}

void Element::CommitCustomStyles() {
    // Compares the raw text, so a polish that leaves the custom properties as they were sends no
    // event.
    if (_aoCustomProperties == _customCommitted) return;
    _customCommitted = _aoCustomProperties;
    _customStyles.clear();
    // The text "gap=4;name=a=b" gives gap as "4" and name as "a=b", since each entry splits at its
    // first equals sign. Entries without a name or without the sign are skipped, and a repeated
    // name keeps its last value.
    for (const QString& entry : _aoCustomProperties.split(';', Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0) _customStyles[entry.left(eq)] = entry.mid(eq + 1);
    }
    // Sent once the map is complete, and also when the last custom property has gone, with the map
    // then empty.
    CustomStyleResolvedEvent event;
    SendEvent(event);
}

void Element::CommitSheetValues() {
    for (int i = 0; i < STYLE_PROP_COUNT; ++i) {
        const auto ix = static_cast<size_t>(i);
        const QString& raw = this->*SHEET_MEMBERS[ix];
        // The raw text last seen is kept beside the parsed value, so just the properties whose
        // text changed are parsed again.
        if (raw == _sheetCommitted[ix]) continue;
        _sheetCommitted[ix] = raw;
        if (raw.isEmpty()) {
            _sheetValues[ix] = std::monostate{};
            continue;
        }
        auto parsed = ParseStyleValue(static_cast<StyleProp>(i), raw);
        // Text that cannot be parsed counts as unset and the default applies. Its raw form is
        // already remembered, so it is not tried again on each resolve.
        _sheetValues[ix] = parsed ? *parsed : StyleValue{};
    }
}

// Inline values win over the sheets' and those over the default. With 10 inline and 20 from a
// sheet the target is 10; once the inline value is cleared it is 20.
StyleValue Element::TargetValue(StyleProp prop) const {
    const auto ix = Ix(prop);
    if (!std::holds_alternative<std::monostate>(_inline.Get(prop))) return _inline.Get(prop);
    if (!std::holds_alternative<std::monostate>(_sheetValues[ix])) return _sheetValues[ix];
    return DefaultValue(prop);
}

void Element::ResolveStyle() {
    if (_polishPending) {
        PolishIfPending();  // which resolves
        return;
    }
    ResolveValues();
}

void Element::ResolveValues() {
    // Starting a transition can lead back here through a style read. The inner call returns and
    // leaves the work to the outer one.
    if (_resolving) return;
    _resolving = true;
    CommitSheetValues();
    if (!_initialised) {
        _initialised = true;
        // Written to both arrays, so that an element's default alignment is not taken for a change
        // on the first resolve.
        _display[Ix(StyleProp::TextAlign)] = DefaultStyleValue(StyleProp::TextAlign, DefaultTextAlign());
        _target[Ix(StyleProp::TextAlign)] = _display[Ix(StyleProp::TextAlign)];
    }

    // Transitions first: a change that arrives together with its transition animates.
    for (auto p : {StyleProp::TransitionProperty, StyleProp::TransitionDuration, StyleProp::TransitionTimingFunction,
                   StyleProp::TransitionDelay}) {
        // The transition properties take their new value at once and never animate themselves.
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
    // The first resolve in a panel jumps to its values instead of animating from the defaults;
    // _styledWhileAttached is set after the loop below and so allows transitions from the next
    // resolve on.
    const bool canAnimate = IsAttached() && _styledWhileAttached && loop != nullptr;
    std::vector<StyleProp> changed;
    for (int i = 0; i < STYLE_PROP_COUNT; ++i) {
        const auto prop = static_cast<StyleProp>(i);
        // Skips the four transition properties handled above, which relies on their standing last
        // in StyleProp.
        if (prop >= StyleProp::TransitionProperty) continue;
        const auto ix = static_cast<size_t>(i);
        StyleValue target = TargetValue(prop);
        // Compared with the previous target, not with what is displayed: an opacity on its way
        // from 0 to 1 may show 0.4, and another resolve with target 1 must not start the
        // transition over.
        if (target == _target[ix]) continue;
        _target[ix] = target;
        // When a transition takes the property over, its displayed value is not set here and it is
        // not reported as changed.
        if (StartTransition(prop, canAnimate)) continue;
        if (!(target == _display[ix])) {
            _display[ix] = target;
            changed.push_back(prop);
        }
    }
    if (IsAttached()) _styledWhileAttached = true;
    // Released before the values are applied: setting the font, palette or visibility can call
    // back into the element, and those calls must be able to resolve.
    _resolving = false;
    if (!changed.empty()) ApplyDisplayed(changed);
    UpdateFrameSubscription();
    OnStyleResolved();
}

// Collects what the changed properties require and does it once at the end, so ten changed lengths
// cost one layout request.
void Element::ApplyDisplayed(const std::vector<StyleProp>& changed) {
    bool layout = false;
    bool repaint = false;
    bool fontOrPalette = false;
    for (auto p : changed) {
        switch (p) {
            case StyleProp::Opacity: ApplyOpacity(DisplayedAs<float>(p, 1.0f)); break;
            // Moves the widget without a layout pass, which keeps an animated translation cheap.
            case StyleProp::Translate: ApplyGeometry(); break;
            case StyleProp::Display:
                // A widget without a parent would open as a window of its own when shown.
                if (parentWidget()) ShowAsDisplayed();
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
        // Colour and font size are both applied whichever of them changed; RepolishSelf() relies
        // on this when it names Color alone.
        if (auto c = DisplayedAs<QColor>(StyleProp::Color, QColor()); c.isValid()) {
            QPalette pal = palette();
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, c);
            setPalette(pal);
        }
        if (float size = DisplayedAs<float>(StyleProp::FontSize, 0.0f); size > 0) {
            QFont f = font();
            // Qt requires a pixel size above zero, so 0.3, which rounds to 0, becomes 1. A size of
            // 0 means unset and leaves the font alone.
            f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
            setFont(f);
        }
    }
    if (layout) InvalidateLayout();
    if (layout || repaint || fontOrPalette) update();
}

void Element::ApplyOpacity(float opacity) {
    // A graphics effect makes Qt render the widget and its children off screen first, so it is
    // removed once the element is practically opaque.
    if (opacity >= 0.999f) {
        if (_opacityEffect) {
            setGraphicsEffect(nullptr);  // deletes the effect
            _opacityEffect = nullptr;
        }
        return;
    }
    // One effect is kept and adjusted while the opacity animates. The widget owns it after
    // setGraphicsEffect(), so the pointer has to be reset wherever the effect is removed.
    if (!_opacityEffect) {
        _opacityEffect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(_opacityEffect);
    }
    _opacityEffect->setOpacity(std::max(0.0f, opacity));
}

}  // namespace platform::ui
