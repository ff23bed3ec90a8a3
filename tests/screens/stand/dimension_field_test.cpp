/*
 * Checks a dimension field and the renderer that draws its arrows and dotted extension lines, in a
 * scene built in memory and with a clock moved by hand. The field tests cover the colour tweens
 * and the plate that widens with its text. The renderer tests call Draw with a list of fields and
 * read back the sprites it placed. Draw also moves the end points under its own parent node and
 * Clear puts them back, so the two calls belong together and share the remembered parents and the
 * sprite pools.
 */
#include "screens/stand/dimension_field.h"

#include <gtest/gtest.h>

#include "platform/core/fake_clock.h"
#include "platform/qt/view3d/scene_mirror.h"
#include "platform/scene3d/scene.h"

using Modules::DimensionField;
using platform::scene3d::Color;
using platform::scene3d::Node;
using platform::scene3d::Scene;
using platform::scene3d::SpriteRenderer;
using platform::scene3d::Vec3;
using Renderer = DimensionField::DimensionFieldLinesRenderer;

namespace {

// Compares by channel with a small tolerance, because a colour reached through a tween may differ
// from its target by float rounding.
void ExpectColor(Color actual, Color expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

// A field whose plate stands in the yz plane (facing -x) at a given centre and width; its end
// points lie on the shaft axis at x = 0.
struct FieldFixture : ::testing::Test {
    platform::FakeClock clock;
    // Declared before the fields and the renderer and so destroyed after them; both hold plain
    // pointers to nodes of this scene.
    Scene scene;
    Node* fieldsRoot = &scene.CreateNode("fields");
    Node* pointsRoot = &scene.CreateNode("points");
    Node* lines = &scene.CreateNode("lines");
    std::vector<std::unique_ptr<DimensionField>> fields;
    Renderer renderer;

    void SetUp() override {
        renderer._renderedParent = lines;
        renderer._sortingLayerName = "lines";
    }

    // Builds the nodes a field needs and wraps them. The plate is 0.05 high, so its edges lie
    // 0.025 above and below the centre, a number the arrow tests use.
    DimensionField& MakeField(Vec3 centre, float width, Vec3 start, Vec3 end,
                              DimensionField::RenderingType type = DimensionField::RenderingType::Auto) {
        Node& root = fieldsRoot->CreateChild("field");
        root.SetLocalPosition(centre);
        // The quarter turn about y lays the plate's width along z: a plate 0.1 wide centred on z =
        // 0 covers z from -0.05 to 0.05.
        root.SetLocalEulerAngles({0, -90, 0});
        Node& plate = root.CreateChild("Background");
        auto& background = plate.AddSpriteRenderer();
        background.SetSize({width, 0.05f});
        background.SetColor(DimensionField::DEFAULT_BACKGROUND_COLOR);
        Node& frame = root.CreateChild("Border");
        auto& border = frame.AddSpriteRenderer();
        border.SetSize({width, 0.05f});
        border.SetColor(DimensionField::DEFAULT_BORDER_COLOR);
        Node& text = root.CreateChild("Text");
        auto& label = text.AddTextLabel();
        Node& cam = root.CreateChild("Camera");
        auto& camera = cam.AddVirtualCamera(0);
        // The end points hang under a root of their own, not under the field, so switching off the
        // field's root does not hide them.
        Node& s = pointsRoot->CreateChild("start");
        s.SetLocalPosition(start);
        Node& e = pointsRoot->CreateChild("end");
        e.SetLocalPosition(end);
        // Held by unique_ptr so that the returned reference stays valid when a later field makes
        // the vector grow.
        fields.push_back(std::make_unique<DimensionField>(
            DimensionsFields::BetweenUnits, DimensionField::Parts{&root, &background, &label, &border, &camera, &s, &e}, type));
        return *fields.back();
    }
    std::vector<DimensionField*> All() {
        std::vector<DimensionField*> out;
        for (auto& f : fields) out.push_back(f.get());
        return out;
    }
    // ActiveRenderers mixes arrows and line segments; the node name tells them apart.
    std::vector<SpriteRenderer*> Shown(const char* name) const {
        std::vector<SpriteRenderer*> out;
        for (auto* s : renderer.ActiveRenderers()) {
            if (s->GetNode().Name() == name && s->GetNode().ActiveSelf()) out.push_back(s);
        }
        return out;
    }
};

TEST_F(FieldFixture, ActiveAndInactiveColoursTweenAndTheCameraPriorityFollows) {
    auto& field = MakeField({-0.4f, 0.5f, 0}, 0.1f, {0, 0.5f, -0.2f}, {0, 0.5f, 0.2f});
    // Switched off first, so that the activation itself has to show the border.
    field.Border()->GetNode().SetActive(false);
    field.SetActiveField(true);
    EXPECT_TRUE(field.Border()->GetNode().ActiveSelf());
    EXPECT_EQ(field.Camera()->Priority(), 2);
    // The two steps add up to 320 ms: at 150 the plate has not reached the active colour, at 320
    // it has.
    clock.Advance(150);
    EXPECT_NE(field.Background()->GetColor(), DimensionField::ACTIVE_BACKGROUND_COLOR);  // still on the way
    clock.Advance(170);
    ExpectColor(field.Background()->GetColor(), DimensionField::ACTIVE_BACKGROUND_COLOR, "active plate");
    ExpectColor(field.Border()->GetColor(), DimensionField::ACTIVE_BORDER_COLOR, "active border");

    // Deactivated half-way through a new activation: the running tween stops, the default
    // colours come back within 0.2 s, the border stays shown.
    field.SetActiveField(false);
    field.SetActiveField(true);
    clock.Advance(100);
    // The activation tween is 100 ms old here. Were it left running, it would go on for the 216 ms
    // below and pull the colours back towards the active ones.
    field.SetActiveField(false);
    EXPECT_EQ(field.Camera()->Priority(), 0);
    clock.Advance(216);
    ExpectColor(field.Background()->GetColor(), DimensionField::DEFAULT_BACKGROUND_COLOR, "default plate");
    ExpectColor(field.Border()->GetColor(), DimensionField::DEFAULT_BORDER_COLOR, "default border");
    EXPECT_TRUE(field.Border()->GetNode().ActiveSelf());

    field.SetValue("245.5");
    EXPECT_EQ(field.Value(), "245.5");
    // The end points have another parent than the plate, so Hide and Show must switch them along
    // with the root.
    field.Hide();
    EXPECT_FALSE(field.Root()->ActiveSelf());
    EXPECT_FALSE(field.DimensionStartPoint()->ActiveSelf());
    EXPECT_FALSE(field.DimensionEndPoint()->ActiveSelf());
    field.Show();
    EXPECT_TRUE(field.DimensionEndPoint()->ActiveSelf());
}

TEST_F(FieldFixture, ThePlateHoldsItsWholeValueAndComesBackToItsBuiltWidth) {
    auto& field = MakeField({-0.4f, 0.5f, 0}, 0.1f, {0, 0.5f, -0.2f}, {0, 0.5f, 0.2f});
    // As wide as the plate, so that the area that takes clicks can be checked to grow and shrink
    // with the picture.
    field.Root()->AddBoxCollider({0.1f, 0.05f, 0.01f});
    auto* text = field.Root()->Find("Text")->GetTextLabel();
    text->SetSize(0.034f);
    auto widths = [&] {
        return std::vector<float>{field.Background()->Size().x, field.Border()->Size().x, field.Root()->GetCollider()->Size.x};
    };
    const float oneDigit = platform::view3d::TextLabelExtent("8", 0.034f, false).x;
    // Guards the checks below: with a text extent of nearly zero, the comparisons of widths would
    // say nothing.
    ASSERT_GT(oneDigit, 0.01f);
    // A factor of 1.9 instead of 2 leaves room for spacing and rounding in the font metrics.
    EXPECT_GT(platform::view3d::TextLabelExtent("88", 0.034f, false).x, 1.9f * oneDigit) << "wider with each figure";
    EXPECT_GT(platform::view3d::TextLabelExtent("8", 0.068f, false).x, 1.9f * oneDigit) << "wider with the size";

    field.SetValue("45");
    EXPECT_EQ(widths(), std::vector<float>(3, 0.1f)) << "a short value keeps the plate as built";
    field.SetValue("12345.678");
    const float need = platform::view3d::TextLabelExtent("12345.678", 0.034f, false).x;
    // The text must be wider than the built plate of 0.1, or the growth would not be tested at
    // all.
    ASSERT_GT(need, 0.1f);
    for (float w : widths()) {
        // The plate exceeds the text by 0.02 to 0.04 in total, which is 0.01 to 0.02 at either end
        // for a centred text.
        EXPECT_GT(w, need + 0.02f) << "the text keeps clear of the rounded ends";
        EXPECT_LT(w, need + 0.04f);
    }
    EXPECT_EQ(field.Background()->Size().y, 0.05f) << "the height stays";
    // After the long value the plate has to return to the width it was built with, not stay at the
    // widest one so far.
    field.SetValue("7");
    EXPECT_EQ(widths(), std::vector<float>(3, 0.1f));
}

TEST(LineKey, QuantisesToTheToleranceInCanonicalOrder) {
    struct Case {
        float value;
        float quantised;
    };
    // The value is divided by the tolerance and rounded to the nearest step: 0.00004 is 0.4 steps
    // and becomes 0, 0.00006 is 0.6 steps and becomes 0.0001, 0.12344 is 1234.4 steps and becomes
    // 0.1234.
    for (Case c : {Case{0.00003f, 0.0f}, Case{0.00004f, 0.0f}, Case{0.00006f, 0.0001f}, Case{-0.00006f, -0.0001f},
                   Case{0.12344f, 0.1234f}}) {
        // The other end, (1, 1, 1), sorts after the tested one, so the tested value is found in
        // _a.
        Renderer::LineKey key({c.value, 0, 0}, {1, 1, 1}, 0.0001f);
        EXPECT_NEAR(key._a.x, c.quantised, 1e-7) << c.value;
    }
    // Ends that quantise alike give one key whichever end comes first.
    Renderer::LineKey ab({0.00003f, 0.5f, 0}, {0.2f, 0.1f, 0}, 0.0001f);
    Renderer::LineKey ba({0.2f, 0.1f, 0.00002f}, {0.00004f, 0.5f, 0}, 0.0001f);
    EXPECT_EQ(ab, ba);
    // Equal keys must hash alike, or a hashed container would miss a line that is already drawn.
    EXPECT_EQ(Renderer::LineKey::Hash()(ab), Renderer::LineKey::Hash()(ba));
    // 0.0002 is two steps away from 0, so this is a different line.
    EXPECT_FALSE(ab == Renderer::LineKey({0.0002f, 0.5f, 0}, {0.2f, 0.1f, 0}, 0.0001f));
    // With x equal, y decides before z is looked at: 1 against 0 outweighs 0 against 5.
    EXPECT_EQ(Renderer::LineKey::Compare({0, 1, 0}, {0, 0, 5}), 1);
    EXPECT_EQ(Renderer::LineKey::Compare({0, 0, 5}, {0, 0, 5}), 0);
}

TEST_F(FieldFixture, LabelClearOfTheEndsSitsOnTheLineOtherwiseTheArrowsGoBelow) {
    // Clear: arrows either side of the label at its height, each pointing at its end point.
    auto& clear = MakeField({-0.4f, 0.5f, 0}, 0.1f, {0, 0.6f, -0.2f}, {0, 0.6f, 0.2f});
    renderer.Draw(All());
    auto arrows = Shown(Renderer::ARROW_NAME);
    ASSERT_EQ(arrows.size(), 2u);
    // The label ends at z = -0.05. `near` is the arrow's inner end, a margin away from the label,
    // and `s` its outer end, a gap short of the end point at -0.2.
    const float near = -0.05f - renderer._arrowMargin;
    const float s = -0.2f + renderer._gapArrowToLine;
    for (auto* arrow : arrows) {
        const Vec3 p = arrow->GetNode().WorldPosition();
        EXPECT_NEAR(p.y, 0.5f, 1e-5);
        EXPECT_NEAR(p.x, -0.4f, 1e-5);  // on the label's plane
        // The layout is symmetrical about z = 0, so one expected distance serves both arrows. A
        // sprite is centred on its node, hence the midpoint of its two ends.
        EXPECT_NEAR(std::fabs(p.z), std::fabs((s + near) / 2), 1e-5);
        // The node is scaled by _arrowScale, so the sprite's size is the wanted length divided by
        // that scale.
        EXPECT_NEAR(arrow->Size().x * renderer._arrowScale, std::fabs(near - s), 1e-5);
    }
    // The start arrow runs from s (smaller z) to near: mirrored (negative x scale) along z.
    auto* startArrow = arrows[0]->GetNode().WorldPosition().z < 0 ? arrows[0] : arrows[1];
    EXPECT_LT(startArrow->GetNode().LocalScale().x, 0);
    // Each end point gets an L of two dotted segments: up to the line's height, then across.
    EXPECT_EQ(Shown(Renderer::LINE_NAME).size(), 4u);

    // An end point inside the label's span: one double arrow under the label with its tick.
    clear.DimensionEndPoint()->SetLocalPosition({0, 0.6f, 0.03f});
    // The first Draw has hung the end point under `lines`. Neither that node nor `pointsRoot` has
    // been moved, so the new local position is also the world position: z = 0.03 lies under the
    // label, which reaches to 0.05.
    renderer.Draw(All());
    arrows = Shown(Renderer::ARROW_NAME);
    ASSERT_EQ(arrows.size(), 2u);
    // From the label's centre down by half its height, then by the offset of the arrow.
    const float below = 0.5f - 0.025f - renderer._bottomArrowOffset;
    for (auto* arrow : arrows) EXPECT_NEAR(arrow->GetNode().WorldPosition().y, below, 1e-5);
    // Two halves meeting in the middle of s..e.
    const float e = 0.03f - renderer._gapArrowToLine;
    const float middle = (s + e) / 2;
    // The halves are centred at (s + middle) / 2 and (middle + e) / 2. As middle is (s + e) / 2,
    // the two add up to s + e in either order.
    EXPECT_NEAR(arrows[0]->GetNode().WorldPosition().z + arrows[1]->GetNode().WorldPosition().z, s + e, 1e-5);
    auto lines = Shown(Renderer::LINE_NAME);
    ASSERT_EQ(lines.size(), 5u);  // two L paths and the tick
    bool tick = false;
    for (auto* line : lines) {
        const Vec3 p = line->GetNode().WorldPosition();
        // The tick starts on the double arrow, so its centre lies half its length higher.
        if (std::fabs(p.z - middle) < 1e-5 && std::fabs(p.y - (below + Renderer::TICK_LENGTH / 2)) < 1e-5) tick = true;
    }
    EXPECT_TRUE(tick) << "the tick points up from the middle of the double arrow";

    // Top puts the double arrow above the label with the tick pointing down.
    clear.SetLineRenderingType(DimensionField::RenderingType::Top);
    // A redraw without Clear must replace the former arrows, not add to them.
    renderer.Draw(All());
    for (auto* arrow : Shown(Renderer::ARROW_NAME)) {
        EXPECT_NEAR(arrow->GetNode().WorldPosition().y, 0.5f + 0.025f + renderer._bottomArrowOffset, 1e-5);
    }
}

TEST_F(FieldFixture, SharedExtensionLinesAreDrawnOnceAndRedrawsReuseThePools) {
    // Two fields side by side that share the end point at z = 0.
    MakeField({-0.4f, 0.05f, -0.15f}, 0.1f, {-0.15f, 0.08f, -0.3f}, {-0.15f, 0.08f, 0});
    // Both labels stand at the same height and the same x, so the L from the shared end point is
    // identical for the two fields and its two segments need drawing once.
    MakeField({-0.4f, 0.05f, 0.15f}, 0.1f, {-0.15f, 0.08f, 0}, {-0.15f, 0.08f, 0.3f});
    renderer.Draw(All());
    EXPECT_EQ(Shown(Renderer::ARROW_NAME).size(), 4u);
    EXPECT_EQ(Shown(Renderer::LINE_NAME).size(), 6u);  // 8 segments, 2 shared
    EXPECT_EQ(renderer.CachedLines(), 6u);
    const size_t nodes = scene.NodeCount();

    renderer.Draw(All());
    // Four arrows and six line segments, the same as after the first drawing.
    EXPECT_EQ(renderer.ActiveRenderers().size(), 10u);
    EXPECT_EQ(scene.NodeCount(), nodes) << "a redraw takes its sprites from the pools";

    renderer.Clear();
    EXPECT_TRUE(renderer.ActiveRenderers().empty());
    // Clear hands the sprites back instead of destroying them, so the pools hold exactly what was
    // drawn.
    EXPECT_EQ(renderer.ArrowPoolSize(), 4u);
    EXPECT_EQ(renderer.LinePoolSize(), 6u);
    EXPECT_FALSE(renderer.IsDrawing());
}

TEST_F(FieldFixture, EndPointsMoveUnderTheRenderedParentWhileDrawnEvenForHiddenFields) {
    auto& shown = MakeField({-0.4f, 0.5f, 0}, 0.1f, {0, 0.6f, -0.2f}, {0, 0.6f, 0.2f});
    auto& hidden = MakeField({-0.4f, 0.3f, 0}, 0.1f, {0, 0.4f, -0.2f}, {0, 0.4f, 0.2f});
    hidden.Root()->SetActive(false);
    // Shifts the points' root against `lines`, so a change of parent that kept the local position
    // would move the point by 0.1 and be noticed.
    pointsRoot->SetLocalPosition({0, 0.1f, 0});
    const Vec3 before = hidden.DimensionStartPoint()->WorldPosition();
    renderer.Draw(All());
    for (auto* field : {&shown, &hidden}) {
        EXPECT_EQ(field->DimensionStartPoint()->Parent(), lines);
        EXPECT_EQ(field->DimensionEndPoint()->Parent(), lines);
    }
    EXPECT_NEAR(Vec3::Distance(hidden.DimensionStartPoint()->WorldPosition(), before), 0, 1e-6);
    EXPECT_EQ(Shown(Renderer::ARROW_NAME).size(), 2u) << "the hidden field draws nothing";

    // A redraw remembers the first parents, so Clear puts every point back where it was.
    renderer.Draw(All());
    renderer.Clear();
    EXPECT_EQ(hidden.DimensionStartPoint()->Parent(), pointsRoot);
    EXPECT_EQ(shown.DimensionEndPoint()->Parent(), pointsRoot);
    EXPECT_NEAR(Vec3::Distance(hidden.DimensionStartPoint()->WorldPosition(), before), 0, 1e-6);
    // Clear without a drawing touches nothing.
    hidden.DimensionStartPoint()->SetParent(lines, true);
    // The first Clear has used up the remembered parents. If they were applied once more, this
    // point would be taken from `lines` back to `pointsRoot`.
    renderer.Clear();
    EXPECT_EQ(hidden.DimensionStartPoint()->Parent(), lines);
}

TEST_F(FieldFixture, AMirroredParentFlipsTheArrowsSoTheyStillPointAtTheEnds) {
    MakeField({-0.4f, 0.5f, 0}, 0.1f, {0, 0.6f, -0.2f}, {0, 0.6f, 0.2f});
    renderer.Draw(All());
    std::vector<float> plain;
    for (auto* a : Shown(Renderer::ARROW_NAME)) plain.push_back(a->GetNode().LocalScale().x);
    // Cleared before the parent is mirrored, so the end points return to their own root and are
    // not mirrored along with `lines`.
    renderer.Clear();
    lines->SetLocalScale({-1, 1, 1});
    renderer.Draw(All());
    auto arrows = Shown(Renderer::ARROW_NAME);
    ASSERT_EQ(arrows.size(), plain.size());
    // Both drawings come from the same field, so the arrows are compared in order; the size of the
    // scale must stay the same and its sign must turn.
    for (size_t i = 0; i < arrows.size(); ++i) EXPECT_EQ(arrows[i]->GetNode().LocalScale().x, -plain[i]);
}

}  // namespace
