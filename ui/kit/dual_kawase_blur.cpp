#include "ui/kit/dual_kawase_blur.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// One premultiplied pixel, four channels in the picture's byte order: every pass treats them alike.
typedef float Px4 __attribute__((vector_size(16)));

// A picture as floats in [0, 1], row by row.
struct Plane {
    int W = 0;
    int H = 0;
    std::unique_ptr<Px4[]> Px;

    Plane() = default;
    Plane(int w, int h) : W(w), H(h), Px(new Px4[static_cast<size_t>(w) * static_cast<size_t>(h)]) {}
    const Px4* Row(int y) const { return Px.get() + static_cast<size_t>(y) * static_cast<size_t>(W); }
    Px4* Row(int y) { return Px.get() + static_cast<size_t>(y) * static_cast<size_t>(W); }
};

// Where one tap of a pass lands along an axis, for every destination pixel: the two source pixels
// of its bilinear sample and their weights. Pixel centres sit at i + 0.5; outside the picture the
// edge pixel repeats. Taken once per pass and offset, so the inner loop only loads and blends.
struct Axis {
    std::vector<int> Lo, Hi;
    std::vector<float> WLo, WHi;

    Axis(int dstLength, int srcLength, float scale, float shift) : Lo(dstLength), Hi(dstLength), WLo(dstLength), WHi(dstLength) {
        const float maxPos = static_cast<float>(srcLength - 1);
        for (int i = 0; i < dstLength; ++i) {
            float p = (static_cast<float>(i) + 0.5f) * scale + shift - 0.5f;
            p = p < 0.0f ? 0.0f : (p > maxPos ? maxPos : p);
            const int lo = static_cast<int>(p);
            const float f = p - static_cast<float>(lo);
            Lo[static_cast<size_t>(i)] = lo;
            Hi[static_cast<size_t>(i)] = lo + (lo < srcLength - 1 ? 1 : 0);
            WLo[static_cast<size_t>(i)] = 1.0f - f;
            WHi[static_cast<size_t>(i)] = f;
        }
    }
};

struct Tap {
    int Dx;  // in half offsets, -2 … 2
    int Dy;
    float Weight;
};
// Dual Kawase: down, the centre four times and the four diagonal corners; up, the four edge
// points once and the four diagonal corners twice.
constexpr Tap DOWN_TAPS[] = {{0, 0, 4}, {-1, -1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, 1, 1}};
constexpr Tap UP_TAPS[] = {{-2, 0, 1}, {-1, 1, 2}, {0, 2, 1}, {1, 1, 2}, {2, 0, 1}, {1, -1, 2}, {0, -2, 1}, {-1, -1, 2}};

template <size_t N>
void Run(const Plane& src, Plane& dst, const Tap (&taps)[N], float hx, float hy, float norm) {
    const float sx = static_cast<float>(src.W) / static_cast<float>(dst.W);
    const float sy = static_cast<float>(src.H) / static_cast<float>(dst.H);
    std::vector<Axis> cols, rows;
    cols.reserve(5);
    rows.reserve(5);
    for (int o = -2; o <= 2; ++o) {
        cols.emplace_back(dst.W, src.W, sx, static_cast<float>(o) * hx);
        rows.emplace_back(dst.H, src.H, sy, static_cast<float>(o) * hy);
    }
    // The column weights as whole pixels, so the loop below multiplies without broadcasting.
    std::vector<std::vector<Px4>> colLo(5), colHi(5);
    for (size_t o = 0; o < 5; ++o) {
        colLo[o].resize(static_cast<size_t>(dst.W));
        colHi[o].resize(static_cast<size_t>(dst.W));
        for (size_t x = 0; x < static_cast<size_t>(dst.W); ++x) {
            const float lo = cols[o].WLo[x];
            const float hi = cols[o].WHi[x];
            colLo[o][x] = Px4{lo, lo, lo, lo};
            colHi[o][x] = Px4{hi, hi, hi, hi};
        }
    }
    // One tap at a time over the whole row: a short loop that keeps its few pointers in registers.
    for (int y = 0; y < dst.H; ++y) {
        Px4* out = dst.Row(y);
        for (int x = 0; x < dst.W; ++x) out[x] = Px4{0, 0, 0, 0};
        for (size_t t = 0; t < N; ++t) {
            const Axis& r = rows[static_cast<size_t>(taps[t].Dy + 2)];
            const size_t o = static_cast<size_t>(taps[t].Dx + 2);
            const Px4* __restrict lo = src.Row(r.Lo[static_cast<size_t>(y)]);
            const Px4* __restrict hi = src.Row(r.Hi[static_cast<size_t>(y)]);
            const float wLo = r.WLo[static_cast<size_t>(y)] * taps[t].Weight * norm;
            const float wHi = r.WHi[static_cast<size_t>(y)] * taps[t].Weight * norm;
            const int* __restrict a = cols[o].Lo.data();
            const int* __restrict b = cols[o].Hi.data();
            const Px4* __restrict fa = colLo[o].data();
            const Px4* __restrict fb = colHi[o].data();
            Px4* __restrict acc = out;
            for (int x = 0; x < dst.W; ++x) {
                acc[x] += (lo[a[x]] * fa[x] + lo[b[x]] * fb[x]) * wLo + (hi[a[x]] * fa[x] + hi[b[x]] * fb[x]) * wHi;
            }
        }
    }
}

