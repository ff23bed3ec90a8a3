// The page host with a page view played by the test: what it writes, shows, calls and accepts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/storage/scoped_data_folder.h"
#include "fake_page_view.h"
#include "platform/core/fake_clock.h"
#include "screens/report/report_host.h"
#include "screens/report/export_dialog.h"
#include "screens/report/web_app.h"

namespace {

using report_test::FakePageView;

// Binary mode keeps the bytes exact for comparing pages. A file that cannot be opened reads as an
// empty string instead of throwing, so a caller that needs to tell missing from empty checks for
// existence first.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// SetUp constructs the host but leaves Initialize to the tests, because some check what happens
// before it or when it fails. The callbacks record into the fixture's fields, and the clock moves
// when a test advances it.
class PageHost : public ::testing::Test {
protected:
    void SetUp() override {
        root.resize(800, 600);
        host = std::make_unique<WebApp>(MakePlatform());
    }

    // Kept apart from SetUp so that a test can replace one callback and build a second host on the
    // same folder and root.
    Libraries::WebView::Platform MakePlatform() {
        Libraries::WebView::Platform p;
        p.DataFolder = folder.Data();
        p.Root = &root;
        p.CreateView = [this](QWidget* parent) {
            auto view = std::make_unique<FakePageView>(parent);
            last = view.get();
            ++created;
            return view;
        };
        p.LoadPage = Report::LoadPageResource;
        p.Export = [this](const std::filesystem::path& f) -> std::optional<std::filesystem::path> {
            // Recorded before the throw, so an export that fails still shows up as asked for.
            exported.push_back(f);
            if (exportFails) throw std::runtime_error("could not copy to /nowhere");
            return exportTo;
        };
        p.ReleaseMemory = [this] { ++released; };
        return p;
    }

    // The cast is unchecked: it holds because the fixture's host gets its views from the
    // CreateView above. With no page open the result is null.
    FakePageView* View() const { return static_cast<FakePageView*>(host->View()); }

    // Members are destroyed in reverse order, so the host goes before the root widget, the folder
    // and the clock it was given. The fake view deletes its own widget; if root went first it
    // would delete that widget as its child, and the view would then delete it a second time.
    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    QWidget root;
    std::unique_ptr<WebApp> host;
    FakePageView* last = nullptr;
    int created = 0;
    std::vector<std::filesystem::path> exported;
    // Where the user puts the copy (none: the dialog cancelled).
    std::optional<std::filesystem::path> exportTo;
    // Takes precedence over exportTo, as the Export callback throws before it looks at the
    // destination.
    bool exportFails = false;
    int released = 0;
};

TEST_F(PageHost, WritesItsPageAndCallsInitAfterEveryLoad) {
    host->Initialize();
    const auto page = folder.Data() / "webapp.html";
    ASSERT_TRUE(std::filesystem::exists(page));
    EXPECT_EQ(ReadFile(page), *Report::LoadPageResource("webapp"));
    EXPECT_NE(ReadFile(page).find("window.init"), std::string::npos);

    host->ShowLocal(std::string("line\nbreak `${x}` \"q\""));
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->Policy.PageFile, page);
    EXPECT_EQ(View()->Policy.Files, (std::vector<std::filesystem::path>{folder.Data() / "setup.jpg",
                                                                        folder.Data() / "horizontal-result.jpg",
                                                                        folder.Data() / "vertical-result.jpg"}));
    // Init waits for the load to finish; before that there is no page to receive it. The second
    // completion below stands for a reload, which must get the same data again.
    EXPECT_TRUE(View()->Scripts.empty());
    View()->FinishLoad(true);
    View()->FinishLoad(true);
    ASSERT_EQ(View()->Scripts.size(), 2u);
    EXPECT_EQ(View()->Scripts[0], R"(init("line\u000abreak \u0060\u0024{x}\u0060 \u0022q\u0022"))");
    EXPECT_EQ(View()->Scripts[1], View()->Scripts[0]);

