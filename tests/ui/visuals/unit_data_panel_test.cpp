// Laser positions and the unit data panel bound to the unit models and the rotation validator:
// text forms, aim shifts, bubble offsets, the track drawing and the show and hide steps.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <stdexcept>
#include <vector>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/paint_recorder.h"
#include "ui/visuals/bubble_track.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/visuals/laser_position.h"

using namespace platform::ui;

namespace {

using LaserPositions = ui_test::UiFixture;

// Vertical shift of the aim's horizontal line in px, positive downwards; a line without a
// translate counts as unshifted.
float ShiftY(const LaserPosition& l) {
    auto t = l.LineHorizontal()->Style().GetTranslate();
    return t ? t->Y.Value : 0.0f;
}

TEST_F(LaserPositions, ValueTextAndAimShiftByUnit) {
    struct Case {
        float value;
        const char* text;
        float shiftS;  // down for the stationary unit
    };
    // The shift maps -14 to 14 onto -21 to 21, that is 1.5 px per unit of value, and stops at the
    // ends, while the text shows the value unclamped: 20 reads 20.00 but shifts 21. Rounding
    // touches only the text: 0.126 reads 0.13 and shifts 0.189, not 0.195.
    const std::vector<Case> cases = {
        {2.0f, "2.00", 3.0f},       {-2.0f, "-2.00", -3.0f},  {20.0f, "20.00", 21.0f},
        {-14.5f, "-14.50", -21.0f}, {0.126f, "0.13", 0.189f}, {13.999f, "14.00", 20.9985f},
    };
    LaserPosition s(0.0f, AoDeviceType::Aos, {}, false);
    LaserPosition m(0.0f, AoDeviceType::Aom, {}, false);
    EXPECT_EQ(s.ValueLabel()->Text(), "0.00");
    for (const auto& c : cases) {
        s.SetValue(c.value);
        m.SetValue(c.value);
        EXPECT_EQ(s.ValueLabel()->Text(), c.text) << c.value;
        EXPECT_EQ(m.ValueLabel()->Text(), c.text) << c.value;
        EXPECT_NEAR(ShiftY(s), c.shiftS, 1e-4) << c.value;
        EXPECT_NEAR(ShiftY(m), -c.shiftS, 1e-4) << c.value;  // the movable unit's line goes up
    }
}

TEST_F(LaserPositions, UnreliableReadingShowsAQuestionMarkAndFreezesTheLine) {
    LaserPosition m(0.0f, AoDeviceType::Aom, "extra", false);
    EXPECT_TRUE(m.ClassListContains("laser-position"));
    EXPECT_TRUE(m.ClassListContains("extra"));
    EXPECT_TRUE(m.ClassListContains("laser-position--quality-Normal"));
    m.SetValue(4.0f);
    // Changes the quality class only; text and line are brought up to date by the next SetValue
    // that carries a different value.
    m.SetQuality(MeasurementQuality::Unreliable);
    EXPECT_FALSE(m.ClassListContains("laser-position--quality-Normal"));
    EXPECT_TRUE(m.ClassListContains("laser-position--quality-Unreliable"));
    EXPECT_EQ(m.ValueLabel()->Text(), "4.00");  // the quality alone does not redraw
    m.SetValue(6.0f);
    EXPECT_EQ(m.ValueLabel()->Text(), "?");
    // 4 * 1.5 = 6 px upwards. Had the line followed the new value of 6, it would be at -9.
    EXPECT_NEAR(ShiftY(m), -6.0f, 1e-5);  // where 4 mm put it
    // A better quality does not bring the number back by itself either.
    m.SetQuality(MeasurementQuality::Caution);
    EXPECT_EQ(m.ValueLabel()->Text(), "?");
    // The 6 was stored although it showed as a question mark, so setting it again counts as no
    // change.
    m.SetValue(6.0f);  // the same value: still nothing
    EXPECT_EQ(m.ValueLabel()->Text(), "?");
    m.SetValue(1.0f);
    EXPECT_EQ(m.ValueLabel()->Text(), "1.00");
    // Exactly one quality class may remain, or the style rules of two qualities would apply
    // together.
    EXPECT_EQ(m.GetClasses().filter("quality").join(","), "laser-position--quality-Caution");
}

TEST_F(LaserPositions, BuildsTheAimLetterAndValueWithTheUnitsCorners) {
    LaserPosition s(0.0f, AoDeviceType::Aos, {}, false);
    LaserPosition m(0.0f, AoDeviceType::Aom, {}, false);
    ASSERT_EQ(s.ChildCount(), 3);
    EXPECT_TRUE(s.ChildAt(0)->ClassListContains("laser-position-aim"));
    EXPECT_EQ(s.ChildAt(0)->ChildCount(), 3);
    // The vertical line carries this class from construction, whatever the quality is.
    EXPECT_TRUE(s.ChildAt(0)->ChildAt(2)->ClassListContains("laser-position-aim__line-vertical--unreliable"));
    EXPECT_EQ(static_cast<Label*>(s.ChildAt(1))->Text(), "S");
    EXPECT_EQ(static_cast<Label*>(m.ChildAt(1))->Text(), "M");
    EXPECT_EQ(s.ChildAt(2), s.ValueLabel());
    // The corner borders of M are set inline, while S gets no inline left border.
    EXPECT_TRUE(m.Style().Has(StyleProp::BorderLeftWidth));
    EXPECT_FALSE(s.Style().Has(StyleProp::BorderLeftWidth));

    // This pair starts hidden, transparent and moved up by 220 px; Show sets both end values
    // inline at once, so no clock step is needed to read them.
    Lasers pair("top", true);
    EXPECT_EQ(pair.ChildAt(0), pair.S());
    EXPECT_EQ(pair.S()->Type(), AoDeviceType::Aos);
    EXPECT_EQ(pair.M()->Type(), AoDeviceType::Aom);
    EXPECT_EQ(pair.S()->ValueLabel()->Text(), "0.00");
    EXPECT_FLOAT_EQ(*pair.Style().Opacity(), 0.0f);
    EXPECT_FLOAT_EQ(pair.Style().GetTranslate()->Y.Value, -220.0f);
    pair.Show();
    EXPECT_FLOAT_EQ(*pair.Style().Opacity(), 1.0f);
    EXPECT_FLOAT_EQ(pair.Style().GetTranslate()->Y.Value, 0.0f);
}

TEST_F(LaserPositions, ConvertWithinRangeMapsAndClamps) {
    // 7 lies (7 + 14) / 28 = 0.75 along the source, and -21 + 0.75 * 42 = 10.5.
    EXPECT_FLOAT_EQ(LaserPosition::ConvertWithinRange(7, {-14, 14}, {-21, 21}), 10.5f);
    EXPECT_FLOAT_EQ(LaserPosition::ConvertWithinRange(5, {0, 10}, {100, 200}), 150.0f);
    EXPECT_FLOAT_EQ(LaserPosition::ConvertWithinRange(-50, {0, 10}, {100, 200}), 100.0f);
    // The source may run backwards: (3 - 10) / (0 - 10) = 0.7.
    EXPECT_FLOAT_EQ(LaserPosition::ConvertWithinRange(3, {10, 0}, {0, 1}), 0.7f);  // a reversed source flips
    // A target whose low end is above its high end is refused by an exception, unlike a reversed
    // source.
    EXPECT_THROW(LaserPosition::ConvertWithinRange(0, {0, 1}, {2, 1}), std::invalid_argument);
}

TEST_F(LaserPositions, TrackSegmentsScaleToTheBoxWithRoundedEnds) {
    auto* track = Make<BubbleTrack>();
    track->Style().SetWidth(Length::Px(416));
    track->Style().SetHeight(Length::Px(20));
    panel.LayoutNow();
    ui_test::PaintRecorder rec(600, 100);
    const auto& ops = rec.Record([&](Painter2D& p) { track->OnGenerateVisualContent(p); });
    ASSERT_EQ(ops.size(), 5u);
    // Neighbours are 4 px apart, for example 0 + 66 + 4 = 70 and 140 + 136 + 4 = 280, and the last
    // segment ends at 350 + 66 = 416, the full width.
    const double lefts[] = {0, 70, 140, 280, 350};
    const double widths[] = {66, 66, 136, 66, 66};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(ops[i].Bounds().left(), lefts[i], 1e-3) << i;
        EXPECT_NEAR(ops[i].Bounds().width(), widths[i], 1e-3) << i;
        EXPECT_NEAR(ops[i].Bounds().height(), 20, 1e-3) << i;
        EXPECT_EQ(ops[i].FillColor, BubbleTrack::SEGMENT_COLORS[i]) << i;
    }
    EXPECT_EQ(ops[2].FillColor, BubbleTrack::COLOR_GREEN);
    // Rounded outer ends: the corner of the box is left out, the middle of the end is filled.
    EXPECT_FALSE(ops[0].Path.contains(QPointF(1, 1)));
    EXPECT_TRUE(ops[0].Path.contains(QPointF(1, 10)));
    EXPECT_TRUE(ops[0].Path.contains(QPointF(65, 1)));  // the inner end is square
    EXPECT_FALSE(ops[4].Path.contains(QPointF(415, 19)));
    EXPECT_TRUE(ops[4].Path.contains(QPointF(415, 10)));
    // Inner segments are square at both ends, so even the point next to their corner is filled.
    EXPECT_TRUE(ops[1].Path.contains(QPointF(71, 1)));

