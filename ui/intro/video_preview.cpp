/*
 * Drives one clip from creation to fade-out. Awake installs the player at once or after the first
 * frame, and Play shows the surface and starts the clip. The end event, an error during play, the
 * watchdog and a clip that had already failed all lead to FadeOut, whose completion resets the
 * player and calls OnEnd. Coroutines outlive neither the object nor their own play unnoticed: they
 * check the shared _alive flag and the play number after waiting.
 */
#include "ui/intro/video_preview.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"

namespace {
constexpr const char* LOG = "ui.intro";
// Whether the current frame loop has shown its first frame (true without a loop).
bool FirstFrameShown() {
    auto* loop = platform::FrameLoop::TryCurrent();
    return !loop || loop->FirstFrameShown();
}
}

VideoPreview::VideoPreview(platform::ui::Element* uiRoot, std::function<int()> screenWidth)
    : _uiRoot(uiRoot), _screenWidth(std::move(screenWidth)) {
    if (!_screenWidth) {
        _screenWidth = [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            // Qt gives the size in logical pixels: 1920 at a ratio of 1.5 makes 2880 real ones.
            // Without a screen the width is 0.
            return screen ? static_cast<int>(screen->size().width() * screen->devicePixelRatio()) : 0;
        };
    }
}

// Waiting coroutines hold copies of the flag and read it before they touch the object.
VideoPreview::~VideoPreview() {
    *_alive = false;
    if (_fade.IsValid()) _fade.Kill();
}

QString VideoPreview::ChooseClip(const Resolutions& table, int screenWidth) {
    // With minimums 3000, 2000 and 1080, a width of 2560 takes the second entry, and 800 reaches
    // none and falls to the last.
    for (const auto& [minWidth, clip] : table) {
        if (minWidth <= screenWidth) return clip;
    }
    return table.empty() ? QString() : table.back().second;
}

QUrl VideoPreview::ClipUrl(const QString& name) { return QUrl("qrc:/video/" + name + ".mp4"); }

void VideoPreview::Awake() {
    if (_installAfterFirstFrame && !FirstFrameShown()) {
        platform::Forget(InstallAfterFirstFrame(_alive), "intro clip install");
    } else {
        Install();
    }
}

platform::Task<void> VideoPreview::InstallAfterFirstFrame(std::shared_ptr<bool> alive) {
    co_await platform::AfterFirstFrame();
    while (*alive && !VideoPlayer::BackendPrepared()) co_await platform::NextFrame();
    // Play may have installed the player during the wait; Install then returns at once.
    if (*alive) Install();
}

void VideoPreview::Install() {
    if (_videoPlayer) return;
    _videoPlayer = std::make_unique<VideoPlayer>(_uiRoot);
    _videoPlayer->LoopPointReached.Subscribe([this](VideoPlayer* player) { FadeOut(player); });
    // A clip that breaks while it plays ends like one that finished.
    _videoPlayer->ErrorReceived.Subscribe([this](const std::string&) {
        // Errors before the first Play are left to Play's HasFailed check, and those after the
        // fade find the player disabled.
        if (_videoPlayer->Enabled() && _plays > 0 && !_fading) FadeOut(_videoPlayer.get());
    });
    _clipName = ChooseClip(VideosByResolution(), _screenWidth());
    _videoPlayer->SetClip(ClipUrl(_clipName));
    Prepare();
}

void VideoPreview::Prepare() {
    if (!_videoPlayer) return;
    _videoPlayer->SetEnabled(true);
    _videoPlayer->SetTime(0);
    _videoPlayer->SetTargetCameraAlpha(1);
    _videoPlayer->Prepare();
}

void VideoPreview::Play() {
    if (_installAfterFirstFrame) Install();
    if (!_videoPlayer) return;
    _videoPlayer->SetEnabled(true);
    _videoPlayer->SetTime(0);
    _videoPlayer->SetTargetCameraAlpha(1);
    // The number identifies this play, so a watchdog left from an earlier one sees a mismatch and
    // leaves.
    const uint64_t play = ++_plays;
    _playing = true;
    if (_videoPlayer->HasFailed()) {
        Libraries::Log::Info(LOG, "The intro clip is skipped: " + _videoPlayer->LastError());
        // Going through FadeOut even here means OnEnd still comes.
        FadeOut(_videoPlayer.get());
        return;
    }
    _videoPlayer->Play();
    platform::Forget(WatchForEnd(play), "intro clip watch");
}

platform::Task<void> VideoPreview::WatchForEnd(uint64_t play) {
    auto alive = _alive;
    // Play opens the clip: its length may not be known yet, and then the longest clip's is taken.
    const int64_t length = _videoPlayer->DurationMs();
    // A clip of 8000 ms is given 11 s, one of unknown length 13 s.
    co_await platform::Delay((length > 0 ? length : UNKNOWN_LENGTH_MS) + END_GRACE_MS);
    // The flag has to be tested first, since the other conditions read members.
    if (!*alive || play != _plays || _fading || !_videoPlayer->Enabled()) co_return;
    Libraries::Log::Warning(LOG, "The intro clip reported no end; it is faded out");
    FadeOut(_videoPlayer.get());
}

void VideoPreview::FadeOut(VideoPlayer* videoPlayer) {
    if (!videoPlayer || _fading) return;
    _fading = true;
    auto alive = _alive;
    _fade = platform::tween::To<float>([videoPlayer] { return videoPlayer->TargetCameraAlpha(); },
                                       [videoPlayer](float a) { videoPlayer->SetTargetCameraAlpha(a); }, 0.0f, FADE_OUT_MS)
                .OnComplete([this, alive, videoPlayer] {
                    if (!*alive) return;
                    // Disabling comes before Stop so that a late frame is dropped and cannot
                    // refill the wiped surface.
                    videoPlayer->SetEnabled(false);
                    videoPlayer->Stop();
                    videoPlayer->SetTime(0);
                    // Both flags fall before OnEnd, which therefore finds the preview idle.
                    _fading = false;
                    _playing = false;
                    OnEnd();
                });
}
