// The home screen over emulated units: scanning, choosing and connecting the pair, the failures,
// demo mode without a radio, the jobs into the setup slot and back home, the language and the
// user agreement.
#include <QScrollBar>

#include "alignment/models/measurement_setup.h"
#include "screens/setup/setup_screen.h"
#include "core/model/model_mode.h"
#include "ui/intro/video_preview.h"
#include "tests/screens/home/home_fixture.h"
#include "screens/shell/settings_rows.h"

namespace HomeTest {
namespace {

using Status = HomeUI::Status;
using SubScreen = HomeUI::Screen;

// Adds nothing to HomeFixture. With the fixture's defaults a scan finds one unit for each list,
// which is why these tests can wait for ScanFinds(1, 1).
class HomeJourney : public HomeFixture {};

// The cast gives null when the slot holds another kind of screen, so waiting for CurrentState() to
// equal this result checks the type of the screen as well as its place.
BasicAlignment::SetupScreen* SetupSlot(BasicAlignment::ScreenManager* manager) {
    return dynamic_cast<BasicAlignment::SetupScreen*>(manager->SetupScreen());
}

TEST_F(HomeJourney, AScanFindsBothUnitsAndContinueConnectsThem) {
    Start();
    AcceptAgreementIfShown();
    auto* panel = Panel();
    EXPECT_EQ(panel->CurrentScreen(), SubScreen::SCANNING);
    EXPECT_TRUE(central->IsScanning());
    ASSERT_TRUE(ScanFinds(1, 1));
    auto* lists = panel->Selection();
    EXPECT_EQ(lists->ListS()->Items().size(), 1u);
    EXPECT_EQ(lists->ListM()->Items().size(), 1u);

    // One unit chosen is not enough; both enable continue.
    EXPECT_FALSE(lists->ConnectButton()->EnabledSelf());
    // The S unit is pressed first and the button checked in between, so that a button enabled by
    // the first choice alone would be caught.
    Press(lists->ListS()->Items().front());
    EXPECT_EQ(lists->SelectedS().toStdString(), AOS_ADDRESS);
    EXPECT_FALSE(lists->ConnectButton()->EnabledSelf());
    Press(lists->ListM()->Items().front());
    EXPECT_EQ(lists->SelectedM().toStdString(), AOM_ADDRESS);
    ASSERT_TRUE(lists->ConnectButton()->EnabledSelf());

    Press(lists->ConnectButton());
    EXPECT_EQ(panel->CurrentStatus(), Status::CONNECTING);
    EXPECT_EQ(panel->ShownMessageText(), "Connecting…");
    EXPECT_FALSE(central->IsScanning()) << "connecting stops the scan";
    // The wait ends on any status but CONNECTING, so a failed attempt stops it at once and the
    // next line reports which status came, instead of the test running into the 60000 ms limit.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return panel->CurrentStatus() != Status::CONNECTING; }, 60000));
    EXPECT_EQ(panel->CurrentStatus(), Status::SUCCESS);
    EXPECT_EQ(panel->ShownMessageText(), "Connected");
    EXPECT_TRUE(connection.HasConnection());
    auto* devices = DeviceUnits::Devices::Instance();
    EXPECT_TRUE(devices->AOM().IsConnected());
    EXPECT_TRUE(devices->AOS().IsConnected());
    EXPECT_TRUE(central->IsSubscribed(AOM_ADDRESS));
    EXPECT_TRUE(central->IsSubscribed(AOS_ADDRESS));
    EXPECT_EQ(panel->CurrentScreen(), SubScreen::START);
    EXPECT_TRUE(panel->NewButton()->EnabledSelf());
    EXPECT_FALSE(panel->ContinueButton()->EnabledSelf()) << "no stored job yet";
    EXPECT_TRUE(panel->RestartConnectionButton()->Enabled());
    // Express is read a little later than the other buttons: they are checked at the moment of
    // success, express after 60 ms more.
    clock.Advance(60);
    EXPECT_TRUE(panel->ExpressButton()->EnabledSelf());

    // New job: the settings sub-screen, then the setup slot.
    Press(panel->NewButton());
    clock.Advance(500);
    EXPECT_EQ(panel->CurrentScreen(), SubScreen::SETTING);
    Press(panel->SettingsContinueButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == Manager()->SetupScreen(); }, 2000));
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == SetupSlot(Manager()); }, 2000));
    // Starting the job stores this date. It is what turns continue on at the end of the test,
    // where the check before the job found it off.
    ASSERT_TRUE(Models::Settings::Instance()->LastAlignmentDate().has_value());
    EXPECT_EQ(Models::Settings::Instance()->Mode(), Libraries::ModelMode::Normal);
    // Leaves the switch to setup time to end before home is pressed; 1300 ms is longer than the
    // 1200 ms for which a switch home locks the manager.
    clock.Advance(1300);

    // Home again with the units still connected: no scan, connected at once, continue offered.
    const int scans = central->ScanStarts();
    PressHome();
    WaitHome();
    EXPECT_EQ(Panel()->CurrentStatus(), Status::SUCCESS);
    EXPECT_EQ(Panel()->CurrentScreen(), SubScreen::START);
    EXPECT_EQ(central->ScanStarts(), scans);
    EXPECT_TRUE(Panel()->ContinueButton()->EnabledSelf());
}

