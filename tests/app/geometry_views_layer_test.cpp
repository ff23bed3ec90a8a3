// The geometry scene with its real 3D layer (no view on screen): the screens drive the grid view,
// the measuring head follows the current point across grid size changes, taps on the view reach
// the screens, the result screen is part of the flow, and the point labels are never drawn under
// the least text size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/screens/geometry_views_layer.h"
#include "geometry/screens/result_screen.h"
#include "geometry/views/chart_framing.h"
#include "tests/app/geometry_scene_fixture.h"

using namespace GeometryScreensTest;
using Geometry::GridPoint;
using Geometry::ScreenType;
namespace s3 = platform::scene3d;

namespace {

struct GeometryWithViews : GeometrySceneFixture {
    void SetUp() override {
        GeometrySceneFixture::SetUp();
        RegisterGeometryScene(scenes, Geometry::GeometryViewsExtension(false));
        Load();
        ChooseDemo();
        Settle();
    }
    Geometry::GeometryViewsLayer& Layer() { return *scenes.FindObjectOfType<Geometry::GeometryViewsLayer>(); }
    Geometry::FlatnessView& View() { return *Layer().View(); }
    s3::Node& Head() { return Layer().Head()->Head(); }
    s3::Vec3 Over(int x, int y) {
        return View().GetPointPosition({x, y}) + s3::Vec3::Up() * Geometry::MeasuringHeadPlacement::HEAD_LIFT;
    }
    void TapAt(s3::Vec3 world) {
        clock.Tick();  // the rig has posed the main camera
        const s3::Vec3 p = Layer().Scene3D().MainCamera()->WorldToScreenPoint(world, Layer().Scene3D().ViewportSize());
        Layer().PointerStep(true, {p.x, p.y});
        Layer().PointerStep(false, {p.x, p.y});
    }
};

}  // namespace

TEST_F(GeometryWithViews, TheScreensDriveTheGridViewAndTheResultScreenIsInTheFlow) {
    ASSERT_EQ(Geometry::IGridView::Instance(), Layer().GridView());
    Grid().SetHorizontalLength(4);
    Grid().SetVerticalLength(3);
    EXPECT_EQ(View().HorizontalSize(), 4);
    EXPECT_EQ(View().VerticalSize(), 3);
    EXPECT_EQ(View().HorizontalDimensionFields().size(), 3u);
    ASSERT_NE(Screen<Geometry::ResultScreen>(ScreenType::Result), nullptr);
    // The spacing screen reaches the 3D fields through the grid view.
    FillSpacings(125);
    Click(SideButton("Dimensions"));
    Settle();
    EXPECT_TRUE(View().GetDimensionField(Geometry::DimensionAxisType::Horizontal, 0)->IsActiveField());
}

TEST_F(GeometryWithViews, TheHeadWaitsOutAShrunkGridAndIsPlacedAgainAfterTheRebuild) {
    Grid().SetHorizontalLength(4);
    Grid().SetVerticalLength(4);
    FillSpacings();
    Click(SideButton("Measure"));
    Settle();
    Measurement().SetCurrentPoint({3, 3});
    clock.Advance(600);
    ASSERT_TRUE(Head().ActiveSelf());
    EXPECT_EQ(Head().WorldPosition(), Over(3, 3));

    // The grid shrinks under the current point: the head is not sent anywhere.
    const s3::Vec3 stayed = Head().WorldPosition();
    Grid().SetHorizontalLength(2);
    Grid().SetVerticalLength(2);
    clock.Advance(600);
    EXPECT_EQ(Head().WorldPosition(), stayed);
    EXPECT_TRUE(Layer().Head()->Placement().IsMovePending());

    // It grows back over the point: the head stands over the point's new place.
    Grid().SetHorizontalLength(5);
    Grid().SetVerticalLength(5);
    clock.Advance(600);
    EXPECT_FALSE(Layer().Head()->Placement().IsMovePending());
    EXPECT_EQ(Head().WorldPosition(), Over(3, 3));
}

TEST_F(GeometryWithViews, ATapOnAGridPointOpensTheMeasurementScreenOnIt) {
    Grid().SetHorizontalLength(4);
    Grid().SetVerticalLength(3);
    FillSpacings();
    clock.Advance(3000);  // the camera has settled over the grid
    ASSERT_TRUE(Manager()->IsActive(ScreenType::Setup));
    TapAt(View().GetPointPosition({2, 1}));
    Settle();
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Measurement));
    EXPECT_EQ(Measurement().CurrentMeasurementPoint(), (GridPoint{2, 1}));
}

