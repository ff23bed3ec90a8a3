/*
 * Checks the tab of standard tolerance cards by driving the tolerance and setup models and reading
 * back the cards' order, highlight and text. The fixture puts the models into a known state, then
 * a test attaches the tab and changes things through the models or by clicks. Tolerances added
 * before attaching exercise the first build of the list, those added afterwards its live update.
 * Deletion goes through a modal, which needs the test clock moved before and after the press.
 */
#include <gtest/gtest.h>

#include "screens/setup/standard_tolerance_card.h"
#include "screens/setup/standard_tolerances.h"
#include "setup_screens_fixture.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"

using namespace setup_screens_test;
using Models::Tolerance;

namespace {

class StandardTolerancesTest : public SetupScreensFixture {
protected:
    void SetUp() override {
        SetupScreensFixture::SetUp();
        // 2500 rpm lies inside the 2000 - 3000 band, so that band is the selected one until a test
        // selects something else.
        tolerances.SelectToleranceType(Models::ToleranceType::Standard);
        setup.SetRpm(2500.0f);
    }
    Standard* Attach() {
        auto* tab = new Standard();
        content->Add(tab);
        return tab;
    }
    static std::vector<std::string> Names(Standard* tab) {
        std::vector<std::string> names;
        // A built-in band is known by its speed band (they all carry the maker's name).
        for (auto* card : tab->OrderedCards()) {
            names.push_back((card->IsPersonalized ? card->Title() : StandardToleranceCard::PrintRpm(card->Tolerance))
                                .toStdString());
        }
        return names;
    }
    // The id is the key for Cards() and for selecting; 1800 is the speed the card prints.
    static Tolerance Own(const std::string& name, const std::string& id) {
        return Tolerance(name, 1800.0f, 0.2f, 0.1f, 0.1f, 0.05f, id, 0, 0);
    }
    // The modal's button of that class, pressed.
    void PressModal(const char* buttonClass) {
        // The first advance lets the modal come up before the search, the second lets the press
        // take effect. The loop ends right after the click because the list of children was taken
        // before it, and the press may remove some of them.
        clock.Advance(1000);
        for (auto* object : document->RootVisualElement()->findChildren<QObject*>()) {
            auto* button = dynamic_cast<platform::ui::Element*>(object);
            if (button && button->ClassListContains(buttonClass)) {
                Click(button);
                clock.Advance(1000);
                return;
            }
        }
        FAIL() << "no modal button " << buttonClass;
    }
};

TEST_F(StandardTolerancesTest, BandsInSpeedOrderWithTheBandOfTheSpeedFirstAndHighlighted) {
    auto* tab = Attach();
    EXPECT_EQ(Names(tab), (std::vector<std::string>{"2000 - 3000", "0 - 1000", "1000 - 2000", "3000 - 4000", "4000 - 5000",
                                                    "5000 - 6000"}));
    auto* first = tab->OrderedCards().front();
    EXPECT_TRUE(first->IsSelected());
    EXPECT_EQ(first->RpmText(), "<b>2000 - 3000</b> rpm");
    EXPECT_EQ(first->MenuButton(), nullptr) << "built-in bands cannot be deleted";
    for (auto* card : tab->OrderedCards()) EXPECT_EQ(card->IsSelected(), card == first);
}

TEST_F(StandardTolerancesTest, OwnToleranceSelectedComesFirstThenTheOthersByNameThenTheBands) {
    tolerances.Add(Own("Pump", "id-pump"));
    tolerances.Add(Own("Fan", "id-fan"));
    tolerances.Add(Own("Compressor", "id-comp"));
    tolerances.SelectStandardTolerance("id-pump");
    auto* tab = Attach();
    const auto names = Names(tab);
    // Three own tolerances plus six bands; the ASSERT also guards the begin() + 3 range and
    // names[3] below.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Pump", "Compressor", "Fan"}));
    // With an own tolerance selected no band is pulled to the front, so they run from 0 - 1000
    // although the speed is still 2500.
    EXPECT_EQ(names[3], "0 - 1000");
    EXPECT_TRUE(tab->Cards().at("id-pump")->IsSelected());
    EXPECT_EQ(tab->Cards().at("id-fan")->RpmText(), "<b>1800</b> rpm");

    // A card click moves only the highlight while the list stays.
    Click(tab->Cards().at("id-fan"));
    EXPECT_EQ(tolerances.SelectedTolerance()->Id, "id-fan");
    EXPECT_TRUE(tab->Cards().at("id-fan")->IsSelected());
    EXPECT_FALSE(tab->Cards().at("id-pump")->IsSelected());
}

TEST_F(StandardTolerancesTest, AddedToleranceAppearsAndIsNotSelected) {
    auto* tab = Attach();
    tolerances.Add(Own("Gearbox", "id-gear"));
    ASSERT_EQ(tab->Cards().count("id-gear"), 1u);
    EXPECT_FALSE(tab->Cards().at("id-gear")->IsSelected());
    // Index 0 is the selected 2000 - 3000 band; own tolerances come next, ahead of the remaining
    // bands.
    EXPECT_EQ(Names(tab)[1], "Gearbox") << "after the selected band";
}

// A name is what the user typed: a tag in it is shown, not taken as formatting.
TEST_F(StandardTolerancesTest, AnOwnToleranceNameIsShownAsTyped) {
    auto* tab = Attach();
    tolerances.Add(Own("<b>Pump</b> 3", "id-tag"));
    ASSERT_EQ(tab->Cards().count("id-tag"), 1u);
    auto* card = tab->Cards().at("id-tag");
    EXPECT_EQ(card->Title(), "<b>Pump</b> 3");
    // Stays false when no label carries the exact text, so a missing title fails just like a rich
    // text one.
    bool plain = false;
    for (auto* object : card->findChildren<QObject*>()) {
        auto* label = dynamic_cast<platform::ui::Label*>(object);
        if (label && label->Text() == "<b>Pump</b> 3") plain = !label->RichTextEnabled();
    }
    EXPECT_TRUE(plain) << "the title is plain text";
}

TEST_F(StandardTolerancesTest, DeleteOnlyAfterConfirmationAndTheMenuDoesNotSelect) {
    tolerances.Add(Own("Pump", "id-pump"));
    tolerances.Add(Own("Fan", "id-fan"));
    tolerances.SelectStandardTolerance("id-pump");
    auto* tab = Attach();
    ASSERT_NE(tab->Cards().at("id-fan")->MenuButton(), nullptr);

    Click(tab->Cards().at("id-fan")->MenuButton());
    EXPECT_EQ(tolerances.SelectedTolerance()->Id, "id-pump") << "the menu is not a card click";
    PressModal(ModalConfirm::StyleClose);
    EXPECT_EQ(tolerances.Personalized()->size(), 2u) << "cancelled: nothing changes";

    // This time the card being deleted is the selected one, so the model has to find a new
    // selection: at 2500 rpm, the band starting at 2000.
    Click(tab->Cards().at("id-pump")->MenuButton());
    PressModal(ModalConfirm::StyleButtonConfirm);
    EXPECT_EQ(tolerances.Personalized()->size(), 1u);
    EXPECT_EQ(tab->Cards().count("id-pump"), 0u);
    // The selection falls back to the band of the speed, which is highlighted.
    ASSERT_TRUE(tolerances.SelectedTolerance().has_value());
    EXPECT_EQ(tolerances.SelectedTolerance()->MinRpm, 2000);
    auto it = std::find_if(tab->Cards().begin(), tab->Cards().end(),
                           [](const auto& entry) { return entry.second->IsSelected(); });
    ASSERT_NE(it, tab->Cards().end());
    EXPECT_EQ(it->second->Tolerance.MinRpm, 2000);
}

TEST(StandardToleranceCardText, OffsetsUpToTwoDecimalsAnglesAlwaysTwo) {
    using T = StandardToleranceCard::MetricType;
    // 0.125 is exact in binary, so it is a true tie and shows that a half rounds up, to 0.13 and
    // not 0.12. An offset drops trailing zeros (2.0 gives 2), an angle keeps both decimals (0.1
    // gives 0.10).
    const std::tuple<double, T, const char*> rows[] = {
        {0.1, T::Offset, "0.1"}, {0.1, T::Angle, "0.10"}, {0.125, T::Offset, "0.13"},
        {2.0, T::Offset, "2"},   {0.0, T::Angle, "0.00"}, {0.06, T::Offset, "0.06"},
    };
    for (auto [value, type, text] : rows) EXPECT_EQ(StandardToleranceCard::FormatValue(value, type), text) << value;
}

}  // namespace