TEST_F(HomeJourney, ARememberedUnitIsMarkedInItsList) {
    Start();
    // The S address is that of the emulated unit, the other one belongs to no unit in this test. A
    // mark in the M list would therefore mean that the icon appears without an address match.
    Models::Settings::Instance()->SetSavedAddresses({AOS_ADDRESS, "C4:4F:33:7A:00:99"});
    // The next visit's scan lists them anew.
    Reload();
    ASSERT_TRUE(ScanFinds(1, 1));
    // The icon is looked up by its style class inside the first item; null means that the item is
    // not marked. The list must hold an item, which the ScanFinds(1, 1) above ensures.
    auto recent = [](ListItem* list) { return list->Items().front()->Q<platform::ui::Element>({}, ListItem::StyleItemRecentlyIcon) != nullptr; };
    EXPECT_TRUE(recent(Panel()->Selection()->ListS()));
    EXPECT_FALSE(recent(Panel()->Selection()->ListM()));
    // The name is ten hex digits without colons, so five bytes of the six that an address has.
    EXPECT_EQ(SelectionDevices::FormatDeviceName(AOS_ADDRESS), "4F337A0002");
}

class HomeWithOneUnit : public HomeFixture {
public:
    // Adapter is not named here and keeps its default, so scanning still works and just the S unit
    // is absent.
    HomeWithOneUnit() : HomeFixture(Units{.Aom = true, .Aos = false}) {}
};

TEST_F(HomeWithOneUnit, TheMissingUnitKeepsContinueOffAndHomeLeavesForTheJobButtons) {
    Start();
    AcceptAgreementIfShown();
    ASSERT_TRUE(ScanFinds(0, 1));
    // ScanFinds(0, 1) is met as soon as the M unit is listed. The two seconds more give an S unit
    // the chance to turn up before its list is declared empty.
    clock.Advance(2000);
    auto* lists = Panel()->Selection();
    EXPECT_TRUE(lists->ListS()->Items().empty());
    Press(lists->ListM()->Items().front());
    EXPECT_FALSE(lists->ConnectButton()->EnabledSelf());

    // Leaving the choice by home gives up on the units: the scan ends, the status becomes ERROR
    // and UseUnits() turns false. A new job needs units and stays off, while demo needs none and
    // is offered.
    Press(lists->HomeButton());
    clock.Advance(500);
    EXPECT_EQ(Panel()->CurrentScreen(), SubScreen::START);
    EXPECT_EQ(Panel()->CurrentStatus(), Status::ERROR);
    EXPECT_EQ(Panel()->ShownMessageText(), "Connection failed");
    EXPECT_FALSE(connection.UseUnits());
    EXPECT_FALSE(central->IsScanning());
    EXPECT_FALSE(Panel()->NewButton()->EnabledSelf());
    EXPECT_TRUE(Panel()->DemoButton()->EnabledSelf());
}