    // Hidden for the first 100 ms, then slides up from the bottom edge in 0.55 s.
    QWidget* w = View()->Widget();
    // 80 ms is still inside the 100 ms delay. The next 48 make 128, so the slide has begun but is
    // far from done and y is above 0; 600 more exceed its 550 ms.
    clock.Advance(80);
    // The root is never shown here, so isVisible would be false throughout. isVisibleTo asks
    // whether the widget would show if the root did.
    EXPECT_FALSE(w->isVisibleTo(&root));
    clock.Advance(48);
    EXPECT_TRUE(w->isVisibleTo(&root));
    EXPECT_GT(w->y(), 0);
    EXPECT_EQ(w->size(), root.size());
    clock.Advance(600);
    EXPECT_EQ(w->y(), 0);
}

TEST_F(PageHost, OnePageAtATime) {
    host->Initialize();
    host->ShowLocal(std::string("{}"));
    host->ShowReport();
    host->ShowLocal("webapp-manual.html", false, std::string("english-1.0.pdf"));
    // The first request wins: the two that follow while its page is open create no view and leave
    // its policy alone.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(View()->Policy.PageFile, folder.Data() / "webapp.html");

    View()->PagePosts(R"({"path":"close"})");
    // Closing is gradual: the host keeps the view while it slides out and drops it when the slide
    // ends, after which a new request is accepted.
    EXPECT_TRUE(host->IsHiding());
    clock.Advance(Libraries::WebView::SLIDE_MS + 32);
    EXPECT_EQ(host->View(), nullptr);

    host->ShowLocal("webapp-manual.html", false, std::string("english-1.0.pdf"));
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(View()->Fragment, "english-1.0.pdf");
    // The document name becomes the page's fragment, and the same name under user-manual is the
    // one file the policy lists.
    EXPECT_EQ(View()->Policy.Files, std::vector<std::filesystem::path>{folder.Data() / "user-manual/english-1.0.pdf"});
    View()->FinishLoad(true);
    EXPECT_TRUE(View()->Scripts.empty()) << "no init without data";
}

// The freed memory goes back once per page left, after the engine has had its time to end the
// page, and not while another page is shown or the host is gone.
TEST_F(PageHost, GivesTheMemoryBackOnceAfterThePageIsGone) {
    using Libraries::WebView;
    host->Initialize();
    // A fatal assertion in a lambda returns from the lambda alone, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto leave = [this] {
        host->Hide();
        clock.Advance(WebView::SLIDE_MS + 16);
        ASSERT_EQ(host->View(), nullptr);
    };
    host->ShowReport();
    clock.Advance(WebView::SHOW_DELAY_MS + WebView::SLIDE_MS + 10000);
    EXPECT_EQ(released, 0) << "not while the page is shown";
    ASSERT_NO_FATAL_FAILURE(leave());
    // leave() runs the clock 16 ms past the slide, so at this point at least 16 ms of the delay
    // remain, and the next 32 ms use them up.
    clock.Advance(WebView::RELEASE_DELAY_MS - 32);
    EXPECT_EQ(released, 0) << "the engine is still ending the page";
    clock.Advance(32);
    EXPECT_EQ(released, 1);
    clock.Advance(10000);
    EXPECT_EQ(released, 1);

    // A page shown again before then holds the memory: nothing is given back until it is left.
    host->ShowReport();
    ASSERT_NO_FATAL_FAILURE(leave());
    // Opened during the wait, this page cancels the pending release. The count stays at 1 past the
    // full delay and then reaches 2, not 3: the cancelled release is not made up later.
    host->ShowLocal("webapp-manual.html", false, std::string("english-1.0.pdf"));
    clock.Advance(WebView::RELEASE_DELAY_MS + 1000);
    EXPECT_EQ(released, 1);
    ASSERT_NO_FATAL_FAILURE(leave());
    clock.Advance(WebView::RELEASE_DELAY_MS);
    EXPECT_EQ(released, 2);

    // The host gone while it waits.
    host->ShowReport();
    ASSERT_NO_FATAL_FAILURE(leave());
    // The clock and the counter outlive the host, so a callback left behind would still fire and
    // raise the count to 3.
    host.reset();
    clock.Advance(WebView::RELEASE_DELAY_MS + 1000);
    EXPECT_EQ(released, 2);
}

