#pragma once
// Invariant-culture number texts of the job models (a point as the decimal separator everywhere).
#include <string>

namespace Models::NumberText {

// Rounds half away from zero to the given number of decimals, through the double's exact
// decimal value, so that 0.125 gives "0.13" and 1.005 (stored just below) gives "1.00".
// A value that rounds to zero is written without a minus sign.
std::string Fixed(double value, int decimals);

// value rounded half away from zero to 4 decimals, written with at most 4 decimals and no
// trailing zeros ("1500", "12.3457", "-100").
std::string UpToFourDecimals(double value);

// The shortest text that reads back as the same double.
std::string Shortest(double value);

// Half away from zero to the given decimals, in double: value scaled, rounded, scaled back.
double RoundAwayFromZero(double value, int decimals);

}  // namespace Models::NumberText
