#pragma once
// The compiled-in text assets by name without extension ("locales/aob_en"), for the services
// below the Qt layer that read packaged texts.
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Looks for ":/<name>" and ":/i18n/<name>" with .json, .txt or no extension.
std::function<std::optional<std::string>(const std::string&)> QtTextResources();

}  // namespace platform
