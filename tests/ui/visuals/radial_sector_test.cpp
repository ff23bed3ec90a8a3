// The sector ring: definitions from the attributes, lookup by angle, highlight, active and hidden
// states with the undo stack, the animation per frame, the annular drawing, and capture and
// restore.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/markup.h"
#include "tests/ui/visuals/rings_test_support.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/rings_markup.h"

using namespace platform::ui;
using Color = RadialSector::Color;

namespace {

// Fixture that puts one sector ring into the test panel through Make. Tests change the ring
// through its setters and read the result from Sectors(); nothing that animates moves until the
// fixture's clock is ticked or advanced, so a target can be checked apart from the current value.
struct SectorRing : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        ring = Make<RadialSector>();
    }
    // Keeps the ring's own sector order, so comparing with a list checks the index of each sector
    // as well as its angle.
    std::vector<float> Centres() const {
        std::vector<float> out;
        for (const auto& s : ring->Sectors()) out.push_back(s.CenterDeg);
        return out;
    }
    RadialSector* ring = nullptr;
    // The ring's default colours for a sector at rest, highlighted and active. No test sets them
    // before comparing, so a changed default fails here.
    const Color plain{0.12f, 0.12f, 0.12f, 1}, grey{0.6f, 0.6f, 0.6f, 1}, white{1, 1, 1, 1};
};

