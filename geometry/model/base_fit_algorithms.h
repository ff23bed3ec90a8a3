#pragma once
// Reference line or plane through base points, and the automatic choice of those points. The
// choice lives only in the points' IsBasePlate flags.
#include <atomic>
#include <vector>

#include "geometry/model/gauss_solver.h"
#include "geometry/model/msr_point.h"

namespace Libraries::ArvixOpticAlgorithms::Geometry {

class BaseFitAlgorithms {
public:
    static constexpr double PIVOT_LIMIT = 1e-5;

    // cancel (optional): when it becomes true the automatic choice stops with
    // platform::OperationCanceledException.
    static LineFit ChangeLineBase(MsrPoints& points);
    static PlaneFit ChangePlaneBase(MsrPoints& points, const std::atomic<bool>* cancel = nullptr);

    // Positions of the flagged points, in list order.
    static std::vector<int> GetBaseIndices(const MsrPoints& points);

    // Clear all flags and flag the pair (triple) whose line (plane) leaves the least sum of
    // squared deviations over all points; the first such pair (triple) in list order wins.
    static void AutoSelectLineBasePoints(MsrPoints& points);
    static void AutoSelectPlaneBasePoints(MsrPoints& points, const std::atomic<bool>* cancel = nullptr);

    // Same x gives a non-finite line; the caller tests for that.
    static LineFit FitLineFromTwoPoints(const MsrPoint& p0, const MsrPoint& p1);
    static bool TryFitPlaneFromThreePoints(const MsrPoint& p0, const MsrPoint& p1, const MsrPoint& p2, PlaneFit& fit);

    static void ClearBaseFlags(MsrPoints& points);

    static bool TryGauss(const Matrix& m, const std::vector<double>& y, std::vector<double>& solution);
};

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
