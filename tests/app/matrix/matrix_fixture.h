#pragma once
// The layout matrix's walk fixture, shared by the walks: the app started at the matrix's window
// size and device scale in one language (AO_MATRIX_SIZE, AO_JOURNEY_SCALE, AO_MATRIX_LANGUAGES),
// and Check, which lets a screen settle, checks it from the element tree and saves its picture
// under AO_MATRIX_DIR when that is set.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <cmath>

#include "device/units/facade/devices.h"
#include "screens/report/web_app.h"
#include "screens/stand/measuring_stand_view.h"
#include "platform/qt/panel.h"
#include "screens/stand/heads_view.h"
#include "tests/support/ble/emulated_ble_central.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"
#include "tests/support/app_driver/app_driver.h"
#include "tests/support/layout/layout_checker.h"
#include "ui/kit/action_button.h"
#include "app/bootstrap.h"

namespace matrix_test {

using Journey::AppDriver;
using Journey::ByName;
using Journey::ByText;
using Languages = Internationalization::I18n::Languages;

struct LanguageCode {
    const char* Code;
    Languages Language;
};
inline constexpr LanguageCode LANGUAGES[] = {{"en", Languages::English}, {"ru", Languages::Russian},
                                      {"zh", Languages::Chinese}, {"ko", Languages::Korean},
                                      {"es", Languages::Spanish}, {"tr", Languages::Turkish},
                                      {"pt", Languages::Portuguese}};

inline QString Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? QString::fromLocal8Bit(v) : QString::fromLatin1(fallback);
}

