// Every screen and dialog reached through the app's own window in demo mode, at one window size
// and device scale per process and in the languages asked for, each checked from the element tree
// (cut text, cut, covered and small controls, screen-shape classes) and, when AO_MATRIX_DIR is
// set, saved as a picture. The ctest entries choose size, scale and languages (see
// CMakeLists.txt); without them it walks English at 1280x800.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "alignment/measure/measurement.h"
#include "alignment/models/measurement_setup.h"
#include "device/units/facade/devices.h"
#include "platform/qt/panel.h"
#include "screens/results/live_screen.h"
#include "screens/results/live_ui.h"
#include "screens/results/results_screen.h"
#include "screens/results/results_ui.h"
#include "screens/results/virtual_alignment.h"
#include "screens/stand/heads_view.h"
#include "screens/setup/standard_tolerance_card.h"
#include "screens/shell/connection_modal.h"
#include "ui/kit/modal_confirm.h"
#include "screens/home/selection_devices.h"
#include "tests/support/ble/emulated_ble_central.h"
#include "screens/home/home_screen.h"
#include "screens/results/express_setup_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/select_language.h"
#include "screens/home/user_agreement.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "screens/measure/select_methods.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/setup/soft_foot_screen.h"
#include <QTest>

#include "screens/setup/base_bound_switch.h"
#include "screens/setup/coupling_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/stand/stand_content.h"
#include "screens/setup/standard_tolerances.h"
#include "screens/shell/align_steps_container.h"
#include "ui/kit/digital_pad.h"
#include "screens/shell/top_bar.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_setup.h"
#include "ui/visuals/measuring_information_view.h"
#include "screens/setup/thermal_growth_screen.h"
#include "screens/setup/tolerances_screen.h"
#include "ui/kit/action_button.h"
#include "ui/kit/switch.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/tolerance_input_dialog.h"
#include "screens/measure/measurement_table.h"
#include "screens/setup/tolerance_input_dialog_controller.h"
#include "tests/app/matrix/matrix_fixture.h"
#include "tests/support/app_driver/app_driver.h"
#include "tests/support/layout/layout_checker.h"
#include "app/bootstrap.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/side_bar.h"

