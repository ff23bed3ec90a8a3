// The start-up benchmark's 3D reference: a bare QQuickWidget showing a Qt Quick 3D scene (the
// app's lights, 280 models) with a few widget bars over it, in a window of the app's size. It
// prints "full-picture" once a picture with the whole scene rendered is on screen, then, two
// seconds on, "peak-rss-mib <MiB>", and ends.
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

double PeakRssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

class FullPicture : public QObject {
public:
    FullPicture(QWidget* window, QQuickWidget* view) : _window(window) {
        connect(view->quickWindow(), &QQuickWindow::afterRendering, this, [this] { _rendered = true; }, Qt::DirectConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's paint after the scene's first render composes it into the picture.
        if (!_seen && _rendered && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == _window) {
            _seen = true;
            QMetaObject::invokeMethod(this, [] {
                std::puts("full-picture");
                std::fflush(stdout);
                QTimer::singleShot(2000, [] {
                    std::printf("peak-rss-mib %.1f\n", PeakRssMiB());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* _window;
    std::atomic<bool> _rendered{false};
    bool _seen = false;
};

QWidget* Bar(QWidget* parent, const QString& name, int buttons) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(bar);
    layout->addWidget(new QLabel(name, bar));
    for (int i = 0; i < buttons; ++i) layout->addWidget(new QPushButton(QString("Button %1").arg(i + 1), bar));
    return bar;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("ArvixOptic");
    window.setObjectName("app-window");
    window.setStyleSheet("#app-window { background: #121212; } #top, #side { background: #1E1E1E; } "
                         "QLabel, QPushButton { color: white; font-size: 20px; }");
    window.resize(1280, 800);
    auto* view = new QQuickWidget(&window);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setClearColor(QColor("#121212"));
    view->setSource(QUrl::fromLocalFile(AO_REFERENCE_QML));
    view->setGeometry(window.rect());
    QWidget* top = Bar(&window, "top", 4);
    top->setGeometry(0, 0, 1280, 88);
    QWidget* side = Bar(&window, "side", 2);
    side->setGeometry(1080, 88, 200, 712);
    QWidget* bottom = Bar(&window, "bottom", 3);
    bottom->setGeometry(0, 720, 1080, 80);
    top->raise();
    side->raise();
    bottom->raise();
    FullPicture probe(&window, view);
    app.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}
