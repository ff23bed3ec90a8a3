#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding).
#include <optional>
#include <string>
#include <string_view>

namespace Libraries::Base64 {

std::string Encode(std::string_view bytes);
// None for anything but canonical padded base64: a wrong length, a character outside the
// alphabet, padding in the middle or non-zero bits after the last byte.
std::optional<std::string> Decode(std::string_view text);

}  // namespace Libraries::Base64
