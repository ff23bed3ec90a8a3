/*
 * Builds a small application around the setup screens so that tests can walk through them without
 * the real stand or real time. SetUp installs the texts and the recording stand, loads a scene
 * whose builder creates and links the screens, then adds the port and the keypad and enters the
 * home screen. Screens act on the models and the stand; tests read the outcome from the models,
 * the manager and the recorded fields. The clock, the command loop, the units and the measurement
 * setup come from the base fixture. Derived fixtures add screens through AddToScene, which runs
 * inside the builder.
 */
#pragma once
// The setup screens in a scene of their own with the screen manager, the job models in a fresh
// data folder, the command loop, the keypad over the screens' port and a recording 3D stand, all
// on the fake clock.
#include <gtest/gtest.h>

#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "tests/device/units/facade/units_fixture.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/coupling_screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/setup/setup_screens_port.h"
#include "screens/setup/setup_stand.h"
#include "ui/kit/action_button.h"
#include "screens/setup/num_pad_controller.h"

namespace setup_screens_test {

// Records what the screens ask of the stand; its dimension fields are the model's fields.
class RecordingStand : public SetupStand {
public:
    bool Feet = true;
    bool LabelsShown = false;
    std::map<DimensionsFields, std::string> Texts;
    std::vector<DimensionsFields> Highlighted;
    std::optional<DimensionsFields> Active;
    std::vector<CameraType> Cameras;
    std::string Rpm, Coupling;

    bool FeetAvailable() const override { return Feet; }
    // Passed on to the model instead of being recorded, so pressing the switch has its real effect
    // on readiness.
    void ToggleCustomizationBaseBound(bool value) override {
        MeasurementSetup::Instance()->ToggleCustomizationBaseBound(value);
    }
    void ShowUI() override { LabelsShown = true; }
    void HideUI() override { LabelsShown = false; }
    // The two first-to-mid fields are reported as absent, which lets tests meet a field that the
    // stand cannot show.
    bool HasDimensionField(DimensionsFields field) const override {
        return field != DimensionsFields::FirstToMidM && field != DimensionsFields::FirstToMidS;
    }
    // Switching a field off clears Active only if that field still holds it. Turning B on and then
    // A off therefore leaves B active. Highlighted is a history and keeps its entries.
    void SetFieldActive(DimensionsFields field, bool active) override {
        if (active) {
            Highlighted.push_back(field);
            Active = field;
        } else if (Active == field) {
            Active.reset();
        }
    }
    void SetFieldText(DimensionsFields field, const std::string& text) override { Texts[field] = text; }
    std::optional<std::string> FieldText(DimensionsFields field) const override {
        // A field that was never written reads "0", so the result here is never empty, not even
        // for the fields that HasDimensionField denies.
        auto it = Texts.find(field);
        return it == Texts.end() ? std::optional<std::string>("0") : std::optional<std::string>(it->second);
    }
    void SetRpmText(const std::string& text) override { Rpm = text; }
    void SetCouplingText(const std::string& text) override { Coupling = text; }
    void SetActiveCamera(CameraType camera, bool) override { Cameras.push_back(camera); }
    void RotateByControls() override {}
};

// A screen that only counts its visits: the measurement, soft-foot and tolerances targets.
class PlainScreen : public BasicAlignment::Screen {
public:
    explicit PlainScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}
    platform::Task<void> EnterState() override {
        // Counted before the base entry is awaited, so the visit shows even while that entry is
        // still suspended.
        ++Entries;
        co_await Screen::EnterState();
    }
    void ExitState() override {}
    int Entries = 0;
};

// The raw pointers are set by the scene builder and refer to objects created in the scene, so they
// are good only while that scene is loaded. The scene manager is declared after the stand and the
// view settings, which therefore outlive it on destruction.
struct SetupScreensFixture : UnitsTest::UnitsFixture {
    Models::Tolerances tolerances;
    ViewSettings viewSettings;
    RecordingStand stand;
    SetupStand* previousStand = nullptr;
    platform::scene::SceneManager scenes;
    platform::ui::UIDocument* document = nullptr;
    platform::ui::Element* content = nullptr;
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* home = nullptr;
    BasicAlignment::SetupScreen* setupScreen = nullptr;
    BasicAlignment::DimensionsScreen* dimensions = nullptr;
    RpmScreen* rpm = nullptr;
    CouplingScreen* coupling = nullptr;
    PlainScreen* tolerancesScreen = nullptr;
    PlainScreen* softFoot = nullptr;
    PlainScreen* measurement = nullptr;
    std::unique_ptr<SetupScreensPort> port;
    // Declared after the port it is given, so it is destroyed before the port.
    std::unique_ptr<NumPadController> pad;
    platform::Task<void> loopTask;