TEST_F(GeometryWithViews, NoPointLabelIsDrawnUnderTheLeastTextSizeOnTheMeasurementScreen) {
    // At every window size the measuring view frames the grid anew.
    for (const s3::Vec2 viewport : {s3::Vec2{1024, 768}, s3::Vec2{1280, 800}}) {
        Layer().Scene3D().SetViewportSize(viewport);
        Grid().SetHorizontalLength(3);
        Grid().SetVerticalLength(2);
        FillSpacings();
        Click(SideButton("Measure"));
        clock.Advance(3000);  // the camera has arrived
        ASSERT_TRUE(Manager()->IsActive(ScreenType::Measurement));
        const s3::Camera& camera = *Layer().Scene3D().MainCamera();
        for (const auto& row : View().PointsGrid()) {
            for (const Geometry::FlatnessView::Point* p : row) {
                // The label's line height upright to the camera, as the screen shows it.
                const s3::Vec3 at = p->LabelTransform->WorldPosition();
                const s3::Vec3 up = camera.GetNode().WorldRotation() * s3::Vec3::Up() * (p->Label->Size() * p->LabelTransform->LossyScale().y);
                const s3::Vec3 a = camera.WorldToScreenPoint(at, viewport);
                const s3::Vec3 b = camera.WorldToScreenPoint(at + up, viewport);
                EXPECT_GE(std::hypot(b.x - a.x, b.y - a.y), Geometry::FlatnessView::Point::MIN_LABEL_PX - 0.01f)
                    << p->Label->Text() << " at " << viewport.x << "x" << viewport.y;
                // The ring and the disk keep their proportion to the label: a filled point's dark
                // name stays on its disk.
                const float grown = p->LabelTransform->LocalScale().y;
                for (const s3::SpriteRenderer* mark : {p->Background, p->Filled->GetSpriteRenderer()}) {
                    EXPECT_NEAR(mark->Size().y, Geometry::FlatnessView::Point::MARK_SIZE * grown, 1e-5f) << p->Label->Text();
                }
            }
        }
        Click(SideButton("Back"));
        Settle();
    }
}

TEST_F(GeometryWithViews, TheMeasuringViewFillsWhatThePanelsLeaveFreeWithTheGridAndTheHeads) {
    struct Case {
        s3::Vec2 Viewport;
        int Columns, Rows;
    };
    for (const Case c : {Case{{1024, 768}, 3, 2}, Case{{1280, 800}, 3, 2}, Case{{1280, 800}, 6, 4}, Case{{1024, 768}, 2, 5}}) {
        const std::string what = std::to_string(int(c.Viewport.x)) + "x" + std::to_string(int(c.Viewport.y)) + " grid " +
                                 std::to_string(c.Columns) + "x" + std::to_string(c.Rows);
        Layer().Scene3D().SetViewportSize(c.Viewport);
        Grid().SetHorizontalLength(c.Columns);
        Grid().SetVerticalLength(c.Rows);
        Settle();  // the new size and the rebuilt grid are seen
        s3::Node& camera = *Layer().MeasurementCamera();
        std::vector<s3::Vec3> marks;
        for (const auto& row : View().PointsGrid()) {
            for (const Geometry::FlatnessView::Point* p : row) {
                marks.push_back(p->Position);
                marks.push_back(p->Position + s3::Vec3::Up() * Geometry::GeometryViewsLayer::HEAD_TOP);
            }
        }
        const auto box = Geometry::ChartFraming::Project(marks, {camera.WorldPosition(), camera.WorldRotation()},
                                                         camera.GetVirtualCamera()->GetLens().FieldOfView, c.Viewport);
        ASSERT_TRUE(box.has_value()) << what;
        const Geometry::ViewArea area = Layer().MeasurementFreeArea();
        EXPECT_GE(box->Left, area.Left) << what;
        EXPECT_LE(box->Right, area.Right) << what;
        EXPECT_GE(box->Top, area.Top) << what;
        EXPECT_LE(box->Bottom, area.Bottom) << what;
        EXPECT_GT(std::max((box->Right - box->Left) / area.Width(), (box->Bottom - box->Top) / area.Height()), 0.85f) << what;
        // Centred in it.
        EXPECT_NEAR((box->Left + box->Right) * 0.5f, (area.Left + area.Right) * 0.5f, 2.0f) << what;
        EXPECT_NEAR((box->Top + box->Bottom) * 0.5f, (area.Top + area.Bottom) * 0.5f, 2.0f) << what;
    }
}
