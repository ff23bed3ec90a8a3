#pragma once
// Invariant-culture number texts of the job models (a point as the decimal separator everywhere).
#include <string>

namespace Models::NumberText {

// Half away from zero to the given decimals, in double: value scaled, rounded, scaled back.
double RoundAwayFromZero(double value, int decimals);

// value rounded half away from zero to 4 decimals, written with at most 4 decimals and no
// trailing zeros ("1500", "12.3457", "-100").
std::string UpToFourDecimals(double value);

}  // namespace Models::NumberText
