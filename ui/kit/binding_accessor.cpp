/*
 * Converts bound values between the alternatives of BoundValue and splits binding paths. Each
 * conversion visits the value with one overload per alternative, and a failure comes back as an
 * empty optional, never as a substitute number. Texts go through a trimming, locale-independent
 * parser, and floating values bound for whole numbers through one rounding helper. TryConvert
 * builds on these results and then narrows them to the member's own type.
 */
#include "ui/kit/binding_accessor.h"

#include <array>
#include <charconv>
#include <cctype>
#include <cmath>

namespace Binding {

namespace {

// Without a precision argument, to_chars writes the fewest digits that read back to the same N.
// The type therefore matters: 0.1f gives "0.1" as a float, but widened to double first it would
// give "0.10000000149011612".
template <class N>
std::string Shortest(N value) {
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc()) return {};
    return std::string(buffer.data(), end);
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// from_chars skips no white space and takes no leading plus, so both are removed beforehand: " +12
// " gives 12.
template <class N>
std::optional<N> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    N value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses leftovers, so "12px" fails, as does "2.5" when N is a whole type. An
    // overflowing number fails through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A floating value as a whole number: nearest, ties to even; nothing when out of range.
template <class I>
std::optional<I> RoundToWhole(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    // Ties go to even under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. For an
    // unsigned target, -0.4 becomes -0.0, which is not below zero, and so converts to 0.
    const double r = std::nearbyint(d);
    // The limits as doubles: max() rounds up to 2^63 (2^64), which is already out of range.
    if (r < static_cast<double>(std::numeric_limits<I>::min()) || r >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::nullopt;
    return static_cast<I>(r);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for negative char values other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

std::string FormatValue(const BoundValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(uint64_t u) const { return std::to_string(u); }
        // Kept apart from the double overload, which would otherwise take the float and print its
        // widened digits.
        std::string operator()(float f) const { return Shortest(f); }
        std::string operator()(double d) const { return Shortest(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

// Numbers are true when non-zero, NaN included. Texts must spell true or false in any case, so "1"
// and "" fail although the number 1 and a missing value convert.
std::optional<bool> ToBool(const BoundValue& value) {
    struct Visitor {
        std::optional<bool> operator()(std::monostate) const { return false; }
        std::optional<bool> operator()(bool b) const { return b; }
        std::optional<bool> operator()(int64_t i) const { return i != 0; }
        std::optional<bool> operator()(uint64_t u) const { return u != 0; }
        std::optional<bool> operator()(float f) const { return f != 0.0f; }
        std::optional<bool> operator()(double d) const { return d != 0.0; }
        std::optional<bool> operator()(const std::string& s) const {
            const auto t = Trim(s);
            if (EqualsIgnoringCase(t, "true")) return true;
            if (EqualsIgnoringCase(t, "false")) return false;
            return std::nullopt;
        }
    };
    return std::visit(Visitor{}, value);
}

// The source kind decides how fractions fare: the double 2.5 rounds to 2, while the text "2.5"
// fails.
std::optional<int64_t> ToInt64(const BoundValue& value) {
    struct Visitor {
        std::optional<int64_t> operator()(std::monostate) const { return 0; }
        std::optional<int64_t> operator()(bool b) const { return b ? 1 : 0; }
        std::optional<int64_t> operator()(int64_t i) const { return i; }
        std::optional<int64_t> operator()(uint64_t u) const {
            // Above 2^63 - 1 the cast would turn the value negative.
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(u);
        }
        std::optional<int64_t> operator()(float f) const { return RoundToWhole<int64_t>(f); }
        std::optional<int64_t> operator()(double d) const { return RoundToWhole<int64_t>(d); }
        std::optional<int64_t> operator()(const std::string& s) const { return ParseNumber<int64_t>(s); }
    };
    return std::visit(Visitor{}, value);
}

std::optional<uint64_t> ToUInt64(const BoundValue& value) {
    struct Visitor {
        std::optional<uint64_t> operator()(std::monostate) const { return 0; }
        std::optional<uint64_t> operator()(bool b) const { return b ? 1 : 0; }
        std::optional<uint64_t> operator()(int64_t i) const {
            // Refused instead of wrapped: -1 would otherwise become 2^64 - 1.
            if (i < 0) return std::nullopt;
            return static_cast<uint64_t>(i);
        }
        std::optional<uint64_t> operator()(uint64_t u) const { return u; }
        std::optional<uint64_t> operator()(float f) const { return RoundToWhole<uint64_t>(f); }
        std::optional<uint64_t> operator()(double d) const { return RoundToWhole<uint64_t>(d); }
        std::optional<uint64_t> operator()(const std::string& s) const { return ParseNumber<uint64_t>(s); }
    };
    return std::visit(Visitor{}, value);
}

// Whole numbers beyond 2^53 may lose their last digits here: 9007199254740993 becomes
// 9007199254740992. Texts may carry an exponent, so "1e3" gives 1000.
std::optional<double> ToDouble(const BoundValue& value) {
    struct Visitor {
        std::optional<double> operator()(std::monostate) const { return 0.0; }
        std::optional<double> operator()(bool b) const { return b ? 1.0 : 0.0; }
        std::optional<double> operator()(int64_t i) const { return static_cast<double>(i); }
        std::optional<double> operator()(uint64_t u) const { return static_cast<double>(u); }
        std::optional<double> operator()(float f) const { return static_cast<double>(f); }
        std::optional<double> operator()(double d) const { return d; }
        std::optional<double> operator()(const std::string& s) const { return ParseNumber<double>(s); }
    };
    return std::visit(Visitor{}, value);
}

// An empty path gives no pieces at all, which CreateAccessor reports as NotFound. Otherwise there
// is one piece more than there are dots: "a..b" gives "a", "" and "b".
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> pieces;
    if (path.empty()) return pieces;
    size_t start = 0;
    while (true) {
        const auto dot = path.find('.', start);
        if (dot == std::string::npos) {
            // After a trailing dot, start equals the path's length, where substr is still valid
            // and yields the final empty piece.
            pieces.push_back(path.substr(start));
            break;
        }
        pieces.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    return pieces;
}

}  // namespace Binding