TEST_F(PageHost, NoScriptIntoAPageThatIsNotTheOwnOne) {
    host->Initialize();
    host->ShowLocal(std::string("{}"));
    View()->OwnPage = false;
    // The fake reports a failed load while the page is not the own one, so no init follows.
    View()->FinishLoad(true);
    host->Send("msg", "data");
    EXPECT_TRUE(View()->Scripts.empty());
    View()->OwnPage = true;
    host->Send("it's", "`${1}`");
    // One script, not two: the message sent while a foreign page was shown was dropped, not queued
    // for later.
    ASSERT_EQ(View()->Scripts.size(), 1u);
    EXPECT_EQ(View()->Scripts[0], R"(emitAppMessage("it's", "\u0060\u0024{1}\u0060"))");
}

TEST_F(PageHost, ExportsAStreamedFileIntoTheExportFolder) {
    host->Initialize();
    host->ShowReport();
    // The size matches the number of data messages, two here, and not the nine characters of the
    // finished file. The directory part of the name is discarded, so the file lands in the export
    // folder as r.html.
    View()->PagePosts(R"({"path":"stream-file","args":{"start":"1","size":"2","filename":"../../r.html"}})");
    View()->PagePosts(R"({"path":"stream-file","args":{"data":"PGI+"}})");
    View()->PagePosts(R"({"path":"stream-file","args":{"data":"aGk8L2I+"}})");
    View()->PagePosts(R"({"path":"stream-file","args":{"done":"1"}})");
    const auto file = folder.Data() / "export" / "r.html";
    EXPECT_EQ(ReadFile(file), "<b>hi</b>");
    EXPECT_TRUE(exported.empty()) << "the dialog opens from the frame loop";
    // The file is complete as soon as "done" is posted; the Export callback waits for the next
    // tick.
    clock.Tick();
    EXPECT_EQ(exported, std::vector<std::filesystem::path>{file});
}

// The report sent under an ordinary job name: a name the file systems refuse is mended, the file
// saved and offered, and the page told where it went, or why not.
TEST_F(PageHost, OrdinaryJobNamesAreSavedAndThePageIsToldTheOutcome) {
    host->Initialize();
    host->ShowReport();
    // Old scripts are cleared so that told() finds this transfer's outcome. The start message is
    // built with the JSON library because a name such as Pump "A".html needs its quotes escaped.
    const auto send = [this](const std::string& name) {
        View()->Scripts.clear();
        nlohmann::ordered_json start = {{"path", "stream-file"}, {"args", {{"start", "1"}, {"size", "1"}, {"filename", name}}}};
        View()->PagePosts(start.dump());
        View()->PagePosts(R"({"path":"stream-file","args":{"data":"PGI+aGk8L2I+"}})");
        View()->PagePosts(R"({"path":"stream-file","args":{"done":"1"}})");
        clock.Tick();
    };
    const auto told = [this]() -> std::optional<nlohmann::ordered_json> {
        const std::string head = "emitAppMessage(\"stream-file-result\", ";
        for (const auto& script : View()->Scripts) {
            // Other scripts, such as init, may come before the result.
            if (script.rfind(head, 0) != 0) continue;
            // The payload is a script string holding the JSON text.
            const auto literal = script.substr(head.size(), script.size() - head.size() - 1);
            // Parsed twice: the literal first gives the JSON text, and that text gives the object.
            // The 1 subtracted above removes the call's closing parenthesis.
            return nlohmann::ordered_json::parse(nlohmann::ordered_json::parse(literal).get<std::string>());
        }
        return std::nullopt;
    };
    struct Case {
        std::string name, saved;
    };
    // Refused characters become underscores one for one. The last name has 196 + 5 = 201
    // characters and is cut to 200 by shortening the stem, so the extension survives.
    const Case cases[] = {{"Pump 3 12:30.html", "Pump 3 12_30.html"},
                          {"Is it aligned?.html", "Is it aligned_.html"},
                          {"Pump \"A\".html", "Pump _A_.html"},
                          {std::string(196, 'n') + ".html", std::string(195, 'n') + ".html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exported.clear();
        send(c.name);
        const auto file = folder.Data() / "export" / c.saved;
        EXPECT_EQ(ReadFile(file), "<b>hi</b>");
        EXPECT_EQ(exported, std::vector<std::filesystem::path>{file}) << "the save dialog is offered";
        const auto result = told();
        ASSERT_TRUE(result) << "the page is told";
        EXPECT_EQ((*result)["saved"], true);
        EXPECT_EQ((*result)["path"], file.string()) << "cancelled: it stays where the app saved it";
    }
    // Where the user put the copy; a copy that failed; a name the app keeps for itself.
    exportTo = std::filesystem::path("/home/user/Documents/Pump.html");
    send("Pump.html");
    ASSERT_TRUE(told());
    EXPECT_EQ((*told())["path"], "/home/user/Documents/Pump.html");
    // exportTo is still set, but the callback throws first. The host has to turn the exception
    // into a message for the page instead of letting it out of the tick.
    exportFails = true;
    send("Pump.html");
    ASSERT_TRUE(told());
    EXPECT_EQ((*told())["saved"], false);
    EXPECT_NE((*told())["reason"].get<std::string>().find("could not copy"), std::string::npos);
    exportFails = false;
    // The earlier sends left entries here; the check below needs an empty list to show that a
    // refused name never reaches the dialog.
    exported.clear();
    send("webapp.html");
    ASSERT_TRUE(told());
    EXPECT_EQ((*told())["saved"], false);
    EXPECT_FALSE((*told())["reason"].get<std::string>().empty()) << "why not";
    EXPECT_TRUE(exported.empty());
}

// The save dialog opens in the documents folder, made when the user has none yet: a folder that
// does not exist would have it open in the app's working folder.
TEST(ExportDialog, StartsInTheDocumentsFolder) {
    Libraries::ScopedDataFolder home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.Data().string()));
    // On Linux, Qt's standard paths read user-dirs.dirs from this folder. Without the redirection,
    // the settings of whoever runs the test could point Documents elsewhere.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.Data() / ".config").string()));
    const auto start = Report::ExportStartFolder();
    qputenv("HOME", oldHome);
    // An unset variable reads as empty, so it is unset again rather than left defined with an
    // empty value.
    if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(start, home.Data() / "Documents");
    EXPECT_TRUE(std::filesystem::is_directory(start));
    EXPECT_NE(start, std::filesystem::current_path());
}

