/*
 * Builds and splits integers with shifts, so results do not depend on the host's byte order. The
 * readers take a bare pointer and touch exactly two or four bytes; the writers append to the
 * vector, so fields end up in call order.
 */
#pragma once
// Reading and writing multi-byte fields of the wire records. Callers check the length first.
#include <cstdint>
#include <vector>

namespace DeviceLink::ByteOrder {

inline uint16_t U16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The cast keeps the bit pattern: bytes FF FF read as -1.
inline int16_t I16LE(const uint8_t* p) { return static_cast<int16_t>(U16LE(p)); }
inline uint16_t U16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int16_t I16BE(const uint8_t* p) { return static_cast<int16_t>(U16BE(p)); }
inline uint32_t U32LE(const uint8_t* p) {
    // Each byte is widened before its shift, since a high byte of 0x80 or more would not fit a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t I32LE(const uint8_t* p) { return static_cast<int32_t>(U32LE(p)); }

inline void PutU16LE(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU16BE(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}
inline void PutU32LE(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace DeviceLink::ByteOrder