TEST_F(HomeJourney, AFailedConnectionShowsItsMessageAndSearchAgainListsTheUnitsAnew) {
    Start();
    AcceptAgreementIfShown();
    ASSERT_TRUE(ScanFinds(1, 1));
    // Done after the scan, so the S unit is still listed and can be chosen, and the failure comes
    // in the connecting step. The M unit stays connectable, which shows that one refusal is enough
    // to end without a connection.
    central->SetConnectable(AOS_ADDRESS, false);
    auto* lists = Panel()->Selection();
    Press(lists->ListS()->Items().front());
    Press(lists->ListM()->Items().front());
    Press(lists->ConnectButton());
    // A failure gets a far longer limit than the 60000 ms allowed for a success.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Panel()->CurrentStatus() != Status::CONNECTING; }, 200000));
    EXPECT_EQ(Panel()->CurrentStatus(), Status::ERROR);
    EXPECT_EQ(Panel()->ShownMessageText(), "Connection failed");
    EXPECT_FALSE(connection.HasConnection());
    EXPECT_FALSE(Panel()->NewButton()->EnabledSelf());
    // Express stays on without a connection because it then starts the demo job;
    // ExpressStartsANewJobWithUnitsAndADemoWithoutSkippingTheSettings follows that path.
    EXPECT_TRUE(Panel()->ExpressButton()->EnabledSelf());
    ASSERT_TRUE(Panel()->RestartConnectionButton()->Enabled());

    central->SetConnectable(AOS_ADDRESS, true);
    Press(Panel()->RestartConnectionButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Panel()->CurrentStatus() == Status::SCANNING; }, 10000));
    clock.Advance(500);
    EXPECT_EQ(Panel()->CurrentScreen(), SubScreen::SCANNING);
    EXPECT_FALSE(Panel()->RestartConnectionButton()->Enabled());
    EXPECT_TRUE(central->IsScanning());
    // The pointer to the lists was taken before the failure and still serves here, as searching
    // again reuses the panel instead of building a new one. Items left from the first scan would
    // make the S list longer than one.
    ASSERT_TRUE(ScanFinds(1, 1));
    EXPECT_EQ(lists->ListS()->Items().size(), 1u) << "the lists were cleared before the new scan";
}

TEST_F(HomeJourney, ALostUnitAfterSuccessTurnsTheStatusToError) {
    Start();
    ASSERT_TRUE(ScanFinds(1, 1));
    auto* lists = Panel()->Selection();
    Press(lists->ListS()->Items().front());
    Press(lists->ListM()->Items().front());
    Press(lists->ConnectButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Panel()->CurrentStatus() == Status::SUCCESS; }, 60000));
    // The flag is changed on the unit itself, not through the emulated radio, and the clock is not
    // advanced before the checks. The panel has to react within this call.
    DeviceUnits::Devices::Instance()->AOM().SetIsConnected(false);
    EXPECT_EQ(Panel()->CurrentStatus(), Status::ERROR);
    EXPECT_EQ(Panel()->ShownMessageText(), "Connection failed");
}

class HomeWithoutRadio : public HomeFixture {
public:
    // With no adapter there is nothing to scan with, so the panel reaches ERROR during Start() and
    // no test step has to provoke it.
    HomeWithoutRadio() : HomeFixture(Units{.Aom = false, .Aos = false, .Adapter = false}) {}
};

TEST_F(HomeWithoutRadio, SaysNoAdapterWasFoundAndTheDemoJobRunsOnTheSimulatedUnits) {
    Start();
    AcceptAgreementIfShown();
    auto* panel = Panel();
    EXPECT_EQ(panel->CurrentStatus(), Status::ERROR);
    EXPECT_EQ(panel->ShownMessageText(), "No Bluetooth adapter found");
    EXPECT_FALSE(connection.UseUnits());
    clock.Advance(500);
    EXPECT_EQ(panel->CurrentScreen(), SubScreen::START);
    EXPECT_FALSE(panel->NewButton()->EnabledSelf());
    EXPECT_FALSE(panel->ContinueButton()->EnabledSelf());
    ASSERT_TRUE(panel->DemoButton()->EnabledSelf());

    // A value changed in demo mode does not survive going home.
    auto* settings = Models::Settings::Instance();
    // Guards the premise: the later press on choice 1 selects Inch, which is a change only if the
    // setting starts as Mm. The same value must be back after going home.
    ASSERT_EQ(settings->UnitType(), Models::Settings::Units::Mm);
    Press(panel->DemoButton());
    clock.Advance(500);
    EXPECT_EQ(panel->CurrentScreen(), SubScreen::SETTING);
    EXPECT_EQ(settings->Mode(), Libraries::ModelMode::Demo);
    Press(panel->UnitsGroup()->Choices()[1]);
    EXPECT_EQ(settings->UnitType(), Models::Settings::Units::Inch);
    // The intro belongs to the screen's object, not to the panel, so it is fetched as a component.
    // It must be silent while the settings are shown and start with the press on continue.
    auto* intro = Home()->Object().GetComponent<VideoPreview>();
    ASSERT_NE(intro, nullptr);
    EXPECT_FALSE(intro->Player()->IsPlaying());
    Press(panel->SettingsContinueButton());
    EXPECT_TRUE(intro->Player()->IsPlaying()) << "the intro plays as the job starts";
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == SetupSlot(Manager()); }, 3000));
    auto* devices = DeviceUnits::Devices::Instance();
    EXPECT_TRUE(devices->IsManual()) << "the simulated units answer";
    EXPECT_FALSE(settings->LastAlignmentDate().has_value()) << "a demo job stores no date";
    clock.Advance(1300);

    // Going home ends demo mode and brings the unit back from Inch to Mm. The adapter is still
    // absent, so the new panel ends with the same message as the first.
    PressHome();
    WaitHome();
    EXPECT_EQ(settings->Mode(), Libraries::ModelMode::Normal);
    EXPECT_EQ(settings->UnitType(), Models::Settings::Units::Mm);
    EXPECT_EQ(Panel()->ShownMessageText(), "No Bluetooth adapter found");
}

