#pragma once
// A measured grid point as the reference fits see it, and the two kinds of reference.
#include <vector>

namespace Libraries::ArvixOpticAlgorithms::Geometry {

class MsrPoint {
public:
    int Index = 0;  // grid index (row x columns + column), carried through untouched
    double Xpos = 0.0;
    double Ypos = 0.0;
    double Value = 0.0;      // measured height
    double BaseValue = 0.0;  // height of the reference at this point, written by the fits
    bool IsBasePlate = false;
};

// z = A*x + C
struct LineFit {
    double A = 0.0;
    double C = 0.0;
};

// z = A*x + B*y + C
struct PlaneFit {
    double A = 0.0;
    double B = 0.0;
    double C = 0.0;
};

using MsrPoints = std::vector<MsrPoint>;

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
