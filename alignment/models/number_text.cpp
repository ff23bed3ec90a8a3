/*
 * Rounds numbers half away from zero and writes them as short decimal text.
 */
#include "alignment/models/number_text.h"

#include <cmath>

#include "core/utils/string_utils.h"

namespace Models::NumberText {

double RoundAwayFromZero(double value, int decimals) {
    // NaN and the infinities pass through unchanged.
    if (!std::isfinite(value)) return value;
    const double power10 = std::pow(10.0, decimals);
    const double scaled = value * power10;
    // Beyond this the double has no fractional part left to round.
    if (std::fabs(scaled) >= 1e16) return value;
    return std::round(scaled) / power10;
}

std::string UpToFourDecimals(double value) {
    std::string text = Libraries::StringUtils::FormatFixed(RoundAwayFromZero(value, 4), 4);
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t end = text.find_last_not_of('0');
        // When only zeros follow the point, the point goes too: "1500.0000" becomes "1500", while
        // "12.3400" becomes "12.34".
        if (end == point) --end;
        text.erase(end + 1);
    }
    return text;
}

}  // namespace Models::NumberText
