// The angle indicator's short-way turns, its marker and drag input; the triangle, crosshair and
// degree icon drawings.
#include <gtest/gtest.h>

#include <QPointer>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/paint_recorder.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/degree_icon.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/triangle.h"
#include "ui/visuals/unit_widgets_markup.h"

using namespace platform::ui;

namespace {

using Indicators = ui_test::UiFixture;

// An element without an inline rotation reads as 0, so this cannot tell "never turned" from
// "turned back to 0".
float InlineRotate(Element* e) { return e->Style().Rotate().value_or(0.0f); }

// The applied angle is a running sum of turns between -180 (excluded) and 180 (included), not the
// angle that was set. For {350, 10} the first turn is -10 and the second is +20, which leaves 10;
// a plain assignment would swing the marker almost all the way round.
TEST_F(Indicators, AngleChangesTurnTheShortWayAndAccumulate) {
    struct Case {
        std::vector<float> angles;
        float applied;
    };
    const std::vector<Case> cases = {
        {{350}, -10},                // back, not 350 forward
        {{350, 10}, 10},             // then 20 forward
        {{180}, 180},                // a half turn goes clockwise
        {{190}, -170},
        {{359, 1}, 1},               // across the top: 2 forward
        {{90, 180, 270, 360}, 360},  // full turn forward leaves [0, 360)
        {{720}, 0},                  // same direction: no turn
        {{-90}, -90},
    };
    for (const auto& c : cases) {
        // A new indicator for each case, because the applied angle carries over from one SetAngle
        // to the next.
        DeviceIndicatorCircular indicator;
        for (float a : c.angles) indicator.SetAngle(a);
        EXPECT_FLOAT_EQ(indicator.Applied(), c.applied) << c.angles.back();
        EXPECT_FLOAT_EQ(InlineRotate(&indicator), c.applied) << c.angles.back();
    }
}

TEST_F(Indicators, MarkerOrbitsTheCentreWhileTheTurnAnimates) {
    auto* parent = Make();
    parent->Style().SetWidth(Length::Px(300));
    parent->Style().SetHeight(Length::Px(300));
    auto* indicator = new DeviceIndicatorCircular();
    indicator->SetSize(200);
    indicator->SetTriangleSize(20);
    indicator->SetTriangleOffset(0);
    parent->Add(indicator);
    // A tick of the clock lays out the new elements; the boxes read below depend on it.
    clock.Advance(16);
    const QPointF centre = Box(indicator).center();
    const double radius = 100 - 10;  // half the square less half the marker
    EXPECT_NEAR(Box(indicator->Indicator()).center().x(), centre.x(), 1.0);
    EXPECT_NEAR(Box(indicator->Indicator()).center().y(), centre.y() - radius, 1.0);

    indicator->SetAngle(90);
    // 48 ms falls inside the turn. The limits of 10 and 80 degrees are wide on purpose, so the
    // test shows that the marker is on its way without fixing the easing curve.
    clock.Advance(48);
    const QPointF mid = Box(indicator->Indicator()).center();
    // Swapping the usual atan2 arguments measures the angle clockwise from the top, with y growing
    // downwards. A marker straight to the right has dx = 90 and dy = 0, which gives 90 degrees.
    const double midAngle = std::atan2(mid.x() - centre.x(), centre.y() - mid.y()) * 180 / std::numbers::pi;
    EXPECT_GT(midAngle, 10);
    EXPECT_LT(midAngle, 80);
    // Halfway along the straight line from top to right the distance would be 90 / sqrt(2), about
    // 64, far outside the tolerance around 90.
    EXPECT_NEAR(std::hypot(mid.x() - centre.x(), mid.y() - centre.y()), radius, 1.5);  // on the orbit, not the chord

    // By now 248 ms have passed since the angle was set, and the marker has to be at rest at the
    // right.
    clock.Advance(200);
    EXPECT_NEAR(Box(indicator->Indicator()).center().x(), centre.x() + radius, 1.0);
    EXPECT_NEAR(Box(indicator->Indicator()).center().y(), centre.y(), 1.0);
    EXPECT_FLOAT_EQ(InlineRotate(indicator->Indicator()), 90.0f);
}

// SetType recolours the marker only if the type differs from the current one, and SetColor
// overrides the colour until that happens. Here red survives the second Aos and is lost when the
// type becomes Both.
TEST_F(Indicators, TypeColoursTheMarkerAndAColourHoldsUntilTheNextTypeChange) {
    DeviceIndicatorCircular indicator;
    EXPECT_EQ(indicator.Indicator()->Fill(), QColor("#5ADBFF"));
    indicator.SetType(AoDeviceType::Aos);
    EXPECT_EQ(indicator.Indicator()->Fill(), QColor("#FF5CFC"));
    indicator.SetColor(QColor("#FF0000"));
    EXPECT_EQ(indicator.Indicator()->Fill(), QColor("#FF0000"));
    indicator.SetType(AoDeviceType::Aos);  // no change of type: the colour stays
    EXPECT_EQ(indicator.Indicator()->Fill(), QColor("#FF0000"));
    indicator.SetType(AoDeviceType::Both);
    // Both has no colour of its own here; it uses that of M.
    EXPECT_EQ(indicator.Indicator()->Fill(), DeviceIndicatorCircular::COLOR_M);
}

// S gives a colour and a type and ends with the type's colour, while M gives only the colour and
// keeps it.
TEST_F(Indicators, MarkupAppliesAttributesInOrderSoTypeWinsOverColour) {
    RegisterUnitWidgetsMarkup();
    auto root = Markup::Parse(
        R"(<ui><DeviceIndicatorCircular name="S" color="#FF0000" type="Aos" size="120" triangle-size="27" triangle-offset="-45"/>
              <DeviceIndicatorCircular name="M" color="#FF0000"/><CrosshairIcon name="x" size="40" outer-color="#101010"/>
              <Triangle name="t" fill="#00FF00"/><DegreeIcon name="d"/></ui>)");
    ASSERT_TRUE(root.IsOk());
    Element* doc = root.Unwrap();
    auto* s = doc->Q<DeviceIndicatorCircular>("S");
    auto* m = doc->Q<DeviceIndicatorCircular>("M");
    // The pointers are dereferenced right below, so a failed lookup has to stop the test here.
    ASSERT_TRUE(s && m);
    EXPECT_EQ(s->Indicator()->Fill(), DeviceIndicatorCircular::COLOR_S);
    EXPECT_EQ(m->Indicator()->Fill(), QColor("#FF0000"));
    EXPECT_EQ(s->Style().Width()->Value, 120);
    EXPECT_EQ(s->Indicator()->Style().Width()->Value, 27);
    // The marker's offset is stored as its inline top, so a negative value moves it outwards past
    // the edge of the square.
    EXPECT_EQ(s->Indicator()->Style().Top()->Value, -45);
    // M sets no size or offset and so shows the defaults: a square of 330 and an offset of -40.
    EXPECT_EQ(m->Style().Width()->Value, 330);
    EXPECT_EQ(m->Indicator()->Style().Top()->Value, -40);
    EXPECT_EQ(doc->Q<CrosshairIcon>("x")->OuterColor(), QColor("#101010"));
    EXPECT_EQ(doc->Q<CrosshairIcon>("x")->Style().Height()->Value, 40);
    EXPECT_EQ(doc->Q<Triangle>("t")->Fill(), QColor("#00FF00"));
    EXPECT_EQ(doc->Q<DegreeIcon>("d")->Degree(), 100);
    delete doc;
}

// The default size is 330. A float can tell 330.0001 from 330, so an exact comparison would take
// it for a change and write the styles again.
TEST_F(Indicators, SizeSettersIgnoreRoundingNoise) {
    DeviceIndicatorCircular indicator;
    indicator.Style().SetWidth(Length::Px(1));  // a marker that a real change would overwrite
    indicator.SetSize(330.0001f);
    EXPECT_EQ(indicator.Style().Width()->Value, 1);
    indicator.SetSize(331);
    EXPECT_EQ(indicator.Style().Width()->Value, 331);
    // One size drives both sides, which keeps the indicator square.
    EXPECT_EQ(indicator.Style().Height()->Value, 331);
}

// Angles run from 0 up to 360 and y grows downwards, so the offset (0, -10) is the top with 0
// degrees, and (-10, 0) is 270 rather than -90.
TEST_F(Indicators, PointerAngleIsClockwiseFromTheTop) {
    auto* indicator = new DeviceIndicatorCircular();
    indicator->SetSize(100);
    panel.Add(indicator);
    const QPointF c = Box(indicator).center();
    struct Case {
        QPointF offset;
        float angle;
    };
    for (auto k : {Case{{0, -10}, 0}, Case{{10, 0}, 90}, Case{{0, 10}, 180}, Case{{-10, 0}, 270}, Case{{10, -10}, 45}}) {
        // Starting at -1, which no valid result can equal, proves that the call wrote both
        // outputs.
        float angle = -1;
        float distance = -1;
        ASSERT_TRUE(indicator->TryGetPointerAngle(c + k.offset, angle, distance));
        EXPECT_NEAR(angle, k.angle, 1e-3) << k.angle;
        EXPECT_NEAR(distance, std::hypot(k.offset.x(), k.offset.y()), 1e-3);
    }
    float angle = -1;
    float distance = -1;
    // The exact centre has no direction. The call reports failure and still sets both outputs to
    // 0, so a caller never reads stale values.
    EXPECT_FALSE(indicator->TryGetPointerAngle(c, angle, distance));
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(distance, 0);
}

// Puts a 100 px indicator into a 200 px parent and sends pointer events to the parent. With a 40
// px marker and no offset, the marker's centre lies 50 - 20 = 30 px from the centre, which is why
// many presses below use a distance of 30.
struct DragInput : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        parent = Make();
        parent->Style().SetWidth(Length::Px(200));
        parent->Style().SetHeight(Length::Px(200));
        // Starts as Ignore so that a test can see the binding switch it to Position and the undo
        // put it back.
        parent->SetPickingMode(PickingMode::Ignore);
        indicator = new DeviceIndicatorCircular();
        indicator->SetSize(100);
        indicator->SetTriangleSize(40);
        indicator->SetTriangleOffset(0);
        parent->Add(indicator);
        // The layout must have run before the centre is read, since At builds every test position
        // from it.
        clock.Advance(16);
        centre = Box(indicator).center();
    }
    // A point at the given angle (clockwise from the top) and distance from the centre.
    QPointF At(double angle, double distance) const {
        // The minus before the cosine turns "up" into a smaller y: At(90, 30) is 30 px to the
        // right of the centre and At(0, 30) is 30 px above it.
        const double r = angle * std::numbers::pi / 180;
        return centre + QPointF(distance * std::sin(r), -distance * std::cos(r));
    }
    // Sends the event straight to the parent, so no hit test decides whether it arrives. Button 0
    // is the one that starts a drag.
    template <class E>
    void Send(QPointF position, int button = 0) {
        E e;
        e.Position = position;
        e.Button = button;
        parent->SendEvent(e);
    }
    Element* parent = nullptr;
    DeviceIndicatorCircular* indicator = nullptr;
    QPointF centre;
    // The angles reported by the callback, in order. The tests look at its size to tell "no
    // report" from "reported again".
    std::vector<float> sent;
};

