#pragma once
// The element layer: a retained UI tree over Qt Widgets.
//
// Every element is a QWidget with a name (the object name, `#name` in sheets), a class list (the
// dynamic property "class", matched by `[class~="x"]`; every change re-reads the sheets for the
// element and its subtree), style sheets attached per element (they apply to the element and its
// descendants, as Qt's widget style sheets do), inline styles that win over the sheets, and
// transitions of the animatable properties that run on the frame clock and end with a
// TransitionEndEvent. Layout is a small flexbox: column by default, sizes in px, % or auto (the
// pass itself, free of widgets, is platform/core/flex_layout.h).
//
// An element is attached while it is in the tree of a Panel (the root of a UI document); its
// scheduler and its transitions run only then. A change of a style value while the element is
// attached and has been styled once starts the transition the sheets declare for it; any other
// change applies at once.
//
// Reading the sheets (Qt's polish) is the costly part of a change. Attached or on screen, it
// happens at once. Out of a panel and out of sight, where trees are built and taken apart, a
// change only marks the subtree: it is read once when it is attached (before the attach events,
// whose handlers see the sheets' values), and, for one element and its ancestors, whenever a
// value drawn from the sheets is read before then (resolved styles, custom styles, measure,
// paint, show).
//
// Ownership follows Qt: a parent deletes its children. RemoveFromHierarchy() takes an element out
// and leaves it to the caller; Clear() deletes the children.
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QStyleOption>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include "platform/core/event.h"
#include "platform/qt/element_scheduler.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/style_types.h"
#include "platform/qt/ui_events.h"

class QGraphicsOpacityEffect;

namespace platform::ui {

class Element;
class Panel;
class Painter2D;

// Default values of the style properties (before sheets and inline styles).
StyleValue DefaultStyleValue(StyleProp prop, TextAlign defaultAlign);

enum class PickingMode { Position, Ignore };
enum class TrickleDown { No, Yes };

// Inline styles of one element. Setting a value re-resolves the element's style at once.
class InlineStyle {
public:
    explicit InlineStyle(Element& owner) : _owner(owner) {}

    void Set(StyleProp prop, StyleValue value);
    void Clear(StyleProp prop);
    const StyleValue& Get(StyleProp prop) const { return _values[static_cast<size_t>(prop)]; }
    bool Has(StyleProp prop) const { return !std::holds_alternative<std::monostate>(Get(prop)); }

    void SetWidth(Length v) { Set(StyleProp::Width, v); }
    void SetHeight(Length v) { Set(StyleProp::Height, v); }
    void SetLeft(Length v) { Set(StyleProp::Left, v); }
    void SetTop(Length v) { Set(StyleProp::Top, v); }
    void SetRight(Length v) { Set(StyleProp::Right, v); }
    void SetBottom(Length v) { Set(StyleProp::Bottom, v); }
    void SetPosition(Position v) { Set(StyleProp::Position, static_cast<int>(v)); }
    void SetDisplay(Display v) { Set(StyleProp::Display, static_cast<int>(v)); }
    void SetFlexDirection(FlexDirection v) { Set(StyleProp::FlexDirection, static_cast<int>(v)); }
    void SetJustifyContent(Justify v) { Set(StyleProp::JustifyContent, static_cast<int>(v)); }
    void SetAlignItems(Align v) { Set(StyleProp::AlignItems, static_cast<int>(v)); }
    void SetFlexGrow(float v) { Set(StyleProp::FlexGrow, v); }
    void SetMarginLeft(Length v) { Set(StyleProp::MarginLeft, v); }
    void SetMarginRight(Length v) { Set(StyleProp::MarginRight, v); }
    void SetMarginTop(Length v) { Set(StyleProp::MarginTop, v); }
    void SetMarginBottom(Length v) { Set(StyleProp::MarginBottom, v); }
    void SetPaddingLeft(Length v) { Set(StyleProp::PaddingLeft, v); }
    void SetPaddingRight(Length v) { Set(StyleProp::PaddingRight, v); }
    void SetPaddingTop(Length v) { Set(StyleProp::PaddingTop, v); }
    void SetPaddingBottom(Length v) { Set(StyleProp::PaddingBottom, v); }
    void SetOpacity(float v) { Set(StyleProp::Opacity, v); }
    void SetTranslate(Translate v) { Set(StyleProp::Translate, v); }
    void SetRotate(float degrees) { Set(StyleProp::Rotate, degrees); }
    void SetScale(Scale v) { Set(StyleProp::Scale, v); }
    void SetBackgroundColor(QColor v) { Set(StyleProp::BackgroundColor, v); }
    void SetColor(QColor v) { Set(StyleProp::Color, v); }
    void SetBackgroundImage(TexturePtr v) { Set(StyleProp::BackgroundImage, std::move(v)); }
    void SetFontSize(float px) { Set(StyleProp::FontSize, px); }
    void SetWhiteSpace(WhiteSpace v) { Set(StyleProp::WhiteSpace, static_cast<int>(v)); }
    void SetOverflow(Overflow v) { Set(StyleProp::Overflow, static_cast<int>(v)); }
    void SetTextAlign(TextAlign v) { Set(StyleProp::TextAlign, static_cast<int>(v)); }
    void SetBorderRadius(float topLeft, float topRight, float bottomRight, float bottomLeft);
    // One transition per property, like `transition: translate 0.2s`.
    void SetTransitions(const std::vector<TransitionSpec>& specs);

