/*
 * Declares a panel with timed showing and hiding and a loading state, and a selection panel that
 * puts one list into its content and forwards item calls and the selection event to it.
 */
#pragma once
// The modal panel of the scene's start-up, and the list in it that offers "DEMO" and every unit
// the scan finds.
#include <QString>
#include <optional>

#include "platform/core/event.h"
#include "platform/qt/element.h"
#include "platform/qt/element_scheduler.h"
#include "ui/kit/list_item.h"

namespace Geometry {

class Modal : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "Modal";
    static constexpr int SHOW_DELAY_MS = 50;
    // Time the panel stays displayed after Hide has set opacity and scale to zero.
    static constexpr int HIDE_DELAY_MS = 400;

    Modal();
    ~Modal() override;
    void Show();
    void Hide();
    void SetLoading(bool isLoading);
    bool IsLoading() const { return static_cast<bool>(_stopLoading); }
    // Turns false as soon as Hide is called, while the panel is still displayed for HIDE_DELAY_MS.
    bool IsShown() const { return _shown; }
    platform::ui::Element* Content() const { return _content; }
    platform::ui::Element* Loading() const { return _loading; }

protected:
    platform::ui::Element* _content;
    platform::ui::Element* _loading;

private:
    platform::ui::ScheduledItemPtr _pending;
    // Held while loading is on and empty otherwise; IsLoading relies on this, so no separate flag
    // is kept.
    platform::Unsubscribe _stopLoading;
    bool _shown = false;
};

class HeadSelection : public Modal {
public:
    static constexpr const char* DEMO = "DEMO";
    HeadSelection();

    platform::Event<std::optional<QString>>& OnSelect() { return _listHead->OnSelect(); }
    void AddItem(const QString& name, bool isRecentlyUsed, bool disableFormat) {
        _listHead->AddItem(name, isRecentlyUsed, disableFormat);
    }
    void ClearItems() { _listHead->ClearItems(); }
    ListItem* List() const { return _listHead; }
    static QString MapDeviceName(const QString& name);

private:
    ListItem* _listHead;
};

}  // namespace Geometry
