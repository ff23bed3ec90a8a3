#include "geometry/model/plane_base_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/model/base_fit_algorithms.h"
#include "platform/core/cancellation.h"

// How the search gets the plain search's answer without its work.
//
// Let L be the least-squares plane and r_m the deviation of point m from it. For any plane P,
//   sum_m (v_m - P(m))^2 = sum_m r_m^2 - 2 * d.g + d'Hd,
// where d is P - L in coefficients, H the points' moment matrix and g the (rounding-sized)
// moments of the r_m. So each triple's sum costs a few products instead of a pass over every
// point. Moreover d'Hd is the least-squares cost of the difference plane P - L, which takes the
// value r_m at each base point m of P: it is at least r_m^2 / h_m for each base point (h_m the
// point's leverage, K(m, m) below) and at least the least cost of a plane through the values at
// any two of them. Visiting points by growing r^2 / h, whole ranges of triples, and pairs whose
// cost alone is too high, are dropped without being solved.
//
// Exactness: a triple's plane is solved with the very operations of the plain search, so both see
// the same coefficients and reject the same triples as singular. The moment sum differs from the
// plain search's sum only by rounding, bounded per triple; every triple whose bound reaches the
// best upper bound found gets the plain search's own sum over every point, and only those plain
// sums decide (least sum, then first triple in (i, j, k) order). The dropping holds for planes that
// pass through their base points up to rounding, with a wide allowance for it; the solver leaves a
// row without reduction when its entry is below the pivot limit without being zero, which can move
// such a plane off its points, so triples where that can happen are always solved.

