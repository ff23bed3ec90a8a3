/*
 * Builds the link's number and truth-value texts; one digit loop serves both bases, and zero is
 * answered up front because the loop would leave its text empty.
 */
#include "device/link/wire_text.h"

namespace DeviceLink::WireText {

namespace {
std::string Digits(uint32_t value, uint32_t base) {
    static const char* DIGITS = "0123456789abcdef";
    if (value == 0) return "0";
    std::string out;
    while (value > 0) {
        out.insert(out.begin(), DIGITS[value % base]);
        value /= base;
    }
    return out;
}
}  // namespace

std::string Hex(uint32_t value) { return Digits(value, 16); }
std::string Binary(uint32_t value) { return Digits(value, 2); }
const char* Bool(bool value) { return value ? "True" : "False"; }

}  // namespace DeviceLink::WireText
