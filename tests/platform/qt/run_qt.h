#pragma once
// Render tests on a real X server: Qt's own event loop runs (the renderer's timers, the server's
// replies) while the test waits; the thread blocks in the event loop, it does not sleep.
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace ui_test {

// Until the condition holds or maxMs pass; answers the condition.
template <class Pred>
bool ProcessUntil(Pred pred, int maxMs = 5000) {
    if (pred()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    loop.exec();
    return pred();
}

// Lets Qt run for ms of real time (so that any update it was asked for is drawn).
inline void RunQt(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace ui_test
