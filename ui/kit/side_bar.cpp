/*
 * Shows the current screen's buttons under the logo and swaps them when another set is published,
 * with the fixed Settings and Home buttons in a second container. A published set goes through
 * ChangeMenu to Show, which either replaces the column at once or starts a timed slide. While a
 * slide runs, new sets wait in a single pending slot that is emptied when it ends. The screens'
 * buttons are only borrowed, so weak pointers guard them, and the bar itself, across the waits.
 */
#include "ui/kit/side_bar.h"

#include <utility>

#include "core/l10n/i18n.h"
#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/markup.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Length;

namespace {
void AttachSheet(platform::ui::Element* e, const char* name) {
    // A missing sheet is only logged, and the bar is still built without it.
    if (auto sheet = platform::ui::StyleSheet::Load(name)) e->AddStyleSheet(sheet);
    else Libraries::Log::Warning("ui.kit.side_bar", std::string("StyleSheet '") + name + "' No found.");
}
}  // namespace

SideBar::SideBar() : SideBar(Buttons{}) {}

SideBar::SideBar(const Buttons& buttons) {
    AddToClassList(StyleSideBar);
    AttachSheet(this, StyleResource);
    AttachSheet(this, "ActionButton");
    // The newest bar becomes the instance. The pointer is weak, so it turns null when that bar is
    // deleted.
    _instance = this;

    _logo = new platform::ui::Image();
    _logo->SetTexture(platform::ui::Resources::LoadTexture(LogoResource));
    _logo->Style().SetWidth(Length::Px(88));
    _logo->Style().SetHeight(Length::Px(73));
    _logo->Style().SetMarginBottom(Length::Px(3));
    _logo->Style().SetMarginTop(Length::Px(-8));
    _buttons = buttons;
    _containerButtons = new ActionButtonsContainer(_buttons, _logo);
    HierarchyAdd(_containerButtons);

    // Placeholder actions, so that both buttons exist before the owner calls Initialize with the
    // real ones.
    Initialize([] { Libraries::Log::Info("ui.kit.side_bar", "Empty action called"); },
               [] { Libraries::Log::Info("ui.kit.side_bar", "Empty action called"); });
}

SideBar::~SideBar() {
    // The screens own their buttons: take them out before the column is deleted with the bar.
    if (!_containerButtons) return;
    // A copy of the list, since taking a child out changes the container while the loop runs. The
    // logo stays and goes with the column.
    const auto children = _containerButtons->HierarchyChildren();
    for (auto* child : children) {
        if (child != _logo) child->RemoveFromHierarchy();
    }
}

void SideBar::Initialize(std::function<void()> onHome, std::function<void()> onSettings) {
    if (_defaultButtons) {
        _defaultButtons->RemoveFromHierarchy();
        // Deletion is deferred, so Initialize may be called from a click on one of these very
        // buttons.
        _defaultButtons->deleteLater();
        _defaultButtons = nullptr;
    }
    const auto& texts = Internationalization::I18n::Current().common.sideBarCommon;
    _homeButton = new ActionButton(std::move(onHome), QString::fromStdString(texts.HomeBtn), ActionButton::Color::Green,
                                   true, {}, "Home", ActionButton::ButtonIconsResources, nullptr, false);
    _settingsButton = new ActionButton(std::move(onSettings), QString::fromStdString(texts.SettingsBtn),
                                       ActionButton::Color::Green, true, {}, "Settings",
                                       ActionButton::ButtonIconsResources, nullptr, false);
    _defaultButtons = new ActionButtonsContainer({_settingsButton, _homeButton}, nullptr);
    _defaultButtons->AddToClassList("side-bar__default-buttons");
    HierarchyAdd(_defaultButtons);
}

void SideBar::ChangeMenu(const Buttons& buttons) {
    if (_isMenuTransitioning) {
        // The newest set wins: a screen entered during the slide gets its buttons when it ends.
        _pendingIdentity = &buttons;
        // Held as weak pointers, because a button may be deleted during the wait. If B and then C
        // arrive while A slides, only C is kept.
        _pending.assign(buttons.begin(), buttons.end());
        return;
    }
    Show(&buttons, buttons);
}

void SideBar::Show(const Buttons* identity, const Buttons& buttons) {
    // Compares addresses only. Publishing the sliding set again replaces a waiting one, and then
    // ends here with nothing to do.
    if (identity == _shownIdentity) return;
    // Must be worked out before _buttons is overwritten, as it needs both the old and the new set.
    const bool animated = !_buttons.empty() && !buttons.empty();
    _shownIdentity = identity;
    _buttons = buttons;
    if (!animated) {
        _containerButtons->ChangeButtons(_buttons);
        return;
    }
    platform::Forget(AnimateChange(_buttons), "SideBar.ChangeMenu");
}

// Takes the set by value because the coroutine outlives the call that started it. The bar can be
// deleted during any wait, so self is checked after each one before a member is touched. The four
// waits add up to 1020 ms.
platform::Task<void> SideBar::AnimateChange(Buttons buttons) {
    QPointer<SideBar> self(this);
    // A screen may drop a button while the column is out of view.
    std::vector<QPointer<ActionButton>> incoming(buttons.begin(), buttons.end());
    _isMenuTransitioning = true;
    QPointer<ActionButton> home = _homeButton;
    if (home) home->SetEnabled(false);
    co_await platform::Delay(SLIDE_START_MS);
    if (!self) co_return;
    _containerButtons->Hide();
    co_await platform::Delay(SLIDE_OUT_MS);
    if (!self) co_return;
    Buttons alive;
    for (auto& b : incoming) {
        if (b) alive.push_back(b);
    }
    // Swapped between Hide and Show, while the column is out of view.
    _containerButtons->ChangeButtons(alive);
    co_await platform::Delay(SLIDE_IN_START_MS);
    if (!self) co_return;
    _containerButtons->Show();
    co_await platform::Delay(SLIDE_IN_MS);
    if (!self) co_return;
    // Cleared before the pending set is shown, so that Show can start the next slide, which sets
    // it again.
    _isMenuTransitioning = false;
    if (_pendingIdentity) {
        // The slot is emptied before Show, leaving it free for sets published during the next
        // slide. If every waiting button is gone, the set is empty and is shown without a slide.
        const Buttons* identity = std::exchange(_pendingIdentity, nullptr);
        Buttons pending;
        for (auto& b : std::exchange(_pending, {})) {
            if (b) pending.push_back(b);
        }
        Show(identity, pending);
    }
    // A following slide keeps Home disabled until it ends too.
    if (!_isMenuTransitioning && _homeButton) _homeButton->SetEnabled(true);
}

void SideBar::RegisterMarkup() { platform::ui::Markup::Register<SideBar>("SideBar"); }
