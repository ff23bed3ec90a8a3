#include "ui/kit/dual_kawase_blur.h"

#include <algorithm>
#include <cmath>

namespace {

// Linear RGBA in [0, 1], premultiplied, row by row.
struct Plane {
    int W = 0;
    int H = 0;
    std::vector<float> Px;

    void Sample(float x, float y, float* out) const {
        // Pixel centres sit at i + 0.5; outside the picture the edge pixel repeats.
        x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(W - 1));
        y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(H - 1));
        const int x0 = static_cast<int>(x);
        const int y0 = static_cast<int>(y);
        const int x1 = std::min(x0 + 1, W - 1);
        const int y1 = std::min(y0 + 1, H - 1);
        const float fx = x - static_cast<float>(x0);
        const float fy = y - static_cast<float>(y0);
        const float* a = &Px[(static_cast<size_t>(y0) * W + x0) * 4];
        const float* b = &Px[(static_cast<size_t>(y0) * W + x1) * 4];
        const float* c = &Px[(static_cast<size_t>(y1) * W + x0) * 4];
        const float* d = &Px[(static_cast<size_t>(y1) * W + x1) * 4];
        for (int k = 0; k < 4; ++k) {
            const float top = a[k] + (b[k] - a[k]) * fx;
            const float bottom = c[k] + (d[k] - c[k]) * fx;
            out[k] = top + (bottom - top) * fy;
        }
    }
};

Plane ToPlane(const QImage& image) {
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Plane p{src.width(), src.height(), {}};
    p.Px.resize(static_cast<size_t>(p.W) * p.H * 4);
    for (int y = 0; y < p.H; ++y) {
        const uchar* row = src.constScanLine(y);
        float* out = &p.Px[static_cast<size_t>(y) * p.W * 4];
        for (int i = 0; i < p.W * 4; ++i) out[i] = row[i] / 255.0f;
    }
    return p;
}

QImage ToImage(const Plane& p) {
    QImage out(p.W, p.H, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < p.H; ++y) {
        uchar* row = out.scanLine(y);
        const float* in = &p.Px[static_cast<size_t>(y) * p.W * 4];
        for (int i = 0; i < p.W * 4; ++i) row[i] = static_cast<uchar>(std::clamp(in[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return out;
}

Plane Run(const Plane& src, QSize size, DualKawaseBlur::PassKind kind, float offset) {
    Plane dst{size.width(), size.height(), {}};
    dst.Px.resize(static_cast<size_t>(dst.W) * dst.H * 4);
    const float sx = static_cast<float>(src.W) / static_cast<float>(dst.W);
    const float sy = static_cast<float>(src.H) / static_cast<float>(dst.H);
    float s[4];
    for (int y = 0; y < dst.H; ++y) {
        for (int x = 0; x < dst.W; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * sx;
            const float v = (static_cast<float>(y) + 0.5f) * sy;
            float acc[4] = {0, 0, 0, 0};
            auto add = [&](float du, float dv, float weight) {
                src.Sample(u + du, v + dv, s);
                for (int k = 0; k < 4; ++k) acc[k] += s[k] * weight;
            };
            float total;
            if (kind == DualKawaseBlur::PassKind::Down) {
                // Half a destination pixel, in source pixels, times the offset.
                const float hx = 0.5f * sx * offset;
                const float hy = 0.5f * sy * offset;
                add(0, 0, 4);
                add(-hx, -hy, 1);
                add(hx, hy, 1);
                add(hx, -hy, 1);
                add(-hx, hy, 1);
                total = 8;
            } else {
                const float hx = 0.5f * offset;
                const float hy = 0.5f * offset;
                add(-2 * hx, 0, 1);
                add(-hx, hy, 2);
                add(0, 2 * hy, 1);
                add(hx, hy, 2);
                add(2 * hx, 0, 1);
                add(hx, -hy, 2);
                add(0, -2 * hy, 1);
                add(-hx, -hy, 2);
                total = 12;
            }
            float* out = &dst.Px[(static_cast<size_t>(y) * dst.W + x) * 4];
            for (int k = 0; k < 4; ++k) out[k] = acc[k] / total;
        }
    }
    return dst;
}

}  // namespace

int DualKawaseBlur::ScaledLength(int length, float downscale) {
    const double scaled = static_cast<double>(length) * static_cast<double>(downscale);
    return std::max(1, static_cast<int>(std::nearbyint(scaled)));
}

QImage DualKawaseBlur::FromSnapshot(const QImage& snapshot, float downscale) {
    const QSize size(ScaledLength(snapshot.width(), downscale), ScaledLength(snapshot.height(), downscale));
    return snapshot.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::vector<DualKawaseBlur::Pass> DualKawaseBlur::Plan(QSize srcSize, QSize dstSize, int iterations, float baseOffset) {
    const int levels = std::clamp(iterations, 1, MaxIterations);
    std::vector<Pass> passes;
    std::vector<QSize> sizes;
    QSize current = srcSize;
    for (int i = 0; i < levels; ++i) {
        current = QSize(std::max(1, current.width() / 2), std::max(1, current.height() / 2));
        sizes.push_back(current);
        passes.push_back({PassKind::Down, current, static_cast<float>(i) * 0.5f + baseOffset});
    }
    for (int i = levels - 2; i >= 0; --i) {
        passes.push_back({PassKind::Up, sizes[static_cast<size_t>(i)], static_cast<float>(i) * 0.5f + baseOffset});
    }
    passes.push_back({PassKind::Up, dstSize, baseOffset});
    return passes;
}

QImage DualKawaseBlur::Blur(const QImage& src, QSize dstSize, int iterations, float baseOffset) {
    if (src.isNull() || dstSize.isEmpty()) return {};
    Plane current = ToPlane(src);
    for (const auto& pass : Plan(src.size(), dstSize, iterations, baseOffset)) current = Run(current, pass.Size, pass.Kind, pass.Offset);
    return ToImage(current);
}

QImage DualKawaseBlur::Blur(const QImage& snapshot, float downscale, int iterations, float baseOffset) {
    if (snapshot.isNull()) return {};
    const QImage small = FromSnapshot(snapshot, downscale);
    return Blur(small, small.size(), iterations, baseOffset);
}