    // A track without width draws nothing at all, not five empty paths.
    track->Style().SetWidth(Length::Px(0));
    panel.LayoutNow();
    EXPECT_TRUE(rec.Record([&](Painter2D& p) { track->OnGenerateVisualContent(p); }).empty());
}

TEST_F(LaserPositions, NarrowSegmentIsRoundedByHalfItsWidth) {
    ui_test::PaintRecorder rec;
    const auto& ops = rec.Record(
        [](Painter2D& p) { BubbleTrack::DrawSegment(p, 0, 0, 10, 40, BubbleTrack::RoundSide::Left, QColor(1, 2, 3)); });
    ASSERT_EQ(ops.size(), 1u);
    // Radius 5 around (5, 35): the bottom-left corner is cut, the left edge above the arc is not.
    EXPECT_FALSE(ops[0].Path.contains(QPointF(0.5, 39.5)));
    // This point is 4 from the arc's centre and so inside the radius of 5; the corner point
    // checked before it is about 6.4 away.
    EXPECT_TRUE(ops[0].Path.contains(QPointF(5, 39)));
    EXPECT_NEAR(ops[0].Bounds().left(), 0, 1e-3);
    // DrawSegment skips an empty width itself, without relying on the track's own size check.
    EXPECT_TRUE(rec.Record([](Painter2D& p) {
                       BubbleTrack::DrawSegment(p, 0, 0, 0, 40, BubbleTrack::RoundSide::None, QColor(1, 2, 3));
                   })
                    .empty());
}

