/*
 * Exercises the action button from construction to markup: its classes and caption, clicks, icon
 * rotation, progress bar, and the container that stacks buttons. The buttons sit in a fixture
 * panel whose clock is moved by hand, so the rotation tests can check the state just before and
 * just after a step is due. Rotation is read from the icon's inline style, which holds the target
 * angle and not the animated one. A button added to the panel is left to it, while one that was
 * never added or has been detached is deleted by its test.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/action_button.h"
#include "ui/kit/action_buttons_container.h"
#include "ui/kit/kit_markup.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

struct ActionButtonFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.AddStyleSheet(StyleSheet::Load("ActionButton"));
    }
    // An icon transition of the given length (the kit's sheet declares 600 ms).
    void IconTransition(const QString& duration) {
        // The rotate entry comes first and has its own length, next to a 100 ms scale entry, so
        // the timing tests depend on the button picking the rotate duration from the list.
        Use(QString(".btn-icon__icon--rotation-enabled { transition: rotate %1 ease-in-out, scale 100ms; }").arg(duration));
    }
};

TEST_F(ActionButtonFixture, NewButtonHasItsClassesAndNoCaption) {
    int clicks = 0;
    auto* b = new ActionButton([&] { ++clicks; });
    panel.Add(b);
    EXPECT_EQ(b->GetClasses(), QStringList({"btn-icon", "btn-icon--color-Blue"}));
    EXPECT_TRUE(b->InnerButton()->ClassListContains("btn-icon__button"));
    EXPECT_EQ(b->Icon()->GetClasses(), QStringList({"btn-icon__icon"}));
    // No icon name was given, so there is no texture, although the icon element itself exists.
    EXPECT_EQ(b->Icon()->GetTexture(), nullptr);
    EXPECT_EQ(b->Caption(), nullptr);
    Click(b->InnerButton());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ActionButtonFixture, CaptionComesAndGoesAtTheEnd) {
    auto* b = new ActionButton(nullptr, "Home", ActionButton::Color::Blue, true, {}, "home-icon");
    panel.Add(b);
    ASSERT_NE(b->Caption(), nullptr);
    EXPECT_NE(b->Icon()->GetTexture(), nullptr);
    b->SetText("");
    EXPECT_EQ(b->Caption(), nullptr);
    // An empty text removes the caption element instead of blanking it, which leaves one child.
    EXPECT_EQ(b->HierarchyChildren().size(), 1u);
    b->SetText("Again");
    ASSERT_NE(b->Caption(), nullptr);
    EXPECT_EQ(b->HierarchyChildren().back(), b->Caption());
    EXPECT_EQ(b->Caption()->Text(), "Again");
}

TEST_F(ActionButtonFixture, ChangeColorKeepsExactlyOneColourClass) {
    auto* b = new ActionButton(nullptr, {}, ActionButton::Color::Green);
    b->ChangeColor(ActionButton::Color::Red);
    EXPECT_EQ(b->GetClasses(), QStringList({"btn-icon", "btn-icon--color-Red"}));
    // Setting the current colour again must neither drop its class nor add it twice.
    b->ChangeColor(ActionButton::Color::Red);
    EXPECT_EQ(b->GetClasses(), QStringList({"btn-icon", "btn-icon--color-Red"}));
    // This button never joined the panel, so the test has to free it.
    delete b;
}

TEST_F(ActionButtonFixture, DisabledButtonCarriesTheClassAndIgnoresClicks) {
    int clicks = 0;
    auto* b = new ActionButton([&] { ++clicks; }, "Delete", ActionButton::Color::Red, false);
    panel.Add(b);
    EXPECT_TRUE(b->ClassListContains("disabled"));
    Click(b->InnerButton());
    EXPECT_EQ(clicks, 0);
    b->SetEnabled(true);
    EXPECT_FALSE(b->ClassListContains("disabled"));
    Click(b->InnerButton());
    EXPECT_EQ(clicks, 1);
}

struct SpinCase {
    const char* Duration;
};
class ActionButtonSpin : public ActionButtonFixture, public ::testing::WithParamInterface<SpinCase> {};

// A 600 ms transition gives a step every 500 ms. Each step takes another 360 degrees off the
// target, going -360, -720, -1080, because setting the same angle again would leave the transition
// nothing to animate. The scale changes with the steps, 0.85 on the first and 1.06 on the second.
TEST_P(ActionButtonSpin, ContinuousSpinTurnsEveryDurationLessOneHundred) {
    IconTransition(GetParam().Duration);
    auto* b = new ActionButton(nullptr, {}, ActionButton::Color::Blue, true, {}, "refresh-icon", "buttons/", nullptr, true);
    panel.Add(b);
    auto* icon = b->Icon();
    b->SetRotation(true);
    clock.Tick();  // the first run is due at once
    EXPECT_EQ(icon->Style().Rotate(), std::optional<float>(-360.0f));
    EXPECT_FLOAT_EQ(icon->Style().GetScale()->X, 0.85f);
    // The tick above took 16 ms, so this ends at 499 ms, one short of the second step.
    clock.Advance(499 - 16);
    EXPECT_EQ(icon->Style().Rotate(), std::optional<float>(-360.0f));
    clock.Advance(17);
    EXPECT_EQ(icon->Style().Rotate(), std::optional<float>(-720.0f));
    EXPECT_FLOAT_EQ(icon->Style().GetScale()->X, 1.06f);
    clock.Advance(500);
    EXPECT_EQ(icon->Style().Rotate(), std::optional<float>(-1080.0f));
    // Stopping resets the scale but keeps the angle; going back to 0 would make the icon unwind
    // through all its turns.
    b->SetRotation(false);
    EXPECT_EQ(icon->Style().Rotate(), std::optional<float>(-1080.0f));
    EXPECT_FLOAT_EQ(icon->Style().GetScale()->X, 1.0f);
    clock.Advance(2000);
    EXPECT_EQ(icon->Style().Rotate(), std::optional<float>(-1080.0f));
}

// The same length in milliseconds and in seconds, so both units must give the same steps.
INSTANTIATE_TEST_SUITE_P(Durations, ActionButtonSpin, ::testing::Values(SpinCase{"600ms"}, SpinCase{"0.6s"}));

TEST_F(ActionButtonFixture, SingleTurnStopsBeforeItsSecondStep) {
    IconTransition("600ms");
    auto* b = new ActionButton(nullptr, {}, ActionButton::Color::Blue, true, {}, "refresh-icon", "buttons/", nullptr, true);
    panel.Add(b);
    b->RotateIcon();
    EXPECT_TRUE(b->IsSpinning());
    clock.Tick();
    EXPECT_EQ(b->Icon()->Style().Rotate(), std::optional<float>(-360.0f));
    EXPECT_FALSE(b->Icon()->Style().GetScale().has_value());  // no pulse on a single turn
    // 16 ms have passed, so this reaches 449 ms and the next advance 450, where the turn ends.
    // That is before the 500 ms step, which would otherwise start a second turn.
    clock.Advance(450 - 16 - 1);
    EXPECT_TRUE(b->IsSpinning());
    clock.Advance(1);
    EXPECT_FALSE(b->IsSpinning());
    // A further second shows that no step was left scheduled.
    clock.Advance(1000);
    EXPECT_EQ(b->Icon()->Style().Rotate(), std::optional<float>(-360.0f));
}

TEST_F(ActionButtonFixture, SingleTurnDuringASpinChangesNothing) {
    IconTransition("600ms");
    auto* b = new ActionButton(nullptr, {}, ActionButton::Color::Blue, true, {}, "refresh-icon", "buttons/", nullptr, true);
    panel.Add(b);
    b->SetRotation(true);
    b->RotateIcon();
    // A single turn would have ended the rotation at 450 ms. Still spinning after 1000 ms means
    // the request did not put a stop on the running spin.
    clock.Advance(1000);
    EXPECT_TRUE(b->IsSpinning());
}

TEST_F(ActionButtonFixture, SpinOfANonRotatableButtonWarnsOnlyWhenAskedToSpin) {
    auto* b = new ActionButton(nullptr, {}, ActionButton::Color::Blue, true, {}, "refresh-icon");
    panel.Add(b);
    platform::Log::ScopedCapture log;
    b->SetRotation(false);
    EXPECT_EQ(log.Lines().size(), 0u);
    b->SetRotation(true);
    b->RotateIcon();
    // One warning comes from SetRotation(true) and one from RotateIcon; SetRotation(false) added
    // none.
    EXPECT_EQ(log.Count("Icon rotation is disabled for this ActionButton"), 2u);
    clock.Advance(1000);
    EXPECT_FALSE(b->IsSpinning());
    EXPECT_FALSE(b->Icon()->Style().Rotate().has_value());
}

// The fill is shifted left by the missing share of its width: 0.5 gives -50 percent, full gives 0
// and empty gives -100. Values outside 0 to 1 are clamped first.
TEST_F(ActionButtonFixture, ProgressIsClampedAndMovesTheFill) {
    ActionButton::ProgressBar bar;
    bar.SetProgress(1.5f);
    EXPECT_EQ(bar.Progress(), 1.0f);
    EXPECT_EQ(bar.Fill()->Style().GetTranslate()->X, Length::Percent(0));
    bar.SetProgress(-1);
    EXPECT_EQ(bar.Progress(), 0.0f);
    EXPECT_EQ(bar.Fill()->Style().GetTranslate()->X, Length::Percent(-100));
    bar.SetProgress(0.5f);
    EXPECT_EQ(bar.Fill()->Style().GetTranslate()->X, Length::Percent(-50));
}

TEST_F(ActionButtonFixture, AttachedProgressBarCoversTheButtonWithItsCorners) {
    Use(".btn-icon--color-Black .btn-icon__button { border: 3px solid #424242; border-radius: 12px; }");
    auto* b = new ActionButton(nullptr, {}, ActionButton::Color::Black);
    panel.Add(b);
    // Lays the button out before the bar is attached, so its size, border and corners are already
    // resolved.
    panel.LayoutNow();
    auto* bar = new ActionButton::ProgressBar();
    b->SetProgressBar(bar);
    EXPECT_EQ(b->InnerButton()->HierarchyChildren().front(), bar);
    EXPECT_EQ(bar->Style().Width(), Length::Px(72));
    // Offsets of -3 cancel the 3 px border, so the bar starts at the button's outer edge and not
    // inside it.
    EXPECT_EQ(bar->Style().Top(), Length::Px(-3));
    EXPECT_EQ(bar->Style().Left(), Length::Px(-3));
    EXPECT_FLOAT_EQ(bar->Resolved().BorderRadius(StyleProp::BorderBottomLeftRadius), 12.0f);
    // The bar lies over the button's area, so it must not take the clicks meant for the button.
    EXPECT_EQ(bar->GetPickingMode(), PickingMode::Ignore);
}

TEST_F(ActionButtonFixture, ContainerSwapsButtonsUnderItsTopElement) {
    auto* top = new Element();
    auto* a = new ActionButton(nullptr, "a");
    auto* b = new ActionButton(nullptr, "b");
    auto* c = new ActionButton(nullptr, "c");
    auto* column = new ActionButtonsContainer({a, b}, top);
    panel.Add(column);
    EXPECT_EQ(column->HierarchyChildren(), (std::vector<Element*>{top, a, b}));
    // The new list replaces the old one in its own order: a stays but moves behind c, and the top
    // element keeps its first place.
    column->ChangeButtons({c, a});
    EXPECT_EQ(column->HierarchyChildren(), (std::vector<Element*>{top, c, a}));
    EXPECT_EQ(b->Parent(), nullptr);
    // The container only detaches a dropped button and does not free it, so whoever swaps buttons
    // has to keep or delete it.
    delete b;
    EXPECT_TRUE(column->ClassListContains("buttons-list"));
    column->Hide();
    // Hiding slides the column 130 px to the left; it stays in the tree with its buttons.
    EXPECT_EQ(column->Style().GetTranslate(), (Translate{Length::Px(-130), Length::Px(0)}));
    column->Show();
    EXPECT_EQ(column->Style().GetTranslate(), (Translate{Length::Px(0), Length::Px(0)}));
}

TEST(ActionButtonMarkup, AppliesTheAttributesThatArePresent) {
    // The kit's tags have to be registered before parsing, or ActionButton would not be a known
    // element.
    RegisterKitMarkup();
    auto result = Markup::Parse(R"(<ui><ActionButton text="Reset" icon-name="trash-icon" color="Red" enabled="false"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    // Unwrap gives a raw pointer, and the unique_ptr takes over the whole parsed tree.
    std::unique_ptr<Element> root(result.Unwrap());
    auto* b = root->Q<ActionButton>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Text(), "Reset");
    EXPECT_EQ(b->IconName(), "trash-icon");
    EXPECT_EQ(b->ButtonColor(), ActionButton::Color::Red);
    EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(b->ClassListContains("btn-icon--color-Red"));
    // Blue is the colour a button starts with, so the attribute must replace that class and not
    // add a second one.
    EXPECT_FALSE(b->ClassListContains("btn-icon--color-Blue"));
}

}  // namespace
