/*
 * Solves a square linear system on copies of its inputs. Each column step moves the largest
 * remaining entry to the diagonal, scales the rows by their own entry and subtracts the pivot row
 * from those below. Back substitution then yields the unknowns.
 */
#include "geometry/model/gauss_solver.h"

#include <cmath>
#include <utility>

namespace Libraries::ArvixOpticAlgorithms::Geometry {

bool SolveWithPivotLimit(const Matrix& m0, const std::vector<double>& y0, std::vector<double>& solution,
                         double pivotLimit) {
    const size_t n = m0.size();
    solution.clear();
    if (y0.size() != n) return false;
    for (const auto& row : m0) {
        if (row.size() != n) return false;
    }
    Matrix m = m0;
    std::vector<double> y = y0;

    for (size_t i = 0; i < n; ++i) {
        size_t p = i;
        double largest = std::fabs(m[i][i]);
        for (size_t j = i + 1; j < n; ++j) {
            if (std::fabs(m[j][i]) > largest) {
                p = j;
                largest = std::fabs(m[j][i]);
            }
        }
        if (largest < pivotLimit) return false;
        if (p != i) {
            std::swap(m[i], m[p]);
            std::swap(y[i], y[p]);
        }
        // Starts at the pivot row itself, which must already be scaled when the rows below
        // subtract it.
        for (size_t l = i; l < n; ++l) {
            const double f = m[l][i];
            if (std::fabs(f) < pivotLimit) continue;
            for (size_t c = 0; c < n; ++c) m[l][c] /= f;
            y[l] /= f;
            if (l != i) {
                for (size_t c = 0; c < n; ++c) m[l][c] -= m[i][c];
                y[l] -= y[i];
            }
        }
    }

    std::vector<double> x(n);
    // The diagonal is 1 by now, so nothing is divided. Rows (2, 4 | 10) and (1, 5 | 11) have
    // become (1, 2 | 5) and (0, 1 | 2): x[1] = 2, x[0] = 5 - 2 * 2 = 1.
    for (size_t j = n; j-- > 0;) {
        x[j] = y[j];
        for (size_t k = 0; k < j; ++k) y[k] -= m[k][j] * x[j];
    }
    solution = std::move(x);
    return true;
}

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