TEST_F(SectorRing, DefinitionsFromTheAttributes) {
    struct Case {
        const char* angles;
        float length;
        std::vector<float> centres;
    };
    // An empty string starts at 0 and a single angle starts there; both fill the circle with
    // round(360 / length) sectors. Length 100 gives 3.6, so 4 sectors, and the last overlaps the
    // first. Two or more angles are taken as listed, brought into 0 to 360: -90 becomes 270 and
    // 450 becomes 90.
    const std::vector<Case> cases = {
        {"", 45, {0, 45, 90, 135, 180, 225, 270, 315}},
        {"", 50, {0, 50, 100, 150, 200, 250, 300}},  // 7.2 gives 7, a 10-degree gap
        {"", 100, {0, 100, 200, 300}},
        {"10", 120, {10, 130, 250}},
        {"270,0,90", 80, {270, 0, 90}},
        {"-90, 450", 30, {270, 90}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        ring->SetSectorAngles(c.angles);
        ring->SetSectorLength(c.length);
        EXPECT_EQ(Centres(), c.centres) << c.angles << " / " << c.length;
    }
    // The defaults set again change nothing and build nothing.
    auto* fresh = Make<RadialSector>();
    fresh->SetSectorAngles("");
    fresh->SetSectorLength(30);
    EXPECT_TRUE(fresh->Sectors().empty());
    // The last case left this ring with length 0 and so no sectors, hence nothing to find.
    EXPECT_EQ(ring->FindSectorIndex(0), -1);
}

TEST_F(SectorRing, LookupByAngle) {
    ring->SetSectorLength(45);
    struct Case {
        float angle;
        int index;
    };
    // The angle must lie close to a centre, not just inside the sector: 0.2 misses although the
    // sector is 45 degrees wide, and 134.85 misses 135. Distance wraps around the circle, so
    // 359.95 finds 0, and -315 is 45, index 1.
    for (const Case c : {Case{0.05f, 0}, Case{0.2f, -1}, Case{359.95f, 0}, Case{-315, 1}, Case{135, 3}, Case{134.85f, -1}}) {
        EXPECT_EQ(ring->FindSectorIndex(c.angle), c.index) << c.angle;
    }
}

TEST_F(SectorRing, HideUndoHighlightAndActive) {
    ring->SetSectorLength(45);
    // A float argument is an angle and an int is an index, so 45.0f hides sector 1. The literal's
    // type picks the overload.
    EXPECT_TRUE(ring->HideSector(45.0f));
    EXPECT_FALSE(ring->HideSector(1));  // already hidden: nothing pushed
    EXPECT_TRUE(ring->HideSector(2));
    EXPECT_EQ(ring->HiddenSectorsCount(), 2);
    ring->SetHighlight(1, true);        // hidden: ignored
    EXPECT_FALSE(ring->Sectors()[1].Highlighted);
    // Asking for more than the history holds restores what there is and returns that number.
    EXPECT_EQ(ring->UndoLastHiddenSector(3), 2);
    EXPECT_EQ(ring->HiddenSectorsCount(), 0);
    EXPECT_EQ(ring->UndoLastHiddenSector(0), 0);

    ring->SetActive(3, true);
    ring->SetActive(4, true);
    EXPECT_EQ(ring->ActiveSectorIndex(), 4);
    EXPECT_FALSE(ring->Sectors()[3].Active);
    EXPECT_EQ(ring->Sectors()[3].TargetColor, plain);
    EXPECT_EQ(ring->Sectors()[4].TargetColor, white);
    // Active wins over highlight while both are set, so the highlight only shows once the active
    // state is taken away.
    ring->SetHighlight(4, true);
    ring->SetActive(4, false);
    EXPECT_EQ(ring->Sectors()[4].TargetColor, grey);  // back to the highlight
    ring->SetActive(5, true);
    // Hiding the active sector also clears the ring's active index. Sector 5 stays hidden to the
    // end of the test, where its target alpha is checked.
    ring->HideSector(5);
    EXPECT_EQ(ring->ActiveSectorIndex(), -1);
    ring->SetActive(6, true);
    ring->RemoveActive();
    ring->RemoveHighlights();
    for (const auto& s : ring->Sectors()) {
        EXPECT_FALSE(s.Active);
        EXPECT_FALSE(s.Highlighted);
    }
    // A colour change recolours the visible sectors at once; a hidden one keeps its faded colour.
    ring->SetHighlight(0, true);
    ring->SetHighlightColor(Color{1, 0, 0, 1});
    EXPECT_EQ(ring->Sectors()[0].CurrentColor, (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(ring->Sectors()[5].TargetColor.a, 0);
}

TEST_F(SectorRing, HidingShrinksAboutTheCentreFrameByFrame) {
    ring->SetSectorLength(45);
    ring->HideSector(2);
    // One tick is 16 ms: the length falls to 45 * 0.936 = 42.12 and the alpha to about 0.911.
    clock.Tick();
    const auto& s = ring->Sectors()[2];
    // 16 ms of a 250 ms length scale and of a 180 ms colour scale.
    EXPECT_NEAR(s.CurrentLength, 45.0f * (1 - 16.0f / 250), 1e-3);
    EXPECT_NEAR(s.CurrentColor.a, 1 - 16.0f / 180, 1e-4);
    clock.Advance(3000);
    EXPECT_FLOAT_EQ(ring->Sectors()[2].CurrentLength, 0);
    EXPECT_FALSE(ring->IsAnimating());
    // Restored, it grows back from where it was.
    ring->UndoLastHiddenSector(1);
    clock.Tick();
    EXPECT_NEAR(ring->Sectors()[2].CurrentLength, 45.0f * 16 / 250, 1e-3);
    // Called while the sector is only 2.88 degrees long; it jumps to full length instead of
    // animating there.
    ring->Reset();
    EXPECT_FALSE(ring->IsAnimating());
    EXPECT_FLOAT_EQ(ring->Sectors()[2].CurrentLength, 45);
}

TEST_F(SectorRing, DrawsOneAnnularFillPerVisibleSector) {
    ring->SetSectorAngles("0,90");
    ring->SetSectorLength(60);
    ring->HideSector(1);
    // Lets the hidden sector shrink to nothing. Until then it would still be drawn and add a
    // second fill.
    clock.Advance(3000);
    ui_test::PaintRecorder recorder;
    const auto& ops = recorder.Record([&](Painter2D& p) { ring->Draw(p, QPointF(200, 200)); });
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_TRUE(ops[0].Filled);
    EXPECT_EQ(ops[0].FillColor, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 1));
    // The top sector: 60 degrees about 12 o'clock between the radii 137 and 194.8.
    const QRectF b = ops[0].Bounds();
    EXPECT_NEAR(b.top(), 200 - 194.8, 0.05);
    EXPECT_NEAR(b.left(), 200 - 194.8 * std::sin(M_PI / 6), 0.05);
    EXPECT_NEAR(b.right(), 200 + 194.8 * std::sin(M_PI / 6), 0.05);
    // The lowest points are the ends of the inner arc, 30 degrees off the top, at y = 81.35.
    EXPECT_NEAR(b.bottom(), 200 - 137 * std::cos(M_PI / 6), 0.05);
    EXPECT_TRUE(ops[0].Path.contains(QPointF(200, 200 - 165)));
    // This point, y = 80, is inside the bounding box, so only a curved inner edge leaves it out; a
    // straight one would cover it.
    EXPECT_FALSE(ops[0].Path.contains(QPointF(200, 200 - 120)));
}

TEST_F(SectorRing, CaptureAndApplyShowThePictureAndKeepTheUndoOrder) {
    ring->SetSectorLength(45);
    ring->HideSector(1);
    ring->HideSector(6);
    ring->SetHighlight(2, true);
    ring->SetActive(3, true);
    const auto state = ring->CaptureState();
    // The latest hidden sector stands first in the captured history.
    EXPECT_EQ(state.HiddenHistory, (std::vector<int>{6, 1}));

    auto* other = Make<RadialSector>();
    // The new ring has no sectors of its own; the snapshot brings their definitions too, and the
    // values are final without a clock tick.
    other->ApplyState(state);
    EXPECT_FALSE(other->IsAnimating());
    ASSERT_EQ(other->Sectors().size(), 8u);
    EXPECT_FLOAT_EQ(other->Sectors()[1].CurrentLength, 0);
    EXPECT_FLOAT_EQ(other->Sectors()[1].CurrentColor.a, 0);
    EXPECT_EQ(other->Sectors()[2].CurrentColor, grey);
    EXPECT_EQ(other->Sectors()[3].CurrentColor, white);
    EXPECT_EQ(other->ActiveSectorIndex(), 3);
    EXPECT_EQ(other->HiddenSectorsCount(), 2);
    EXPECT_EQ(other->UndoLastHiddenSector(1), 1);
    EXPECT_FALSE(other->Sectors()[6].Hidden);  // the latest hidden comes back first
    EXPECT_TRUE(other->Sectors()[1].Hidden);
    // A later reset returns to the snapshot's sectors.
    other->Reset();
    EXPECT_EQ(other->Sectors().size(), 8u);
    EXPECT_FALSE(other->Sectors()[1].Hidden);
}

TEST_F(SectorRing, MarkupBuildsTheSectors) {
    RegisterRingsMarkup();
    auto parsed = Markup::Parse(
        R"(<ui><RadialSector name="s" sector-angles="0" sector-length="45" inner-radius="100" outer-radius="90"
               sector-color="#FF0000"/></ui>)");
    ASSERT_TRUE(parsed.IsOk());
    // Owns the parsed tree; s points into it and must not be deleted.
    std::unique_ptr<Element> root(parsed.Unwrap());
    auto* s = root->Q<RadialSector>("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Sectors().size(), 8u);
    EXPECT_FLOAT_EQ(s->InnerRadius(), 90);  // lowered with the outer radius
    EXPECT_EQ(s->Sectors()[0].CurrentColor, (Color{1, 0, 0, 1}));
}

}  // namespace