namespace {

using Journey::ByName;
using Journey::ByText;
using matrix_test::LayoutMatrix;
using matrix_test::MatrixLanguages;

TEST_P(LayoutMatrix, EveryScreenOfTheAlignmentMode) {
    auto& app = App();
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    Check("agreement");
    ASSERT_TRUE(app.AcceptAgreement());
    Check("home");
    ASSERT_TRUE(app.Press(home->Panel()->Language()->LanguageButton()));
    Check("language list");
    ASSERT_TRUE(app.Press(home->Panel()->Language()->LanguageButton()));
    ASSERT_TRUE(app.Press(home->Panel()->DemoButton()));
    Check("job settings");
    ASSERT_TRUE(app.Press(home->Panel()->SettingsContinueButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
    Check("setup");
    ASSERT_TRUE(app.Press(SideBar::SettingsButton()));
    Check("settings modal");
    PressBackdrop();
    App().Advance(600);

    auto* setup = app.Screen<BasicAlignment::SetupScreen>();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    Check("dimensions with keypad");
    // Every field of the machine train, until the setup screen takes over again.
    for (int field = 0; field < 8 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
        ASSERT_TRUE(app.Type(QString::number(400 - field * 40)));
        App().Advance(400);
    }
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(WaitSetupPicture());
    Check("setup filled");

    // The speed from the stand's label: a speed of zero is refused with a notice.
    ASSERT_TRUE(app.TapScene(Stand::RPM_FIELD_NAME));
    ASSERT_TRUE(app.WaitScreen<RpmScreen>());
    Check("speed");
    {
        ASSERT_TRUE(app.Type("0"));
        ModalConfirm* refusal = OpenConfirm();
        ASSERT_NE(refusal, nullptr) << "a speed of zero is refused";
        Check("speed refused");
        ASSERT_TRUE(app.Press(ConfirmButtonOf(refusal, false)));
        ASSERT_TRUE(WaitClosed(refusal, "the speed's notice"));
        ASSERT_TRUE(app.Type("1500"));
        ASSERT_TRUE(app.WaitScreen<TolerancesScreen>());
        ASSERT_TRUE(app.Press(Action("Back")));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    }

    // The rest of the setup from the dimensions screen's side bar.
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    ASSERT_TRUE(app.Press(Action("Tolerance")));
    ASSERT_TRUE(app.WaitScreen<TolerancesScreen>());
    Check("tolerances");
    {
        auto heads = app.FindAll(Journey::ByClass("tolerances-tabs__tab-head"));
        ASSERT_EQ(heads.size(), 2u);
        ASSERT_TRUE(app.Press(heads[1]));
        Check("standard tolerances");
        auto* standard = Shown<Standard>();
        ASSERT_NE(standard, nullptr);
        ASSERT_TRUE(app.Press(standard->AddButton()));
        Check("tolerance dialog");
        auto* dialog = ToleranceInputDialogController::Instance();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ToleranceInputDialogController::IsDialogVisible()) << "the add button opens the tolerance dialog";
        // An own tolerance: its four limits typed on the dialog's keypad, then added; its card's
        // delete asks first.
        auto* pad = dialog->NumPad();
        for (const QString value : {"8", "6", "4", "3"}) {
            for (QChar key : value) ASSERT_TRUE(app.Press(pad->Q(key == '.' ? QString("Point") : QString("Num") + key))) << key.toLatin1();
            ASSERT_TRUE(app.Press(pad->Q("Confirm")));
        }
        Check("tolerance dialog filled");
        ASSERT_TRUE(app.Press(dialog->Dialog()->Q<FlatButton>({}, "home-button--color-Green")));
        ASSERT_TRUE(app.WaitUntil([] { return !ToleranceInputDialogController::IsDialogVisible(); }, 2000, "the tolerance dialog to close"));
        App().Advance(800);
        StandardToleranceCard* own = nullptr;
        ASSERT_TRUE(app.WaitUntil(
            [&] {
                for (auto* card : standard->QueryAll<StandardToleranceCard>()) {
                    if (card->IsPersonalized && app.IsShown(card->MenuButton())) own = card;
                }
                return own != nullptr;
            },
            2000, "the own tolerance's card"));
        Check("standard tolerances with an own one");
        ASSERT_NO_FATAL_FAILURE(CheckConfirm(own->MenuButton(), "delete tolerance confirm", true));
        App().Advance(500);
    }
    // Back leads to the setup screen; the dimensions screen's side bar to the next one.
    auto viaDimensions = [&](const QString& icon) {
        ASSERT_TRUE(app.Press(Action("Back")));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
        ASSERT_TRUE(app.Press(setup->DimensionsButton()));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
        ASSERT_TRUE(app.Press(Action(icon)));
    };
    viaDimensions("Coupling");
    ASSERT_TRUE(app.WaitScreen<CouplingScreen>());
    Check("coupling");
    viaDimensions("temperature");
    ASSERT_TRUE(app.WaitScreen<ThermalGrowthScreen>());
    Check("thermal growth", 2500);
    ASSERT_TRUE(app.Press(Action("Back")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());

    if (setup->SoftFootButton()) {
        ASSERT_TRUE(app.Press(setup->SoftFootButton()));
        ASSERT_TRUE(app.WaitScreen<SoftFootScreen>());
        Check("soft foot");
        ASSERT_TRUE(app.Press(app.Screen<SoftFootScreen>()->BackButton()));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    }

    ASSERT_TRUE(app.Press(setup->MeasureButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* measurement = app.Screen<BasicAlignment::MeasurementScreen>();
    Check("measurement", 1500);
    auto* ui = measurement->MeasurementUIScreen();
    ASSERT_NE(ui, nullptr);
    if (auto* settings = ui->MethodRow() ? ui->MethodRow()->SettingsButton() : nullptr; settings && app.IsShown(settings)) {
        ASSERT_TRUE(app.Press(settings));
        Check("method settings");
        ASSERT_TRUE(app.Press(ui->MethodSettingsOverlay()->CancelButton()));
        App().Advance(600);
    }
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(1)));
    Check("measurement 2D", 1000);
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(2)));
    Check("engineering view", 1000);

    // Home again, and the express job from there.
    // From the measurement the home button leads back to the setup screen first.
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<HomeScreen>(10000));
    Check("home after a job");
    ASSERT_TRUE(app.Press(app.Screen<HomeScreen>()->Panel()->ExpressButton()));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>(30000));
    Check("express setup", 1000);
}

