// The window filter answers most readings from bounds instead of the four in-order passes. These
// cases put readings, limits and deviations exactly on or next to the bounds' edges and compare
// every answer, bit for bit, with the four passes written out plainly here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "alignment/math/fast_filter.h"

using namespace ArvixOpticAlgorithms;

namespace {

struct Answer {
    double convergence = 0;
    bool has = false;
    UnitMeasurement value;
};

// The filter as plainly as it can be written: mean, squares, survivors, their mean and squares,
// each summed oldest first.
class PlainWindowFilter {
public:
    explicit PlainWindowFilter(int precision) : _threshold(2.0 * std::pow(10.0, -precision)) {}

    void Clear() { _window.clear(); }

    Answer Add(const UnitMeasurement& p) {
        if (!std::isfinite(p.LaserValue)) return {};
        _window.push_back(p);
        if (_window.size() > 50) _window.pop_front();
        const int n = static_cast<int>(_window.size());
        if (n < 3) return {static_cast<double>(n) / 3 * 0.5, false, {}};
        double mean = 0, limit = 0;
        const bool keepAll = n == 3;
        if (!keepAll) {
            double sum = 0;
            for (const auto& r : _window) sum += r.LaserValue;
            mean = sum / n;
            double squares = 0;
            for (const auto& r : _window) squares += (r.LaserValue - mean) * (r.LaserValue - mean);
            limit = std::max(_threshold, 2.0 * std::sqrt(squares / n));
        }
        std::vector<UnitMeasurement> kept;
        for (const auto& r : _window) {
            if (keepAll || std::fabs(r.LaserValue - mean) <= limit) kept.push_back(r);
        }
        const int k = static_cast<int>(kept.size());
        if (k == 0) return {};
        double sum = 0;
        int64_t cos = 0, sin = 0;
        for (const auto& r : kept) {
            sum += r.LaserValue;
            cos += r.Cos;
            sin += r.Sin;
        }
        const double keptMean = sum / k;
        double squares = 0;
        for (const auto& r : kept) squares += (r.LaserValue - keptMean) * (r.LaserValue - keptMean);
        const double deviation = std::sqrt(squares / k);
        const double convergence =
            std::min(1.0, _threshold / std::max(deviation, _threshold) * std::min(1.0, static_cast<double>(k) / 6));
        return {convergence, true,
                {static_cast<int32_t>(RoundHalfToEven(static_cast<double>(cos) / k)),
                 static_cast<int32_t>(RoundHalfToEven(static_cast<double>(sin) / k)), keptMean}};
    }

private:
    double _threshold;
    std::deque<UnitMeasurement> _window;
};

uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Feeds both filters the readings, clearing both before reading clearAt (if any).
void ExpectSameAnswers(const std::string& name, const std::vector<UnitMeasurement>& readings, int precision,
                       int clearAt = -1) {
    FastFilter filter(precision);
    PlainWindowFilter plain(precision);
    for (size_t i = 0; i < readings.size(); ++i) {
        if (static_cast<int>(i) == clearAt) {
            filter.Clear();
            plain.Clear();
        }
        const Answer want = plain.Add(readings[i]);
        auto [convergence, value] = filter.AddNewPoint(readings[i]);
        UnitMeasurement got;
        const bool has = value.TryPick(got);
        ASSERT_EQ(Bits(convergence), Bits(want.convergence))
            << name << ", reading " << i << ": " << convergence << " instead of " << want.convergence;
        ASSERT_EQ(has, want.has) << name << ", reading " << i;
        if (!has) continue;
        ASSERT_EQ(got.Cos, want.value.Cos) << name << ", reading " << i;
        ASSERT_EQ(got.Sin, want.value.Sin) << name << ", reading " << i;
        ASSERT_EQ(Bits(got.LaserValue), Bits(want.value.LaserValue))
            << name << ", reading " << i << ": " << got.LaserValue << " instead of " << want.value.LaserValue;
    }
}

// The plain passes' mean, limit and survivors' deviation for a window of readings.
struct Stats {
    double mean, limit, deviation;
};

Stats StatsOf(const std::vector<double>& w, double threshold) {
    const int n = static_cast<int>(w.size());
    double sum = 0;
    for (double v : w) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (double v : w) squares += (v - mean) * (v - mean);
    const double limit = std::max(threshold, 2.0 * std::sqrt(squares / n));
    double keptSum = 0;
    int k = 0;
    for (double v : w) {
        if (std::fabs(v - mean) <= limit) {
            keptSum += v;
            ++k;
        }
    }
    const double keptMean = keptSum / k;
    double keptSquares = 0;
    for (double v : w) {
        if (std::fabs(v - mean) <= limit) keptSquares += (v - keptMean) * (v - keptMean);
    }
    return {mean, limit, std::sqrt(keptSquares / k)};
}

// The two neighbouring doubles between lo and hi where above(x) turns from false to true,
// found by bisection (above(lo) false, above(hi) true).
std::pair<double, double> Crossing(double lo, double hi, const std::function<bool(double)>& above) {
    for (int i = 0; i < 200 && std::nextafter(lo, hi) != hi; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi) break;
        (above(mid) ? hi : lo) = mid;
    }
    return {lo, hi};
}