TEST_F(PageHost, HostileMessagesChangeNothing) {
    host->Initialize();
    host->ShowReport();
    const std::string page = ReadFile(folder.Data() / "webapp.html");
    // In turn: text that is not JSON, JSON cut short, a path that is not a string, args that are
    // not an object, a reserved file name, a size not in plain digits, data and done without an
    // accepted start, and an unknown path. They go to one host in this order, so the data also
    // shows that the refused starts opened no transfer.
    for (const char* text : {"close", "{\"path\":\"close\"", R"({"path":["close"]})", R"({"path":"close","args":"x"})",
                             R"({"path":"stream-file","args":{"start":"1","size":"1","filename":"webapp.html"}})",
                             R"({"path":"stream-file","args":{"start":"1","size":"1e3","filename":"a"}})",
                             R"({"path":"stream-file","args":{"data":"QUJD"}})",
                             R"({"path":"stream-file","args":{"done":"1"}})", R"({"path":"navigate","args":{"to":"x"}})"}) {
        View()->PagePosts(text);
    }
    EXPECT_FALSE(host->IsHiding());
    EXPECT_FALSE(host->Stream().IsReceiving());
    EXPECT_FALSE(std::filesystem::exists(folder.Data() / "export"));
    EXPECT_EQ(ReadFile(folder.Data() / "webapp.html"), page);
}