    // Texts the screens show; every locale has them.
    static void InstallTexts() {
        Internationalization::I18n::Install({[] { return std::string("English"); },
                                             [](const std::string&) { return std::optional<std::string>("{}"); }, {}});
        auto& t = Internationalization::I18n::Current();
        t.setup.sideBarSetup.DimensionsBtn = "Dimensions";
        t.setup.sideBarSetup.SoftFootBtn = "Soft foot";
        t.setup.sideBarSetup.MeasureBtn = "Measure";
        t.setup.sideBarSetup.TurnAroundBtn = "Turn around";
        t.setup.sideBarSetup.TolerancesBtn = "Tolerances";
        t.setup.sideBarSetup.CouplingBtn = "Coupling";
        t.setup.RpmNotPositiveMsg = "The speed must be above 0 rpm.";
        t.common.sideBarCommon.BackBtn = "Back";
        t.common.BackBtn = "Back";
        t.common.ContinueBtn = "Continue";
        t.common.CancelBtn = "Cancel";
        t.settings.units.Mm = "mm";
        t.settings.units.Mils = "mils";
        t.coupling.MetricFissureStandart = "mm/100 mm";
        t.coupling.ImperialFissureStandart = "mils/1 in";
        t.coupling.MetricFissureCustom = "mm/";
        t.coupling.ImperialFissureCustom = "mils/";
        t.tolerances.GostTab = "GOST";
        t.tolerances.StandardTab = "Standard";
        t.tolerances.GostName = "GOST";
        t.tolerances.AccuracyLbl = "Accuracy";
        t.tolerances.DeleteToleranceModalMsg = "Delete this tolerance?";
        t.tolerances.addToleranceDialog.OffsetLbl = "Offset";
        t.tolerances.addToleranceDialog.FissureLbl = "Angularity";
        t.common.DeleteBtn = "Delete";
        t.Rpm = "rpm";
    }