    std::optional<float> Rotate() const;
    std::optional<Scale> GetScale() const;
    std::optional<Translate> GetTranslate() const;
    std::optional<float> Opacity() const;
    std::optional<Length> Width() const;
    std::optional<Length> Height() const;
    std::optional<Length> Left() const;
    std::optional<Length> Top() const;
    std::optional<Length> MarginLeft() const;
    std::optional<Display> GetDisplay() const;
    std::optional<QColor> BackgroundColor() const;
    std::optional<float> FontSize() const;
    TexturePtr BackgroundImage() const;

private:
    Element& _owner;
    std::array<StyleValue, STYLE_PROP_COUNT> _values{};
};

// The values an element shows now (transitions included), and its laid-out box.
class ResolvedStyle {
public:
    explicit ResolvedStyle(const Element& e) : _e(e) {}
    const StyleValue& Value(StyleProp prop) const;
    float Opacity() const;
    float Rotate() const;
    Scale GetScale() const;
    Translate GetTranslate() const;
    Display GetDisplay() const;
    Length Width() const;
    Length Height() const;
    Length Left() const;
    Length Top() const;
    QColor BackgroundColor() const;
    QColor Color() const;
    float BorderWidth(StyleProp side) const;
    float BorderRadius(StyleProp corner) const;
    std::vector<TransitionSpec> Transitions() const;
    // Durations of the declared transitions in ms, in declaration order.
    std::vector<int> TransitionDurationsMs() const;
    // Laid-out size in px (0 before the first layout).
    float LayoutWidth() const;
    float LayoutHeight() const;
    // The box inside borders and padding that the content is drawn in, in the element's own
    // coordinates.
    QRectF ContentBox() const;

private:
    const Element& _e;
};

class Element : public QWidget {
    Q_OBJECT
    // Sheet-side values of our style properties, written by Qt's style engine from the
    // `qproperty-ao…` declarations of translated sheets (see style_sheet.h).
    Q_PROPERTY(QString aoWidth MEMBER _aoWidth)
    Q_PROPERTY(QString aoHeight MEMBER _aoHeight)
    Q_PROPERTY(QString aoMinWidth MEMBER _aoMinWidth)
    Q_PROPERTY(QString aoMinHeight MEMBER _aoMinHeight)
    Q_PROPERTY(QString aoMaxWidth MEMBER _aoMaxWidth)
    Q_PROPERTY(QString aoMaxHeight MEMBER _aoMaxHeight)
    Q_PROPERTY(QString aoLeft MEMBER _aoLeft)
    Q_PROPERTY(QString aoTop MEMBER _aoTop)
    Q_PROPERTY(QString aoRight MEMBER _aoRight)
    Q_PROPERTY(QString aoBottom MEMBER _aoBottom)
    Q_PROPERTY(QString aoPosition MEMBER _aoPosition)
    Q_PROPERTY(QString aoMarginLeft MEMBER _aoMarginLeft)
    Q_PROPERTY(QString aoMarginTop MEMBER _aoMarginTop)
    Q_PROPERTY(QString aoMarginRight MEMBER _aoMarginRight)
    Q_PROPERTY(QString aoMarginBottom MEMBER _aoMarginBottom)
    Q_PROPERTY(QString aoPaddingLeft MEMBER _aoPaddingLeft)
    Q_PROPERTY(QString aoPaddingTop MEMBER _aoPaddingTop)
    Q_PROPERTY(QString aoPaddingRight MEMBER _aoPaddingRight)
    Q_PROPERTY(QString aoPaddingBottom MEMBER _aoPaddingBottom)
    Q_PROPERTY(QString aoDisplay MEMBER _aoDisplay)
    Q_PROPERTY(QString aoFlexDirection MEMBER _aoFlexDirection)
    Q_PROPERTY(QString aoJustifyContent MEMBER _aoJustifyContent)
    Q_PROPERTY(QString aoAlignItems MEMBER _aoAlignItems)
    Q_PROPERTY(QString aoAlignSelf MEMBER _aoAlignSelf)
    Q_PROPERTY(QString aoFlexGrow MEMBER _aoFlexGrow)
    Q_PROPERTY(QString aoFlexShrink MEMBER _aoFlexShrink)
    Q_PROPERTY(QString aoOpacity MEMBER _aoOpacity)
    Q_PROPERTY(QString aoTranslate MEMBER _aoTranslate)
    Q_PROPERTY(QString aoRotate MEMBER _aoRotate)
    Q_PROPERTY(QString aoScale MEMBER _aoScale)
    Q_PROPERTY(QString aoBackgroundColor MEMBER _aoBackgroundColor)
    Q_PROPERTY(QString aoColor MEMBER _aoColor)
    Q_PROPERTY(QString aoBackgroundImage MEMBER _aoBackgroundImage)
    Q_PROPERTY(QString aoBackgroundImageTint MEMBER _aoBackgroundImageTint)
    Q_PROPERTY(QString aoFontSize MEMBER _aoFontSize)
    Q_PROPERTY(QString aoBorderTopLeftRadius MEMBER _aoBorderTopLeftRadius)
    Q_PROPERTY(QString aoBorderTopRightRadius MEMBER _aoBorderTopRightRadius)
    Q_PROPERTY(QString aoBorderBottomRightRadius MEMBER _aoBorderBottomRightRadius)
    Q_PROPERTY(QString aoBorderBottomLeftRadius MEMBER _aoBorderBottomLeftRadius)
    Q_PROPERTY(QString aoBorderLeftWidth MEMBER _aoBorderLeftWidth)
    Q_PROPERTY(QString aoBorderTopWidth MEMBER _aoBorderTopWidth)
    Q_PROPERTY(QString aoBorderRightWidth MEMBER _aoBorderRightWidth)
    Q_PROPERTY(QString aoBorderBottomWidth MEMBER _aoBorderBottomWidth)
    Q_PROPERTY(QString aoTextAlign MEMBER _aoTextAlign)
    Q_PROPERTY(QString aoWhiteSpace MEMBER _aoWhiteSpace)
    Q_PROPERTY(QString aoOverflow MEMBER _aoOverflow)
    Q_PROPERTY(QString aoTransitionProperty MEMBER _aoTransitionProperty)
    Q_PROPERTY(QString aoTransitionDuration MEMBER _aoTransitionDuration)
    Q_PROPERTY(QString aoTransitionTimingFunction MEMBER _aoTransitionTimingFunction)
    Q_PROPERTY(QString aoTransitionDelay MEMBER _aoTransitionDelay)
    Q_PROPERTY(QString aoCustomProperties MEMBER _aoCustomProperties)

public:
    Element();
    ~Element() override;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Name (object name; `#name` in sheets).
    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    // The member path a markup binding shows in this element ("binding-path"; empty: none).
    const QString& BindingPath() const { return _bindingPath; }
    void SetBindingPath(const QString& path) { _bindingPath = path; }