TEST_F(HomeJourney, SettingsBackReturnsToNormalAndThePrecisionShowsItsDecimals) {
    Start();
    // Setting the status by hand takes the panel from scanning to the job buttons without waiting
    // for a real failure. The 500 ms that follow let the sub-screens finish their slide. Other
    // tests here use the same shortcut.
    Panel()->SetStatus(Status::ERROR, {});
    clock.Advance(500);
    auto* settings = Models::Settings::Instance();
    Press(Panel()->DemoButton());
    clock.Advance(500);
    EXPECT_EQ(settings->Mode(), Libraries::ModelMode::Demo);
    Press(Panel()->SettingsBackButton());
    clock.Advance(500);
    EXPECT_EQ(Panel()->CurrentScreen(), SubScreen::START);
    EXPECT_EQ(settings->Mode(), Libraries::ModelMode::Normal);
    // Checks that the settings are taken out of the layout after the slide, not just moved out of
    // sight.
    EXPECT_EQ(Panel()->ScreenElement(SubScreen::SETTING)->Resolved().GetDisplay(), platform::ui::Display::None);

    // Written to the settings directly, so the panel on show is not told. The press below then has
    // to move both: choice index 2 stands for ValuePrecision::Three, one less than the number of
    // decimals.
    settings->SetValuesPrecision(ValuePrecision::Two);
    Panel()->SetStatus(Status::ERROR, {});
    clock.Advance(500);
    Press(Panel()->DemoButton());
    clock.Advance(500);
    // Each visit builds its panel; this one was built with precision 1, the group follows a press.
    Press(Panel()->PrecisionGroup()->Choices()[2]);
    EXPECT_EQ(settings->ValuesPrecision(), ValuePrecision::Three);
    EXPECT_EQ(Panel()->PrecisionGroup()->Value(), 2);
}

TEST_F(HomeJourney, TheLanguageChangeReloadsTheSceneInTheNewLanguage) {
    Start();
    AcceptAgreementIfShown();
    auto* picker = Panel()->Language();
    // The picker's items follow the order of this list, so index 0 is English and index 1 Russian
    // in the presses below.
    const auto& list = Internationalization::I18n::LanguagesList();
    ASSERT_EQ(picker->Items().size(), list.size());
    EXPECT_EQ(picker->LanguageButton()->Text()->Text(), "English");
    EXPECT_TRUE(picker->Items()[0]->ClassListContains(SelectLanguage::StyleItemSelected));
    Press(picker->LanguageButton());
    EXPECT_TRUE(picker->IsOpen());
    // The language in force only closes the list.
    Press(picker->Items()[0]);
    EXPECT_FALSE(picker->IsOpen());
    // A reload would come with a delay, so a second passes before the picker is compared. The same
    // pointer means that the panel was not rebuilt.
    clock.Advance(1000);
    EXPECT_EQ(Panel()->Language(), picker) << "no reload";

    Press(picker->LanguageButton());
    Press(picker->Items()[1]);
    EXPECT_EQ(Internationalization::I18n::Language().Get(), Internationalization::I18n::Languages::Russian);
    // From here on the old picker serves for comparison only and must not be dereferenced, since
    // the reload replaces its panel. Later checks fetch the picker again through Panel().
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Home() && Home()->IsEntryDone() && Panel() && Panel()->Language() != picker; }, 3000));
    WaitHome();
    EXPECT_EQ(Panel()->Language()->LanguageButton()->Text()->Text(), "Русский");
    EXPECT_EQ(Panel()->DemoButton()->Text()->Text(), QString::fromStdString(Internationalization::I18n::Current().home.DemoBtn));
    EXPECT_EQ(Panel()->ShutDownButton()->Text(), QString::fromStdString(Internationalization::I18n::Current().home.ShutDownBtn));
    // The comparisons with Current() would also hold if both sides had stayed English; this one
    // rules that out.
    EXPECT_NE(Panel()->ShutDownButton()->Text(), "Turn off units");
    EXPECT_TRUE(Panel()->Language()->Items()[1]->ClassListContains(SelectLanguage::StyleItemSelected));
    // The Russian agreement, since the acceptance holds for the version, not the language.
    EXPECT_EQ(Home()->Agreement(), nullptr);
    EXPECT_NE(AgreementModel::Instance()->LoadUserAgreement().find("Безопасность"), std::string::npos);
}

