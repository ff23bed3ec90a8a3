/*
 * Drives the tolerance input dialog and its keypad by clicks on keys, cards and buttons, and
 * checks the card texts, the visibility broadcasts and the tolerances that get added. Typed text
 * belongs to the selected card, and Confirm moves the selection on through four cards and round
 * again. Dialog and keypad fade in about 250 ms after Show and leave their parent about 500 ms
 * after Hide, so tests advance the clock past those points before they go on.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/l10n/i18n.h"
#include "tests/screens/setup/setup_controls_fixture.h"
#include "ui/kit/flat_button.h"
#include "screens/setup/tolerance_input_dialog_controller.h"

using namespace platform::ui;
using ui_test::SetupScreensFixture;

namespace {

struct ToleranceDialogFixture : SetupScreensFixture {
    Element* root = nullptr;
    std::unique_ptr<ToleranceInputDialogController> controller;
    // The broadcasts since SetUp in order, so a repeated Show or Hide that announces again shows
    // up as an extra entry.
    std::vector<bool> visibility;
    platform::Unsubscribe undo;

    void SetUp() override {
        SetupScreensFixture::SetUp();
        root = Make();
        root->Style().SetFlexGrow(1);
        setup.SetRpm(1500);
        controller = std::make_unique<ToleranceInputDialogController>(root);
        controller->Initialize();
        // The signal belongs to the class, not to this controller, and the callback writes into
        // the fixture, so undo has to run before the fixture goes.
        undo = ToleranceInputDialogController::DialogVisibilityChanged().Subscribe([this](bool v) { visibility.push_back(v); });
    }
    // Hide resets the class-wide visible flag, which would otherwise carry over into the next
    // test, and 600 ms outlasts the fade-out, so the dialog is detached before the controller is
    // destroyed. The subscription is still active during Hide.
    void TearDown() override {
        controller->Hide();
        clock.Advance(600);
        undo();
        controller.reset();
    }
    ToleranceInputDialog* Dialog() { return controller->Dialog(); }
    // 300 ms is past the 250 ms delay, so the dialog is visible and the keypad enabled before the
    // first key.
    void Open() {
        controller->Show();
        clock.Advance(300);
    }
    void Press(const QString& key) { Click(controller->NumPad()->Q(key)); }
    // Takes digits and the point only: "2." presses Num2 and Point. A minus would be looked up as
    // a Num key, so tests press Sign themselves.
    void Type(const QString& keys) {
        for (QChar k : keys) Press(k == '.' ? QString("Point") : QString("Num") + k);
    }
    QString Card(const char* card) { return Dialog()->CardValue(card)->Text(); }
    // The value label sits inside the card's frame, and it is the frame that carries the selected
    // class.
    bool Selected(const char* card) {
        return Dialog()->CardValue(card)->Parent()->ClassListContains(ToleranceInputDialog::StyleSelected);
    }
    void SelectCard(const char* card) { Click(Dialog()->CardValue(card)->Parent()); }
    std::vector<Models::Tolerance> Personal() { auto p = tolerances.Personalized(); return p ? *p : std::vector<Models::Tolerance>(); }
};

TEST_F(ToleranceDialogFixture, ShowAttachesBothAndFadesThemInAfter250ms) {
    controller->Show();
    EXPECT_EQ(Dialog()->Parent(), root);
    EXPECT_EQ(controller->NumPad()->Parent(), root);
    EXPECT_TRUE(ToleranceInputDialogController::IsDialogVisible());
    EXPECT_EQ(visibility, std::vector<bool>{true});
    // Checks at 240 and 260 ms put the fade-in between them; those at 490 and 510 ms after Hide do
    // the same for the removal.
    clock.Advance(240);
    EXPECT_FALSE(Dialog()->ClassListContains(ToleranceInputDialog::StyleVisible));
    clock.Advance(20);
    EXPECT_TRUE(Dialog()->ClassListContains(ToleranceInputDialog::StyleVisible));
    EXPECT_TRUE(controller->NumPad()->ClassListContains("keypad-enabled"));
    controller->Show();  // already visible
    EXPECT_EQ(visibility.size(), 1u);

    controller->Hide();
    EXPECT_FALSE(ToleranceInputDialogController::IsDialogVisible());
    EXPECT_EQ(visibility, (std::vector<bool>{true, false}));
    clock.Advance(490);
    EXPECT_EQ(Dialog()->Parent(), root);
    clock.Advance(20);
    EXPECT_EQ(Dialog()->Parent(), nullptr);
    EXPECT_EQ(controller->NumPad()->Parent(), nullptr);
    controller->Hide();
    EXPECT_EQ(visibility.size(), 2u);  // nothing to announce
}

TEST_F(ToleranceDialogFixture, TypingReplacesTheZeroAndConfirmWalksTheCards) {
    Open();
    Type("5");
    EXPECT_EQ(Card("AcceptableOffsetCard"), "5");
    Press("Confirm");
    EXPECT_TRUE(Selected("AcceptableFissureCard"));
    EXPECT_FALSE(Selected("AcceptableOffsetCard"));
    // Confirm completes the text: "2." becomes 2.0, and the emptied third card below becomes 0.0
    // instead of staying blank.
    Type("2.");
    Press("Confirm");
    EXPECT_EQ(Card("AcceptableFissureCard"), "2.0");
    EXPECT_TRUE(Selected("GreatOffsetCard"));
    Press("Cancel");
    Press("Confirm");
    EXPECT_EQ(Card("GreatOffsetCard"), "0.0");
    Press("Confirm");
    EXPECT_TRUE(Selected("AcceptableOffsetCard"));  // round again
    EXPECT_EQ(controller->CurrentFieldIndex(), 0);
}

TEST_F(ToleranceDialogFixture, TheKeysStopAtFiveCharacters) {
    Open();
    Type("12345");
    EXPECT_EQ(Card("AcceptableOffsetCard"), "12345");
    Type("6");
    Press("Point");
    EXPECT_EQ(Card("AcceptableOffsetCard"), "12345");
}

TEST_F(ToleranceDialogFixture, SelectingACardByItsLabelOrItsFrame) {
    Open();
    SelectCard("GreatFissureCard");
    EXPECT_TRUE(Selected("GreatFissureCard"));
    EXPECT_EQ(controller->CurrentFieldIndex(), 3);
    Type("7");
    EXPECT_EQ(Card("GreatFissureCard"), "7");
    Click(Dialog()->CardValue("AcceptableOffsetCard"));
    EXPECT_TRUE(Selected("AcceptableOffsetCard"));
    EXPECT_FALSE(Selected("GreatFissureCard"));
    // The entry text follows the selection: it is the first card's untouched 0, not the 7 just
    // typed into the fourth.
    EXPECT_EQ(controller->TextFieldValue(), "0");
}

TEST_F(ToleranceDialogFixture, AddCreatesAPersonalisedToleranceWithTheSetupSpeed) {
    settings.SetUnitType(ArvixOpticAlgorithms::Units::Inch);
    Open();
    EXPECT_EQ(Dialog()->CardUnits("GreatOffsetCard")->Text(), "mils");
    EXPECT_EQ(Dialog()->CardUnits("AcceptableOffsetCard")->Text(), "mils");
    EXPECT_EQ(Dialog()->CardUnits("GreatFissureCard")->Text(), QString::fromStdString(setup.FormatFissureUnits(ArvixOpticAlgorithms::Units::Inch)));
    // Confirm moves on after each number, so 8 and 6 go to the acceptable cards, 4 and 3 to the
    // great ones. The great offset ends up as ExcellentOffset, and the numbers are stored as
    // typed, 8 as 8.0f, with no conversion from mils.
    Type("8");
    Press("Confirm");
    Type("6");
    Press("Confirm");
    Type("4");
    Press("Confirm");
    Type("3");
    Press("Confirm");
    // Neither the 999 in the dialog nor the fixture's 1500 ends up in the tolerance; the setup's
    // speed at the moment of the click does.
    Dialog()->RpmField()->SetValue("999");
    setup.SetRpm(3000);
    Click(Dialog()->Q<FlatButton>({}, "home-button--color-Green"));
    const auto added = Personal();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Name, "Tolerance name");  // the placeholder of the untouched name field
    EXPECT_EQ(added[0].Rpm, 3000.0f);
    EXPECT_EQ(added[0].AcceptableOffset, 8.0f);
    EXPECT_EQ(added[0].ExcellentOffset, 4.0f);
    EXPECT_FALSE(added[0].Id.empty());
    EXPECT_FALSE(ToleranceInputDialogController::IsDialogVisible());
}

// Limits the job cannot grade by are refused, and the dialog says why; the typed values stay.
TEST_F(ToleranceDialogFixture, LimitsMustBePositiveWithinRangeAndOrdered) {
    // A reference into the current text table, changed in place. Three distinct messages let a
    // case tell which rule refused it, and told points at the same strings.
    auto& texts = Internationalization::I18n::Current().tolerances.addToleranceDialog;
    texts.LimitNotPositiveMsg = "Every limit must be above 0.";
    texts.LimitTooLargeMsg = "A limit is beyond what the units can measure.";
    texts.LimitsOrderMsg = "The acceptable limit must not be tighter than the excellent one.";
    struct Case {
        const char* name;
        // Acceptable offset and angularity, then excellent; "-" before a number is the sign key.
        std::array<const char*, 4> typed;
        const std::string* told;
    };
    const Case cases[] = {
        {"a negative limit", {"-5", "6", "4", "3"}, &texts.LimitNotPositiveMsg},
        {"a zero limit", {"8", "6", "0", "3"}, &texts.LimitNotPositiveMsg},
        {"an offset past the detector", {"99999", "6", "4", "3"}, &texts.LimitTooLargeMsg},
        {"an angularity past the detector", {"8", "6", "4", "99"}, &texts.LimitTooLargeMsg},
        {"acceptable tighter than excellent", {"0.02", "6", "0.05", "3"}, &texts.LimitsOrderMsg},
        {"acceptable angularity tighter", {"8", "2", "4", "3"}, &texts.LimitsOrderMsg},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectCard("AcceptableOffsetCard");
        for (const char* value : c.typed) {
            Press("Cancel");
            const bool negative = value[0] == '-';
            // The digits go in before Sign because Sign does nothing on an empty text: -5 is Num5,
            // then Sign.
            Type(negative ? value + 1 : value);
            if (negative) Press("Sign");
            Press("Confirm");
        }
        Click(Dialog()->Q<FlatButton>({}, "home-button--color-Green"));
        EXPECT_TRUE(Personal().empty()) << "nothing is added";
        EXPECT_TRUE(ToleranceInputDialogController::IsDialogVisible());
        ASSERT_NE(Dialog()->Message(), nullptr);
        EXPECT_EQ(Dialog()->Message()->Text().toStdString(), *c.told);
        EXPECT_EQ(Dialog()->Message()->Style().GetDisplay(), platform::ui::Display::Flex) << "shown";
    }
    // Equal grades are no contradiction; a sound set is added.
    SelectCard("AcceptableOffsetCard");
    // The order rule refuses 0.02 against 0.05 but accepts 0.05 against 0.05.
    for (const char* value : {"0.05", "3", "0.05", "3"}) {
        Press("Cancel");
        Type(value);
        Press("Confirm");
    }
    Click(Dialog()->Q<FlatButton>({}, "home-button--color-Green"));
    ASSERT_EQ(Personal().size(), 1u);
    EXPECT_FALSE(ToleranceInputDialogController::IsDialogVisible());
}

TEST_F(ToleranceDialogFixture, AValueThatIsNoNumberKeepsTheDialogOpen) {
    Open();
    Press("Cancel");
    Press("Sign");  // nothing on an empty text
    EXPECT_EQ(Card("AcceptableOffsetCard"), "");
    Click(Dialog()->Q<FlatButton>({}, "home-button--color-Green"));
    EXPECT_TRUE(Personal().empty());
    EXPECT_TRUE(ToleranceInputDialogController::IsDialogVisible());
}

TEST_F(ToleranceDialogFixture, ReopeningShowsWhatWasTyped) {
    Open();
    Type("9");
    // Cancelling detaches the dialog, but the controller keeps it together with its card texts.
    Click(Dialog()->Q<FlatButton>({}, "cancel-button"));
    clock.Advance(600);
    EXPECT_EQ(Dialog()->Parent(), nullptr);
    Open();
    EXPECT_EQ(Card("AcceptableOffsetCard"), "9");
    EXPECT_EQ(Dialog()->CardUnits("GreatOffsetCard")->Text(), "mm");
}

TEST_F(ToleranceDialogFixture, OpenedAgainWhileFadingOutItStays) {
    Open();
    controller->Hide();
    // The removal started by Hide would come at about 500 ms. By the checks 800 ms have passed, so
    // they fail if the second Show leaves that removal pending.
    clock.Advance(100);
    controller->Show();
    clock.Advance(700);
    EXPECT_EQ(Dialog()->Parent(), root);
    EXPECT_TRUE(Dialog()->ClassListContains(ToleranceInputDialog::StyleVisible));
    EXPECT_TRUE(ToleranceInputDialogController::IsDialogVisible());
}

}  // namespace
