/*
 * Tests a confirmation dialog from opening to removal: where it is placed, how it answers, and how
 * it fades. Showing it gives back a task and the dialog; the task completes as soon as an answer
 * is given, while the dialog stays in the tree until its fade ends. Answers are taken only once
 * the active class is on, so most tests open the dialog, let that moment pass and then click. The
 * dialog deletes itself later, so tests that wait for this hold it through a QPointer.
 */
#include <gtest/gtest.h>

#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

// Gives each test a panel with one screen that fills it, plus helpers to open the dialog, find its
// buttons and let it fade away.
struct ModalFixture : UiFixture {
    Element* screen = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1024, 700);
        screen = Make();
        screen->Style().SetFlexGrow(1);
    }
    static ModalConfirm::ButtonData Confirm(bool disabled = false) { return {"Delete", FlatButton::Color::Red, disabled}; }
    static ModalConfirm::ButtonData Cancel() { return {"Cancel", FlatButton::Color::Gray, false}; }
    FlatButton* ConfirmButton(ModalConfirm* d) { return d->Content()->Q<FlatButton>({}, ModalConfirm::StyleButtonConfirm); }
    // The confirm button is found by its class, but the cancel button only by being the last
    // FlatButton of the content. A new button added after it would be picked up instead.
    FlatButton* CancelButton(ModalConfirm* d) { return d->Content()->QueryAll<FlatButton>().back(); }
    // Opens the dialog and lets its 50 ms fade-in begin.
    std::pair<platform::Task<bool>, QPointer<ModalConfirm>> Open(ModalConfirm::ButtonData confirm = Confirm()) {
        auto [task, dialog] = ModalConfirm::ShowWithModal(&panel, "Delete this measurement?", confirm, Cancel());
        // 60 ms is just past the 50 ms after which the dialog becomes active and accepts clicks.
        clock.Advance(60);
        // A QPointer turns null when the dialog is deleted, so a test can check for that without
        // touching freed memory.
        return {task, QPointer<ModalConfirm>(dialog)};
    }
    void Settle() {
        clock.Advance(400);
        // Deletions posted with deleteLater wait for an event loop, which does not run here, so
        // they are delivered by hand. Without this the dialog would still exist after its fade.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(ModalFixture, ShowPutsTheDialogOverEverythingOfTheRootAndActivatesAfter50ms) {
    auto [task, dialog] = ModalConfirm::ShowWithModal(&panel, "m", Confirm(), Cancel());
    EXPECT_EQ(dialog->Parent(), &panel);
    EXPECT_FALSE(dialog->ClassListContains(ModalConfirm::StyleModalActive));
    // 48 ms is still short of the limit, and 16 ms more make 64 ms, which is past it.
    clock.Advance(48);
    EXPECT_FALSE(dialog->ClassListContains(ModalConfirm::StyleModalActive));
    clock.Advance(16);
    EXPECT_TRUE(dialog->ClassListContains(ModalConfirm::StyleModalActive));
    EXPECT_FALSE(task.IsCompleted());
}

// Asked from deep inside a screen, the dialog still lies over the bars beside the screens (they
// come later in the root) and over children left out of the layout (the intro's surface, first).
TEST_F(ModalFixture, ShowFromInsideAScreenCoversTheBarsBesideIt) {
    auto* surface = new Element();
    surface->Style().SetDisplay(platform::ui::Display::None);
    // The hidden surface goes in first, so it is the first child of the root when the dialog looks
    // for its place.
    panel.Insert(0, surface);
    auto* inner = Make({}, screen);
    // The bar is made after the screen and so lies above it. The dialog covers the bar only by
    // becoming the last child of the panel, not of the screen it was asked from.
    auto* bar = Make();
    bar->Style().SetPosition(platform::ui::Position::Absolute);
    bar->Style().SetWidth(Length::Px(120));
    bar->Style().SetHeight(Length::Percent(100));
    auto [task, dialog] = ModalConfirm::ShowWithModal(inner, "m", Confirm(), Cancel());
    clock.Advance(400);
    ASSERT_EQ(dialog->Parent(), &panel);
    EXPECT_EQ(panel.ChildAt(panel.ChildCount() - 1), dialog.data());
    panel.LayoutNow();
    EXPECT_EQ(dialog->geometry(), panel.rect());
    // A press on the bar's place lands on the backdrop and answers no.
    ClickPanelAt(QPoint(10, 350));
    EXPECT_TRUE(task.IsCompleted());
}

TEST_F(ModalFixture, ShowOnARootWithoutChildrenUsesTheRoot) {
    Element bare;
    auto [task, dialog] = ModalConfirm::ShowWithModal(&bare, "m", Confirm(), Cancel());
    EXPECT_EQ(dialog->Parent(), &bare);
}

// One way to close the dialog: the name becomes part of the test name, Act performs the click, and
// Expected is the answer the task must hold.
struct CloseCase {
    const char* Name;
    bool Expected;
    std::function<void(ModalFixture&, ModalConfirm*)> Act;
};

