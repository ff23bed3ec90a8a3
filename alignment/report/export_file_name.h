#pragma once
// The name under which a file sent by a page is written: its last path part only, made into a
// name every desktop file system takes, and never one that could stand for one of the app's own
// files.
#include <optional>
#include <string>
#include <string_view>

namespace Libraries {

inline constexpr size_t MAX_EXPORT_FILE_NAME_BYTES = 200;

// Characters the file systems refuse (control characters, <>:"|?*, broken UTF-8) become "_",
// leading spaces and trailing dots and spaces go, a name over the length cap is shortened on a
// character boundary keeping its extension, and a device name ("CON.html") gets a "_" in front.
// None when nothing is left, or for one of the app's own file names (compared ignoring case).
std::optional<std::string> ExportFileName(std::string_view announced);

}  // namespace Libraries