TEST_F(HomeJourney, TheAgreementIsAcceptedOnceReadToItsEndAndRemembered) {
    Start(false);
    auto* agreement = Home()->Agreement();
    ASSERT_NE(agreement, nullptr);
    // The scroll bar has no range until the text is laid out, so the limits below can be read only
    // after this.
    Layout();
    auto* bar = agreement->ScrollText()->Area()->verticalScrollBar();
    // The maximum must exceed the margin, or the position at the top would already count as the
    // end and the button could not start disabled.
    ASSERT_GT(bar->maximum(), UserAgreement::END_MARGIN_PX) << "the English text is longer than its box";
    EXPECT_FALSE(agreement->AcceptButton()->EnabledSelf());
    // The stored line carries a version and a date, as in "V1 27.12.2026"; the label shows the
    // date and leaves the version out.
    EXPECT_EQ(agreement->LastUpdated()->Text().contains("27.12.2026"), true);
    EXPECT_FALSE(agreement->LastUpdated()->Text().contains("V1"));
    // The scan runs behind the overlay.
    EXPECT_TRUE(central->IsScanning());
    // Tests both sides of the limit, which itself counts as the end. With a maximum of 1000 and a
    // margin of 20, say, 979 leaves the button off and 980 turns it on.
    bar->setValue(bar->maximum() - UserAgreement::END_MARGIN_PX - 1);
    EXPECT_FALSE(agreement->AcceptButton()->EnabledSelf());
    bar->setValue(bar->maximum() - UserAgreement::END_MARGIN_PX);
    EXPECT_TRUE(agreement->AcceptButton()->EnabledSelf());
    bar->setValue(0);
    EXPECT_TRUE(agreement->AcceptButton()->EnabledSelf()) << "scrolling back keeps it enabled";
    Press(agreement->AcceptButton());
    EXPECT_TRUE(AgreementModel::Instance()->IsUserAgreementAccepted());
    clock.Advance(600);
    EXPECT_EQ(Home()->Agreement(), nullptr) << "removed after its fade";
    // Searches the element tree too, so that an overlay which the screen has forgotten but left in
    // the tree would be noticed.
    EXPECT_EQ(Root()->Q<UserAgreement>(), nullptr);

    // Remembered: a new scene (as after a restart) reads the file and asks no more.
    Reload();
    EXPECT_EQ(Home()->Agreement(), nullptr);
    // A separate model holds nothing in memory from the press above, so its acceptance can come
    // only from the file. It is given the same version line because acceptance is tied to the
    // version.
    AgreementModel fresh;
    fresh.SetTextResources([](const std::string& name) -> std::optional<std::string> {
        if (name == AgreementModel::LAST_UPDATED_RESOURCE) return "V1 27.12.2026";
        return std::nullopt;
    });
    fresh.LoadDataFromFile();
    EXPECT_TRUE(fresh.IsUserAgreementAccepted());
}

