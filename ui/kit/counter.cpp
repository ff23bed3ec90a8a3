/*
 * Keeps an integer within a range and shows it between a minus and a plus button, with a list of
 * values to pick from on request. Buttons, list items and bindings go through SetValue, which
 * stores the number, refreshes the controls and then notifies. Range changes go through
 * AfterRangeChange, which settles a waiting value or clamps the current one before the list is
 * rebuilt. The list is open exactly while its container lacks the hidden class, and a handler on
 * the panel closes it on a press elsewhere.
 */
#include "ui/kit/counter.h"

#include "ui/kit/element_tools.h"

#include <algorithm>
#include <cstdlib>

#include "platform/qt/markup.h"
#include "platform/qt/panel.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Element;

namespace {
// Half-open test: the left and top edges count as inside, the right and bottom ones do not. A box
// from 0 with width 10 holds 0 but not 10.
bool Inside(const QRectF& box, QPointF p) {
    return box.left() <= p.x() && p.x() < box.left() + box.width() && box.top() <= p.y() && p.y() < box.top() + box.height();
}

platform::ui::Button* ControlButton(const char* extraClass, const char* sprite, std::function<void()> onClick) {
    auto* b = new platform::ui::Button(std::move(onClick));
    b->AddToClassList(Counter::StyleControls);
    b->AddToClassList(extraClass);
    auto* image = new platform::ui::Image();
    image->SetTexture(platform::ui::Resources::LoadTexture(sprite));
    image->AddToClassList(Counter::StyleControlsIcon);
    // The icon covers part of the button; ignoring picking lets the press reach the button itself.
    image->SetPickingMode(platform::ui::PickingMode::Ignore);
    b->HierarchyAdd(image);
    return b;
}
}  // namespace

// The sign is dropped and 0 becomes 1, so -5 gives 5 and 0 gives 1. The list loop adds the step
// until it passes the maximum and would never end with a step of 0.
int Counter::NormalizeStep(int step) {
    const int s = std::abs(step);
    return s < 2 ? 1 : s;
}

Counter::Counter(std::function<void(int)> onChange, int value, int min, int max, int step, const QString& className,
                 const QString& name, const QString& iconPath, const QString& style) {
    if (auto sheet = platform::ui::StyleSheet::Load(style)) AddStyleSheet(sheet);
    AddToClassList(StyleCounter);
    if (!className.isEmpty()) AddToClassList(className);

    _min = min;
    // A maximum below the minimum is raised to it, because std::clamp needs ordered bounds. Unlike
    // SetValue, the constructor clamps an outlying value at once and keeps nothing pending: 50 in
    // 1..10 starts as 10.
    _max = std::max(min, max);
    _value = std::clamp(value, _min, _max);
    _step = NormalizeStep(step);
    _displayName = name;
    _iconPath = iconPath;
    if (onChange) OnChange.Subscribe(std::move(onChange));

    _icon = new Element();
    _icon->AddToClassList(StyleIcon);
    _valueLabel = new platform::ui::Label(QString::number(_value));
    _valueLabel->AddToClassList(StyleValue);
    _valueLabel->RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent&) { OnValueClick(); });
    _increment = ControlButton(StyleIncrement, "buttons/plus-icon", [this] { SetValue(_value + _step); });
    _decrement = ControlButton(StyleDecrement, "buttons/minus-icon", [this] { SetValue(_value - _step); });

    HierarchyAdd(_decrement);
    HierarchyAdd(_icon);
    HierarchyAdd(_valueLabel);
    HierarchyAdd(_increment);
    // These three write to the label, icon and buttons, so they run after all of them exist. The
    // fields were set directly, so no change is reported during construction.
    ApplyIcon();
    ApplyName();
    Refresh();
}

Counter::Counter() : Counter(nullptr, 1, 1, 10, 1) {}

// The panel's handler captures this counter and must be gone before the counter is.
Counter::~Counter() { UnregisterOutsidePointer(); }