// A job measured to its end and everything after it: the measurement (its step-back and restart
// confirmations), the history table, the results with foot locking, virtual alignment and live
// alignment in both planes. The setup is filled the short way (the setup walk above checks it).
// Where a widget lies in the app's window.
QRect InWindow(QWidget& window, QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }

// What the top bar draws across the top: its steps and the unit monitors.
std::vector<QRect> TopBarParts(QWidget& window) {
    std::vector<QRect> parts;
    if (auto* bar = TopBar::Instance()) {
        for (QWidget* part : {static_cast<QWidget*>(bar->StepsContainer()), static_cast<QWidget*>(bar->DeviceMonitors())}) {
            if (part && part->isVisible()) parts.push_back(InWindow(window, part));
        }
    }
    return parts;
}

TEST_P(LayoutMatrix, TheMeasurementToTheLiveAlignment) {
    auto& app = App();
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_TRUE(app.Press(home->Panel()->DemoButton()));
    ASSERT_TRUE(app.Press(home->Panel()->SettingsContinueButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
    auto* setup = app.Screen<BasicAlignment::SetupScreen>();
    ASSERT_TRUE(app.WaitSideBarInPlace());
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    for (int field = 0; field < 8 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
        ASSERT_TRUE(app.Type(QString::number(400 - field * 40)));
        App().Advance(400);
    }
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(WaitSetupPicture());

    // The base bound's customisation on: the results then lock and free feet.
    ASSERT_NE(setup->Switch(), nullptr);
    ASSERT_TRUE(app.Press(setup->Switch()->LockSwitch()));
    ASSERT_TRUE(app.WaitUntil([&] { return setup->Switch()->FeetShown(); }, 2000, "the base bound's feet"));
    // The stationary machine's feet then need their distances too.
    ASSERT_FALSE(MeasurementSetup::Instance()->IsFilled());
    Check("setup base bound");
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    for (int field = 0; field < 8 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
        ASSERT_TRUE(app.Type(QString::number(300 - field * 40)));
        App().Advance(400);
    }
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.WaitUntil([&] { return setup->MeasureButton()->InnerButton()->isEnabled(); }, 2000, "Measure with two feet locked"));
    ASSERT_TRUE(WaitSetupPicture());
    Check("setup base bound filled");

    ASSERT_TRUE(app.Press(setup->MeasureButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* measurement = app.Screen<BasicAlignment::MeasurementScreen>();
    auto* ui = measurement->MeasurementUIScreen();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(ui->MeasureButton()); }, 5000, "the measurement controls"));
    App().Advance(1000);

    // The clock method to its end: a point at 9, 12 and 3 o'clock, the heads turned on the 3D
    // view. Once a step back would drop a point, it and the restart ask first; both are declined.
    auto* measure = ui->MeasureButton();
    const std::pair<double, const char*> points[] = {{270.0, "9"}, {0.0, "12"}, {90.0, "3"}};
    for (const auto& [angle, name] : points) {
        ASSERT_NO_FATAL_FAILURE(TurnUnitsTo(angle));
        ASSERT_TRUE(app.WaitUntil([&] { return measure->InnerButton()->isEnabled(); }, 3000, std::string("Measure at ") + name));
        ASSERT_TRUE(app.Press(measure)) << name;
        ASSERT_NO_FATAL_FAILURE(SettleMeasurement(std::string("the point at ") + name));
        if (angle == 270.0) {
            Check("measurement first point", 800);
            // The overlay's half rings stand clear of the top bar.
            auto* overlay = MeasuringInformationView::Instance();
            ASSERT_NE(overlay, nullptr);
            ASSERT_EQ(TopBarParts(app.Window()).size(), 2u);
            for (QWidget* bar : {static_cast<QWidget*>(overlay->QualityBar()), static_cast<QWidget*>(overlay->PointsBar())}) {
                ASSERT_NE(bar, nullptr);
                for (const QRect& part : TopBarParts(app.Window())) EXPECT_FALSE(InWindow(app.Window(), bar).intersects(part));
            }
        }
        if (angle == 0.0) {
            // From the second point on a step back would drop a measured point.
            ASSERT_GE(Models::Measurement::Instance()->CurrentStep(), 1);
            ASSERT_NO_FATAL_FAILURE(CheckConfirm(ui->StepBackButton(), "step back confirm", false));
            ASSERT_NO_FATAL_FAILURE(CheckConfirm(ui->RestartButton(), "restart confirm", false));
        }
    }
    ASSERT_EQ(Models::Measurement::Instance()->Stage(), MeasurementStage::Finished);
    ASSERT_TRUE(app.WaitUntil([&] { return measurement->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
    Check("measurement finished", 1000);

    // The history table lists the result; its delete asks first.
    ASSERT_TRUE(app.Press(measurement->TablesButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return measurement->ResultsTable() && app.IsShown(measurement->ResultsTable()); }, 3000,
                              "the history table"));
    Check("measurement history", 1000);
    {
        platform::ui::Element* remove = nullptr;
        for (auto* cell : app.FindAll(Journey::ByClass(MeasurementTable::CELL_REMOVE))) {
            if (app.IsShown(cell) && !cell->ClassListContains(MeasurementTable::DISABLED)) remove = cell;
        }
        ASSERT_NE(remove, nullptr) << "a result to delete in the history";
        ASSERT_NO_FATAL_FAILURE(CheckConfirm(remove, "delete result confirm", false));
    }
    ASSERT_TRUE(app.Press(measurement->TablesButton()));
    App().Advance(800);

    // The result: both planes' values and the feet's corrections.
    ASSERT_TRUE(app.Press(measurement->ResultsButton()));
    ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
    auto* results = app.Screen<ResultsScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return results->Content() && app.IsShown(results->Content()->ValuesHorizontal()); }, 5000,
                              "the result's rows"));
    Check("results", ResultsUI::ShowDelay);
    // Both planes' rows lie below the top bar's steps and monitors.
    ASSERT_EQ(TopBarParts(app.Window()).size(), 2u);
    for (QWidget* row : {results->Content()->RowVertical(), results->Content()->RowHorizontal()}) {
        for (const QRect& part : TopBarParts(app.Window())) EXPECT_FALSE(InWindow(app.Window(), row).intersects(part));
    }
    {
        // Foot locking: a locked foot's correction freed (one foot locked: no corrections), then
        // the last foot locked in its place, then the first state again.
        const auto& fields = results->Content()->VerticalFields();
        ASSERT_GE(fields.size(), 4u);
        CorrectionField* first = fields.front();
        CorrectionField* last = fields.back();
        ASSERT_TRUE(first->IsLocked());
        ASSERT_FALSE(last->IsLocked());
        ASSERT_TRUE(app.Press(first));
        ASSERT_TRUE(app.WaitUntil([&] { return !first->IsLocked(); }, 1000, "the first foot freed"));
        Check("results one foot locked");
        ASSERT_TRUE(app.Press(last));
        ASSERT_TRUE(app.WaitUntil([&] { return last->IsLocked(); }, 1000, "the last foot locked"));
        Check("results other feet locked");
        ASSERT_TRUE(app.Press(last));
        ASSERT_TRUE(app.Press(first));
        ASSERT_TRUE(app.WaitUntil([&] { return first->IsLocked() && !last->IsLocked(); }, 1000, "the first feet locked again"));
        App().Advance(500);
    }

    // Virtual alignment: the entry fields over the free feet, a foot's keypad and a typed move.
    ASSERT_TRUE(app.Press(results->VirtualAlignmentButton()));
    VirtualAlignment* virtualAlignment = nullptr;
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            virtualAlignment = results->Content()->VirtualAlignmentPanel();
            return virtualAlignment && virtualAlignment->ClassListContains("visible-fields");
        },
        3000, "virtual alignment's fields"));
    Check("virtual alignment");
    {
        platform::ui::Label* field = nullptr;
        for (int foot = 0; !field && foot < int(results->Content()->VerticalFields().size()); ++foot) {
            field = virtualAlignment->GetField(foot, true);
        }
        ASSERT_NE(field, nullptr) << "an entry field over a free foot";
        ASSERT_TRUE(app.Press(field));
        ASSERT_TRUE(app.WaitUntil([&] { return virtualAlignment->ActiveField().first >= 0; }, 1000, "the foot's keypad"));
        Check("virtual alignment keypad");
        // The keypad leaves the values it changes and the field it types into in sight.
        const QRect pad = InWindow(app.Window(), virtualAlignment->Pad());
        for (QWidget* values : {static_cast<QWidget*>(results->Content()->ValuesVertical()),
                                static_cast<QWidget*>(results->Content()->ValuesHorizontal())}) {
            EXPECT_FALSE(pad.intersects(InWindow(app.Window(), values)));
        }
        EXPECT_FALSE(pad.intersects(InWindow(app.Window(), field)));
        ASSERT_TRUE(app.Type("0.15"));
        ASSERT_TRUE(app.WaitUntil([&] { return virtualAlignment->ActiveField().first < 0; }, 1000, "the keypad closed"));
        EXPECT_EQ(field->Text(), "0.15");
        Check("virtual alignment moved");
    }
    ASSERT_TRUE(app.Press(results->VirtualAlignmentButton()));
    App().Advance(ResultsUI::VirtualPanelRemoveMs + 200);

    // Live alignment in the plane the units stand in, then the other plane after its check.
    ASSERT_TRUE(app.Press(results->LiveButton()));
    ASSERT_TRUE(app.WaitScreen<LiveScreen>());
    auto* live = app.Screen<LiveScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return live->Widget() && app.IsShown(live->Widget()->Values()); }, 10000, "the live values"));
    const bool startsVertical = live->Widget()->GetMode() == LiveScreen::Mode::Vertical;
    Check(startsVertical ? "live vertical" : "live horizontal", 1500);
    {
        ChangePositionButton* other = startsVertical ? live->Widget()->HorizontalBtn() : live->Widget()->VerticalBtn();
        ASSERT_TRUE(other->IsShown()) << "the button to the other plane";
        ASSERT_TRUE(app.Press(other));
        ModalConfirm* dialog = OpenConfirm();
        ASSERT_NE(dialog, nullptr);
        QPointer<ModalConfirm> alive(dialog);
        platform::ui::Element* asking = dialog->Content();
        Check("plane change check");
        // The check's answer replaces the dialog's content.
        ASSERT_TRUE(app.WaitUntil([&] { return alive && alive->Content() != asking; }, 10000, "the plane check's answer"));
        App().Advance(600);
        FlatButton* proceed = ConfirmButtonOf(alive, true);
        ASSERT_NE(proceed, nullptr);
        const bool passed = proceed->EnabledInHierarchy();
        Check(passed ? "plane change checked" : "plane change refused");
        ASSERT_TRUE(passed) << "the units stood still: the check passes";
        ASSERT_TRUE(app.Press(proceed));
        ASSERT_TRUE(WaitClosed(alive, "the plane check"));
        // The units still stand in the old plane: the new one guides them there first.
        const auto next = startsVertical ? LiveScreen::Mode::Horizontal : LiveScreen::Mode::Vertical;
        ASSERT_TRUE(app.WaitUntil([&] { return live->Widget()->GetMode() == next && live->Session().IsOffTarget(); }, 5000, "the other plane"));
        Check(startsVertical ? "live horizontal off the plane" : "live vertical off the plane", 1500);
    }

    // Back to the setup by the step bar, into the dimensions (which keep the setup labels on the
    // stand) and straight on to the results by the step bar: the labels stay behind.
    auto* steps = TopBar::Instance()->StepsContainer();
    ASSERT_TRUE(app.Press(steps->SetupStep()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.WaitSideBarInPlace());
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    App().Advance(800);
    auto* labels = MeasuringStandView::FindInstance()->SetupControl().UiSetup();
    ASSERT_TRUE(labels->ActiveInHierarchy()) << "the dimensions show the setup labels";
    ASSERT_TRUE(app.Press(steps->ResultStep()));
    ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
    ASSERT_TRUE(app.WaitUntil([&] { return results->Content() && app.IsShown(results->Content()->ValuesHorizontal()); }, 5000,
                              "the result's rows again"));
    Check("results from the dimensions", ResultsUI::ShowDelay);
    EXPECT_FALSE(labels->ActiveInHierarchy()) << "the setup labels under the results";
}

