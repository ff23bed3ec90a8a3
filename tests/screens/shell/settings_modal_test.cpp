// The settings modal over the real settings and unit models: opening and closing on the frame
// clock, what closes it, the developer overlay it manages, the units list, and its rows.
#include <gtest/gtest.h>

#include <memory>

#include "alignment/models/settings.h"
#include "core/storage/scoped_data_folder.h"
#include "device/units/devices.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "screens/shell/bluetooth_setting.h"
#include "ui/kit/counter.h"
#include "screens/shell/dev_log.h"
#include "screens/shell/settings_modal_controller.h"
#include "screens/shell/settings_rows.h"

using namespace platform::ui;
using ui_test::Text;

namespace {

struct SettingsFixture : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1280, 800);
        ui_test::InstallEnglishTexts();
        settings.Initialize();
        devices.Initialize();
        previousFactory = SettingsModal::SetUserManualButtonFactory([this](const QString& cls, bool flat, bool right) {
            manualArgs = {cls, flat, right};
            auto* b = new Button({}, "Manual");
            b->AddToClassList("user-manual-button");
            return b;
        });
        controller = std::make_unique<SettingsModalController>(&panel);
        controller->Initialize();
    }
    void TearDown() override {
        // The controller and its modal go first, while the models and the panel they use are still
        // alive. The factory captures the fixture and must not remain installed after it.
        controller.reset();
        SettingsModal::SetUserManualButtonFactory(std::move(previousFactory));
    }
    SettingsModal* Modal() { return controller->Modal(); }
    void Open() {
        controller->OpenSettings();
        // 100 ms is enough for the 15 + 50 ms that opening takes.
        clock.Advance(100);
        ASSERT_TRUE(Modal()->IsActive());
    }
    const Internationalization::Localization& Texts() { return Internationalization::I18n::Current(); }

    Libraries::ScopedDataFolder folder;
    Models::Settings settings;
    ::Devices devices;
    std::unique_ptr<SettingsModalController> controller;
    SettingsModal::UserManualButtonFactory previousFactory;
    struct {
        QString cls;
        bool flat = false;
        bool right = false;
    } manualArgs;
};

// Time moves in steps of 16 ms here, so the limits are bracketed: inactive at 48 ms and active at
// 80 for the 65 ms of opening, still in the panel at 560 ms and gone at 576 for the 570 ms of
// closing.
TEST_F(SettingsFixture, OpensAfter15PlusFiftyMsAndLeavesTheTree570MsAfterClosing) {
    EXPECT_EQ(Modal()->Parent(), nullptr) << "built at start-up, not shown";
    controller->OpenSettings();
    EXPECT_EQ(Modal()->Parent(), &panel);
    // The last child is drawn on top, so the modal covers what was in the panel before.
    EXPECT_EQ(panel.HierarchyChildren().back(), Modal());
    clock.Advance(48);
    EXPECT_FALSE(Modal()->IsActive());
    clock.Advance(32);
    EXPECT_TRUE(Modal()->IsActive());

    controller->CloseSettings();
    EXPECT_FALSE(Modal()->IsActive());
    clock.Advance(560);
    EXPECT_EQ(Modal()->Parent(), &panel) << "still fading";
    clock.Advance(16);
    EXPECT_EQ(Modal()->Parent(), nullptr);
}

// A toggle that comes while another one runs returns an already completed task and is not queued.
TEST_F(SettingsFixture, ASecondToggleWhileOneRunsDoesNothing) {
    auto first = controller->ToggleSettings();
    auto second = controller->ToggleSettings();
    EXPECT_TRUE(second.IsCompleted());
    clock.Advance(100);
    EXPECT_TRUE(Modal()->IsActive());
    auto close = controller->ToggleSettings();
    clock.Advance(300);
    auto ignored = controller->ToggleSettings();  // within 570 ms of the close
    EXPECT_TRUE(ignored.IsCompleted());
    // 300 + 400 = 700 ms after the close began. Had the ignored call been queued or had it
    // reopened the modal, it would be in the panel again by now.
    clock.Advance(400);
    EXPECT_TRUE(close.IsCompleted());
    EXPECT_EQ(Modal()->Parent(), nullptr) << "the ignored call did not open it again";
}

