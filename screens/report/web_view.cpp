/*
 * Writes a page resource to disk, opens it in a view that slides over the root widget, and passes
 * messages both ways. Text from the page is parsed in OnPageText and then either feeds the export
 * transfer or closes the page. The single view pointer holds the state: while it is set, further
 * show calls return at once, and it is cleared only at the end of the slide-out or in the
 * destructor. Initialize has to succeed before the host's own page can be shown.
 */
#include "screens/report/web_view.h"

#include <QWidget>
#include <nlohmann/json.hpp>

#include "alignment/report/script_text.h"
#include "core/storage/save_system.h"
#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"

namespace Libraries {
namespace {

// Fast start, slow end: t = 0.5 already gives 0.875, and t = 1 gives exactly 1.
double EaseOut(double t) { return 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t); }

// The previous page stays whole and no temporary file is left when the write fails; the failure
// counts as a failed save, which tells the user.
void WriteAtomically(const std::filesystem::path& file, const std::string& text) {
    const std::string what = file.filename().string();
    try {
        // Inside the try, so a folder that cannot be made is also counted as a failed save.
        std::filesystem::create_directories(file.parent_path());
        Libraries::SaveSystem::WriteFileAtomic(file, text);
    } catch (const std::exception& e) {
        Libraries::SaveSystem::ReportSaveFailed(what, e.what());
        throw;
    }
    Libraries::SaveSystem::ReportSaveSucceeded(what);
}

}  // namespace

WebView::WebView(Platform platform)
    : _platform(std::move(platform)),
      _savingStreamBase64File(
          _platform.DataFolder / EXPORT_FOLDER,
          [this](const std::filesystem::path& file) {
              // The dialog runs its own event loop; open it from the frame loop, not inside the page's call.
              std::weak_ptr<const int> alive = _alive;
              // The posted call may run after this host is gone, so the weak pointer is tested
              // before any member is touched.
              platform::FrameLoop::Current().Post([this, alive, file] {
                  if (!alive.expired()) ExportSaved(file);
              });
          },
          [this](const std::string& reason) { TellSaveResult(false, reason); }) {}

void WebView::ExportSaved(const std::filesystem::path& file) {
    std::filesystem::path where = file;
    if (_platform.Export) {
        try {
            // A cancelled dialog returns none; the file in the export folder then still counts as
            // saved and its path is reported.
            if (auto copy = _platform.Export(file)) where = *copy;
        } catch (const std::exception& e) {
            platform::Log::Warning(LOG_CATEGORY, std::string("export dialog failed: ") + e.what());
            TellSaveResult(false, std::string(e.what()) + "; the report stays in " + file.string());
            return;
        }
    }
    platform::Log::Info(LOG_CATEGORY, "report saved to " + where.string());
    TellSaveResult(true, where.string());
}