TEST_F(PageHost, APageThatCannotBeWrittenKeepsThePreviousOneWholeAndLeavesNoTemporary) {
    host->Initialize();
    const auto page = folder.Data() / "webapp.html";
    const std::string before = ReadFile(page);
    {
        // The scope ends the simulated full disk before the files are read and listed below.
        Libraries::ScopedWriteFault full(ENOSPC);
        EXPECT_THROW(host->WriteWebAppToPersistentDataPath(std::string("{}")), std::exception);
    }
    EXPECT_EQ(ReadFile(page), before);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Data())) {
        // Compares the file name alone, since the folder's own path may well contain "tmp".
        EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(Libraries::SaveSystem::SavingFailed());
}

TEST_F(PageHost, WrittenInitialDataIsAnEscapedString) {
    host->WriteWebAppToPersistentDataPath(std::string("`${alert(1)}`</script><script>x()"));
    const std::string text = ReadFile(folder.Data() / "webapp.html");
    // The tail runs to the end of the file, so the comparison also shows that nothing follows the
    // script. If the marker is missing, substr throws and the test fails.
    const std::string tail = text.substr(text.rfind("<script>var INITIAL_DATA"));
    // Angle brackets are escaped too, because a literal closing script tag in the data would end
    // the element early. The x delimiter is needed as the text itself contains a parenthesis
    // followed by a quote.
    EXPECT_EQ(tail, R"x(<script>var INITIAL_DATA = "\u0060\u0024{alert(1)}\u0060\u003c/script\u003e\u003cscript\u003ex()";</script>)x");
}

TEST_F(PageHost, AMissingPageResourceLeavesNothingToShow) {
    auto p = MakePlatform();
    p.LoadPage = [](const std::string&) { return std::nullopt; };
    WebApp orphan(std::move(p));
    // The host object survives the failed Initialize, and a later request to show the report must
    // be harmless, with no path and no view.
    EXPECT_THROW(orphan.Initialize(), std::runtime_error);
    EXPECT_FALSE(orphan.WebApplicationPath());
    orphan.ShowReport();
    EXPECT_EQ(orphan.View(), nullptr);
}

// The web engine is loaded with the first page; when it cannot be, there is no view to show the
// page in: nothing is shown, and the next request tries again.
TEST_F(PageHost, NoViewToShowThePageInLeavesNothingShown) {
    auto p = MakePlatform();
    int attempts = 0;
    p.CreateView = [&attempts](QWidget*) {
        // Counts the requests that get as far as asking for a view; two in the end show that the
        // first failure is not remembered.
        ++attempts;
        return std::unique_ptr<platform::web::PageView>();
    };
    WebApp noEngine(std::move(p));
    noEngine.Initialize();
    noEngine.ShowReport();
    EXPECT_EQ(noEngine.View(), nullptr);
    EXPECT_FALSE(noEngine.IsHiding());
    clock.Advance(Libraries::WebView::SLIDE_MS + 32);
    noEngine.ShowLocal("webapp-manual.html", false, std::string("english-1.0.pdf"));
    EXPECT_EQ(noEngine.View(), nullptr);
    EXPECT_EQ(attempts, 2);
    // Nothing made for the failed page, such as a container for the view, may stay behind in the
    // root.
    EXPECT_TRUE(root.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(PageHost, TheSharedReportButtonIsOneElement) {
    ActionButton* a = host->GetReportButton();
    EXPECT_EQ(host->GetReportButton(), a);
    // In contrast to the shared button, this one is new and belongs to the caller, hence the
    // delete.
    ActionButton* b = host->CreateReportButton();
    EXPECT_NE(b, a);
    delete b;
    EXPECT_EQ(WebApp::Instance(), host.get());
    host->Initialize();
    // The button was fetched before Initialize and still works, so the click must use the host's
    // state at that moment.
    a->InnerButton()->Clicked().Invoke();
    EXPECT_NE(host->View(), nullptr) << "the button opens the report";
}

}  // namespace