// A press on the marker stores the angle between pointer and marker, and each move subtracts it.
// Grabbed at 5 degrees, a move to 100 reports 95, and a move to 2 gives -3, reported as 357.
TEST_F(DragInput, GrabbingTheMarkerOffCentreKeepsTheGrabOffset) {
    auto undo = indicator->BindRotationInput([&](float a) { sent.push_back(a); });
    EXPECT_EQ(parent->GetPickingMode(), PickingMode::Position);
    Send<PointerDownEvent>(At(5, 30));  // on the marker, 5 degrees clockwise of its centre
    EXPECT_TRUE(sent.empty());          // no jump
    Send<PointerMoveEvent>(At(100, 40));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0], 95, 1e-3);
    Send<PointerMoveEvent>(At(2, 40));
    EXPECT_NEAR(sent.back(), 357, 1e-3);  // wrapped into [0, 360)
    Send<PointerUpEvent>(At(2, 40));
    Send<PointerMoveEvent>(At(50, 40));
    EXPECT_EQ(sent.size(), 2u);  // the drag has ended
    // The returned function ends the binding: the parent gets its old picking mode back and later
    // presses report nothing.
    undo();
    EXPECT_EQ(parent->GetPickingMode(), PickingMode::Ignore);
    Send<PointerDownEvent>(At(90, 30));
    EXPECT_EQ(sent.size(), 2u);
}

