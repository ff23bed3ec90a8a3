/*
 * Declares the list element and the state behind its two modes. The caption, the entries and the
 * confirm button live in child elements reached through plain pointers that start out null, so the
 * inline accessors need a constructor to have filled them. The selection is kept as a name
 * together with a guarded pointer to the entry's element, and it leaves the class as an optional
 * name through an event.
 */
#pragma once
// A titled, scrolling list of named entries of which at most one is selected. Immediate mode
// reports every tap through OnSelect; confirm mode marks entries and reports the marked one when
// its green confirm button is pressed.
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "platform/core/event.h"
#include "platform/qt/element.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "ui/kit/flat_button.h"

class ListItem : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "ListItem";
    static constexpr const char* StyleListItem = "list-item";
    static constexpr const char* StyleTitle = "list-item__title";
    static constexpr const char* StyleInnerList = "list-item__list";
    static constexpr const char* StyleSelectText = "list-item__select-text";
    static constexpr const char* StyleConfirmButton = "list-item__confirm-button";
    static constexpr const char* StyleItem = "list-item__item";
    static constexpr const char* StyleItemFade = "list-item__item--fade";
    static constexpr const char* StyleItemSelected = "list-item__item--selected";
    static constexpr const char* StyleItemRecentlyIcon = "list-item__item-recently";
    static constexpr float ScrollThreshold = 0.5f;
    static constexpr int FadeMs = 100;

    using SelectHandler = std::function<void(std::optional<QString>)>;

    ListItem(const QString& caption, const QString& labelSelect, SelectHandler onSelect,
             std::function<QString(const QString&)> formatName, bool confirmSelection, bool preloadStyles);
    // For markup: confirm mode with empty texts.
    ListItem();

    // The title label is the sole store of the caption, so the getter and the setter both need
    // _title to be set.
    QString Caption() const { return _title->Text(); }
    void SetCaption(const QString& caption) { _title->SetText(caption); }
    QString SelectionText() const;
    void SetSelectionText(const QString& text);

    // A name, or none when the selection was cleared.
    platform::Event<std::optional<QString>>& OnSelect() { return _onSelect; }

    // Both flags are bools with defaults: to turn formatting off for an entry, recently must be
    // spelled out too, as in AddItem(name, false, true).
    void AddItem(const QString& itemName, bool recently = false, bool disableFormat = false);
    void ClearItems();

    // For tests.
    const QString& SelectedName() const { return _selectedItem.first; }
    platform::ui::ScrollView* List() const { return _list; }
    FlatButton* ConfirmButton() const { return _confirmButton; }
    bool CanScrollVertically() const { return _canScrollVertically; }
    // Returned by value: a list taken before AddItem or ClearItems does not follow the change.
    std::vector<platform::ui::Element*> Items() const { return _list->Children(); }

private:
    void Select(const QString& name, platform::ui::Element* item);
    void Confirm();
    void UpdateConfirmButton();
    void ScheduleScrollRefresh();
    void RefreshScroll();
    void ClampScrollOffset(float maxVertical);
    float MaxVerticalOffset() const;

    platform::ui::Label* _title = nullptr;
    platform::ui::ScrollView* _list = nullptr;
    FlatButton* _confirmButton = nullptr;
    platform::ui::Label* _confirmLabel = nullptr;
    platform::ui::Label* _selectText = nullptr;
    // The pointer turns null when the entry's element is destroyed, but the name stays: neither
    // half tells the state of the other.
    std::pair<QString, QPointer<platform::ui::Element>> _selectedItem;
    bool _confirmSelection = true;
    bool _canScrollVertically = false;
    platform::Event<std::optional<QString>> _onSelect;
    // Returns the name unchanged until replaced. An empty function put here would throw when
    // called.
    std::function<QString(const QString&)> _formatName = [](const QString& n) { return n; };
};