// The same app over two emulated units: a job started with both connected, then the link to the
// movable unit lost on the setup screen. The connection-lost modal while it reconnects, after the
// reconnection failed (Retry and Home offered), and Retry once the unit is back.
class LayoutMatrixUnits : public LayoutMatrix {
protected:
    void SetUp() override { Start(Journey::Radio::EmulatedUnits); }
};

TEST_P(LayoutMatrixUnits, TheConnectionLostModal) {
    auto& app = App();
    ASSERT_TRUE(app.AcceptAgreement());
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    auto* lists = home->Panel()->Selection();
    ASSERT_TRUE(app.WaitUntil([&] { return !lists->ListS()->Items().empty() && !lists->ListM()->Items().empty(); }, 10000,
                              "both units in the scan's lists"));
    ASSERT_TRUE(app.Press(lists->ListS()->Items().front()));
    ASSERT_TRUE(app.Press(lists->ListM()->Items().front()));
    Check("home units");
    ASSERT_TRUE(app.Press(lists->ConnectButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return home->Panel()->CurrentStatus() == HomeUI::Status::SUCCESS; }, 60000, "both units connected"));
    Check("home connected");
    {
        // Turn-off and search-again stand level whichever caption wraps ("Выключить блоки").
        auto* off = home->Panel()->ShutDownButton();
        auto* again = home->Panel()->RestartConnectionButton();
        ASSERT_TRUE(off && again);
        EXPECT_EQ(InWindow(app.Window(), off->InnerButton()).top(), InWindow(app.Window(), again->InnerButton()).top());
    }
    ASSERT_TRUE(app.Press(home->Panel()->NewButton()));
    auto* next = home->Panel()->SettingsContinueButton();
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"));
    ASSERT_TRUE(app.Press(next));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
    ASSERT_TRUE(app.WaitSideBarInPlace());

    auto* central = app.Central();
    central->SetConnectable(Journey::AOM_ADDRESS, false);
    central->DropLink(Journey::AOM_ADDRESS);
    ConnectionModal* lost = nullptr;
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            lost = static_cast<ConnectionModal*>(app.FindVisible(Journey::ByClass(ConnectionModal::StyleConnectionModal)));
            return lost && lost->IsShowing();
        },
        10000, "the connection-lost modal"));
    ASSERT_EQ(lost->CurrentStage(), ConnectionModal::Stage::Connecting);
    Check("connection lost", ConnectionModal::FADE_OUT_MS + 200);
    ASSERT_TRUE(app.WaitUntil([&] { return lost->CurrentStage() == ConnectionModal::Stage::Failed; }, 60000, "the reconnection to fail"));
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(lost->RetryButton()); }, 3000, "Retry"));
    Check("connection failed");
    central->SetConnectable(Journey::AOM_ADDRESS, true);
    central->Advertise(Journey::AOM_ADDRESS);
    ASSERT_TRUE(app.Press(lost->RetryButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return !app.FindVisible(Journey::ByClass(ConnectionModal::StyleConnectionModal)); }, 60000,
                              "the modal to go after Retry"));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    Check("connection back");
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutMatrixUnits, ::testing::ValuesIn(MatrixLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Languages, LayoutMatrix, ::testing::ValuesIn(MatrixLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