TEST_F(SettingsFixture, OnlyTheBackdropOrThePanelItselfCloseAndOnlyOnceActive) {
    struct Case {
        const char* name;
        // A function instead of a pointer, so the element is looked up after the modal has been
        // opened.
        std::function<Element*(SettingsModal*)> target;
        bool closes;
    };
    const Case cases[] = {
        {"backdrop", [](SettingsModal* m) { return static_cast<Element*>(m); }, true},
        {"panel", [](SettingsModal* m) { return m->Panel(); }, true},
        {"right block", [](SettingsModal* m) { return m->RightBlock(); }, false},
        {"units row", [](SettingsModal* m) { return m->Units()->MyDevices()->List()->ChildAt(0); }, false},
        {"vibration plus", [](SettingsModal* m) { return static_cast<Element*>(m->VibrationCounter()->Increment()); }, false},
    };
    for (const auto& c : cases) {
        Open();
        Element* target = c.target(Modal());
        // The backdrop is hit near its corner, away from the panel. (-1, -1) leaves the position
        // to Click for the inner controls.
        QPoint at = target == Modal() ? QPoint(4, 4) : QPoint(-1, -1);
        if (target == Modal()->Panel()) at = QPoint(16, 16);  // inside the padding, outside the blocks
        Click(target, at);
        clock.Advance(600);
        // 600 ms is longer than the 570 ms of closing, so a modal still in the panel was not
        // closed by the click.
        EXPECT_EQ(Modal()->Parent() == nullptr, c.closes) << c.name;
        if (Modal()->Parent()) {
            // Cases that must not close the modal leave it open; it is closed here so that the
            // next Open starts from the same state.
            controller->CloseSettings();
            clock.Advance(600);
        }
    }
    // Pressed before the active class is set: nothing.
    controller->OpenSettings();
    // 32 ms is less than the 65 ms of opening: the modal is in the panel but not active. The press
    // must neither close it nor stop the opening, which is complete after the next 100 ms.
    clock.Advance(32);
    Click(Modal(), QPoint(4, 4));
    clock.Advance(100);
    EXPECT_TRUE(Modal()->IsActive());
}

TEST_F(SettingsFixture, TheDeveloperSwitchShowsTheSameOverlayUntilItIsTurnedOff) {
    Open();
    // The overlay does not exist until the developer switch is first turned on.
    EXPECT_EQ(Modal()->DevLogOverlay(), nullptr);
    Click(Modal()->DevLogSetting()->SwitchControl());
    EXPECT_TRUE(settings.UseDevLog());
    DevLog* overlay = Modal()->DevLogOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Parent(), &panel);
    EXPECT_EQ(panel.HierarchyChildren().back(), overlay) << "over the open modal";
    // A mark in the overlay's text, read back at the end to show that the same lines survive being
    // hidden.
    overlay->Handles()[0].first("kept");

    controller->CloseSettings();
    clock.Advance(600);
    EXPECT_EQ(overlay->Parent(), &panel) << "closing the modal leaves the overlay";

    // Changed in the model, not by a click: the overlay leaves the panel without being deleted,
    // and the switch follows.
    settings.SetUseDevLog(false);
    EXPECT_EQ(overlay->Parent(), nullptr);
    EXPECT_FALSE(Modal()->DevLogSetting()->SwitchControl()->Value()) << "the switch follows the model";

    settings.SetUseDevLog(true);
    EXPECT_EQ(Modal()->DevLogOverlay(), overlay);
    EXPECT_EQ(overlay->Parent(), &panel);
    // Child 1 is the AOS status line, the one that handle 0 wrote.
    auto* line = static_cast<Label*>(overlay->Content()->ChildAt(1));
    EXPECT_EQ(line->Text(), "<b>Status</b> kept");
}

