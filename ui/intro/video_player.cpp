/*
 * Plays a clip through QMediaPlayer and passes its frames to a surface inserted in the host
 * element. SetClip turns a resource URL into a file on disk, Play opens that file and Stop closes
 * it, so the source is set only in between. Backend errors gather in Fail, which latches the
 * failed state, and from then on Play does nothing. A worker thread can load the backend
 * beforehand, with one shared future telling whether it is done.
 */
#include "ui/intro/video_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QVideoFrame>
#include <QVideoSink>
#include <chrono>
#include <future>

#include "core/log.h"

namespace {
constexpr const char* LOG = "ui.intro";

// The backend's library, reached by name: its headers are not needed for two calls.
void WarmUpBackend() {
    QLibrary gst("gstreamer-1.0", 0);
    if (!gst.load()) return;
    using InitCheck = int (*)(int*, char***, void**);
    using LoadByName = void* (*)(const char*);
    using Unref = void (*)(void*);
    auto initCheck = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
    auto loadByName = reinterpret_cast<LoadByName>(gst.resolve("gst_plugin_load_by_name"));
    auto unref = reinterpret_cast<Unref>(gst.resolve("gst_object_unref"));
    // gst_init_check returns zero when the library cannot start, and no plugin may be loaded
    // before it has succeeded.
    if (!initCheck || !initCheck(nullptr, nullptr, nullptr) || !loadByName || !unref) return;
    // What a clip's pipeline is made of: the player, the file's type and container, the decoder,
    // the conversion and the sink the frames come out of.
    for (const char* name : {"coreelements", "playback", "typefindfunctions", "isomp4", "libav", "videoconvertscale",
                             "videoconvert", "videoscale", "app", "audioconvert", "autodetect"}) {
        // The call hands over a reference that has to be released; a plugin that is not installed
        // gives null and is passed over.
        if (void* plugin = loadByName(name)) unref(plugin);
    }
}

std::shared_future<void>& BackendWarmUp() {
    static std::shared_future<void> warmUp;
    return warmUp;
}
}  // namespace

void VideoPlayer::PrepareBackendInBackground() {
    // The future becomes valid with the first call, so later calls start no second thread.
    if (BackendWarmUp().valid()) return;
    // The async policy forces a thread of its own; the default policy could defer the work until
    // someone waits for it.
    BackendWarmUp() = std::async(std::launch::async, &WarmUpBackend).share();
}

bool VideoPlayer::BackendPrepared() {
    const auto& warmUp = BackendWarmUp();
    // A wait of zero seconds only polls, so the caller can ask on every frame without blocking.
    return !warmUp.valid() || warmUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

VideoPlayer::VideoPlayer(platform::ui::Element* host)
    : _player(std::make_unique<QMediaPlayer>()), _sink(std::make_unique<QVideoSink>()) {
    _surface.Reset(new VideoSurface());
    // Hidden until SetEnabled(true), although _enabled already starts as true.
    _surface->Style().SetDisplay(platform::ui::Display::None);
    if (host) host->Insert(0, _surface);
    // No audio output is attached: the clip plays silent.
    _player->setVideoSink(_sink.get());
    connect(_sink.get(), &QVideoSink::videoFrameChanged, this, &VideoPlayer::OnFrame);
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) LoopPointReached.Invoke(this);
        if (status == QMediaPlayer::InvalidMedia) Fail("the clip cannot be played: " + _player->errorString().toStdString());
    });
    connect(_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { Fail(text.toStdString()); });
    // Nobody can have subscribed to ErrorReceived yet, so a failure found here is learned from
    // HasFailed.
    if (!_player->isAvailable()) Fail("no video backend");
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Fail(const std::string& error) {
    // One fault can arrive both as an error and as an invalid media status. The same text is
    // raised once, a different text again.
    if (_failed && error == _lastError) return;
    _failed = true;
    _lastError = error;
    Libraries::Log::Warning(LOG, "Intro video unavailable: " + error);
    ErrorReceived.Invoke(error);
}

