// The user manual against a local HTTP server started by the test, over the real network stack.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <fstream>

#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "fake_page_view.h"
#include "local_http_server.h"
#include "platform/core/fake_clock.h"
#include "screens/report/report_host.h"
#include "screens/report/user_manual.h"
#include "screens/report/user_manual_btn.h"
#include "platform/qt/panel.h"
#include "platform/core/awaitables.h"
#include "screens/report/web_app.h"

namespace {

using Internationalization::I18n;
using Status = UserManual::StatusType;

// Runs the manual's download, cache and failure handling against a server in the same process,
// with the file checked on disk after each run. The fixture installs a configuration, records each
// status and progress value that is reported, and offers Pump, which moves the network and the
// frame clock together until a condition holds. Tests set a route on the server first, then start
// the download, pump, and compare status, files and request counts. The manual's state is global,
// so TearDown installs an empty configuration for whatever test comes next.
QByteArray Pdf(int size) {
    QByteArray body("%PDF-1.4\n");
    while (body.size() < size) body.append("0123456789abcdef");
    // The loop adds 16 bytes at a time and may overshoot: for 1000 it stops at 9 + 62 * 16 = 1001,
    // and the cut takes off the last byte.
    return body.left(size);
}

class UserManualTest : public ::testing::Test {
protected:
    void SetUp() override {
        I18n::Language().Set(I18n::Languages::English);
        root.resize(800, 600);
        Libraries::WebView::Platform p;
        p.DataFolder = folder.Data();
        p.Root = &root;
        p.CreateView = [this](QWidget* parent) {
            auto view = std::make_unique<report_test::FakePageView>(parent);
            ++views;
            return view;
        };
        p.LoadPage = Report::LoadPageResource;
        host = std::make_unique<WebApp>(std::move(p));
        // One address ends in a slash and the other does not; the tests expect both to be joined
        // with the file name by exactly one slash.
        Start({server.Base() + "/first/", server.Base() + "/second"});
        statusSub = UserManual::StatusChanged().Subscribe([this](Status s) { statuses.push_back(s); });
        progressSub = UserManual::ProgressChanged().Subscribe([this](float p) { progress.push_back(p); });
    }
    void TearDown() override {
        // Both callbacks capture the fixture, so they are removed before its vectors are
        // destroyed.
        statusSub();
        progressSub();
        UserManual::Install({});
    }
    void Start(std::vector<std::string> urls) {
        // Version 1.4.2 goes with a file named english-1.4.pdf: the last part of the version is
        // not in the name. Calling Start again in a test acts as a new start of the app, and the
        // subscriptions made in SetUp keep reporting after it.
        UserManual::Install({folder.Data(), std::move(urls), "1.4.2",
                             std::shared_ptr<platform::download::HttpDownloader>(platform::download::CreateNetworkDownloader())});
    }
    // Runs Qt's event loop (the server and the client in this process) and every 5 ms of it one
    // frame of the frame loop; the thread blocks in the event loop, it does not sleep.
    // A longer frame lets the frame clock run ahead of the network (time limits).
    template <class Pred>
    bool Pump(Pred pred, int maxMs = 10000, int64_t frameMs = platform::FakeClock::FRAME_MS) {
        // A condition that already holds returns at once, without moving the frame clock.
        if (pred()) return true;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // With frameMs at 1000, twenty turns of 5 ms move the frame clock by 20 seconds in
            // about a tenth of a second of real time.
            clock.Tick(frameMs);
            if (pred()) loop.quit();
        });
        poll.start(5);
        // maxMs is real time, not frame time. When it runs out the condition is asked once more,
        // and its answer is the result.
        QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
        loop.exec();
        return pred();
    }
    std::filesystem::path Manual(const char* name = "english-1.4.pdf") const { return folder.Data() / "user-manual" / name; }
    bool AnyTemp() const {
        // The iterator throws when the folder does not exist, so call this only after something
        // has created user-manual.
        for (const auto& e : std::filesystem::directory_iterator(folder.Data() / "user-manual")) {
            if (e.path().extension() == ".tmp") return true;
        }
        return false;
    }

    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    report_test::LocalHttpServer server;
    QWidget root;
    // Declared after folder and root, so it is destroyed before the widget and the folder it was
    // given.
    std::unique_ptr<WebApp> host;
    int views = 0;
    std::vector<Status> statuses;
    std::vector<float> progress;
    platform::Unsubscribe statusSub, progressSub;
};

