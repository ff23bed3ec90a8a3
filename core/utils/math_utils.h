#pragma once
// Angle and range arithmetic shared by the gauges, the rotation validator and the results.
#include <utility>
#include <vector>

namespace Libraries {

struct MathUtils {
    // Remainder by 360 plus 360 when negative: [0, 360).
    static float NormalizeAngle(float angle);
    static double NormalizeAngle(double angle);

    // Closeness of the current angle to the target, 0 to 1.
    static float CalculateRotationProximity(float currentRotation, float targetRotation, float boundary, float accuracy);
    // Closeness to the target and to the opposite angle (target + 180).
    static std::pair<float, float> CalculateRotationProximityTwoPoints(float currentRotation, float targetRotation,
                                                                       float boundary, float accuracy);

    static float NormalizeToRange(float currentNumber, float maximumLimit, bool limit);
    static double NormalizeToRange(double currentNumber, double maximumLimit, bool limit);

    // Element 0 is 0, element i the sum of delta[0..i-1].
    static std::vector<float> CumSum(const std::vector<float>& delta, int len);
    static std::vector<double> CumSum(const std::vector<double>& delta, int len);

    static float MaxAbs(float a, float b);
    static double MaxAbs(double a, double b);

    // (cos, sin) of angleDeg - 90 degrees.
    static std::pair<float, float> AngleToVector(float angleDeg);

    static int FindFirstPositive(const std::vector<float>& values);
};

}  // namespace Libraries
