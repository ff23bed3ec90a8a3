// The page view over QtWebEngine: a private off-the-record profile whose request interceptor lets
// through only the policy's files and the web channel's script, a page that refuses every
// navigation but to its own file, and a web channel object that takes the page's messages.
// Built as a module of its own, loaded when the first page is opened (see web_engine_module.h):
// it links only Qt and reports through the host's log.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <set>

#include "platform/qt/web/page_view.h"
#include "platform/qt/web/web_engine_module.h"

namespace platform::web {
namespace {

// Compared with QString::size(), so this counts UTF-16 units, not bytes: 2,097,152 of them. A
// message of exactly that length still passes.
constexpr qsizetype MAX_MESSAGE_CHARS = 2 * 1024 * 1024;

// Borrowed, and shared by the views of this module: the latest call of the entry function sets it
// for them all, so the host must outlive the views.
const WebEngineModuleHost* g_host = nullptr;

// Without a host or a log function the text is dropped. The pointer handed over is valid only
// during the call, so a host that keeps the text has to copy it.
void Log(WebEngineModuleHost::Level level, const std::string& text) {
    if (g_host && g_host->Log) g_host->Log(level, "platform.web", text.c_str());
}

// Policy paths and requested paths both pass through here, so different spellings compare equal:
// "/a/b/../page.html" becomes "/a/page.html". The weak form accepts a path whose last parts do not
// exist; on an error the path is used as given.
QString Canonical(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::weakly_canonical(p, ec);
    return QString::fromStdString((ec ? p : c).string());
}

// Empty means "not a local file", which IsAllowedFile tests for. toLocalFile leaves out the query
// and the fragment, so page.html#part still matches page.html.
QString LocalPathOf(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    return Canonical(std::filesystem::path(url.toLocalFile().toStdString()));
}

class Policy {
public:
    // Replaces the former policy as a whole. The page file is added by itself, so policy.Files
    // need not name it.
    void Set(const PagePolicy& policy) {
        _page = Canonical(policy.PageFile);
        _files.clear();
        _files.insert(_page);
        for (const auto& f : policy.Files) _files.insert(Canonical(f));
    }
    // Before the first Set, _page is empty, and so is the path of a URL that is not a file;
    // without the first test the two would match and count as the page.
    bool IsPage(const QUrl& url) const { return !_page.isEmpty() && LocalPathOf(url) == _page; }
    bool IsAllowedFile(const QUrl& url) const {
        const QString path = LocalPathOf(url);
        return !path.isEmpty() && _files.count(path) != 0;
    }
    // A list of what may pass, by scheme: a URL that matches none of the cases, such as an https
    // one, ends at the last return with false.
    bool IsAllowedRequest(const QUrl& url) const {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("file")) return IsAllowedFile(url);
        // The engine's own channel script, compiled into Qt's resources.
        if (scheme == QLatin1String("qrc")) return url.path() == QLatin1String("/qtwebchannel/qwebchannel.js");
        // The engine's built-in document viewer and the shared resources it draws with.
        if (scheme == QLatin1String("chrome")) return url.host() == QLatin1String("resources");
        // Inline content of the page itself.
        return scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
               scheme == QLatin1String("chrome-extension");
    }

private:
    QString _page;
    std::set<QString> _files;
};

class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    RequestGuard(const Policy& policy, std::function<void(const QString&)> refused, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), _policy(policy), _refused(std::move(refused)) {}

    // Returning without block() lets the request go on, so the allowed case needs no further step.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (_policy.IsAllowedRequest(info.requestUrl())) return;
        info.block(true);
        // The text is built now because the queued call runs after this one has returned, when
        // info may no longer be valid.
        const QString what = "request " + info.requestUrl().toString();
        // Requests may be checked off the main thread; report on it.
        QMetaObject::invokeMethod(parent(), [refused = _refused, what] { refused(what); }, Qt::QueuedConnection);
    }

private:
    // Refers to the view's own Policy, so a later Load changes what is let through without a new
    // guard.
    const Policy& _policy;
    std::function<void(const QString&)> _refused;
};

class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, const Policy& policy, std::function<void(const QString&)> refused,
                QObject* parent)
        : QWebEnginePage(profile, parent), _policy(policy), _refused(std::move(refused)) {}

protected:
    // The main frame may show the page file alone, while inner frames may show whatever requests
    // may fetch. A listed PDF thus opens in a frame, but a link that would replace the page with
    // it is refused.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame ? _policy.IsPage(url) : _policy.IsAllowedRequest(url)) return true;
        _refused("navigation to " + url.toString());
        return false;
    }
    // Returning null tells the engine that no window is provided, so the request for one ends
    // here.
    QWebEnginePage* createWindow(WebWindowType) override {
        _refused(QStringLiteral("a new window"));
        return nullptr;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString&) override {
        Log(WebEngineModuleHost::Level::Info, "page: " + message.toStdString() + " (line " + std::to_string(line) + ")");
    }

private:
    const Policy& _policy;
    std::function<void(const QString&)> _refused;
};