// Gives each test fresh unit models and a fresh validator, which the data panels find by
// themselves: no test passes them to a panel.
struct DataPanel : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(900, 300);
        devices = std::make_unique<Devices>();
        devices->Initialize();
        validator = std::make_unique<DevicesRotationValidator>();
        validator->Initialize();
    }
    void TearDown() override {
        // The panel's elements go first, while the models they may be bound to still exist; the
        // models follow in the reverse order of their making.
        panel.Clear();
        validator.reset();
        devices.reset();
    }
    // Horizontal shift of a bubble from the track's middle in px; no translate counts as 0.
    static float BubbleX(Label* bubble) {
        auto t = bubble->Style().GetTranslate();
        return t ? t->X.Value : 0.0f;
    }
    std::unique_ptr<Devices> devices;
    std::unique_ptr<DevicesRotationValidator> validator;
};

TEST(DataPanelText, AnglesShowOneDecimalWithAPoint) {
    struct Case {
        double angle;
        const char* text;
    };
    // Rounding is the last step and does not wrap: 359.96 becomes 360.0, not 0.0.
    for (auto c :
         {Case{7.04, "7.0"}, Case{12.36, "12.4"}, Case{0, "0.0"}, Case{359.96, "360.0"}, Case{123.45678, "123.5"}}) {
        EXPECT_EQ(DeviceMeasurementDataUI::FormatAngle(c.angle), QString(c.text) + QChar(0x00B0)) << c.angle;
    }
    QLocale::setDefault(QLocale(QLocale::German));  // a comma language does not change it
    EXPECT_EQ(DeviceMeasurementDataUI::FormatAngle(12.36), QString("12.4") + QChar(0x00B0));
    QLocale::setDefault(QLocale::c());
}

