#pragma once
// Invariant-culture text helpers: number lists from markup, number formatting and parsing.
#include <optional>
#include <string>
#include <vector>

namespace Libraries {

struct StringUtils {
    // Single-precision numbers from a comma-separated text; pieces that do not read are skipped.
    static std::vector<float> ParseFloatList(const std::string& raw);

    // Invariant "float" number style: blanks around, a leading sign, a decimal point and an
    // exponent; no group separators, no hexadecimal, no words.
    static std::optional<float> TryParseFloat(const std::string& text);
    static std::optional<double> TryParseDouble(const std::string& text);

    static std::vector<std::string> SplitNonEmpty(const std::string& text, char separator);
    static std::string Trim(const std::string& text);
    static bool IsBlank(const std::string& text);

    // Fixed-point text with the given decimals, '.' as separator, rounding half away from zero.
    static std::string FormatFixed(double value, int decimals);
    // Shortest text that reads back to the same value ("R" form), '.' as separator.
    static std::string FormatRoundTrip(float value);
    static std::string FormatRoundTrip(double value);
};

}  // namespace Libraries
