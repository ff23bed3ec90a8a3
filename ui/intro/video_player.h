#pragma once
// A clip player drawn into the UI: QMediaPlayer with a video sink and no audio output (machines
// without a sound server have none to give). The end of the clip, the frames and the errors are
// raised as events on the main loop. Where no video backend works, HasFailed() says so and the
// caller goes on without the clip.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/qt/element.h"
#include "platform/qt/owned_element.h"
#include "ui/intro/video_surface.h"

class QMediaPlayer;
class QVideoSink;
class QVideoFrame;

class VideoPlayer : public QObject {
    Q_OBJECT
public:
    // The surface goes to the bottom of host (drawn under the host's other children).
    explicit VideoPlayer(platform::ui::Element* host);
    ~VideoPlayer() override;

    void SetClip(const QUrl& clip);
    const QUrl& Clip() const { return _clip; }
    // What the backend is given for a clip: resources as a file of their own.
    static QUrl PlayableUrl(const QUrl& clip);

    // The video library's start (on a fresh profile it scans every plugin it has) and the loading
    // of the plugins a clip needs, on a worker thread: made on the GUI thread, the first player
    // would stall it. Call once, early; a player made while it runs waits for it.
    static void PrepareBackendInBackground();
    // Whether making a player now would not wait for that preparation (true when never asked).
    static bool BackendPrepared();

    bool Enabled() const { return _enabled; }
    // A disabled player shows nothing.
    void SetEnabled(bool enabled);
    void SetTime(double seconds);
    double Time() const;
    float TargetCameraAlpha() const;
    void SetTargetCameraAlpha(float alpha);
    // Makes the clip ready for a later Play (its file in place). The clip is opened by Play and
    // closed again by Stop: an open clip holds its decoder, its frames and its threads.
    void Prepare();
    void Play();
    void Stop();
    // Whether the backend holds the clip open (from Play to Stop).
    bool ClipOpen() const;
    bool IsPlaying() const;
    // The clip's length in ms (0 until it is known).
    int64_t DurationMs() const;

    bool HasFailed() const { return _failed; }
    const std::string& LastError() const { return _lastError; }
    int FramesReceived() const { return _framesReceived; }
    VideoSurface* Surface() const { return _surface; }

    platform::Event<VideoPlayer*> LoopPointReached;
    platform::Event<const std::string&> ErrorReceived;

private:
    void OnFrame(const QVideoFrame& frame);
    void Fail(const std::string& error);

    std::unique_ptr<QMediaPlayer> _player;
    std::unique_ptr<QVideoSink> _sink;
    // Drawn in the host's tree but the player's: it goes with the player.
    platform::ui::OwnedElement<VideoSurface> _surface;
    QUrl _clip;
    QUrl _playable;
    bool _enabled = true;
    bool _failed = false;
    std::string _lastError;
    int _framesReceived = 0;
};