TEST_F(DataPanel, BuildsTheTreeWithOrWithoutCircularIndicators) {
    // The second flag leaves out the round indicators: panels made with true and false in the
    // tests below still have them.
    auto* full = new DeviceMeasurementDataUI(false, false);
    panel.Add(full);
    EXPECT_EQ(DeviceMeasurementDataUI::Instance(), full);
    EXPECT_TRUE(full->ClassListContains("root"));
    ASSERT_EQ(full->ChildCount(), 3);
    Element* position = full->ChildAt(0);
    EXPECT_TRUE(position->ClassListContains("position-info"));
    ASSERT_EQ(position->ChildCount(), 8);
    EXPECT_NE(dynamic_cast<CrosshairIcon*>(position->ChildAt(0)), nullptr);
    EXPECT_EQ(full->IndicatorS()->Type(), AoDeviceType::Aos);
    EXPECT_FLOAT_EQ(full->IndicatorS()->Size(), 80.0f);
    EXPECT_FLOAT_EQ(full->IndicatorM()->TriangleSize(), 11.0f);
    EXPECT_FLOAT_EQ(full->IndicatorM()->TriangleOffset(), -5.0f);
    EXPECT_EQ(full->AngleS()->Text(), QString("0.0") + QChar(0x00B0));
    EXPECT_EQ(full->BubbleS()->Style().BackgroundColor(), DeviceIndicatorCircular::COLOR_S);
    EXPECT_EQ(full->BubbleM()->Style().BackgroundColor(), DeviceIndicatorCircular::COLOR_M);
    EXPECT_FALSE(full->BubbleS()->Style().Width().has_value());  // its size comes from the sheet
    EXPECT_FLOAT_EQ(full->BubbleM()->Style().MarginLeft()->Value, -11.0f);
    EXPECT_EQ(full->Track()->ChildAt(0), full->BubbleS());
    EXPECT_EQ(full->ChildAt(1), full->LaserS());
    EXPECT_EQ(full->LaserM()->Type(), AoDeviceType::Aom);

    auto* plain = new DeviceMeasurementDataUI(true, true);
    panel.Add(plain);
    // A second panel is allowed, and the first one made stays the instance.
    EXPECT_EQ(DeviceMeasurementDataUI::Instance(), full);
    EXPECT_EQ(plain->IndicatorS(), nullptr);
    EXPECT_EQ(plain->ChildAt(0)->ChildCount(), 5);
    EXPECT_EQ(plain->ChildAt(0)->Q<CrosshairIcon>(), nullptr);
    plain->BindModel();
    // Once bound, a change in the model reaches the label within the call, with no clock tick
    // between.
    devices->AOS().SetAngle(12.36f);
    EXPECT_EQ(plain->AngleS()->Text(), QString("12.4") + QChar(0x00B0));
    EXPECT_FALSE(full->IsBound());
    EXPECT_EQ(full->AngleS()->Text(), QString("0.0") + QChar(0x00B0));  // unbound panels stay
}

TEST_F(DataPanel, ReadingsReachLabelsIndicatorsLasersAndBubbles) {
    auto* ui = new DeviceMeasurementDataUI(true, false);
    panel.Add(ui);
    // Set before binding, so the checks below also show that BindModel brings over readings that
    // are already there.
    devices->AOS().SetAngle(7.04f);
    devices->AOM().SetLaserValue(2.0);
    ui->BindModel();
    // The reaction ran at once. (A unit's angle comes through its inclinometer pair, so it is
    // only about 0.06 degrees fine.)
    EXPECT_EQ(ui->AngleS()->Text(), DeviceMeasurementDataUI::FormatAngle(devices->AOS().Angle()));
    EXPECT_EQ(ui->AngleS()->Text(), QString("7.0") + QChar(0x00B0));
    EXPECT_FLOAT_EQ(ui->IndicatorS()->Angle(), static_cast<float>(devices->AOS().Angle()));
    EXPECT_EQ(ui->LaserM()->ValueLabel()->Text(), "2.00");

    devices->AOS().SetLaserQuality(MeasurementQuality::Unreliable);
    devices->AOS().SetLaserValue(3.0);
    EXPECT_EQ(ui->LaserS()->ValueLabel()->Text(), "?");  // quality first, then the value
    devices->AOM().SetAngle(350.0f);
    // The indicator turns the shorter way round, so 350 is applied as -10.
    EXPECT_NEAR(ui->IndicatorM()->Applied(), -10.0f, 0.1);

    // Target mode: deviation from the target over 3 degrees, clamped, times 100 px; 0.06 degrees
    // of angle resolution are 2 px of bubble.
    struct Case {
        float target, s, m;
        float bubbleS, bubbleM;
    };
    // The deviation is taken the short way round: 358.5 against 0 is -1.5, and -1.5 / 3 * 100 =
    // -50. Against 90, 92 gives 2 / 3 * 100 = 66.667, while 80 is 10 below and stops at -100. In
    // the last case 179.7 is 0.3 below 180, which gives -10.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0},         {0, 1.5f, 358.5f, 50, -50},       {90, 92, 80, 66.667f, -100},
        {0, 10, 300, 100, -100}, {180, 181, 179.7f, 33.333f, -10},
    };
    for (const auto& c : cases) {
        validator->SetTargetRotation(c.target);
        devices->AOS().SetAngle(c.s);
        devices->AOM().SetAngle(c.m);
        // The tolerance of 2.5 px leaves room for the 2 px that the angle resolution can cost.
        EXPECT_NEAR(BubbleX(ui->BubbleS()), c.bubbleS, 2.5) << c.target << " " << c.s;
        EXPECT_NEAR(BubbleX(ui->BubbleM()), c.bubbleM, 2.5) << c.target << " " << c.m;
    }
    // The target alone moves the bubbles too.
    validator->SetTargetRotation(static_cast<float>(devices->AOS().Angle()));
    EXPECT_NEAR(BubbleX(ui->BubbleS()), 0.0f, 1e-3);

    ui->UnBindModel();
    // 45 is far from the last angle of about 181, so an unchanged label cannot match it by chance.
    devices->AOS().SetAngle(45.0f);
    EXPECT_NE(ui->AngleS()->Text(), DeviceMeasurementDataUI::FormatAngle(devices->AOS().Angle()));
}