TEST_F(HomeJourney, AnAgreementThatFitsEnablesAcceptWithoutScrolling) {
    Start(false);
    auto* model = AgreementModel::Instance();
    // The V2 line makes the stored acceptance, if there is one, not apply. Any other resource name
    // gets a text short enough to fit the box.
    model->SetTextResources([](const std::string& name) -> std::optional<std::string> {
        if (name == AgreementModel::LAST_UPDATED_RESOURCE) return "V2 01.01.2027";
        return std::string("Short terms.");
    });
    ASSERT_FALSE(model->IsUserAgreementAccepted());
    auto* overlay = new UserAgreement();
    Root()->Add(overlay);
    EXPECT_FALSE(overlay->AcceptButton()->EnabledSelf()) << "nothing is decided before layout";
    Layout();
    clock.Advance(50);
    // With a maximum of 0 the bar cannot move and no scrolling will ever report the end, so the
    // button has to be enabled by the layout itself.
    EXPECT_EQ(overlay->ScrollText()->Area()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(overlay->AcceptButton()->EnabledSelf());
}

TEST_F(HomeJourney, NewOrDemoPressedDuringASwitchWaitsForItAndStillStarts) {
    Start();
    AcceptAgreementIfShown();
    // To the setup slot and home again: the switch home locks the manager for 1200 ms.
    Panel()->SetStatus(Status::ERROR, {});
    clock.Advance(500);
    Press(Panel()->DemoButton());
    clock.Advance(500);
    Press(Panel()->SettingsContinueButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == SetupSlot(Manager()); }, 3000));
    clock.Advance(1300);
    PressHome();
    // Waits just until home is current, because the steps after it have to fall inside the lock.
    // The 500 ms and 400 ms that follow use up 900 of its 1200 ms.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == Home() && Panel(); }, 1000));
    Root()->resize(1280, 800);
    Panel()->SetStatus(Status::ERROR, {});
    clock.Advance(500);
    ASSERT_TRUE(Manager()->IsTransition());
    Press(Panel()->DemoButton());
    clock.Advance(400);
    // Both transition checks guard the test's premise: if the lock had already ended, the press on
    // continue would start the job directly and prove nothing about waiting.
    ASSERT_TRUE(Manager()->IsTransition());
    Press(Panel()->SettingsContinueButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == Manager()->SetupScreen(); }, 3000))
        << "the job went on once the switch had ended";
}

TEST_F(HomeJourney, ADateBeyond2038IsKeptAndShownOnContinue) {
    Start();
    // 2040-06-15 23:30 UTC: past the 32-bit seconds.
    const int64_t when = 2223415800;
    Models::Settings::Instance()->SetLastAlignmentDate(when);
    // The panel takes the date when it is built, so the stored value needs a new panel to show up.
    Reload();
    auto* panel = Panel();
    EXPECT_EQ(panel->LastDateAlignment(), when);
    auto* date = panel->ContinueButton()->Q<platform::ui::Label>({}, HomeUI::StyleContinueDateText);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Text(), "from 15.06.2040");
    // Continue needs both a stored date and the SUCCESS status, which is set by hand here instead
    // of connecting. The report depends on stored results and stays off.
    panel->SetStatus(Status::SUCCESS, {});
    EXPECT_TRUE(panel->ContinueButton()->EnabledSelf());
    EXPECT_FALSE(panel->ReportButton()->EnabledSelf()) << "no results stored";
}

TEST_F(HomeJourney, EnteringHomeEndsExpressMode) {
    bool express = true;
    int disabled = 0;
    // The first function tells whether express is on, the second turns it off and counts the call.
    // They are set before Start() because entering home is what calls them. The second entry finds
    // express off, so the count stays at 1.
    HomeScreen::AppServices() = {[&] { return express; }, [&] {
                                     express = false;
                                     ++disabled;
                                 }};
    Start();
    EXPECT_EQ(disabled, 1);
    Reload();
    EXPECT_EQ(disabled, 1) << "only while it is on";
}

