// Pictures of the home screen on a real X server, in each connection status, with its settings
// sub-screen and the user agreement; the colours that carry meaning are checked by pixel.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <cstdlib>

#include "tests/screens/home/home_fixture.h"

namespace HomeTest {
namespace {

using Status = HomeUI::Status;

class HomePictures : public HomeFixture {
public:
    // Lays out and raises the screen, lets it draw, and returns what the X server shows. The
    // picture goes to disk only when AO_GALLERY_DIR is set; the pixel checks work without it.
    QImage Shoot(const QString& name) {
        Layout();
        Root()->show();
        Root()->raise();
        // Handling events and advancing the clock by turns lets painting and animations move on
        // together; the five rounds add 80 ms to the test's time.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            clock.Advance(16);
        }
        QApplication::processEvents();
        // Window 0 is the whole desktop, so the screen's corner is needed in desktop coordinates,
        // and whatever lies on top is grabbed too. The size matches the 1280 by 800 of the root,
        // so positions in the picture agree with element bounds.
        const QPoint origin = Root()->mapToGlobal(QPoint(0, 0));
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), 1280, 800).toImage();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            shot.save(QString(dir) + "/home-" + name + ".png");
        }
        return shot;
    }
    // The colour of an element's face as drawn, beside its caption.
    static QColor At(const QImage& shot, platform::ui::Element* e) {
        const QRectF box = e->WorldBound();
        return shot.pixelColor(QPoint(static_cast<int>(box.left()) + 10, static_cast<int>(box.center().y())));
    }
    // Compares channel by channel, with the tolerance itself still accepted. The green #99FF5A and
    // the grey #424242 differ by 87 in red alone (153 and 66), far above the default 12.
    static bool Near(QColor a, QColor b, int tolerance = 12) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // Looks at every second pixel in both directions, a quarter of the picture, so a count above 5
    // stands for some twenty pixels or more. The tolerance of 30 also takes in softened edges.
    static int Count(const QImage& shot, QColor colour) {
        int n = 0;
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2) n += Near(shot.pixelColor(x, y), colour, 30);
        }
        return n;
    }
    // Both lists must already hold a unit, so ScanFinds(1, 1) has to come first.
    void SelectBoth() {
        auto* lists = Panel()->Selection();
        Press(lists->ListS()->Items().front());
        Press(lists->ListM()->Items().front());
    }
};

TEST_F(HomePictures, TheAgreementThenEachStatusAndTheSettings) {
    Start(false);
    Root()->resize(1280, 800);
    auto* agreement = Home()->Agreement();
    ASSERT_NE(agreement, nullptr);
    auto shot = Shoot("agreement");
    EXPECT_FALSE(Near(At(shot, agreement->AcceptButton()), QColor("#99FF5A"))) << "accept waits for the end";
    auto* bar = agreement->ScrollText()->Area()->verticalScrollBar();
    bar->setValue(bar->maximum());
    shot = Shoot("agreement-read");
    EXPECT_TRUE(Near(At(shot, agreement->AcceptButton()), QColor("#99FF5A")));
    Press(agreement->AcceptButton());
    clock.Advance(600);

    ASSERT_TRUE(ScanFinds(1, 1));
    SelectBoth();
    shot = Shoot("scanning");
    EXPECT_FALSE(Panel()->RestartConnectionButton()->isVisible()) << "no search again beside the lists";
    // Both unit monitors in their colours; continue is green once both are chosen.
    EXPECT_GT(Count(shot, QColor("#FF5CFC")), 5);
    EXPECT_GT(Count(shot, QColor("#5ADBFF")), 5);
    EXPECT_TRUE(Near(At(shot, Panel()->Selection()->ConnectButton()), QColor("#99FF5A")));

    Press(Panel()->Selection()->ConnectButton());
    // Long enough for the sub-screen to change, yet short enough for the attempt to be still
    // running, which the status check after the picture confirms.
    clock.Advance(450);
    shot = Shoot("connecting");
    EXPECT_EQ(Panel()->CurrentStatus(), Status::CONNECTING);
    EXPECT_FALSE(Near(At(shot, Panel()->NewButton()), QColor("#99FF5A"))) << "new waits for the connection";

    ASSERT_TRUE(clock.RunUntilTrue([&] { return Panel()->CurrentStatus() == Status::SUCCESS; }, 60000));
    clock.Advance(500);
    shot = Shoot("connected");
    EXPECT_TRUE(Near(At(shot, Panel()->NewButton()), QColor("#99FF5A")));

    Press(Panel()->NewButton());
    clock.Advance(500);
    shot = Shoot("settings");
    EXPECT_TRUE(Near(At(shot, Panel()->SettingsContinueButton()), QColor("#99FF5A")));
    // Back to the job buttons, since the error picture below checks the new and demo buttons
    // there.
    Press(Panel()->SettingsBackButton());
    clock.Advance(500);

    // A lost unit turns the status to error.
    DeviceUnits::Devices::Instance()->AOS().SetIsConnected(false);
    clock.Advance(500);
    shot = Shoot("error");
    EXPECT_EQ(Panel()->CurrentStatus(), Status::ERROR);
    EXPECT_FALSE(Near(At(shot, Panel()->NewButton()), QColor("#99FF5A")));
    EXPECT_TRUE(Near(At(shot, Panel()->DemoButton()), QColor("#424242")));
}