TEST_F(UserManualTest, DownloadsWithProgressThenUsesTheCache) {
    const QByteArray body = Pdf(256 * 1024);
    server.Set("/first/english-1.4.pdf", {200, body, false, 150});
    UserManual::Initialize();
    EXPECT_TRUE(std::filesystem::exists(folder.Data() / "webapp-manual.html"));
    ASSERT_TRUE(Pump([] { return UserManual::Status() != Status::Downloading; }));
    EXPECT_EQ(UserManual::Status(), Status::Downloaded);
    EXPECT_EQ(UserManual::DownloadProgress(), 1.0f);
    // Three values at least: the 0 at the start, something in between, and the 1 at the end.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](float p) { return p > 0.0f && p < 1.0f; }));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    std::ifstream in(Manual(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, body.toStdString());
    EXPECT_FALSE(AnyTemp());
    EXPECT_EQ(server.Hits("/first/english-1.4.pdf"), 1);

    // The next start finds it.
    Start({server.Base() + "/first"});
    // Forgets the first run, so the comparison below shows that a cached file goes straight to
    // Downloaded without passing through Downloading.
    statuses.clear();
    UserManual::Initialize();
    EXPECT_EQ(UserManual::Status(), Status::Downloaded);
    EXPECT_EQ(statuses, std::vector<Status>{Status::Downloaded});
    auto show = UserManual::Show();
    ASSERT_TRUE(Pump([&] { return show.IsCompleted(); }));
    // Still the one request of the first run: neither the second start nor Show fetched the file
    // again.
    EXPECT_EQ(server.TotalHits(), 1);
    ASSERT_NE(host->View(), nullptr);
    auto* view = static_cast<report_test::FakePageView*>(host->View());
    EXPECT_EQ(view->Policy.PageFile, folder.Data() / "webapp-manual.html");
    // The page opened is the HTML one; the name of the PDF reaches it as the fragment.
    EXPECT_EQ(view->Fragment, "english-1.4.pdf");
}

TEST_F(UserManualTest, AFailedDownloadLeavesNoPartialFile) {
    server.Set("/first/english-1.4.pdf", {200, Pdf(64 * 1024), true});
    // The second address answers 404.
    UserManual::Initialize();
    ASSERT_TRUE(Pump([] { return UserManual::Status() != Status::Downloading; }));
    EXPECT_EQ(UserManual::Status(), Status::Failed);
    EXPECT_EQ(UserManual::DownloadProgress(), 0.0f);
    EXPECT_EQ(server.Hits("/first/english-1.4.pdf"), 1);
    // One hit on each address: a failure at the first leads on to the second, and neither is asked
    // twice in one attempt.
    EXPECT_EQ(server.Hits("/second/english-1.4.pdf"), 1);
    EXPECT_FALSE(std::filesystem::exists(Manual()));
    EXPECT_FALSE(AnyTemp());

    // A scene start does not retry a failed file; the button does.
    UserManual::Initialize();
    // The condition never holds, so this waits the full 200 ms to give an unwanted request time to
    // reach the server.
    Pump([] { return false; }, 200);
    EXPECT_EQ(server.TotalHits(), 2);
    // Only the second address gets a good answer now, so the retry has to get past the first one
    // again.
    server.Set("/second/english-1.4.pdf", {200, Pdf(1000), false});
    auto retry = UserManual::StartDownloadIfNeeded(true);
    ASSERT_TRUE(Pump([&] { return retry.IsCompleted(); }));
    EXPECT_TRUE(retry.Result());
    EXPECT_TRUE(std::filesystem::exists(Manual()));
}

