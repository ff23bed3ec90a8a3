#pragma once
// Holds the desktop's screen saver off while the app measures. Finding the session bus and asking
// the screen-saver service can take a noticeable time (no bus: the library looks for one), so the
// requests run in order on a thread of their own; the answers come back on the frame loop that
// was current when this was made. The request is dropped by the desktop when the process ends.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class FrameLoop;

class ScreenAwake {
public:
    // What is asked of the desktop; both run on the request thread.
    struct Desktop {
        struct Granted {
            std::optional<unsigned> Cookie;
            // Why not, when there is no cookie.
            std::string Why;
        };
        std::function<Granted()> Inhibit;
        std::function<void(unsigned cookie)> Release;
    };
    // The session bus's screen-saver service.
    static Desktop SessionBus();

    explicit ScreenAwake(Desktop desktop = SessionBus());
    // Gives back a held request and waits for the requests still queued.
    ~ScreenAwake();
    ScreenAwake(const ScreenAwake&) = delete;
    ScreenAwake& operator=(const ScreenAwake&) = delete;

    // Returns at once; the last call wins.
    void SetKeepAwake(bool awake);
    bool Wanted() const { return _wanted; }
    // Whether the desktop has granted the request (known a few frames after asking).
    bool Held() const { return _held; }

private:
    struct Request {
        bool Awake = false;
        uint64_t Seq = 0;
    };
    struct Shared;
    void Run();
    void Queue(bool awake);

    bool _wanted = false;
    bool _held = false;
    uint64_t _latest = 0;
    // What the request thread and the loop's posts reach; it outlives this object in the posts.
    std::shared_ptr<Shared> _shared;
    Desktop _desktop;
    std::thread _thread;
};

}  // namespace platform
