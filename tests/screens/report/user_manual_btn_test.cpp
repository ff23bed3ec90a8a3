// The manual button's face for each download state, and its subscription while on a panel.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "fake_page_view.h"
#include "local_http_server.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "screens/report/report_host.h"
#include "screens/report/user_manual_btn.h"
#include "screens/report/web_app.h"

namespace {

using Status = UserManual::StatusType;
using platform::ui::Length;
using platform::ui::StyleProp;

// Checks the button twice: first alone, with states and progress applied by hand, then on a panel
// while a real download fails and is retried. Results are read from the inline styles the button
// sets on its loader and icons, so nothing is drawn. The second test drives the frame clock from
// Qt's event loop, since the download needs both to move forward.
float InlineOpacity(platform::ui::Element* e) { return e->Style().Opacity().value_or(-1.0f); }
// A width that was never set reads as -1, which matches no expected percentage, so a missing style
// cannot pass for an empty bar.
float FillPercent(UserManual::Btn& b) { return b.LoaderFilling()->Style().Width().value_or(Length::Px(-1)).Value; }

TEST(UserManualBtn, ShowsEachState) {
    UserManual::Install({});
    UserManual::Btn button;
    struct Case {
        Status status;
        float fillOpacity, warning, noInternet;
        bool scaled;
    };
    // Downloading comes again after Failed to show that the warning, the no-internet icon and the
    // scale are all taken back.
    for (const Case& c : std::vector<Case>{{Status::Downloading, 1, 0, 0, false},
                                           {Status::Downloaded, 0, 0, 0, false},
                                           {Status::Failed, 0, 1, 1, true},
                                           {Status::Downloading, 1, 0, 0, false}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // Half full before each status, so a reset can be told from a fill left alone: 50 becomes
        // 0 for Downloading and stays 50 otherwise.
        button.ApplyProgress(0.5f);
        button.ApplyStatus(c.status);
        EXPECT_EQ(InlineOpacity(button.LoaderFilling()), c.fillOpacity);
        EXPECT_EQ(InlineOpacity(button.WarningIcon()), c.warning);
        EXPECT_EQ(InlineOpacity(button.NoInternetIcon()), c.noInternet);
        EXPECT_EQ(button.WarningIcon()->Style().Has(StyleProp::Scale), c.scaled);
        // Downloading starts the fill from nothing; the other states leave it.
        EXPECT_EQ(FillPercent(button), c.status == Status::Downloading ? 0.0f : 50.0f);
    }
    button.ApplyProgress(0.25f);
    EXPECT_EQ(FillPercent(button), 25.0f);
    // Progress above 1 is clamped: 7.0 gives 100, not 700.
    button.ApplyProgress(7.0f);
    EXPECT_EQ(FillPercent(button), 100.0f);
    EXPECT_TRUE(button.ClassListContains("user-manual-button"));
    EXPECT_TRUE(button.ChildAt(0)->ClassListContains("loader")) << "the loader is the first child";
}

TEST(UserManualBtn, FollowsTheDownloadWhileOnAPanel) {
    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    // With Turkish chosen the download asks for the Russian manual, which is why the route set
    // later is russian-2.0.pdf.
    Internationalization::I18n::Language().Set(Internationalization::I18n::Languages::Turkish);
    report_test::LocalHttpServer server;
    QWidget root;
    Libraries::WebView::Platform p;
    p.DataFolder = folder.Data();
    p.Root = &root;
    p.CreateView = [](QWidget* parent) { return std::make_unique<report_test::FakePageView>(parent); };
    p.LoadPage = Report::LoadPageResource;
    WebApp host(std::move(p));
    UserManual::Install({folder.Data(), {server.Base()}, "2.0",
                         std::shared_ptr<platform::download::HttpDownloader>(platform::download::CreateNetworkDownloader())});
    // Qt's event loop runs the server and the client; every 5 ms of it the frame loop ticks once.
    const auto pump = [&clock](const platform::Task<bool>& t) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            clock.Tick();
            if (t.IsCompleted()) loop.quit();
        });
        poll.start(5);
        // Bounds the wait to 10 seconds of real time; a task that never ends makes pump return
        // false and fails the assertion instead of hanging the run.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return t.IsCompleted();
    };
    auto task = UserManual::StartDownloadIfNeeded(true);
    // No route has been set on the server yet, so this first attempt has nothing to fetch.
    ASSERT_TRUE(pump(task));
    ASSERT_EQ(UserManual::Status(), Status::Failed);

    // Made while the download has failed: the warning shows as soon as it is on a panel.
    platform::ui::Panel panel;
    auto* button = new UserManual::Btn("home__manual-btn", false, false);
    EXPECT_FALSE(button->Subscribed());
    panel.Add(button);
    EXPECT_TRUE(button->Subscribed());
    EXPECT_EQ(InlineOpacity(button->WarningIcon()), 1.0f);
    EXPECT_EQ(InlineOpacity(button->NoInternetIcon()), 1.0f);
    EXPECT_TRUE(button->ClassListContains("home__manual-btn"));

    // A new download shows through the events; off the panel the button no longer listens.
    server.Set("/russian-2.0.pdf", {200, QByteArray("%PDF-1.4 body"), false, 0});
    // The two checks that follow run before any pumping, so the change to Downloading must reach
    // the button inside this call.
    auto retry = UserManual::StartDownloadIfNeeded(true);
    EXPECT_EQ(InlineOpacity(button->WarningIcon()), 0.0f);
    EXPECT_EQ(InlineOpacity(button->LoaderFilling()), 1.0f);
    // Taken off the panel while the retry is still running: the download must finish without the
    // button, which the test deletes itself.
    panel.Remove(button);
    EXPECT_FALSE(button->Subscribed());
    delete button;
    ASSERT_TRUE(pump(retry));
    EXPECT_TRUE(retry.Result());
    UserManual::Install({});
}

}  // namespace
