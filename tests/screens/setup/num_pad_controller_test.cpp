// The setup screens' keypad controller over a stand-in for the screens: what it prepares per
// screen, the editing rules, and where a confirmed number goes.
#include <gtest/gtest.h>

#include "screens/setup/num_pad_controller.h"
#include "tests/screens/setup/setup_controls_fixture.h"

using namespace platform::ui;
using ui_test::SetupScreensFixture;

namespace {

struct NumPadFixture : SetupScreensFixture {
    Element* root = nullptr;
    std::unique_ptr<NumPadController> controller;
    int events = 0;

    void SetUp() override {
        SetupScreensFixture::SetUp();
        root = Make();
        root->Style().SetFlexGrow(1);
        // SpacerShaft has no entry here. The test of a field the stand lacks depends on that.
        screens.Shown = {{DimensionsFields::BetweenUnits, "250"}, {DimensionsFields::CouplingToAOM, "120.5"},
                         {DimensionsFields::CouplingToFirstFootM, "0"}, {DimensionsFields::BetweenFeetM, "0"}};
        controller = std::make_unique<NumPadController>(&screens, root);
        controller->Initialize();
        controller->textValueChanged.Subscribe([this] { ++events; });
    }
    void TearDown() override { controller.reset(); }
    NumPad* Pad() { return controller->Pad(); }
    // Returns with the keypad fully in: the class that marks it is set between 240 and 260 ms
    // after Show, and 300 ms lie past that.
    void ShowOn(SetupScreenKind kind) {
        screens.Current = kind;
        controller->Show();
        clock.Advance(300);
    }
    void Press(const QString& key) { Click(Pad()->Q(key)); }
    void Type(const QString& keys) {
        // Maps characters to key names, so "12." clicks Num1, Num2 and Point. The sign has no
        // character here and is pressed by name.
        for (QChar k : keys) Press(k == '.' ? QString("Point") : QString("Num") + k);
    }
    QString Shown() { return Pad()->InputLabel->Text(); }
};

TEST_F(NumPadFixture, ShowPreparesThePadForTheScreenAndSlidesItInOnce) {
    screens.Current = SetupScreenKind::Dimensions;
    controller->Show();
    EXPECT_EQ(Pad()->Parent(), root);
    EXPECT_FALSE(Pad()->ClassListContains("keypad-enabled"));
    // Together with the 20 ms below this brackets the delay: the class is still missing at 240 ms
    // and present at 260.
    clock.Advance(240);
    EXPECT_FALSE(Pad()->ClassListContains("keypad-enabled"));
    clock.Advance(20);
    EXPECT_TRUE(Pad()->ClassListContains("keypad-enabled"));
    EXPECT_EQ(Shown(), "250");
    EXPECT_EQ(Pad()->UnitsLabel->Text(), "mm");

    // Moving to the speed screen keeps the pad where it is: only the texts change.
    setup.SetRpm(1500);
    screens.Current = SetupScreenKind::Rpm;
    const int before = events;
    controller->Show();
    // Loading the new screen's text raises the event exactly once, even though the keypad is
    // already shown.
    EXPECT_EQ(events, before + 1);
    EXPECT_EQ(Shown(), "1500");
    EXPECT_EQ(Pad()->UnitsLabel->Text(), "rpm");
    EXPECT_TRUE(Pad()->ClassListContains("keypad-enabled"));
    EXPECT_EQ(root->QueryAll<NumPad>().size(), 1u);

    // The unit changes before Show, which has to pick it up for the label. The coupling number is
    // shown as it was set.
    settings.SetUnitType(ArvixOpticAlgorithms::Units::Inch);
    setup.SetCoupling(120.25);
    screens.Current = SetupScreenKind::Coupling;
    controller->Show();
    EXPECT_EQ(Shown(), "120.25");
    EXPECT_EQ(Pad()->UnitsLabel->Text(), "in");
}

TEST_F(NumPadFixture, KeysFollowTheEditingRulesAndTheLengthLimit) {
    ShowOn(SetupScreenKind::Dimensions);
    Press("Cancel");
    EXPECT_EQ(Shown(), "");
    Type("0.5");
    EXPECT_EQ(Shown(), "0.5");
    Press("Point");
    EXPECT_EQ(Shown(), "0.5");
    // The text is limited to six characters. "0.5" has three, so 1, 2 and 3 still fit and the 4 is
    // dropped.
    Type("1234");
    EXPECT_EQ(Shown(), "0.5123");
    const int before = events;
    Type("9");
    EXPECT_EQ(Shown(), "0.5123");
    EXPECT_EQ(events, before);  // an ignored key raises nothing
    Press("Backspace");
    EXPECT_EQ(Shown(), "0.512");
    Press("Cancel");
    Press("Backspace");
    // Three keys but two events: the first Backspace and Cancel change the text, while Backspace
    // on an empty text does not.
    EXPECT_EQ(events, before + 2);
}

TEST_F(NumPadFixture, ConfirmOnTheDimensionsScreenStoresTheFieldAndMovesOn) {
    ShowOn(SetupScreenKind::Dimensions);
    Press("Cancel");
    // A trailing point is accepted, and "12." is stored as 12.
    Type("12.");
    Press("Confirm");
    EXPECT_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 12.0);
    EXPECT_EQ(screens.Calls.back(), "SetActiveField 1");
    EXPECT_EQ(screens.Active, DimensionsFields::CouplingToAOM);
    EXPECT_EQ(Shown(), "120.5");  // the next field's text
}

