// What the setup and results screens offer and refuse, through the app's own window: the user
// manual's button on home and in the settings, the foot that turns the choice of locked feet on
// from the results, a distance the job cannot use refused where it is typed, and the report's
// setup picture following the speed. Every step is pictured (AO_JOURNEY_DIR).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "alignment/measure/measurement.h"
#include "alignment/models/measurement_setup.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/select_language.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "screens/report/report_images.h"
#include "screens/report/user_manual_btn.h"
#include "screens/report/web_app.h"
#include "screens/results/results_screen.h"
#include "screens/results/results_ui.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_setup.h"
#include "screens/setup/base_bound_switch.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/setup/tolerances_screen.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"
#include "screens/stand/heads_view.h"
#include "platform/qt/app_host.h"
#include "platform/scene3d/camera_rig.h"
#include "tests/support/app_driver/app_driver.h"
#include "ui/kit/action_button.h"
#include "screens/shell/settings_modal.h"
#include "screens/shell/settings_modal_controller.h"
#include "ui/kit/side_bar.h"

namespace {

using Journey::AppDriver;
using Journey::ByClass;
using Journey::ByName;
using Journey::ByText;

class SetupJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(app.AcceptAgreement());
    }
    void Shoot(const QString& what) { app.Shoot(QString("setup-journey-%1-%2").arg(++shots, 2, 10, QChar('0')).arg(what)); }

    // Demo, past the job's settings, to the setup screen with its side bar in place.
    void StartDemo() {
        auto* home = app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(app.Press(home->Panel()->DemoButton()));
        auto* next = home->Panel()->SettingsContinueButton();
        ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"));
        ASSERT_TRUE(app.Press(next));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
        ASSERT_TRUE(app.WaitUntil([&] { return app.Shows("Dimensions"); }, 30000, "the setup side bar after the intro"));
        app.Advance(SideBar::SLIDE_IN_MS + 200);
    }
    // The fields still empty, each typed and confirmed, back on the setup screen.
    void Dimensions(const std::vector<QString>& values) {
        ASSERT_TRUE(app.Press(ByText("Dimensions")));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
        for (const auto& value : values) {
            ASSERT_TRUE(app.Type(value));
            app.Advance(300);
        }
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    }
    void SettleMeasurement(const std::string& what) {
        auto* measurement = Models::Measurement::Instance();
        const auto action = measurement->CurrentAction();
        ASSERT_TRUE(app.WaitUntil(
            [&] {
                if (measurement->IsCalculating()) app.Clock().Loop().WaitForPosted(std::chrono::milliseconds(10000));
                return action.IsCompleted();
            },
            20000, what));
        app.Advance(300);
    }
    // The clock method at 9, 12 and 3 o'clock (the demo units turned to each), then Result.
    void MeasureToResults() {
        ASSERT_TRUE(app.Press(ByText("Measure")));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
        auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
        ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                                  5000, "the measurement controls"));
        auto* measure = screen->MeasurementUIScreen()->MeasureButton();
        for (double angle : {270.0, 0.0, 90.0}) {
            ASSERT_TRUE(app.TurnUnitsTo(angle));
            ASSERT_TRUE(app.WaitUntil([&] { return measure->InnerButton()->isEnabled(); }, 5000, "Measure at " + std::to_string(angle)));
            ASSERT_TRUE(app.Press(measure));
            ASSERT_NO_FATAL_FAILURE(SettleMeasurement("the point at " + std::to_string(angle)));
        }
        ASSERT_TRUE(app.WaitUntil([&] { return screen->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
        ASSERT_TRUE(app.Press(ByText("Result")));
        ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
        app.Advance(1500);
    }

    AppDriver app;
    int shots = 0;
};

// Home places the manual's button, and so does the settings modal.
TEST_F(SetupJourney, TheUserManualButtonIsOnHomeAndInTheSettings) {
    platform::ui::Element* manual = nullptr;
    const bool shown = app.WaitUntil([&] { return (manual = app.FindVisible(ByClass("home__manual-btn"))) != nullptr; }, 3000,
                                     "the manual's button on home");
    Shoot("home-manual");
    ASSERT_TRUE(shown);
    EXPECT_NE(dynamic_cast<UserManual::Btn*>(manual), nullptr);
    EXPECT_FALSE(app.WhyNotPressable(manual).has_value());
    // Beside the language picker, not over it.
    auto* language = app.Screen<HomeScreen>()->Panel()->Language();
    const QRect own(manual->mapTo(&app.Window(), QPoint(0, 0)), manual->size());
    const QRect other(language->mapTo(&app.Window(), QPoint(0, 0)), language->size());
    EXPECT_FALSE(own.intersects(other));
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_TRUE(app.Press(SideBar::SettingsButton()));
    app.Advance(800);
    auto* inSettings = app.FindVisible(ByClass("user-manual-button"));
    ASSERT_NE(inSettings, nullptr) << "the settings modal shows the manual's button";
    EXPECT_NE(inSettings, manual);
    Shoot("settings-manual");
}

// A distance of 0 or below is refused where it is typed, with the reason.
TEST_F(SetupJourney, ANegativeDistanceIsRefusedWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_TRUE(app.Press(ByText("Dimensions")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    auto* setup = MeasurementSetup::Instance();
    const auto field = setup->Dimensions().GetFirstUnfilledField();
    // 5, then the sign key.
    ASSERT_TRUE(app.Type("5", false));
    ASSERT_TRUE(app.Press(ByName("Sign")));
    ASSERT_TRUE(app.Shows("-5"));
    ASSERT_TRUE(app.Press(ByName("Confirm")));
    app.Advance(600);
    EXPECT_EQ(setup->Dimensions().GetField(field), 0.0) << "not stored";
    EXPECT_TRUE(app.Shows("The distance must be above 0.")) << "the user is told why";
    EXPECT_EQ(app.Screen<BasicAlignment::DimensionsScreen>()->ActiveFieldName(), field);
    Shoot("distance-refused");
}

// The results without the choice of locked feet: beside each plane's stationary machine a foot
// that turns the choice on and leads to the setup screen, where the feet can be locked.
TEST_F(SetupJourney, TheResultsOfferTheChoiceOfLockedFeet) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_NO_FATAL_FAILURE(Dimensions({"250", "400"}));
    ASSERT_FALSE(MeasurementSetup::Instance()->BaseBound().CustomizationEnabled);
    ASSERT_NO_FATAL_FAILURE(MeasureToResults());
    auto* content = app.Screen<ResultsScreen>()->Content();
    ASSERT_NE(content, nullptr);
    for (bool vertical : {true, false}) {
        auto* foot = content->BaseBoundActivation(vertical);
        ASSERT_NE(foot, nullptr) << (vertical ? "vertical" : "horizontal");
        EXPECT_TRUE(app.IsShown(foot)) << (vertical ? "vertical" : "horizontal");
        EXPECT_FALSE(app.WhyNotPressable(foot).has_value()) << *app.WhyNotPressable(foot);
    }
    Shoot("results-lock-feet");
    ASSERT_TRUE(app.Press(content->BaseBoundActivation(true)));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    EXPECT_TRUE(MeasurementSetup::Instance()->BaseBound().CustomizationEnabled);
    auto* screen = app.Screen<BasicAlignment::SetupScreen>();
    ASSERT_NE(screen->Switch(), nullptr);
    app.Advance(1000);
    ASSERT_FALSE(screen->Switch()->AllFeet().empty());
    EXPECT_TRUE(app.IsShown(screen->Switch()->AllFeet().front())) << "the feet to lock";
    Shoot("setup-lock-feet");
}

// The report's setup picture is taken anew when the speed changed after the dimensions.
TEST_F(SetupJourney, TheSetupPictureFollowsTheSpeed) {
    using Images = Report::ReportImages;
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_NO_FATAL_FAILURE(Dimensions({"250", "400"}));
    auto& pictures = WebApp::Instance()->Images();
    auto* rig = MeasuringStandView::FindInstance()->CameraControl().Rig();
    const auto settle = [&] {
        return app.WaitUntil([&] { return !pictures.IsTakingSetupImage() && !rig->IsBlending(); }, 10000, "the setup picture");
    };
    ASSERT_TRUE(settle());
    const auto file = app.Host().DataFolder() / Images::SETUP_IMAGE;
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto before = pictures.SetupImageHash();
    std::filesystem::remove(file);
    ASSERT_TRUE(app.TapScene(Stand::RPM_FIELD_NAME));
    ASSERT_TRUE(app.WaitScreen<RpmScreen>());
    ASSERT_TRUE(app.Type("3000"));
    ASSERT_TRUE(app.WaitScreen<TolerancesScreen>());
    ASSERT_TRUE(app.Press(ByText("Back")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(std::filesystem::exists(file)) << "a new speed is a new picture";
    EXPECT_NE(pictures.SetupImageHash(), before);
}

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
