/*
 * Numbers the five screens of the geometry mode and gives each its name as text; a value outside
 * the enumeration yields its number, so 7 becomes "7".
 */
#pragma once
#include <string>

namespace Geometry {

enum class ScreenType : int { Setup = 0, Dimensions = 1, Measurement = 2, Result = 3, Report = 4 };

inline std::string ScreenTypeName(ScreenType type) {
    switch (type) {
        case ScreenType::Setup: return "Setup";
        case ScreenType::Dimensions: return "Dimensions";
        case ScreenType::Measurement: return "Measurement";
        case ScreenType::Result: return "Result";
        case ScreenType::Report: return "Report";
    }
    return std::to_string(static_cast<int>(type));
}

}  // namespace Geometry
