/*
 * Keeps the wish to stay awake on the owner's side and carries it out on a request thread that
 * makes the blocking bus calls. SetKeepAwake queues a numbered request under the mutex, Run takes
 * the newest one and calls the desktop, and the outcome of an awake request is posted to the frame
 * loop, where it sets _held. _wanted and _held have no lock, so the public methods and the
 * destructor belong on the loop's thread.
 */
#include "platform/qt/screen_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/core/frame_loop.h"
#include "platform/core/log.h"

namespace platform {

namespace {
constexpr const char* LOG = "platform.qt.host";
// A service that does not answer must not hold the app's end for long.
constexpr int CALL_TIMEOUT_MS = 3000;

QDBusMessage ScreenSaverCall(const char* method) {
    return QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                          "org.freedesktop.ScreenSaver", method);
}
}  // namespace

struct ScreenAwake::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Request> requests;
    bool stop = false;
    // The loop's post queue; null without a loop (the answers are then applied on the thread's side).
    std::shared_ptr<detail::PostQueue> loop;
    // Set on the loop's thread by the posted answers; cleared when the owner goes.
    ScreenAwake* owner = nullptr;
};

ScreenAwake::Desktop ScreenAwake::SessionBus() {
    Desktop desktop;
    desktop.Inhibit = []() -> Desktop::Granted {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return {std::nullopt, "no session bus: the screen saver cannot be held off"};
        QDBusMessage call = ScreenSaverCall("Inhibit");
        call << QCoreApplication::applicationName() << QString("Measuring");
        // An error, a timeout or a reply of another type than unsigned makes the reply invalid,
        // which counts as refused.
        QDBusReply<unsigned> reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
        if (!reply.isValid()) return {std::nullopt, "no screen saver service: nothing to hold off"};
        return {reply.value(), {}};
    };
    desktop.Release = [](unsigned cookie) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage call = ScreenSaverCall("UnInhibit");
        call << cookie;
        bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    };
    return desktop;
}

ScreenAwake::ScreenAwake(Desktop desktop) : _shared(std::make_shared<Shared>()), _desktop(std::move(desktop)) {
    if (auto* loop = FrameLoop::TryCurrent()) _shared->loop = loop->PostTarget();
    _shared->owner = this;
}

ScreenAwake::~ScreenAwake() {
    {
        std::lock_guard lock(_shared->mutex);
        // Posted answers can run after this object is gone; they find null here and leave its
        // fields alone.
        _shared->owner = nullptr;
        if (_thread.joinable()) {
            // A held request is given back before the thread ends.
            if (_wanted) _shared->requests.push_back({false, ++_latest});
            // Run ends only once the queue is empty, so the release pushed above is still served
            // after stop is set.
            _shared->stop = true;
        }
    }
    _shared->cv.notify_all();
    if (_thread.joinable()) _thread.join();
}

void ScreenAwake::SetKeepAwake(bool awake) {
    if (awake == _wanted) return;
    _wanted = awake;
    // A release gets no answer from the thread, so _held is cleared here. A grant still under way
    // cannot set it again: its number is older than the one Queue now gives out.
    if (!awake) _held = false;
    Queue(awake);
}

void ScreenAwake::Queue(bool awake) {
    {
        std::lock_guard lock(_shared->mutex);
        _shared->requests.push_back({awake, ++_latest});
    }
    _shared->cv.notify_all();
    // The thread starts with the first request. That request is already in the queue, and the wait
    // in Run checks the queue before sleeping, so the notify above may come too early without
    // harm.
    if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
}

void ScreenAwake::Run() {
    std::shared_ptr<Shared> shared = _shared;
    Desktop desktop = _desktop;
    unsigned cookie = 0;
    bool holding = false;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(shared->mutex);
            shared->cv.wait(lock, [&] { return shared->stop || !shared->requests.empty(); });
            if (shared->requests.empty()) break;
            // Only the last of the requests waiting counts.
            request = shared->requests.back();
            shared->requests.clear();
        }
        std::string why;
        // holding is what the desktop has really granted. If it is true and requests 2 (off) and 3
        // (on) wait together, only 3 is taken and no call is made, yet the answer below still goes
        // out with number 3 and sets _held again.
        if (request.Awake != holding) {
            if (!request.Awake) {
                if (desktop.Release) desktop.Release(cookie);
                holding = false;
            } else {
                Desktop::Granted granted = desktop.Inhibit ? desktop.Inhibit() : Desktop::Granted{std::nullopt, "no desktop"};
                // After a refusal holding stays false, so a later release request makes no call
                // with a cookie that was never given.
                holding = granted.Cookie.has_value();
                cookie = granted.Cookie.value_or(0);
                why = granted.Why;
            }
        }
        if (!request.Awake) continue;
        std::function<void()> answer = [shared, seq = request.Seq, held = holding, why] {
            ScreenAwake* owner = nullptr;
            {
                std::lock_guard lock(shared->mutex);
                owner = shared->owner;
            }
            if (!why.empty()) Log::Info(LOG, why);
            // Only the answer to the newest request counts.
            if (owner && seq == owner->_latest) owner->_held = held;
        };
        if (shared->loop) shared->loop->TryPush(answer);
    }
    // A request granted after the owner went is given back too.
    if (holding && desktop.Release) desktop.Release(cookie);
}

}  // namespace platform
