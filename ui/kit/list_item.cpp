/*
 * Shows a titled, scrollable list of named rows in which at most one is selected, and reports the
 * choice through _onSelect. A click goes to Select, which either reports at once or, with
 * confirmSelection, only updates the confirm button, whose click calls Confirm. Adding or clearing
 * rows schedules RefreshScroll, which measures the content after layout and sets the scroll range.
 * _canScrollVertically holds the result of that measurement, and scroll movements are clamped
 * against it.
 */
#include "ui/kit/list_item.h"

#include "ui/kit/plain_text.h"

#include <cmath>

#include "platform/core/awaitables.h"
#include "platform/qt/panel.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Element;
using platform::ui::Label;

ListItem::ListItem(const QString& caption, const QString& labelSelect, SelectHandler onSelect,
                   std::function<QString(const QString&)> formatName, bool confirmSelection, bool preloadStyles)
    : _confirmSelection(confirmSelection) {
    if (preloadStyles) {
        if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
        // The confirm button is a flat button: the list is its container.
        if (_confirmSelection) {
            if (auto sheet = platform::ui::StyleSheet::Load(FlatButton::StyleResource)) AddStyleSheet(sheet);
        }
    }
    if (formatName) _formatName = std::move(formatName);
    AddToClassList(StyleListItem);

    _title = new Label(caption);
    _title->AddToClassList(StyleTitle);
    _list = new platform::ui::ScrollView(platform::ui::ScrollViewMode::Vertical);
    _list->SetHorizontalScrollerVisibility(platform::ui::ScrollerVisibility::Hidden);
    _list->SetVerticalScrollerVisibility(platform::ui::ScrollerVisibility::Hidden);
    _list->AddToClassList(StyleInnerList);
    // While _canScrollVertically is false, any movement of the bar is put back to 0.
    QObject::connect(_list->Area()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        ClampScrollOffset(_canScrollVertically ? MaxVerticalOffset() : 0.0f);
    });

    auto* label = new Label(labelSelect);
    HierarchyAdd(_title);
    HierarchyAdd(_list);
    if (_confirmSelection) {
        _confirmLabel = label;
        // Starts disabled because nothing is selected yet; UpdateConfirmButton enables it.
        _confirmButton = new FlatButton(label, [this] { Confirm(); }, false, FlatButton::Color::Green, StyleConfirmButton);
        HierarchyAdd(_confirmButton);
    } else {
        label->AddToClassList(StyleSelectText);
        _selectText = label;
        HierarchyAdd(_selectText);
    }
    if (onSelect) _onSelect.Subscribe(std::move(onSelect));
}

ListItem::ListItem() : ListItem("", "", {}, {}, true, true) {}

QString ListItem::SelectionText() const { return _confirmSelection ? _confirmLabel->Text() : _selectText->Text(); }

void ListItem::SetSelectionText(const QString& text) { (_confirmSelection ? _confirmLabel : _selectText)->SetText(text); }

void ListItem::AddItem(const QString& itemName, bool recently, bool disableFormat) {
    // Counted before the row is added, so the first row gets 1.
    const int number = _list->ChildCount() + 1;
    auto* item = new Element();
    // A unit's identifier is the unit's to choose: shown as plain text.
    auto* label = new Label();
    // The number is filled in first, so a percent sign in the name is not taken for a place
    // marker. The third row, named A, becomes "3. A" when the formatter returns the name as it is.
    PlainText::Show(label, disableFormat ? itemName : QString("%1. %2").arg(number).arg(_formatName(itemName)));
    label->AddToClassList("list-item__item-text");
    label->SetPickingMode(platform::ui::PickingMode::Ignore);
    item->HierarchyAdd(label);
    QPointer<Element> weakItem(item);
    item->RegisterCallback<platform::ui::ClickEvent>([this, itemName, weakItem](platform::ui::ClickEvent&) {
        if (weakItem) Select(itemName, weakItem);
    });
    item->AddToClassList(StyleItem);
    if (recently) {
        auto* mark = new Element();
        mark->AddToClassList(StyleItemRecentlyIcon);
        mark->SetPickingMode(platform::ui::PickingMode::Ignore);
        item->HierarchyAdd(mark);
    }
    // Set before the row joins the list, so that it first appears faded; the task below takes the
    // class off after FadeMs.
    item->AddToClassList(StyleItemFade);
    _list->Add(item);
    ScheduleScrollRefresh();
    QPointer<ListItem> self(this);
    platform::Forget(platform::Spawn([self, weakItem]() -> platform::Task<void> {
                         co_await platform::Delay(FadeMs);
                         // The list or the row can be destroyed during the delay.
                         if (!self || !weakItem) co_return;
                         weakItem->RemoveFromClassList(StyleItemFade);
                         self->ScheduleScrollRefresh();
                     }),
                     "ListItem fade-in");
}

