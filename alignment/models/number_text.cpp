#include "alignment/models/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Models::NumberText {

namespace {

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (decimals < 0) decimals = 0;
    // Every double's exact decimal expansion has at most 1074 fractional digits.
    std::array<char, 1500> buf{};
    std::snprintf(buf.data(), buf.size(), "%.1100f", std::fabs(value));
    std::string exact(buf.data());
    const size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
    const bool roundUp = exact[point + 1 + static_cast<size_t>(decimals)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    const size_t intLength = digits.size() - static_cast<size_t>(decimals);
    std::string text = digits.substr(0, intLength);
    if (decimals > 0) text += "." + digits.substr(intLength);
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero) text.insert(text.begin(), '-');
    return text;
}

double RoundAwayFromZero(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const double power10 = std::pow(10.0, decimals);
    const double scaled = value * power10;
    // Beyond this the double has no fractional part left to round.
    if (std::fabs(scaled) >= 1e16) return value;
    return std::round(scaled) / power10;
}

std::string UpToFourDecimals(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    std::string text = Fixed(RoundAwayFromZero(value, 4), 4);
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t end = text.find_last_not_of('0');
        if (end == point) --end;
        text.erase(end + 1);
    }
    return text;
}

std::string Shortest(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;
    return std::string(buf.data(), end);
}

}  // namespace Models::NumberText