// Away from the marker a press reports the pointer's own angle at once. The limit is a circle of
// half the parent's size, here 100 px, so 120 is outside; 90 px at 225 degrees lies about 64 px
// out on each axis, beyond the 50 px of the indicator's square, yet still counts.
TEST_F(DragInput, PressesOnTheCircleJumpAndOthersAreIgnored) {
    auto undo = indicator->BindRotationInput([&](float a) { sent.push_back(a); });
    struct Case {
        const char* what;
        QPointF at;
        int button;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"centre", centre, 0, {}},
        {"secondary button", At(90, 30), 1, {}},
        {"beyond the parent's radius", At(180, 120), 0, {}},
        {"inside the square", At(90, 30), 0, {90}},
        {"inside the parent only", At(225, 90), 0, {225}},
    };
    for (const auto& c : cases) {
        sent.clear();
        Send<PointerDownEvent>(c.at, c.button);
        ASSERT_EQ(sent.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_NEAR(sent[i], c.expected[i], 1e-3) << c.what;
        // The move shows whether the press began a drag: it adds one report after an accepted
        // press and none after an ignored one.
        Send<PointerMoveEvent>(At(270, 30));
        EXPECT_EQ(sent.size(), c.expected.size() + (c.expected.empty() ? 0 : 1)) << c.what;
        // Ends the drag, if there is one, so the next case does not start with a press still
        // active.
        Send<PointerCancelEvent>(c.at);
    }
    // A second press while one is active is ignored.
    sent.clear();
    Send<PointerDownEvent>(At(90, 30));
    Send<PointerDownEvent>(At(180, 30));
    // Only the first press reports; the second neither jumps to 180 nor restarts the drag.
    EXPECT_EQ(sent.size(), 1u);
    undo();
}

