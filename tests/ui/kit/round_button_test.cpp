/*
 * Tests the round icon button and the radial selector built from such buttons. For the button they
 * check the style classes, the icon's turning and pulsing against the transition in the style
 * sheet, and the behaviour without an icon. For the selector they check the angles, the positions
 * around the indicator, and the path from a click through the callback to the later icon swap.
 * Positions depend on laid-out sizes and animations on the fake clock, so a test lays out the
 * panel and advances the clock before it reads them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/qt/resources.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/radial_selector.h"
#include "ui/kit/round_button.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

// The enumerator's name goes into the class unchanged, underscore included, so renaming a Color or
// Size member also changes the class that style sheets must match.
TEST(RoundButtonClasses, ColourAndSizeAreModifierClassesOfTheMemberNames) {
    platform::FakeClock clock;
    RoundButton b({}, "Start", "start-live-button", RoundButton::Color::Orange, RoundButton::Size::_102, false, "buttons/home-icon");
    EXPECT_TRUE(b.ClassListContains("round-button"));
    EXPECT_TRUE(b.ClassListContains("start-live-button"));
    EXPECT_TRUE(b.ClassListContains("round-button--color-Orange"));
    EXPECT_TRUE(b.ClassListContains("round-button--size-_102"));
    EXPECT_FALSE(b.InnerButton()->isEnabled());
    EXPECT_EQ(b.Caption()->Text(), "Start");
    ASSERT_NE(b.Icon(), nullptr);
    EXPECT_EQ(b.Icon()->Parent(), b.InnerButton());
}

struct RotationCase {
    const char* Name;
    const char* Transition;
};
// Stable test names: the default would print the pointer.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.Name; }

// Runs each test once per way of writing the same transition, 1600ms and 1.6s, so both units must
// give the same timing.
class RoundButtonRotation : public UiFixture, public ::testing::WithParamInterface<RotationCase> {
protected:
    RoundButton* button = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        // The rotation's timing comes from this transition, so the rule is put in place before the
        // button is built and laid out.
        Use(QString(".round-button__button-icon { width: 24px; height: 24px; transition: %1; }").arg(GetParam().Transition));
        button = new RoundButton({}, {}, {}, RoundButton::Color::Green, RoundButton::Size::M, true, "buttons/refresh-icon");
        panel.Add(button);
        panel.LayoutNow();
        clock.Tick();
    }
    // A rotation that was never set reads as 0, so a turn that did not start fails the comparison
    // instead of throwing.
    float Rotation() { return button->Icon()->Style().Rotate().value_or(0); }
    float ScaleX() { return button->Icon()->Style().GetScale().value_or(Scale{1, 1}).X; }
};

// With a 1600 ms rotate transition the loop repeats every 1500 ms. Each repeat takes another 360
// degrees off the angle, and the scale alternates between 0.85 and 1.06.
TEST_P(RoundButtonRotation, LoopsEveryPeriodLess100msAndPulses) {
    button->SetRotation(true);
    button->SetRotation(true);  // one animation only
    EXPECT_TRUE(button->Icon()->ClassListContains(RoundButton::StyleButtonIconRotation));
    clock.Tick();
    EXPECT_EQ(Rotation(), -360);
    EXPECT_FLOAT_EQ(ScaleX(), 0.85f);
    // Still 32 ms before the second turn, so the angle must not have moved on; the next 32 ms
    // complete the 1500.
    clock.Advance(1500 - 32);
    EXPECT_EQ(Rotation(), -360);
    clock.Advance(32);
    EXPECT_EQ(Rotation(), -720);
    EXPECT_FLOAT_EQ(ScaleX(), 1.06f);
    clock.Advance(1500);
    EXPECT_FLOAT_EQ(ScaleX(), 0.85f);
    button->SetRotation(false);
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
    EXPECT_FALSE(button->Icon()->ClassListContains(RoundButton::StyleButtonIconRotation));
    // Stopping resets the scale but not the angle. The angle is kept here to show that no further
    // turn is added over two more periods.
    const float stopped = Rotation();
    clock.Advance(3000);
    EXPECT_EQ(Rotation(), stopped);
}

TEST_P(RoundButtonRotation, ASingleTurnStops150msBeforeThePeriodEnds) {
    button->RotateIcon();
    clock.Tick();
    EXPECT_EQ(Rotation(), -360);
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);  // no pulse
    // The single turn ends at 1600 - 150 = 1450 ms: it is still running at 1400 and over at 1460.
    clock.Advance(1400);
    EXPECT_TRUE(button->IsRotating());
    clock.Advance(60);
    EXPECT_FALSE(button->IsRotating());
    clock.Advance(2000);
    EXPECT_EQ(Rotation(), -360);
}

INSTANTIATE_TEST_SUITE_P(Durations, RoundButtonRotation,
                         ::testing::Values(RotationCase{"Milliseconds", "rotate 1600ms ease-in-out, scale 800ms"},
                                           RotationCase{"Seconds", "rotate 1.6s ease-in-out, scale 0.8s"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RoundButtonWithoutIcon, RotationAndIconChangesOnlyWarn) {
    platform::FakeClock clock;
    RoundButton b;
    EXPECT_TRUE(b.ClassListContains("round-button--color-Red"));
    EXPECT_TRUE(b.ClassListContains("round-button--size-M"));
    platform::Log::ScopedCapture log;
    b.SetRotation(true);
    b.ChangeIcon("buttons/home-icon");
    b.RotateIcon();
    // Two rotation calls are made, SetRotation and RotateIcon, but this message is expected just
    // once.
    EXPECT_EQ(log.Count("Icon is not set to make rotation"), 1u);
    EXPECT_EQ(log.Count("Icon is not set to change"), 1u);
    EXPECT_FALSE(b.IsRotating());
}

// The arc runs from -133 to 11 degrees, 144 in all, and the second argument is the number of gaps
// it is divided into. Four gaps give steps of 36 degrees, so five options fill the arc; eight give
// steps of 18, so the fifth option stands at -61.
TEST(RadialSelectorAngles, OptionsSpanTheArcOrTheGivenSpacing) {
    const std::vector<float> automatic = {-133, -97, -61, -25, 11};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(RadialSelector::OptionAngleDegrees(i, 4), automatic[static_cast<size_t>(i)], 1e-4) << i;
        EXPECT_NEAR(RadialSelector::OptionAngleDegrees(i, 8), -133 + 18 * i, 1e-4) << i;
    }
    // A lone option: no spacing to divide.
    EXPECT_EQ(RadialSelector::OptionAngleDegrees(0, 0), -133);
}

struct RadialFixture : UiFixture {
    std::vector<int> changes;
    RadialSelector* selector = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(600, 400);
    }
    // Builds a selector with option 0 selected and records each reported choice in changes. A
    // spacing of -1 leaves the options to spread over the whole arc. The layout and the clock
    // advance must both come before positions are read, because these are worked out from the
    // measured sizes.
    RadialSelector* Build(std::vector<RadialSelector::Option> options, int spacing = -1) {
        selector = new RadialSelector("Method", std::move(options), [this](int i) { changes.push_back(i); }, 0, "method-selector",
                                      false, spacing);
        panel.Add(selector);
        panel.LayoutNow();
        clock.Advance(120);  // sizes measured
        return selector;
    }
    // The true in the last entry disables that option, which gives the tests one button that
    // cannot be clicked.
    static std::vector<RadialSelector::Option> Five() {
        return {{"Clock", "buttons/home-icon"}, {"Angle", "buttons/measure-icon"}, {"Points", "buttons/doc-icon"},
                {"Sector", "buttons/refresh-icon"}, {"Live", "buttons/power-icon", true}};
    }
};

TEST_F(RadialFixture, TheIndicatorFansTheOptionsOutAndFoldsThemBack) {
    Build(Five());
    auto* indicator = selector->Indicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(selector->OptionButtons()[0]->ClassListContains(RadialSelector::StyleOptionSelected));
    EXPECT_FALSE(selector->OptionButtons()[4]->InnerButton()->isEnabled());
    Click(indicator->InnerButton());
    EXPECT_TRUE(selector->IsActive());
    EXPECT_TRUE(selector->ClassListContains(RadialSelector::StyleRadialSelectorActive));
    const QRectF ind = indicator->LayoutRect();
    const float cx = static_cast<float>(ind.center().x());
    const float cy = static_cast<float>(ind.center().y());
    // Option centres lie on a circle around the indicator's centre, with a radius of 0.9 times its
    // width. A width of 100 gives a radius of 90, and since y grows downwards, -133 degrees puts
    // the first option about 61 to the left and 66 above.
    const float r = 0.9f * static_cast<float>(ind.width());
    const auto size = selector->OptionButtons()[0]->Resolved();
    ASSERT_GT(size.LayoutWidth(), 0);
    const std::vector<float> degrees = {-133, -97, -61, -25, 11};
    for (size_t i = 0; i < 5; ++i) {
        const auto t = selector->OptionButtons()[i]->Style().GetTranslate().value();
        const float theta = degrees[i] * 3.14159265f / 180.0f;
        // The translation places the option's top left corner, so half its size is taken off to
        // compare centres.
        EXPECT_NEAR(t.X.Value, cx + r * std::cos(theta) - size.LayoutWidth() / 2, 0.01) << i;
        EXPECT_NEAR(t.Y.Value, cy + r * std::sin(theta) - size.LayoutHeight() / 2, 0.01) << i;
    }
    Click(indicator->InnerButton());
    EXPECT_FALSE(selector->IsActive());
    // Folded options are centred on the indicator again, not left without a translation.
    for (auto* option : selector->OptionButtons()) {
        const auto t = option->Style().GetTranslate().value();
        EXPECT_NEAR(t.X.Value + size.LayoutWidth() / 2, cx, 0.01);
        EXPECT_NEAR(t.Y.Value + size.LayoutHeight() / 2, cy, 0.01);
    }
}

TEST_F(RadialFixture, ChoosingAnOptionCallsBackAtOnceAndSwapsTheIconLater) {
    Build(Five());
    selector->SetActive(true);
    clock.Advance(400);
    auto* indicator = selector->Indicator();
    const auto before = indicator->Icon()->Style().BackgroundImage();
    Click(selector->OptionButtons()[2]->InnerButton());
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_TRUE(indicator->ClassListContains(RadialSelector::StyleIndicatorHidden));
    EXPECT_TRUE(selector->OptionButtons()[2]->ClassListContains(RadialSelector::StyleOptionSelected));
    EXPECT_FALSE(selector->OptionButtons()[0]->ClassListContains(RadialSelector::StyleOptionSelected));
    // The old icon must still show 380 ms after the click and the new one by 420 ms, so the swap
    // is pinned to that window while the indicator is hidden.
    clock.Advance(380);
    EXPECT_EQ(indicator->Icon()->Style().BackgroundImage(), before);
    clock.Advance(40);
    EXPECT_FALSE(indicator->ClassListContains(RadialSelector::StyleIndicatorHidden));
    EXPECT_EQ(indicator->Icon()->Style().BackgroundImage()->Path(),
              selector->OptionButtons()[2]->Icon()->Style().BackgroundImage()->Path());
    EXPECT_TRUE(selector->IsActive());  // stays fanned out
    // Choosing the option that is already selected does not call back again.
    Click(selector->OptionButtons()[2]->InnerButton());
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(RadialFixture, WithoutOptionsThereIsNoIndicator) {
    Build({});
    EXPECT_EQ(selector->Indicator(), nullptr);
    EXPECT_EQ(selector->Q({}, RadialSelector::StyleIndicator), nullptr);
    // Activating an empty selector must be harmless and yield no positions.
    selector->SetActive(true);
    EXPECT_TRUE(selector->Positions().empty());
    // A selector made without arguments must also stay without an indicator, even after the time
    // in which sizes are measured.
    auto* markup = new RadialSelector();
    panel.Add(markup);
    clock.Advance(200);
    EXPECT_EQ(markup->Indicator(), nullptr);
}

TEST_F(RadialFixture, ALoneOptionStandsAtTheStartOfTheArc) {
    Build({{"Only", "buttons/home-icon"}});
    selector->SetActive(true);
    ASSERT_EQ(selector->Positions().size(), 1u);
    const auto [x, y] = selector->Positions()[0];
    // With one option there are no gaps, and dividing the arc by zero would turn the angle, and
    // with it both coordinates, into NaN.
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    const QRectF ind = selector->Indicator()->LayoutRect();
    const auto size = selector->OptionButtons()[0]->Resolved();
    const float theta = -133.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(x, ind.center().x() + 0.9 * ind.width() * std::cos(theta) - size.LayoutWidth() / 2, 0.01);
}

}  // namespace
