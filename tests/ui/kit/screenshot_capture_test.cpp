// Developer screenshots (the file, its name and size, the key) and the screen-shape classes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "core/storage/scoped_data_folder.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/responsive_breakpoints.h"
#include "ui/kit/screenshot_capture.h"

namespace fs = std::filesystem;
using namespace platform::ui;

namespace {

// Shows a 320 by 200 window with a 100 by 100 red box, so a test can check both the scale and the
// content of the saved image. The capture gets functions for the window and the data folder
// instead of the values themselves.
struct ScreenshotFixture : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(320, 200);
        Use(".red { width: 100px; height: 100px; background-color: #FF4D4D; }");
        Make("red");
        capture = std::make_unique<ScreenshotCapture>(
            ScreenshotCapture::Target{[this] { return static_cast<QWidget*>(&panel); }, [this] { return data.Root(); }});
        capture->Begin();
    }
    // Declared before capture so that it is destroyed after it, because the capture's target
    // function reads this folder's root.
    Libraries::ScopedDataFolder data;
    std::unique_ptr<ScreenshotCapture> capture;
};

TEST_F(ScreenshotFixture, SavesAPngOfTheWindowAtTwiceItsSizeNamedWithCountAndTime) {
    platform::Log::ScopedCapture log;
    EXPECT_EQ(capture->screenshotPath, data.Root() / "Screenshots");
    EXPECT_TRUE(fs::is_directory(capture->screenshotPath));
    { std::ofstream(capture->screenshotPath / "old.png") << "x"; }
    { std::ofstream(capture->screenshotPath / "notes.txt") << "x"; }

    // The number in the name is the count of PNG files before the shot. old.png makes it 1, and
    // notes.txt is not counted.
    auto path = capture->TakeScreenshotPublic();
    ASSERT_TRUE(path.has_value());
    const QString name = QString::fromStdString(path->filename().string());
    EXPECT_TRUE(QRegularExpression(R"(^1_Screenshot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png$)").match(name).hasMatch()) << name.toStdString();
    QImage image(QString::fromStdString(path->string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    // At double size the box covers pixels 0 to 199, so (100, 100) is red; at single size the box
    // would end at 99 and this check would fail.
    EXPECT_EQ(image.pixelColor(100, 100), QColor("#FF4D4D")) << "the red box, doubled";
    EXPECT_NE(image.pixelColor(300, 300), QColor("#FF4D4D"));
    EXPECT_TRUE(log.Contains("Скриншот сохранен: " + path->string()));
    EXPECT_TRUE(log.Contains("📸 Скриншот сделан!"));

    // The running number recounts the folder's PNG files.
    auto second = capture->TakeScreenshotPublic();
    ASSERT_TRUE(second.has_value());
    // old.png and the first screenshot are now in the folder.
    EXPECT_EQ(second->filename().string().substr(0, 2), "2_");
}

// A key press is only noted when it arrives; Frame takes the screenshot, so each check of the
// count follows a Frame call. The key is O until another one is set.
TEST_F(ScreenshotFixture, TheConfiguredKeyTakesOneScreenshotPerFrame) {
    auto count = [&] { return ScreenshotCapture::CountPngFiles(capture->screenshotPath); };
    QTest::keyClick(&panel, Qt::Key_P);
    capture->Frame();
    EXPECT_EQ(count(), 0);
    QTest::keyClick(&panel, Qt::Key_O);
    capture->Frame();
    EXPECT_EQ(count(), 1);
    capture->Frame();
    EXPECT_EQ(count(), 1) << "a press counts in one frame only";
    capture->SetScreenshotKey(Qt::Key_F12);
    QTest::keyClick(&panel, Qt::Key_O);
    QTest::keyClick(&panel, Qt::Key_F12);
    // Both presses fall into this one frame and add a single file.
    capture->Frame();
    EXPECT_EQ(count(), 2);
}

TEST(ResponsiveBreakpointsTest, EveryReachedBreakpointAddsItsClassAndMobileIsKnown) {
    struct Case {
        QSize screen;
        std::vector<std::string> classes;
        bool mobile;
    };
    // The thresholds are width divided by height and are deliberately out of order, because the
    // classes are expected in this order and not sorted by ratio. 1999 by 1000 gives 1.999 and
    // misses "mobile", while 600 by 800 gives 0.75 and reaches none.
    const std::vector<Breakpoint> points = {{"wide", 16.0f / 9.0f}, {"mobile", 2.0f}, {"square", 1.0f}};
    const Case cases[] = {
        {{1024, 768}, {"square"}, false},
        {{1920, 1080}, {"wide", "square"}, false},
        {{2000, 1000}, {"wide", "mobile", "square"}, true},  // exactly 2: reached
        {{1999, 1000}, {"wide", "square"}, false},
        {{600, 800}, {}, false},
    };
    for (const auto& c : cases) {
        Element root;
        ResponsiveBreakpoints breakpoints(points, [&] { return c.screen; });
        breakpoints.Classify(&root);
        // Each pass builds a new object, and Instance must point to the newest one.
        EXPECT_EQ(ResponsiveBreakpoints::Instance(), &breakpoints);
        QStringList expected;
        for (const auto& n : c.classes) expected << QString::fromStdString(n);
        EXPECT_EQ(root.GetClasses(), expected) << c.screen.width();
        EXPECT_EQ(breakpoints.IsMobile(), c.mobile) << c.screen.width();
        for (const auto& p : points) {
            const bool reached = std::find(c.classes.begin(), c.classes.end(), p.name) != c.classes.end();
            // Breakpoints that were not reached are in the map too, as false; at() would throw if
            // one were missing.
            EXPECT_EQ(breakpoints.Breakpoints().at(p.name), reached) << p.name;
        }
    }
    Element root;
    // IsMobile depends on a breakpoint named "mobile", so without one it stays false even at a
    // ratio of 3.
    ResponsiveBreakpoints noMobile({{"wide", 1.5f}}, [] { return QSize(3000, 1000); });
    noMobile.Classify(&root);
    EXPECT_FALSE(noMobile.IsMobile());
}

}  // namespace