// The object the page's script talks to. Q_INVOKABLE makes post callable over the channel, and the
// text goes on to WebEnginePageView::Post, which does the checking.
class Bridge : public QObject {
    Q_OBJECT
public:
    explicit Bridge(std::function<void(const QString&)> onPost, QObject* parent)
        : QObject(parent), _onPost(std::move(onPost)) {}
    Q_INVOKABLE void post(const QString& text) { _onPost(text); }

private:
    std::function<void(const QString&)> _onPost;
};

class WebEnginePageView : public PageView {
public:
    explicit WebEnginePageView(QWidget* parent) {
        _container = new QWidget(parent);
        auto* layout = new QVBoxLayout(_container);
        layout->setContentsMargins(0, 0, 0, 0);
        _view = new QWebEngineView(_container);
        layout->addWidget(_view);
        // Captures this, and both the request guard and the page keep a copy, so neither may call
        // it after the view object is gone.
        const auto refused = [this](const QString& what) { Refuse(what.toStdString()); };
        // A profile built without a storage name is off the record; giving it one would make it
        // keep data on disk.
        _profile = new QWebEngineProfile(_view);
        // The profile does not take ownership of an interceptor, so the parent frees it. That
        // parent is also the object on whose thread the guard's queued reports run.
        _profile->setUrlRequestInterceptor(new RequestGuard(_policy, refused, _profile));
        _profile->setHttpCacheType(QWebEngineProfile::NoCache);
        _profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        _page = new GuardedPage(_profile, _policy, refused, _view);
        auto* settings = _page->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // Lets the page read its neighbouring files; which ones is still decided by the request
        // guard.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        // The built-in PDF viewer needs both this attribute and the next one.
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        _channel = new QWebChannel(_page);
        // The bridge belongs to the channel and the channel to the page, so deleting the page ends
        // the path by which messages reach Post.
        _channel->registerObject(QStringLiteral("host"), new Bridge([this](const QString& text) { Post(text); }, _channel));
        _page->setWebChannel(_channel);
        _view->setPage(_page);
        // A load that succeeds but ends on some other URL is reported as failed, so a listener
        // told true can rely on RunScript accepting calls at that moment.
        QObject::connect(_page, &QWebEnginePage::loadFinished, _container, [this](bool ok) {
            if (OnLoadFinished) OnLoadFinished(ok && ShowsOwnPage());
        });
    }

    ~WebEnginePageView() override {
        // The page must go before its profile.
        QPointer<QWidget> container = _container;
        if (_view) _view->setPage(nullptr);
        // The page and its profile are both children of the view, so leaving them to the
        // container's deletion would not put the page first.
        delete _page;
        delete container.data();
    }

    QWidget* Widget() override { return _container; }

    void Load(const PagePolicy& policy, const std::string& fragment) override {
        // Must come before load(): the navigation and the requests that follow are checked against
        // this policy, and under the old one the new page file could be refused.
        _policy.Set(policy);
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(policy.PageFile.string()));
        // Decoded mode takes the fragment literally: "a%20b" stays those five characters and is
        // not read as "a b".
        if (!fragment.empty()) url.setFragment(QString::fromStdString(fragment), QUrl::DecodedMode);
        _page->load(url);
    }

    // True means the script was handed to the engine, not that it ran or succeeded; it runs
    // asynchronously and its result is dropped.
    bool RunScript(const std::string& script) override {
        if (!ShowsOwnPage()) {
            Refuse("a script call into " + _page->url().toString().toStdString());
            return false;
        }
        _page->runJavaScript(QString::fromStdString(script));
        return true;
    }

    // Asks for the page's present URL at each call, so the answer follows navigation. It is false
    // until a policy has been set.
    bool ShowsOwnPage() const override { return _policy.IsPage(_page->url()); }

private:
    // As PageView::Refused, through the host's log (the module does not link the host's code).
    void Refuse(const std::string& what) const {
        Log(WebEngineModuleHost::Level::Warning, "refused: " + what);
        if (OnRefused) OnRefused(what);
    }

    void Post(const QString& text) {
        if (!ShowsOwnPage()) {
            Refuse("a message from " + _page->url().toString().toStdString());
            return;
        }
        // Checked before the conversion to UTF-8 below, so an oversized message is not copied
        // first.
        if (text.size() > MAX_MESSAGE_CHARS) {
            Refuse("a message of " + std::to_string(text.size()) + " characters");
            return;
        }
        if (OnMessage) OnMessage(text.toStdString());
    }

    Policy _policy;
    QWidget* _container = nullptr;
    QWebEngineView* _view = nullptr;
    QWebEngineProfile* _profile = nullptr;
    GuardedPage* _page = nullptr;
    QWebChannel* _channel = nullptr;
};

}  // namespace
}  // namespace platform::web

// C linkage keeps the exported name unmangled, so it can be looked up by the text in
// WEB_ENGINE_MODULE_ENTRY; the two must stay the same. The host is set before the view is built,
// so anything logged during construction reaches it.
extern "C" Q_DECL_EXPORT platform::web::PageView* ao_create_web_engine_page_view(
    QWidget* parent, const platform::web::WebEngineModuleHost* host) {
    platform::web::g_host = host;
    return new platform::web::WebEnginePageView(parent);
}

#include "web_engine_page_view.moc"
