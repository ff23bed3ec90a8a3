// The connection-lost modal: its stages, the counting of its users, the Save report rule, and the
// modal as the connection flow shows it over two emulated units (Retry brings them back, Home
// leaves for the home screen).
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "alignment/models/results_measurement.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/qt/panel.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "tests/ui/kit/screen_flow_fake.h"
#include "screens/shell/connection_modal.h"
#include "ui/kit/side_bar.h"
#include "screens/shell/side_bar_controller.h"

using namespace platform::ui;
using Stage = ConnectionModal::Stage;
using ui_test::FakeScreenFlow;
using ui_test::Text;

namespace {

const Internationalization::Localization& Texts() { return Internationalization::I18n::Current(); }

// The message container holds the icon first and the text last; this helper and the next one
// depend on that order.
QString MessageText(ConnectionModal* m) {
    return static_cast<Label*>(m->MessageContainer()->HierarchyChildren().back())->Text();
}
Element* MessageIcon(ConnectionModal* m) { return m->MessageContainer()->HierarchyChildren().front(); }

struct ConnectionModalFixture : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1024, 700);
        // The texts are installed before the modal is built, since its labels are already checked
        // right after construction.
        ui_test::InstallEnglishTexts();
        settings.Initialize();
        results.Initialize();
        ConnectionModal::AddRoot(&panel);
        modal = new ConnectionModal([this] { ++retries; }, [this] { ++homes; }, ConnectionModal::StyleResource);
    }
    void TearDown() override {
        // The QPointer is null if the modal has already been deleted, and deleting null does
        // nothing. The root is static and would otherwise still point to this test's panel in the
        // next test.
        delete modal.data();
        ConnectionModal::AddRoot(nullptr);
    }
    // Declared before the models, so the data folder exists before they are initialised and
    // outlives them.
    Libraries::ScopedDataFolder folder;
    Models::Settings settings;
    ResultsMeasurement results;
    QPointer<ConnectionModal> modal;
    int retries = 0;
    int homes = 0;
};

TEST_F(ConnectionModalFixture, StagesShowTheirIconAndTextAndEnableRetryOnlyOnceFailed) {
    EXPECT_TRUE(modal->ClassListContains(ConnectionModal::StyleModal));
    EXPECT_TRUE(modal->ClassListContains(ConnectionModal::StyleConnectionModal));
    EXPECT_EQ(modal->CurrentStage(), Stage::Connecting);
    EXPECT_EQ(MessageText(modal), Text(Texts().home.messages.Connecting));
    EXPECT_EQ(MessageIcon(modal)->Style().BackgroundImage()->Path(), ConnectionModal::ConnectingIcon);
    EXPECT_FALSE(modal->RetryButton()->isEnabled());
    EXPECT_EQ(modal->RetryButton()->Text()->Text(), Text(Texts().home.messages.RetryConnection));
    EXPECT_EQ(modal->HomeButton()->Text()->Text(), Text(Texts().common.sideBarCommon.HomeBtn));
    EXPECT_EQ(modal->ReportButton()->Text()->Text(), Text(Texts().common.sideBarCommon.SaveReportBtn));

    // The clicks need the modal in the panel. Retry is disabled while connecting and must swallow
    // its click, while Home works at this stage too.
    modal->FadeIn();
    Click(modal->RetryButton());
    Click(modal->HomeButton());
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(homes, 1);

    modal->SetStage(Stage::Failed, false);
    // Kept to compare by address: an unchanged pointer shows that the icon was not rebuilt.
    Element* failedIcon = MessageIcon(modal);
    EXPECT_EQ(failedIcon->Style().BackgroundImage()->Path(), ConnectionModal::FailedIcon);
    EXPECT_EQ(MessageText(modal), Text(Texts().home.messages.Failed));
    EXPECT_TRUE(modal->RetryButton()->isEnabled());
    modal->SetStage(Stage::Failed, false);
    EXPECT_EQ(MessageIcon(modal), failedIcon) << "the same stage again changes nothing";
    Click(modal->RetryButton());
    Click(modal->HomeButton());
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(homes, 2);

    modal->SetStage(Stage::Connecting, false);
    Element* connectingIcon = MessageIcon(modal);
    // The flag forces a rebuild even though the stage stays the same, so a different icon element
    // is expected.
    modal->SetStage(Stage::Connecting, true);
    EXPECT_NE(MessageIcon(modal), connectingIcon) << "forced: built anew";
    EXPECT_EQ(MessageIcon(modal)->Style().BackgroundImage()->Path(), ConnectionModal::ConnectingIcon);
}

