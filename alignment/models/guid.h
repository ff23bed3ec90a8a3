#pragma once
#include <string>

namespace Models {

// A new random identifier in the standard 36-character form: 32 lower-case hexadecimal digits in
// groups 8-4-4-4-12 joined by hyphens.
std::string NewGuidText();

}  // namespace Models
