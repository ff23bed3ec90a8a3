#pragma once
// The intro clip's driver: picks the clip for the screen's width when it is created, prepares it
// on every home-screen entry, plays it full screen under the UI and fades it out at its end
// (0.4 s), then stops and rewinds it. A clip that cannot play, or that never reports its end,
// ends the same way, so the screen never waits on it.
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/element.h"
#include "platform/qt/scene.h"
#include "platform/qt/tween.h"
#include "ui/intro/video_player.h"

class VideoPreview : public platform::scene::Component {
public:
    static constexpr int FADE_OUT_MS = 400;
    // Beyond the clip's own length, how long a clip that reports no end may run.
    static constexpr int END_GRACE_MS = 3000;
    static constexpr int UNKNOWN_LENGTH_MS = 10000;

    using Resolutions = std::vector<std::pair<int, QString>>;

    // uiRoot: where the picture is drawn; screenWidth: the screen's width in pixels (the primary
    // screen's when not given).
    VideoPreview(platform::ui::Element* uiRoot, std::function<int()> screenWidth = {});
    ~VideoPreview() override;

    virtual const Resolutions& VideosByResolution() const = 0;
    virtual void Play();
    virtual void FadeOut(VideoPlayer* videoPlayer);
    virtual void OnEnd() {}

    void Prepare();
    // What the component's creation does: player, end event, clip choice, Prepare. Awake calls it;
    // a preview used outside a scene calls it itself.
    void Install();
    // Awake leaves Install to the first frame after the first one is on screen (a Play before
    // that installs at once). Set before the component wakes.
    void SetInstallAfterFirstFrame(bool later) { _installAfterFirstFrame = later; }

    // The clip for a width: the first entry whose minimum it reaches, else the last entry.
    static QString ChooseClip(const Resolutions& table, int screenWidth);
    static QUrl ClipUrl(const QString& name);

    VideoPlayer* Player() const { return _videoPlayer.get(); }
    const QString& ClipName() const { return _clipName; }
    bool IsFading() const { return _fading; }
    // From Play until the clip has faded out (or was skipped).
    bool IsPlaying() const { return _playing; }

protected:
    void Awake() override;

private:
    platform::Task<void> WatchForEnd(uint64_t play);
    platform::Task<void> InstallAfterFirstFrame(std::shared_ptr<bool> alive);

    platform::ui::Element* _uiRoot;
    std::function<int()> _screenWidth;
    std::unique_ptr<VideoPlayer> _videoPlayer;
    QString _clipName;
    platform::tween::Tween _fade;
    bool _fading = false;
    bool _playing = false;
    bool _installAfterFirstFrame = false;
    uint64_t _plays = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
