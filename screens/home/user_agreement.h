#pragma once
// The full-screen user-agreement overlay of the home screen. Accept is enabled once the text has
// been read to its end (or at once when the whole text fits); accepting stores the acceptance of
// this agreement version, fades the overlay out and removes it.
#include <QMetaObject>
#include <QPointer>
#include <vector>

#include "platform/core/task.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/flat_button.h"

class UserAgreement : public CustomElement {
public:
    static constexpr const char* StyleResource = "UserAgreement";
    static constexpr const char* StyleContainer = "user-agreement-container";
    static constexpr const char* StyleContent = "user-agreement";
    static constexpr const char* StyleTitle = "user-agreement__title";
    static constexpr const char* StyleScrollText = "user-agreement__scroll-text";
    static constexpr const char* StyleFade = "user-agreement__gradient-fade-out";
    // How close to the end of the text the reader must come.
    static constexpr int END_MARGIN_PX = 50;
    static constexpr int REMOVE_DELAY_MS = 500;

    UserAgreement();
    ~UserAgreement() override;

    // The accept button's action.
    void AcceptUserAgreement();

    FlatButton* AcceptButton() const { return _acceptButton; }
    platform::ui::ScrollView* ScrollText() const { return _scrollText; }
    platform::ui::Label* Text() const { return _text; }
    platform::ui::Label* LastUpdated() const { return _lastUpdated; }

private:
    void CheckEndReached();
    void StopListening();
    platform::Task<void> RemoveLater();

    platform::ui::Element* _content = nullptr;
    platform::ui::ScrollView* _scrollText = nullptr;
    platform::ui::Label* _text = nullptr;
    platform::ui::Label* _lastUpdated = nullptr;
    FlatButton* _acceptButton = nullptr;
    std::vector<QMetaObject::Connection> _scrollListeners;
    std::vector<platform::Unsubscribe> _layoutListeners;
    bool _accepted = false;
};