// An outlying value leaves the current one untouched and replaces any value already waiting. A
// value inside the range discards the waiting one, even if it equals the current value, so an
// older request cannot come back after a later range change.
void Counter::SetValue(int v) {
    if (v < _min || v > _max) {
        _pendingValue = v;
        _hasPendingValue = true;
        return;
    }
    _hasPendingValue = false;
    if (v == _value) return;
    const int previous = _value;
    _value = v;
    // The controls are brought up to date first, so that subscribers see a counter that already
    // agrees with its new value.
    Refresh();
    NotifyChange(previous);
}

void Counter::SetValueWithoutNotify(const int& v) {
    _silent = true;
    SetValue(v);
    _silent = false;
}

void Counter::NotifyChange(int previous) {
    if (_silent) return;
    // A subscriber may destroy the counter; the event is sent only if it still exists.
    QPointer<Counter> self(this);
    OnChange.Invoke(_value);
    if (!self) return;
    platform::ui::ChangeEvent<int> ev;
    ev.PreviousValue = previous;
    ev.NewValue = _value;
    SendEvent(ev);
}

void Counter::SetMin(int v) {
    if (v == _min) return;
    _min = v;
    // The bound being set wins and pulls the other along: SetMin(20) on 1..10 gives 20..20, and
    // the value then follows to 20.
    if (_max < v) _max = v;
    AfterRangeChange();
}

void Counter::SetMax(int v) {
    if (v == _max) return;
    _max = v;
    if (v < _min) _min = v;
    AfterRangeChange();
}

// A waiting value that now fits takes precedence over clamping. With value 1 in 1..10 and 50
// waiting, a maximum of 100 makes the value 50; a maximum of 20 leaves 1 in place and 50 still
// waiting. With nothing waiting, value 8 and a new maximum of 5 give 5. Subscribers hear of it
// only if the number really changes.
void Counter::AfterRangeChange() {
    bool applied = false;
    if (_hasPendingValue && _pendingValue >= _min && _pendingValue <= _max) {
        _hasPendingValue = false;
        applied = true;
        if (_pendingValue == _value) {
            Refresh();
        } else {
            const int previous = _value;
            _value = _pendingValue;
            Refresh();
            NotifyChange(previous);
        }
    }
    if (!applied) {
        const int clamped = std::clamp(_value, _min, _max);
        if (clamped == _value) {
            // The value stands, but the buttons depend on the bounds and may have to switch.
            Refresh();
        } else {
            const int previous = _value;
            _value = clamped;
            Refresh();
            NotifyChange(previous);
        }
    }
    RebuildDropdownList();
}

void Counter::SetStep(int v) {
    v = NormalizeStep(v);
    if (v == _step) return;
    _step = v;
    Refresh();
    RebuildDropdownList();
}

// A button is enabled only if a whole step fits: at 8 with step 3 and maximum 10, plus is off
// since 11 would be outside. SetValue would otherwise keep that 11 as a waiting value.
void Counter::Refresh() {
    _valueLabel->SetText(QString::number(_value));
    // In 64 bits: a step near the ends of the int range must not wrap around.
    _increment->SetEnabled(static_cast<int64_t>(_value) + _step <= _max);
    _decrement->SetEnabled(static_cast<int64_t>(_value) - _step >= _min);
    UpdateSelection();
}

void Counter::SetName(const QString& name) {
    if (name == _displayName) return;
    _displayName = name;
    ApplyName();
}

void Counter::SetIconPath(const QString& path) {
    if (path == _iconPath) return;
    _iconPath = path;
    ApplyIcon();
}

void Counter::ApplyIcon() {
    if (_iconPath.isEmpty()) {
        _icon->Style().SetBackgroundImage(nullptr);
        _icon->Style().SetDisplay(platform::ui::Display::None);
        return;
    }
    _icon->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(_iconPath));
    // An icon hidden for an empty path shows again once it has one.
    _icon->Style().Clear(platform::ui::StyleProp::Display);
}

