/*
 * Connects the report pages to Qt: page texts come from built-in resources, views from the web
 * engine, and exports go through the save dialog; the manual service then shares the same data
 * folder.
 */
#include "screens/report/report_host.h"

#include <QFile>
#include <memory>
#include <optional>

#include "platform/core/log.h"
#include "platform/qt/download/http_downloader.h"
#include "platform/qt/web/page_view.h"
#include "screens/report/export_dialog.h"
#include "screens/report/user_manual.h"
#include "screens/report/web_app.h"

namespace Report {

std::optional<std::string> LoadPageResource(const std::string& name) {
    QFile file(QString::fromStdString(":/web/" + name + ".html"));
    // An empty page still gives an empty string; none means the resource could not be opened.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

WebApp& InstallReportHost(QWidget* uiRoot, const std::filesystem::path& dataFolder, const std::string& appVersion,
                          std::vector<std::string> manualServerUrls) {
    static std::unique_ptr<WebApp> host;
    // Destroys the former host before the new one is constructed; assignment alone would let both
    // exist for a moment. References from an earlier call dangle from here on.
    host.reset();
    Libraries::WebView::Platform platform;
    platform.DataFolder = dataFolder;
    platform.Root = uiRoot;
    platform.CreateView = [](QWidget* parent) { return platform::web::CreateWebEnginePageView(parent); };
    platform.LoadPage = LoadPageResource;
    // Holds the bare pointer, so uiRoot must outlive any export.
    platform.Export = [uiRoot](const std::filesystem::path& file) { return ExportWithSaveDialog(uiRoot, file); };
    platform.ReleaseMemory = platform::web::ReleaseFreedMemory;
    host = std::make_unique<WebApp>(std::move(platform));
    // A failed page write is only logged: the host stays installed and the manual is still set up.
    try {
        host->Initialize();
    } catch (const std::exception& e) {
        platform::Log::Error(Libraries::WebView::LOG_CATEGORY, std::string("report page not written: ") + e.what());
    }
    UserManual::Install({dataFolder, std::move(manualServerUrls), appVersion,
                         std::shared_ptr<platform::download::HttpDownloader>(platform::download::CreateNetworkDownloader())});
    return *host;
}

}  // namespace Report