constexpr double T2 = 2.0 * 0.01;  // the threshold at precision 2, as the filter computes it

UnitMeasurement At(double laser, int i = 0) { return {500 + (i * 7) % 9 - 4, -866 + (i * 5) % 7 - 3, laser}; }

// 50 readings centred on 0 (so that the mean is exactly 0): mostly 0, with `pairs` readings at
// +edge and -edge in turn, then the same pattern again so that later windows hold it too.
std::vector<UnitMeasurement> EdgePattern(double edge, int pairs, int length = 200) {
    std::vector<UnitMeasurement> r;
    for (int i = 0; i < length; ++i) {
        const int at = i % 50;
        double v = 0;
        if (at < 2 * pairs) v = at % 2 == 0 ? edge : -edge;
        r.push_back(At(v, i));
    }
    return r;
}

}  // namespace

TEST(FastFilterBounds, ReadingsOnTheLimitsEdge) {
    // With few readings off the centre the deviation is small and the limit is the threshold
    // itself: readings exactly at +-limit survive, one step further out they do not.
    const double above = std::nextafter(T2, 1.0), below = std::nextafter(T2, 0.0);
    struct Case {
        const char* name;
        double edge;
        int pairs;
    } cases[] = {
        {"at the limit", T2, 3},     {"just inside", below, 3},  {"just outside", above, 3},
        {"2^-45 outside", T2 * (1 + 0x1p-45), 3}, {"2^-45 inside", T2 * (1 - 0x1p-45), 3},
        {"far outside", 3 * T2, 2},  {"spread sets the limit", T2, 12}, {"every reading off centre", T2, 25},
    };
    for (const auto& c : cases) ExpectSameAnswers(c.name, EdgePattern(c.edge, c.pairs), 2);
}

TEST(FastFilterBounds, DeviationAroundTheThreshold) {
    // All readings at +-d around 0: every one survives and the deviation is d, so the
    // convergence turns on d against the threshold.
    for (double d : {T2, std::nextafter(T2, 0.0), std::nextafter(T2, 1.0), T2 * (1 - 0x1p-42), T2 * 0.999, T2 * 1.001,
                     T2 / 2, 2 * T2}) {
        ExpectSameAnswers("deviation " + std::to_string(d), EdgePattern(d, 25), 2);
        // Offset from zero, so that the means round.
        auto shifted = EdgePattern(d, 25);
        for (auto& p : shifted) p.LaserValue += 1.2345;
        ExpectSameAnswers("deviation about 1.2345, " + std::to_string(d), shifted, 2);
    }
}

TEST(FastFilterBounds, FillingWindowAndSurvivorCountsAroundSix) {
    // Before the window is full, and with k around six (convergence k / 6).
    for (int length = 1; length <= 12; ++length) {
        std::vector<UnitMeasurement> r;
        for (int i = 0; i < length; ++i) r.push_back(At(1.0 + (i % 3) * 0.004, i));
        ExpectSameAnswers("filling " + std::to_string(length), r, 2);
        r.push_back(At(9.0, length));  // an outlier after them
        ExpectSameAnswers("filling with outlier " + std::to_string(length), r, 2);
    }
}

TEST(FastFilterBounds, NonFiniteReadingsClearAndExtremes) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.01);
    auto noisy = [&](double centre, double scale, int length) {
        std::vector<UnitMeasurement> r;
        for (int i = 0; i < length; ++i) r.push_back(At(centre + scale * noise(random), i));
        return r;
    };
    std::vector<UnitMeasurement> withNonFinite = noisy(1.2, 1, 160);
    for (int i = 10; i < 160; i += 17) withNonFinite[static_cast<size_t>(i)].LaserValue = i % 2 ? nan : (i % 3 ? inf : -inf);
    ExpectSameAnswers("non-finite readings", withNonFinite, 2);
    ExpectSameAnswers("cleared midway", noisy(1.2, 1, 160), 2, 75);
    ExpectSameAnswers("constant", std::vector<UnitMeasurement>(120, At(0.5)), 2);
    ExpectSameAnswers("zeros of both signs", EdgePattern(-0.0, 25), 2);
    ExpectSameAnswers("huge readings", noisy(1e300, 1e298, 120), 2);
    ExpectSameAnswers("huge spread", noisy(0, 1e160, 120), 2);
    ExpectSameAnswers("tiny readings", noisy(1e-300, 1e-302, 120), 2);
    ExpectSameAnswers("subnormal readings", noisy(0, 1e-318, 120), 2);
    ExpectSameAnswers("negative readings", noisy(-3.7, 2, 120), 2);
    for (int precision : {-400, 0, 400}) ExpectSameAnswers("precision " + std::to_string(precision), noisy(1.2, 1, 120), precision);
}

