// CPU time of one frame of the measuring-information overlay at 1280x800 with every ring
// animating at once: the frame loop's step (ring animations, bar tweens) plus painting the
// whole panel. Budget: a 60 Hz frame (16.7 ms); goal: at most 2 ms. The CPU time is the whole
// process's: the raster engine hands large antialiased fills to Qt's thread pool, and that work
// (with its hand-over) belongs to the frame as much as the main thread's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QWindow>
#include <QPainter>
#include <string>
#include <cstdlib>
#include <memory>

#include "bench/support/qt_bench.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"
#include "ui/visuals/rings_markup.h"
#include "tests/support/overlay_rings.h"

namespace {

// Arguments: which rings are shown; how the frame is painted: 0 as the app's window does it (the
// widgets that changed, through the backing store), 1 the whole panel rendered into an image.
void BM_OverlayFrameAllRingsAnimating(benchmark::State& state) {
    bench_support::OffscreenApp();
    RegisterRingsMarkup();
    platform::FakeClock clock;
    platform::ui::Panel panel;
    panel.resize(1280, 800);
    panel.Style().SetBackgroundColor(QColor("#121212"));
    auto* overlay = new MeasuringInformationUI();
    panel.Add(overlay);
    panel.show();
    // Every ring of the template at once, one over the other.
    const auto [clockRing, angle, points, sweep, sectors, quality, count] = overlay_support::FindOverlayRings(*overlay);
    // 0: every ring shown at once; 1: the rest of the overlay alone (bars, labels, indicators);
    // 2: as the overlay shows it, the current method's ring only (here the sector ring).
    const int variant = static_cast<int>(state.range(0));
    for (platform::ui::Element* e : {static_cast<platform::ui::Element*>(angle), static_cast<platform::ui::Element*>(points),
                                     static_cast<platform::ui::Element*>(sweep), static_cast<platform::ui::Element*>(sectors),
                                     overlay->Q<platform::ui::Element>("Clock")}) {
        const bool shown = variant == 0 || (variant == 2 && e == sectors) || (variant == 3 && e == angle) ||
                           (variant == 4 && e == sweep);
        if (!shown) e->Style().SetDisplay(platform::ui::Display::None);
    }
    const bool whole = state.range(1) == 1;
    state.SetLabel(std::string(variant == 0   ? "all five rings"
                               : variant == 1 ? "no ring"
                               : variant == 2 ? "current ring only: sectors"
                               : variant == 3 ? "current ring only: angle ticks"
                                              : "current ring only: sweep") +
                   (whole ? ", whole panel rendered" : ", window repaint"));
    bench_support::PaintedArea painted;
    panel.installEventFilter(&painted);
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    panel.LayoutNow();
    // The window is exposed, and has painted once, before the first frame.
    for (int i = 0; i < 100 && !(panel.windowHandle() && panel.windowHandle()->isExposed()); ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    int n = 0;
    float shaft = 0;
    for (auto _ : state) {
        // New targets often enough that something always moves.
        if (n % 12 == 0) {
            const bool odd = (n / 12) % 2 == 1;
            angle->AddSector(shaft);
            if (angle->SectorsCount() > 6) angle->UndoLastAddedSector(3);
            points->SetHighlight((n / 12) % 8, !odd);
            sectors->SetHighlight((n / 12) % 8, !odd);
            sectors->SetActive(((n / 12) + 3) % 8, true);
            if (odd) {
                sectors->HideSector((n / 12) % 8);
                clockRing->HideSector((n / 12) % 3);
            } else {
                sectors->UndoLastHiddenSector(1);
                clockRing->UndoLastHiddenSector(1);
            }
            quality->SetProgress(odd ? 0.2f : 0.9f, true);
            count->SetProgress(odd ? 0.9f : 0.3f, true);
        }
        shaft += 2.0f;
        if (n % 180 == 0) platform::Forget(sweep->ResetFill(0.7f, 32), "bench reset");
        sweep->Fill(shaft);
        sweep->SetCursor(shaft);
        angle->SetCursor(shaft);
        clock.Tick();
        if (whole) {
            // The panel paints its opaque background over the whole frame.
            QPainter painter(&frame);
            panel.render(&painter);
            painter.end();
        } else {
            QCoreApplication::processEvents();
        }
        ++n;
    }
    benchmark::DoNotOptimize(frame.constBits());
    state.counters["painted_kpx"] = painted.Paints > 0 ? painted.Pixels / 1000.0 / static_cast<double>(n) : 0.0;
    state.counters["budget_ms"] = 16.7;
    state.counters["goal_ms"] = 2.0;
    state.counters["animating"] = static_cast<double>(angle->IsAnimating()) + points->IsAnimating() +
                                  sectors->IsAnimating() + clockRing->IsAnimating();
}
BENCHMARK(BM_OverlayFrameAllRingsAnimating)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({4, 0})->Args({0, 1})->Args({1, 1});

// The rings' own drawing without the widget tree: what each repaint costs.
void BM_RingDrawings(benchmark::State& state) {
    bench_support::OffscreenApp();
    platform::FakeClock clock;
    RadialTickSegmented segmented;
    segmented.SetSectorLength("6,9,12");
    segmented.SetSectorColor("#FF5CFC,#00000000,#5ADBFF");
    segmented.SetSectorAngles("0");
    segmented.SetHighlight(2, true);
    RadialSector sector;
    sector.SetSectorLength(45);
    RadialTickSweep sweep;
    sweep.Fill(0);
    sweep.Fill(170);
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QPainter painter(&frame);
        platform::ui::Painter2D p(painter);
        if (which == 0) segmented.Draw(p, QPointF(200, 200));
        if (which == 1) sector.Draw(p, QPointF(200, 200));
        if (which == 2) sweep.Draw(p, QPointF(200, 200));
    }
    benchmark::DoNotOptimize(frame.constBits());
    state.SetLabel(which == 0 ? "segmented" : which == 1 ? "sector" : "sweep");
}
BENCHMARK(BM_RingDrawings)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Arg(2);

}  // namespace