void Counter::ApplyName() { ElementTools::SyncOptionalLabel(this, _nameLabel, _displayName, StyleName); }

// ---- drop-down ----

void Counter::SetDropdown(bool enabled) {
    if (enabled == _dropdownEnabled) return;
    // The flag is set before building, because RebuildDropdownList does nothing while it is false.
    _dropdownEnabled = enabled;
    if (enabled) {
        if (!_dropdownContainer) BuildDropdown();
        return;
    }
    // Closing comes first, as it also removes the handler from the panel. The container is deleted
    // later, not here, so that a callback of one of its items may still be running.
    CloseDropdown();
    if (_dropdownContainer) {
        _dropdownContainer->RemoveFromHierarchy();
        _dropdownContainer->deleteLater();
    }
    _dropdownContainer = nullptr;
    _dropdownScroll = nullptr;
    _dropdownItems.clear();
    _activeDropdownItem = nullptr;
}

void Counter::BuildDropdown() {
    _dropdownContainer = new Element();
    // The list hangs below the counter, outside its box.
    _dropdownContainer->SetRendersInOverlay(true);
    _dropdownContainer->AddToClassList(StyleDropdown);
    _dropdownContainer->AddToClassList(StyleDropdownHidden);
    _dropdownScroll = new platform::ui::ScrollView(platform::ui::ScrollViewMode::Vertical);
    _dropdownScroll->SetHorizontalScrollerVisibility(platform::ui::ScrollerVisibility::Hidden);
    _dropdownScroll->SetVerticalScrollerVisibility(platform::ui::ScrollerVisibility::Auto);
    _dropdownScroll->AddToClassList(StyleDropdownScroll);
    _dropdownContainer->HierarchyAdd(_dropdownScroll);
    HierarchyAdd(_dropdownContainer);
    RebuildDropdownList();
}

void Counter::RebuildDropdownList() {
    if (!_dropdownEnabled || !_dropdownContainer) return;
    // The old items go away with this call, so the map and the active pointer are emptied before
    // UpdateSelection can touch them.
    _dropdownScroll->Clear();
    _dropdownItems.clear();
    _activeDropdownItem = nullptr;
    // Counts from the minimum, so the maximum appears only if the steps hit it: 1..10 by 4 lists
    // 1, 5 and 9. The 64-bit counter can pass a maximum at the end of the int range, where an int
    // would overflow.
    for (int64_t v = _min; v <= _max; v += _step) {
        const int value = static_cast<int>(v);
        auto* item = new Element();
        item->AddToClassList(StyleDropdownItem);
        auto* label = new platform::ui::Label(QString::number(value));
        label->SetPickingMode(platform::ui::PickingMode::Ignore);
        item->HierarchyAdd(label);
        item->RegisterCallback<platform::ui::ClickEvent>([this, value](platform::ui::ClickEvent&) {
            SetValue(value);
            CloseDropdown();
        });
        _dropdownScroll->Add(item);
        _dropdownItems[value] = item;
    }
    UpdateSelection();
}

// Moves the active class to the item of the current value. A value between the steps, such as 6 in
// the list 1, 5, 9, has no item, and then none is marked.
void Counter::UpdateSelection() {
    if (!_dropdownEnabled || _dropdownItems.empty()) return;
    if (_activeDropdownItem) _activeDropdownItem->RemoveFromClassList(StyleDropdownItemActive);
    auto it = _dropdownItems.find(_value);
    if (it == _dropdownItems.end()) {
        _activeDropdownItem = nullptr;
        return;
    }
    _activeDropdownItem = it->second;
    _activeDropdownItem->AddToClassList(StyleDropdownItemActive);
    if (IsDropdownOpen()) _dropdownScroll->ScrollTo(_activeDropdownItem);
}

bool Counter::IsDropdownOpen() const {
    return _dropdownContainer && !_dropdownContainer->ClassListContains(StyleDropdownHidden);
}

