/*
 * Fits a line or plane to all points by accumulating sums in one pass and solving the normal
 * equations. The line has a closed formula, while the plane goes through the shared elimination
 * solver. The Apply methods run the fit first and then write the reference heights, so a fit that
 * throws leaves the points unchanged.
 */
#include "geometry/model/least_squares_fit.h"

#include <cmath>

#include "geometry/model/fit_errors.h"

namespace Libraries::ArvixOpticAlgorithms::Geometry {

LineFit LeastSquaresFit::FitLineLSM(const MsrPoints& points) {
    if (points.size() < 2) throw ArgumentError("Need at least 2 points.", "points");
    double sx = 0, sv = 0, sxv = 0, sxx = 0;
    for (const auto& p : points) {
        sx += p.Xpos;
        sv += p.Value;
        sxv += p.Xpos * p.Value;
        sxx += p.Xpos * p.Xpos;
    }
    const double n = static_cast<double>(points.size());
    // Zero when all Xpos are equal, since it is the sum of the squared x differences over all
    // pairs. For x = 0, 1, 2 with values 1, 3, 5 it is 3 * 5 - 3 * 3 = 6, giving A = (39 - 27) / 6
    // = 2 and C = (9 - 6) / 3 = 1.
    const double den = n * sxx - sx * sx;
    if (std::fabs(den) < 1e-12) throw InvalidOperationError("Degenerate line fit (all X are identical).");
    LineFit fit;
    fit.A = (n * sxv - sv * sx) / den;
    fit.C = (sv - sx * fit.A) / n;
    return fit;
}

PlaneFit LeastSquaresFit::FitPlaneLSM(const MsrPoints& points) {
    if (points.size() < 3) throw ArgumentError("Need at least 3 points.", "points");
    double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, sxv = 0, syv = 0, sv = 0;
    for (const auto& p : points) {
        sxx += p.Xpos * p.Xpos;
        sxy += p.Xpos * p.Ypos;
        sx += p.Xpos;
        syy += p.Ypos * p.Ypos;
        sy += p.Ypos;
        sxv += p.Xpos * p.Value;
        syv += p.Ypos * p.Value;
        sv += p.Value;
    }
    const double n = static_cast<double>(points.size());
    // The rows come from setting the derivatives by A, B and C to zero. Points on one line in x
    // and y make the matrix singular.
    const Matrix m = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
    const std::vector<double> y = {sxv, syv, sv};
    std::vector<double> solution;
    if (!TryGauss(m, y, solution)) throw InvalidOperationError("Degenerate plane fit.");
    return {solution[0], solution[1], solution[2]};
}

LineFit LeastSquaresFit::ApplyLineBaseLSM(MsrPoints& points) {
    const LineFit fit = FitLineLSM(points);
    for (auto& p : points) p.BaseValue = fit.C + fit.A * p.Xpos;
    return fit;
}

PlaneFit LeastSquaresFit::ApplyPlaneBaseLSM(MsrPoints& points) {
    const PlaneFit fit = FitPlaneLSM(points);
    for (auto& p : points) p.BaseValue = fit.C + (fit.A * p.Xpos + fit.B * p.Ypos);
    return fit;
}

bool LeastSquaresFit::TryGauss(const Matrix& m, const std::vector<double>& y, std::vector<double>& solution) {
    return SolveWithPivotLimit(m, y, solution, PIVOT_LIMIT);
}

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
