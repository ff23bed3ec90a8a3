/*
 * Splits, trims, parses and formats text, with number conversion going through from_chars and
 * to_chars so the process locale cannot change it. Parsing has two stages: Normalize checks the
 * grammar and rewrites the text into a form from_chars accepts, then ParseNumber converts it. List
 * parsing drops unreadable pieces, so positions in the result need not match those in the text.
 */
#include "core/utils/string_utils.h"

#include <charconv>
#include <cctype>
#include <cmath>

namespace Libraries {

std::vector<std::string> StringUtils::SplitNonEmpty(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            // Neighbouring, leading and trailing separators yield no empty pieces: ",a,,b" gives
            // "a" and "b".
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no separator after it to push it out.
    if (!current.empty()) out.push_back(current);
    return out;
}

std::string StringUtils::Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

bool StringUtils::IsBlank(const std::string& text) { return Trim(text).empty(); }

namespace {
// Checks the invariant float style and returns the text without blanks and a leading '+'.
std::optional<std::string> Normalize(const std::string& text) {
    std::string t = StringUtils::Trim(text);
    size_t i = 0;
    std::string out;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') out += '-';
        ++i;
    }
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone fails.
    size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) out += t[i++], ++digits;
    if (i < t.size() && t[i] == '.') {
        out += t[i++];
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) out += t[i++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
        size_t expDigits = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) out += t[i++], ++expDigits;
        // An exponent mark must be followed by digits: "1e" and "1e+" are refused.
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over, as in "12px" or "1 2", rejects the whole text.
    if (i != t.size()) return std::nullopt;
    // from_chars wants a digit before the point.
    if (out.starts_with(".")) out.insert(0, "0");
    // Inserts after the sign, turning "-.5" into "-0.5".
    if (out.starts_with("-.")) out.insert(1, "0");
    return out;
}

template <class T>
std::optional<T> ParseNumber(const std::string& text) {
    auto n = Normalize(text);
    if (!n) return std::nullopt;
    T value{};
    auto res = std::from_chars(n->data(), n->data() + n->size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero.
        bool neg = n->starts_with("-");
        // from_chars leaves value untouched when out of range, so the text decides: "1e999" gives
        // infinity, "-1e-999" negative zero. Normalize has already lowered "E", so one search is
        // enough.
        bool bigExp = n->find("e-") == std::string::npos;
        if (bigExp) return neg ? -INFINITY : INFINITY;
        return neg ? -T(0) : T(0);
    }
    if (res.ec != std::errc() || res.ptr != n->data() + n->size()) return std::nullopt;
    return value;
}
}  // namespace

std::optional<float> StringUtils::TryParseFloat(const std::string& text) { return ParseNumber<float>(text); }
std::optional<double> StringUtils::TryParseDouble(const std::string& text) { return ParseNumber<double>(text); }

std::vector<float> StringUtils::ParseFloatList(const std::string& raw) {
    std::vector<float> out;
    for (const auto& piece : SplitNonEmpty(raw, ',')) {
        // Pieces need no trimming here, since Normalize trims them.
        if (auto v = TryParseFloat(piece)) out.push_back(*v);
    }
    return out;
}

std::string StringUtils::FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    double scale = std::pow(10.0, decimals);
    // Rounding comes first because to_chars sends exact ties to the even digit: 2.5 with no
    // decimals would print "2" instead of "3".
    double rounded = std::round(value * scale) / scale;  // std::round is half away from zero
    // to_chars, unlike printf, never follows the process locale's decimal separator.
    char buf[400];
    // The largest double has 309 digits before the point; with sign and point that leaves 89
    // characters for decimals.
    auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    // Drops the sign of a result that shows only zeros: -0.04 with one decimal gives "0.0", not
    // "-0.0".
    if (s.starts_with("-") && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string StringUtils::FormatRoundTrip(float value) {
    char buf[64];
    // Without a format or precision argument, to_chars picks the shortest form, which may use an
    // exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string StringUtils::FormatRoundTrip(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace Libraries
