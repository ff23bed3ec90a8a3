/*
 * Gives the base driver its clip table and ties the side bar to the clip's cycle. Play starts the
 * clip and shifts the bar left by its own full width; the base calls OnEnd after the fade, and a
 * coroutine slides the bar back.
 */
#include "ui/intro/quillmark_video_preview.h"

#include <QPointer>

#include "platform/core/awaitables.h"
#include "ui/kit/side_bar.h"

using platform::ui::Length;
using platform::ui::StyleProp;

const VideoPreview::Resolutions& QuillmarkVideoPreview::VideosByResolution() const {
    // Rows must run from the widest minimum down, because ChooseClip stops at the first one the
    // screen reaches.
    static const Resolutions table = {
        {3000, "quill-mark-white-4k"}, {2000, "quill-mark-white-2.5k"}, {1080, "quill-mark-white-1080"}};
    return table;
}

void QuillmarkVideoPreview::Play() {
    VideoPreview::Play();
    if (auto* bar = SideBar::Instance()) bar->Style().SetTranslate({Length::Percent(-100), Length::Px(0)});
}

void QuillmarkVideoPreview::OnEnd() { platform::Forget(ReturnSideBar(), "side bar return"); }

platform::Task<void> QuillmarkVideoPreview::ReturnSideBar() {
    // The bar can be destroyed during the delay; the QPointer then turns null and the clean-up is
    // skipped.
    QPointer<SideBar> bar = SideBar::Instance();
    if (!bar) co_return;
    bar->Style().SetTransitions({{"translate", SIDE_BAR_RETURN_MS, 0, QEasingCurve::OutCubic}});
    bar->Style().SetTranslate({Length::Percent(0), Length::Px(0)});
    co_await platform::Delay(SIDE_BAR_RETURN_MS);
    if (!bar) co_return;
    // The sheet's values apply again.
    for (auto prop : {StyleProp::TransitionProperty, StyleProp::TransitionDuration, StyleProp::TransitionTimingFunction,
                      StyleProp::TransitionDelay}) {
        bar->Style().Clear(prop);
    }
}

QuillmarkVideoPreview& InstallIntroVideo(platform::scene::SceneObject& homeScreenObject, platform::ui::Element* uiRoot) {
    return homeScreenObject.AddComponent<QuillmarkVideoPreview>(uiRoot);
}
