#pragma once
// The app's packaged text resources, looked up by name without extension ("locales/aob_en",
// "styles/Chinese"). The Qt layer plugs in its compiled-in resources; tests and tools read a folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Internationalization {

// The text of the named resource, or nothing when there is none.
using TextResourceLoader = std::function<std::optional<std::string>(const std::string& name)>;

// Reads root/<name><extension> for the first extension that names a file. Names that climb out of
// the root (absolute, or with a ".." part) find nothing.
TextResourceLoader FolderTextResources(std::filesystem::path root,
                                       std::vector<std::string> extensions = {".json", ".txt", ".qss"});

}  // namespace Internationalization
