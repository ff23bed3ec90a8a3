#pragma once
// Least-squares line and plane over all points; the fallback reference when no line or plane
// through base points can be built. Flags are neither read nor changed.
#include <vector>

#include "geometry/model/gauss_solver.h"
#include "geometry/model/msr_point.h"

namespace Libraries::ArvixOpticAlgorithms::Geometry {

class LeastSquaresFit {
public:
    static constexpr double PIVOT_LIMIT = 1e-12;

    static LineFit FitLineLSM(const MsrPoints& points);
    static PlaneFit FitPlaneLSM(const MsrPoints& points);
    // The fit, then BaseValue of every point.
    static LineFit ApplyLineBaseLSM(MsrPoints& points);
    static PlaneFit ApplyPlaneBaseLSM(MsrPoints& points);

    static bool TryGauss(const Matrix& m, const std::vector<double>& y, std::vector<double>& solution);
};

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
