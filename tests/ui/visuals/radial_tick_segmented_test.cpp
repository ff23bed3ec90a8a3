// The segmented tick ring: tick geometry and cursor indices, the length and colour patterns of
// the markup, tiling, tick ownership by priority and transparent claims, the sector operations,
// the animation per 16 ms frame, the animated reset, and capture and restore.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/markup.h"
#include "tests/ui/visuals/rings_test_support.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/rings_markup.h"

using namespace platform::ui;
using Ring = RadialTickSegmented;
using Color = Ring::Color;

namespace {

struct SegmentedRing : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        ring = Make<Ring>();
        ring->Style().SetWidth(Length::Px(400));
        ring->Style().SetHeight(Length::Px(400));
        panel.resize(400, 400);
    }
    // Draws the ring around (200, 200) into the recorder and returns the strokes by colour.
    std::map<QString, int> Draw() {
        return ui_test::StrokesByColor(recorder.Record([&](Painter2D& p) { ring->Draw(p, QPointF(200, 200)); }));
    }
    int Owned(int sector) {
        Draw();
        int n = 0;
        for (int owner : ring->TickOwners()) n += owner == sector ? 1 : 0;
        return n;
    }
    void Settle() { clock.Advance(2000); }
    Ring* ring = nullptr;
    ui_test::PaintRecorder recorder;
};

TEST_F(SegmentedRing, TickGeometryAndCursorIndices) {
    EXPECT_EQ(ring->TickCount(), 120);
    const auto& ops = recorder.Record([&](Painter2D& p) { ring->Draw(p, QPointF(200, 200)); });
    // One batch of 120 base ticks, then the cursor on tick 0. Tick 0 points straight up, tick 30
    // to 3 o'clock; each is a 3.3 px wide butt-ended bar from radius 140.5 to 191.5.
    ASSERT_EQ(ops.size(), 2u);
    const auto ticks = ui_test::TickBounds(ops);
    ASSERT_EQ(ticks.size(), 121u);
    const QRectF tick0 = ticks[0];
    EXPECT_NEAR(tick0.center().x(), 200, 1e-3);
    EXPECT_NEAR(tick0.width(), 3.3, 1e-3);
    EXPECT_NEAR(tick0.top(), 200 - 191.5, 1e-3);
    EXPECT_NEAR(tick0.bottom(), 200 - 140.5, 1e-3);
    const QRectF tick30 = ticks[30];
    EXPECT_NEAR(tick30.center().y(), 200, 1e-3);
    EXPECT_NEAR(tick30.height(), 3.3, 1e-3);
    EXPECT_NEAR(tick30.right(), 200 + 191.5, 1e-3);
    EXPECT_EQ(ticks[120], ticks[0]);  // the cursor
    EXPECT_EQ(ops[1].FillColor, QColor(Qt::white));

    struct Case {
        float angle;
        int index;
    };
    for (const Case c : {Case{90, 30}, Case{1.5f, 0}, Case{4.5f, 2}, Case{-1.5f, 0}, Case{359, 120 % 120}, Case{181.6f, 61}}) {
        ring->SetCursor(c.angle);
        EXPECT_EQ(ring->CursorIndex(), c.index) << c.angle;
    }
    ring->SetStepDeg(0);
    EXPECT_FLOAT_EQ(ring->StepDeg(), 1e-4f);
    ring->SetStepDeg(400);
    EXPECT_EQ(ring->TickCount(), 1);
    ring->SetStepDeg(7);
    EXPECT_EQ(ring->TickCount(), 52);
}

TEST_F(SegmentedRing, RadiiStayOrdered) {
    ring->SetInnerRadius(250);
    EXPECT_FLOAT_EQ(ring->OuterRadius(), 250);
    ring->SetOuterRadius(100);
    EXPECT_FLOAT_EQ(ring->InnerRadius(), 100);
    ring->SetInnerRadius(-5);
    EXPECT_FLOAT_EQ(ring->InnerRadius(), 0);
}