TEST_F(NumPadFixture, ConfirmOnTheSpeedAndCouplingScreens) {
    ShowOn(SetupScreenKind::Rpm);
    Press("Cancel");
    // An empty text counts as 0 on this screen, unlike a lone minus, which the next test shows to
    // be refused.
    Press("Confirm");
    EXPECT_EQ(setup.Rpm(), 0.0f);
    EXPECT_EQ(screens.Calls, std::vector<std::string>{"Rpm"});
    EXPECT_EQ(Shown(), "0.0");

    // Changed without a call to Show: Confirm must go by the screen that is current when it is
    // pressed.
    screens.Current = SetupScreenKind::Coupling;
    Press("Cancel");
    Press("Sign");  // nothing on an empty text
    EXPECT_EQ(Shown(), "");
    Type("0");
    Press("Sign");
    // No Point is pressed here. A digit after a leading zero brings the point with it, so "-0"
    // becomes "-0.5".
    Type("5");
    EXPECT_EQ(Shown(), "-0.5");
    Press("Confirm");
    EXPECT_EQ(setup.Coupling(), static_cast<double>(-0.5f));
    EXPECT_EQ(screens.Calls.back(), "Coupling");
}

TEST_F(NumPadFixture, NothingIsWrittenOffTheSetupScreensOrForATextThatIsNoNumber) {
    ShowOn(SetupScreenKind::Rpm);
    setup.SetRpm(1500);
    Press("Cancel");
    Type("5");
    Press("Sign");
    // Backspace takes the 5 and leaves the sign, which gives a text that is not empty but is no
    // number either.
    Press("Backspace");
    EXPECT_EQ(Shown(), "-");
    const int before = events;
    Press("Confirm");
    EXPECT_EQ(setup.Rpm(), 1500.0f);
    EXPECT_EQ(events, before);
    EXPECT_EQ(Shown(), "-");
    EXPECT_TRUE(Pad()->Q("TextField")->ClassListContains(KeypadLayout::StyleTextError));

    screens.Current = SetupScreenKind::Other;
    // The digit makes the text a number again, so it is the current screen that blocks the write
    // and not the text.
    Type("7");
    Press("Confirm");
    EXPECT_EQ(setup.Rpm(), 1500.0f);
    EXPECT_TRUE(screens.Calls.empty());
}

TEST_F(NumPadFixture, AFieldChangeLoadsItsTextUnlessTheStandHasNoSuchField) {
    ShowOn(SetupScreenKind::Dimensions);
    screens.FieldChanged.Invoke(DimensionsFields::CouplingToAOM);
    EXPECT_EQ(Shown(), "120.5");
    screens.FieldChanged.Invoke(DimensionsFields::SpacerShaft);
    // The text stays as it was and is not emptied when the stand has nothing for the field.
    EXPECT_EQ(Shown(), "120.5");
}

TEST_F(NumPadFixture, HideSlidesThePadOutAndDetachesIt) {
    ShowOn(SetupScreenKind::Dimensions);
    controller->Hide();
    EXPECT_FALSE(Pad()->ClassListContains("keypad-enabled"));
    // The class goes at once, but the keypad stays attached while it slides: still there at 390
    // ms, gone at 410.
    clock.Advance(390);
    EXPECT_EQ(Pad()->Parent(), root);
    clock.Advance(20);
    EXPECT_EQ(Pad()->Parent(), nullptr);
    controller->Hide();  // not shown: nothing
    clock.Advance(500);
    // Shown again it starts from what Show prepares.
    ShowOn(SetupScreenKind::Dimensions);
    EXPECT_EQ(Pad()->Parent(), root);
    EXPECT_EQ(Shown(), "250");
}

TEST_F(NumPadFixture, HiddenBeforeItSlidesInItStaysOutAndSlidesInAfreshNextTime) {
    screens.Current = SetupScreenKind::Dimensions;
    controller->Show();
    // Stops before the slide-in is due, so Hide has to cancel it as well as detach the keypad.
    clock.Advance(100);
    controller->Hide();
    clock.Advance(500);
    EXPECT_EQ(Pad()->Parent(), nullptr);
    controller->Show();
    // Had the cancelled slide-in fired during the 500 ms above, the class would still be there
    // now.
    EXPECT_FALSE(Pad()->ClassListContains("keypad-enabled"));
    clock.Advance(260);
    EXPECT_TRUE(Pad()->ClassListContains("keypad-enabled"));
}

}  // namespace
