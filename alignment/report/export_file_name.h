#pragma once
// The name under which a file sent by a page is written: its last path part only, and never a
// name that could reach outside the export folder or stand for one of the app's own files.
#include <optional>
#include <string>
#include <string_view>

namespace Libraries {

inline constexpr size_t MAX_EXPORT_FILE_NAME_BYTES = 200;

// None for an empty name, ".", "..", a name with control characters or characters that are not
// allowed in file names on the desktop platforms (<>:"|?*), invalid UTF-8, over the length cap, or
// one of the app's own file names (compared ignoring case).
std::optional<std::string> ExportFileName(std::string_view announced);

}  // namespace Libraries
