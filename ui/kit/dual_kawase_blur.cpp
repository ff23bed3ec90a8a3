#include "ui/kit/dual_kawase_blur.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/run_in_parts.h"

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

// The source rows of a pass sampled along x are kept by row and column offset in a small ring:
// each such row serves every tap and destination row that reads it. A destination row's taps read
// a window of source rows; the ring holds the widest window, so a row stays while it is wanted.
constexpr int OFFSETS = 5;

// One pass: its taps' sample positions and weights, worked out once, and the rows of its
// destination summed band by band (bands may run side by side).
template <size_t N>
class PassRows {
public:
    PassRows(int srcW, int srcH, int dstW, int dstH, const Tap (&taps)[N], float hx, float hy, float norm)
        : _w(dstW), _h(dstH), _taps(taps), _norm(norm) {
        const float sx = static_cast<float>(srcW) / static_cast<float>(dstW);
        const float sy = static_cast<float>(srcH) / static_cast<float>(dstH);
        _cols.reserve(OFFSETS);
        _rows.reserve(OFFSETS);
        for (int o = -2; o <= 2; ++o) {
            _cols.emplace_back(dstW, srcW, sx, static_cast<float>(o) * hx);
            _rows.emplace_back(dstH, srcH, sy, static_cast<float>(o) * hy);
        }
        // The column weights as whole pixels, so the loop multiplies without broadcasting.
        _colLo.resize(OFFSETS);
        _colHi.resize(OFFSETS);
        for (size_t o = 0; o < OFFSETS; ++o) {
            _colLo[o].resize(static_cast<size_t>(dstW));
            _colHi[o].resize(static_cast<size_t>(dstW));
            for (size_t x = 0; x < static_cast<size_t>(dstW); ++x) {
                const float lo = _cols[o].WLo[x];
                const float hi = _cols[o].WHi[x];
                _colLo[o][x] = Px4{lo, lo, lo, lo};
                _colHi[o][x] = Px4{hi, hi, hi, hi};
            }
        }
        for (size_t y = 0; y < static_cast<size_t>(dstH); ++y) {
            int first = srcH, last = 0;
            for (const Tap& t : taps) {
                const Axis& r = _rows[static_cast<size_t>(t.Dy + 2)];
                first = std::min(first, r.Lo[y]);
                last = std::max(last, r.Hi[y]);
            }
            _ring = std::max(_ring, last - first + 1);
        }
    }

    int Height() const { return _h; }
    // The most source rows one destination row reads.
    int Window() const { return _ring; }

    // Sums destination rows y0 … y1 - 1 of source rows read(r): row y into sum(y), then done(y, that row).
    template <class Read, class Sum, class Done>
    void Rows(int y0, int y1, Read& read, Sum sum, Done done) const {
        const size_t w = static_cast<size_t>(_w);
        const size_t cells = static_cast<size_t>(_ring) * OFFSETS;
        std::unique_ptr<Px4[]> ring(new Px4[cells * w]);
        std::vector<int> held(cells, -1);
        // Source row r sampled along x at column offset o.
        const auto sampled = [&](int r, size_t o) -> const Px4* {
            const size_t slot = static_cast<size_t>(r % _ring) * OFFSETS + o;
            Px4* __restrict out = ring.get() + slot * w;
            if (held[slot] != r) {
                held[slot] = r;
                const Px4* __restrict s = read(r);
                const int* __restrict a = _cols[o].Lo.data();
                const int* __restrict b = _cols[o].Hi.data();
                const Px4* __restrict fa = _colLo[o].data();
                const Px4* __restrict fb = _colHi[o].data();
                for (size_t x = 0; x < w; ++x) out[x] = s[a[x]] * fa[x] + s[b[x]] * fb[x];
            }
            return out;
        };
        for (int y = y0; y < y1; ++y) {
            Px4* __restrict acc = sum(y);
            for (size_t x = 0; x < w; ++x) acc[x] = Px4{0, 0, 0, 0};
            // One tap at a time over the whole row: a short loop that keeps its few pointers in registers.
            for (size_t t = 0; t < N; ++t) {
                const Axis& r = _rows[static_cast<size_t>(_taps[t].Dy + 2)];
                const size_t o = static_cast<size_t>(_taps[t].Dx + 2);
                const Px4* __restrict lo = sampled(r.Lo[static_cast<size_t>(y)], o);
                const Px4* __restrict hi = sampled(r.Hi[static_cast<size_t>(y)], o);
                const float wLo = r.WLo[static_cast<size_t>(y)] * _taps[t].Weight * _norm;
                const float wHi = r.WHi[static_cast<size_t>(y)] * _taps[t].Weight * _norm;
                for (size_t x = 0; x < w; ++x) acc[x] += lo[x] * wLo + hi[x] * wHi;
            }
            done(y, static_cast<const Px4*>(acc));
        }
    }

private:
    int _w;
    int _h;
    const Tap (&_taps)[N];
    float _norm;
    std::vector<Axis> _cols, _rows;
    std::vector<std::vector<Px4>> _colLo, _colHi;
    int _ring = 2;
};