QUrl VideoPlayer::PlayableUrl(const QUrl& clip) {
    if (clip.scheme() != "qrc") return clip;
    // The backend streams resources through an app source that fails now and then; a file of its
    // own plays reliably. Copied once per run and size.
    const QString resource = ":" + clip.path();
    // Qt opens resources as files under a colon prefix: qrc:/video/a.mp4 becomes :/video/a.mp4.
    QFileInfo info(resource);
    if (!info.exists()) return clip;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    folder += "/clips";
    QDir().mkpath(folder);
    const QString target = folder + "/" + info.fileName();
    // Equal size marks the finished copy. A missing target reports size 0 and is therefore copied.
    if (QFileInfo(target).size() != info.size()) {
        // Another run may copy the same clip: write aside, then rename into place.
        const QString part = target + "." + QString::number(QCoreApplication::applicationPid());
        // QFile::copy does not overwrite, so a leftover with the same process id has to go first.
        QFile::remove(part);
        if (!QFile::copy(resource, part)) return clip;
        QFile::remove(target);
        // QFile::rename does not overwrite either. If it fails while the target has the full size,
        // another run has put it there; otherwise this run plays its own part file.
        if (!QFile::rename(part, target) && QFileInfo(target).size() != info.size()) return QUrl::fromLocalFile(part);
        QFile::remove(part);
    }
    return QUrl::fromLocalFile(target);
}

void VideoPlayer::SetClip(const QUrl& clip) {
    _clip = clip;
    _playable = PlayableUrl(clip);
    // A closed player only remembers the clip, and Play opens it later; an open one switches at
    // once.
    if (ClipOpen()) _player->setSource(_playable);
}

void VideoPlayer::SetEnabled(bool enabled) {
    _enabled = enabled;
    if (_surface) _surface->Style().SetDisplay(enabled ? platform::ui::Display::Flex : platform::ui::Display::None);
}

void VideoPlayer::SetTime(double seconds) {
    const auto ms = static_cast<qint64>(seconds * 1000.0);
    // A seek while the pipeline prerolls can break the stream; there is nothing to seek at 0.
    if (ms == _player->position()) return;
    _player->setPosition(ms);
}

double VideoPlayer::Time() const { return static_cast<double>(_player->position()) / 1000.0; }

float VideoPlayer::TargetCameraAlpha() const { return _surface ? _surface->Alpha() : 0.0f; }

void VideoPlayer::SetTargetCameraAlpha(float alpha) {
    if (_surface) _surface->SetAlpha(alpha);
}

void VideoPlayer::Prepare() {
    if (_playable.isEmpty() && !_clip.isEmpty()) _playable = PlayableUrl(_clip);
}

void VideoPlayer::Play() {
    if (_failed) return;
    if (!ClipOpen()) {
        Prepare();
        _player->setSource(_playable);
    }
    _player->play();
}

void VideoPlayer::Stop() {
    _player->stop();
    // The empty source is what makes ClipOpen false, so the next Play sets the file again.
    _player->setSource(QUrl());
    // An empty frame wipes the surface; without it the next play would begin with the last picture
    // of this one.
    if (_surface) _surface->SetFrame({});
}

bool VideoPlayer::ClipOpen() const { return !_player->source().isEmpty(); }

bool VideoPlayer::IsPlaying() const { return _player->playbackState() == QMediaPlayer::PlayingState; }

int64_t VideoPlayer::DurationMs() const { return _player->duration(); }

void VideoPlayer::OnFrame(const QVideoFrame& frame) {
    // Invalid frames leave the current picture standing, and frames that arrive after the player
    // was disabled are dropped uncounted.
    if (!frame.isValid() || !_enabled) return;
    ++_framesReceived;
    if (_surface) _surface->SetFrame(frame);
}
