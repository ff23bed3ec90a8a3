// Renders every kit widget in its states with the kit's own sheets. The pictures go to
// $AO_GALLERY_DIR when it is set (to look at them); the checks read a few pixels of each.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include "tests/ui/kit/gallery_fixture.h"
#include "ui/kit/action_button.h"
#include "ui/kit/action_buttons_container.h"
#include "ui/kit/counter.h"
#include "ui/kit/counter_flat.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"
#include "ui/kit/switch.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/switch_options.h"

using namespace platform::ui;

namespace {

using ui_test::Gallery;

TEST_F(Gallery, ActionButtons) {
    screen->AddStyleSheet(StyleSheet::Load("ActionButton"));
    auto* colours = Row("ActionButton: Blue, Green, Red, Black, Orange, Transparent, disabled");
    using C = ActionButton::Color;
    std::vector<ActionButton*> buttons;
    const std::vector<std::pair<C, QString>> specs = {{C::Blue, "home-icon"},    {C::Green, "measure-icon"},
                                                      {C::Red, "trash-icon"},    {C::Black, "settings-icon"},
                                                      {C::Orange, "refresh-icon"}, {C::Transparent, "doc-icon"}};
    // Captions pair with specs by index and the loop runs to specs.size(), so a colour added above
    // needs a caption here as well. The order also fixes the checks below: 0 is blue, 1 green, 2
    // red.
    const QStringList captions = {"Home", "Measure", "Delete", "Settings", "Repeat", "Report"};
    for (size_t i = 0; i < specs.size(); ++i) {
        buttons.push_back(Put(colours, new ActionButton(nullptr, captions[static_cast<int>(i)], specs[i].first, true, {},
                                                        specs[i].second, "buttons/", nullptr, true)));
    }
    Put(colours, new ActionButton(nullptr, "Locked", C::Blue, false, {}, "home-icon"));
    auto* states = Row("Spinning icon, progress bar at 60 %, text icon");
    auto* spinning = Put(states, new ActionButton(nullptr, "Scanning", C::Blue, true, {}, "refresh-icon", "buttons/", nullptr, true));
    auto* progress = Put(states, new ActionButton(nullptr, "Saving", C::Black, true, {}, "doc-icon"));
    auto* glyph = Put(states, new ActionButton(nullptr, "Units", C::Black));
    glyph->SetTextIcon("mm");
    panel.LayoutNow();
    // The bar is handed to its button before the progress is set, and both follow a layout. The
    // clock steps after that leave time for the fill to settle at 60 %.
    auto* bar = new ActionButton::ProgressBar();
    progress->SetProgressBar(bar);
    bar->SetProgress(0.6f);
    spinning->SetRotation(true);
    clock.Advance(300);
    const QImage img = Shoot("action_buttons");
    EXPECT_TRUE(Near(At(img, buttons[0]->InnerButton(), {6, 36}), QColor("#3D8BFF")));
    EXPECT_TRUE(Near(At(img, buttons[1]->InnerButton(), {6, 36}), QColor("#99FF5A")));
    EXPECT_TRUE(Near(At(img, buttons[2]->InnerButton(), {6, 36}), QColor("#FF4D4D")));
    // Both checks hold only if the fill at 60 % ends somewhere between x = 10 and x = 62 of the
    // inner button.
    EXPECT_TRUE(Near(At(img, progress->InnerButton(), {10, 36}), QColor(0, 151, 114)));   // filled part
    EXPECT_FALSE(Near(At(img, progress->InnerButton(), {62, 36}), QColor(0, 151, 114)));  // the rest
}

TEST_F(Gallery, FlatButtonsAndConfirmationDialog) {
    screen->AddStyleSheet(StyleSheet::Load("FlatButton"));
    auto* row = Row("FlatButton: Blue, Green, Gray, Red, disabled, with icon");
    auto* blue = Put(row, new FlatButton(new Label("New job"), nullptr, true, FlatButton::Color::Blue));
    Put(row, new FlatButton(new Label("Continue"), nullptr, true, FlatButton::Color::Green));
    Put(row, new FlatButton(new Label("Demo"), nullptr, true, FlatButton::Color::Gray));
    Put(row, new FlatButton(new Label("Delete"), nullptr, true, FlatButton::Color::Red));
    auto* off = Put(row, new FlatButton(new Label("Connect"), nullptr, false, FlatButton::Color::Blue));
    auto* iconRow = Row("");
    Put(iconRow, new FlatButton(new Label("User manual"), nullptr, true, FlatButton::Color::Gray, {}, "buttons/doc-icon"));
    // There is no label here: the button stands on its icon alone.
    Put(iconRow, new FlatButton(nullptr, nullptr, true, FlatButton::Color::Blue, {}, "buttons/home-icon"));
    const QImage buttons = Shoot("flat_buttons");
    EXPECT_TRUE(Near(At(buttons, blue, {6, 28}), QColor("#3D8BFF")));
    // This button was made Blue like the first one, so it is the disabled state that has to turn
    // it grey.
    EXPECT_TRUE(Near(At(buttons, off, {6, 28}), QColor("#1E1E1E")));

    // The dialog is shown on the panel itself while the buttons stay in place, so one picture can
    // check both its content and the dimming of the blue button. The task is held but not awaited.
    auto [task, dialog] = ModalConfirm::ShowWithModal(&panel, "Delete the selected measurement? This cannot be undone.",
                                                      {"Delete", FlatButton::Color::Red}, {"Cancel", FlatButton::Color::Gray},
                                                      QString("common/warning-icon"));
    const QImage modal = Shoot("modal_confirm");
    EXPECT_TRUE(Near(At(modal, dialog->Content(), {30, 30}), QColor("#262626")));
    // The backdrop darkens what is under it.
    EXPECT_LT(At(modal, blue, {6, 28}).blue(), 120);
    // The second dialog opens while the first still stands. Only the first is then faded out,
    // which leaves the one with the loading icon for the picture.
    auto [task2, spinner] = ModalConfirm::ShowWithModal(&panel, "Connecting to the units…", {"OK", FlatButton::Color::Blue, true},
                                                        {"Cancel", FlatButton::Color::Gray},
                                                        ModalConfirm::IconData{"common/loading-icon", true});
    dialog->FadeOut();
    clock.Advance(1200);
    // No pixel is checked here: the call serves the picture alone.
    Shoot("modal_confirm_spinner");
}

TEST_F(Gallery, Counters) {
    auto* row = Row("Counter: middle, at the maximum, with icon and name; CounterFlat");
    // The numbers run value, minimum, maximum, step, so the second counter, at 10 of 1..10, stands
    // at its upper limit.
    auto* plain = Put(row, new Counter(nullptr, 4, 1, 10, 1));
    auto* atMax = Put(row, new Counter(nullptr, 10, 1, 10, 1));
    auto* named = Put(row, new Counter(nullptr, 3, 1, 10, 1, {}, "Vibration filter", "wave-icon"));
    Put(row, new CounterFlat(nullptr, nullptr, "Rows"));
    for (auto* c : {plain, atMax, named}) c->Style().SetWidth(Length::Px(240));
    auto* dropRow = Row("Counter with its drop-down open");
    auto* drop = Put(dropRow, new Counter(nullptr, 5, 1, 20, 1));
    drop->Style().SetWidth(Length::Px(240));
    // The drop-down has to be allowed before the tap on the value label, which is what opens it.
    drop->SetDropdown(true);
    panel.LayoutNow();
    Click(drop->ValueLabel());
    const QImage img = Shoot("counters");
    EXPECT_TRUE(Near(At(img, plain, {3, 32}), QColor("#1E1E1E")));
    EXPECT_TRUE(Near(At(img, drop->ActiveDropdownItem(), {4, 24}), QColor("#3D8BFF")));
    // The counter stands at 5, so item 2 is not the active one.
    EXPECT_TRUE(Near(At(img, drop->DropdownItem(2), {4, 24}), QColor("#262626")));  // the list's own surface
    // At the maximum the plus must not show pure white: at least one channel has to be 12 or more
    // below 255.
    EXPECT_FALSE(Near(At(img, atMax->Increment(), {24, 24}), QColor(255, 255, 255)));  // dimmed plus
}

TEST_F(Gallery, Switches) {
    auto* row = Row("Switch: off, on, medium, small, large with lock icon");
    auto* off = Put(row, new Switch(false, [](bool) {}));
    auto* on = Put(row, new Switch(true, [](bool) {}));
    Put(row, new Switch(true, [](bool) {}, {}, Switch::Size::Medium));
    Put(row, new Switch(false, [](bool) {}, {}, Switch::Size::Small));
    Put(row, new Switch(true, [](bool) {}, "common/lock-icon", Switch::Size::Large));
    auto* items = Row("SwitchItems: texts, icons");
    // The index counts from zero: 1 selects Chart, and the 0 in the next line selects the first
    // icon.
    Put(items, new SwitchItems({"Gauges", "Chart", "Table"}, nullptr, 1, {}, SwitchItems::Type::Text));
    Put(items, new SwitchItems({"buttons/measure-icon", "buttons/doc-icon"}, nullptr, 0, "switch-options"));
    auto* options = Row("SwitchOptions");
    // The options stand in a box of fixed width that is added without Put, so it gets no gap
    // class.
    auto* box = new Element();
    box->Style().SetWidth(Length::Px(520));
    options->Add(box);
    // Index 2 points at the caption 2, because Auto takes index 0.
    auto* averaging = new SwitchOptions({"Auto", "1", "2", "3", "4", "5"}, [](uint32_t) {}, 2);
    box->Add(averaging);
    const QImage img = Shoot("switches");
    // The two switches are read at opposite ends, x = 16 when on and x = 76 when off, where the
    // track colour of that state is expected.
    EXPECT_TRUE(Near(At(img, on, {16, 28}), QColor("#3D8BFF")));
    EXPECT_TRUE(Near(At(img, off, {76, 28}), QColor("#424242")));
    EXPECT_TRUE(Near(At(img, averaging->Indicator(), {4, 2}), QColor("#3D8BFF")));
}

}  // namespace