TEST_F(HomeJourney, SearchAgainAndTurnOffIgnorePressesInTheFirstHalfSecond) {
    Start();
    // A fresh panel, without the agreement over it.
    Reload();
    Panel()->SetStatus(Status::ERROR, {});
    const int scans = central->ScanStarts();
    // Both presses come before the clock has moved on the new panel. The checks 300 ms later show
    // that they were dropped and not kept for later.
    Press(Panel()->RestartConnectionButton());
    Press(Panel()->ShutDownButton());
    clock.Advance(300);
    EXPECT_EQ(central->ScanStarts(), scans);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(Bootstrap::Instance()->IsShuttingDown());
    clock.Advance(300);
    // Now 600 ms have passed since the panel was built, beyond the half second, and the same
    // button works. The single quit also shows that the early press added none.
    Press(Panel()->ShutDownButton());
    clock.Advance(3000);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace HomeTest

namespace HomeTest {
namespace {

TEST_F(HomeJourney, TheCouplingTypeOffersASpacerShaftOnlyWhenTheStandHasFeet) {
    struct Case {
        bool hasFeet;
        size_t choices;
        Models::CouplingType after;
    };
    for (const auto& c : {Case{true, 2u, Models::CouplingType::SpacerShaft}, Case{false, 1u, Models::CouplingType::Standard}}) {
        SCOPED_TRACE(c.hasFeet);
        // Set before the panel is built, since the panel decides then how many choices to offer.
        HomeUI::AppServices().StandHasFeet = [&] { return c.hasFeet; };
        if (!Home()) {
            Start();
        } else {
            Reload();
        }
        // The stored type is a spacer shaft in both cases and the reload makes a new panel take it
        // up. With feet it is kept; without them the panel falls back to Standard and writes that
        // to the settings.
        Models::Settings::Instance()->SetCouplingType(Models::CouplingType::SpacerShaft);
        Reload();
        EXPECT_EQ(Panel()->CouplingTypeGroup()->Choices().size(), c.choices);
        EXPECT_EQ(Models::Settings::Instance()->CouplingType(), c.after);
        EXPECT_EQ(Panel()->CouplingTypeGroup()->Value(), static_cast<int>(c.after));
        // The machine setup follows the type 100 ms later.
        clock.Advance(150);
        // GetFieldIndex() gives a negative number for a field that the dimensions do not have.
        const bool spacerField = MeasurementSetup::Instance()->Dimensions().GetFieldIndex(DimensionsFields::SpacerShaft) >= 0;
        EXPECT_EQ(spacerField, c.after == Models::CouplingType::SpacerShaft);
    }
    HomeUI::AppServices() = {};
}

// The stand and the report's stand pictures take the coupling type 100 ms after it is chosen; of
// choices quicker than that only the last one.
class HomeDemo : public HomeFixture {
public:
    // Without an adapter the panel goes to the job buttons by itself, so demo can be pressed with
    // no scan to wait for.
    HomeDemo() : HomeFixture(Units{.Aom = false, .Aos = false, .Adapter = false}) {}
};

TEST_F(HomeDemo, ACouplingChoiceReachesTheStandAndTheReportPicturesAfterAPause) {
    // Keeps the types in the order in which they reach the stand, so that an extra or an
    // intermediate one would show up in the comparison.
    std::vector<int> stand;
    int pictures = 0;
    HomeUI::AppServices().StandCouplingType = [&](int type) { stand.push_back(type); };
    HomeUI::AppServices().CreateResultImage = [&] { ++pictures; };
    Start();
    // The panel applies the stored type when it is built.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return pictures == 1; }, 1000));
    EXPECT_EQ(stand, std::vector<int>{0});
    clock.Advance(500);
    Press(Panel()->DemoButton());
    clock.Advance(500);
    const auto& choices = Panel()->CouplingTypeGroup()->Choices();
    ASSERT_EQ(choices.size(), 2u);
    Press(choices[1]);
    clock.Advance(HomeUI::COUPLING_APPLY_DELAY_MS / 2);
    EXPECT_EQ(pictures, 1) << "not at once";
    // Choices 1, 0 and 1 now lie within one pause. The 0 in between never reaches the stand, so
    // the list grows from {0} to {0, 1} and not to {0, 1, 0, 1}, and one picture is made for the
    // three presses.
    Press(choices[0]);
    Press(choices[1]);
    clock.Advance(HomeUI::COUPLING_APPLY_DELAY_MS + 50);
    EXPECT_EQ(stand, (std::vector<int>{0, 1}));
    EXPECT_EQ(pictures, 2) << "the last of the quick choices only";
    EXPECT_EQ(Models::Settings::Instance()->CouplingType(), Models::CouplingType::SpacerShaft);
    // The functions capture this test's locals by reference, so they have to be removed before
    // those locals go out of scope.
    HomeUI::AppServices() = {};
}

}  // namespace
}  // namespace HomeTest

namespace HomeTest {
namespace {

// Returns right after the press, while the attempt is still running, so the caller chooses between
// waiting for SUCCESS and acting in the middle of it. A failed ASSERT_TRUE leaves this helper
// only, not the test that called it.
void ConnectBoth(HomeFixture& f) {
    ASSERT_TRUE(f.ScanFinds(1, 1));
    auto* lists = f.Panel()->Selection();
    f.Press(lists->ListS()->Items().front());
    f.Press(lists->ListM()->Items().front());
    f.Press(lists->ConnectButton());
}

TEST_F(HomeJourney, ExpressStartsANewJobWithUnitsAndADemoWithoutSkippingTheSettings) {
    int expressEnabled = 0;
    HomeUI::AppServices().EnableExpress = [&] { ++expressEnabled; };
    Start();
    AcceptAgreementIfShown();
    ConnectBoth(*this);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Panel()->CurrentStatus() == Status::SUCCESS; }, 60000));
    clock.Advance(100);
    // A QPointer turns null when its object is destroyed. That lets the test make sure the panel
    // outlived the press before it asks which sub-screen is shown.
    QPointer<HomeUI> panel = Panel();
    Press(panel->ExpressButton());
    EXPECT_EQ(expressEnabled, 1);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->CurrentScreen(), SubScreen::START) << "no settings step";
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == Manager()->SetupScreen(); }, 3000));
    EXPECT_EQ(Models::Settings::Instance()->Mode(), Libraries::ModelMode::Normal);
    EXPECT_TRUE(Models::Settings::Instance()->LastAlignmentDate().has_value()) << "a new job";
    EXPECT_TRUE(connection.HasConnection());

    // Without units the same button starts the demo job.
    clock.Advance(1300);
    // Given up before going home, because with the units still connected home would report SUCCESS
    // and express would start a normal job again.
    connection.DoNotUseUnits();
    PressHome();
    WaitHome();
    clock.Advance(1300);
    Panel()->SetStatus(Status::ERROR, {});
    clock.Advance(500);
    Press(Panel()->ExpressButton());
    EXPECT_EQ(expressEnabled, 2);
    EXPECT_EQ(Models::Settings::Instance()->Mode(), Libraries::ModelMode::Demo);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == Manager()->SetupScreen(); }, 3000));
    EXPECT_TRUE(DeviceUnits::Devices::Instance()->IsManual());
    HomeUI::AppServices() = {};
}