    void SetUp() override {
        InstallTexts();
        // The recording stand must be in place before the scene is built and the first screen
        // entered. The one it displaces is kept for TearDown.
        previousStand = SetupStand::Install(&stand);
        tolerances.Initialize();
        viewSettings.OnSceneLoaded({});
        // Registering runs nothing yet; LoadSceneNow calls the builder, once here and once more in
        // TearDown.
        scenes.Register("setup", [this](platform::scene::Scene& scene) {
            document = &scene.CreateObject("UI").AddComponent<platform::ui::UIDocument>();
            content = new platform::ui::Element();
            // The content element gets the name that ScreenManager defines and is in the document
            // before the manager is created on it.
            content->SetName(BasicAlignment::ScreenManager::SCREEN_CONTENT_NAME);
            content->Style().SetFlexGrow(1);
            document->RootVisualElement()->Add(content);
            manager = &scene.CreateObject("ScreenManager").AddComponent<BasicAlignment::ScreenManager>(document);
            home = &scene.CreateObject("Home").AddComponent<PlainScreen>(manager);
            setupScreen = &scene.CreateObject("Setup").AddComponent<BasicAlignment::SetupScreen>(manager);
            dimensions = &scene.CreateObject("Dimensions").AddComponent<BasicAlignment::DimensionsScreen>(manager);
            rpm = &scene.CreateObject("Rpm").AddComponent<RpmScreen>(manager);
            coupling = &scene.CreateObject("Coupling").AddComponent<CouplingScreen>(manager);
            tolerancesScreen = &scene.CreateObject("Tolerances").AddComponent<PlainScreen>(manager);
            softFoot = &scene.CreateObject("SoftFoot").AddComponent<PlainScreen>(manager);
            measurement = &scene.CreateObject("Measurement").AddComponent<PlainScreen>(manager);
            // Links are set once all the screens exist because they point at each other:
            // dimensions leads to the speed screen, and the speed screen back to dimensions.
            setupScreen->SetDimensionsScreen(dimensions);
            setupScreen->SetSoftFootScreen(softFoot);
            setupScreen->SetMeasurementScreen(measurement);
            dimensions->SetRpmState(rpm);
            dimensions->SetCouplingState(coupling);
            dimensions->SetTolerancesState(tolerancesScreen);
            rpm->SetTolerancesState(tolerancesScreen);
            rpm->SetDimensionsScreen(dimensions);
            coupling->SetDimensionsScreen(dimensions);
            manager->SetInitialState(home);
            manager->SetSetupScreen(setupScreen);
            // Called last, so an override can already use manager, setupScreen and the other
            // pointers.
            AddToScene(scene);
        });
        scenes.LoadSceneNow("setup");
        document->RootVisualElement()->resize(1280, 800);
        document->RootVisualElement()->show();
        // The port takes pointers that the builder has just assigned, so it cannot be made before
        // the scene is loaded.
        port = std::make_unique<SetupScreensPort>(manager, EntryScreens{dimensions, rpm, coupling});
        pad = std::make_unique<NumPadController>(port.get(), content);
        pad->Initialize();
        manager->EnterInitialState();
        // The tests expect a running command loop; it gets up to 500 ms of fake time to start.
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 500));
    }

    void TearDown() override {
        // The keypad goes first because it was built on the content element of the scene about to
        // be replaced.
        pad.reset();
        // Loading the same name again replaces the used scene with a fresh one. The builder runs
        // again, including AddToScene, and reassigns the pointers.
        scenes.LoadSceneNow("setup");
        if (loop.IsRunning()) {
            auto stop = loop.Stop();
            // Stopping is asynchronous and needs the clock to move; the wait is limited to 2 s of
            // fake time.
            clock.RunUntil(stop, 2000);
        }
        // The stand is a member of this fixture, so it must not stay installed after the test.
        SetupStand::Install(previousStand);
    }

    // More screens of a test's own.
    virtual void AddToScene(platform::scene::Scene&) {}

    // Switches and lets the entry and the switch lock run out.
    void Go(BasicAlignment::Screen* screen) {
        // The switch task is not awaited; it makes progress as Settle advances the clock.
        platform::Forget(manager->SwitchState(screen), "switch");
        Settle();
        ASSERT_EQ(manager->CurrentState(), screen);
    }
    void Settle() { clock.Advance(BasicAlignment::ScreenManager::TRANSITION_LOCK_MS + 100); }

    void FillAll() {
        // Any value above 0 counts as filled, and 100 is used throughout. Setting the fields is
        // not enough: the call after the loop makes the model work out and store whether it is
        // complete.
        for (auto field : setup.Dimensions().GetAvailableFields()) setup.Dimensions().SetFieldValue(field, 100.0f);
        setup.CheckAndSaveFilled();
    }
    // Last field first: the distance between the units never drops below the coupling's.
    void ClearAll() {
        const auto fields = setup.Dimensions().GetAvailableFields();
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) setup.Dimensions().SetFieldValue(*it, 0.0f);
        setup.CheckAndSaveFilled();
    }
    void Type(const QString& keys) {
        for (QChar key : keys) pad->OnInputButtonPressed(QString(key));
    }
    // Enters a whole number as a user would. Confirm("250") makes five calls on the pad: cancel,
    // 2, 5, 0 and confirm. Cancel comes first so that the digits do not follow earlier input.
    void Confirm(const QString& number) {
        pad->OnCancelButtonPressed();
        Type(number);
        pad->OnConfirmedClicked();
    }
    void Click(platform::ui::Element* element) {
        // The layout is brought up to date first, since the centre is taken from the element's
        // current rectangle. The event then goes straight to the element, so this click succeeds
        // even if something covers it.
        document->RootVisualElement()->LayoutNow();
        QTest::mouseClick(element, Qt::LeftButton, {}, element->rect().center());
    }
    // A click on the window where the element is drawn, as a user gives it: whatever the
    // window's hit test finds there takes it.
    void ClickOnWindow(QWidget* widget) {
        document->RootVisualElement()->LayoutNow();
        QWidget* window = widget->window();
        // The point is converted to window coordinates because the event is sent to the native
        // window, not to the widget.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
    }
};

}  // namespace setup_screens_test
