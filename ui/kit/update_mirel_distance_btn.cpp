/*
 * Shows a picture above a refresh button and passes presses to the request given at construction.
 * Visibility is one style class: Show adds it after a short delay, and Hide removes it at once and
 * returns a task that the caller can await before removing the panel.
 */
#include "ui/kit/update_mirel_distance_btn.h"

#include <QPointer>

#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Length;

UpdateMirelDistanceBtn::UpdateMirelDistanceBtn(std::function<void()> requestDistance)
    : _requestDistance(std::move(requestDistance)) {
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    // The container of its action button.
    if (auto sheet = platform::ui::StyleSheet::Load("ActionButton")) AddStyleSheet(sheet);
    AddToClassList(StyleRoot);
    auto* image = new platform::ui::Element();
    image->AddToClassList("update-mirel-distance-btn__image");
    image->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture("buttons/Dimensions"));
    image->Style().SetWidth(Length::Px(40));
    image->Style().SetHeight(Length::Px(40));
    image->Style().SetMarginBottom(Length::Px(10));
    image->Style().SetOpacity(0.6f);
    _btn = new ActionButton([this] { OnClick(); }, {}, ActionButton::Color::Transparent, true, {}, "restart-icon-btn",
                            ActionButton::ButtonIconsResources, nullptr, true);
    HierarchyAdd(image);
    HierarchyAdd(_btn);
}

void UpdateMirelDistanceBtn::OnClick() {
    _btn->RotateIcon();
    // The icon turns on each press, even when no request was given.
    if (_requestDistance) _requestDistance();
}

void UpdateMirelDistanceBtn::Show() {
    // The panel may be deleted during the delay; the guarded pointer then becomes null and the
    // class is not added.
    QPointer<UpdateMirelDistanceBtn> self(this);
    Schedule()
        .Execute([self] {
            if (self) self->AddToClassList(StyleVisible);
        })
        ->StartingIn(ShowDelayMs);
}

platform::Task<void> UpdateMirelDistanceBtn::Hide() {
    RemoveFromClassList(StyleVisible);
    // The wait captures nothing, so it can finish even if the panel is deleted meanwhile.
    return platform::Spawn([]() -> platform::Task<void> { co_await platform::Delay(HideMs); });
}
