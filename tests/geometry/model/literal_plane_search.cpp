/*
 * Finds the three points whose plane leaves the least sum of squared height errors over all
 * points, by trying every triple. SearchRows walks the triples of its share of first indices, has
 * ReferencePlane solve each through ReferenceGauss, and keeps the first least sum.
 * LiteralPlaneBaseTriple runs one share on the calling thread or several on workers, then merges
 * them so that the thread count does not change the answer.
 */
#include "tests/geometry/model/literal_plane_search.h"

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include <cmath>
#include <utility>

namespace GeometryTesting {

using namespace Libraries::ArvixOpticAlgorithms::Geometry;

namespace {

// The elimination, transcribed on its own so that the reference shares no code with what
// it checks: copies of the matrix and right side, pivot limit 1e-5.
bool ReferenceGauss(std::vector<std::vector<double>> m, std::vector<double> y, std::vector<double>& x) {
    // Column by column, the largest entry on or below the diagonal becomes the pivot, and the rows
    // from there down are scaled to 1 in that column. A largest entry under the limit means no
    // unique solution: x is emptied and false returned.
    const size_t n = m.size();
    for (size_t i = 0; i < n; ++i) {
        size_t p = i;
        double mx = std::fabs(m[i][i]);
        for (size_t j = i + 1; j < n; ++j) {
            if (std::fabs(m[j][i]) > mx) {
                p = j;
                mx = std::fabs(m[j][i]);
            }
        }
        if (mx < 1e-5) {
            x.clear();
            return false;
        }
        if (p != i) {
            std::swap(m[i], m[p]);
            std::swap(y[i], y[p]);
        }
        // Starts at the pivot row itself, which must be scaled to 1 before it is subtracted from
        // the rows below.
        for (size_t l = i; l < n; ++l) {
            const double f = m[l][i];
            // A row skipped here keeps its small entry below the diagonal. Back substitution never
            // reads that entry, so the result is as if it were 0.
            if (std::fabs(f) < 1e-5) continue;
            for (size_t c = 0; c < n; ++c) m[l][c] /= f;
            y[l] /= f;
            if (l != i) {
                for (size_t c = 0; c < n; ++c) m[l][c] -= m[i][c];
                y[l] -= y[i];
            }
        }
    }
    // The diagonal is 1 by now, so the last unknown can be read straight from y, and its share is
    // then taken out of the rows above.
    x.assign(n, 0.0);
    for (size_t j = n; j-- > 0;) {
        x[j] = y[j];
        for (size_t k = 0; k < j; ++k) y[k] -= m[k][j] * x[j];
    }
    return true;
}

bool ReferencePlane(const MsrPoint& p0, const MsrPoint& p1, const MsrPoint& p2, PlaneFit& fit) {
    std::vector<std::vector<double>> m = {{p0.Xpos, p0.Ypos, 1.0}, {p1.Xpos, p1.Ypos, 1.0}, {p2.Xpos, p2.Ypos, 1.0}};
    std::vector<double> y = {p0.Value, p1.Value, p2.Value};
    std::vector<double> x;
    if (!ReferenceGauss(std::move(m), std::move(y), x)) return false;
    fit = {x[0], x[1], x[2]};
    return true;
}

struct Best {
    double sum = std::numeric_limits<double>::infinity();
    std::optional<std::array<int, 3>> triple;
};

// The exhaustive loops for i = first, first + stride, ..., each with its full j and k loops.
Best SearchRows(const MsrPoints& points, int first, int stride) {
    const int n = static_cast<int>(points.size());
    Best best;
    for (int i = first; i < n - 2; i += stride) {
        for (int j = i + 1; j < n - 1; ++j) {
            for (int k = j + 1; k < n; ++k) {
                PlaneFit fit;
                if (!ReferencePlane(points[i], points[j], points[k], fit)) continue;
                double s = 0.0;
                for (const auto& p : points) {
                    // The grouping of the additions decides the rounding, and with it which of two
                    // nearly equal sums is smaller.
                    const double d = p.Value - (fit.C + (fit.A * p.Xpos + fit.B * p.Ypos));
                    s += d * d;
                }
                // Strictly smaller keeps the earlier triple on a tie, and a NaN or infinite sum is
                // never chosen.
                if (s < best.sum) {
                    best.sum = s;
                    best.triple = std::array<int, 3>{i, j, k};
                }
            }
        }
    }
    return best;
}

}  // namespace

std::optional<std::array<int, 3>> LiteralPlaneBaseTriple(const MsrPoints& points, int threads) {
    if (threads <= 1) return SearchRows(points, 0, 1).triple;
    std::vector<Best> parts(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Worker t takes i = t, t + threads and so on, which spreads the low i with their many
        // triples. It writes only its own element of the presized parts, and t is captured by
        // value because the loop goes on changing it.
        workers.emplace_back([&, t] { parts[t] = SearchRows(points, t, threads); });
    }
    for (auto& w : workers) w.join();
    Best best;
    for (const auto& part : parts) {
        if (!part.triple) continue;
        // Equal sums go to the lower triple, as in a single pass. With 4 threads, (4, 5, 6) from
        // part 0 gives way to (1, 2, 3) from part 1 when their sums are equal.
        if (part.sum < best.sum || (part.sum == best.sum && best.triple && *part.triple < *best.triple)) best = part;
    }
    return best.triple;
}

}  // namespace GeometryTesting
