#pragma once
// The application host: the Qt application, its one window and the 60 fps frame loop.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "platform/core/frame_loop.h"

class AppHost : public QObject {
    Q_OBJECT
public:
    static constexpr int FRAME_INTERVAL_MS = 16;

    AppHost();
    ~AppHost() override;

    QMainWindow& Window() { return *_window; }
    platform::FrameLoop& Loop() { return _loop; }
    static std::string Version();
    static std::string SystemLanguage();

private:
    platform::FrameLoop _loop;
    platform::ScopedFrameLoop _current{_loop};
    std::unique_ptr<QMainWindow> _window;
    QTimer _timer;
    QElapsedTimer _clock;
};