    // Class list.
    void AddToClassList(const QString& cls);
    void RemoveFromClassList(const QString& cls);
    bool ClassListContains(const QString& cls) const { return _classes.contains(cls); }
    void EnableInClassList(const QString& cls, bool enable);
    void ToggleInClassList(const QString& cls);
    void ClearClassList();
    const QStringList& GetClasses() const { return _classes; }

    // Style sheets attached to this element (they style it and its descendants).
    void AddStyleSheet(StyleSheetPtr sheet);
    void RemoveStyleSheet(const StyleSheetPtr& sheet);
    const std::vector<StyleSheetPtr>& StyleSheets() const { return _sheets; }

    InlineStyle& Style() { return _inline; }
    const InlineStyle& Style() const { return _inline; }
    ResolvedStyle Resolved() const { return ResolvedStyle(*this); }

    // Hierarchy. Add/Insert go through the content container (ScrollView's content, for one);
    // the Hierarchy* forms use this element's own child list.
    void Add(Element* child);
    void Insert(int index, Element* child);
    void HierarchyAdd(Element* child);
    void HierarchyInsert(int index, Element* child);
    // Takes the child out (the caller owns it afterwards).
    void Remove(Element* child);
    void RemoveFromHierarchy();
    // Deletes the content container's children.
    void Clear();
    int ChildCount() const;
    Element* ChildAt(int index) const;
    std::vector<Element*> Children() const;
    const std::vector<Element*>& HierarchyChildren() const { return _children; }
    int IndexOf(const Element* child) const;
    Element* Parent() const;
    virtual Element* ContentContainer() { return this; }

