#pragma once
// The base of the app's local HTML pages: writes a page resource into the data folder, shows it
// full size over the UI sliding in from the bottom, hands it data and answers its messages
// ("close", and "stream-file" transfers saved into the export folder and offered for export).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alignment/report/page_message.h"
#include "alignment/report/saving_stream_base64_file.h"
#include "platform/core/cancellation.h"
#include "platform/core/task.h"
#include "platform/qt/web/page_view.h"

class QWidget;

namespace Libraries {

class WebView {
public:
    static constexpr int SHOW_DELAY_MS = 100;
    static constexpr int SLIDE_MS = 550;
    // After a page view is gone, how long the engine is given to end its renderer and free what
    // it kept for the page before the freed memory is given back.
    static constexpr int RELEASE_DELAY_MS = 3000;
    static constexpr const char* EXPORT_FOLDER = "export";
    static constexpr const char* LOG_CATEGORY = "report.page";
    // The page hears how its export ended: {"saved": true, "path": where} or
    // {"saved": false, "reason": why}.
    static constexpr const char* SAVE_RESULT_MESSAGE = "stream-file-result";

    struct Platform {
        std::filesystem::path DataFolder;
        // The widget the page covers; the view is its child.
        QWidget* Root = nullptr;
        std::function<std::unique_ptr<platform::web::PageView>(QWidget* parent)> CreateView;
        // A page resource's text by its name ("webapp"), none when missing.
        std::function<std::optional<std::string>(const std::string& name)> LoadPage;
        // Offers a file saved from a page (the system's save dialog): where the user put the copy,
        // none when the dialog was cancelled; throws when the copy failed.
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path& file)> Export;
        // Gives the memory freed with a page view back to the system (none: it stays with the process).
        std::function<void()> ReleaseMemory;
    };

    explicit WebView(Platform platform);
    virtual ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    virtual std::string WebApplicationName() const = 0;
    virtual void HandleWebMessages(platform::web::PageView& view, const PageMessage& message);

    // Writes the resource name (default: the host's page) as name + ".html"; throws when the
    // resource is missing or the file cannot be written. initialData becomes the page's
    // INITIAL_DATA as an escaped script string.
    void WriteWebAppToPersistentDataPath(const std::optional<std::string>& initialData, std::string name = {});
    // Writes the own page and remembers its file; throws as above (then no page can be shown).
    void Initialize();
    // Shows the own page; with data, init(data) is called after every completed load of it.
    // Nothing happens while a page is shown.
    void ShowLocal(std::optional<std::string> initialData);
    // Shows the page file name (with extension) of the data folder, data as the address fragment.
    void ShowLocal(const std::string& name, bool showToolbar, std::optional<std::string> data);
    void Hide();
    // Calls the page's emitAppMessage(message, data) with both as escaped strings.
    void Send(const std::string& message, const std::string& data);

    platform::web::PageView* View() const { return _webView.get(); }
    bool IsHiding() const { return _hiding; }
    const std::filesystem::path& DataFolder() const { return _platform.DataFolder; }
    const std::optional<std::filesystem::path>& WebApplicationPath() const { return _webApplicationPath; }
    SavingStreamBase64File& Stream() { return _savingStreamBase64File; }

protected:
    // Files beside the page that the page may read (pictures, a document named by the fragment).
    virtual std::vector<std::filesystem::path> PageFiles(const std::string& pageFile, const std::string& fragment) const;

private:
    void Open(const std::filesystem::path& page, const std::string& fragment, std::optional<std::string> initialData);
    platform::Task<void> SlideIn(QWidget* widget, platform::CancellationToken token);
    platform::Task<void> SlideOut(QWidget* widget, platform::CancellationToken token);
    void OnPageText(const std::string& text);
    void ExportSaved(const std::filesystem::path& file);
    void TellSaveResult(bool saved, const std::string& pathOrReason);

    Platform _platform;
    std::unique_ptr<platform::web::PageView> _webView;
    std::optional<std::filesystem::path> _webApplicationPath;
    SavingStreamBase64File _savingStreamBase64File;
    bool _hiding = false;
    platform::CancellationTokenSource _lifetime;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};

}  // namespace Libraries
