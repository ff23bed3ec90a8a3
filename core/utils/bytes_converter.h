/*
 * Assembles unsigned integers from separately stored bytes with shifts, so the result does not
 * depend on the host's byte order, then copies the same bits into a signed type. The four-byte
 * form can be loaded from a buffer after a length check, while the two-byte form is filled through
 * its fields.
 */
#pragma once
// Little-endian overlays of 4 and 2 bytes (byte 0 is the lowest).
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Libraries {

struct BytesConverterUnion4 {
    uint8_t LowByte = 0, MidByte1 = 0, MidByte2 = 0, HighByte = 0;

    BytesConverterUnion4() = default;
    explicit BytesConverterUnion4(const std::vector<uint8_t>& bytes) : BytesConverterUnion4(bytes.data(), bytes.size()) {}
    BytesConverterUnion4(const uint8_t* bytes, size_t length) {
        // Checked before any read; longer input is accepted and only its first four bytes count.
        if (length < 4) throw std::invalid_argument("Array length is less then 4");
        LowByte = bytes[0];
        MidByte1 = bytes[1];
        MidByte2 = bytes[2];
        HighByte = bytes[3];
    }

    uint32_t UIntValue() const {
        return static_cast<uint32_t>(LowByte) | (static_cast<uint32_t>(MidByte1) << 8) |
               (static_cast<uint32_t>(MidByte2) << 16) | (static_cast<uint32_t>(HighByte) << 24);
    }
    int32_t IntValue() const {
        uint32_t u = UIntValue();
        int32_t i;
        std::memcpy(&i, &u, sizeof i);
        return i;
    }
};

struct BytesConverterUnion2 {
    uint8_t LowByte = 0, HighByte = 0;
    // Low 0x34 and high 0x12 give 0x1234.
    uint16_t UshortValue() const { return static_cast<uint16_t>(LowByte | (HighByte << 8)); }
    int16_t ShortValue() const {
        uint16_t u = UshortValue();
        int16_t s;
        std::memcpy(&s, &u, sizeof s);
        return s;
    }
};

}  // namespace Libraries