    // Queries over this element and its descendants, in tree order.
    template <class T = Element>
    T* Q(const QString& name = {}, const QString& cls = {}) {
        T* found = nullptr;
        Walk([&](Element* e) {
            if (found) return false;
            if (auto* t = dynamic_cast<T*>(e); t && Matches(e, name, cls)) {
                found = t;
                return false;
            }
            return true;
        });
        return found;
    }
    template <class T = Element>
    std::vector<T*> QueryAll(const QString& name = {}, const QString& cls = {}) {
        std::vector<T*> out;
        Walk([&](Element* e) {
            if (auto* t = dynamic_cast<T*>(e); t && Matches(e, name, cls)) out.push_back(t);
            return true;
        });
        return out;
    }

    // A custom style property of the sheets ("--sine-graph-axis-color"), as written there.
    std::optional<QString> CustomStyle(const QString& name) const;

    // Events.
    template <class E>
    Unsubscribe RegisterCallback(std::function<void(E&)> handler, TrickleDown trickle = TrickleDown::No) {
        return AddListener(std::type_index(typeid(E)), trickle == TrickleDown::Yes,
                           [handler = std::move(handler)](EventBase& e) { handler(static_cast<E&>(e)); });
    }
    // Dispatches an event with this element as its target.
    void SendEvent(EventBase& event);
    // Whether this element itself has a handler of the event (for tools that look for what
    // takes a press).
    template <class E>
    bool HasCallback(TrickleDown trickle = TrickleDown::No) const {
        return HasListener(std::type_index(typeid(E)), trickle == TrickleDown::Yes);
    }

    // Ignore: the element itself takes no press (it goes to what lies beneath), its children
    // still take theirs.
    void SetPickingMode(PickingMode mode);
    PickingMode GetPickingMode() const { return _picking; }
    // The widget a press at a point of the window goes to: the topmost there, passing over the
    // bare areas of elements that ignore picking. Null: the window itself.
    static QWidget* PressTargetAt(QWidget* window, QPoint windowPos);
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool EnabledSelf() const { return !testAttribute(Qt::WA_ForceDisabled); }
    bool EnabledInHierarchy() const { return isEnabled(); }

    ElementScheduler& Schedule() { return _scheduler; }

    Panel* GetPanel() const { return _panel; }
    bool IsAttached() const { return _panel != nullptr; }

    // Box relative to the parent element, as laid out (without translation).
    QRectF LayoutRect() const { return _layoutRect; }
    // Box in panel coordinates, translation included.
    QRectF WorldBound() const;
    QPointF WorldToLocal(QPointF world) const;

    // Painting: the callback draws into the element's box after its background.
    void SetPaintCallback(std::function<void(Painter2D&)> paint);
    bool HasPaintCallback() const { return static_cast<bool>(_paint); }
    void MarkDirtyRepaint() { update(); }
    // Repaints only this part of the box (element coordinates, antialiased edges included): what
    // lies under and over the rest of the box is not drawn again. A turned or scaled element
    // repaints its whole box.
    void MarkDirtyRepaint(const QRectF& part);

    // Re-reads the sheets for this element and its subtree (done on every class or tree change);
    // out of a panel and out of sight, marks them to be read when needed.
    void RepolishTree();
    // Brings the style up to date with the sheets and inline values.
    void ResolveStyle();

