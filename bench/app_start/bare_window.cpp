// A bare widgets window as the app's window is (size, title, background), which prints
// "first-frame" once its first picture is on screen and ends: the start-up benchmark's reference.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : _window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == _window) {
            _seen = true;
            // Queued: runs once the painted picture has gone to the screen.
            QMetaObject::invokeMethod(this, [] {
                std::puts("first-frame");
                std::fflush(stdout);
                QCoreApplication::quit();
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* _window;
    bool _seen = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("ArvixOptic");
    window.setObjectName("app-window");
    window.setStyleSheet("#app-window { background: #121212; }");
    window.resize(1280, 800);
    FirstPaint probe(&window);
    app.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}
