/*
 * Computes the blur on the CPU in floating point, without the shortcuts a fast version would take.
 * The picture is turned into a plane of floats, each planned pass makes a new plane from the one
 * before, and the last plane is turned back into bytes. The list of passes comes from
 * DualKawaseBlur::Plan, so sizes and offsets are shared with the code under test and only the
 * sampling is done independently. Bytes are rounded once, at the very end, so no rounding error
 * builds up between passes.
 */
#include "tests/ui/kit/literal_kawase_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit/dual_kawase_blur.h"

namespace literal {

namespace {

// Linear RGBA in [0, 1], premultiplied, row by row.
struct Plane {
    int W = 0;
    int H = 0;
    // Four floats for each pixel and no padding between rows, so pixel (x, y) starts at (y * W +
    // x) * 4.
    std::vector<float> Px;

    // acc += weight × the bilinear sample at (x, y). Pixel centres sit at i + 0.5; outside the
    // picture the edge pixel repeats.
    inline void AddSample(float x, float y, float weight, float* acc) const {
        x -= 0.5f;
        y -= 0.5f;
        const float maxX = static_cast<float>(W - 1);
        const float maxY = static_cast<float>(H - 1);
        // Clamping before the split into whole and fraction gives the repeated edge. With W = 4, x
        // = 0.2 becomes -0.3 and then 0, and x = 4.0 becomes 3.5 and then 3.
        x = x < 0.0f ? 0.0f : (x > maxX ? maxX : x);
        y = y < 0.0f ? 0.0f : (y > maxY ? maxY : y);
        // The cast rounds down only because the value is no longer negative after the clamp.
        const int x0 = static_cast<int>(x);
        const int y0 = static_cast<int>(y);
        // In the last column the right neighbour is the pixel itself, which keeps the read inside
        // the row. The fraction is 0 there, so the result does not change.
        const int x1 = x0 + (x0 < W - 1 ? 1 : 0);
        const int y1 = y0 + (y0 < H - 1 ? 1 : 0);
        const float fx = x - static_cast<float>(x0);
        const float fy = y - static_cast<float>(y0);
        const float w00 = (1.0f - fx) * (1.0f - fy) * weight;
        const float w10 = fx * (1.0f - fy) * weight;
        const float w01 = (1.0f - fx) * fy * weight;
        const float w11 = fx * fy * weight;
        const float* row0 = Px.data() + static_cast<size_t>(y0) * static_cast<size_t>(W) * 4;
        const float* row1 = Px.data() + static_cast<size_t>(y1) * static_cast<size_t>(W) * 4;
        const float* a = row0 + x0 * 4;
        const float* b = row0 + x1 * 4;
        const float* c = row1 + x0 * 4;
        const float* d = row1 + x1 * 4;
        for (int k = 0; k < 4; ++k) acc[k] += a[k] * w00 + b[k] * w10 + c[k] * w01 + d[k] * w11;
    }
};

Plane ToPlane(const QImage& image) {
    // Premultiplied colour lets pixels be averaged directly, without transparent ones adding their
    // colour. The fixed format also sets the byte order that the loops rely on.
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Plane p{src.width(), src.height(), {}};
    p.Px.resize(static_cast<size_t>(p.W) * p.H * 4);
    for (int y = 0; y < p.H; ++y) {
        const uchar* row = src.constScanLine(y);
        float* out = &p.Px[static_cast<size_t>(y) * p.W * 4];
        for (int i = 0; i < p.W * 4; ++i) out[i] = static_cast<float>(row[i]) * (1.0f / 255.0f);
    }
    return p;
}

QImage ToImage(const Plane& p) {
    QImage out(p.W, p.H, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < p.H; ++y) {
        uchar* row = out.scanLine(y);
        const float* in = &p.Px[static_cast<size_t>(y) * p.W * 4];
        // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
        for (int i = 0; i < p.W * 4; ++i) row[i] = static_cast<uchar>(std::clamp(in[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return out;
}

// Maps each destination pixel centre into the source and adds up weighted samples around it. Going
// from 8 to 4 pixels wide, sx is 2 and x = 1 gives u = 3.0, midway between the centres of source
// pixels 2 and 3. With an offset of 1, hx is 1 and the corner samples lie at 2.0 and 4.0.
Plane Run(const Plane& src, QSize size, DualKawaseBlur::PassKind kind, float offset) {
    Plane dst{size.width(), size.height(), {}};
    dst.Px.resize(static_cast<size_t>(dst.W) * dst.H * 4);
    const float sx = static_cast<float>(src.W) / static_cast<float>(dst.W);
    const float sy = static_cast<float>(src.H) / static_cast<float>(dst.H);
    const bool down = kind == DualKawaseBlur::PassKind::Down;
    // Down: half a destination pixel in source pixels, times the offset; up: half a source pixel.
    const float hx = down ? 0.5f * sx * offset : 0.5f * offset;
    const float hy = down ? 0.5f * sy * offset : 0.5f * offset;
    // The weights add up to 4 + 4 * 1 = 8 going down and 4 * 1 + 4 * 2 = 12 going up, so an evenly
    // coloured picture keeps its colour.
    const float norm = down ? 1.0f / 8.0f : 1.0f / 12.0f;
    for (int y = 0; y < dst.H; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) * sy;
        float* out = &dst.Px[static_cast<size_t>(y) * static_cast<size_t>(dst.W) * 4];
        for (int x = 0; x < dst.W; ++x, out += 4) {
            const float u = (static_cast<float>(x) + 0.5f) * sx;
            float acc[4] = {0, 0, 0, 0};
            if (down) {
                src.AddSample(u, v, 4, acc);
                src.AddSample(u - hx, v - hy, 1, acc);
                src.AddSample(u + hx, v + hy, 1, acc);
                src.AddSample(u + hx, v - hy, 1, acc);
                src.AddSample(u - hx, v + hy, 1, acc);
            } else {
                src.AddSample(u - 2 * hx, v, 1, acc);
                src.AddSample(u - hx, v + hy, 2, acc);
                src.AddSample(u, v + 2 * hy, 1, acc);
                src.AddSample(u + hx, v + hy, 2, acc);
                src.AddSample(u + 2 * hx, v, 1, acc);
                src.AddSample(u + hx, v - hy, 2, acc);
                src.AddSample(u, v - 2 * hy, 1, acc);
                src.AddSample(u - hx, v - hy, 2, acc);
            }
            for (int k = 0; k < 4; ++k) out[k] = acc[k] * norm;
        }
    }
    return dst;
}

}  // namespace

// Returns a null image when the source is null or the wanted size is empty, before any plane is
// made.
QImage KawaseBlur(const QImage& src, QSize dstSize, int iterations, float baseOffset) {
    if (src.isNull() || dstSize.isEmpty()) return {};
    Plane current = ToPlane(src);
    for (const auto& pass : DualKawaseBlur::Plan(src.size(), dstSize, iterations, baseOffset)) {
        current = Run(current, pass.Size, pass.Kind, pass.Offset);
    }
    return ToImage(current);
}

}  // namespace literal
