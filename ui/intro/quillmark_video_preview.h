#pragma once
// The app's intro: three clips by screen width, and the side bar kept out of view while the clip
// plays, sliding back in once it has faded.
#include "platform/core/task.h"
#include "ui/intro/video_preview.h"

class QuillmarkVideoPreview : public VideoPreview {
public:
    static constexpr int SIDE_BAR_RETURN_MS = 500;

    using VideoPreview::VideoPreview;

    const Resolutions& VideosByResolution() const override;
    void Play() override;
    void OnEnd() override;

private:
    platform::Task<void> ReturnSideBar();
};

// Adds the intro to the home screen's scene object; the clip is drawn in uiRoot.
QuillmarkVideoPreview& InstallIntroVideo(platform::scene::SceneObject& homeScreenObject, platform::ui::Element* uiRoot);