// A click on the selected name clears the selection, and without confirmation that is reported as
// nullopt. Clicking A, B, B reports A, B and then nullopt.
void ListItem::Select(const QString& name, Element* item) {
    if (_selectedItem.second) _selectedItem.second->RemoveFromClassList(StyleItemSelected);
    std::optional<QString> reported;
    if (name == _selectedItem.first) {
        _selectedItem = {QString(), nullptr};
    } else {
        _selectedItem = {name, item};
        item->AddToClassList(StyleItemSelected);
        reported = name;
    }
    if (_confirmSelection) {
        UpdateConfirmButton();
    } else {
        _onSelect.Invoke(reported);
    }
}

void ListItem::Confirm() {
    if (_selectedItem.first.isEmpty()) return;
    _onSelect.Invoke(_selectedItem.first);
}

void ListItem::UpdateConfirmButton() {
    if (_confirmButton) _confirmButton->SetEnabled(!_selectedItem.first.isEmpty());
}

void ListItem::ClearItems() {
    for (auto* child : _list->Children()) {
        child->RemoveFromHierarchy();
        // Deletion waits for the event loop, so a row whose click handler led here is not
        // destroyed while it runs.
        child->deleteLater();
    }
    ScheduleScrollRefresh();
    _selectedItem = {QString(), nullptr};
    if (_confirmSelection) {
        UpdateConfirmButton();
    } else {
        _onSelect.Invoke(std::nullopt);
    }
}

void ListItem::ScheduleScrollRefresh() {
    // After the next layout: the list's own scheduler runs in a frame after this one.
    QPointer<ListItem> self(this);
    _list->Schedule().Execute([self] {
        if (self) self->RefreshScroll();
    });
}

void ListItem::RefreshScroll() {
    // The heights read next are stale until the layout has run.
    if (auto* panel = GetPanel()) panel->LayoutNow();
    const float m = MaxVerticalOffset();
    // Must be set before setRange, which can move the bar and so run the clamp that reads this
    // flag.
    _canScrollVertically = m > ScrollThreshold;
    auto* bar = _list->Area()->verticalScrollBar();
    // Rounded down to whole pixels: 180.6 gives a range of 0 to 180.
    bar->setRange(0, static_cast<int>(std::floor(m)));
    ClampScrollOffset(m);
}

void ListItem::ClampScrollOffset(float maxVertical) {
    auto* h = _list->Area()->horizontalScrollBar();
    auto* v = _list->Area()->verticalScrollBar();
    const float maxX = std::max(0, h->maximum());
    const float maxY = _canScrollVertically ? maxVertical : 0.0f;
    const QPoint current = _list->ScrollOffset();
    const float x = std::clamp(static_cast<float>(current.x()), 0.0f, maxX);
    const float y = std::clamp(static_cast<float>(current.y()), 0.0f, maxY);
    const float dx = x - current.x();
    const float dy = y - current.y();
    // setValue emits valueChanged, which calls this method again; returning when nothing has to
    // move ends that recursion.
    if (dx * dx + dy * dy < 1e-10f) return;
    h->setValue(static_cast<int>(x));
    v->setValue(static_cast<int>(y));
}

float ListItem::MaxVerticalOffset() const {
    auto* content = _list->ContentContainer();
    auto* viewport = _list->Area()->viewport();
    if (!content || !viewport) return 0.0f;
    const float v = static_cast<float>(viewport->height());
    const float c = content->Resolved().LayoutHeight();
    // Without a viewport height there is nothing to subtract, so the bar's own maximum stands in.
    if (!(v > 0) || !std::isfinite(v)) return std::max(0, _list->Area()->verticalScrollBar()->maximum());
    if (!std::isfinite(c)) return 0.0f;
    // Content of 500 in a viewport of 320 leaves 180; content of 200 leaves 0.
    return c > 0 && c >= v ? c - v : 0.0f;
}