class ModalClose : public ModalFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ModalClose, AnswersAndFadesOut) {
    auto [task, dialog] = Open();
    GetParam().Act(*this, dialog);
    // The answer must be there right after the click, with no time passed. The fade that follows
    // must not hold up the caller.
    ASSERT_TRUE(task.IsCompleted()) << GetParam().Name;
    EXPECT_EQ(task.Result(), GetParam().Expected) << GetParam().Name;
    EXPECT_FALSE(dialog->ClassListContains(ModalConfirm::StyleModalActive));
    EXPECT_NE(dialog->Parent(), nullptr);  // still fading
    Settle();
    EXPECT_TRUE(dialog.isNull());
}

// Only the confirm button answers true; cancel, the close mark and a press on the backdrop answer
// false. The backdrop is hit by clicking the dialog itself at (5, 5), outside its content.
INSTANTIATE_TEST_SUITE_P(
    Ways, ModalClose,
    ::testing::Values(
        CloseCase{"confirm", true, [](ModalFixture& f, ModalConfirm* d) { f.Click(f.ConfirmButton(d)); }},
        CloseCase{"cancel", false, [](ModalFixture& f, ModalConfirm* d) { f.Click(f.CancelButton(d)); }},
        CloseCase{"close", false,
                  [](ModalFixture& f, ModalConfirm* d) { f.Click(d->Content()->Q({}, ModalConfirm::StyleClose)); }},
        CloseCase{"backdrop", false, [](ModalFixture& f, ModalConfirm* d) { f.Click(d, QPoint(5, 5)); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ModalFixture, ClickInsideThePanelDoesNotClose) {
    auto [task, dialog] = Open();
    Click(dialog->Content()->Q({}, ModalConfirm::StyleMessage));
    // This point lies on the content panel itself, close to its corner. It checks that clicks on
    // the panel do not pass through to the backdrop.
    Click(dialog->Content(), QPoint(4, 4));
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_TRUE(dialog->ClassListContains(ModalConfirm::StyleModalActive));
}

TEST_F(ModalFixture, DisabledConfirmLeavesOnlyTheWaysThatAnswerFalse) {
    auto [task, dialog] = Open(Confirm(true));
    // The disabled button swallows the click, so the task stays open until the backdrop answers
    // false.
    Click(ConfirmButton(dialog));
    EXPECT_FALSE(task.IsCompleted());
    Click(dialog, QPoint(5, 5));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.Result());
}

TEST_F(ModalFixture, CancelRunsItsActionOnceAndFadesOutOnce) {
    int cancels = 0;
    // The dialog is built directly here, without ShowWithModal, so its actions are plain functions
    // and no task is involved.
    auto* dialog = new ModalConfirm("m", Confirm(), [] {}, Cancel(), [&] { ++cancels; });
    screen->Add(dialog);
    // Nothing sets the active class for a dialog added by hand, and without it the click on cancel
    // would be ignored.
    dialog->AddToClassList(ModalConfirm::StyleModalActive);
    int removals = 0;
    // Leaving the panel is counted through its event. The second wait of 400 ms shows that no
    // other removal was scheduled.
    dialog->RegisterCallback<DetachFromPanelEvent>([&](DetachFromPanelEvent&) { ++removals; });
    Click(CancelButton(dialog));
    EXPECT_EQ(cancels, 1);
    clock.Advance(400);
    EXPECT_EQ(removals, 1);
    clock.Advance(400);
    EXPECT_EQ(removals, 1);
}

// A tap that lands while the dialog opens must not answer a dialog that then stays on screen.
TEST_F(ModalFixture, TapsWhileItOpensAreIgnored) {
    auto [task, dialog] = ModalConfirm::ShowWithModal(&panel, "m", Confirm(), Cancel());
    // All four ways to answer are tried before the 50 ms are over, and none may complete the task.
    // The same cancel button works once the dialog is active.
    Click(ConfirmButton(dialog));
    Click(CancelButton(dialog));
    Click(dialog->Content()->Q({}, ModalConfirm::StyleClose));
    Click(dialog, QPoint(5, 5));
    EXPECT_FALSE(task.IsCompleted());
    clock.Advance(60);
    ASSERT_TRUE(dialog->ClassListContains(ModalConfirm::StyleModalActive));
    Click(CancelButton(dialog));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.Result());
    Settle();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(ModalFixture, UpdateContentCrossesOverOnItsTimings) {
    auto [task, dialog] = Open();
    QPointer<Element> old = dialog->Content();
    auto update = dialog->UpdateContent("Step 2", {"Next", FlatButton::Color::Green}, Cancel(), ModalConfirm::IconData{"common/loading-icon", true});
    // Queries again on each call, because the number of content panels goes from two back to one
    // during the change.
    auto panels = [&] { return dialog->QueryAll({}, ModalConfirm::StyleContent); };
    ASSERT_EQ(panels().size(), 2u);
    Element* fresh = panels()[1];
    // The new panel starts in its enter state at once, while the old one gets its exit class only
    // on the next tick.
    EXPECT_TRUE(fresh->ClassListContains(ModalConfirm::StyleContentEnter));
    EXPECT_FALSE(old->ClassListContains(ModalConfirm::StyleContentExit));
    clock.Tick();
    EXPECT_TRUE(old->ClassListContains(ModalConfirm::StyleContentExit));
    // Together with the next step this puts the end of the enter state between 144 and 152 ms
    // after that tick. Both panels are still present then, and the old one goes during the
    // following 360 ms.
    clock.Advance(144);
    EXPECT_TRUE(fresh->ClassListContains(ModalConfirm::StyleContentEnter));
    clock.Advance(8);
    EXPECT_FALSE(fresh->ClassListContains(ModalConfirm::StyleContentEnter));
    EXPECT_EQ(panels().size(), 2u);
    clock.Advance(360);
    EXPECT_EQ(panels().size(), 1u);
    EXPECT_TRUE(update.IsCompleted());
    EXPECT_EQ(dialog->Content(), fresh);
    EXPECT_NE(fresh->Q({}, ModalConfirm::StyleIconRotate), nullptr);
    // Content now gives the new panel, so this clicks "Next". The task from the first opening is
    // still the one that gets the answer.
    Click(ConfirmButton(dialog));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result());
}

TEST_F(ModalFixture, IconIsShownOnlyWithAPathAndSpinsOnlyWhenAsked) {
    // A bare path is enough for an icon and leaves it still; IconData with true as its second
    // value makes it turn.
    auto* plain = new ModalConfirm("m", Confirm(), {}, Cancel(), {}, QString("common/warning-icon"));
    auto* spinning = new ModalConfirm("m", Confirm(), {}, Cancel(), {}, ModalConfirm::IconData{"common/loading-icon", true});
    auto* none = new ModalConfirm("m", Confirm(), {}, Cancel(), {});
    screen->Add(plain);
    screen->Add(spinning);
    screen->Add(none);
    auto* plainIcon = plain->Q({}, ModalConfirm::StyleIcon);
    ASSERT_NE(plainIcon, nullptr);
    EXPECT_FALSE(plainIcon->ClassListContains(ModalConfirm::StyleIconRotate));
    EXPECT_NE(plainIcon->Style().BackgroundImage(), nullptr);
    EXPECT_EQ(none->Q({}, ModalConfirm::StyleIcon), nullptr);
    auto* spinIcon = spinning->Q({}, ModalConfirm::StyleIcon);
    clock.Advance(1000);
    // After one second the angle reads a full turn of -360 and is not wrapped back to 0. The icon
    // that does not turn has no rotation set at all.
    EXPECT_EQ(spinIcon->Style().Rotate(), std::optional<float>(-360.0f));
    EXPECT_FALSE(plainIcon->Style().Rotate().has_value());
    // Children in order: close, icon, message, buttons.
    auto kids = spinning->Content()->HierarchyChildren();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_TRUE(kids[0]->ClassListContains(ModalConfirm::StyleClose));
    EXPECT_TRUE(kids[1]->ClassListContains(ModalConfirm::StyleIcon));
    EXPECT_TRUE(kids[2]->ClassListContains(ModalConfirm::StyleMessage));
    EXPECT_TRUE(kids[3]->ClassListContains(ModalConfirm::StyleButtonContainer));
    EXPECT_EQ(CancelButton(spinning)->Style().MarginLeft(), Length::Px(20));
}

TEST_F(UiFixture, FlatButtonWithIconOnlyAndDisabledFlatButton) {
    int clicks = 0;
    // The label is null here, so the icon stands alone and its right margin is 0. The extra class
    // "x" comes between the base class and the colour class.
    auto* iconOnly = new FlatButton(nullptr, [&] { ++clicks; }, true, FlatButton::Color::Green, "x", "buttons/doc-icon");
    panel.Add(iconOnly);
    auto* icon = iconOnly->Q({}, FlatButton::StyleIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Style().Get(StyleProp::MarginRight), StyleValue(Length::Px(0)));
    EXPECT_EQ(iconOnly->Style().Get(StyleProp::FlexDirection), StyleValue(static_cast<int>(FlexDirection::Row)));
    EXPECT_EQ(iconOnly->GetClasses(), QStringList({"home-button", "x", "home-button--color-Green"}));

    auto* label = new Label("Continue");
    auto* off = new FlatButton(label, [&] { ++clicks; }, false, FlatButton::Color::Blue);
    panel.Add(off);
    EXPECT_EQ(off->Text(), label);
    EXPECT_EQ(off->GetClasses(), QStringList({"home-button", "home-button--color-Blue"}));
    // The disabled button must not run its action, so the count stays 0 until the other button is
    // clicked.
    Click(off);
    EXPECT_EQ(clicks, 0);
    Click(iconOnly);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