namespace Libraries::ArvixOpticAlgorithms::Geometry {

namespace {

constexpr double PIVOT = BaseFitAlgorithms::PIVOT_LIMIT;
constexpr double ROUNDOFF = 0x1p-53;
constexpr double INF = std::numeric_limits<double>::infinity();
// Far above the rounding bounds below (which are themselves generous): the skip by r^2 and the
// coefficient bounds need only to be safe, not tight.
constexpr double SKIP_SAFETY = 0x1p10;
constexpr size_t MEMO_LIMIT = size_t(1) << 20;
constexpr int CANCEL_CHECK_EVERY = 256;

// A point's row (x, y, 1 | v) after the first elimination step: divided by its x, or left as it is
// when |x| is below the pivot limit.
struct Row {
    double x;
    bool scaled;
    double c1, c2, c3;
};

Row MakeRow(const MsrPoint& p) {
    if (std::fabs(p.Xpos) < PIVOT) return {p.Xpos, false, p.Ypos, 1.0, p.Value};
    return {p.Xpos, true, p.Ypos / p.Xpos, 1.0 / p.Xpos, p.Value / p.Xpos};
}

// The general solver's elimination on three prepared rows, from the first pivot choice on; the
// columns it never reads again are not computed.
inline bool SolveRows(const Row* r0, const Row* r1, const Row* r2, PlaneFit& fit) {
    const Row* rows[3] = {r0, r1, r2};
    int p = 0;
    double largest = std::fabs(r0->x);
    if (std::fabs(r1->x) > largest) {
        p = 1;
        largest = std::fabs(r1->x);
    }
    if (std::fabs(r2->x) > largest) {
        p = 2;
        largest = std::fabs(r2->x);
    }
    if (largest < PIVOT) return false;
    std::swap(rows[0], rows[p]);
    const Row& pivot = *rows[0];

    double m[3][4];
    m[0][1] = pivot.c1;
    m[0][2] = pivot.c2;
    m[0][3] = pivot.c3;
    for (int l = 1; l < 3; ++l) {
        const Row& r = *rows[l];
        if (r.scaled) {
            m[l][1] = r.c1 - pivot.c1;
            m[l][2] = r.c2 - pivot.c2;
            m[l][3] = r.c3 - pivot.c3;
        } else {
            m[l][1] = r.c1;
            m[l][2] = r.c2;
            m[l][3] = r.c3;
        }
    }

    int q = 1;
    largest = std::fabs(m[1][1]);
    if (std::fabs(m[2][1]) > largest) {
        q = 2;
        largest = std::fabs(m[2][1]);
    }
    if (largest < PIVOT) return false;
    if (q != 1) {
        for (int c = 1; c < 4; ++c) std::swap(m[1][c], m[2][c]);
    }
    for (int l = 1; l < 3; ++l) {
        const double f = m[l][1];
        if (std::fabs(f) < PIVOT) continue;
        m[l][2] /= f;
        m[l][3] /= f;
        if (l != 1) {
            m[l][2] -= m[1][2];
            m[l][3] -= m[1][3];
        }
    }

    const double f = m[2][2];
    if (std::fabs(f) < PIVOT) return false;
    m[2][3] /= f;

    const double c = m[2][3];
    m[0][3] -= m[0][2] * c;
    m[1][3] -= m[1][2] * c;
    const double b = m[1][3];
    m[0][3] -= m[0][1] * b;
    fit = {m[0][3], b, c};
    return true;
}

struct FitKey {
    uint64_t a, b, c;
    bool operator==(const FitKey&) const = default;
};

struct FitKeyHash {
    size_t operator()(const FitKey& k) const {
        uint64_t h = k.a * 0x9E3779B97F4A7C15ull;
        h ^= k.b + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= k.c + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

bool LexLess(const std::array<int, 3>& a, const std::array<int, 3>& b) { return a < b; }

class Search {
public:
    Search(const MsrPoints& points, const std::atomic<bool>* cancel, PlaneBaseSearchStats* stats)
        : _points(points), _n(static_cast<int>(points.size())), _cancel(cancel), _stats(stats) {}

    std::optional<std::array<int, 3>> Run() {
        if (_n < 3) return std::nullopt;
        _x.resize(_n);
        _y.resize(_n);
        _v.resize(_n);
        _rows.resize(_n);
        bool finite = true;
        for (int m = 0; m < _n; ++m) {
            _x[m] = _points[m].Xpos;
            _y[m] = _points[m].Ypos;
            _v[m] = _points[m].Value;
            _rows[m] = MakeRow(_points[m]);
            finite = finite && std::isfinite(_x[m]) && std::isfinite(_y[m]) && std::isfinite(_v[m]);
        }
        if (finite && PrepareReference()) {
            Pruned();
        } else {
            if (_stats) _stats->Exhaustive = true;
            Exhaustive();
        }
        Flush();
        if (!_found) return std::nullopt;
        return _best;
    }

private:
    // The least-squares plane in coordinates about the centroid, and the deviations from it.
    bool PrepareReference() {
        const double n = _n;
        double sx = 0, sy = 0, sv = 0;
        for (int m = 0; m < _n; ++m) {
            sx += _x[m];
            sy += _y[m];
            sv += _v[m];
        }
        _xb = sx / n;
        _yb = sy / n;
        _vb = sv / n;
        _cx.resize(_n);
        _cy.resize(_n);
        _r.resize(_n);
        std::vector<double> w(_n);
        double sxx = 0, sxy = 0, syy = 0, sxw = 0, syw = 0, cxs = 0, cys = 0;
        for (int m = 0; m < _n; ++m) {
            _cx[m] = _x[m] - _xb;
            _cy[m] = _y[m] - _yb;
            w[m] = _v[m] - _vb;
            sxx += _cx[m] * _cx[m];
            sxy += _cx[m] * _cy[m];
            syy += _cy[m] * _cy[m];
            sxw += _cx[m] * w[m];
            syw += _cy[m] * w[m];
            cxs += _cx[m];
            cys += _cy[m];
            _xmax = std::max(_xmax, std::fabs(_x[m]));
            _ymax = std::max(_ymax, std::fabs(_y[m]));
            _vmax = std::max(_vmax, std::fabs(_v[m]));
        }
        _det = sxx * syy - sxy * sxy;
        // Points on or close to one line: nearly every triple is singular and the bounds below
        // would be loose, so the plain search is both exact and cheap enough there.
        if (!(_det > 1e-6 * sxx * syy)) return false;
        _sxx = sxx;
        _sxy = sxy;
        _syy = syy;
        _cxs = cxs;
        _cys = cys;
        _a0 = (syy * sxw - sxy * syw) / _det;
        _b0 = (sxx * syw - sxy * sxw) / _det;
        double sr = 0, g0 = 0, gx = 0, gy = 0;
        for (int m = 0; m < _n; ++m) {
            _r[m] = w[m] - (_a0 * _cx[m] + _b0 * _cy[m]);
            sr += _r[m] * _r[m];
            g0 += _r[m];
            gx += _cx[m] * _r[m];
            gy += _cy[m] * _r[m];
        }
        _sr = sr;
        _g0 = g0;
        _gx = gx;
        _gy = gy;
        return std::isfinite(_sr) && std::isfinite(_a0) && std::isfinite(_b0);
    }

    void Exhaustive() {
        for (int i = 0; i < _n - 2; ++i) {
            for (int j = i + 1; j < _n - 1; ++j) {
                for (int k = j + 1; k < _n; ++k) {
                    PlaneFit fit;
                    TickCancel();
                    if (_stats) ++_stats->SolvedTriples;
                    if (!SolveRows(&_rows[i], &_rows[j], &_rows[k], fit)) continue;
                    Candidate({i, j, k}, fit);
                }
            }
        }
    }

    void Pruned() {
        // Leverage of every point and the least cost of a plane through its deviation alone.
        _i11 = _syy / _det;
        _i12 = -_sxy / _det;
        _i22 = _sxx / _det;
        _lev.resize(_n);
        std::vector<double> single(_n);
        for (int m = 0; m < _n; ++m) {
            _lev[m] = Kernel(m, m);
            single[m] = _r[m] * _r[m] / _lev[m];
        }
        std::vector<int> order(_n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return single[a] < single[b]; });
        std::vector<double> q(_n);
        for (int a = 0; a < _n; ++a) q[a] = single[order[a]];

        SolveUnreducedRowTriples();

        // Each bound below is the least cost of the difference plane given one or two of its base
        // points' values; the c loop's bound grows with c, so it ends the loop.
        for (int a = 0; a < _n - 2; ++a) {
            if (q[a] > _singleLimit) break;
            for (int b = a + 1; b < _n - 1; ++b) {
                if (q[b] > _singleLimit) break;
                if (PairTooCostly(order[a], order[b])) continue;
                for (int c = b + 1; c < _n; ++c) {
                    if (q[c] > _singleLimit) break;
                    std::array<int, 3> t = {order[a], order[b], order[c]};
                    std::sort(t.begin(), t.end());
                    Evaluate(t);
                }
            }
        }
    }

    // Covariance-like kernel of two points under the moment matrix: phi_a H^-1 phi_b.
    double Kernel(int a, int b) const {
        return _cx[a] * (_i11 * _cx[b] + _i12 * _cy[b]) + _cy[a] * (_i12 * _cx[b] + _i22 * _cy[b]) + 1.0 / _n;
    }

    // Whether every plane through points a and b (up to the allowed miss) costs more than a winner may.
    bool PairTooCostly(int a, int b) const {
        if (!std::isfinite(_costLimit)) return false;
        const double kaa = _lev[a], kbb = _lev[b], kab = Kernel(a, b);
        const double det = kaa * kbb - kab * kab;
        // Points nearly on top of each other: the kernel's rounding could swamp the cost.
        if (!(det > 1e-2 * kaa * kbb)) return false;
        const double ra = _r[a], rb = _r[b];
        const double cost = (kbb * ra * ra - 2.0 * kab * ra * rb + kaa * rb * rb) / det;
        if (!(cost > 0)) return false;
        const double largest = 0.5 * (kaa + kbb + std::sqrt((kaa - kbb) * (kaa - kbb) + 4.0 * kab * kab));
        const double smallest = det / largest;
        const double missCost = 1.5 * _miss / std::sqrt(smallest);
        return std::sqrt(cost) * (1.0 - 1e-4) - missCost > std::sqrt(_costLimit);
    }

    // Triples in which the solver may leave a row unreduced although its entry is not zero: a
    // point with 0 < |x| < limit, or, in the second column, a pair whose entry there is so small.
    void SolveUnreducedRowTriples() {
        std::vector<std::pair<int, int>> pairs;
        std::vector<int> single;
        for (int l = 0; l < _n; ++l) {
            const double ax = std::fabs(_x[l]);
            if (ax > 0 && ax < PIVOT) single.push_back(l);
            for (int p = 0; p < _n; ++p) {
                if (p == l) continue;
                const double apx = std::fabs(_x[p]);
                if (apx < PIVOT || apx < ax) continue;
                const double entry = _rows[l].scaled ? _rows[l].c1 - _rows[p].c1 : _rows[l].c1;
                if (entry != 0 && std::fabs(entry) < PIVOT) pairs.emplace_back(std::min(l, p), std::max(l, p));
            }
        }
        for (int l : single) {
            for (int p = 0; p < _n; ++p) {
                for (int q = p + 1; q < _n; ++q) {
                    if (p != l && q != l) EvaluateUnordered(l, p, q);
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (auto [l, p] : pairs) {
            for (int q = 0; q < _n; ++q) {
                if (q != l && q != p) EvaluateUnordered(l, p, q);
            }
        }
    }

    void EvaluateUnordered(int a, int b, int c) {
        std::array<int, 3> t = {a, b, c};
        std::sort(t.begin(), t.end());
        Evaluate(t);
    }

    void Evaluate(const std::array<int, 3>& t) {
        TickCancel();
        if (_stats) ++_stats->SolvedTriples;
        PlaneFit f;
        if (!SolveRows(&_rows[t[0]], &_rows[t[1]], &_rows[t[2]], f)) return;

        // The plane relative to the least-squares one, in coordinates about the centroid.
        const double da = f.A - _a0;
        const double db = f.B - _b0;
        const double dc = (f.C + (f.A * _xb + f.B * _yb)) - _vb;
        const double n = _n;
        const double sum = _sr - 2.0 * (da * _gx + db * _gy + dc * _g0) + da * da * _sxx + 2.0 * da * db * _sxy +
                           db * db * _syy + 2.0 * da * dc * _cxs + 2.0 * db * dc * _cys + n * dc * dc;
        const double size = _sr + 2.0 * (std::fabs(da * _gx) + std::fabs(db * _gy) + std::fabs(dc * _g0)) +
                            da * da * _sxx + 2.0 * std::fabs(da * db * _sxy) + db * db * _syy +
                            2.0 * std::fabs(da * dc * _cxs) + 2.0 * std::fabs(db * dc * _cys) + n * dc * dc;
        // Largest magnitude met on the way to one deviation, in the plain sum and in the moments.
        const double plain = std::fabs(f.C) + std::fabs(f.A) * _xmax + std::fabs(f.B) * _ymax + _vmax;
        const double moments = _vmax + std::fabs(_vb) + (std::fabs(_a0) + std::fabs(da)) * (_xmax + std::fabs(_xb)) +
                               (std::fabs(_b0) + std::fabs(db)) * (_ymax + std::fabs(_yb)) + std::fabs(dc);
        const double mag = std::max(plain, moments);
        const double spread = n * mag * mag;
        const double error =
            64.0 * ROUNDOFF * ((n + 12.0) * size + 16.0 * std::sqrt(size * spread) + 16.0 * ROUNDOFF * spread);

        const double high = sum + error;
        const double low = sum - error;
        if (high < _upper) Lower(high);
        if (low <= _upper || !std::isfinite(low)) Candidate(t, f);
    }

    // Lowers the bound on the least plain sum and, with it, the cost a winning plane may have.
    void Lower(double upper) {
        _upper = upper;
        if (_lev.empty()) return;  // no dropping in the plain search
        if (!std::isfinite(_upper)) {
            _costLimit = INF;
            _singleLimit = INF;
            return;
        }
        const double n = _n;
        const double excess = std::max(0.0, _upper - _sr);
        // Coefficients of any plane that could still win: d'Hd stays within (about) the excess.
        const double reach = 2.0 * excess + 1e-6 * _upper;
        const double daMax = std::sqrt(reach * _syy / _det);
        const double dbMax = std::sqrt(reach * _sxx / _det);
        const double dcMax = std::sqrt(reach / n);
        const double mag = _vmax + std::fabs(_vb) + (std::fabs(_a0) + daMax) * (_xmax + std::fabs(_xb)) +
                           (std::fabs(_b0) + dbMax) * (_ymax + std::fabs(_yb)) + dcMax;
        const double spread = n * mag * mag;
        const double slack =
            SKIP_SAFETY * ROUNDOFF *
                ((n + 12.0) * (_upper + _sr) + 16.0 * std::sqrt(_upper * spread) + 16.0 * ROUNDOFF * spread) +
            2.0 * (daMax * std::fabs(_gx) + dbMax * std::fabs(_gy) +
                   dcMax * (std::fabs(_g0) + std::fabs(_cxs) + std::fabs(_cys)));
        // How far a plane that could still win may miss its own base points.
        _miss = SKIP_SAFETY * ROUNDOFF * 64.0 * mag;
        _costLimit = (excess + slack) * (1.0 + 1e-6);
        // Leverage is at least 1/n, so a miss moves r^2/h by at most this much.
        const double root = std::sqrt(_costLimit) * (1.0 + 1e-6) + 2.0 * _miss * std::sqrt(n);
        _singleLimit = root * root;
        if (!std::isfinite(_singleLimit) || !std::isfinite(_costLimit)) {
            _costLimit = INF;
            _singleLimit = INF;
        }
    }

    void Candidate(const std::array<int, 3>& t, const PlaneFit& f) {
        const FitKey key{Bits(f.A), Bits(f.B), Bits(f.C)};
        if (auto it = _memo.find(key); it != _memo.end()) {
            Consider(t, it->second);
            return;
        }
        _pending[_pendingCount] = {t, f};
        if (++_pendingCount == PENDING) Flush();
    }

    // The plain search's sums, four planes at a time (each sum still runs over the points in order).
    void Flush() {
        if (_pendingCount == 0) return;
        double sums[PENDING] = {};
        const int count = _pendingCount;
        for (int m = 0; m < _n; ++m) {
            const double x = _x[m], y = _y[m], v = _v[m];
            for (int q = 0; q < PENDING; ++q) {
                const PlaneFit& f = _pending[q].fit;
                const double d = v - (f.C + (f.A * x + f.B * y));
                sums[q] += d * d;
            }
        }
        _pendingCount = 0;
        if (_stats) _stats->FullSums += count;
        for (int q = 0; q < count; ++q) {
            const PlaneFit& f = _pending[q].fit;
            if (_memo.size() < MEMO_LIMIT) _memo.emplace(FitKey{Bits(f.A), Bits(f.B), Bits(f.C)}, sums[q]);
            Consider(_pending[q].triple, sums[q]);
        }
    }

    void Consider(const std::array<int, 3>& t, double sum) {
        // A non-finite sum never wins, as in the plain search (whose best starts at +infinity).
        if (!(sum < INF)) return;
        if (!_found || sum < _bestSum || (sum == _bestSum && LexLess(t, _best))) {
            _found = true;
            _bestSum = sum;
            _best = t;
        }
        if (sum < _upper) Lower(sum);
    }

    void TickCancel() {
        if (++_ticks % CANCEL_CHECK_EVERY != 0 || !_cancel) return;
        if (_cancel->load(std::memory_order_relaxed)) throw platform::OperationCanceledException();
    }

    static constexpr int PENDING = 4;
    struct Pending {
        std::array<int, 3> triple;
        PlaneFit fit;
    };

    const MsrPoints& _points;
    const int _n;
    const std::atomic<bool>* _cancel;
    PlaneBaseSearchStats* _stats;

    std::vector<double> _x, _y, _v;
    std::vector<Row> _rows;
    std::vector<double> _cx, _cy, _r;
    double _xb = 0, _yb = 0, _vb = 0;
    double _xmax = 0, _ymax = 0, _vmax = 0;
    double _sxx = 0, _sxy = 0, _syy = 0, _cxs = 0, _cys = 0, _det = 0;
    double _a0 = 0, _b0 = 0;
    double _sr = 0, _g0 = 0, _gx = 0, _gy = 0;

    double _i11 = 0, _i12 = 0, _i22 = 0;
    std::vector<double> _lev;
    double _upper = INF;
    double _costLimit = INF;
    double _singleLimit = INF;
    double _miss = 0;
    bool _found = false;
    double _bestSum = INF;
    std::array<int, 3> _best = {0, 1, 2};
    std::unordered_map<FitKey, double, FitKeyHash> _memo;
    Pending _pending[PENDING];
    int _pendingCount = 0;
    int64_t _ticks = 0;
};

}  // namespace

std::optional<std::array<int, 3>> FindPlaneBaseTriple(const MsrPoints& points, const std::atomic<bool>* cancel,
                                                      PlaneBaseSearchStats* stats) {
    Search search(points, cancel, stats);
    return search.Run();
}

bool SolvePlaneThroughThree(const MsrPoint& p0, const MsrPoint& p1, const MsrPoint& p2, PlaneFit& fit) {
    const Row r0 = MakeRow(p0), r1 = MakeRow(p1), r2 = MakeRow(p2);
    if (SolveRows(&r0, &r1, &r2, fit)) return true;
    fit = {};
    return false;
}

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
