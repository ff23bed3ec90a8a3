/*
 * Builds random version 4 identifiers as text from two 64-bit draws of a generator that each
 * thread seeds once for itself.
 */
#include "alignment/models/guid.h"

#include <cstdint>
#include <random>

namespace Models {

std::string NewGuidText() {
    thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    uint64_t hi = engine();
    uint64_t lo = engine();
    // Version 4 (random), variant 1.
    hi = (hi & ~0xF000ull) | 0x4000ull;
    lo = (lo & ~(0xC0ull << 56)) | (0x80ull << 56);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    // Nibbles count from the most significant end: nibble 0 shifts by 60 and nibble 15 by 0, so
    // digits come out in reading order.
    const auto put = [&](uint64_t bits, int fromNibble, int count) {
        for (int i = fromNibble; i < fromNibble + count; ++i) text += HEX[(bits >> (60 - 4 * i)) & 0xF];
    };
    put(hi, 0, 8);
    text += '-';
    put(hi, 8, 4);
    text += '-';
    put(hi, 12, 4);
    text += '-';
    put(lo, 0, 4);
    text += '-';
    put(lo, 4, 12);
    return text;
}

}  // namespace Models
