#pragma once
// What the app calls once at start-up: the report page host over the system's web engine, shown
// over uiRoot, with the data folder for its pages and the system save dialog for exports.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class WebApp;

namespace Report {

// Creates the host (WebApp::Instance()), writes its page and sets up the user manual service.
WebApp& InstallReportHost(QWidget* uiRoot, const std::filesystem::path& dataFolder, const std::string& appVersion,
                          std::vector<std::string> manualServerUrls = {});

// The resource text of a page by name ("webapp" is ":/web/webapp.html").
std::optional<std::string> LoadPageResource(const std::string& name);

}  // namespace Report