// An empty callback is refused when binding, not at the first drag, and the error text is the name
// of the argument.
TEST_F(DragInput, MissingCallbackIsAnArgumentError) {
    try {
        indicator->BindRotationInput({});
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "onRotationChanged");
    }
}

TEST_F(Indicators, TriangleFillsItsRoundedPathScaledToTheBox) {
    auto* t = Make<Triangle>();
    t->Style().SetWidth(Length::Px(48));
    t->Style().SetHeight(Length::Px(24));
    panel.LayoutNow();
    ui_test::PaintRecorder rec;
    const auto& ops = rec.Record([&](Painter2D& p) { t->OnGenerate(p); });
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_TRUE(ops[0].Filled);
    EXPECT_FALSE(ops[0].Stroked);
    EXPECT_EQ(ops[0].FillColor, QColor("#99FF5A"));
    // The winding rule is fixed because it decides which parts of a path count as inside.
    EXPECT_EQ(ops[0].Rule, Qt::WindingFill);
    const QRectF b = ops[0].Bounds();
    EXPECT_NEAR(b.top(), 0.409876 * 1, 0.05);
    EXPECT_NEAR(b.bottom(), 23.0, 0.4);  // the rounded tip ends above the box's bottom
    EXPECT_NEAR(b.left(), 0.03, 0.1);
    EXPECT_NEAR(b.right(), 48.75, 0.1);  // the right corner bulges a little past the design box
    // The tip points down: the path is wide at the top and narrow at the bottom.
    EXPECT_TRUE(ops[0].Path.contains(QPointF(4, 2)));
    // The sides run inwards towards the middle at x = 24. At y = 20 the left side has already
    // passed x = 4, while the point (24, 21) on the axis is still inside, just above the tip.
    EXPECT_FALSE(ops[0].Path.contains(QPointF(4, 20)));
    EXPECT_TRUE(ops[0].Path.contains(QPointF(24, 21)));

    t->Style().SetWidth(Length::Px(0));
    // The new width counts only after another layout; an empty box then draws nothing.
    panel.LayoutNow();
    EXPECT_TRUE(rec.Record([&](Painter2D& p) { t->OnGenerate(p); }).empty());
}

