// Whole jobs driven through the app's own window by presses, as a user goes through them.
#include <gtest/gtest.h>

#include <QImage>

#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/user_agreement.h"
#include "screens/setup_screens/setup_screen.h"
#include "tests/support/app_driver/app_driver.h"
#include "ui/kit/flat_button.h"

namespace {

using Journey::AppDriver;
using Journey::ByName;
using Journey::ByText;

// The driver presses only what a user could: the agreement covers the home screen's buttons and
// keeps its accept off until read.
TEST(Journey, PressesRefuseWhatIsCoveredDisabledOrHidden) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->Agreement(), nullptr);
    auto covered = app.WhyNotPressable(home->Panel()->RestartConnectionButton());
    ASSERT_TRUE(covered.has_value());
    EXPECT_NE(covered->find("is covered by"), std::string::npos) << *covered;
    auto disabled = app.WhyNotPressable(home->Agreement()->AcceptButton());
    ASSERT_TRUE(disabled.has_value());
    EXPECT_NE(disabled->find("is disabled"), std::string::npos) << *disabled;
    EXPECT_FALSE(app.Press(ByText("Accept"), 200));
    EXPECT_FALSE(app.Press(ByText("No such caption"), 100));
    ASSERT_TRUE(app.AcceptAgreement());
    EXPECT_FALSE(app.WhyNotPressable(home->Panel()->RestartConnectionButton()).has_value());
    // The settings of a new job are not shown until Demo is pressed.
    auto hidden = app.WhyNotPressable(home->Panel()->SettingsContinueButton());
    ASSERT_TRUE(hidden.has_value());
    EXPECT_NE(hidden->find("is hidden"), std::string::npos) << *hidden;
    EXPECT_TRUE(app.Shows("Demo"));
}

TEST(Journey, StartsAtTheSizeScaleAndLanguageAsked) {
    Journey::AppOptions options;
    options.WindowSize = QSize(1920, 1080);
    options.Scale = Journey::ProcessScale();
    options.Language = Internationalization::I18n::Languages::Russian;
    AppDriver app(options);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    EXPECT_EQ(Internationalization::I18n::Language().Get(), Internationalization::I18n::Languages::Russian);
    EXPECT_TRUE(app.Shows("Русский"));
    EXPECT_FALSE(app.Shows("English"));
    const QImage shot = app.Shoot("start-ru-1920x1080");
    EXPECT_EQ(shot.size(), QSize(1920, 1080) * options.Scale);
}

TEST(Journey, DemoJob) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    app.Shoot("demo-01-agreement");
    ASSERT_TRUE(app.AcceptAgreement());
    app.Shoot("demo-02-home");
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->Panel()->ShownMessageText(), "No Bluetooth adapter found");
    ASSERT_TRUE(app.Press(home->Panel()->DemoButton()));
    app.Shoot("demo-03-settings");
    ASSERT_TRUE(app.Press(home->Panel()->SettingsContinueButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
    app.Shoot("demo-04-setup");
}

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
