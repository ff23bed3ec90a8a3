// A demo journey through the geometry scene's own UI: the unit choice, the setup, the spacings and
// the measurement, with a picture of each screen (written to $AO_GALLERY_DIR when it is set).
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include "tests/app/geometry_scene_fixture.h"

using namespace GeometryScreensTest;
using Geometry::ScreenType;

namespace {

struct GeometryJourney : GeometrySceneFixture {
    // Runs the fake clock on by a second, lays the panel out and grabs it. The picture comes back
    // whether or not AO_GALLERY_DIR is set, so the colour checks do not depend on the variable; it
    // decides just whether a PNG is written as well.
    QImage Shoot(const char* name) {
        clock.Advance(1000);  // transitions settle
        root->LayoutNow();
        QImage img = root->grab().toImage();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            img.save(QString("%1/%2.png").arg(dir, name));
        }
        return img;
    }
    // Compares channel by channel with a tolerance of 15, enough for small rendering differences:
    // against #FFB23F, whose red is 255, a red of 240 passes and 239 fails.
    static bool Near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
    }
    // The element's place in the root is used directly as image coordinates, which holds while the
    // grabbed picture has one pixel per layout unit. The offset counts from the element's top left
    // corner.
    QColor Pixel(const QImage& img, platform::ui::Element* e, QPoint offset) {
        root->LayoutNow();
        const QRectF box = e->WorldBound();
        return img.pixelColor(static_cast<int>(box.left()) + offset.x(), static_cast<int>(box.top()) + offset.y());
    }
    // The demo mark's orange border and the entered step's blue are what the pictures must carry.
    void ExpectMarks(const QImage& img, Geometry::AlignStep* activeStep) {
        auto* mark = Top()->DemoMark();
        EXPECT_TRUE(Near(Pixel(img, mark, {1, 18}), QColor("#FFB23F"))) << "the demo mark";
        EXPECT_TRUE(Near(Pixel(img, activeStep, {40, 60}), QColor("#3D8BFF"))) << "the entered step";
    }
};

TEST_F(GeometryJourney, DemoFromTheUnitChoiceToAMeasuredGrid) {
    Load();
    root->Style().SetBackgroundColor(QColor("#121212"));
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Selection()->List()->Items().size() == 3; }, 2000));
    Shoot("geometry-01-unit-choice");

    ChooseDemo();
    Settle();
    ASSERT_TRUE(Manager()->IsActive(ScreenType::Setup));
    auto* steps = Top()->Steps();
    ASSERT_NE(steps, nullptr);
    auto* setupUI = Screen<SetupScreen>(ScreenType::Setup)->UI();
    Click(setupUI->Horizontal()->Increment());
    Click(setupUI->Vertical()->Increment());
    EXPECT_EQ(Grid().HorizontalLength(), 3);
    EXPECT_EQ(Grid().VerticalLength(), 3);
    EXPECT_EQ(view.H, 3) << "the grid view follows the counters";
    EXPECT_FALSE(SideButton("Measure")->Enabled());
    ExpectMarks(Shoot("geometry-02-setup"), steps->SetupStep());

    Click(SideButton("Dimensions"));
    Settle();
    ASSERT_TRUE(Manager()->IsActive(ScreenType::Dimensions));
    // The digits go in one by one without Confirm, so the picture catches the pad with 125 still
    // being entered.
    Key("Num1");
    Key("Num2");
    Key("Num5");
    ExpectMarks(Shoot("geometry-03-spacing"), steps->SetupStep());
    Key("Confirm");
    // A 3 x 3 grid has two gaps along each axis. The first took 125 above, so these three values
    // complete the set and bring the setup screen back.
    for (const char* value : {"125", "80", "80"}) {
        Settle();
        Type(value);
    }
    Settle();
    ASSERT_TRUE(Manager()->IsActive(ScreenType::Setup));
    EXPECT_EQ(Grid().GetDimensionValue(Geometry::DimensionAxisType::Horizontal, 1), 125.0f);
    ASSERT_TRUE(SideButton("Measure")->Enabled());

    Click(SideButton("Measure"));
    Settle();
    ASSERT_TRUE(Manager()->IsActive(ScreenType::Measurement));
    auto* measure = Screen<MeasurementScreen>(ScreenType::Measurement)->UI()->MeasureBtn()->InnerButton();
    Click(measure);
    // Waiting for the progress to return to 0 as well as for the value means the reading has ended
    // before the picture is taken.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return At(0, 0).has_value() && Measurement().MeasuringProgress() == 0; }, 30000));
    ExpectMarks(Shoot("geometry-04-measurement"), steps->MeasureStep());

    // Holding for 1600 ms passes the 1500 ms needed to start a run over the unmeasured points. The
    // run goes row by row, so a value at (2, 2) means the last point is done.
    Press(measure);
    clock.Advance(1600);
    Release(measure);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return At(2, 2).has_value() && Measurement().MeasuringProgress() == 0; }, 120000));
    EXPECT_TRUE(SideButton("Result")->Enabled());
    EXPECT_TRUE(steps->ResultStep()->StepEnabled());
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_NE(List()->ValueAt({column, row})->Text(), "???") << column << "," << row;
        }
    }
    ExpectMarks(Shoot("geometry-05-measured"), steps->MeasureStep());
}

}  // namespace
