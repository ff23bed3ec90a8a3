#include "alignment/math/fast_filter.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace ArvixOpticAlgorithms {
namespace {

// Two doubles (or two masks) at once; the compiler maps them onto the machine's vector registers.
using Lanes = double __attribute__((vector_size(16)));
using Masks = uint64_t __attribute__((vector_size(16)));
using Bools = int64_t __attribute__((vector_size(16)));  // what comparing lanes gives: all ones or zero
// Four doubles (or masks), where the machine has 32-byte vectors.
using Quads = double __attribute__((vector_size(32)));
using QuadMasks = uint64_t __attribute__((vector_size(32)));

Lanes LoadLanes(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Masks LoadMasks(const uint64_t* p) {
    Masks v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr uint64_t MAGNITUDE = ~(uint64_t{1} << 63);

// The quick answer is bound by how many instructions wait behind its in-order sum: where the
// machine has 32-byte vectors, four readings take one instruction instead of two, and the
// three-operand forms save the register copies. The same arithmetic either way (no fused
// multiply-add, the same lanes summed in the same order), so the same answers.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define AO_WIDE_TARGET __attribute__((target("avx2")))
bool HasWideVectors() {
    __builtin_cpu_init();  // a filter may be built before main, when the CPU data may not be read yet
    return __builtin_cpu_supports("avx2");
}
#else
#define AO_WIDE_TARGET
bool HasWideVectors() { return false; }
#endif

// The quick answer's bounds carry a relative margin of 2^-40, far above the few dozen roundings
// (each at most 2^-53) they have to cover for 50 readings, and an absolute TINY that covers
// underflow. HUGE_SUM keeps every sum far from overflow.
constexpr double MARGIN_UP = 1 + 0x1p-40;
constexpr double MARGIN_DOWN = 1 - 0x1p-40;
constexpr double TINY = 0x1p-500;
constexpr double HUGE_SUM = 1e300;

// sum / k rounded to the nearest integer, halves to even, in integers: the same as rounding the
// double quotient for |sum| < 2^44 and k <= 50 (50 raw values stay below 2^37). A half is exact in a double, and any other
// quotient lies at least 1 / (2k) from a half and 1 / k from an integer, far more than the
// quotient's rounding error (|sum / k| * 2^-53 < 2^-9), so it cannot be rounded across one.
int64_t RoundedQuotient(int64_t sum, int64_t k) {
    int64_t q = sum / k, r = sum % k;
    if (r < 0) {  // floor, remainder in [0, k)
        --q;
        r += k;
    }
    if (2 * r > k || (2 * r == k && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace

FastFilter::FastFilter(int precision)
    : _threshold(THRESHOLD_MULTIPLIER * std::pow(10.0, -precision)), _wideVectors(HasWideVectors()) {
    Clear();
}

void FastFilter::Clear() {
    _start = 0;
    _count = 0;
    _recorded = false;
    _runningError = HUGE_VAL;  // no running sum until the window is full
}

// Record and Forget sit in the quick answer's path: inlined, they cost no call.
__attribute__((always_inline)) inline void FastFilter::Record(int slot, Fate fate) {
    const auto here = static_cast<size_t>(slot), twin = here + MAX_BUFFER_SIZE;
    const bool kept = fate == Fate::Kept;
    _keptLaser[here] = _keptLaser[twin] = kept ? _laser[here] : 0.0;
    _keptMagnitude[here] = _keptMagnitude[twin] = kept ? MAGNITUDE : 0;
    _droppedPad[here] = _droppedPad[twin] = fate == Fate::Dropped ? 0.0 : HUGE_VAL;
    _keptCount += kept;
    _keptCos += kept ? _ring[here].Cos : 0;
    _keptSin += kept ? _ring[here].Sin : 0;
}

__attribute__((always_inline)) inline void FastFilter::Forget(int slot) {
    const auto here = static_cast<size_t>(slot);
    const bool kept = _keptMagnitude[here] != 0;
    _keptCount -= kept;
    _keptCos -= kept ? _ring[here].Cos : 0;
    _keptSin -= kept ? _ring[here].Sin : 0;
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> FastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};

    int slot = _count;  // _start stays 0 until the window is full
    if (_count < MAX_BUFFER_SIZE) {
        ++_count;
    } else {
        // The oldest reading leaves; the new one takes its slot at both places.
        slot = _start;
        if (_recorded) Forget(slot);
        _start = (_start + 1) % MAX_BUFFER_SIZE;
        // The running sum takes the new reading and gives back the old one; each of the two
        // roundings is at most 2^-53 of its result, counted twice over into the error bound.
        const double with = _runningSum + point.LaserValue;
        _runningSum = with - _laser[static_cast<size_t>(slot)];
        _runningError += (std::fabs(with) + std::fabs(_runningSum)) * 0x1p-52;
    }
    for (int at : {slot, slot + MAX_BUFFER_SIZE}) {
        _ring[static_cast<size_t>(at)] = point;
        _laser[static_cast<size_t>(at)] = point.LaserValue;
    }
    // The new reading's slot keeps the leaving reading's record until Quick decides its fate;
    // nothing reads it before (Exact records the whole window afresh).

    if (_count < MIN_POINTS) return {static_cast<double>(_count) / 3 * 0.5, Option::None()};
    if (_count == MAX_BUFFER_SIZE && _recorded) {
        return Quick();
    }
    return Exact();
}

FastFilter::Answer FastFilter::Exact() {
    using Option = Libraries::AOOption<UnitMeasurement>;
    const int n = _count;
    const UnitMeasurement* window = _ring.data() + _start;

    // Every sum runs oldest first: the answers depend on the order of the additions.
    double limit = 0;
    double mean = 0;
    const bool keepAll = n == MIN_POINTS;
    if (!keepAll) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += window[i].LaserValue;
        mean = sum / n;
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const double d = window[i].LaserValue - mean;
            squares += d * d;
        }
        limit = std::max(_threshold, THRESHOLD_MULTIPLIER * std::sqrt(squares / n));
    }
    auto survives = [&](const UnitMeasurement& p) { return keepAll || std::fabs(p.LaserValue - mean) <= limit; };

    // A full window records who survived, for the quick answer to the next reading.
    const bool record = n == MAX_BUFFER_SIZE;
    _recorded = record;
    _keptCount = 0;
    _keptCos = _keptSin = 0;

    // Raw pairs are integers: their sums are exact in any order.
    int k = 0;
    int64_t sumCos = 0, sumSin = 0;
    double sumLaser = 0;
    for (int i = 0; i < n; ++i) {
        const UnitMeasurement& p = window[i];
        const bool kept = survives(p);
        if (record) Record((_start + i) % MAX_BUFFER_SIZE, kept ? Fate::Kept : Fate::Dropped);
        if (!kept) continue;
        ++k;
        sumLaser += p.LaserValue;
        sumCos += p.Cos;
        sumSin += p.Sin;
    }
    if (k == 0) return {0.0, Option::None()};
    const double survivorsMean = sumLaser / k;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const UnitMeasurement& p = window[i];
        if (!survives(p)) continue;
        const double d = p.LaserValue - survivorsMean;
        squares += d * d;
    }
    const double deviation = std::sqrt(squares / k);
    double convergence =
        std::min(1.0, _threshold / std::max(deviation, _threshold) * std::min(1.0, static_cast<double>(k) / 6));

    UnitMeasurement filtered{static_cast<int32_t>(RoundHalfToEven(static_cast<double>(sumCos) / k)),
                             static_cast<int32_t>(RoundHalfToEven(static_cast<double>(sumSin) / k)), survivorsMean};
    return {convergence, Option::Some(filtered)};
}

// The exact answer needs, in order: the mean (an in-order sum), the squares about it (another),
// which readings lie within the limit, the survivors' in-order sum and their squares. Here only
// the survivors' sum runs in order; the rest is bounded, in lanes, around nu, the running sum's
// mean. Let mu be the exact mean and D >= |mu - nu|: the running sum's error bound over 50, plus
// about 100 roundings of the absolute sum over 50, which is at most |nu| + the spread about nu
// (and a little). Then for every reading
//   |fl(x - mu)| lies within |x - nu| +- D (up to roundings),
// and, by the triangle inequality for the root of a sum of squares,
//   sqrt(sum (x - mu)^2 / 50) lies within sqrt(sum (x - nu)^2 / 50) +- D,
// so the exact deviation, and with it the limit max(t, 2 s) (monotone in s), lies in a known
// narrow interval. A reading recorded as surviving whose distance bound stays at or below the
// interval's low end surely survives again; one recorded as left out whose distance bound stays
// above its high end is surely left out again. When every older reading holds its record and the
// newest is decided the same way, the survivors are exactly the exact answer's: their in-order
// sum with left-out readings as +0.0 is bit for bit the exact sum (a sum started at +0.0 is never
// -0.0, so adding +0.0 changes nothing), and so is their mean. The survivors' deviation about
// that mean is at most sqrt(sum over all (x - nu)^2 / k) + |mean - nu|; when this bound is within
// the threshold, max(deviation, t) is t and the convergence is exactly min(1, k / 6). Anything
// undecided takes the exact code.
template <int Width>
__attribute__((always_inline)) inline FastFilter::Answer FastFilter::QuickIn() {
    using Option = Libraries::AOOption<UnitMeasurement>;
    constexpr int N = MAX_BUFFER_SIZE;
    static_assert(N % 4 == 2, "pairs of pairs, then two single readings");
    if (!(_threshold >= DBL_MIN && _threshold < HUGE_SUM)) return Exact();
    const double* x = _laser.data() + _start;
    const double* kept = _keptLaser.data() + _start;
    const uint64_t* magnitude = _keptMagnitude.data() + _start;
    const double* pad = _droppedPad.data() + _start;
    const double newest = x[N - 1];

    // The mean from the running sum of the window, restarted from a sum in lanes when its error
    // bound has grown (or there is none yet). |sum - running sum| <= running error; a sum in lanes
    // of 50 values is within 50 roundings of the absolute sum, bounded by 2^-46 of it.
    if (!(_runningError <= std::fabs(_runningSum) * 0x1p-44)) {
        Lanes sum0 = {}, sum1 = {}, abs0 = {}, abs1 = {};
        for (int i = 0; i < N; i += 2) {
            const Lanes v = LoadLanes(x + i);
            ((i / 2) % 2 == 0 ? sum0 : sum1) += v;
            ((i / 2) % 2 == 0 ? abs0 : abs1) += std::bit_cast<Lanes>(std::bit_cast<Masks>(v) & MAGNITUDE);
        }
        const Lanes sums = sum0 + sum1, absSums = abs0 + abs1;
        _runningSum = sums[0] + sums[1];
        _runningError = (absSums[0] + absSums[1]) * 0x1p-46 + TINY;
        if (!(_runningError < HUGE_SUM)) return Exact();
    }
    const double nu = _runningSum / N;
    if (!(std::fabs(nu) < HUGE_SUM)) return Exact();
    int i = 0;

    // Squares about nu, the farthest recorded survivor and the nearest reading recorded as left
    // out, four readings a round in vectors of Width; alongside, the survivors' in-order sum.
    // No function takes or returns these vectors by value (the vector casts keep the bits, as
    // bit_cast would), so that no call's convention depends on the machine.
    using Vector = std::conditional_t<Width == 4, Quads, Lanes>;
    using VectorMasks = std::conditional_t<Width == 4, QuadMasks, Masks>;
    Vector center, squares0, squares1, keptFar0, keptFar1, droppedNear0, droppedNear1;
    for (int lane = 0; lane < Width; ++lane) {
        center[lane] = nu;
        squares0[lane] = squares1[lane] = keptFar0[lane] = keptFar1[lane] = 0;
        droppedNear0[lane] = droppedNear1[lane] = HUGE_VAL;
    }
    double survivorsSum = 0;
    auto part = [&](int at, Vector& squares, Vector& keptFar, Vector& droppedNear) {
        for (int j = 0; j < Width; ++j) survivorsSum += kept[at + j];
        Vector v, padding;
        VectorMasks keptMask;
        std::memcpy(&v, x + at, sizeof v);
        std::memcpy(&keptMask, magnitude + at, sizeof keptMask);
        std::memcpy(&padding, pad + at, sizeof padding);
        const Vector d = v - center;
        squares += d * d;
        const Vector keptDistance = (Vector)((VectorMasks)d & keptMask);
        const Vector droppedDistance = (Vector)((VectorMasks)d & MAGNITUDE) + padding;
        keptFar = keptFar > keptDistance ? keptFar : keptDistance;
        droppedNear = droppedNear < droppedDistance ? droppedNear : droppedDistance;
    };
    for (i = 0; i + 4 <= N; i += 4) {
        part(i, squares0, keptFar0, droppedNear0);
        if constexpr (Width == 2) part(i + 2, squares1, keptFar1, droppedNear1);
    }
    // Lane j of the four a round has, whatever the width: 0 and 1 are one pair, 2 and 3 the next.
    auto lane = [](const Vector& first, const Vector& second, int j) {
        if constexpr (Width == 4) return first[j];
        return j < 2 ? first[j] : second[j - 2];
    };
    // The last two readings' slots were written a moment ago, one at a time: a load spanning two
    // such fresh stores would wait for both to reach the cache, so they are read one by one. The
    // newest's slot still holds the leaving reading's record: it only counts in the squares.
    const double before = x[N - 2] - nu, last = newest - nu;
    survivorsSum += kept[N - 2];
    auto squares = [&](int j) { return lane(squares0, squares1, j); };
    auto far = [&](int j) { return lane(keptFar0, keptFar1, j); };
    auto near = [&](int j) { return lane(droppedNear0, droppedNear1, j); };
    const double squareSum = (((squares(0) + squares(2)) + (squares(1) + squares(3))) + before * before) + last * last;
    const double farthest = std::max(std::max(std::max(far(0), far(2)), std::max(far(1), far(3))),
                                     std::bit_cast<double>(std::bit_cast<uint64_t>(before) & magnitude[N - 2]));
    const double nearest = std::min(std::min(std::min(near(0), near(2)), std::min(near(1), near(3))),
                                    std::fabs(before) + pad[N - 2]);
    if (!(squareSum < HUGE_SUM)) return Exact();

    // The exact deviation lies in [low, high]; so does the limit in [limitLow, limitHigh].
    const double spread = std::sqrt(squareSum / N);
    const double meanBound = _runningError / N * MARGIN_UP + (std::fabs(nu) + spread) * 0x1p-40 + TINY;
    const double high = (spread + meanBound) * MARGIN_UP + TINY;
    const double low = spread * MARGIN_DOWN - meanBound * MARGIN_UP - TINY;
    const double limitLow = std::max(_threshold, THRESHOLD_MULTIPLIER * low);
    const double limitHigh = std::max(_threshold, THRESHOLD_MULTIPLIER * high);
    // A reading's fate from its distance to nu.
    auto fate = [&](double distance) {
        if ((distance + meanBound) * MARGIN_UP + TINY <= limitLow) return Fate::Kept;
        if (distance * MARGIN_DOWN - meanBound * MARGIN_UP - TINY > limitHigh) return Fate::Dropped;
        return Fate::Open;
    };

    const Fate newestFate = fate(std::fabs(newest - nu));
    if (newestFate == Fate::Open) return Exact();
    // fate() is monotone in the distance: the extremes decide for all.
    const bool held = (fate(farthest) == Fate::Kept) & (fate(nearest) == Fate::Dropped);
    Record((_start + N - 1) % N, newestFate);
    if (held) {
        const uint64_t newestKept = newestFate == Fate::Kept ? ~uint64_t{0} : 0;
        survivorsSum += std::bit_cast<double>(std::bit_cast<uint64_t>(newest) & newestKept);
    } else {
        // Some older reading changed sides: decide each one afresh, in lanes with the same
        // arithmetic as fate(), summing the survivors again as the fates come.
        const Lanes centre = {nu, nu}, bound = {meanBound, meanBound};
        const Lanes low2 = {limitLow, limitLow}, high2 = {limitHigh, limitHigh};
        uint64_t flipped = 0;  // bit i: reading i changed sides
        Bools open = {};
        survivorsSum = 0;
        for (i = 0; i < N; i += 2) {
            const Lanes v = LoadLanes(x + i);
            const Lanes distance = std::bit_cast<Lanes>(std::bit_cast<Masks>(v - centre) & MAGNITUDE);
            const Bools keeps = (distance + bound) * MARGIN_UP + TINY <= low2;
            const Bools drops = distance * MARGIN_DOWN - bound * MARGIN_UP - TINY > high2;
            open |= ~(keeps | drops);
            const Lanes survivor = std::bit_cast<Lanes>(std::bit_cast<Masks>(v) & std::bit_cast<Masks>(keeps));
            survivorsSum += survivor[0];
            survivorsSum += survivor[1];
            // The records' masks are the survivors' magnitude bits: a change of sides leaves any set.
            const Masks flips = (std::bit_cast<Masks>(keeps) & MAGNITUDE) ^ LoadMasks(magnitude + i);
            flipped |= static_cast<uint64_t>(flips[0] != 0) << i | static_cast<uint64_t>(flips[1] != 0) << (i + 1);
        }
        if ((open[0] | open[1]) != 0) return Exact();
        for (; flipped != 0; flipped &= flipped - 1) {
            const int at = std::countr_zero(flipped);
            const int slot = (_start + at) % N;
            const bool wasKept = magnitude[at] != 0;
            Forget(slot);
            Record(slot, wasKept ? Fate::Dropped : Fate::Kept);
        }
    }
    const int k = _keptCount;
    if (k == 0) return Exact();
    const double survivorsMean = survivorsSum / k;

    double convergence;
    const double survivorsSpread = std::sqrt(squareSum / k);
    if ((survivorsSpread + std::fabs(survivorsMean - nu)) * MARGIN_UP + TINY <= _threshold) {
        // The deviation is within the threshold: t / max(deviation, t) is exactly 1.
        convergence = std::min(1.0, static_cast<double>(k) / 6);
    } else {
        // The deviation itself counts: the survivors' squares in order, as the exact code does.
        double survivorsSquares = 0;
        for (i = 0; i < N; ++i) {
            const double d = x[i] - survivorsMean;
            survivorsSquares += magnitude[i] != 0 ? d * d : 0.0;
        }
        const double deviation = std::sqrt(survivorsSquares / k);
        convergence =
            std::min(1.0, _threshold / std::max(deviation, _threshold) * std::min(1.0, static_cast<double>(k) / 6));
    }

    UnitMeasurement filtered{static_cast<int32_t>(RoundedQuotient(_keptCos, k)),
                             static_cast<int32_t>(RoundedQuotient(_keptSin, k)), survivorsMean};
    return Answer{convergence, Option::Some(filtered)};
}

FastFilter::Answer FastFilter::Quick() { return _wideVectors ? QuickWide() : QuickIn<2>(); }

AO_WIDE_TARGET FastFilter::Answer FastFilter::QuickWide() { return QuickIn<4>(); }

}  // namespace ArvixOpticAlgorithms