TEST_F(SettingsFixture, TheUnitsListFollowsTheConnectionOfEachUnit) {
    Open();
    DeviceList* list = Modal()->Units()->MyDevices();
    EXPECT_EQ(list->Caption()->Text(), Text(Texts().settings.bluetooth.MyDevicesLbl));
    ASSERT_EQ(list->List()->ChildCount(), 2);
    // AOM comes first here, so index 0 below is AOM and index 1 is AOS, the reverse of the
    // developer overlay.
    EXPECT_EQ(static_cast<Label*>(list->List()->ChildAt(0)->ChildAt(0))->Text(), "AOM");
    EXPECT_EQ(static_cast<Label*>(list->List()->ChildAt(1)->ChildAt(0))->Text(), "AOS");
    const QString disconnected = Text(Texts().settings.bluetooth.StatusDisconnected);
    EXPECT_EQ(list->StatusOf(0)->Text(), disconnected);

    devices.AOM().SetFormattedIDAndFirmware("ID 7731 v6.1.0");
    devices.AOM().SetIsConnected(true);
    // Once connected, the status has no text and is told by its class alone; the unit's id stands
    // in the second child of the row.
    Label* status = list->StatusOf(0);
    EXPECT_TRUE(status->ClassListContains(DeviceList::StyleDeviceStatusConnected));
    EXPECT_EQ(status->Text(), "");
    EXPECT_EQ(static_cast<Label*>(list->List()->ChildAt(0)->ChildAt(1))->Text(), "ID 7731 v6.1.0");
    // The other unit's row must not change with it.
    EXPECT_EQ(list->StatusOf(1)->Text(), disconnected);

    devices.AOM().SetIsConnected(false);
    // The label is asked for again after the change, so the check holds whether the row was
    // updated or rebuilt.
    EXPECT_FALSE(list->StatusOf(0)->ClassListContains(DeviceList::StyleDeviceStatusConnected));
    EXPECT_EQ(list->StatusOf(0)->Text(), disconnected);
}

TEST_F(SettingsFixture, RowsWriteTheModelAndShowWhatItHeldWhenBuilt) {
    EXPECT_EQ(Modal()->VibrationCounter()->Value(), static_cast<int>(settings.VibrationFilterLevel()));
    Open();
    const int before = Modal()->VibrationCounter()->Value();
    Click(Modal()->VibrationCounter()->Increment());
    EXPECT_EQ(settings.VibrationFilterLevel(), static_cast<uint32_t>(before + 1));
    // The counter writes to the model but does not listen to it: after this change it keeps its
    // own number until it is built again.
    settings.SetVibrationFilterLevel(9);
    EXPECT_EQ(Modal()->VibrationCounter()->Value(), before + 1) << "not refreshed from elsewhere";

    EXPECT_TRUE(Modal()->Version()->Line()->Text().startsWith(Text(Texts().settings.SoftwareVersionLbl)));
    EXPECT_TRUE(Modal()->Version()->Line()->Text().contains("#FFFFFF"));

    // The manual button stands after the units list, built in its right-aligned form.
    ASSERT_NE(Modal()->UserManualButton(), nullptr);
    EXPECT_EQ(Modal()->UserManualButton()->Parent(), Modal()->Units()->Parent());
    EXPECT_EQ(Modal()->UserManualButton()->Parent()->HierarchyChildren().back(), Modal()->UserManualButton());
    EXPECT_TRUE(manualArgs.cls.isEmpty());
    // Both flags start as false in the fixture, so true here also proves that the installed
    // factory was called.
    EXPECT_TRUE(manualArgs.flat);
    EXPECT_TRUE(manualArgs.right);
}

TEST_F(SettingsFixture, MarkupRowsForUnitsAndAveragingAreTwoWay) {
    // Both rows are built without arguments and outside the modal, yet they follow the fixture's
    // settings model.
    UnitSetting units;
    MeasureAveragingSetting averaging;
    using Units = Models::Settings::Units;
    settings.SetUnitType(Units::Inch);
    // Choice 0 is Mm and choice 1 is Inch. The model moves the group first, then a click on choice
    // 0 moves the model back.
    EXPECT_EQ(units.Group()->Value(), 1);
    Click(units.Group()->Choices()[0]);
    EXPECT_EQ(settings.UnitType(), Units::Mm);

    settings.SetVibrationFilterLevel(3);
    EXPECT_EQ(averaging.Options()->Value(), 3u);
}

TEST_F(SettingsFixture, ARowGoneBeforeTheModelLeavesNoReactionBehind) {
    int reads = 0;
    // The reaction is tied to the lifetime of the model, which outlasts the row, so deleting the
    // row has to end it as well. The counter in the getter shows whether it still runs.
    auto* row = new ToggleSetting(
        "x", settings.Lifetime(),
        [this, &reads] {
            ++reads;
            return settings.UseDevLog();
        },
        [this](bool v) { settings.SetUseDevLog(v); });
    settings.SetUseDevLog(true);
    EXPECT_EQ(reads, 3) << "the switch's initial value, the reaction's first run, the change";
    delete row;
    settings.SetUseDevLog(false);
    EXPECT_EQ(reads, 3) << "the reaction would write into the deleted switch";
}

}  // namespace