// The icon's side is the shorter side of the box, min(100, 60) = 60, and the rest is split evenly,
// so it starts at (100 - 60) / 2 = 20 and ends at 80.
TEST_F(Indicators, CrosshairIsASquareIconCentredInItsBox) {
    auto* x = Make<CrosshairIcon>();
    x->Style().SetWidth(Length::Px(100));
    x->Style().SetHeight(Length::Px(60));
    x->SetOuterColor(QColor(1, 2, 3));
    panel.LayoutNow();
    ui_test::PaintRecorder rec;
    const auto& ops = rec.Record([&](Painter2D& p) { x->OnGenerateVisualContent(p); });
    // Three fills in a fixed order, outer disc, inner disc, then both bars as one path; a later
    // fill covers an earlier one.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].FillColor, QColor(1, 2, 3));
    EXPECT_EQ(ops[1].FillColor, CrosshairIcon::DEFAULT_INNER);
    EXPECT_EQ(ops[2].FillColor, CrosshairIcon::DEFAULT_INNER);
    // Outer disc: 60 across, centred in the 100 x 60 box.
    EXPECT_NEAR(ops[0].Bounds().left(), 20, 0.01);
    EXPECT_NEAR(ops[0].Bounds().width(), 60, 0.01);
    EXPECT_NEAR(ops[0].Bounds().height(), 60, 0.01);
    // Inner disc: radius round(60 * 7 / 54) = 8.
    EXPECT_NEAR(ops[1].Bounds().width(), 16, 0.01);
    // The bars span the icon's square, 2 px thick (round(60 / 27)).
    EXPECT_NEAR(ops[2].Bounds().left(), 20, 0.01);
    EXPECT_NEAR(ops[2].Bounds().right(), 80, 0.01);
    EXPECT_NEAR(ops[2].Bounds().top(), 0, 0.01);
    EXPECT_NEAR(ops[2].Bounds().bottom(), 60, 0.01);
    // The horizontal bar is 2 px thick around y = 30 and so covers 29 to 31: 30.5 is on it and 32
    // is not.
    EXPECT_TRUE(ops[2].Path.contains(QPointF(21, 30.5)));
    EXPECT_FALSE(ops[2].Path.contains(QPointF(21, 32)));

    x->Style().SetHeight(Length::Px(0));
    panel.LayoutNow();
    EXPECT_TRUE(rec.Record([&](Painter2D& p) { x->OnGenerateVisualContent(p); }).empty());
}

// The line aims at the degree plus 180 and takes the shorter way from where it stands, adding up
// like the circular indicator. The default of 100 aims at 280, which from 0 is -80.
TEST_F(Indicators, DegreeLineTurnsTheShortWayToDegreePlus180) {
    DegreeIcon icon;
    EXPECT_TRUE(icon.ClassListContains("degree-icon"));
    ASSERT_EQ(icon.ChildCount(), 2);
    EXPECT_TRUE(icon.ChildAt(0)->ClassListContains("degree-icon-anchoring"));
    EXPECT_TRUE(icon.Line()->ClassListContains("degree-icon__line"));
    EXPECT_TRUE(icon.Line()->ClassListContains("degree-icon__line--second"));
    EXPECT_FLOAT_EQ(InlineRotate(icon.Line()), -80);  // 280 the short way
    struct Case {
        int degree;
        int applied;
    };
    // The cases build on each other, so their order matters. From -80, degree 0 aims at 180 and
    // turns -100 to -180; 10 turns +10 to -170; 350 aims at 170 and turns -20 to -190; -90 aims at
    // 90 and turns -80 to -270.
    for (auto c : {Case{100, -80}, Case{0, -180}, Case{10, -170}, Case{350, -190}, Case{-90, -270}}) {
        icon.SetDegree(c.degree);
        EXPECT_EQ(icon.Applied(), c.applied) << c.degree;
        EXPECT_FLOAT_EQ(InlineRotate(icon.Line()), static_cast<float>(c.applied)) << c.degree;
    }
}

}  // namespace