    // Layout (run by the panel).
    void InvalidateLayout();
    QSizeF Measure(QSizeF available);
    void SetLayoutRect(const QRectF& rect);
    virtual void LayoutChildren();
    QSize sizeHint() const override;
    // The widget host places this element (a scroll area's content): layout only sizes it.
    void SetHostPositioned(bool hosted) { _hostPositioned = hosted; }
    // Draws the element in its panel's top layer, so that it may reach beyond its parent's box
    // (a drop-down under a field; Qt clips a child widget to its parent). It keeps its place among
    // its parent's children for layout, queries and events, and its parents' sheets still apply
    // to it; only selectors that name its parents' classes no longer reach it. Set before adding.
    void SetRendersInOverlay(bool overlay) { _overlay = overlay; }
    bool RendersInOverlay() const { return _overlay; }

protected:
    friend class InlineStyle;
    friend class ResolvedStyle;
    friend class Panel;

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    // Intrinsic size of the content (text, picture) for the given inner width.
    virtual QSizeF MeasureContent(float availableWidth, float availableHeight);
    // Draws the content inside the padding box.
    virtual void PaintContent(QPainter& painter, const QRectF& contentRect);
    // Draws what the style sheets give the box (borders, backgrounds); clippedToParent tells
    // that the painter is clipped to an ancestor's rounded outline as well.
    virtual void PaintStyledBox(QPainter& painter, const QStyleOption& option, bool clippedToParent);
    virtual TextAlign DefaultTextAlign() const { return TextAlign::UpperLeft; }
    // The value of a property that neither the sheets nor inline styles set.
    virtual StyleValue DefaultValue(StyleProp prop) const { return DefaultStyleValue(prop, DefaultTextAlign()); }
    virtual void OnStyleResolved() {}
    // Called after the element moved to another panel (or none).
    virtual void OnPanelChanged() {}
    // Registers a child widget that this element created inside a non-element host (a scroll
    // area's viewport, for one) as one of its hierarchy children.
    void AdoptHostedChild(Element* child);

    QRectF ContentRect() const;
    QRectF PaddingBox() const;
    float PaddingPx(StyleProp side) const;
    float MarginPx(StyleProp side) const;
    const StyleValue& Displayed(StyleProp prop) const { return _display[static_cast<size_t>(prop)]; }
    template <class T>
    T DisplayedAs(StyleProp prop, T fallback) const {
        if (auto* v = std::get_if<T>(&Displayed(prop))) return *v;
        return fallback;
    }
    int DisplayedEnum(StyleProp prop, int fallback) const { return DisplayedAs<int>(prop, fallback); }
    // The rounded outline of the box, for inline backgrounds and clipping.
    QPainterPath BoxPath(const QRectF& rect) const;
    QPainterPath PaddingPath() const;

private:
    // Background, content and the paint callback, under the painter's clip.
    void PaintBox(QPainter& p);
    using ListenerFn = std::function<void(EventBase&)>;
    struct Listener {
        std::type_index Type;
        bool Trickle;
        ListenerFn Fn;
        bool Removed = false;
    };
    struct Animation {
        StyleProp Prop;
        StyleValue From;
        StyleValue To;
        int64_t StartMs;
        int DurationMs;
        QEasingCurve::Type Easing;
    };

    Unsubscribe AddListener(std::type_index type, bool trickle, ListenerFn fn);
    bool HasListener(std::type_index type, bool trickle) const;
    void InvokeListeners(EventBase& e, bool trickle);
    static bool Matches(const Element* e, const QString& name, const QString& cls);
    void Walk(const std::function<bool(Element*)>& visit);
    void ClassesChanged();
    // The sheets read for this element and its subtree now, top down.
    void PolishTreeNow();
    void RepolishSelf();
    // RepolishSelf in a panel; out of one, marks the element only.
    void RepolishSelfWhenNeeded();
    // Marks this element and its subtree to be polished when needed.
    void MarkPolishPending();
    // Polishes this element if it is marked, its marked ancestors first (a polish takes the
    // parent's font and palette).
    void PolishIfPending() const;
    // ResolveStyle from the sheets' last reading, without polishing.
    void ResolveValues();
    void CommitSheetValues();
    void CommitCustomStyles();
    StyleValue TargetValue(StyleProp prop) const;
    const TransitionSpec* FindTransition(StyleProp prop) const;
    // Starts the declared transition of prop towards its new target; false: none applies.
    bool StartTransition(StyleProp prop, bool canAnimate);
    // Every running transition jumps to its end (the element left its panel).
    void EndTransitionsAtOnce();
    void ApplyDisplayed(const std::vector<StyleProp>& changed);
    void ApplyOpacity(float opacity);
    void ApplyGeometry();
    // Shows or hides the element as its display value asks.
    void ShowAsDisplayed();
    void OnHierarchyChanged();
    void SetPanelRecursive(Panel* panel);
    void MarkStyledInPanel();
    void UpdateFrameSubscription();
    bool NeedsNextFrame() const;
    void OnFrame();
    bool HandlePointer(QEvent* e);
    bool ForwardPointer(QMouseEvent* e);
    void ForgetChild(QObject* child);
    void ApplyOwnStyleSheets();
    void PlaceOverlay();
    QPointF TranslatePx() const;
    static void DispatchTo(Element* target, EventBase& event);

