// Gallery of the shell's controls: side bar, top bar with the step bar, settings modal, the
// connection-lost modal in both stages, and the developer overlay. Pictures go to
// $AO_GALLERY_DIR; pixels are checked where the look carries meaning.
#include <gtest/gtest.h>

#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "core/storage/scoped_data_folder.h"
#include "device/units/devices.h"
#include "tests/ui/kit/gallery_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "screens/shell/align_steps_container.h"
#include "screens/shell/bluetooth_setting.h"
#include "screens/shell/connection_modal.h"
#include "screens/shell/dev_log.h"
#include "ui/kit/flat_button.h"
#include "screens/shell/settings_modal.h"
#include "screens/shell/settings_rows.h"
#include "ui/kit/side_bar.h"
#include "screens/shell/top_bar.h"

using namespace platform::ui;
using ui_test::Gallery;

namespace {

// Reference colours for the pixel checks. Several tests look for one of them on a control and for
// its absence on a sibling in the same picture, so a picture flooded with a single colour can't
// pass.
const QColor BLUE("#3D8BFF");
const QColor GREEN("#99FF5A");

// Each test gets its own models, initialized before the body builds a control, because the
// controls read settings, results and units from them. The English texts are installed ahead of
// that for the same reason: the labels need them when the controls are built.
struct ShellGallery : Gallery {
    void SetUp() override {
        Gallery::SetUp();
        ui_test::InstallEnglishTexts();
        settings.Initialize();
        results.Initialize();
        devices.Initialize();
    }
    // The brightest pixel of the element's box: an icon's stroke.
    static int Brightest(const QImage& img, Element* e) {
        // Clipping to the picture keeps pixel() within its bounds. A box wholly outside leaves an
        // empty rectangle whose bottom lies above its top, so the loops don't run and the result
        // is 0.
        const QRect box = e->WorldBound().toRect() & img.rect();
        int best = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            // QRect's right and bottom are the last pixels inside, hence the <=: a box at x 10 and
            // 24 wide covers columns 10 to 33. qGray gives 255 for white and 171 for #ABABAB;
            // taking the maximum keeps the background and the soft edges of a thin stroke from
            // pulling the value down.
            for (int x = box.left(); x <= box.right(); ++x) best = std::max(best, qGray(img.pixel(x, y)));
        }
        return best;
    }
    // Declared ahead of the models so that it is constructed before them and destroyed after them;
    // they live entirely within the temporary data folder.
    Libraries::ScopedDataFolder folder;
    Models::Settings settings;
    ResultsMeasurement results;
    ::Devices devices;
};

TEST_F(ShellGallery, SideBarWithScreenButtonsAndDuringASlide) {
    panel.resize(520, 760);
    // The test keeps ownership of both sets. The bar only shows them, which is why they are
    // deleted by hand at the end.
    std::vector<ActionButton*> set = {new ActionButton(nullptr, "Measure", ActionButton::Color::Blue, true, {}, "Measure"),
                                      new ActionButton(nullptr, "Report", ActionButton::Color::Black, true, {}, "Report")};
    std::vector<ActionButton*> other = {new ActionButton(nullptr, "Delete", ActionButton::Color::Red, true, {}, "trash-icon")};
    auto* bar = new SideBar();
    panel.Add(bar);
    bar->ChangeMenu(set);
    QImage still = Shoot("side_bar");
    EXPECT_TRUE(Near(At(still, SideBar::HomeButton()->InnerButton(), {6, 36}), GREEN));
    EXPECT_TRUE(Near(At(still, set[0]->InnerButton(), {6, 36}), BLUE));
    EXPECT_TRUE(Near(At(still, bar, {60, 740}), QColor("#1E1E1E"))) << "the bar's surface";

    bar->ChangeMenu(other);
    // Stops the clock part way through the change of sets. At this moment the old buttons have
    // left to the side and Home refuses presses, and the checks below rely on both.
    clock.Advance(320);  // slid out, Home disabled
    // Brings the element boxes up to the slide's current position before the picture is taken and
    // WorldBound is read.
    panel.LayoutNow();
    QImage sliding = panel.grab().toImage();
    // Without the variable no file is written, but the checks still run.
    if (const char* dir = std::getenv("AO_GALLERY_DIR")) sliding.save(QString("%1/side_bar_sliding.png").arg(dir));
    EXPECT_FALSE(SideBar::HomeButton()->Enabled());
    EXPECT_LT(bar->ContainerButtons()->WorldBound().left(), -100);
    // Lets the change run on to 1120 ms in all before the bar is deleted.
    clock.Advance(800);
    // The bar goes first, while the buttons it may still show exist; the two sets follow.
    delete bar;
    for (auto* b : set) delete b;
    for (auto* b : other) delete b;
}

