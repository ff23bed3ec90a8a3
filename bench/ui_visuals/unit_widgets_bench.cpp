// Paint cost of the unit widgets, and one frame of the unit data panel while both units turn:
// its share of the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/painter2d.h"
#include "platform/qt/panel.h"
#include "ui/visuals/bubble_track.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/visuals/quality_connection.h"
#include "ui/visuals/triangle.h"

namespace {

// Must run before the first widget is built, since Qt widgets need an application object; repeated
// calls do nothing.
void EnsureApp() {
    // Another benchmark of this binary may have made the application already.
    if (QCoreApplication::instance()) return;
    static std::unique_ptr<QApplication> app = [] {
        // The final 0 keeps a platform already set in the environment. It has to come before the
        // constructor, which is where Qt picks its platform plugin.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps a reference to argc and uses argv for its whole life, so these
        // outlive the lambda as statics.
        static int argc = 1;
        static char name[] = "bench_ui_visuals";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

void BM_PaintUnitIcons(benchmark::State& state) {
    EnsureApp();
    platform::FakeClock clock;
    platform::ui::Panel panel;
    panel.resize(400, 200);
    auto* track = new BubbleTrack();
    track->Style().SetWidth(platform::ui::Length::Px(222));
    track->Style().SetHeight(platform::ui::Length::Px(10));
    auto* bars = new QualityConnection();
    bars->SetLevel(3);
    auto* cross = new CrosshairIcon();
    auto* mark = new Triangle(24, 24);
    // The element type is spelled out because the four pointers have different types and a bare
    // braced list would not deduce.
    for (platform::ui::Element* e : std::initializer_list<platform::ui::Element*>{track, bars, cross, mark}) {
        panel.Add(e);
    }
    // The panel is not shown here, so layout is run by hand before the widgets draw.
    panel.LayoutNow();
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Setting up and ending the painter is part of each measured iteration. The image is not
        // cleared in between, so every round paints over the last.
        QPainter qp(&image);
        qp.setRenderHint(QPainter::Antialiasing, true);
        platform::ui::Painter2D p(qp);
        track->OnGenerateVisualContent(p);
        bars->OnGenerateVisualContent(p);
        cross->OnGenerateVisualContent(p);
        mark->OnGenerate(p);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintUnitIcons);

void BM_DataPanelFrame(benchmark::State& state) {
    EnsureApp();
    platform::FakeClock clock;
    Devices devices;
    devices.Initialize();
    DevicesRotationValidator validator;
    validator.Initialize();
    platform::ui::Panel panel;
    panel.resize(600, 200);
    auto* ui = new DeviceMeasurementDataUI(true, false);
    panel.Add(ui);
    ui->Show();
    clock.Advance(400);
    QImage image(600, 200, QImage::Format_ARGB32_Premultiplied);
    float angle = 0;
    // Wall time summed over the frames, for the budget share: 100 frames in 0.167 s are 1.67 ms
    // each, a share of 0.1.
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The angle grows without wrapping; the first frame sets 0.7, 1.7 and a laser value of
        // 0.007.
        angle += 0.7f;
        devices.AOS().SetAngle(angle);
        devices.AOM().SetAngle(angle + 1.0f);
        devices.AOM().SetLaserValue(angle / 100.0);
        // The tick follows the new values and precedes layout and painting, so what it updates is
        // in this frame's picture.
        clock.Tick();
        panel.LayoutNow();
        panel.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Share of the 16.7 ms frame (1 = the whole budget).
    state.counters["frame_budget_share"] = seconds / static_cast<double>(state.iterations()) / 16.7e-3;
}
BENCHMARK(BM_DataPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
