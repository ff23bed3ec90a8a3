/*
 * Compares colours by their summed channel distance and turns markup text into colours. List
 * parsing splits on commas, trims each piece and hands it to the single-colour parser, which looks
 * up a name regardless of case or reads hex digits. Pieces that fail are dropped, so the result
 * can be shorter than the input.
 */
#include "core/utils/color_utils.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "core/utils/string_utils.h"

namespace Libraries {

float ColorUtils::Difference(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a);
}

// The tolerance covers the sum of the four differences, not each channel: 0.001 off in all four
// gives 0.004 and fails against 0.0025.
bool ColorUtils::Approximately(const Color& a, const Color& b) { return Difference(a, b) <= COLOR_EPSILON; }

bool ColorUtils::ArraysEqual(const std::vector<Color>* a, const std::vector<Color>* b) {
    // Also true for two null pointers; the next check then leaves both safe to dereference.
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i)
        if (!Approximately((*a)[i], (*b)[i])) return false;
    return true;
}

Color ColorUtils::FadeOut(Color color) {
    color.a = 0;
    return color;
}

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const std::pair<const char*, Color> NAMED[] = {
    {"red", {1, 0, 0, 1}},        {"cyan", {0, 1, 1, 1}},       {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, 0.627451f, 1}}, {"lightblue", {0.678431f, 0.847059f, 0.901961f, 1}},
    {"purple", {0.501961f, 0, 0.501961f, 1}}, {"yellow", {1, 1, 0, 1}}, {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},    {"white", {1, 1, 1, 1}},      {"silver", {0.752941f, 0.752941f, 0.752941f, 1}},
    {"grey", {0.501961f, 0.501961f, 0.501961f, 1}}, {"gray", {0.501961f, 0.501961f, 0.501961f, 1}},
    {"black", {0, 0, 0, 1}},      {"orange", {1, 0.647059f, 0, 1}}, {"brown", {0.647059f, 0.164706f, 0.164706f, 1}},
    {"maroon", {0.501961f, 0, 0, 1}}, {"green", {0, 0.501961f, 0, 1}}, {"olive", {0.501961f, 0.501961f, 0, 1}},
    {"navy", {0, 0, 0.501961f, 1}}, {"teal", {0, 0.501961f, 0.501961f, 1}}, {"aqua", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
};
}  // namespace

std::optional<Color> ColorUtils::TryParseHtmlString(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        std::string lower;
        for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [name, color] : NAMED)
            if (lower == name) return color;
        return std::nullopt;
    }
    std::string hex = text.substr(1);
    // All digits are checked up front, because the channel lambda uses Hex without testing for -1.
    for (char c : hex)
        if (Hex(c) < 0) return std::nullopt;
    auto channel = [&](size_t i, size_t width) {
        // A single digit stands for itself doubled, hence the 17: "8" gives 136, the same as "88".
        if (width == 1) return static_cast<float>(Hex(hex[i]) * 17) / 255.0f;
        return static_cast<float>(Hex(hex[i]) * 16 + Hex(hex[i + 1])) / 255.0f;
    };
    switch (hex.size()) {
        case 3: return Color{channel(0, 1), channel(1, 1), channel(2, 1), 1};
        case 4: return Color{channel(0, 1), channel(1, 1), channel(2, 1), channel(3, 1)};
        case 6: return Color{channel(0, 2), channel(2, 2), channel(4, 2), 1};
        case 8: return Color{channel(0, 2), channel(2, 2), channel(4, 2), channel(6, 2)};
        // Any other digit count fails, including a lone "#", which leaves no digits at all.
        default: return std::nullopt;
    }
}

std::vector<Color> ColorUtils::ParseListFromStr(const std::string& raw) {
    std::vector<Color> out;
    for (const auto& piece : StringUtils::SplitNonEmpty(raw, ',')) {
        std::string p = StringUtils::Trim(piece);
        if (p.empty()) continue;
        auto c = TryParseHtmlString(p);
        // A bare "ff0000" fails as a name and is retried as "#ff0000". Names go first, and a piece
        // that already has its "#" is not tried twice.
        if (!c && p[0] != '#') c = TryParseHtmlString("#" + p);
        if (c) out.push_back(*c);
    }
    return out;
}

}  // namespace Libraries
