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

#include "platform/qt/panel.h"
#include "tests/support/app_driver/app_driver.h"
#include "tests/support/layout/layout_checker.h"
#include "ui/kit/action_button.h"
#include "ui/kit/bootstrap.h"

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
        options.Units = Units();
        _app = std::make_unique<AppDriver>(options);
        ASSERT_TRUE(_app->Start());
        // The app fills the screen it runs on: the screen's shape is the window's.
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->size(), _place.Size) << "run under an X screen of the window's size times the scale";
    }
    void TearDown() override { _app.reset(); }

    AppDriver& App() { return *_app; }
    // The radio the walk's app starts with (no adapter: the demo job).
    virtual Journey::Radio Units() const { return Journey::Radio::None; }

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

}  // namespace matrix_test