TEST_F(ShellGallery, TopBarStepsActiveDisabledAndEnabled) {
    panel.resize(1100, 420);
    auto* first = Row("Step bar: setup marked, only setup enabled (a new job)");
    // Gets no further calls, so this row shows the state after construction: setup marked and the
    // only step enabled.
    auto* fresh = Put(first, new AlignStepsContainer());
    auto* second = Row("Step bar: results marked, every step enabled");
    auto* full = Put(second, new AlignStepsContainer());
    // The arguments are filled, loading and selected, in that order. With a filled setup, no
    // loading and a selected result, all five steps open.
    full->UpdateSteps(true, false, true);
    full->SetActiveStep(AlignmentSteps::RESULTS);
    auto* third = Row("Step bar while a measurement loads: all disabled");
    auto* loading = Put(third, new AlignStepsContainer());
    loading->SetActiveStep(AlignmentSteps::MEASURE);
    // Loading wins over the other two flags, so every step is disabled although the setup is
    // filled and a result is selected. The mark set just before is independent of this.
    loading->UpdateSteps(true, true, true);
    const QImage img = Shoot("step_bar");
    EXPECT_TRUE(Near(At(img, fresh->SetupStep(), {6, 6}), BLUE)) << "the marked step is blue";
    EXPECT_TRUE(Near(At(img, full->ResultStep(), {6, 6}), BLUE));
    // Setup carries the mark after construction, so this shows that marking the results step took
    // it away.
    EXPECT_FALSE(Near(At(img, full->SetupStep(), {6, 6}), BLUE));
    // The two limits leave a gap between 130 and 200, so small differences in how the icons are
    // drawn don't tip either check.
    EXPECT_GT(Brightest(img, full->LiveStep()->Icon()), 200) << "an enabled step's icon is white";
    EXPECT_LT(Brightest(img, fresh->LiveStep()->Icon()), 130) << "a disabled step's icon is dimmed";
}

TEST_F(ShellGallery, TopBarWithASlotElementAndMonitors) {
    panel.resize(1280, 200);
    // The factory is static and is called when the bar builds its content, which happens some
    // frames after the bar joins the panel. It must be installed before that and may be put back
    // only once the clock has advanced.
    auto previous = TopBar::SetDeviceMonitorsFactory([] {
        auto* monitors = new Label("S  100 %   M  80 %");
        monitors->Style().SetColor(QColor("#ABABAB"));
        monitors->Style().SetFontSize(18);
        monitors->Style().SetMarginTop(Length::Px(24));
        return monitors;
    });
    auto* bar = new TopBar();
    panel.Add(bar);
    clock.Advance(50);
    TopBar::SetDeviceMonitorsFactory(std::move(previous));
    auto* slot = new FlatButton(new Label("Engineering"), {}, true, FlatButton::Color::Gray);
    slot->AddStyleSheet(StyleSheet::Load("FlatButton"));
    bar->SetLeftSlot(slot);
    bar->StepsContainer()->UpdateSteps(true, false, false);
    bar->StepsContainer()->SetActiveStep(AlignmentSteps::MEASURE);
    const QImage img = Shoot("top_bar");
    EXPECT_TRUE(Near(At(img, bar->StepsContainer()->MeasureStep(), {6, 6}), BLUE));
    EXPECT_TRUE(Near(At(img, slot, {10, 28}), QColor("#424242"))) << "the slot's element faded in";
    const QRectF steps = bar->StepsContainer()->WorldBound();
    // 120 + 1160 / 2 is 700, so the step bar's centre may lie anywhere from 580 to 820.
    EXPECT_NEAR(steps.center().x(), 120 + (1280 - 120) / 2.0, 120) << "the step bar stands in the middle";
}

TEST_F(ShellGallery, MarkupRowsOfTheSettings) {
    panel.resize(1400, 300);
    auto* row = Row("Length unit (inch chosen) and averaging (level 3)");
    // Both values are set before the rows are built, so the rows have to pick up the stored
    // settings by themselves.
    settings.SetUnitType(Models::Settings::Units::Inch);
    settings.SetVibrationFilterLevel(3);
    auto* units = Put(row, new UnitSetting());
    auto* averaging = Put(row, new MeasureAveragingSetting());
    const QImage img = Shoot("settings_rows");
    // The group's value is the index of the choice: 1 is inch, and Choices()[1] is the one that
    // gets the blue border.
    EXPECT_EQ(units->Group()->Value(), 1);
    EXPECT_TRUE(Near(At(img, units->Group()->Choices()[1], {1, 24}), BLUE)) << "the chosen unit's border";
    EXPECT_FALSE(Near(At(img, units->Group()->Choices()[0], {1, 24}), BLUE));
    EXPECT_EQ(averaging->Options()->Value(), 3u);
}