    QStringList _classes;
    QString _bindingPath;
    std::vector<StyleSheetPtr> _sheets;
    InlineStyle _inline{*this};
    std::array<StyleValue, STYLE_PROP_COUNT> _sheetValues{};
    std::array<QString, STYLE_PROP_COUNT> _sheetCommitted{};
    std::array<StyleValue, STYLE_PROP_COUNT> _target{};
    std::array<StyleValue, STYLE_PROP_COUNT> _display{};
    std::vector<TransitionSpec> _transitions;
    std::vector<Animation> _animations;
    std::vector<Element*> _children;
    std::shared_ptr<std::vector<std::shared_ptr<Listener>>> _listeners;
    ElementScheduler _scheduler;
    Panel* _panel = nullptr;
    bool _styledWhileAttached = false;
    // The sheets have not been read since the last change out of a panel (never set while
    // attached; a marked element's descendants are all marked too).
    bool _polishPending = false;
    bool _initialised = false;
    PickingMode _picking = PickingMode::Position;
    // Where a press on the bare area of an element that ignores picking went, for the rest of
    // that press (Qt sends the moves and the release to the widget it pressed).
    QPointer<QWidget> _forwardTarget;
    QRectF _layoutRect;
    bool _measureValid = false;
    QSizeF _measureAvailable;
    QSizeF _measured;
    std::function<void(Painter2D&)> _paint;
    QGraphicsOpacityEffect* _opacityEffect = nullptr;
    std::function<void()> _frameSubscription;
    int64_t _wakeAtMs = -1;
    bool _pressed = false;
    bool _resolving = false;
    bool _hostPositioned = false;
    bool _overlay = false;
    QPointer<Element> _logicalParent;

    using SheetMember = QString Element::*;
    static const std::array<SheetMember, STYLE_PROP_COUNT> SHEET_MEMBERS;
    QString _aoWidth;
    QString _aoHeight;
    QString _aoMinWidth;
    QString _aoMinHeight;
    QString _aoMaxWidth;
    QString _aoMaxHeight;
    QString _aoLeft;
    QString _aoTop;
    QString _aoRight;
    QString _aoBottom;
    QString _aoPosition;
    QString _aoMarginLeft;
    QString _aoMarginTop;
    QString _aoMarginRight;
    QString _aoMarginBottom;
    QString _aoPaddingLeft;
    QString _aoPaddingTop;
    QString _aoPaddingRight;
    QString _aoPaddingBottom;
    QString _aoDisplay;
    QString _aoFlexDirection;
    QString _aoJustifyContent;
    QString _aoAlignItems;
    QString _aoAlignSelf;
    QString _aoFlexGrow;
    QString _aoFlexShrink;
    QString _aoOpacity;
    QString _aoTranslate;
    QString _aoRotate;
    QString _aoScale;
    QString _aoBackgroundColor;
    QString _aoColor;
    QString _aoBackgroundImage;
    QString _aoBackgroundImageTint;
    QString _aoFontSize;
    QString _aoBorderTopLeftRadius;
    QString _aoBorderTopRightRadius;
    QString _aoBorderBottomRightRadius;
    QString _aoBorderBottomLeftRadius;
    QString _aoBorderLeftWidth;
    QString _aoBorderTopWidth;
    QString _aoBorderRightWidth;
    QString _aoBorderBottomWidth;
    QString _aoTextAlign;
    QString _aoWhiteSpace;
    QString _aoOverflow;
    QString _aoTransitionProperty;
    QString _aoTransitionDuration;
    QString _aoTransitionTimingFunction;
    QString _aoTransitionDelay;
    QString _aoCustomProperties;
    QString _customCommitted;
    std::map<QString, QString> _customStyles;
};


}  // namespace platform::ui
