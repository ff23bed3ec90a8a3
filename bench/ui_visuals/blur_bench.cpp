// The frosted overlay behind a modal at 1280 x 800: the blur of a snapshot (scaled to half, then
// the dual Kawase chain), and the overlay's whole show on a panel (its snapshot of the panel, the
// blur and the first paint of the blurred picture), beside a reference: a plain copy of the same
// picture. Rounds alternate the three, so that a change of load on the machine meets them alike;
// the medians and their ratios to the copy are reported. Goal: the blur within 8 ms, one frame.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/qt_bench.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/dual_kawase_blur.h"

namespace {

constexpr int W = 1280;
constexpr int H = 800;

QImage Snapshot() {
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor("#121212"));
    QPainter p(&img);
    for (int i = 0; i < 16; ++i) p.fillRect(QRect(i * 80, (i % 4) * 200, 60, 180), QColor::fromHsv(i * 22, 200, 230));
    return img;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double TimeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_OverlayBlurBesideACopy(benchmark::State& state) {
    bench_support::OffscreenApp();
    platform::FakeClock clock;
    const QImage snapshot = Snapshot();

    // A panel of cards over the dark background, as a modal's screen has them.
    platform::ui::Panel panel;
    panel.resize(W, H);
    panel.Style().SetBackgroundColor(QColor("#121212"));
    for (int i = 0; i < 12; ++i) {
        auto* card = new platform::ui::Element();
        card->Style().SetPosition(platform::ui::Position::Absolute);
        card->Style().SetLeft(platform::ui::Length::Px(static_cast<float>(40 + (i % 4) * 300)));
        card->Style().SetTop(platform::ui::Length::Px(static_cast<float>(40 + (i / 4) * 250)));
        card->Style().SetWidth(platform::ui::Length::Px(260));
        card->Style().SetHeight(platform::ui::Length::Px(210));
        card->Style().SetBackgroundColor(i % 3 == 0 ? QColor("#3D8BFF") : QColor("#262626"));
        card->Style().SetBorderRadius(8, 8, 8, 8);
        panel.Add(card);
    }
    auto* overlay = new BlurredOverlay();
    panel.Add(overlay);
    panel.show();
    panel.LayoutNow();
    QImage screen(W, H, QImage::Format_ARGB32_Premultiplied);

    std::vector<double> blur, show, copy;
    for (auto _ : state) {
        blur.push_back(TimeMs([&] {
            QImage out = DualKawaseBlur::Blur(snapshot, BlurredOverlay::Downscale, BlurredOverlay::Iterations, BlurredOverlay::BaseOffset);
            benchmark::DoNotOptimize(out.constBits());
        }));
        show.push_back(TimeMs([&] {
            // An empty key blurs anew each time, as a first opening does.
            platform::Forget(overlay->Show(""));
            QPainter p(&screen);
            overlay->render(&p);
        }));
        copy.push_back(TimeMs([&] {
            QImage out = snapshot.copy();
            benchmark::DoNotOptimize(out.bits());
        }));
    }
    state.counters["blur_ms"] = Median(blur);
    state.counters["show_ms"] = Median(show);
    state.counters["copy_ms"] = Median(copy);
    state.counters["ratio_blur_to_copy"] = Median(blur) / Median(copy);
    state.counters["ratio_show_to_copy"] = Median(show) / Median(copy);
    state.counters["goal_blur_ms"] = 8;
}
BENCHMARK(BM_OverlayBlurBesideACopy)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the blur, to see where the time goes.
void BM_OverlayBlurScaleOnly(benchmark::State& state) {
    const QImage snapshot = Snapshot();
    for (auto _ : state) {
        QImage out = DualKawaseBlur::FromSnapshot(snapshot, 0.5f);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_OverlayBlurScaleOnly)->Unit(benchmark::kMillisecond);

void BM_OverlayBlurPassesOnly(benchmark::State& state) {
    const QImage half = DualKawaseBlur::FromSnapshot(Snapshot(), 0.5f);
    for (auto _ : state) {
        QImage out = DualKawaseBlur::Blur(half, QSize(W / 4, H / 4), 4, 2.3f);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_OverlayBlurPassesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