void Counter::OnValueClick() {
    if (!_dropdownEnabled) return;
    if (!_dropdownContainer) BuildDropdown();
    if (_dropdownContainer->ClassListContains(StyleDropdownHidden)) {
        OpenDropdown();
    } else {
        CloseDropdown();
    }
}

void Counter::OpenDropdown() {
    if (!_dropdownContainer) return;
    _dropdownContainer->RemoveFromClassList(StyleDropdownHidden);
    // Runs after the hidden class is removed, since it scrolls to the active item only in an open
    // list.
    UpdateSelection();
    RegisterOutsidePointer();
}

void Counter::CloseDropdown() {
    if (_dropdownContainer) _dropdownContainer->AddToClassList(StyleDropdownHidden);
    UnregisterOutsidePointer();
}

void Counter::RegisterOutsidePointer() {
    auto* panel = GetPanel();
    // Without a panel there is nothing to listen on; the list still closes through its items or
    // the value label.
    if (!panel) return;
    UnregisterOutsidePointer();
    _unregisterOutsidePointerHandler =
        panel->RegisterCallback<platform::ui::PointerDownEvent>([this](platform::ui::PointerDownEvent& ev) {
            if (!IsDropdownOpen()) return;
            // A press on the value label is left to its own click handler. Closing here would make
            // the click that follows open the list again.
            if (Inside(_dropdownContainer->WorldBound(), ev.Position) || Inside(_valueLabel->WorldBound(), ev.Position)) return;
            CloseDropdown();
        });
}

void Counter::UnregisterOutsidePointer() {
    if (!_unregisterOutsidePointerHandler) return;
    // The field is emptied before the call, so a nested call finds nothing left to undo. It is set
    // to null explicitly because a moved-from std::function has no specified content.
    auto undo = std::move(_unregisterOutsidePointerHandler);
    _unregisterOutsidePointerHandler = nullptr;
    undo();
}

std::vector<int> Counter::DropdownValues() const {
    std::vector<int> out;
    for (const auto& [v, item] : _dropdownItems) out.push_back(v);
    return out;
}

Element* Counter::DropdownItem(int value) const {
    auto it = _dropdownItems.find(value);
    return it == _dropdownItems.end() ? nullptr : it->second;
}

// ---- binding ----

platform::Unsubscribe Counter::BindAtom(platform::Lifetime& lifetime, Counter* counter, std::function<int()> getter,
                                        std::function<void(int)> setter) {
    QPointer<Counter> target(counter);
    // Untracked keeps a reaction that happens to call this from depending on the getter.
    counter->SetValue(platform::Untracked([&] { return getter(); }));
    auto stopReaction = platform::Autorun(lifetime, [target, getter] {
        const int v = getter();
        // The comparison stops the echo: a value the counter has just written out comes back equal
        // and is ignored.
        if (target && v != target->_value) target->SetValue(v);
    });
    auto removeHandler = counter->OnChange.Subscribe([setter](int v) {
        if (setter) setter(v);
    });
    return [stopReaction, removeHandler] {
        stopReaction();
        removeHandler();
    };
}

void Counter::RegisterMarkup() {
    // The value may come before its range: 50 with a maximum of 100 waits while the range is still
    // 1..10 and is applied by SetMax. The drop-down comes last, so its list is built once, from
    // the final range and step.
    platform::ui::Markup::Register<Counter>("Counter", [](Counter& c, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Int("value")) c.SetValue(*v);
        if (auto v = a.Int("min")) c.SetMin(*v);
        if (auto v = a.Int("max")) c.SetMax(*v);
        if (auto v = a.Int("step")) c.SetStep(*v);
        if (auto v = a.String("caption")) c.SetName(*v);
        if (auto v = a.String("icon-path")) c.SetIconPath(*v);
        if (auto v = a.Bool("dropdown")) c.SetDropdown(*v);
    });
}
