/*
 * Tests a slider that keeps its value within two bounds and on a grid of steps, and shows it
 * through a thumb, a fill and a label. Values come in through the constructor, the setters, the
 * inner control or a mouse press, and each is clamped and snapped before it is stored. The change
 * event follows only when the stored value really moves. The label tests change the process-wide
 * default locale and set it back to C at the end.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/settings_slider.h"

using namespace platform::ui;

namespace {

struct SnapCase {
    float Low, High, Step, Input, Expected;
};

// Steps are counted from the low bound, and a half goes to the even step. With step 0.25, 0.375 is
// 1.5 steps and 0.625 is 2.5, so both give 0.5. From a low bound of -2, -0.5 is 1.5 steps and
// gives 0. A step of 0 turns snapping off but not clamping.
TEST(SettingsSlider, ValuesSnapToTheStepsWithHalvesToEven) {
    const SnapCase cases[] = {
        {0, 2, 1, 0.4f, 0}, {0, 2, 1, 0.5f, 0}, {0, 2, 1, 1.4f, 1}, {0, 2, 1, 1.5f, 2},
        {0, 1, 0.25f, 0.3f, 0.25f}, {0, 1, 0.25f, 0.375f, 0.5f}, {0, 1, 0.25f, 0.625f, 0.5f},
        {0, 1, 0, 0.33f, 0.33f}, {0, 1, 0, 7, 1}, {0, 1, 0, -3, 0},
        {0, 1, 0.3f, 1, 0.9f},  // a grid short of the high bound stops at its last point
        {-2, 2, 1, -0.5f, 0}, {-2, 2, 1, -1.5f, -2},
    };
    for (const auto& c : cases) {
        SettingsSlider s(c.Low, c.High, c.Low, c.Step, {});
        s.SetValue(c.Input);
        EXPECT_FLOAT_EQ(s.Value(), c.Expected) << c.Low << ".." << c.High << " step " << c.Step << " value " << c.Input;
    }
}

TEST(SettingsSlider, DraggedValuesSnapTheThumb) {
    std::vector<float> events;
    SettingsSlider s(0, 2, 0, 1, [&](float v) { events.push_back(v); });
    const std::pair<float, float> drags[] = {{0.4f, 0}, {0.5f, 0}, {1.4f, 1}, {1.5f, 2}};
    for (const auto& [raw, snapped] : drags) {
        // Setting the inner control stands in for a drag; the snapped value must be written back
        // to it, or the thumb would rest between steps.
        s.Control()->SetValue(raw);
        EXPECT_FLOAT_EQ(s.Value(), snapped) << raw;
        EXPECT_FLOAT_EQ(s.Control()->Value(), snapped) << raw;
    }
    // 0.4 and 0.5 snap back to 0, where the slider already stood, so they raise nothing.
    EXPECT_EQ(events, (std::vector<float>{1, 2}));
}

TEST(SettingsSlider, ConstructionRaisesTheEventOnlyWhenTheValueMovesFromTheFirstBound) {
    std::vector<float> events;
    SettingsSlider swapped(5, 1, 1, 0, [&](float v) { events.push_back(v); });
    EXPECT_EQ(swapped.LowValue(), 1);
    EXPECT_EQ(swapped.HighValue(), 5);
    EXPECT_EQ(events, std::vector<float>{1});  // started at 5, the clamped first argument
    events.clear();
    // The value equals the first bound, so nothing moves and no event is raised.
    SettingsSlider plain(1, 5, 1, 0, [&](float v) { events.push_back(v); });
    EXPECT_TRUE(events.empty());
}

TEST(SettingsSlider, SettersKeepTheInvariants) {
    std::vector<float> events;
    SettingsSlider s(0, 10, 8, 0, {});
    s.OnValueChanged().Subscribe([&](float v) { events.push_back(v); });
    s.SetValue(8.000001f);  // within a millionth: no event
    EXPECT_TRUE(events.empty());
    s.SetLowValue(20);  // above the high bound: the bounds swap
    EXPECT_EQ(s.LowValue(), 10);
    EXPECT_EQ(s.HighValue(), 20);
    // The old value 8 now lies below the new range of 10 to 20 and is clamped up, which raises the
    // event.
    EXPECT_EQ(s.Value(), 10);
    EXPECT_EQ(events, std::vector<float>{10});
    s.SetStep(-1);
    EXPECT_EQ(s.Step(), 0);
    s.SetStep(4);
    s.SetValue(15);
    // The grid starts at the low bound: 10, 14, 18. 15 is 1.25 steps up and rounds to 14.
    EXPECT_EQ(s.Value(), 14);
    s.SetHighValue(10);  // equal bounds
    EXPECT_EQ(s.Value(), 10);
    // With equal bounds the range is zero, so the fill must be a plain 0 and not the result of a
    // division by it.
    EXPECT_EQ(s.Fill()->Style().Width(), Length::Percent(0));
}

TEST(SettingsSlider, TheFillAndTheValueLabelFollowTheValue) {
    QLocale::setDefault(QLocale::c());
    SettingsSlider s(0, 2, 0, 1, {});
    s.SetValue(1);
    EXPECT_EQ(s.Fill()->Style().Width(), Length::Percent(50));
    EXPECT_EQ(s.ValueLabel()->Style().Left(), Length::Percent(50));
    EXPECT_EQ(s.ValueLabel()->Text(), "1");
    s.SetValue(2);
    EXPECT_EQ(s.ValueLabel()->Style().Left(), Length::Percent(100));
    s.SetStaticValueLabel("Standard");
    EXPECT_EQ(s.ValueLabel()->Text(), "Standard");
    // A static label stands in the middle whatever the value is, here 2 of 2.
    EXPECT_EQ(s.ValueLabel()->Style().Left(), Length::Percent(50));
    s.SetValue(0);
    EXPECT_EQ(s.ValueLabel()->Text(), "Standard");
    s.SetDynamicValueLabel();
    EXPECT_EQ(s.ValueLabel()->Text(), "0");
    s.SetValueFormatter([](float v) { return QString("%1 s").arg(v); });
    EXPECT_EQ(s.ValueLabel()->Text(), "0 s");
    // An empty formatter brings back the default one.
    s.SetValueFormatter({});
    EXPECT_EQ(s.ValueLabel()->Text(), "0");

    SettingsSlider half(0, 1, 0.5f, 0, {});
    EXPECT_EQ(half.ValueLabel()->Text(), "0.5");
    QLocale::setDefault(QLocale(QLocale::German));
    half.SetValue(0.25f);
    EXPECT_EQ(half.ValueLabel()->Text(), "0,25");
    EXPECT_EQ(SettingsSlider::DefaultValueFormatter(1.5f), "1,5");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(SettingsSlider::DefaultValueFormatter(2.0f), "2");
    // The default keeps at most two decimals, rounds 0.125 up and drops trailing zeros.
    EXPECT_EQ(SettingsSlider::DefaultValueFormatter(0.125f), "0.13");
}

TEST(SettingsSlider, APressOnTheTrackMovesTheThumbThere) {
    platform::FakeClock clock;
    Panel panel;
    panel.resize(500, 200);
    panel.show();
    auto* s = new SettingsSlider(0, 2, 0, 1, {});
    panel.Add(s);
    panel.LayoutNow();
    auto* control = s->Control();
    const int y = control->height() / 2;
    // 0.8 of the track is about 1.6 on the range 0 to 2 and snaps to 2; 0.45 is about 0.9 and
    // snaps to 1.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(static_cast<int>(control->width() * 0.8), y));
    EXPECT_EQ(s->Value(), 2);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(static_cast<int>(control->width() * 0.45), y));
    EXPECT_EQ(s->Value(), 1);
}

}  // namespace