void WebView::TellSaveResult(bool saved, const std::string& pathOrReason) {
    nlohmann::ordered_json result;
    result["saved"] = saved;
    result[saved ? "path" : "reason"] = pathOrReason;
    // Not valid UTF-8 (a reason quoting a broken name): replaced rather than dropped.
    Send(SAVE_RESULT_MESSAGE, result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

WebView::~WebView() {
    // Both slides wait on this token, so it is cancelled before the view whose widget they move is
    // destroyed.
    _lifetime.Cancel();
    _webView.reset();
}

void WebView::WriteWebAppToPersistentDataPath(const std::optional<std::string>& initialData, std::string name) {
    if (name.empty()) name = WebApplicationName();
    auto text = _platform.LoadPage ? _platform.LoadPage(name) : std::nullopt;
    if (!text) throw std::runtime_error("page resource '" + name + "' is missing");
    // The script goes at the end of the written copy only, so a later write without data produces
    // a page without it.
    if (initialData) {
        *text += "<script>var INITIAL_DATA = " + ScriptText::Literal(*initialData) + ";</script>";
    }
    WriteAtomically(_platform.DataFolder / (name + ".html"), *text);
}

void WebView::Initialize() {
    WriteWebAppToPersistentDataPath(std::nullopt);
    // Set only after the write returned; when that throws on a first call, the path stays empty
    // and ShowLocal refuses to open.
    _webApplicationPath = _platform.DataFolder / (WebApplicationName() + ".html");
}

void WebView::ShowLocal(std::optional<std::string> initialData) {
    if (_webView) return;
    if (!_webApplicationPath) {
        platform::Log::Warning(LOG_CATEGORY, "the page '" + WebApplicationName() + "' was not written; nothing to show");
        return;
    }
    Open(*_webApplicationPath, {}, std::move(initialData));
}

void WebView::ShowLocal(const std::string& name, bool showToolbar, std::optional<std::string> data) {
    (void)showToolbar;  // the pages carry their own close button
    if (_webView) return;
    Open(_platform.DataFolder / name, data.value_or(std::string()), std::nullopt);
}

std::vector<std::filesystem::path> WebView::PageFiles(const std::string&, const std::string&) const { return {}; }

void WebView::Open(const std::filesystem::path& page, const std::string& fragment, std::optional<std::string> initialData) {
    if (!_platform.CreateView || !_platform.Root) {
        platform::Log::Warning(LOG_CATEGORY, "no web view to show the page in");
        return;
    }
    _webView = _platform.CreateView(_platform.Root);
    if (!_webView) {
        platform::Log::Warning(LOG_CATEGORY, "the web view could not be made: the page is not shown");
        return;
    }
    _hiding = false;
    platform::web::PageView* view = _webView.get();
    QWidget* widget = view->Widget();
    widget->setObjectName(QStringLiteral("ReportEditingWebView"));
    // Starts exactly one root height down, just below the visible area, and hidden until SlideIn
    // shows it.
    widget->setGeometry(0, _platform.Root->height(), _platform.Root->width(), _platform.Root->height());
    widget->hide();
    view->OnMessage = [this](const std::string& text) { OnPageText(text); };
    if (initialData) {
        // The data is copied into the callback because loading finishes after Open has returned.
        view->OnLoadFinished = [view, data = *initialData](bool ok) {
            if (ok) view->RunScript(ScriptText::Call("init", {data}));
        };
    }
    // Loading starts last, once the callbacks that hear its messages and its end are in place.
    view->Load({page, PageFiles(page.filename().string(), fragment)}, fragment);
    platform::Forget(SlideIn(widget, _lifetime.Token()), "page slide-in");
}

void WebView::OnPageText(const std::string& text) {
    std::string why;
    auto message = ParsePageMessage(text, &why);
    if (!message) {
        platform::Log::Warning(LOG_CATEGORY, "page message refused: " + why);
        return;
    }
    if (_webView) HandleWebMessages(*_webView, *message);
}

// Messages with another path are ignored without a log line.
void WebView::HandleWebMessages(platform::web::PageView&, const PageMessage& message) {
    if (message.Path == "stream-file") {
        _savingStreamBase64File.Send(message);
    } else if (message.Path == "close") {
        Hide();
    }
}

// The view stays set while it slides out, so a second Hide does nothing and a new page cannot open
// until the slide is over.
void WebView::Hide() {
    if (!_webView || _hiding) return;
    _hiding = true;
    platform::Forget(SlideOut(_webView->Widget(), _lifetime.Token()), "page slide-out");
}

void WebView::Send(const std::string& message, const std::string& data) {
    // With no page open the message is dropped, not queued; an export result arriving after the
    // close is lost to the page.
    if (!_webView) return;
    _webView->RunScript(ScriptText::Call("emitAppMessage", {message, data}));
}

platform::Task<void> WebView::SlideIn(QWidget* widget, platform::CancellationToken token) {
    co_await platform::Delay(SHOW_DELAY_MS, token);
    // Compares the widget's address without using it, since the page may have been closed during
    // the wait.
    const auto current = [this, widget] { return _webView && _webView->Widget() == widget && !_hiding; };
    if (!current()) co_return;
    QWidget* root = _platform.Root;
    // Placed again because the root may have been resized during the delay.
    widget->setGeometry(0, root->height(), root->width(), root->height());
    widget->show();
    widget->raise();
    const int64_t start = platform::FrameLoop::Current().NowMs();
    while (true) {
        // Position follows elapsed time, not frame count: with a root 800 high, 275 of 550 ms
        // gives t = 0.5 and y = 100.
        const double t = std::min(1.0, static_cast<double>(platform::FrameLoop::Current().NowMs() - start) / SLIDE_MS);
        widget->move(0, static_cast<int>(root->height() * (1.0 - EaseOut(t))));
        if (t >= 1.0) break;
        co_await platform::NextFrame(token);
        if (!current()) co_return;
    }
}

platform::Task<void> WebView::SlideOut(QWidget* widget, platform::CancellationToken token) {
    QWidget* root = _platform.Root;
    // Starts from where the widget stands, so closing during the slide-in causes no jump: from y =
    // 100 with a root 800 high, halfway is 712.
    const int from = widget->y();
    const int64_t start = platform::FrameLoop::Current().NowMs();
    while (true) {
        const double t = std::min(1.0, static_cast<double>(platform::FrameLoop::Current().NowMs() - start) / SLIDE_MS);
        widget->move(0, from + static_cast<int>((root->height() - from) * EaseOut(t)));
        if (t >= 1.0) break;
        // At least one frame passes before the view is destroyed, so a page's "close" message
        // never deletes the view from within its own call.
        co_await platform::NextFrame(token);
    }
    // The page, its view and its profile go now: the engine then ends the page's renderer.
    _webView.reset();
    _hiding = false;
    if (!_platform.ReleaseMemory) co_return;
    co_await platform::Delay(RELEASE_DELAY_MS, token);
    // A page opened during the delay keeps its memory; the release is then left to that page's own
    // slide-out.
    if (!_webView) _platform.ReleaseMemory();
}

}  // namespace Libraries
