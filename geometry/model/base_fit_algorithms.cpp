/*
 * Puts a reference line or plane through the flagged base points and writes its height into every
 * point's BaseValue. ChangeLineBase and ChangePlaneBase take the same path: collect the flagged
 * positions, run the automatic choice when there are too few, collect again, fit, fill in the
 * heights. The flags are read a second time because the automatic choice hands back its outcome
 * only through IsBasePlate. Line pairs are tried out here one by one, while plane triples come
 * from FindPlaneBaseTriple.
 */
#include "geometry/model/base_fit_algorithms.h"

#include <limits>

#include "geometry/model/fit_errors.h"
#include "geometry/model/plane_base_search.h"

namespace Libraries::ArvixOpticAlgorithms::Geometry {

LineFit BaseFitAlgorithms::ChangeLineBase(MsrPoints& points) {
    if (points.size() < 2) throw ArgumentError("Need at least 2 points.", "points");
    std::vector<int> b = GetBaseIndices(points);
    // A single flagged point is not kept: the automatic choice clears it and picks both points
    // anew. With three or more flags, the first two in list order define the line.
    if (b.size() <= 1) {
        AutoSelectLineBasePoints(points);
        b = GetBaseIndices(points);
    }
    if (b.size() < 2) throw InvalidOperationError("Unable to select two base points.");
    const LineFit fit = FitLineFromTwoPoints(points[b[0]], points[b[1]]);
    for (auto& p : points) p.BaseValue = fit.C + fit.A * p.Xpos;
    return fit;
}

PlaneFit BaseFitAlgorithms::ChangePlaneBase(MsrPoints& points, const std::atomic<bool>* cancel) {
    if (points.size() < 3) throw ArgumentError("Need at least 3 points.", "points");
    std::vector<int> b = GetBaseIndices(points);
    if (b.size() <= 2) {
        AutoSelectPlaneBasePoints(points, cancel);
        b = GetBaseIndices(points);
    }
    if (b.size() < 3) throw InvalidOperationError("Unable to select three base points.");
    PlaneFit fit;
    // When every triple is singular, the automatic choice still flags points 0, 1 and 2, and this
    // failing fit turns that into the exception.
    if (!TryFitPlaneFromThreePoints(points[b[0]], points[b[1]], points[b[2]], fit)) {
        throw InvalidOperationError("Singular system; plane cannot be determined.");
    }
    for (auto& p : points) p.BaseValue = fit.C + (fit.A * p.Xpos + fit.B * p.Ypos);
    return fit;
}

std::vector<int> BaseFitAlgorithms::GetBaseIndices(const MsrPoints& points) {
    std::vector<int> result;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].IsBasePlate) result.push_back(static_cast<int>(i));
    }
    return result;
}

void BaseFitAlgorithms::AutoSelectLineBasePoints(MsrPoints& points) {
    if (points.size() < 2) throw ArgumentError("Need at least 2 points.", "points");
    ClearBaseFlags(points);
    const size_t n = points.size();
    double best = std::numeric_limits<double>::infinity();
    size_t bestI = 0, bestJ = 1;
    // At most one grid row of points reaches here in practice, so the plain search is cheap.
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const LineFit fit = FitLineFromTwoPoints(points[i], points[j]);
            double s = 0.0;
            for (const auto& p : points) {
                const double d = p.Value - (fit.C + fit.A * p.Xpos);
                s += d * d;
            }
            // Two points with the same Xpos give an infinite or NaN sum, which fails this test, so
            // such a pair cannot win. If no pair passes, points 0 and 1 stay chosen.
            if (s < best) {
                best = s;
                bestI = i;
                bestJ = j;
            }
        }
    }
    points[bestI].IsBasePlate = true;
    points[bestJ].IsBasePlate = true;
}

void BaseFitAlgorithms::AutoSelectPlaneBasePoints(MsrPoints& points, const std::atomic<bool>* cancel) {
    if (points.size() < 3) throw ArgumentError("Need at least 3 points.", "points");
    // Cleared before the search, so a cancellation thrown out of it leaves no point flagged.
    ClearBaseFlags(points);
    std::array<int, 3> chosen = {0, 1, 2};
    if (auto found = FindPlaneBaseTriple(points, cancel)) chosen = *found;
    for (int position : chosen) points[position].IsBasePlate = true;
}

LineFit BaseFitAlgorithms::FitLineFromTwoPoints(const MsrPoint& p0, const MsrPoint& p1) {
    LineFit fit;
    // Points (x 1, value 2) and (x 3, value 6) give A = -4 / -2 = 2 and C = 2 - 1 * 2 = 0.
    fit.A = (p0.Value - p1.Value) / (p0.Xpos - p1.Xpos);
    fit.C = p0.Value - p0.Xpos * fit.A;
    return fit;
}

bool BaseFitAlgorithms::TryFitPlaneFromThreePoints(const MsrPoint& p0, const MsrPoint& p1, const MsrPoint& p2,
                                                   PlaneFit& fit) {
    // One equation A*x + B*y + C = value per point, so the solution comes out in the order A, B,
    // C.
    const Matrix m = {{p0.Xpos, p0.Ypos, 1.0}, {p1.Xpos, p1.Ypos, 1.0}, {p2.Xpos, p2.Ypos, 1.0}};
    const std::vector<double> y = {p0.Value, p1.Value, p2.Value};
    std::vector<double> solution;
    if (!TryGauss(m, y, solution)) {
        fit = {};
        return false;
    }
    fit = {solution[0], solution[1], solution[2]};
    return true;
}

void BaseFitAlgorithms::ClearBaseFlags(MsrPoints& points) {
    for (auto& p : points) p.IsBasePlate = false;
}

bool BaseFitAlgorithms::TryGauss(const Matrix& m, const std::vector<double>& y, std::vector<double>& solution) {
    return SolveWithPivotLimit(m, y, solution, PIVOT_LIMIT);
}

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
