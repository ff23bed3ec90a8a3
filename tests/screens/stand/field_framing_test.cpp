#include "screens/stand/field_framing.h"

#include <cmath>
#include <map>
#include <sstream>

#include "platform/qt/view3d/scene_mirror.h"
#include "screens/stand/stand_setup.h"
#include "stand_fixture.h"

using namespace stand_test;
using Type = MeasuringStandView::Cameras::Type;
using platform::scene3d::Vec2;
using Stand::ViewCovers;
using Stand::ViewRect;

namespace {

// The setup screens' panels at a view size: the side bar, the top bar's steps and unit monitors,
// and the keypad in the bottom right corner, as their sheets place them.
ViewCovers SetupPanels(float w, float h, bool keypad = true) {
    ViewCovers covers{{w, h}, {{0, 0, 120, h}, {255, 0, 695, 64}, {w - 251, 0, w - 12, 48}}};
    if (keypad) covers.Panels.push_back({w - 408, h - 462, w - 24, h - 24});
    return covers;
}

struct FramingFixture : StandFixture {
    ViewCovers covers;
    std::map<Type, platform::scene3d::Quat> turns;

    void SetUp() override {
        StandFixture::SetUp();
        for (Type type : {Type::RPM, Type::Coupling}) turns[type] = view->CameraControl().GetCamera(type)->GetNode().WorldRotation();
        // The labels as a filled-in setup shows them: the coupling without a diameter is a "+".
        const char* values[] = {"100", "50", "", "400", "360", "280", "240"};
        for (size_t i = 0; i < content->Fields.size(); ++i) content->Fields[i]->SetValue(values[i]);
        view->SetupControl().SetRpmText("1500");
        view->SetupControl().SetCouplingText("0");
        view->CameraControl().SetViewCovers([this] { return covers; });
    }

    void Show(Type camera, ViewCovers panels) {
        covers = panels;
        scene.SetViewportSize(panels.Viewport);
        view->CameraControl().SetActiveCamera(camera, true);
        clock.Advance(1500);
    }

    // What is wrong with the labels' texts as the main camera shows them: one cut by the view's
    // edge or half under a panel, or the wanted one not clear of every panel. Counted from the
    // glyphs' box, not from the plates the framing works with.
    std::string Faults(const Node* wanted) {
        rig->Update();
        std::ostringstream out;
        const auto* camera = scene.MainCamera();
        const ViewRect viewBox{0, 0, covers.Viewport.x, covers.Viewport.y};
        scene.ForEach([&](Node& node) {
            auto* label = node.GetTextLabel();
            if (!label || !node.ActiveInHierarchy() || label->Text().empty()) return;
            const Vec2 extent = platform::view3d::TextLabelExtent(label->Text(), label->Size(), label->Bold());
            const auto turn = node.WorldRotation();
            ViewRect box{1e9f, 1e9f, -1e9f, -1e9f};
            for (int corner = 0; corner < 4; ++corner) {
                const Vec3 at = node.WorldPosition() + turn * Vec3::Right() * (extent.x * (corner & 1 ? 0.5f : -0.5f)) +
                                turn * Vec3::Up() * (extent.y * (corner & 2 ? 0.5f : -0.5f));
                const Vec3 p = camera->WorldToScreenPoint(at, covers.Viewport);
                if (p.z <= 0) return;
                box = {std::min(box.Left, p.x), std::min(box.Top, p.y), std::max(box.Right, p.x), std::max(box.Bottom, p.y)};
            }
            const bool isWanted = node.Parent() == wanted;
            if (!box.Meets(viewBox)) {
                if (isWanted) out << "\"" << label->Text() << "\" out of the view; ";
                return;
            }
            if (!viewBox.Contains(box)) out << "\"" << label->Text() << "\" cut by the view's edge; ";
            bool under = false, hidden = false;
            for (const ViewRect& panel : covers.Panels) {
                if (!panel.Meets(box)) continue;
                under = true;
                hidden = hidden || panel.Contains(box);
            }
            if (under && (!hidden || isWanted)) out << "\"" << label->Text() << "\" under a panel; ";
        });
        return out.str();
    }
};

TEST_F(FramingFixture, TheSpeedAndCouplingCamerasShowEveryLabelWholeBesideTheSetupPanels) {
    struct Case {
        Type Camera;
        float Width, Height;
    };
    const Case cases[] = {
        {Type::Coupling, 1024, 768}, {Type::Coupling, 1280, 800}, {Type::Coupling, 1920, 1080}, {Type::Coupling, 3840, 2160},
        {Type::RPM, 1024, 768},      {Type::RPM, 1280, 800},      {Type::RPM, 1920, 1080},      {Type::RPM, 3840, 2160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.Camera == Type::RPM ? "speed" : "coupling") << " " << c.Width << "x" << c.Height);
        const Node* wanted = c.Camera == Type::RPM ? content->RpmField : content->CouplingField;
        Show(c.Camera, SetupPanels(c.Width, c.Height));
        EXPECT_EQ(Faults(wanted), "");
        // It only slides: the same turn, so the labels keep facing it as they were made to.
        const auto& node = view->CameraControl().GetCamera(c.Camera)->GetNode();
        const Vec3 forward = node.WorldRotation() * Vec3::Forward();
        EXPECT_NEAR(Vec3::Dot(forward, turns[c.Camera] * Vec3::Forward()), 1.0f, 1e-5f);
        // Never so far back that its label no longer reads large.
        EXPECT_LE(view->CameraControl().SlideOf(c.Camera).z, 0.5f);
    }
}