// The picture as ARGB32 premultiplied; RGB32 is that with its alpha byte at 0xff, read as it is.
QImage Premultiplied(const QImage& image) {
    const auto f = image.format();
    return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32 ? image
                                                                                 : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline Px4 Load(const uchar* in) {
    return Px4{static_cast<float>(in[0]), static_cast<float>(in[1]), static_cast<float>(in[2]), static_cast<float>(in[3])};
}

Plane ToPlane(const QImage& image) {
    const QImage src = Premultiplied(image);
    Plane p(src.width(), src.height());
    constexpr float k = 1.0f / 255.0f;
    for (int y = 0; y < p.H; ++y) {
        const uchar* in = src.constScanLine(y);
        Px4* out = p.Row(y);
        for (int x = 0; x < p.W; ++x, in += 4) out[x] = Load(in) * k;
    }
    return p;
}

// The picture at half its size straight into a plane: each pixel the mean of a 2 x 2 block, which
// is what a smooth scale to exactly half gives, without a scaled picture in between. The block's
// channels are summed as integers, bytes 0 and 2 and bytes 1 and 3 of the four pixels side by side.
Plane HalvedPlane(const QImage& image) {
    static_assert(std::endian::native == std::endian::little, "byte 0 of a pixel is its lowest");
    const QImage src = Premultiplied(image);
    Plane p(src.width() / 2, src.height() / 2);
    constexpr float k = 1.0f / (4.0f * 255.0f);
    constexpr uint32_t EVEN = 0x00ff00ff;
    for (int y = 0; y < p.H; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(src.constScanLine(2 * y));
        const auto* b = reinterpret_cast<const uint32_t*>(src.constScanLine(2 * y + 1));
        Px4* out = p.Row(y);
        for (int x = 0; x < p.W; ++x, a += 2, b += 2) {
            const uint32_t even = (a[0] & EVEN) + (a[1] & EVEN) + (b[0] & EVEN) + (b[1] & EVEN);
            const uint32_t odd = ((a[0] >> 8) & EVEN) + ((a[1] >> 8) & EVEN) + ((b[0] >> 8) & EVEN) + ((b[1] >> 8) & EVEN);
            out[x] = Px4{static_cast<float>(even & 0xffff), static_cast<float>(odd & 0xffff), static_cast<float>(even >> 16),
                         static_cast<float>(odd >> 16)} * k;
        }
    }
    return p;
}

QImage ToImage(const Plane& p) {
    QImage out(p.W, p.H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < p.H; ++y) {
        uchar* row = out.scanLine(y);
        const Px4* in = p.Row(y);
        for (int x = 0; x < p.W; ++x, row += 4) {
            for (int k = 0; k < 4; ++k) row[k] = static_cast<uchar>(std::clamp(in[x][k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return out;
}

Plane BlurPlane(Plane current, QSize dstSize, int iterations, float baseOffset) {
    for (const auto& pass : DualKawaseBlur::Plan(QSize(current.W, current.H), dstSize, iterations, baseOffset)) {
        Plane next(pass.Size.width(), pass.Size.height());
        if (pass.Kind == DualKawaseBlur::PassKind::Down) {
            // Half a destination pixel in source pixels, times the offset.
            const float hx = 0.5f * static_cast<float>(current.W) / static_cast<float>(next.W) * pass.Offset;
            const float hy = 0.5f * static_cast<float>(current.H) / static_cast<float>(next.H) * pass.Offset;
            Run(current, next, DOWN_TAPS, hx, hy, 1.0f / 8.0f);
        } else {
            // Half a source pixel, times the offset.
            Run(current, next, UP_TAPS, 0.5f * pass.Offset, 0.5f * pass.Offset, 1.0f / 12.0f);
        }
        current = std::move(next);
    }
    return current;
}

}  // namespace

int DualKawaseBlur::ScaledLength(int length, float downscale) {
    const double scaled = static_cast<double>(length) * static_cast<double>(downscale);
    return std::max(1, static_cast<int>(std::nearbyint(scaled)));
}

QImage DualKawaseBlur::FromSnapshot(const QImage& snapshot, float downscale) {
    const QSize size(ScaledLength(snapshot.width(), downscale), ScaledLength(snapshot.height(), downscale));
    if (snapshot.size() == size) return snapshot;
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
    return ToImage(BlurPlane(ToPlane(src), dstSize, iterations, baseOffset));
}

QImage DualKawaseBlur::Blur(const QImage& snapshot, float downscale, int iterations, float baseOffset) {
    if (snapshot.isNull()) return {};
    const QSize work(ScaledLength(snapshot.width(), downscale), ScaledLength(snapshot.height(), downscale));
    // The last pass lands at the first level's size: a blurred picture stretched on screen looks
    // the same as one blurred at full size, for a quarter of the work.
    const QSize quarter(std::max(1, work.width() / 2), std::max(1, work.height() / 2));
    if (work * 2 == snapshot.size()) return ToImage(BlurPlane(HalvedPlane(snapshot), quarter, iterations, baseOffset));
    return ToImage(BlurPlane(ToPlane(FromSnapshot(snapshot, downscale)), quarter, iterations, baseOffset));
}
