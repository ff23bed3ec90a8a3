// One frame of a chart that follows a continuous recording: two series of 10000 readings with
// their fitted sines and a selection, painted at 800 x 400. Goal: at most 4 ms of CPU per frame.
// The variants paint the parts alone, or append a reading per unit each frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/fake_clock.h"
#include "platform/qt/painter2d.h"
#include "platform/qt/panel.h"
#include "ui/visuals/chart.h"

namespace {

// One application object per process: other benchmarks of this binary may have made it.
void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "bench_ui_visuals";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
}

void BM_ChartFrame2x10000(benchmark::State& state) {
    EnsureApp();
    platform::FakeClock clock;
    platform::ui::Panel panel;
    panel.resize(800, 400);
    panel.show();
    auto* chart = new Chart();
    panel.Add(chart);
    panel.LayoutNow();
    chart->SetXMin(0);
    chart->SetXMax(360);
    chart->SetYMin(-2);
    chart->SetYMax(2);
    chart->SetSineXInDegrees(true);
    chart->SetLineColors("#5ADBFF,#FF5CFC");
    chart->SetOptimizePoints(state.range(0) != 0);
    chart->SetPointMergeDistance(4);
    chart->SetAnimationDuration(0);
    uint32_t seed = 12345;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    };
    for (int i = 0; i < 10000; ++i) {
        const float angle = 360.0f * static_cast<float>(i) / 10000.0f;
        const float rad = angle * 3.14159265f / 180.0f;
        chart->AddPoint(0, angle, 1.2f * std::cos(rad - 0.4f) + 0.1f * noise(), false);
        chart->AddPoint(1, angle, 0.8f * std::cos(rad + 1.1f) + 0.1f * noise(), false);
    }
    chart->DrawSine(0, 1.2f, 0.4f);
    chart->DrawSine(1, 0.8f, -1.1f);
    chart->SetSelectedPoints({{0, 90, 0.5f}, {1, 180, -0.2f}, {1, 270, 0.1f}});
    // The parts on their own, to see where a frame goes.
    if (state.range(1) == 1) chart->SetShowPoints(false);
    if (state.range(1) == 2) chart->SetShowLines(false);
    if (state.range(1) == 3) {
        chart->SetShowLines(false);
        chart->SetShowPoints(false);
    }
    if (state.range(1) == 4) {
        chart->SetShowLines(false);
        chart->SetShowPoints(false);
        chart->SetSelectedPoints({});
    }
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    // With 5, every frame brings one new reading per unit and drops the oldest, as a running
    // recording does.
    const bool recording = state.range(1) == 5;
    int next = 0;
    for (auto _ : state) {
        if (recording) {
            const float angle = 360.0f * static_cast<float>(next++ % 10000) / 10000.0f;
            const float rad = angle * 3.14159265f / 180.0f;
            for (int s = 0; s < 2; ++s) {
                chart->RemovePoints(s, 0, 1);
                chart->AddPoint(s, angle, (s == 0 ? 1.2f * std::cos(rad - 0.4f) : 0.8f * std::cos(rad + 1.1f)) + 0.1f * noise(), true);
            }
        }
        QPainter qp(&image);
        platform::ui::Painter2D painter(qp);
        chart->Draw(painter);
        benchmark::ClobberMemory();
    }
    static const char* const parts[] = {"grid, curves, dots, rings", "without dots", "without curves", "grid and rings", "grid", "recording: a reading per unit and frame"};
    state.SetLabel(std::string(state.range(0) ? "merged dots: " : "every dot: ") + parts[state.range(1)]);
}
BENCHMARK(BM_ChartFrame2x10000)->Args({1, 0})->Args({1, 1})->Args({1, 2})->Args({1, 3})->Args({1, 4})->Args({1, 5})->Args({0, 0})->Unit(benchmark::kMillisecond);

}  // namespace