TEST_F(SegmentedRing, LengthAndColourPatternsOfTheMarkup) {
    ring->SetSectorLength("10");
    EXPECT_TRUE(ring->SegmentFractions().empty());
    EXPECT_FLOAT_EQ(ring->SectorLengthValue(), 10);
    ring->SetSectorLength("0,-3");
    EXPECT_TRUE(ring->SegmentFractions().empty());
    EXPECT_FLOAT_EQ(ring->SectorLengthValue(), 10);  // kept

    ring->SetSectorLength("2,4,6");
    const std::vector<float> expected = {1.f / 9, 2.f / 9, 1.f / 3, 2.f / 9, 1.f / 9};
    ASSERT_EQ(ring->SegmentFractions().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(ring->SegmentFractions()[i], expected[i], 1e-6);
    EXPECT_FLOAT_EQ(ring->SegmentTotalLength(), 18);

    struct Case {
        const char* colors;
        std::vector<Color> segments;
    };
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    const std::vector<Case> cases = {
        {"#FF0000,#00FF00,#0000FF", {red, green, blue, green, red}},
        {"FF0000, 00FF00", {red, green, red, red, red}},  // mirrored to red, green, red; "#" added
        {"#FF0000", {red, red, red, red, red}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ring->SetSectorColor(c.colors);
        EXPECT_EQ(ring->SegmentColors(), c.segments) << c.colors;
    }
}

TEST_F(SegmentedRing, OneAngleTilesTheRingSeveralAnglesPlaceOneSectorEach) {
    struct Case {
        const char* angles;
        const char* length;
        std::vector<float> centres;
    };
    const std::vector<Case> cases = {
        {"0", "30", {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}},
        {"45", "100", {45, 145, 245, 345}},  // 3.6 rounds to 4, overlapping
        {"10, 200, -20", "15", {10, 200, 340}},
        {"", "30", {}},
    };
    for (const auto& c : cases) {
        ring->SetSectorAngles("");
        ring->SetSectorLength(c.length);
        ring->SetSectorAngles(c.angles);
        std::vector<float> centres;
        for (const auto& s : ring->Sectors()) centres.push_back(s.CenterDeg);
        EXPECT_EQ(centres, c.centres) << c.angles;
        for (const auto& s : ring->Sectors()) EXPECT_FLOAT_EQ(s.CurrentLength, s.LengthDeg);  // no animation
    }
}

TEST_F(SegmentedRing, OverlapsGoToTheHigherPriorityAndTransparentClaimsLeaveGaps) {
    ring->SetSectorColor("#FF0000");
    ring->SetSectorLength("30");
    ring->SetSectorAngles("0,15");  // drawing angles: sectors around 3 o'clock, overlapping
    // Same colour: the shared ticks (15 degrees, 6 ticks) stay with the earlier sector.
    EXPECT_EQ(Owned(0), 11);
    EXPECT_EQ(Owned(1), 5);
    ring->SetHighlight(1, true);
    Settle();
    EXPECT_EQ(Owned(1), 11);  // the highlight (250) takes the shared ticks
    EXPECT_EQ(Owned(0), 5);
    const auto strokes = Draw();
    EXPECT_EQ(strokes.at(ui_test::Argb(0.6f, 0.6f, 0.6f, 1)), 11);

    // A pattern whose middle colour is transparent reserves its ticks: no base tick, no cursor.
    ring->SetSectorAngles("");
    ring->SetSectorLength("7.5,15");                   // 7.5, 15, 7.5 degrees
    ring->SetSectorColor("#0000FF,#00000000");         // blue, transparent, blue
    ring->SetSectorAngles("270, 90");                  // top and bottom
    ring->SetCursor(0);                                // inside the top sector's gap
    const auto gapped = Draw();
    EXPECT_EQ(gapped.count(ui_test::Argb(1, 1, 1, 1)), 0u);  // cursor hidden
    const int blue = gapped.at(ui_test::Argb(0, 0, 1, 1));
    const int base = gapped.at(ui_test::Argb(1, 1, 1, 0.2f));
    EXPECT_EQ(blue, 12);                               // three ticks per blue segment, two sectors
    EXPECT_EQ(base, 120 - 12 - 2 * 5);                 // the 15-degree gaps hold 5 ticks each, unstroked
    // The highlight paints over a transparent claim.
    ring->SetHighlight(0, true);
    Settle();
    EXPECT_EQ(Draw().at(ui_test::Argb(0.6f, 0.6f, 0.6f, 1)), 11);
}

TEST_F(SegmentedRing, AddedSectorsGrowAtTheRingAngleAndCountUntilTheyHaveGone) {
    EXPECT_EQ(ring->AddSector(0), 0);
    EXPECT_FLOAT_EQ(ring->Sectors()[0].CenterDeg, 270);
    EXPECT_EQ(ring->AddSector(90), 1);
    EXPECT_FLOAT_EQ(ring->Sectors()[1].CenterDeg, 0);
    EXPECT_FLOAT_EQ(ring->Sectors()[0].CurrentLength, 0);
    EXPECT_FLOAT_EQ(ring->Sectors()[0].CurrentColor.a, 0);

    // One frame: the length closes 16/130 and the colour 16/180 of the gap.
    clock.Tick();
    EXPECT_NEAR(ring->Sectors()[0].CurrentLength, 30.0f * 16 / 130, 1e-4);
    EXPECT_NEAR(ring->Sectors()[0].CurrentColor.a, 16.0f / 180, 1e-4);
    clock.Tick();
    const float l1 = 30.0f * 16 / 130;
    EXPECT_NEAR(ring->Sectors()[0].CurrentLength, l1 + (30 - l1) * 16 / 130, 1e-4);
    Settle();
    EXPECT_FALSE(ring->IsAnimating());
    EXPECT_FLOAT_EQ(ring->Sectors()[0].CurrentLength, 30);

    // Removed: it shrinks and fades, still counted until the step that finishes it.
    EXPECT_TRUE(ring->RemoveSector(0));
    EXPECT_TRUE(ring->RemoveSector(0));  // already fading: true, nothing else
    EXPECT_EQ(ring->SectorsCount(), 2);
    clock.Tick();
    EXPECT_LT(ring->Sectors()[0].CurrentLength, 30);
    Settle();
    EXPECT_EQ(ring->SectorsCount(), 1);
    EXPECT_FLOAT_EQ(ring->Sectors()[0].CenterDeg, 0);
}

TEST_F(SegmentedRing, UndoTakesBackTheLatestRuntimeSectors) {
    struct Case {
        int added;
        int undo;
        bool result;
        int remaining;
    };
    for (const Case c : {Case{2, 0, true, 1}, Case{2, -4, true, 1}, Case{2, 3, true, 0}, Case{0, 1, false, 0}, Case{3, 2, true, 1}}) {
        ring->Reset(false);
        for (int i = 0; i < c.added; ++i) ring->AddSector(static_cast<float>(i * 40));
        EXPECT_EQ(ring->UndoLastAddedSector(c.undo), c.result) << c.added << " " << c.undo;
        Settle();
        ASSERT_EQ(ring->SectorsCount(), c.remaining) << c.added << " " << c.undo;
        if (c.remaining > 0) {
            EXPECT_FLOAT_EQ(ring->Sectors()[0].CenterDeg, 270);  // the oldest stays
        }
    }
    // Markup sectors are never undone; a hidden sector goes at once on removal.
    ring->SetSectorAngles("0,90");
    EXPECT_FALSE(ring->UndoLastAddedSector(1));
    EXPECT_TRUE(ring->HideSector(0));
    EXPECT_FALSE(ring->HideSector(0));
    EXPECT_TRUE(ring->RemoveSector(0));
    EXPECT_EQ(ring->SectorsCount(), 1);
}

TEST_F(SegmentedRing, OneActiveSectorAndItsIndexFollowsRemovals) {
    ring->SetSectorAngles("0,90,180");
    ring->SetActive(1, true);
    EXPECT_EQ(ring->ActiveSectorIndex(), 1);
    ring->SetActive(2, true);
    EXPECT_EQ(ring->ActiveSectorIndex(), 2);
    EXPECT_FALSE(ring->Sectors()[1].Active);
    EXPECT_TRUE(ring->Sectors()[2].Active);
    ring->HideSector(0);
    ring->RemoveSector(0);  // hidden: removed at once
    EXPECT_EQ(ring->ActiveSectorIndex(), 1);
    ring->SetActive(180.0f, false);  // by drawing angle
    EXPECT_EQ(ring->ActiveSectorIndex(), -1);
    ring->SetActive(0, true);
    ring->RemoveActive();
    EXPECT_FALSE(ring->Sectors()[0].Active);
    // Found within 0.1 degree, not beyond.
    EXPECT_EQ(ring->FindSectorIndex(90.05f), 0);
    EXPECT_EQ(ring->FindSectorIndex(90.2f), -1);
}

TEST_F(SegmentedRing, AnimatedResetFadesEverythingThenTheMarkupSectorsGrowBack) {
    ring->SetSectorAngles("0,180");
    ring->AddSector(45);
    Settle();
    ring->Reset(true);
    EXPECT_TRUE(ring->PendingAnimatedReset());
    ring->Reset(true);  // ignored while pending
    for (const auto& s : ring->Sectors()) EXPECT_TRUE(s.Removing);
    clock.Advance(1200);
    ASSERT_EQ(ring->SectorsCount(), 2);
    EXPECT_FALSE(ring->PendingAnimatedReset());
    EXPECT_FALSE(ring->Sectors()[0].IsRuntime);
    Settle();
    EXPECT_FLOAT_EQ(ring->Sectors()[0].CurrentLength, 30);

    // A sector added while the reset still fades the old ones stays, and the reset stays pending
    // until the list is empty (kept as designed); a reset without animation ends it.
    ring->Reset(true);
    clock.Tick();
    ring->AddSector(120);
    Settle();
    EXPECT_TRUE(ring->PendingAnimatedReset());
    ASSERT_EQ(ring->SectorsCount(), 1);
    EXPECT_TRUE(ring->Sectors()[0].IsRuntime);
    ring->Reset(false);
    EXPECT_FALSE(ring->PendingAnimatedReset());
    EXPECT_EQ(ring->SectorsCount(), 2);

    // Without markup sectors the ring ends empty.
    ring->SetSectorAngles("");
    ring->AddSector(0);
    Settle();
    ring->Reset(true);
    Settle();
    EXPECT_EQ(ring->SectorsCount(), 0);
    EXPECT_FALSE(ring->IsAnimating());
}

TEST_F(SegmentedRing, CaptureAndApplyRestoreThePictureAtOnce) {
    ring->SetSectorColor("#FF0000");
    ring->AddSector(0);
    ring->AddSector(90);
    ring->AddSector(180);
    Settle();
    ring->SetActive(1, true);
    ring->SetHighlight(2, true);
    ring->HideSector(0);
    ring->SetCursor(30);
    const auto state = ring->CaptureState();

    auto* other = Make<Ring>();
    other->SetSectorColor("#FF0000");
    other->ApplyState(state);
    EXPECT_FALSE(other->IsAnimating());
    ASSERT_EQ(other->SectorsCount(), 3);
    EXPECT_TRUE(other->Sectors()[0].Hidden);
    EXPECT_FLOAT_EQ(other->Sectors()[0].CurrentLength, 0);
    EXPECT_FLOAT_EQ(other->Sectors()[1].CurrentLength, 30);
    const Color white{1, 1, 1, 1}, grey{0.6f, 0.6f, 0.6f, 1};
    EXPECT_EQ(other->Sectors()[1].CurrentColor, white);
    EXPECT_EQ(other->Sectors()[2].CurrentColor, grey);
    EXPECT_EQ(other->ActiveSectorIndex(), 1);
    EXPECT_EQ(other->CursorIndex(), 10);
    EXPECT_EQ(other->RuntimeSectorOrder(), (std::vector<int>{1, 2, 3}));
    // The next run-time sector gets a fresh identifier; undo takes the newest first.
    other->AddSector(270);
    EXPECT_EQ(other->Sectors().back().Id, 4);
    EXPECT_TRUE(other->UndoLastAddedSector(1));
    EXPECT_TRUE(other->Sectors().back().Removing);

    Ring::State odd = state;
    odd.ActiveSectorIndex = 9;
    odd.CursorIndex = 125;
    other->ApplyState(odd);
    EXPECT_EQ(other->ActiveSectorIndex(), -1);
    EXPECT_EQ(other->CursorIndex(), 5);
}

TEST_F(SegmentedRing, MarkupAppliesTheAttributes) {
    RegisterRingsMarkup();
    auto parsed = Markup::Parse(
        R"(<ui><RadialTickSegmented name="r" step-deg="6" tick-width="2" inner-radius="50" outer-radius="80"
               sector-color="#00FF00" sector-length="20" sector-angles="0,90" show-cursor="false"/></ui>)");
    ASSERT_TRUE(parsed.IsOk());
    std::unique_ptr<Element> root(parsed.Unwrap());
    auto* r = root->Q<Ring>("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->TickCount(), 60);
    EXPECT_FLOAT_EQ(r->TickWidth(), 2);
    EXPECT_FLOAT_EQ(r->OuterRadius(), 80);
    EXPECT_FALSE(r->ShowCursor());
    ASSERT_EQ(r->SectorsCount(), 2);
    const Color green{0, 1, 0, 1};
    EXPECT_EQ(r->Sectors()[0].CurrentColor, green);
    EXPECT_FLOAT_EQ(r->Sectors()[1].LengthDeg, 20);
}

}  // namespace