TEST_F(HomeJourney, DemoDuringAConnectionCancelsItAndRunsOnTheSimulatedUnits) {
    Start();
    AcceptAgreementIfShown();
    ConnectBoth(*this);
    // Half a second into the attempt it must still be running; the assertion below keeps the test
    // from passing on a connection that has already ended.
    clock.Advance(500);
    ASSERT_EQ(Panel()->CurrentStatus(), Status::CONNECTING);
    Press(Panel()->DemoButton());
    clock.Advance(500);
    Press(Panel()->SettingsContinueButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Manager()->CurrentState() == Manager()->SetupScreen(); }, 3000));
    // However far the attempt had got, the demo job keeps the simulated units throughout.
    for (int i = 0; i < 60; ++i) {
        clock.Advance(500);
        ASSERT_TRUE(DeviceUnits::Devices::Instance()->IsManual()) << "at " << i * 500 << " ms";
    }
    EXPECT_FALSE(connection.HasConnection()) << "the attempt was abandoned";
    EXPECT_FALSE(central->IsLinked(AOM_ADDRESS));
    EXPECT_FALSE(central->IsLinked(AOS_ADDRESS));
    EXPECT_FALSE(connection.UseUnits());
    EXPECT_TRUE(DeviceUnits::Devices::Instance()->IsManual());
    EXPECT_EQ(Models::Settings::Instance()->Mode(), Libraries::ModelMode::Demo);
}

TEST_F(HomeJourney, SuccessWhileTheSettingsAreShownSlidesBackToTheJobButtons) {
    Start();
    Panel()->SetStatus(Status::ERROR, {});
    clock.Advance(500);
    Press(Panel()->DemoButton());
    clock.Advance(500);
    ASSERT_EQ(Panel()->CurrentScreen(), SubScreen::SETTING);
    // The status arrives while the settings cover the job buttons. It has to bring the buttons
    // back by itself, with no press on back.
    Panel()->SetStatus(Status::SUCCESS, {});
    clock.Advance(500);
    EXPECT_EQ(Panel()->CurrentScreen(), SubScreen::START);
    EXPECT_EQ(Panel()->ScreenElement(SubScreen::SETTING)->Resolved().GetDisplay(), platform::ui::Display::None);
    EXPECT_EQ(Panel()->ScreenElement(SubScreen::START)->Resolved().GetDisplay(), platform::ui::Display::Flex);
    EXPECT_EQ(Panel()->ShownMessageText(), "Connected");
}

}  // namespace
}  // namespace HomeTest