// Two FadeIn calls bring the count to 2. The first FadeOut takes it to 1 and completes at once
// with false; the second reaches 0, starts the fade and gives true when the modal has left the
// panel.
TEST_F(ConnectionModalFixture, ShowingIsCountedAndOnlyTheLastUserHidesItAfter500Ms) {
    modal->FadeIn();
    modal->FadeIn();
    EXPECT_EQ(modal->Parent(), &panel);
    EXPECT_TRUE(modal->IsShowing());
    auto first = modal->FadeOut();
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_FALSE(first.Result());
    EXPECT_TRUE(modal->IsShowing());
    auto second = modal->FadeOut();
    // IsShowing turns false as the fade starts, although the modal stays in the panel until the
    // fade ends.
    EXPECT_FALSE(modal->IsShowing());
    clock.Advance(490);
    EXPECT_EQ(modal->Parent(), &panel);
    // 490 + 16 = 506 ms, the first step past the 500 ms of the fade.
    clock.Advance(16);
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_TRUE(second.Result());
    EXPECT_EQ(modal->Parent(), nullptr);

    // Without a matching FadeIn the count falls below zero; the next FadeIn shows it at once.
    auto stray = modal->FadeOut();
    EXPECT_FALSE(stray.Result());
    modal->FadeIn();
    EXPECT_TRUE(modal->IsShowing());
}

TEST_F(ConnectionModalFixture, AUserWhoComesBackDuringTheFadeKeepsItOnScreen) {
    modal->FadeIn();
    auto fade = modal->FadeOut();
    clock.Advance(200);
    modal->FadeIn();
    // 200 + 400 = 600 ms, well past the end of the fade. The earlier FadeOut still completes with
    // true, so its result does not prove that the modal has gone; the end of the fade has to
    // respect the newer FadeIn.
    clock.Advance(400);
    EXPECT_TRUE(fade.Result());
    EXPECT_EQ(modal->Parent(), &panel);
    EXPECT_TRUE(modal->IsShowing());
}

TEST_F(ConnectionModalFixture, WithoutARootFadeInShowsNothingAndCountsNothing) {
    ConnectionModal::AddRoot(nullptr);
    modal->FadeIn();
    EXPECT_EQ(modal->Parent(), nullptr);
    // A FadeIn that had nowhere to show must not count, or a later FadeOut would not reach zero
    // and the modal would stay up.
    EXPECT_EQ(modal->AddCounter(), 0);
    // A parent passed here also becomes the static root when none is set, and later calls without
    // an argument can use it.
    modal->FadeIn(&panel);
    EXPECT_EQ(ConnectionModal::Root(), &panel) << "the first root given is kept";
}

TEST_F(ConnectionModalFixture, SaveReportNeedsADateAndAPrimaryResultAtTheMomentItIsShown) {
    struct Case {
        bool date, result, enabled;
    };
    int n = 0;
    // All four combinations of the two conditions; only date and result together enable the
    // button.
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        settings.SetLastAlignmentDate(c.date ? std::optional<int64_t>(1700000000) : std::nullopt);
        // A fresh id for each round: the first uses "r0" and, for the late result, "later0", so
        // the two can be removed separately.
        const std::string id = "r" + std::to_string(n++);
        if (c.result) {
            ResultMeasurement r;
            r.Id = id;
            results.AddResult(r);
        }
        // A new modal for each case, because the button's state is settled when the modal is
        // shown.
        ConnectionModal shown([] {}, [] {}, ConnectionModal::StyleResource);
        shown.FadeIn(&panel);
        EXPECT_EQ(shown.ReportButton()->isEnabled(), c.enabled) << c.date << c.result;
        // Now both conditions hold in all four cases. A button that followed the models would turn
        // enabled in the first three.
        settings.SetLastAlignmentDate(1700000000);
        ResultMeasurement late;
        late.Id = "late" + id;
        results.AddResult(late);
        EXPECT_EQ(shown.ReportButton()->isEnabled(), c.enabled) << "not re-evaluated while shown";
        // Detached at once, without a fade, before the local modal is destroyed and the next case
        // shows its own.
        shown.RemoveFromHierarchy();
        // Both results are removed so that the next case starts with none, which the assertion
        // below makes sure of. The date needs no reset, as the loop sets it at the top.
        results.RemoveResult(late.Id, false);
        if (c.result) results.RemoveResult(id, false);
        ASSERT_TRUE(results.PrimaryResults()->empty());
    }
}

TEST_F(ConnectionModalFixture, SaveReportOpensTheInstalledReport) {
    int reports = 0;
    // The action is shared by all modals and captures a local counter by reference, so the
    // previous one is put back before the test returns.
    auto previous = ConnectionModal::SetReportAction([&] { ++reports; });
    // Date and result have to be there before FadeIn; added later, they would leave the button
    // disabled and the click without effect.
    settings.SetLastAlignmentDate(1700000000);
    ResultMeasurement r;
    r.Id = "x";
    results.AddResult(r);
    modal->FadeIn();
    Click(modal->ReportButton());
    EXPECT_EQ(reports, 1);
    ConnectionModal::SetReportAction(std::move(previous));
}

