// The frosted overlay's blur of a 1280 x 800 snapshot: scaled to half, then the dual Kawase
// chain. Goal: under about 8 ms, so that opening a panel does not stall a frame for long.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "ui/kit/dual_kawase_blur.h"

namespace {

QImage Snapshot() {
    QImage img(1280, 800, QImage::Format_RGB32);
    img.fill(QColor("#121212"));
    QPainter p(&img);
    for (int i = 0; i < 16; ++i) p.fillRect(QRect(i * 80, (i % 4) * 200, 60, 180), QColor::fromHsv(i * 22, 200, 230));
    return img;
}

void BM_OverlayBlur(benchmark::State& state) {
    const QImage snapshot = Snapshot();
    for (auto _ : state) {
        QImage out = DualKawaseBlur::Blur(snapshot, 0.5f, 4, 2.3f);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_OverlayBlur)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The two halves of the work, to see where the time goes.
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
        QImage out = DualKawaseBlur::Blur(half, QSize(320, 200), 4, 2.3f);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_OverlayBlurPassesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
