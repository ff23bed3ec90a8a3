#pragma once
// The geometry tolerance: deviations (mm) up to Excellent are excellent, up to Acceptable
// acceptable, beyond that bad.
#include <string>

namespace Geometry {

class Tolerance {
public:
    enum class Status { Excellent = 0, Acceptable = 1, Bad = 2 };

    std::string Name = "default";
    float Excellent = 0.3f;
    float Acceptable = 1.0f;
};

}  // namespace Geometry