TEST_F(ShellGallery, SettingsModalOpenWithOneUnitConnected) {
    panel.resize(1280, 800);
    // Supplies a plain button in place of the installed one. The factory is static and would
    // outlast this test, so the previous one is kept and put back at the end.
    auto previous = SettingsModal::SetUserManualButtonFactory([](const QString&, bool, bool) {
        auto* b = new FlatButton(new Label("User manual"), {}, true, FlatButton::Color::Gray, "user-manual-button", "buttons/doc-icon");
        b->AddStyleSheet(StyleSheet::Load("FlatButton"));
        return b;
    });
    devices.AOM().SetAddress(std::string("C4:4F:33:7A:00:01"));
    devices.AOM().SetFormattedIDAndFirmware("ID 7731  v6.1.0");
    // Both units get an ID text but only this one is connected, so the dots of rows 0 and 1 must
    // differ.
    devices.AOM().SetIsConnected(true);
    devices.AOS().SetFormattedIDAndFirmware("ID 7730  v5.2.0");
    auto* modal = new SettingsModal([] {});
    panel.Add(modal);
    modal->FadeIn();
    const QImage img = Shoot("settings_modal");
    auto* connected = modal->Units()->MyDevices()->StatusOf(0);
    EXPECT_TRUE(Near(At(img, connected, {8, 8}), GREEN)) << "the connected unit's dot";
    EXPECT_FALSE(Near(At(img, modal->Units()->MyDevices()->StatusOf(1), {8, 8}), GREEN));
    EXPECT_FALSE(Near(At(img, modal->DevLogSetting()->SwitchControl(), {14, 24}), BLUE)) << "the switch is off";
    EXPECT_TRUE(modal->IsActive());
    // The setting is changed in the model, not by a press, while the modal is open. The same point
    // of the switch is then read again, so the pair of pictures shows that the modal follows the
    // model.
    settings.SetUseDevLog(true);
    const QImage on = Shoot("settings_modal_dev_log_on");
    EXPECT_TRUE(Near(At(on, modal->DevLogSetting()->SwitchControl(), {14, 24}), BLUE)) << "the switch is on";
    settings.SetUseDevLog(false);
    SettingsModal::SetUserManualButtonFactory(std::move(previous));
}

TEST_F(ShellGallery, ConnectionModalConnectingAndFailed) {
    panel.resize(1600, 640);
    // The root is static, so it is cleared here and again at the end; the modals are given their
    // parents through FadeIn instead.
    ConnectionModal::AddRoot(nullptr);
    auto* row = Row("Connection lost: connecting (Retry disabled, no report yet)");
    row->Style().SetHeight(Length::Px(560));
    // Each a little wider than the modal's panel.
    auto* left = Put(row, new Element());
    // Two boxes of 760 take 1520 of the panel's 1600 pixels, so both modals fit side by side.
    left->Style().SetWidth(Length::Px(760));
    left->Style().SetHeight(Length::Px(560));
    auto* right = Put(row, new Element());
    right->Style().SetWidth(Length::Px(760));
    right->Style().SetHeight(Length::Px(560));
    auto* connecting = new ConnectionModal();
    // Shown before any result exists. The result is added only afterwards and the second modal is
    // built after that, so one picture holds the report button in both states. Moving AddResult up
    // would break the last check.
    connecting->FadeIn(left);
    settings.SetLastAlignmentDate(1700000000);
    ResultMeasurement r;
    r.Id = "g";
    results.AddResult(r);
    auto* failed = new ConnectionModal();
    // The stage is set before the fade, so this modal appears as failed from the start.
    failed->SetStage(ConnectionModal::Stage::Failed, false);
    failed->FadeIn(right);
    const QImage img = Shoot("connection_modal");
    EXPECT_TRUE(Near(At(img, failed->RetryButton(), {8, 28}), GREEN)) << "Retry enabled once failed";
    EXPECT_FALSE(Near(At(img, connecting->RetryButton(), {8, 28}), GREEN)) << "Retry disabled while connecting";
    EXPECT_TRUE(Near(At(img, failed->ReportButton(), {8, 28}), BLUE));
    EXPECT_FALSE(Near(At(img, connecting->ReportButton(), {8, 28}), BLUE)) << "no report without a result";
    ConnectionModal::AddRoot(nullptr);
}

TEST_F(ShellGallery, DeveloperOverlayOverTheScreen) {
    panel.resize(1100, 400);
    auto* row = Row("A button under the overlay");
    Put(row, new FlatButton(new Label("Measure"), {}, true, FlatButton::Color::Blue))->AddStyleSheet(StyleSheet::Load("FlatButton"));
    auto* log = new DevLog();
    panel.Add(log);
    // Each handle is a pair whose first part is a function that writes the text of one overlay
    // line.
    log->Handles()[0].first("Done | LaserOn");
    log->Handles()[1].first("acc 1200 us, level 180");
    log->Handles()[2].first("Done");
    const QImage img = Shoot("dev_log");
    auto* line = log->Content()->ChildAt(1);
    // Reads 4 pixels from the right edge, past the end of the short text, to hit the line's
    // background and not a letter.
    EXPECT_TRUE(Near(At(img, line, {line->width() - 4, 4}), QColor(255, 255, 255))) << "white line background";
}

}  // namespace
