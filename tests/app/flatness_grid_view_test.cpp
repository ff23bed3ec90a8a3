// The screens over the real 3D grid view (its plain scene, no rendering): the spacing screen
// highlights the view's own fields and writes their texts; taps on the view reach the screens.
#include <gtest/gtest.h>

#include "geometry/screens/geometry_views_layer.h"
#include "tests/app/geometry_scene_fixture.h"

using namespace GeometryScreensTest;
using Geometry::DimensionAxisType;
using Geometry::GridPoint;
using Geometry::ScreenType;
namespace s3 = platform::scene3d;

namespace {

struct ScreensOverTheGridView : GeometrySceneFixture {
    Geometry::FlatnessView* flatness = nullptr;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        RegisterGeometryScene(scenes, Geometry::GeometryViewsExtension(false));
        Load();
        ChooseDemo();
        Settle();
        flatness = scenes.FindObjectOfType<Geometry::GeometryViewsLayer>()->View();
    }
    void Tap(const s3::Node* object, s3::Vec3 point) {
        flatness->OnPointerDown({100, 100});
        flatness->OnPointerUp({100, 100}, Geometry::FlatnessView::PointerHit{object, point});
    }
};

TEST_F(ScreensOverTheGridView, TheSpacingWalkHighlightsTheViewsFieldsAndWritesTheirTexts) {
    auto* setupUI = Screen<SetupScreen>(ScreenType::Setup)->UI();
    Click(setupUI->Horizontal()->Increment());  // 3 x 2
    EXPECT_EQ(flatness->HorizontalSize(), 3) << "the counters size the 3D grid";
    Click(SideButton("Dimensions"));
    Settle();
    auto* h0 = flatness->GetDimensionField(DimensionAxisType::Horizontal, 0);
    ASSERT_NE(h0, nullptr);
    EXPECT_TRUE(h0->IsActiveField());
    Type("150");
    EXPECT_EQ(h0->Value(), "150");
    EXPECT_FALSE(h0->IsActiveField());
    EXPECT_TRUE(flatness->GetDimensionField(DimensionAxisType::Horizontal, 1)->IsActiveField());
    Settle();
    Type("150");
    Settle();
    Type("90");
    Settle();
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Setup));
    EXPECT_TRUE(Grid().IsDimensionsFilled());

    // A tap on a field opens the spacing screen on it; a tap on a point opens the measurement
    // screen with that point current.
    auto* v0 = flatness->GetDimensionField(DimensionAxisType::Vertical, 0);
    Tap(&v0->GetNode(), v0->GetNode().WorldPosition());
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Dimensions));
    EXPECT_TRUE(v0->IsActiveField());
    Settle();
    Click(SideButton("Back"));
    Settle();
    const s3::Vec3 b3 = flatness->GetPointPosition({2, 1});
    Tap(nullptr, b3);
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Measurement));
    EXPECT_EQ(Measurement().CurrentMeasurementPoint(), (GridPoint{2, 1}));
}

}  // namespace
