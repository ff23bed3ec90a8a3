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
#include <cstdlib>

#include "platform/qt/panel.h"
#include "screens/home/home_screen.h"
#include "screens/results/express_setup_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/select_language.h"
#include "screens/home/user_agreement.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "screens/measure/select_methods.h"
#include "screens/setup_screens/dimensions_screen.h"
#include "screens/setup_screens/setup_screen.h"
#include "screens/setup_screens/soft_foot_screen.h"
#include <QTest>

#include "screens/setup_screens/coupling_screen.h"
#include "screens/setup_screens/standard_tolerances.h"
#include "screens/setup_screens/thermal_growth_screen.h"
#include "screens/setup_screens/tolerances_screen.h"
#include "ui/kit/action_button.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/tolerance_input_dialog.h"
#include "ui/kit/tolerance_input_dialog_controller.h"
#include "tests/app/matrix/matrix_fixture.h"
#include "tests/support/app_driver/app_driver.h"
#include "tests/support/layout/layout_checker.h"
#include "ui/kit/bootstrap.h"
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
    Check("setup filled");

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
        ASSERT_TRUE(app.Press(dialog->Dialog()->Q({}, "cancel-button")));
        App().Advance(800);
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
    // The history table opens once there are results to list.
    if (measurement->TablesButton()->Enabled()) {
        ASSERT_TRUE(app.Press(measurement->TablesButton()));
        Check("measurement history", 1000);
        ASSERT_TRUE(app.Press(measurement->TablesButton()));
        App().Advance(800);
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

INSTANTIATE_TEST_SUITE_P(Languages, LayoutMatrix, ::testing::ValuesIn(MatrixLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
