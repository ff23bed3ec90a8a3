// The walks of the layout matrix beyond the alignment mode's screens: the geometry mode, opened as
// a user does by holding the home screen's logo, and the report page over the window. Each screen
// is checked from the element tree at the matrix's size, scale and language, as in the alignment
// walk.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/head_selection.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/result_screen.h"
#include "geometry/screens/setup_screens.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "tests/app/matrix/matrix_fixture.h"
#include "ui/kit/counter.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/list_item.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/switch_items.h"

namespace {

using matrix_test::LayoutMatrix;
using matrix_test::MatrixLanguages;

class ModeWalks : public LayoutMatrix {
protected:
    // A finger held on the element for ms of the clock, then lifted; the element must be pressable
    // where it is held.
    ::testing::AssertionResult Hold(platform::ui::Element* element, int64_t ms) {
        auto& app = App();
        std::optional<std::string> why;
        auto ready = app.WaitUntil([&] { return !(why = app.WhyNotPressable(element)); }, 3000, "a hold on the element");
        if (!ready) return ready << " (" << why.value_or("") << ")";
        QWindow* window = app.Window().windowHandle();
        const QPoint at = element->mapTo(&app.Window(), element->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        app.Advance(ms);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        app.RunFrames(2);
        return ::testing::AssertionSuccess();
    }

    static Geometry::ScreenManager* Geometry() { return Geometry::ScreenManager::Instance(); }
    template <class S>
    S* GeometryScreen(Geometry::ScreenType type) {
        return Geometry() ? Geometry()->GetScreen<S>(type) : nullptr;
    }
    // Until the geometry screen of this type is the active one and the switch's lock is over.
    ::testing::AssertionResult WaitGeometry(Geometry::ScreenType type) {
        auto arrived = App().WaitUntil([&] { return Geometry() && Geometry()->IsActive(type); }, 10000,
                                       "the geometry screen " + Geometry::ScreenTypeName(type));
        if (arrived) App().Advance(1200);
        return arrived;
    }
};

TEST_P(ModeWalks, EveryScreenOfTheGeometryMode) {
    using Geometry::ScreenType;
    auto& app = App();
    ASSERT_TRUE(app.AcceptAgreement());
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    app.Advance(1000);
    // The mode has no button: a hold on the logo opens it.
    ASSERT_TRUE(Hold(home->Panel()->Logo(), HomeUI::ENTER_GEOMETRY_HOLD_MS + 200));
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            auto* selection = Shown<Geometry::HeadSelection>();
            return Geometry() && selection && !selection->List()->Items().empty();
        },
        10000, "the geometry mode's unit choice"));
    Check("geometry unit choice");

    auto* selection = Shown<Geometry::HeadSelection>();
    platform::ui::Element* demo = nullptr;
    for (auto* item : selection->List()->Items()) {
        auto* label = item->Q<platform::ui::Label>();
        if (label && label->Text() == Geometry::HeadSelection::DEMO) demo = item;
    }
    ASSERT_NE(demo, nullptr) << "the unit choice offers the demo";
    ASSERT_TRUE(app.Press(demo));
    Check("geometry unit chosen");
    ASSERT_TRUE(app.Press(selection->List()->ConfirmButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
    Check("geometry setup", 1000);

    // A grid of three by two points: three spacings to type.
    auto* setup = GeometryScreen<Geometry::SetupScreen>(ScreenType::Setup);
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(app.Press(setup->UI()->Horizontal()->Increment()));
    ASSERT_EQ(Geometry::SetupModel::Instance()->HorizontalLength(), 3);
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Dimensions));
    Check("geometry spacing keypad");
    for (int field = 0; field < 3 && Geometry()->IsActive(ScreenType::Dimensions); ++field) {
        ASSERT_TRUE(app.Type(QString::number(150 - field * 20)));
        app.Advance(1300);
    }
    ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
    Check("geometry setup filled");

    ASSERT_TRUE(app.Press(setup->MeasureButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Measurement));
    auto* measurement = GeometryScreen<Geometry::MeasurementScreen>(ScreenType::Measurement);
    ASSERT_NE(measurement, nullptr);
    Check("geometry measurement", 1000);
    // Holding Measure measures every point; the readings come from the simulated unit.
    ASSERT_TRUE(Hold(measurement->UI()->MeasureBtn(), Geometry::MeasurementScreen::HOLD_TO_MEASURE_ALL_MS + 100));
    auto* model = Geometry::MeasurementModel::Instance();
    ASSERT_TRUE(app.WaitUntil([&] { return model->IsResultAvailable() && model->MeasuringProgress() == 0; }, 120000,
                              "every point measured"));
    Check("geometry measured", 1000);

    ASSERT_TRUE(app.Press(measurement->ResultButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Result));
    auto* result = GeometryScreen<Geometry::ResultScreen>(ScreenType::Result);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(app.WaitUntil([&] { return Geometry::ResultModel::Instance()->Result() != nullptr; }, 10000, "the result"));
    Check("geometry result columns", 1000);
    ASSERT_TRUE(app.Press(result->UI()->Switch()->Options().at(1)));
    Check("geometry result surface", 1000);
    ASSERT_TRUE(app.Press(result->BasePointsButton()));
    ASSERT_TRUE(Geometry::ResultModel::Instance()->IsBasePointSelectionMode());
    Check("geometry base point choice", 1000);
    ASSERT_TRUE(app.Press(result->AutoBaseButton()));
    Check("geometry automatic base", 1000);

    // Back through the measurement, then Home to the setup and Home again out of the mode.
    ASSERT_TRUE(app.Press(result->BackButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Measurement));
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<HomeScreen>(20000));
    Check("home after the geometry mode", 1000);
}

INSTANTIATE_TEST_SUITE_P(Languages, ModeWalks, ::testing::ValuesIn(MatrixLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