TEST_F(FramingFixture, AtFourToThreeTheFixedCamerasCutLabelsThatTheFramingKeepsWhole) {
    for (Type camera : {Type::Coupling, Type::RPM}) {
        SCOPED_TRACE(camera == Type::RPM ? "speed" : "coupling");
        const Node* wanted = camera == Type::RPM ? content->RpmField : content->CouplingField;
        auto& control = view->CameraControl();
        control.SetViewCovers({});
        Show(camera, SetupPanels(1024, 768));
        EXPECT_NE(Faults(wanted), "") << "the fixed place, made for a wider window";
        control.SetViewCovers([this] { return covers; });
        clock.Advance(1500);
        EXPECT_EQ(Faults(wanted), "");
    }
}

TEST_F(FramingFixture, ANewPanelMovesTheLiveCameraOverAFewFramesAndItsLeavingMovesItBack) {
    auto& control = view->CameraControl();
    Show(Type::Coupling, SetupPanels(1024, 768, false));
    const Vec3 before = control.SlideOf(Type::Coupling);
    covers = SetupPanels(1024, 768, true);
    clock.Tick();
    const Vec3 first = control.SlideOf(Type::Coupling);
    clock.Advance(1500);
    const Vec3 settled = control.SlideOf(Type::Coupling);
    ASSERT_GT((settled - before).Length(), 1e-3f) << "the keypad takes room the labels had";
    EXPECT_GT((first - before).Length(), 0.0f);
    EXPECT_LT((first - before).Length(), 0.5f * (settled - before).Length()) << "a glide, not a jump";
    EXPECT_EQ(Faults(content->CouplingField), "");
    covers = SetupPanels(1024, 768, false);
    clock.Advance(1500);
    EXPECT_LT((control.SlideOf(Type::Coupling) - before).Length(), 1e-3f);
}

// The search itself, on one plate seen straight on.
TEST(FieldFramingTest, APlateHalfUnderAPanelIsSlidClearOrIntoItAndAPlateOutOfReachLeavesTheCamera) {
    using Stand::FieldFraming;
    using Stand::PlateMark;
    const Stand::CameraLook camera{{0, 0, 2}, {}, 40.0f};
    // A plate 0.2 wide at the centre, some 87 px wide in an 800x600 view.
    const PlateMark plate{{0, 0, 0}, {0.1f, 0, 0}, {0, 0.05f, 0}, true};
    const ViewCovers clear{{800, 600}, {{0, 0, 100, 600}}};
    EXPECT_TRUE(FieldFraming::Clear({plate}, {}, camera, clear));
    EXPECT_EQ(FieldFraming::Fit(camera, clear, {plate}).Length(), 0.0f) << "nothing to mend: it stays";

    const ViewCovers half{{800, 600}, {{0, 0, 400, 600}}};
    EXPECT_FALSE(FieldFraming::Clear({plate}, {}, camera, half));
    const Vec3 slide = FieldFraming::Fit(camera, half, {plate});
    EXPECT_LT(slide.x, 0.0f) << "the camera slides left, the plate right, out of the panel";
    EXPECT_TRUE(FieldFraming::Clear({plate}, {}, {camera.Position + slide, {}, 40.0f}, half));
    // Not wanted, it may as well hide wholly under the panel.
    PlateMark other = plate;
    other.Wanted = false;
    EXPECT_TRUE(FieldFraming::Clear({other}, {}, {camera.Position + Vec3{0.3f, 0, 0}, {}, 40.0f}, half));

    const ViewCovers covered{{800, 600}, {{0, 0, 800, 600}}};
    EXPECT_EQ(FieldFraming::Fit(camera, covered, {plate}).Length(), 0.0f) << "hidden is all it can be: no slide helps";

    // A head behind the plate, seen through it from the camera's place: the camera slides until
    // the plate stands beside it (a nearer plate moves more than a farther head).
    const std::vector<platform::scene3d::Bounds> head{{{0, 0, -1}, {0.05f, 0.05f, 0.05f}}};
    EXPECT_FALSE(FieldFraming::Clear({plate}, head, camera, clear));
    const Vec3 aside = FieldFraming::Fit(camera, clear, {plate}, head);
    EXPECT_GT(aside.Length(), 0.0f);
    EXPECT_TRUE(FieldFraming::Clear({plate}, head, {camera.Position + aside, {}, 40.0f}, clear));

    // Across the camera's plane it has no box; wholly behind it is out of the picture.
    EXPECT_FALSE(FieldFraming::Project({{0, 0, 2}, {0, 0, 0.5f}, {0, 0.05f, 0}, false}, camera, {800, 600}).has_value());
    const auto behind = FieldFraming::Project({{0, 0, 3}, {0.1f, 0, 0}, {0, 0.05f, 0}, false}, camera, {800, 600});
    ASSERT_TRUE(behind.has_value());
    EXPECT_TRUE(behind->Behind);
    EXPECT_FALSE(FieldFraming::Clear({{{0, 0, 3}, {0.1f, 0, 0}, {0, 0.05f, 0}, true}}, {}, camera, clear)) << "a wanted label must show";
}

}  // namespace