TEST(FastFilterBounds, NoiseStepsAndDriftAgainstThePlainPasses) {
    // Noise from well inside to well beyond the threshold, outliers, steps and slow drift: many
    // readings cross the limit from one window to the next, in both directions.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const double sigma = T2 * (0.2 + 0.1 * (seed % 25));
        std::normal_distribution<double> noise(0, sigma);
        std::uniform_real_distribution<double> any(0, 1);
        std::vector<UnitMeasurement> r;
        double base = 1.2;
        for (int i = 0; i < 400; ++i) {
            double v = base + noise(random);
            if (any(random) < 0.02) v += (any(random) - 0.5) * 0.5;
            if (seed % 4 == 0 && i % 150 == 149) base += 0.1;  // steps
            if (seed % 4 == 1) base += 1e-4;                   // drift
            r.push_back(At(v, i));
        }
        for (int precision = 1; precision <= 4; ++precision) {
            ExpectSameAnswers("seed " + std::to_string(seed) + " precision " + std::to_string(precision), r, precision);
        }
    }
}

TEST(FastFilterBounds, NewestOlderAndDeviationTunedOntoTheEdge) {
    // Each new reading is chosen by bisection so that, in the window it completes, either itself,
    // or an older reading, lies on the last double where it still survives (or the first where it
    // is left out), or the survivors' deviation crosses the threshold between two neighbouring
    // doubles. The lanes' mean and the in-order mean differ in their last bits here, so a bound
    // that leaves out a rounding decides some of these wrongly.
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        const double sigma = T2 * (seed % 3 == 0 ? 0.3 : seed % 3 == 1 ? 0.8 : 1.1);
        std::normal_distribution<double> noise(0, sigma);
        // Far from zero the means' last bits are coarse next to the limit.
        const double centre = seed % 4 == 0 ? 1e6 + 0.37 * seed : 1.2 + 0.37 * seed;
        std::vector<UnitMeasurement> r;
        for (int i = 0; i < 49; ++i) r.push_back(At(centre + noise(random), i));
        for (int step = 0; step < 150; ++step) {
            std::vector<double> older;
            for (size_t j = r.size() - 49; j < r.size(); ++j) older.push_back(r[j].LaserValue);
            auto window = [&](double x) {
                auto w = older;
                w.push_back(x);
                return StatsOf(w, T2);
            };
            const double mean = window(centre).mean, limit = window(centre).limit;
            std::pair<double, double> edge;
            const int kind = step % 4;
            if (kind == 0) {
                // The newest on the edge, above or below the mean.
                const double side = step % 8 == 0 ? 1 : -1;
                edge = Crossing(mean + side * 0.5 * limit, mean + side * 3 * limit, [&](double x) {
                    const Stats s = window(x);
                    return std::fabs(x - s.mean) > s.limit;
                });
            } else if (kind == 1) {
                // The older reading farthest from the mean moved onto the edge by the newest.
                size_t far = 0;
                for (size_t j = 0; j < older.size(); ++j) {
                    if (std::fabs(older[j] - mean) > std::fabs(older[far] - mean)) far = j;
                }
                const double pull = older[far] > mean ? -1 : 1;  // the newest drags the mean along
                auto out = [&](double x) {
                    const Stats s = window(x);
                    return std::fabs(older[far] - s.mean) > s.limit;
                };
                const double nearX = mean, farX = mean + pull * 6 * limit;
                if (out(nearX) == out(farX)) {
                    edge = {centre + noise(random), centre + noise(random)};
                } else {
                    edge = out(farX) ? Crossing(nearX, farX, out) : Crossing(farX, nearX, out);
                }
            } else if (kind == 2) {
                // The survivors' deviation crossing the threshold.
                auto over = [&](double x) { return window(x).deviation > T2; };
                const double inside = mean, outside = mean + 1.9 * limit;
                if (over(inside) == over(outside)) {
                    edge = {centre + noise(random), centre + noise(random)};
                } else {
                    edge = over(outside) ? Crossing(inside, outside, over) : Crossing(outside, inside, over);
                }
            } else {
                edge = {centre + noise(random), centre + noise(random)};
            }
            r.push_back(At(step % 3 == 0 ? edge.second : edge.first, step));
        }
        ExpectSameAnswers("seed " + std::to_string(seed), r, 2);
    }
}
