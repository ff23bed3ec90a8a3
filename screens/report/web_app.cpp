/*
 * Builds the report JSON from the scene inputs and hands it to the inherited WebView, which opens
 * the local page with it. The constructor registers the host as the shared instance, through which
 * the default button action finds it when clicked. PageFiles limits what a page may read beside
 * itself.
 */
#include "screens/report/web_app.h"

#include "alignment/report/user_manual_files.h"
#include "core/l10n/i18n.h"

namespace {
WebApp* g_instance = nullptr;
}

WebApp::WebApp(Platform platform) : Libraries::WebView(std::move(platform)), _images(DataFolder()) { g_instance = this; }

WebApp::~WebApp() {
    // A newer host may have registered meanwhile; destroying the older one must not unregister it.
    if (g_instance == this) g_instance = nullptr;
}

WebApp* WebApp::Instance() { return g_instance; }

void WebApp::ShowReport() { ShowLocal(GetReportDataJSON()); }

ActionButton* WebApp::CreateReportButton(std::function<void()> onClick) {
    if (!onClick) onClick = [] {
        if (auto* host = WebApp::Instance()) host->ShowReport();
    };
    const auto& caption = Internationalization::I18n::Current().common.sideBarCommon.ReportBtn;
    return new ActionButton(std::move(onClick), QString::fromStdString(caption), ActionButton::Color::Blue, true, {},
                            QStringLiteral("Report"));
}

ActionButton* WebApp::GetReportButton() {
    if (!_reportButton) _reportButton.Reset(CreateReportButton());
    return _reportButton.Get();
}

std::vector<std::filesystem::path> WebApp::PageFiles(const std::string& pageFile, const std::string& fragment) const {
    if (pageFile == std::string(NAME) + ".html") {
        return {DataFolder() / Report::ReportImages::SETUP_IMAGE, DataFolder() / Report::ReportImages::HORIZONTAL_IMAGE,
                DataFolder() / Report::ReportImages::VERTICAL_IMAGE};
    }
    // The fragment must be one plain file name: "guide.pdf" gives one path, while "../guide.pdf"
    // contains a slash and gives an empty list.
    if (pageFile == MANUAL_PAGE && !fragment.empty() && fragment.find_first_of("/\\") == std::string::npos &&
        fragment != "." && fragment != "..") {
        return {DataFolder() / Report::UserManualFiles::RELATIVE_DIRECTORY_PATH / fragment};
    }
    return {};
}
