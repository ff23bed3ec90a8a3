#pragma once
// Text forms used in the link's messages and diagnostics.
#include <cstdint>
#include <string>

namespace DeviceLink::WireText {

// Lowercase hexadecimal without leading zeros: 36 -> "24".
std::string Hex(uint32_t value);
// Base-2 digits without leading zeros: 5 -> "101", 0 -> "0".
std::string Binary(uint32_t value);
// "True" or "False".
const char* Bool(bool value);

}  // namespace DeviceLink::WireText