// Below this many destination rows per band a pass runs in fewer bands: a band re-samples the
// window of source rows it starts on.
constexpr int MIN_BAND_ROWS = 16;

// Rows y0 … y1 - 1 of a pass for every band, up to `parts` bands side by side.
template <class Band>
void RunBands(int h, int parts, const Band& band) {
    const int bands = std::clamp(std::min(parts, h / MIN_BAND_ROWS), 1, h);
    platform::RunInParts(bands, [&](int b) { band(h * b / bands, h * (b + 1) / bands); });
}

template <size_t N, class Source>
void IntoPlane(const PassRows<N>& pass, const Source& source, Plane& dst, int parts) {
    RunBands(pass.Height(), parts, [&](int y0, int y1) {
        auto read = source.Band(pass.Window());
        pass.Rows(y0, y1, read, [&](int y) { return dst.Row(y); }, [](int, const Px4*) {});
    });
}

// A row of sums in [0, 1] as bytes, rounded.
void ToBytes(const Px4* in, int w, uchar* out) {
    typedef int32_t I4 __attribute__((vector_size(16)));
    const Px4 zero{0, 0, 0, 0}, one{1, 1, 1, 1};
    for (int x = 0; x < w; ++x, out += 4) {
        Px4 v = in[x];
        v = v < zero ? zero : v;
        v = one < v ? one : v;
        const I4 q = __builtin_convertvector(v * 255.0f + 0.5f, I4);
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uchar>(q[k]);
    }
}

// The last pass straight into the picture's bytes, a row at a time through a row of sums.
template <size_t N, class Source>
void IntoImage(const PassRows<N>& pass, const Source& source, QImage& dst, int parts) {
    // Taken once here: scanLine() on a shared picture would detach it from every band at once.
    uchar* bits = dst.bits();
    const auto stride = static_cast<size_t>(dst.bytesPerLine());
    RunBands(pass.Height(), parts, [&](int y0, int y1) {
        auto read = source.Band(pass.Window());
        std::vector<Px4> row(static_cast<size_t>(dst.width()));
        pass.Rows(
            y0, y1, read, [&](int) { return row.data(); },
            [&](int y, const Px4* sums) { ToBytes(sums, dst.width(), bits + static_cast<size_t>(y) * stride); });
    });
}