// Over the emulated units, with the modal the UI installs and the side bar's way home.
class LostLinkOverUnits : public UnitsTest::UnitsFixture {
public:
    // The modal factory and the root are in place before the units connect, so a link lost at any
    // later moment already has a modal to show and a panel to show it in.
    void SetUp() override {
        ui_test::InstallEnglishTexts();
        panel.resize(1024, 700);
        panel.show();
        previous = InstallConnectionModal();
        ConnectionModal::AddRoot(&panel);
        // The controller is given just the panel, so the side bar is put there first.
        panel.Add(new SideBar());
        sideBar = std::make_unique<SideBarController>(&panel);
        sideBar->Initialize();
        ASSERT_TRUE(Await(connection.Initialize()));
        StartLoop();
        ASSERT_TRUE(Await(devices.ConnectToExistingDevices(std::string(UnitsTest::AOS_ADDRESS),
                                                           std::string(UnitsTest::AOM_ADDRESS), true)));
    }
    void TearDown() override {
        // The loop stops first, so no device step can ask for a modal while the factory and the
        // root are being taken away.
        StopLoop();
        DeviceUnits::DevicesService::SetConnectionModalFactory(std::move(previous));
        ConnectionModal::AddRoot(nullptr);
    }
    // Looks the modal up in the panel anew on each call. Null means that none is on screen, and no
    // test keeps a pointer to a modal that may go.
    ConnectionModal* Shown() { return panel.Q<ConnectionModal>(); }
    // Runs the test clock until the condition holds; false means that maxMs passed without it.
    bool Until(const std::function<bool()>& pred, int64_t maxMs = 60000) { return clock.RunUntilTrue(pred, maxMs); }
    void ClickButton(Element* e) {
        // The click aims at the centre of the element, which is right only after the layout has
        // given it its size.
        panel.LayoutNow();
        QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
    }

    platform::ui::Panel panel;
    ui_test::FakeScreenFlow flow;
    std::unique_ptr<SideBarController> sideBar;
    DeviceUnits::ConnectionModalFactory previous;
};

TEST_F(LostLinkOverUnits, ALostLinkShowsTheModalAndRetryBringsTheUnitsBack) {
    // Made unreachable before the link is dropped. In the other order a reconnection could succeed
    // before the failed stage is ever reached.
    central->SetConnectable(UnitsTest::AOS_ADDRESS, false);
    central->DropLink(UnitsTest::AOS_ADDRESS);
    ASSERT_TRUE(Until([&] { return Shown() != nullptr; }, 1000));
    EXPECT_TRUE(Shown()->IsShowing());
    EXPECT_EQ(Shown()->CurrentStage(), Stage::Connecting);
    EXPECT_FALSE(Shown()->RetryButton()->isEnabled());
    ASSERT_TRUE(Until([&] { return Shown()->CurrentStage() == Stage::Failed; }));
    EXPECT_EQ(MessageText(Shown()), Text(Texts().home.messages.Failed));
    EXPECT_FALSE(AOS().IsConnected());

    // The unit can be reached again before Retry is pressed, so the attempt has something to find.
    central->SetConnectable(UnitsTest::AOS_ADDRESS, true);
    ClickButton(Shown()->RetryButton());
    ASSERT_TRUE(Until([&] { return Shown() == nullptr; }));
    // The dropped unit and the one that kept its link must both be connected afterwards, and no
    // screen switch may have happened on the way.
    EXPECT_TRUE(AOM().IsConnected());
    EXPECT_TRUE(AOS().IsConnected());
    EXPECT_TRUE(flow.Switches.empty());
}

TEST_F(LostLinkOverUnits, HomeLeavesTheModalForTheHomeScreen) {
    // Here AOM is the lost unit. Going home must also release AOS, whose link was never dropped,
    // as the last check shows.
    central->SetConnectable(UnitsTest::AOM_ADDRESS, false);
    central->DropLink(UnitsTest::AOM_ADDRESS);
    ASSERT_TRUE(Until([&] { return Shown() && Shown()->CurrentStage() == Stage::Failed; }));
    ClickButton(Shown()->HomeButton());
    ASSERT_TRUE(Until([&] { return !flow.Switches.empty(); }, 5000));
    // Exactly one switch, to the initial screen; a second one would make the lists differ.
    EXPECT_EQ(flow.Switches, (std::vector<FakeScreenFlow::Switch>{FakeScreenFlow::Switch::Initial}));
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(central->IsLinked(UnitsTest::AOS_ADDRESS));
}

}  // namespace
