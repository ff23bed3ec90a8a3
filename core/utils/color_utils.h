#pragma once
// Colour comparison and parsing of colour lists from UI markup.
#include <optional>
#include <string>
#include <vector>

namespace Libraries {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

struct ColorUtils {
    static constexpr float COLOR_EPSILON = 0.0025f;

    static float Difference(const Color& a, const Color& b);
    static bool Approximately(const Color& a, const Color& b);
    // Missing arrays are null pointers.
    static bool ArraysEqual(const std::vector<Color>* a, const std::vector<Color>* b);
    static Color FadeOut(Color color);
    static std::vector<Color> ParseListFromStr(const std::string& raw);

    // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a basic colour name.
    static std::optional<Color> TryParseHtmlString(const std::string& text);
};

}  // namespace Libraries