inline QSize MatrixSize() {
    const QStringList wh = Env("AO_MATRIX_SIZE", "1280x800").split('x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

inline std::vector<std::string> MatrixLanguages() {
    std::vector<std::string> out;
    for (const auto& code : Env("AO_MATRIX_LANGUAGES", "en").split(',', Qt::SkipEmptyParts)) out.push_back(code.toStdString());
    return out;
}

// One walk: the app at the matrix's size and scale in one language, checked screen by screen.
class LayoutMatrix : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { Start(Units()); }
    // The radio the walk's app starts with (no adapter: the demo job).
    virtual Journey::Radio Units() const { return Journey::Radio::None; }
    void Start(Journey::Radio units) {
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
        options.Units = units;
        _app = std::make_unique<AppDriver>(options);
        if (_app->Central()) {
            // Each unit sees the other's beam at a good light level.
            for (const char* address : {Journey::AOM_ADDRESS, Journey::AOS_ADDRESS}) _app->Central()->Unit(address).State.LevelPerAccumulationTime = 170.0;
        }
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
            // One series of pictures per walk: the walks of a size and language share the folder.
            const QString walk = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).section('/', 0, 0);
            App().Shoot(screen).save(QString("%1/%2-%3-%4.png").arg(sub, walk).arg(_checked, 2, 10, QChar('0')).arg(QString(screen).replace(' ', '-')));
        }
    }

    // Until the setup screen's picture for the report is taken and the camera is back at rest: the
    // picture turns the 3D view to the side for a moment on an entry with a new, filled setup.
    ::testing::AssertionResult WaitSetupPicture() {
        auto* stand = MeasuringStandView::FindInstance();
        auto* rig = stand ? stand->CameraControl().Rig() : nullptr;
        return App().WaitUntil(
            [&] {
                auto* web = WebApp::Instance();
                return !(web && web->Images().IsTakingSetupImage()) && !(rig && rig->IsBlending());
            },
            10000, "the setup picture and the camera blend");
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

    // The confirmation dialog once it is open, or null.
    ModalConfirm* OpenConfirm() {
        ModalConfirm* found = nullptr;
        const bool open = App().WaitUntil(
            [&] {
                found = nullptr;
                for (auto* e : App().FindAll(Journey::ByClass(ModalConfirm::StyleModalActive))) {
                    if (auto* m = dynamic_cast<ModalConfirm*>(e); m && App().IsShown(m->Content())) found = m;
                }
                return found != nullptr;
            },
            3000, "a confirmation dialog");
        return open ? found : nullptr;
    }
    // The dialog's confirm button, or the other one.
    static FlatButton* ConfirmButtonOf(ModalConfirm* dialog, bool confirm) {
        for (auto* b : dialog->Content()->QueryAll<FlatButton>()) {
            if (b->ClassListContains(ModalConfirm::StyleButtonConfirm) == confirm) return b;
        }
        return nullptr;
    }
    // Opens a confirmation dialog with a press, checks it and answers it; the dialog fades out.
    void CheckConfirm(platform::ui::Element* opener, const QString& screen, bool confirm) {
        ASSERT_TRUE(App().Press(opener)) << screen.toStdString();
        ModalConfirm* dialog = OpenConfirm();
        ASSERT_NE(dialog, nullptr) << screen.toStdString();
        Check(screen);
        ASSERT_TRUE(App().Press(ConfirmButtonOf(dialog, confirm))) << screen.toStdString();
        ASSERT_TRUE(WaitClosed(dialog, screen.toStdString()));
    }
    // Until the dialog has faded out of the tree (it is deleted later, by the event loop).
    ::testing::AssertionResult WaitClosed(ModalConfirm* dialog, const std::string& what) {
        QPointer<ModalConfirm> alive(dialog);
        return App().WaitUntil([&] { return !alive || !alive->Parent(); }, 3000, what + " to close");
    }

    // Both simulated units turned by a drag on a head in the 3D view, as a user turns them in demo
    // mode.
    void TurnUnitsTo(double degrees) {
        auto near = [degrees](double angle) { return std::abs(std::remainder(angle - degrees, 360.0)) < 2.0; };
        auto there = [&] {
            return near(DeviceUnits::Devices::Instance()->AOS().Angle()) && near(DeviceUnits::Devices::Instance()->AOM().Angle());
        };
        // The drag's end falls a few degrees short where the view foreshortens the turn: a
        // user drags again from there.
        for (int attempt = 0; attempt < 5 && !there(); ++attempt) {
            // After a short drag the next one aims past the target by what is left.
            const double left = std::remainder(degrees - DeviceUnits::Devices::Instance()->AOS().Angle(), 360.0);
            ASSERT_NO_FATAL_FAILURE(DragUnitsTowards(attempt == 0 ? degrees : degrees + left));
        }
        ASSERT_TRUE(App().WaitUntil(there, 3000, "the units at " + std::to_string(degrees)))
            << "AOS " << DeviceUnits::Devices::Instance()->AOS().Angle() << " AOM " << DeviceUnits::Devices::Instance()->AOM().Angle();
    }
    void DragUnitsTowards(double degrees) {
        auto* heads = HeadsView::Instance();
        ASSERT_NE(heads, nullptr);
        auto* pivot = heads->HeadS();
        platform::scene3d::Node* head =
            heads->ProHeadS() && heads->ProHeadS()->ActiveInHierarchy() ? heads->ProHeadS() : pivot->Children().front().get();
        auto from = App().ScreenPointOf(head);
        auto centre = App().ScreenPointOf(pivot);
        ASSERT_TRUE(from && centre) << "the heads are out of view";
        const double radius = std::max(80.0, std::hypot(from->x() - centre->x(), from->y() - centre->y()));
        const double start = DeviceUnits::Devices::Instance()->AOS().Angle();
        const double delta = std::remainder(degrees - start, 360.0);
        std::vector<QPoint> path;
        for (int step = 1; step <= 8; ++step) {
            const double a = (start + delta * step / 8.0) * std::numbers::pi / 180.0;
            path.push_back(*centre + QPoint(static_cast<int>(std::lround(radius * std::sin(a))),
                                            static_cast<int>(std::lround(-radius * std::cos(a)))));
        }
        ASSERT_TRUE(App().Drag(*from, path, 3));
        App().RunFrames(10);
    }

    // Until the measurement's action (a point, the final calculation) has ended; the calculation
    // runs on a worker thread and is given real time.
    void SettleMeasurement(const std::string& what) {
        auto* measurement = Models::Measurement::Instance();
        ASSERT_NE(measurement, nullptr);
        const auto action = measurement->CurrentAction();
        ASSERT_TRUE(App().WaitUntil(
            [&] {
                if (measurement->IsCalculating()) App().Clock().Loop().WaitForPosted(std::chrono::milliseconds(10000));
                return action.IsCompleted();
            },
            20000, what));
        App().Advance(300);
    }

    ui_test::LayoutPlace _place;
    int _checked = 0;

private:
    std::unique_ptr<AppDriver> _app;
};

}  // namespace matrix_test