class HomePicturesWithoutRadio : public HomePictures {
public:
    // The base fixture is complete when this body runs, so the emulated radio exists, and the
    // option is set before Start() first uses it.
    HomePicturesWithoutRadio() { central->Options().AdapterPresent = false; }
};

TEST_F(HomePicturesWithoutRadio, NoAdapter) {
    Start();
    AcceptAgreementIfShown();
    clock.Advance(500);
    auto shot = Shoot("no-adapter");
    EXPECT_EQ(Panel()->ShownMessageText(), "No Bluetooth adapter found");
    EXPECT_TRUE(Near(At(shot, Panel()->DemoButton()), QColor("#424242")));

    // The language list open: the language in force is framed in green.
    Press(Panel()->Language()->LanguageButton());
    shot = Shoot("languages");
    auto* english = Panel()->Language()->Items()[0];
    const QRectF box = english->WorldBound();
    // One pixel inside the left edge lies on the frame, not on the face that At() samples. The
    // wider tolerance of 40 allows for the frame's colour blending with its surroundings.
    EXPECT_TRUE(Near(shot.pixelColor(QPoint(static_cast<int>(box.left()) + 1, static_cast<int>(box.center().y()))), QColor("#99FF5A"), 40));
    auto* russian = Panel()->Language()->Items()[1];
    const QRectF other = russian->WorldBound();
    EXPECT_FALSE(Near(shot.pixelColor(QPoint(static_cast<int>(other.left()) + 1, static_cast<int>(other.center().y()))), QColor("#99FF5A"), 40));
}

// The widest captions of the two half-width buttons (Russian and Portuguese) ran to their borders.
TEST_F(HomePicturesWithoutRadio, TheHalfWidthButtonsKeepTheirCaptionsOffTheBorderInEveryLanguage) {
    using Internationalization::I18n;
    Start();
    for (auto language : I18n::LanguagesList()) {
        if (language != I18n::Language().Get()) {
            I18n::ChangeLanguage(language);
            clock.Advance(600);
            WaitHome();
        }
        clock.Advance(1000);  // the panel's entry has settled
        const auto name = QString::fromStdString(I18n::LanguageName(language));
        const QImage shot = Shoot("duo-" + name);
        for (platform::ui::Element* button : {static_cast<platform::ui::Element*>(Panel()->ReportButton()),
                                              static_cast<platform::ui::Element*>(Panel()->ContinueButton())}) {
            const QRect box = button->WorldBound().toAlignedRect();
            // Pixels can be read only inside the picture, so a button reaching beyond it stops the
            // test here.
            ASSERT_TRUE(shot.rect().contains(box)) << name.toStdString();
            const QColor face = shot.pixelColor(box.left() + 4, box.top() + 4);
            // Whatever is drawn on the face (caption, icon) between the border bands.
            int first = box.right(), last = box.left();
            for (int y = box.top() + 4; y < box.bottom() - 4; ++y) {
                for (int x = box.left() + 3; x < box.right() - 3; ++x) {
                    if (Near(shot.pixelColor(x, y), face, 24)) continue;
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
            ASSERT_LT(first, last) << name.toStdString() << ": nothing drawn on the button";
            // The distance counts from the button's edge: with the edge at 100, a caption starting
            // at 107 fails and one at 108 passes.
            EXPECT_GE(first - box.left(), 8) << name.toStdString();
            EXPECT_GE(box.right() - last, 8) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace HomeTest

int main(int argc, char** argv) {
    // Pictures need the X server; without one (listing the tests) the offscreen platform does.
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    QApplication app(argc, argv);
    // A fixed font keeps caption widths from following the desktop's default, which the border
    // distances depend on.
    QApplication::setFont(QFont("DejaVu Sans"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
