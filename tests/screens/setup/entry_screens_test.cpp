/*
 * Drives the dimensions, speed and coupling screens through whole user paths on a fixture that
 * supplies the screen manager, the model, the shared keypad and a stand that records what it is
 * told. A typical test enters a screen with Go, types and confirms on the keypad, and calls Settle
 * so that the transition ends before anything is read. It then compares three places that must
 * agree: the manager's current state, the value in the model and the text on the stand. Time moves
 * only as the tests advance it, so a check made before Settle or a clock step would see a
 * half-finished change.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "screens/flow/express_flag.h"
#include "setup_screens_fixture.h"
#include "ui/kit/modal_confirm.h"
#include "platform/qt/text_element.h"
#include "ui/kit/update_mirel_distance_btn.h"

using namespace setup_screens_test;
using F = DimensionsFields;

namespace {

class EntryScreensTest : public SetupScreensFixture {
protected:
    void TearDown() override {
        // The flag is static and outlives the fixture, so without this reset a test that turns
        // express mode on would change the routes of the tests that run after it in the same
        // process.
        ExpressFlag::SetEnabled(false);
        SetupScreensFixture::TearDown();
    }
    // From the setup screen's dimensions button, as the user starts the walk.
    void StartWalk() {
        Go(setupScreen);
        setupScreen->DimensionsButton()->Clicked().Invoke();
        Settle();
        // A fatal assertion leaves this helper but not the calling test, which still goes on to
        // its own checks.
        ASSERT_EQ(manager->CurrentState(), dimensions);
    }
};

// One machine set-up and the fields its walk must visit, in that order.
struct WalkRow {
    const char* name;
    bool spacerShaft;
    bool baseBound;
    std::vector<F> order;
};

TEST_F(EntryScreensTest, TheWalkVisitsEveryFieldInTheModelsOrderAndReturnsToTheSetupSlot) {
    // Both variations build on the same four fields: the spacer shaft puts one in at third place
    // and the bound base appends two, so the walks take 4, 5 and 6 steps.
    const WalkRow rows[] = {
        {"standard coupling", false, false, {F::BetweenUnits, F::CouplingToAOM, F::CouplingToFirstFootM, F::BetweenFeetM}},
        {"spacer shaft third",
         true,
         false,
         {F::BetweenUnits, F::CouplingToAOM, F::SpacerShaft, F::CouplingToFirstFootM, F::BetweenFeetM}},
        {"base bound: the stationary fields last",
         false,
         true,
         {F::BetweenUnits, F::CouplingToAOM, F::CouplingToFirstFootM, F::BetweenFeetM, F::CouplingToFirstFootS,
          F::BetweenFeetS}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one scene and one model. Leaving for home, setting both switches afresh
        // and clearing the fields keeps a row from starting with values left by the row before it.
        Go(home);
        setup.Dimensions().SetCouplingType(row.spacerShaft ? Models::CouplingType::SpacerShaft
                                                           : Models::CouplingType::Standard);
        setup.ToggleCustomizationBaseBound(row.baseBound);
        ClearAll();
        StartWalk();
        // Drops whatever entering the screen highlighted, so that the list holds just the moves
        // made by confirming. That is why it is compared from the second field on.
        stand.Highlighted.clear();
        // A different value per step shows up a value stored in the wrong field. The longest walk
        // counts 900, 800 down to 400, so no step reaches 0, which would be refused.
        int value = 900;
        for (size_t i = 0; i < row.order.size(); ++i) {
            // Fatal, because after one wrong field the later values would all be typed into the
            // wrong places.
            ASSERT_EQ(dimensions->ActiveFieldName(), row.order[i]) << "step " << i;
            Confirm(QString::number(value));
            value -= 100;
        }
        Settle();
        EXPECT_EQ(manager->CurrentState(), setupScreen) << "all filled after the last field";
        EXPECT_EQ(stand.Highlighted, std::vector<F>(row.order.begin() + 1, row.order.end()));
        EXPECT_TRUE(setup.IsFilled());
        // Each confirmed value is in the model and on its 3D field.
        EXPECT_EQ(setup.Dimensions().GetField(row.order[0]), 900.0);
        // The expected text comes from the model's own formatter, so the check does not depend on
        // the unit or the number of decimals.
        EXPECT_EQ(stand.Texts[row.order[0]], setup.Dimensions().FormatField(row.order[0]));
        EXPECT_EQ(dimensions->ActiveFieldName(), F::BetweenUnits) << "reset on exit";
        EXPECT_FALSE(stand.Active.has_value());
    }
}

TEST_F(EntryScreensTest, AMissingValueWrapsTheWalkToTheFirstFieldNotTheFirstUnfilled) {
    FillAll();
    // A field at 0 counts as not filled. The walk therefore opens on this one and not on the first
    // field.
    setup.Dimensions().SetFieldValue(F::CouplingToFirstFootM, 0.0f);
    StartWalk();
    ASSERT_EQ(dimensions->ActiveFieldName(), F::CouplingToFirstFootM);
    // The user moves on to the last field (its tab) without filling this one.
    dimensions->SetActiveField(F::BetweenFeetM);
    ASSERT_EQ(dimensions->ActiveFieldName(), F::BetweenFeetM);
    Confirm("300");
    Settle();
    // The last field is confirmed, but one field is still 0, so the walk is not over and the setup
    // screen must not come up yet.
    EXPECT_EQ(manager->CurrentState(), dimensions);
    EXPECT_EQ(dimensions->ActiveFieldName(), F::BetweenUnits);
    // The keypad took the text of the new field.
    EXPECT_EQ(pad->TextFieldValue(), QString::fromStdString(*stand.FieldText(F::BetweenUnits)));
}

// A distance the job cannot use is refused where it is typed: not stored, the field stays, the
// user is told why.
TEST_F(EntryScreensTest, ADistanceOf0OrBelowOrEmptyIsRefusedWithAMessage) {
    // Gives the message a known text, which the label search further down matches word for word.
    Internationalization::I18n::Current().setup.DimensionNotPositiveMsg = "The distance must be above 0.";
    // Leaves 100 in the field under test, the value that has to survive the refusals below.
    FillAll();
    StartWalk();
    dimensions->SetActiveField(F::BetweenFeetM);
    // Covers a negative number, zero, nothing at all, zero written with a decimal, and a lone
    // point without any digit.
    for (const char* text : {"-5", "0", "", "0.0", "."}) {
        SCOPED_TRACE(std::string("typed '") + text + "'");
        // Clears what the previous round left on the keypad. For the empty text this is the whole
        // input.
        pad->OnCancelButtonPressed();
        // The minus has its own key, which acts on a text already typed. So "-5" is entered as 5,
        // with text + 1 skipping the minus, and then negated.
        if (text[0] == '-') {
            Type(text + 1);
            pad->OnSignButtonPressed();
        } else {
            Type(text);
        }
        pad->OnConfirmedClicked();
        Settle();
        EXPECT_EQ(setup.Dimensions().GetField(F::BetweenFeetM), 100.0) << "the value in force stays";
        EXPECT_EQ(manager->CurrentState(), dimensions);
        EXPECT_EQ(dimensions->ActiveFieldName(), F::BetweenFeetM) << "the walk does not move on";
        int told = 0;
        // Searches the whole document by text, so the check holds wherever the message is placed.
        // The cast yields null for objects that are not labels, and those add 0.
        for (auto* object : document->RootVisualElement()->findChildren<QObject*>()) {
            auto* label = dynamic_cast<platform::ui::Label*>(object);
            told += label && label->Text() == "The distance must be above 0." ? 1 : 0;
        }
        EXPECT_GE(told, 1) << "the user is told why";
    }
    // The other fields were filled at the start, so one accepted value is enough to end the walk.
    Confirm("250");
    Settle();
    EXPECT_EQ(setup.Dimensions().GetField(F::BetweenFeetM), 250.0);
    EXPECT_EQ(manager->CurrentState(), setupScreen) << "a good value goes on as before";
}

TEST_F(EntryScreensTest, DistanceButtonOnlyForTheFirstTwoFieldsAndNeverInExpressMode) {
    StartWalk();
    auto* button = dimensions->DistanceButton();
    ASSERT_NE(button, nullptr);
    const std::pair<F, bool> rows[] = {{F::BetweenUnits, true},
                                       {F::CouplingToAOM, true},
                                       {F::CouplingToFirstFootM, false},
                                       {F::BetweenFeetM, false}};
    for (auto [field, shown] : rows) {
        dimensions->SetActiveField(field);
        // Lets the button's show or hide run before its class is read.
        clock.Advance(400);
        EXPECT_EQ(button->ClassListContains(UpdateMirelDistanceBtn::StyleVisible), shown) << static_cast<int>(field);
    }
    // A QPointer becomes null when its object is destroyed, which tells a deleted button from one
    // that is merely out of sight.
    QPointer<UpdateMirelDistanceBtn> leaving(button);
    Go(home);
    EXPECT_TRUE(leaving.isNull()) << "removed after its hide";
    // Set before the screen is entered again, because the button is expected to be missing from
    // the entry on.
    ExpressFlag::SetEnabled(true);
    Go(dimensions);
    EXPECT_EQ(dimensions->DistanceButton(), nullptr);
}

TEST_F(EntryScreensTest, SpeedConfirmLeadsToTheTolerancesOrInExpressModeBackToTheSetupSlot) {
    Go(rpm);
    Confirm("1800");
    Settle();
    EXPECT_EQ(setup.Rpm(), 1800.0f);
    EXPECT_EQ(stand.Rpm, "1800");
    EXPECT_EQ(manager->CurrentState(), tolerancesScreen);
    // The move to the tolerances asked for no further camera, so the speed camera is still the
    // last one recorded.
    EXPECT_EQ(stand.Cameras.back(), SetupStand::CameraType::RPM);

    ExpressFlag::SetEnabled(true);
    Go(rpm);
    // 750.5 has an exact binary form, so the stored float can be compared for equality.
    Confirm("750.5");
    Settle();
    EXPECT_EQ(setup.Rpm(), 750.5f);
    EXPECT_EQ(manager->CurrentState(), setupScreen);
}

TEST_F(EntryScreensTest, ASpeedOf0OrBelowIsRefusedWithAMessage) {
    setup.SetRpm(1500.0f);
    Go(rpm);
    for (const char* text : {"0", "-20"}) {
        SCOPED_TRACE(text);
        pad->OnCancelButtonPressed();
        Type(text[0] == '-' ? "20" : text);
        if (text[0] == '-') pad->OnSignButtonPressed();
        pad->OnConfirmedClicked();
        Settle();
        EXPECT_EQ(setup.Rpm(), 1500.0f) << "the speed in force stays";
        EXPECT_EQ(manager->CurrentState(), rpm);
        // The stand has received no speed text at all, so the refused number does not appear in
        // the 3D scene either.
        EXPECT_EQ(stand.Rpm, "");
        int told = 0;
        for (auto* object : document->RootVisualElement()->findChildren<QObject*>()) {
            auto* label = dynamic_cast<platform::ui::Label*>(object);
            told += label && label->Text() == "The speed must be above 0 rpm." ? 1 : 0;
        }
        EXPECT_GE(told, 1) << "the user is told why";
    }
}

// Under a decimal-comma culture the keypads still open on a text their own confirm reads.
TEST_F(EntryScreensTest, KeypadsOpenOnAnInvariantTextUnderADecimalCommaCulture) {
    // German writes 1500,5. A keypad text formatted through the default locale would carry that
    // comma and fail on its own confirm.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The default locale belongs to the whole process. The destructor puts the C locale back
    // however the test ends, so later tests do not format numbers with a comma.
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    setup.SetRpm(1500.5f);
    Go(rpm);
    EXPECT_EQ(pad->TextFieldValue(), "1500.5");
    // Confirmed without a key pressed: the text the keypad opened with must itself parse back to
    // the same value.
    pad->OnConfirmedClicked();
    Settle();
    EXPECT_EQ(setup.Rpm(), 1500.5f);
    EXPECT_EQ(manager->CurrentState(), tolerancesScreen) << "the speed's own text is accepted";

    setup.SetCoupling(12.5);
    Go(coupling);
    EXPECT_EQ(pad->TextFieldValue(), "12.5");
    pad->OnConfirmedClicked();
    Settle();
    EXPECT_EQ(setup.Coupling(), 12.5);
    EXPECT_EQ(manager->CurrentState(), setupScreen);
}

TEST_F(EntryScreensTest, CouplingConfirmReturnsToTheSetupSlotWithAtMostFourDecimals) {
    Go(coupling);
    EXPECT_EQ(stand.Cameras.back(), SetupStand::CameraType::Coupling);
    Confirm("12.5");
    Settle();
    EXPECT_EQ(setup.Coupling(), 12.5);
    EXPECT_EQ(stand.Coupling, "12.5");
    EXPECT_EQ(manager->CurrentState(), setupScreen);
    // The value goes straight into the model, so the handler is called by hand to refresh the
    // stand. Cut to four decimals, 1.123456 rounds up to 1.1235, because 56 follows the 4.
    setup.SetCoupling(1.123456);
    coupling->HandleCouplingTextValueChanged();
    EXPECT_EQ(stand.Coupling, "1.1235");
}

TEST_F(EntryScreensTest, KeypadStaysBetweenTheEntryScreensAndGoesForAnyOther) {
    StartWalk();
    // One second is longer than the keypad's slide, so the parent read afterwards is the final
    // one. A hidden keypad has no parent.
    clock.Advance(1000);
    ASSERT_NE(pad->Pad(), nullptr);
    ASSERT_NE(pad->Pad()->Parent(), nullptr) << "shown on the dimensions screen";
    Go(rpm);
    // The wait matters here too: a hide wrongly started by the change of screen would detach the
    // keypad only after its slide.
    clock.Advance(1000);
    EXPECT_NE(pad->Pad()->Parent(), nullptr) << "dimensions to speed keeps it";
    Go(coupling);
    clock.Advance(1000);
    EXPECT_NE(pad->Pad()->Parent(), nullptr) << "speed to coupling keeps it";
    Go(tolerancesScreen);
    clock.Advance(1000);
    EXPECT_EQ(pad->Pad()->Parent(), nullptr) << "coupling to tolerances hides it";
}

TEST_F(EntryScreensTest, KeypadGoesWhenAnyEntryScreenIsLeftForAnotherScreen) {
    struct Row {
        const char* name;
        BasicAlignment::Screen* from;
        BasicAlignment::Screen* to;
    };
    // The table is built inside the test because the screen pointers are set during the fixture's
    // set-up.
    const Row rows[] = {
        {"dimensions to measurement", dimensions, measurement},
        {"dimensions to tolerances", dimensions, tolerancesScreen},
        {"speed to measurement", rpm, measurement},
        {"coupling to soft foot", coupling, softFoot},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // From the second row on, the keypad was detached by the row before, so it also has to
        // come back when an entry screen is opened again.
        Go(row.from);
        clock.Advance(1000);
        ASSERT_NE(pad->Pad()->Parent(), nullptr) << "shown on the entry screen";
        Go(row.to);
        clock.Advance(1000);
        EXPECT_EQ(pad->Pad()->Parent(), nullptr);
    }
}

TEST_F(EntryScreensTest, SideBarMenuIsSharedAndLeadsWhereItSays) {
    Go(dimensions);
    const auto& menu = dimensions->SidebarMenu();
    // Guards the indexes used below: 0 leads to the setup screen, 1 to the tolerances and 2 to the
    // coupling.
    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(dimensions->SidebarButtons(), menu);
    Go(coupling);
    // The lists hold pointers, so equality means the same button objects and not just similar
    // ones.
    EXPECT_EQ(coupling->SidebarButtons(), menu);
    menu[1]->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), tolerancesScreen);
    menu[2]->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), coupling);
    menu[0]->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), setupScreen);
}

// A second dimensions screen (a scene loaded again while the first still stands) has a menu of
// its own that leads through its own references, not through the first screen's.
class TwoDimensionsScreensTest : public EntryScreensTest {
protected:
    void AddToScene(platform::scene::Scene& scene) override {
        second = &scene.CreateObject("SecondDimensions").AddComponent<BasicAlignment::DimensionsScreen>(manager);
        secondTolerances = &scene.CreateObject("SecondTolerances").AddComponent<PlainScreen>(manager);
        // A tolerances target of its own is what tells the two menus apart. The coupling target is
        // the same for both.
        second->SetTolerancesState(secondTolerances);
        second->SetCouplingState(coupling);
    }
    BasicAlignment::DimensionsScreen* second = nullptr;
    PlainScreen* secondTolerances = nullptr;
};

TEST_F(TwoDimensionsScreensTest, EachMenuLeadsThroughItsOwnScreen) {
    const std::vector<ActionButton*> first = dimensions->SidebarMenu();
    const std::vector<ActionButton*> other = second->SidebarMenu();
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(other.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i], other[i]) << "button " << i;
    Go(setupScreen);
    // The second screen is never entered: its button is invoked while the setup screen is current
    // and must still use the second screen's reference.
    other[1]->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), secondTolerances);
    // Checks the other direction: creating the second screen has not redirected the first one's
    // button.
    first[1]->Clicked().Invoke();
    Settle();
    EXPECT_EQ(manager->CurrentState(), tolerancesScreen);
}

TEST_F(EntryScreensTest, TapRoutesLeadFromTheSetupAndEntryScreensOnly) {
    const auto routes = SetupScreensTapRoutes({dimensions, rpm, coupling});
    EXPECT_EQ(routes.Dimensions, dimensions);
    EXPECT_EQ(routes.Rpm, rpm);
    EXPECT_EQ(routes.Coupling, coupling);
    // The casts give the list a single element type, since the four pointers belong to different
    // classes.
    for (BasicAlignment::Screen* screen : {static_cast<BasicAlignment::Screen*>(setupScreen),
                                           static_cast<BasicAlignment::Screen*>(dimensions),
                                           static_cast<BasicAlignment::Screen*>(rpm),
                                           static_cast<BasicAlignment::Screen*>(coupling)}) {
        EXPECT_TRUE(routes.AcceptsTaps(screen));
    }
    EXPECT_FALSE(routes.AcceptsTaps(measurement));
    EXPECT_FALSE(routes.AcceptsTaps(tolerancesScreen));
    // The dimensions screen was not entered in this test, so the route must reach its active field
    // directly.
    routes.SelectField(DimensionsFields::BetweenFeetM);
    EXPECT_EQ(dimensions->ActiveFieldName(), DimensionsFields::BetweenFeetM);
}

}  // namespace
