#pragma once
// One geometry result: the reference line or plane and every point's deviation from it. Built once
// per calculation and not changed afterwards.
#include <vector>

namespace Geometry {

struct FlatnessResult {
    float PlaneA = 0.0f;  // slope along x (a line's slope)
    float PlaneB = 0.0f;  // slope along y (0 for a line)
    float PlaneC = 0.0f;  // offset
    // [row][column], rows x columns of the grid: measured value - reference height (mm); 0 where
    // nothing was measured.
    std::vector<std::vector<float>> Residuals;
    float FlatnessT = 0.0f;  // largest - smallest deviation
    float Max = 0.0f;        // display scale: the largest of |smallest|, |largest| and Acceptable
};

}  // namespace Geometry
