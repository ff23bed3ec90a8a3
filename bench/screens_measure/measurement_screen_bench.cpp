// CPU time of one frame of the measurement screen in demo mode (simulated units) at 1280x800 while
// the heads turn and the overlay animates: the frame loop's step (the measure query of the
// simulated units, the screen's and the overlay's reactions, tweens) plus painting the UI document:
// as the window repaints it (the widgets that changed) and, for comparison, whole. The 3D view is not part of this document; its render is measured in
// bench_screens_stand. Budget: a 60 Hz frame (16.7 ms); goal: at most 4 ms. The CPU time
// is the whole process's (Qt's raster engine shares large fills out to its thread pool).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <string>
#include <cstdlib>
#include <memory>

#include "bench/support/qt_bench.h"
#include "tests/screens/measure/measurement_fixture.h"

namespace {

class Scene : public measure_test::MeasureFixture {
public:
    void TestBody() override {}
};

void BM_MeasurementScreenFrameDemo(benchmark::State& state) {
    bench_support::OffscreenApp();
    auto scene = std::make_unique<Scene>();
    scene->SetUp();
    scene->devices.StartManualMode();
    scene->Enter();
    // 0: the clock method at its first position; 1: the sector ring with points measured.
    const bool sectors = state.range(0) == 1;
    if (sectors) {
        scene->Click(scene->Controls()->MethodRow()->MethodButton(MeasurementMethodType::MirelSector));
        scene->clock.Advance(1200);
        for (double a : {100.0, 190.0}) {
            scene->TurnTo(a);
            scene->MeasureHere();
        }
    }
    // How the frame is painted: 0 as the app's window does it (what changed, through the backing
    // store), 1 the whole document rendered into an image.
    const bool whole = state.range(1) == 1;
    state.SetLabel(std::string(sectors ? "sector ring, two points" : "clock ring") +
                   (whole ? ", whole document rendered" : ", window repaint"));
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    auto* panel = scene->panel();
    panel->LayoutNow();
    for (int i = 0; i < 100 && !(panel->windowHandle() && panel->windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    bench_support::PaintedArea painted;
    panel->installEventFilter(&painted);
    float angle = sectors ? 190.0f : 250.0f;
    int n = 0;
    for (auto _ : state) {
        // The demo heads sweep back and forth: indicators, ring cursor and validity follow.
        angle += (n / 120) % 2 == 0 ? 0.5f : -0.5f;
        scene->mocks.SetRotations(angle);
        scene->AOM().SetAngle(angle);
        scene->AOS().SetAngle(angle);
        scene->clock.Tick();
        if (whole) {
            QPainter painter(&frame);
            panel->render(&painter);
            painter.end();
        } else {
            QCoreApplication::processEvents();
        }
        ++n;
    }
    benchmark::DoNotOptimize(frame.constBits());
    panel->removeEventFilter(&painted);
    state.counters["painted_kpx"] = n > 0 ? painted.Pixels / 1000.0 / n : 0.0;
    state.counters["budget_ms"] = 16.7;
    state.counters["goal_ms"] = 4.0;
    scene->TearDown();
}
BENCHMARK(BM_MeasurementScreenFrameDemo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0)
    ->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

}  // namespace
