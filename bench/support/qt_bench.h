#pragma once
// What the Qt benchmarks share: one offscreen application for the binary, and a count of the
// area a window repaints (the root widget gets every dirty region).
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <cstdlib>

namespace bench_support {

inline QApplication& OffscreenApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit it would go after Qt's own globals and crash in its destructor.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

class PaintedArea : public QObject {
public:
    double Pixels = 0;
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) Pixels += static_cast<double>(r.width()) * r.height();
            ++Paints;
        }
        return false;
    }
};

}  // namespace bench_support
