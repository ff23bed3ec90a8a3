// Gallery of the input controls in their states, with the kit's own sheets. The pictures go to
// $AO_GALLERY_DIR when it is set; the checks read the pixels whose colour carries meaning.
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/core/awaitables.h"
#include "tests/ui/kit/gallery_fixture.h"
#include "ui/kit/badget.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/digital_pad.h"
#include "ui/kit/dimension_field_tabs.h"
#include "ui/kit/labeled_fields.h"
#include "ui/kit/list_item.h"
#include "ui/kit/radial_selector.h"
#include "ui/kit/round_button.h"
#include "ui/kit/settings_slider.h"
#include "ui/kit/update_mirel_distance_btn.h"

using namespace platform::ui;

namespace {

using ui_test::Gallery;

// The expected colours are written out here, not read from the style sheets, so a palette change
// there has to be repeated here.
const QColor GREEN("#99FF5A");
const QColor BLUE("#3D8BFF");
const QColor ORANGE("#FFB23F");
const QColor KEY("#262626");

TEST_F(Gallery, Keypads) {
    panel.resize(1320, 620);
    auto* row = Row("DigitalPad: a dimension, a negative shift, a lone minus that confirm refuses");
    std::vector<DigitalPad*> pads;
    for (const char* text : {"120.5", "-2.00", "-"}) {
        auto* pad = Put(row, new DigitalPad([](float) {}));
        pad->AddToClassList("keypad-enabled");
        pad->SetValue(QString(text));
        pads.push_back(pad);
    }
    pads[1]->UnitsLabel->SetText("mils");
    // A lone minus does not parse as a number, so this click leaves the third pad in its error
    // state. It has to come before Shoot for the red to be in the picture.
    Click(pads[2]->Q("Confirm"));
    const QImage img = Shoot("keypads");
    auto* confirm = pads[0]->Q("Confirm");
    auto* digit = pads[0]->Q("Num5");
    EXPECT_TRUE(Near(At(img, confirm, {6, 6}), GREEN));
    EXPECT_TRUE(Near(At(img, digit, {6, 36}), KEY));
    EXPECT_GE(digit->WorldBound().width(), 72);  // big enough for a gloved finger
    EXPECT_GE(digit->WorldBound().height(), 64);
    auto* refused = pads[2]->Q("TextField");
    // One pixel in from the left edge, this reads the field's outline. The first pad holds a valid
    // number and serves as the counter-check.
    EXPECT_TRUE(Near(At(img, refused, {1, 36}), QColor("#FF4D4D")));
    EXPECT_FALSE(Near(At(img, pads[0]->Q("TextField"), {1, 36}), QColor("#FF4D4D")));
}

TEST_F(Gallery, DimensionTabs) {
    panel.resize(900, 300);
    screen->AddStyleSheet(StyleSheet::Load("styles/DimensionFieldTabsStyle"));
    auto* row = Row("DimensionFieldTabs: 1 and 2 filled, 3 active, 4 and 5 empty");
    auto* holder = Put(row, new Element());
    holder->Style().SetWidth(Length::Px(400));
    holder->Style().SetHeight(Length::Px(80));
    auto* tabs = new DimensionFieldTabs({250, 120, 0, 0, 0}, [](int) {});
    holder->Add(tabs);
    tabs->Style().SetTop(Length::Px(0));
    // The index counts from zero, so 2 makes the third tab active. Its value is 0 like those of
    // tabs four and five, yet it has to show blue: being active wins over being empty.
    tabs->UpdateTabs({250, 120, 0, 0, 0}, 2);
    tabs->AddToClassList(DimensionFieldTabs::StyleRowActive);
    const QImage img = Shoot("dimension_tabs");
    EXPECT_TRUE(Near(At(img, tabs->Tabs[2], {24, 40}), BLUE));     // active
    // At y = 1 the probe meets the ring at the top edge, while y = 40 above reads the inside of
    // the active tab.
    EXPECT_TRUE(Near(At(img, tabs->Tabs[0], {24, 1}), GREEN));     // filled: green ring
    EXPECT_TRUE(Near(At(img, tabs->Tabs[3], {24, 1}), KEY));       // empty
}

TEST_F(Gallery, SelectionLists) {
    panel.resize(900, 460);
    auto* row = Row("ListItem: immediate mode with a selection and a recent unit; confirm mode before and after a tap");
    auto* immediate = Put(row, new ListItem("Movable units", "Tap the unit to connect", {}, {}, false, true));
    for (const char* n : {"AOM 2231", "AOM 2240", "AOM 3108"}) immediate->AddItem(n, QString(n) == "AOM 3108");
    auto* confirm = Put(row, new ListItem("Select COM Port", "Connect", {}, {}, true, true));
    for (const char* n : {"COM3", "COM4"}) confirm->AddItem(n);
    // The new lists settle and are laid out first, so that the clicks below meet the items at
    // their places.
    clock.Advance(200);
    panel.LayoutNow();
    Click(immediate->Items()[1]);
    // This picture has to be taken before the tap on COM3, which is what enables the confirm
    // button. The choice already made in the other list must not enable it.
    const QImage before = Grab();
    EXPECT_FALSE(Near(At(before, confirm->ConfirmButton(), {20, 20}), GREEN));  // disabled
    Click(confirm->Items()[0]);
    const QImage img = Shoot("selection_lists");
    EXPECT_TRUE(Near(At(img, immediate->Items()[1], {1, 28}), BLUE));  // selected
    EXPECT_FALSE(Near(At(img, immediate->Items()[0], {1, 28}), BLUE));
    EXPECT_TRUE(Near(At(img, confirm->ConfirmButton(), {20, 20}), GREEN));  // enabled
}

TEST_F(Gallery, SteppedSliders) {
    panel.resize(900, 460);
    auto* row = Row("SettingsSlider 0..2 step 1: at each step; with a static centre text");
    std::vector<SettingsSlider*> sliders;
    for (float v : {0.0f, 1.0f, 2.0f}) {
        // The arguments run minimum, maximum, value, step, so the three sliders stand at the
        // start, the middle and the end of 0..2.
        auto* s = Put(row, new SettingsSlider(0, 2, v, 1, {}));
        s->Style().SetWidth(Length::Px(240));
        s->SetMinLabelText("Fast");
        s->SetMaxLabelText("Precise");
        sliders.push_back(s);
    }
    auto* row2 = Row("Static value label; 0..1 with no snapping at 0.37");
    auto* fixed = Put(row2, new SettingsSlider(0, 2, 1, 1, {}));
    fixed->Style().SetWidth(Length::Px(240));
    fixed->SetStaticValueLabel("Standard");
    // A step of 0 turns snapping off, so 0.37 can stand as it is.
    auto* free = Put(row2, new SettingsSlider(0, 1, 0.37f, 0, {}));
    free->Style().SetWidth(Length::Px(240));
    const QImage img = Shoot("stepped_sliders");
    auto* fill = sliders[1]->Fill();
    const QRectF f = fill->WorldBound();
    // At value 1 of 0..2 the fill covers half the slider: 240 px * (1 - 0) / (2 - 0) = 120 px.
    EXPECT_NEAR(f.width(), 120, 1);
    EXPECT_TRUE(Near(img.pixelColor(QPoint(static_cast<int>(f.left()) + 40, static_cast<int>(f.center().y()))), BLUE));
    const QRectF track = sliders[1]->Control()->WorldBound();
    // 85 % of the track lies well past the half that is filled, so blue here would mean that the
    // fill runs too far.
    EXPECT_FALSE(Near(img.pixelColor(QPoint(static_cast<int>(track.left() + track.width() * 0.85), static_cast<int>(f.center().y()))), BLUE));
}

TEST_F(Gallery, RoundButtonsAndRadialSelector) {
    panel.resize(1000, 600);
    screen->AddStyleSheet(StyleSheet::Load("RoundButton"));
    auto* row = Row("RoundButton: Green, Blue, Orange, Red, Transparent; sizes S, M, L, 102; disabled");
    using C = RoundButton::Color;
    using S = RoundButton::Size;
    std::vector<RoundButton*> buttons;
    const std::vector<std::pair<C, QString>> colours = {{C::Green, "buttons/measure-icon"}, {C::Blue, "buttons/home-icon"},
                                                        {C::Orange, "buttons/refresh-icon"}, {C::Red, "buttons/power-icon"},
                                                        {C::Transparent, "buttons/settings-icon"}};
    // The colour name doubles as the caption. The buttons are kept in the order of the list, so
    // indices 0 to 2 in the checks are green, blue and orange.
    for (const auto& [c, icon] : colours) buttons.push_back(Put(row, new RoundButton({}, RoundButton::ColorName(c), {}, c, S::M, true, icon)));
    for (S s : {S::S, S::L, S::_102}) Put(row, new RoundButton({}, RoundButton::SizeName(s), {}, C::Green, s, true, "buttons/measure-icon"));
    auto* disabled = Put(row, new RoundButton({}, "Off", {}, C::Green, S::M, false, "buttons/measure-icon"));
    auto* row2 = Row("RadialSelector folded; fanned out with the third option chosen and the fifth disabled");
    const std::vector<RadialSelector::Option> options = {
        {"Clock", "buttons/home-icon"}, {"Angle", "buttons/measure-icon"}, {"Points", "buttons/doc-icon"},
        {"Sector", "buttons/refresh-icon"}, {"Live", "buttons/power-icon", true}};
    Put(row2, new RadialSelector("Method", options, {}, 0, {}, false));
    auto* open = Put(row2, new RadialSelector("Method", options, {}, 2, {}, false));
    // The selector is laid out folded before SetActive opens it; the clock step in Shoot then
    // gives the fan-out time to finish.
    panel.LayoutNow();
    clock.Advance(150);
    open->SetActive(true);
    const QImage img = Shoot("round_buttons");
    EXPECT_TRUE(Near(At(img, buttons[0]->InnerButton(), {32, 4}), GREEN));
    EXPECT_TRUE(Near(At(img, buttons[1]->InnerButton(), {32, 4}), BLUE));
    EXPECT_TRUE(Near(At(img, buttons[2]->InnerButton(), {32, 4}), ORANGE));
    // This button has the same colour, size and icon as buttons[0] but is not enabled, so a
    // missing dim would show as plain green.
    EXPECT_FALSE(Near(At(img, disabled->InnerButton(), {32, 4}), GREEN));  // dimmed
    auto* chosen = open->OptionButtons()[2]->InnerButton();
    // Index 2 is the option chosen in the constructor, and y = 1 meets the ring at the top edge of
    // its button.
    EXPECT_TRUE(Near(At(img, chosen, {24, 1}), QColor(Qt::white)));  // the chosen option's ring
}

TEST_F(Gallery, FieldsBadgeAndDistanceButton) {
    panel.resize(900, 360);
    screen->AddStyleSheet(StyleSheet::Load("LabeledFields"));
    screen->AddStyleSheet(StyleSheet::Load("ActionButton"));
    auto* row = Row("LabeledTextField, LabeledValue, a caption not set yet");
    auto* field = Put(row, new LabeledTextField());
    field->SetLabelText("Company");
    field->SetTextValue("Plant 4");
    field->Style().SetWidth(Length::Px(220));
    auto* value = Put(row, new LabeledValue());
    value->SetLabelText("Speed");
    value->SetText("1500 rpm");
    value->Style().SetWidth(Length::Px(180));
    auto* unset = Put(row, new LabeledValue());
    unset->SetText("0.12 mm");
    unset->Style().SetWidth(Length::Px(180));

    auto* row2 = Row("Badge: 3 results on a side-bar button, none at 0; distance button shown");
    auto* holder = Put(row2, new ActionButton(nullptr, "Results", ActionButton::Color::Black, true, {}, "doc-icon"));
    // The test does not put the badge into a row itself: the badge is given its button and a
    // function that names the element it belongs on, here the inner button.
    auto* badge = new Badget<ActionButton>(holder, [](ActionButton* b) -> Element* { return b->InnerButton(); }, 3);
    auto* empty = Put(row2, new ActionButton(nullptr, "Results", ActionButton::Color::Black, true, {}, "doc-icon"));
    // The button is built like the one above and only the count differs, so the two pixel checks
    // compare 3 with 0.
    auto* none = new Badget<ActionButton>(empty, [](ActionButton* b) -> Element* { return b->InnerButton(); }, 0);
    auto* distanceHolder = Put(row2, new Element());
    distanceHolder->Style().SetWidth(Length::Px(120));
    distanceHolder->Style().SetHeight(Length::Px(140));
    auto* distance = new UpdateMirelDistanceBtn([] {});
    distanceHolder->Add(distance);
    distance->Style().SetTop(Length::Px(0));
    distance->Style().SetRight(Length::Px(0));
    panel.LayoutNow();
    distance->Show();
    const QImage img = Shoot("fields_badge_distance");
    EXPECT_TRUE(Near(At(img, badge, {4, 12}), BLUE));
    EXPECT_FALSE(Near(At(img, none, {4, 12}), BLUE));
    EXPECT_EQ(unset->LabelText(), "???");
    EXPECT_TRUE(distance->ClassListContains(UpdateMirelDistanceBtn::StyleVisible));
}

TEST_F(Gallery, BlurOverlay) {
    panel.resize(900, 500);
    Use(".stripe { flex-direction: row; flex-grow: 1; }");
    auto* stripes = new Element();
    stripes->AddToClassList("stripe");
    stripes->Style().SetPosition(Position::Absolute);
    stripes->Style().SetWidth(Length::Percent(100));
    stripes->Style().SetHeight(Length::Percent(100));
    // The fixture gives the screen 32 px of padding. It is taken off on all four sides through a
    // list of setter pointers, so that the bars reach the corners probed at the end.
    for (auto side : {&InlineStyle::SetPaddingLeft, &InlineStyle::SetPaddingTop, &InlineStyle::SetPaddingRight,
                      &InlineStyle::SetPaddingBottom}) {
        (screen->Style().*side)(Length::Px(0));
    }
    // Both bars grow equally, so each takes 450 of the 900 px and the boundary lies at x = 450.
    for (const char* c : {"#5ADBFF", "#FF5CFC"}) {
        auto* bar = new Element();
        bar->Style().SetFlexGrow(1);
        bar->Style().SetBackgroundColor(QColor(c));
        auto* text = new Label("0.12 mm");
        text->Style().SetFontSize(40);
        text->Style().SetColor(Qt::black);
        bar->Add(text);
        stripes->Add(bar);
    }
    screen->Add(stripes);
    auto* overlay = new BlurredOverlay();
    screen->Add(overlay);
    // Taken before the overlay is shown, this proves that the probe at (200, 300) lies in the
    // plain first bar, so a later difference comes from the overlay.
    const QImage sharp = Grab();
    // Show is started without waiting for its result; Shoot moves the clock on before the picture
    // is taken.
    platform::Forget(overlay->Show("Gallery"));
    // A panel standing on the overlay, as the results table does.
    auto* card = new Label("Thermal growth");
    // The card covers x 560 to 860 and y 40 to 160, clear of the probes at y = 300 and in the
    // corners.
    card->Style().SetPosition(Position::Absolute);
    card->Style().SetLeft(Length::Px(560));
    card->Style().SetTop(Length::Px(40));
    card->Style().SetWidth(Length::Px(300));
    card->Style().SetHeight(Length::Px(120));
    card->Style().SetBackgroundColor(QColor("#1E1E1E"));
    card->Style().SetColor(Qt::white);
    card->Style().SetFontSize(22);
    card->Style().SetTextAlign(TextAlign::MiddleCenter);
    card->Style().SetBorderRadius(8, 8, 8, 8);
    screen->Add(card);
    const QImage img = Shoot("blur_overlay");
    // Well inside a bar: its colour at 60 % brightness; across a boundary the colours mix.
    ASSERT_TRUE(Near(sharp.pixelColor(200, 300), QColor("#5ADBFF")));
    // 0x5A, 0xDB and 0xFF are 90, 219 and 255; at 60 % they become 54, 131 and 153 after the cut
    // to whole numbers.
    EXPECT_TRUE(Near(img.pixelColor(200, 300), QColor(0x5A * 0.6, 0xDB * 0.6, 0xFF * 0.6)));
    EXPECT_TRUE(Near(img.pixelColor(700, 300), QColor(0xFF * 0.6, 0x5C * 0.6, 0xFC * 0.6)));
    const QColor edge = img.pixelColor(450, 300);
    // Red runs from 54 in the left bar to 153 in the right one. At the boundary it has to lie
    // between 74 and 133, which a sharp edge would miss.
    EXPECT_GT(edge.red(), 0x5A * 0.6 + 20);
    EXPECT_LT(edge.red(), 0xFF * 0.6 - 20);
    // No dark rim: the corners keep the colour of the bar they belong to.
    EXPECT_TRUE(Near(img.pixelColor(1, 1), QColor(0x5A * 0.6, 0xDB * 0.6, 0xFF * 0.6)));
    // One pixel in from the last column and row of a 900 by 500 picture, as (1, 1) is from the
    // first.
    EXPECT_TRUE(Near(img.pixelColor(898, 498), QColor(0xFF * 0.6, 0x5C * 0.6, 0xFC * 0.6)));
}

}  // namespace
