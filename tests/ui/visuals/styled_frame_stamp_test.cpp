// The angle indicator's round frame, drawn by the style sheets, is replayed from kept pixels
// while it stays: the picture must be the one drawing it afresh gives, turned or not, and a
// change beneath the frame or of its sheets must show at once.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "platform/qt/style_sheet.h"
#include "ui/visuals/device_indicator_circular.h"

using namespace platform::ui;

namespace {

const char* SHEET = R"(
.frame { border: 2px solid #424242; border-radius: 50px; }
.frame--lit { border: 3px solid #8AB4FF; }
)";

// An indicator with a rounded frame over a ground of two colours, so that the frame's
// antialiased pixels lie over different pixels on its two sides.
struct Scene {
    Panel panel;
    Element* left = nullptr;
    Element* right = nullptr;
    DeviceIndicatorCircular* indicator = nullptr;

    Scene() {
        panel.resize(240, 240);
        panel.Style().SetBackgroundColor(QColor("#121212"));
        panel.AddStyleSheet(StyleSheet::FromText(SHEET));
        left = Half(0, QColor("#203040"));
        right = Half(120, QColor("#705030"));
        indicator = new DeviceIndicatorCircular();
        indicator->SetSize(101);
        indicator->AddToClassList("frame");
        indicator->Style().SetLeft(Length::Px(69));
        indicator->Style().SetTop(Length::Px(70));
        panel.Add(indicator);
        panel.show();
        panel.LayoutNow();
    }
    Element* Half(float x, QColor color) {
        auto* e = new Element();
        e->Style().SetPosition(Position::Absolute);
        e->Style().SetLeft(Length::Px(x));
        e->Style().SetTop(Length::Px(0));
        e->Style().SetWidth(Length::Px(120));
        e->Style().SetHeight(Length::Px(240));
        e->Style().SetBackgroundColor(color);
        panel.Add(e);
        return e;
    }
    QImage Render() {
        panel.LayoutNow();
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        panel.render(&painter);
        painter.end();
        return image;
    }
};

std::string Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0) first = QPoint(x, y);
        }
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(first.x()) + "," +
           std::to_string(first.y());
}

class StyledFrameStamp : public ::testing::Test {
protected:
    platform::FakeClock clock;

    // Turns the indicator; `shown` renders every frame of the turn, as a window does.
    void Turn(Scene& scene, float angle, bool shown = false) {
        scene.indicator->SetAngle(angle);
        for (int i = 0; i < 12; ++i) {
            clock.Tick();
            if (shown) scene.Render();
        }
    }
};

TEST_F(StyledFrameStamp, ASteadyFrameIsReplayedWithThePixelsOfDrawingItAfresh) {
    // Unturned, and turned so that the frame lies at sub-pixel places.
    for (float angle : {0.0f, 33.0f, 211.5f}) {
        Scene stamped, fresh;
        Turn(stamped, angle);
        Turn(fresh, angle);
        const QImage expected = fresh.Render();
        for (int i = 0; i < 3; ++i) stamped.Render();
        const QImage replayed = stamped.Render();
        EXPECT_TRUE(stamped.indicator->FrameDrawnFromStamp()) << angle;
        EXPECT_EQ(Differences(replayed, expected), "") << angle;
        EXPECT_NE(expected.pixel(69 + 50, 71), expected.pixel(69 + 50, 90)) << "no frame drawn at " << angle;
    }
}

TEST_F(StyledFrameStamp, ATurnAChangeBeneathOrOfTheSheetsShowsAtOnce) {
    Scene stamped;
    for (int i = 0; i < 3; ++i) stamped.Render();
    ASSERT_TRUE(stamped.indicator->FrameDrawnFromStamp());

    // A turn, every frame of it shown: drawn afresh, and kept anew when it has ended.
    {
        Turn(stamped, 47.5f, true);
        Scene fresh;
        Turn(fresh, 47.5f);
        const QImage expected = fresh.Render();
        EXPECT_EQ(Differences(stamped.Render(), expected), "");
        EXPECT_TRUE(stamped.indicator->FrameDrawnFromStamp());
        Turn(stamped, 0);
        stamped.Render();
    }

    // Another ground under half the frame.
    stamped.right->Style().SetBackgroundColor(QColor("#E0E0E0"));
    {
        Scene fresh;
        fresh.right->Style().SetBackgroundColor(QColor("#E0E0E0"));
        const QImage now = stamped.Render();
        EXPECT_FALSE(stamped.indicator->FrameDrawnFromStamp());
        EXPECT_EQ(Differences(now, fresh.Render()), "");
        for (int i = 0; i < 2; ++i) stamped.Render();
        EXPECT_TRUE(stamped.indicator->FrameDrawnFromStamp()) << "kept anew once the ground stays";
        EXPECT_EQ(Differences(stamped.Render(), fresh.Render()), "");
    }

    // Another border from the sheets.
    stamped.indicator->AddToClassList("frame--lit");
    Scene fresh;
    fresh.right->Style().SetBackgroundColor(QColor("#E0E0E0"));
    fresh.indicator->AddToClassList("frame--lit");
    const QImage lit = stamped.Render();
    EXPECT_FALSE(stamped.indicator->FrameDrawnFromStamp());
    const QImage expected = fresh.Render();
    EXPECT_EQ(Differences(lit, expected), "");
    EXPECT_EQ(QColor(expected.pixel(69 + 50, 71)), QColor("#8AB4FF"));
    for (int i = 0; i < 3; ++i) stamped.Render();
    EXPECT_TRUE(stamped.indicator->FrameDrawnFromStamp());
    EXPECT_EQ(Differences(stamped.Render(), expected), "");
}

}  // namespace