TEST_F(UserManualTest, AnAnswerThatIsNotAPdfIsNotCached) {
    // The status code is 200, so only a look at the content can reject this answer. The second
    // address has no route and cannot rescue the download.
    server.Set("/first/english-1.4.pdf", {200, "<html>maintenance</html>", false});
    auto task = UserManual::StartDownloadIfNeeded(true);
    ASSERT_TRUE(Pump([&] { return task.IsCompleted(); }));
    EXPECT_FALSE(task.Result());
    EXPECT_EQ(UserManual::Status(), Status::Failed);
    EXPECT_FALSE(std::filesystem::exists(Manual()));
    EXPECT_FALSE(AnyTemp());
}

TEST_F(UserManualTest, RequestsDuringOneDownloadShareIt) {
    server.Set("/first/english-1.4.pdf", {200, Pdf(128 * 1024), false});
    // An empty file of the same name counts as missing.
    std::filesystem::create_directories(Manual().parent_path());
    std::ofstream(Manual()).close();
    // An older version in the same language must be gone after the download, while the current
    // manual of another language must stay.
    std::ofstream(Manual("english-1.3.pdf")) << "%PDF-old";
    std::ofstream(Manual("russian-1.4.pdf")) << "%PDF-ru";
    auto first = UserManual::StartDownloadIfNeeded(true);
    // Called before any pumping, while the first download is still running; both tasks must
    // succeed on a single request.
    auto second = UserManual::StartDownloadIfNeeded(true);
    ASSERT_TRUE(Pump([&] { return first.IsCompleted() && second.IsCompleted(); }));
    EXPECT_TRUE(first.Result());
    EXPECT_TRUE(second.Result());
    EXPECT_EQ(server.TotalHits(), 1);
    EXPECT_GT(std::filesystem::file_size(Manual()), 0u);
    EXPECT_FALSE(std::filesystem::exists(Manual("english-1.3.pdf")));
    EXPECT_TRUE(std::filesystem::exists(Manual("russian-1.4.pdf")));
}