// The picture as ARGB32 premultiplied; RGB32 is that with its alpha byte at 0xff, read as it is.
QImage Premultiplied(const QImage& image) {
    const auto f = image.format();
    return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32 ? image
                                                                                 : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Row y of the picture as floats.
void ConvertRow(const QImage& src, int y, int w, Px4* out) {
    typedef uint8_t U8x4 __attribute__((vector_size(4)));
    typedef int32_t I32x4 __attribute__((vector_size(16)));
    constexpr float k = 1.0f / 255.0f;
    const uchar* in = src.constScanLine(y);
    for (int x = 0; x < w; ++x, in += 4) {
        U8x4 px;
        std::memcpy(&px, in, sizeof px);
        out[x] = __builtin_convertvector(__builtin_convertvector(px, I32x4), Px4) * k;
    }
}

// A pass's source: a plane.
struct PlaneRows {
    const Plane& P;

    int W() const { return P.W; }
    int H() const { return P.H; }
    // What one band reads its rows through.
    auto Band(int) const {
        return [this](int y) { return P.Row(y); };
    }
};

// Row y of the picture at half its size: each pixel the mean of a 2 x 2 block, which is what a
// smooth scale to exactly half gives. The block's channels are summed as integers, then scaled.
void HalveRow(const QImage& src, int y, int w, Px4* out) {
    typedef uint8_t U8x8 __attribute__((vector_size(8)));
    typedef uint16_t U16x8 __attribute__((vector_size(16)));
    typedef uint16_t U16x4 __attribute__((vector_size(8)));
    typedef int32_t I32x4 __attribute__((vector_size(16)));
    constexpr float k = 1.0f / (4.0f * 255.0f);
    const uchar* a = src.constScanLine(2 * y);
    const uchar* b = src.constScanLine(2 * y + 1);
    for (int x = 0; x < w; ++x, a += 8, b += 8) {
        U8x8 pa, pb;
        std::memcpy(&pa, a, sizeof pa);
        std::memcpy(&pb, b, sizeof pb);
        // Two pixels side by side, each the sum of its column's two rows.
        const U16x8 s = __builtin_convertvector(pa, U16x8) + __builtin_convertvector(pb, U16x8);
        const U16x4 sum = __builtin_shufflevector(s, s, 0, 1, 2, 3) + __builtin_shufflevector(s, s, 4, 5, 6, 7);
        // Widened to 32 bits first: the conversion to floats is then one instruction, not four.
        out[x] = __builtin_convertvector(__builtin_convertvector(sum, I32x4), Px4) * k;
    }
}

// The rows one band reads from a picture, each made from it by fill(picture, y, width, row) when
// first wanted and kept in a ring: the pass's window of rows is enough for a row to stay while it
// is wanted.
template <void (*Fill)(const QImage&, int, int, Px4*)>
class RingReader {
public:
    RingReader(const QImage& src, int w, int ring)
        : _src(src), _w(static_cast<size_t>(w)), _ring(ring), _rows(new Px4[static_cast<size_t>(ring) * _w]), _held(static_cast<size_t>(ring), -1) {}
    const Px4* operator()(int y) {
        const auto slot = static_cast<size_t>(y % _ring);
        Px4* row = _rows.get() + slot * _w;
        if (_held[slot] != y) {
            _held[slot] = y;
            Fill(_src, y, static_cast<int>(_w), row);
        }
        return row;
    }

private:
    const QImage& _src;
    size_t _w;
    int _ring;
    std::unique_ptr<Px4[]> _rows;
    std::vector<int> _held;
};

// A pass's source: a premultiplied picture, its rows made into floats as they are wanted, without
// a float picture in between (4 MB for a halved screen).
struct PictureRows {
    const QImage& Src;

    int W() const { return Src.width(); }
    int H() const { return Src.height(); }
    RingReader<ConvertRow> Band(int window) const { return {Src, W(), window}; }
};

// The same at half the picture's size.
struct HalvedRows {
    const QImage& Src;

    int W() const { return Src.width() / 2; }
    int H() const { return Src.height() / 2; }
    RingReader<HalveRow> Band(int window) const { return {Src, W(), window}; }
};

// The pass from `source` with its taps; into(rows) takes it to its destination.
template <class Source, class Into>
void RunPass(const DualKawaseBlur::Pass& pass, const Source& source, const Into& into) {
    const int w = pass.Size.width();
    const int h = pass.Size.height();
    if (pass.Kind == DualKawaseBlur::PassKind::Down) {
        // Half a destination pixel in source pixels, times the offset.
        const float hx = 0.5f * static_cast<float>(source.W()) / static_cast<float>(w) * pass.Offset;
        const float hy = 0.5f * static_cast<float>(source.H()) / static_cast<float>(h) * pass.Offset;
        into(PassRows(source.W(), source.H(), w, h, DOWN_TAPS, hx, hy, 1.0f / 8.0f));
    } else {
        // Half a source pixel, times the offset.
        into(PassRows(source.W(), source.H(), w, h, UP_TAPS, 0.5f * pass.Offset, 0.5f * pass.Offset, 1.0f / 12.0f));
    }
}

// The chain from `first` (a plane, or the snapshot halved), every pass but the last into a plane,
// the last into the picture.
template <class First>
QImage BlurFrom(const First& first, QSize dstSize, int iterations, float baseOffset, int parts) {
    const auto plan = DualKawaseBlur::Plan(QSize(first.W(), first.H()), dstSize, iterations, baseOffset);
    QImage out(plan.back().Size, QImage::Format_ARGB32_Premultiplied);
    Plane current;
    for (size_t i = 0; i < plan.size(); ++i) {
        const bool last = i + 1 == plan.size();
        Plane next = last ? Plane() : Plane(plan[i].Size.width(), plan[i].Size.height());
        const auto from = [&](const auto& source) {
            RunPass(plan[i], source, [&](const auto& rows) {
                if (last) {
                    IntoImage(rows, source, out, parts);
                } else {
                    IntoPlane(rows, source, next, parts);
                }
            });
        };
        if (i == 0) {
            from(first);
        } else {
            from(PlaneRows{current});
        }
        current = std::move(next);
    }
    return out;
}

// As many bands as there are cores, up to eight: the caller waits for the blur within a frame.
int DefaultParts() { return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))); }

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
    return Blur(src, dstSize, iterations, baseOffset, DefaultParts());
}

QImage DualKawaseBlur::Blur(const QImage& src, QSize dstSize, int iterations, float baseOffset, int parts) {
    if (src.isNull() || dstSize.isEmpty()) return {};
    return BlurFrom(PictureRows{Premultiplied(src)}, dstSize, iterations, baseOffset, parts);
}

QImage DualKawaseBlur::Blur(const QImage& snapshot, float downscale, int iterations, float baseOffset) {
    return Blur(snapshot, downscale, iterations, baseOffset, DefaultParts());
}

QImage DualKawaseBlur::Blur(const QImage& snapshot, float downscale, int iterations, float baseOffset, int parts) {
    if (snapshot.isNull()) return {};
    const QSize work(ScaledLength(snapshot.width(), downscale), ScaledLength(snapshot.height(), downscale));
    // The last pass lands at the first level's size: a blurred picture stretched on screen looks
    // the same as one blurred at full size, for a quarter of the work.
    const QSize quarter(std::max(1, work.width() / 2), std::max(1, work.height() / 2));
    if (work * 2 == snapshot.size()) return BlurFrom(HalvedRows{Premultiplied(snapshot)}, quarter, iterations, baseOffset, parts);
    return BlurFrom(PictureRows{Premultiplied(FromSnapshot(snapshot, downscale))}, quarter, iterations, baseOffset, parts);
}
