#pragma once
// Gaussian elimination with partial pivoting and a pivot limit, shared by both kinds of fit.
// Rows are normalised by their entry in the pivot column before the pivot row is subtracted;
// a row whose entry is below the limit is left as it is in that column's step.
#include <vector>

namespace Libraries::ArvixOpticAlgorithms::Geometry {

using Matrix = std::vector<std::vector<double>>;

// Solves m * x = y. The inputs are not changed. On failure the solution is empty.
bool SolveWithPivotLimit(const Matrix& m, const std::vector<double>& y, std::vector<double>& solution,
                         double pivotLimit);

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