// A server that takes the request and never answers, one that trickles a byte at a time, and one
// whose body is over the cap: each download ends as failed within its bound of the frame clock,
// with nothing left behind, and the button shows the failure.
TEST_F(UserManualTest, AServerThatStallsTricklesOrSendsTooMuchEndsTheDownloadAsFailed) {
    struct Case {
        const char* name;
        report_test::LocalHttpServer::Route route;
        int64_t maxBytes;
        // The frame time by which it must have ended, and before which it must not (0: none).
        int64_t endsBy, notBefore;
        // The frame clock runs ahead of the network by this much per turn of Qt's event loop.
        int64_t frameMs;
    };
    report_test::LocalHttpServer::Route silent;
    silent.Silent = true;
    report_test::LocalHttpServer::Route trickle{200, Pdf(100000), false, 20};
    trickle.Trickle = true;
    report_test::LocalHttpServer::Route endless{200, Pdf(256 * 1024), false, 0};
    endless.AnnouncedLength = -2;
    report_test::LocalHttpServer::Route announced{200, Pdf(1000), false, 0};
    // Announces 2147483648 bytes over a body of only 1000, so the announced size alone has to end
    // the download. The LL keeps the shift in 64 bits, as an int could not hold the result.
    announced.AnnouncedLength = 1LL << 31;
    // The caps end it before any time limit could.
    const Case cases[] = {
        {"never answers", silent, UserManual::MAX_MANUAL_BYTES, UserManual::DOWNLOAD_STALL_TIMEOUT_MS + 2000,
         UserManual::DOWNLOAD_STALL_TIMEOUT_MS, 1000},
        {"a byte now and then", trickle, UserManual::MAX_MANUAL_BYTES, UserManual::DOWNLOAD_TIMEOUT_MS + 1000,
         UserManual::DOWNLOAD_TIMEOUT_MS, 500},
        {"a body past the cap", endless, 64 * 1024, UserManual::DOWNLOAD_STALL_TIMEOUT_MS - 1000, 0,
         platform::FakeClock::FRAME_MS},
        {"an announced size past the cap", announced, UserManual::MAX_MANUAL_BYTES,
         UserManual::DOWNLOAD_STALL_TIMEOUT_MS - 1000, 0, platform::FakeClock::FRAME_MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set("/first/english-1.4.pdf", c.route);
        // A single address, so the time bounds measure one request and no fallback. Installing
        // anew for each case also brings in that case's cap.
        UserManual::Config config{folder.Data(), {server.Base() + "/first"}, "1.4.2",
                                  std::shared_ptr<platform::download::HttpDownloader>(platform::download::CreateNetworkDownloader())};
        // For the body past the cap this is 65536 bytes against the 262144 the route holds.
        config.Limits.MaxBytes = c.maxBytes;
        UserManual::Install(std::move(config));
        platform::ui::Panel panel;
        auto* button = new UserManual::Btn("home__manual-btn", false, false);
        panel.Add(button);
        const int64_t started = clock.NowMs();
        auto task = UserManual::StartDownloadIfNeeded(true);
        ASSERT_TRUE(Pump([&] { return task.IsCompleted(); }, 20000, c.frameMs)) << "the download never ended";
        EXPECT_FALSE(task.Result());
        // Both times are frame time. The slack is two frames in the timed cases: 2000 ms at 1000
        // per frame, and 1000 ms at 500 per frame.
        EXPECT_LE(clock.NowMs() - started, c.endsBy);
        // A limit that fired too early would also end as Failed, so the lower bound is what tells
        // the two apart. It is 0 for the cap cases, where it always holds.
        EXPECT_GE(clock.NowMs() - started, c.notBefore);
        EXPECT_EQ(UserManual::Status(), Status::Failed);
        EXPECT_EQ(UserManual::DownloadProgress(), 0.0f);
        EXPECT_FALSE(std::filesystem::exists(Manual()));
        EXPECT_FALSE(AnyTemp());
        EXPECT_EQ(button->WarningIcon()->Style().Opacity().value_or(-1.0f), 1.0f) << "the button shows the failure";
    }
}

// A downloader that breaks in a way nobody planned for.
class BrokenDownloader : public platform::download::HttpDownloader {
public:
    platform::Task<platform::download::DownloadResult> Download(const std::string&, const std::filesystem::path& file,
                                                                std::function<void(double)> progress,
                                                                platform::CancellationToken,
                                                                platform::download::DownloadLimits) override {
        // Leaves a partial file and a progress of one half behind, so the test can see that both
        // are cleared after the error.
        std::ofstream(file) << "%PDF-part";
        progress(0.5);
        // Waiting a frame makes the error arise in a later tick, when the call that started the
        // download has already returned.
        co_await platform::NextFrame();
        throw std::runtime_error("disk on fire");
    }
};

TEST_F(UserManualTest, AnUnexpectedErrorEndsTheDownloadAsFailed) {
    // BrokenDownloader ignores the address, so nothing is contacted.
    UserManual::Install({folder.Data(), {"http://127.0.0.1:1/first"}, "1.4.2", std::make_shared<BrokenDownloader>()});
    auto task = UserManual::StartDownloadIfNeeded(true);
    ASSERT_TRUE(Pump([&] { return task.IsCompleted(); }, 2000));
    EXPECT_FALSE(task.IsFaulted()) << "the error stays inside the download";
    EXPECT_EQ(UserManual::Status(), Status::Failed);
    EXPECT_EQ(UserManual::DownloadProgress(), 0.0f);
    ASSERT_FALSE(progress.empty());
    // The return to 0 must also be reported as an event, or a listener would stay at the 0.5 sent
    // before the error.
    EXPECT_EQ(progress.back(), 0.0f);
    EXPECT_FALSE(AnyTemp());
}

TEST_F(UserManualTest, WithoutAHostInitializeDoesNothing) {
    host.reset();
    server.Set("/first/english-1.4.pdf", {200, Pdf(1000), false});
    UserManual::Initialize();
    Pump([] { return false; }, 200);
    EXPECT_EQ(server.TotalHits(), 0);
    // Downloading is also the status before anything has started, so the request count above is
    // what proves that nothing ran.
    EXPECT_EQ(UserManual::Status(), Status::Downloading);
}

}  // namespace
