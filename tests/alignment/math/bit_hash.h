#pragma once
// FNV-1a over the bits of answers: pins a calculation's outputs bit for bit in one number.
#include <cstdint>
#include <cstring>
#include <string>

#include "alignment/math/measurement_vector.h"

namespace bit_hash {

struct Hash {
    uint64_t value = 1469598103934665603ull;
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= (v >> (8 * i)) & 0xff;
            value *= 1099511628211ull;
        }
    }
    void Add(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Add(bits);
    }
    void Add(const MeasurementVector& v) {
        Add(v.Amplitude);
        Add(v.Phase);
        Add(v.Shift);
    }
    void Add(const std::string& s) {
        for (char c : s) Add(static_cast<uint64_t>(static_cast<unsigned char>(c)));
    }
};

}  // namespace bit_hash
