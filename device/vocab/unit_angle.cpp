#include "device/vocab/unit_angle.h"

#include <cmath>
#include <limits>

namespace ArvixOpticAlgorithms {
namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;
// The unit firmware's degree conversion divides by pi rounded to single precision; keeping it
// keeps our angles identical to the unit's display.
constexpr double PI_SINGLE = 3.1415927410125732;
constexpr double PI_DOUBLE = 3.141592653589793;

double Wrap(double x, double period) {
    double r = std::fmod(x, period);
    if (r < 0.0) r += period;
    return r;
}

// Truncation toward zero into the low 16 bits, as the x86 conversion does it: a value outside the
// 32-bit range (or not a number) becomes the integer minimum, whose low 16 bits are 0.
int16_t TruncateToInt16(double x) {
    int32_t v = std::numeric_limits<int32_t>::min();
    if (std::isfinite(x) && x > -2147483649.0 && x < 2147483648.0) v = static_cast<int32_t>(x);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

}  // namespace

double NormalizeAngle(double angle) { return Wrap(angle, 360.0); }

double NormalizeRadians(double angle) { return Wrap(angle, TWO_PI); }

std::pair<double, double> CalculateRealCosSin(const ArvixOpticDevice& device, double cos, double sin) {
    double k = static_cast<double>(device.OrthogonalAxesCorrection) * cos / 500.0;
    double s = device.Type == AoDeviceType::Aom ? sin - k : sin + k;
    return {cos, s};
}

double ConvertDeviceInclinometerDataToDegrees(const ArvixOpticDevice& device, double cos, double sin) {
    auto [c, s] = CalculateRealCosSin(device, cos, sin);
    double a = std::atan2(s, c) * 180.0 / PI_SINGLE - static_cast<double>(device.AxesShift) / 10.0;
    a = NormalizeAngle(a);
    if (device.Type == AoDeviceType::Aom) a = -a;
    return NormalizeAngle(a - 90.0);
}

double ConvertDeviceInclinometerDataToRadians(const ArvixOpticDevice& device, double cos, double sin) {
    auto [c, s] = CalculateRealCosSin(device, cos, sin);
    // The shift is worked out in single precision, as the unit firmware does.
    float d = device.AxesShift / -10.0f * 3.1415927f / 180.0f;
    double r = std::atan2(s, c) + static_cast<double>(d);
    r = NormalizeRadians(r);
    if (device.Type == AoDeviceType::Aom) r = -r;
    return NormalizeRadians(r - HALF_PI);
}

std::pair<int16_t, int16_t> ConvertDegreesToCosSin(const ArvixOpticDevice& device, double angle) {
    bool aom = device.Type == AoDeviceType::Aom;
    double a = NormalizeAngle(aom ? -90.0 - angle : angle + 90.0);
    double r = (a - static_cast<double>(device.AxesShift) / 10.0) * PI_DOUBLE / 180.0;
    double c = std::cos(r) * 1000.0;
    double s = std::sin(r) * 1000.0;
    double k = c * static_cast<double>(device.OrthogonalAxesCorrection) / 500.0;
    s = aom ? s + k : s - k;
    return {TruncateToInt16(c), TruncateToInt16(s)};
}

}  // namespace ArvixOpticAlgorithms
