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
#include "tests/support/app_driver/app_driver.h"
#include "tests/support/layout/layout_checker.h"
#include "ui/kit/bootstrap.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/side_bar.h"

namespace {

using Journey::AppDriver;
using Journey::ByName;
using Journey::ByText;
using Languages = Internationalization::I18n::Languages;

struct LanguageCode {
    const char* Code;
    Languages Language;
};
constexpr LanguageCode LANGUAGES[] = {{"en", Languages::English}, {"ru", Languages::Russian},
                                      {"zh", Languages::Chinese}, {"ko", Languages::Korean},
                                      {"es", Languages::Spanish}, {"tr", Languages::Turkish},
                                      {"pt", Languages::Portuguese}};

QString Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? QString::fromLocal8Bit(v) : QString::fromLatin1(fallback);
}

QSize MatrixSize() {
    const QStringList wh = Env("AO_MATRIX_SIZE", "1280x800").split('x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

std::vector<std::string> MatrixLanguages() {
    std::vector<std::string> out;
    for (const auto& code : Env("AO_MATRIX_LANGUAGES", "en").split(',', Qt::SkipEmptyParts)) out.push_back(code.toStdString());
    return out;
}

// One walk: the app at the matrix's size and scale in one language, checked screen by screen.
class LayoutMatrix : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const auto* found = std::find_if(std::begin(LANGUAGES), std::end(LANGUAGES),
                                         [&](const LanguageCode& l) { return GetParam() == l.Code; });
        ASSERT_NE(found, std::end(LANGUAGES)) << "no language " << GetParam();
        _place.Size = MatrixSize();
        ASSERT_FALSE(_place.Size.isEmpty()) << "AO_MATRIX_SIZE is WxH";
        _place.Scale = static_cast<int>(Journey::ProcessScale());
        _place.Language = found->Code;
        Journey::AppOptions options;
        options.WindowSize = _place.Size;
        options.Scale = Journey::ProcessScale();
        options.Language = found->Language;
        _app = std::make_unique<AppDriver>(options);
        ASSERT_TRUE(_app->Start());
        // The app fills the screen it runs on: the screen's shape is the window's.
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->size(), _place.Size) << "run under an X screen of the window's size times the scale";
    }
    void TearDown() override { _app.reset(); }

    AppDriver& App() { return *_app; }

    // Lets the screen settle (slides and fades end), then checks it and saves its picture.
    void Check(const QString& screen, int settleMs = 700) {
        App().Advance(settleMs);
        EXPECT_TRUE(App().WaitSideBarInPlace()) << screen.toStdString();
        for (auto* panel : App().Window().findChildren<platform::ui::Panel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (panel->isVisible()) panel->LayoutNow();
        }
        _place.Screen = screen;
        ui_test::LayoutCheckOptions options;
        options.ShapeRoot = Bootstrap::Instance() ? Bootstrap::Instance()->UiRoot() : nullptr;
        options.ScreenPixels = _place.Size * _place.Scale;
        const auto faults = ui_test::CheckLayout(App().Window(), options);
        EXPECT_TRUE(faults.empty()) << ui_test::FormatFaults(_place, faults).toStdString();
        ++_checked;
        const QString dir = Env("AO_MATRIX_DIR", "");
        if (!dir.isEmpty()) {
            const QString sub = QString("%1/%2x%3@%4x/%5").arg(dir).arg(_place.Size.width()).arg(_place.Size.height()).arg(_place.Scale).arg(_place.Language);
            QDir().mkpath(sub);
            App().Shoot(screen).save(QString("%1/%2-%3.png").arg(sub).arg(_checked, 2, 10, QChar('0')).arg(QString(screen).replace(' ', '-')));
        }
    }

    // A press on a modal's backdrop, beside its panel (at the window's right edge, half way down).
    void PressBackdrop() {
        QWidget& window = App().Window();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(window.width() - 4, window.height() / 2));
        App().RunFrames(2);
    }

    // The shown action button with this icon (the side bar's buttons are told apart by their icons
    // in every language).
    ActionButton* Action(const QString& icon) {
        for (auto* e : App().Window().findChildren<platform::ui::Element*>()) {
            auto* b = dynamic_cast<ActionButton*>(e);
            if (b && b->IconName() == icon && App().IsShown(b)) return b;
        }
        return nullptr;
    }
    // The first shown element of a type (findChildren would match every element: the element
    // types carry no meta-object of their own).
    template <class T>
    T* Shown() {
        for (auto* e : App().Window().findChildren<platform::ui::Element*>()) {
            if (auto* t = dynamic_cast<T*>(e); t && App().IsShown(t)) return t;
        }
        return nullptr;
    }

    ui_test::LayoutPlace _place;
    int _checked = 0;

private:
    std::unique_ptr<AppDriver> _app;
};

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