TEST_F(DataPanel, ShowAndHideStepThroughTheirDelaysAndCancelEachOther) {
    auto* ui = new DeviceMeasurementDataUI(true, false);
    panel.Add(ui);
    clock.Advance(16);
    // Unbinding and the hidden styles come at once; leaving the layout comes later, so that the
    // panel still has its place while it fades and moves.
    ui->Hide();
    EXPECT_FALSE(ui->IsBound());
    EXPECT_FLOAT_EQ(*ui->Style().Opacity(), 0.0f);
    EXPECT_FLOAT_EQ(ui->Style().GetTranslate()->Y.Value, -200.0f);
    clock.Advance(336);
    // Still in the layout after 336 ms and out of it 32 ms later, which puts the delay between 336
    // and 368 ms.
    EXPECT_NE(ui->Style().GetDisplay(), platform::ui::Display::None);
    clock.Advance(32);
    EXPECT_EQ(ui->Style().GetDisplay(), platform::ui::Display::None);

    // Changed while the panel is unbound, so the label can only get it from the new binding that
    // Show makes.
    devices->AOM().SetAngle(33.3f);
    ui->Show();
    EXPECT_TRUE(ui->IsBound());
    EXPECT_EQ(ui->AngleM()->Text(), QString("33.3") + QChar(0x00B0));  // current readings at once
    EXPECT_EQ(ui->Style().GetDisplay(), platform::ui::Display::Flex);
    EXPECT_FLOAT_EQ(*ui->Style().Opacity(), 0.0f);  // shown styles come a frame later
    clock.Advance(16);
    EXPECT_FLOAT_EQ(*ui->Style().Opacity(), 1.0f);
    EXPECT_FLOAT_EQ(ui->Style().GetTranslate()->Y.Value, 0.0f);

    // A Show during the hiding step keeps the panel in the layout.
    ui->Hide();
    // Less than half of the hiding delay has gone by, so its last step is still pending when Show
    // comes.
    clock.Advance(160);
    ui->Show();
    // Runs well past the time at which the cancelled step would have taken the panel out of the
    // layout.
    clock.Advance(400);
    EXPECT_EQ(ui->Style().GetDisplay(), platform::ui::Display::Flex);
    EXPECT_FLOAT_EQ(*ui->Style().Opacity(), 1.0f);

    // A Hide right after a Show cancels the shown styles.
    ui->Hide();
    // Lets the hiding finish, so that the Show below starts from a panel that is out of the
    // layout.
    clock.Advance(400);
    ui->Show();
    ui->Hide();
    // The frame in which the Show would have set its opacity of 1; left pending, it would make a
    // hidden panel visible again.
    clock.Advance(16);
    EXPECT_FLOAT_EQ(*ui->Style().Opacity(), 0.0f);
    clock.Advance(400);
    EXPECT_EQ(ui->Style().GetDisplay(), platform::ui::Display::None);
}

TEST_F(DataPanel, BindingEndsWithTheUnitModels) {
    auto* ui = new DeviceMeasurementDataUI(true, true);
    panel.Add(ui);
    ui->Show();
    // Takes the unit models away while the panel is bound to them; the validator stays, so the
    // missing units alone must keep the later Show from binding.
    devices.reset();
    ui->Hide();  // runs the released undo action: harmless
    EXPECT_FALSE(ui->IsBound());
    ui->Show();  // no unit models any more: stays unbound
    EXPECT_FALSE(ui->IsBound());
}

}  // namespace
