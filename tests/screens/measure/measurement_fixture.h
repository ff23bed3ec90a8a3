/*
 * Builds one alignment scene per test and offers the steps a user would take in it. SetUp starts
 * the models, loads the scene through a registered builder that fills the raw pointers, and ends
 * in the setup screen with the device loop running. Tests then call Enter, turn the units with
 * TurnTo, and measure with MeasureHere or with Press followed by Settle. Time is the fake clock's,
 * so nothing on screen moves on unless a helper or the test runs it. TearDown stops the loop
 * before it destroys the scene.
 */
#pragma once
// The alignment scene as far as the measurement screen needs it, over the emulated units (or the
// simulated units of demo mode): one UI document holding the overlay and the screen content, the
// screen manager, a setup and a results screen to navigate to, and the real measurement models.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "alignment/models/results_measurement.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "screens/measure/measurement_screen.h"
#include "screens/flow/screen_manager.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/kit_markup.h"
#include "ui/kit/modal_confirm.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/rings_markup.h"

namespace measure_test {

// A screen that only counts its visits.
class PlainScreen : public BasicAlignment::Screen {
public:
    PlainScreen(BasicAlignment::ScreenManager* ctx, AlignmentSteps step) : Screen(ctx, step) {}
    platform::Task<void> EnterState() override {
        // Counted before the base class is awaited, so a visit shows up as soon as entering
        // begins, not when it has finished.
        ++Entries;
        co_await Screen::EnterState();
    }
    void ExitState() override {}
    int Entries = 0;
};

class MeasureFixture : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        ui_test::InstallEnglishTexts();
        RegisterKitMarkup();
        RegisterRingsMarkup();
        LinkBoth();
        validator.Initialize();
        results.Initialize();
        measurement.Initialize();
        scenes = std::make_unique<platform::scene::SceneManager>();
        // Only registered here; the body runs inside LoadSceneNow below, and the lines after that
        // call already use the pointers it sets.
        scenes->Register("alignment", [this](platform::scene::Scene& scene) {
            auto& ui = scene.CreateObject("UI");
            document = &ui.AddComponent<platform::ui::UIDocument>(0, QString(MeasuringInformationUI::TEMPLATE_PATH));
            auto* content = new platform::ui::Element();
            content->SetName(BasicAlignment::ScreenManager::SCREEN_CONTENT_NAME);
            content->Style().SetPosition(platform::ui::Position::Absolute);
            // The content is pinned to all four edges with 120 px left free for the side bar: in
            // the 1280 px wide panel it is 1160 px wide.
            content->Style().SetLeft(platform::ui::Length::Px(120));
            content->Style().SetTop(platform::ui::Length::Px(0));
            content->Style().SetRight(platform::ui::Length::Px(0));
            content->Style().SetBottom(platform::ui::Length::Px(0));
            document->RootVisualElement()->Add(content);
            sideBar = new SideBar();
            sideBar->Initialize([] {}, [] {});
            document->RootVisualElement()->Add(sideBar);
            auto& overlayObject = scene.CreateObject("MeasuringInformation", false);
            overlay = &overlayObject.AddComponent<MeasuringInformationView>(document);
            manager = &scene.CreateObject("ScreenManager").AddComponent<BasicAlignment::ScreenManager>(document);
            setupScreen = &scene.CreateObject("Setup").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            resultsScreen = &scene.CreateObject("Results").AddComponent<PlainScreen>(manager, AlignmentSteps::RESULTS);
            screen = &scene.CreateObject("Measurement").AddComponent<BasicAlignment::MeasurementScreen>(manager);
            screen->SetSetupScreen(setupScreen);
            screen->SetResultsScreen(resultsScreen);
            manager->SideBarChanged().Subscribe([this](const std::vector<ActionButton*>& b) { sideBar->ChangeMenu(b); });
            manager->SetInitialState(setupScreen);
            manager->SetSetupScreen(setupScreen);
        });
        scenes->LoadSceneNow("alignment");
        panel()->resize(1280, 800);
        panel()->Style().SetBackgroundColor(QColor("#121212"));  // the 3D view's place
        panel()->show();
        manager->EnterInitialState();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a loop
        // that is not polling.
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 5000));
        clock.Advance(1300);
    }

    void TearDown() override {
        measurement.SetMethod(MeasurementMethodType::Oclock);
        clock.Advance(100);
        StopLoop();
        scenes.reset();
        // Objects handed to deleteLater wait for an event loop that does not run between tests;
        // this deletes them now, before the next test builds its scene.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    platform::ui::Panel* panel() const { return document->RootVisualElement(); }
    BasicAlignment::MeasurementUI* Controls() const { return screen->MeasurementUIScreen(); }

    // Into the measurement screen through the screen manager, until the controls are live.
    void Enter() {
        platform::Forget(manager->SwitchState(screen), "switch");
        // IsBound is asked first, so the controls are touched only once the screen has them. A
        // failed ASSERT in this or another helper ends the helper alone; the calling test goes on.
        ASSERT_TRUE(clock.RunUntilTrue([this] { return screen->IsBound() && Controls()->IsActive(); }, 5000));
        clock.Advance(1300);  // the switch lock and the overlay's appearance
    }

    void Click(platform::ui::Element* e) {
        ASSERT_NE(e, nullptr);
        // The click lands at the centre of the element's own rectangle, which is up to date only
        // after a layout.
        panel()->LayoutNow();
        QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
    }
    void Press(ActionButton* b) { Click(b->InnerButton()); }

    // The open confirmation dialog, answered.
    void Answer(bool confirm) {
        clock.Advance(100);
        auto* dialog = panel()->Q<ModalConfirm>();
        ASSERT_NE(dialog, nullptr) << "no dialog";
        // Confirm is found by its style class, while the refusing button is simply the last
        // FlatButton in the dialog, so the order of the buttons matters here.
        if (confirm) Click(dialog->Content()->Q<FlatButton>({}, ModalConfirm::StyleButtonConfirm));
        else Click(dialog->Content()->QueryAll<FlatButton>().back());
        clock.Advance(500);
        // Removes the closed dialog for real; otherwise the next search for a ModalConfirm could
        // still find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Both emulated units at the angle, with a laser line whose offset follows the rotation.
    void TurnTo(double degrees) {
        const double rad = degrees * std::numbers::pi / 180.0;
        aomUnit.State.AngleDeg = degrees;
        aosUnit.State.AngleDeg = degrees;
        // One cosine wave per turn plus a constant, different for each unit. At 0 degrees M reads
        // 0.4 * cos(-0.3) + 0.1, about 0.48 mm, and S about -0.23 mm; at 90 degrees they read
        // about 0.22 and 0.05.
        aomUnit.State.LaserMm = 0.4 * std::cos(rad - 0.3) + 0.1;
        aosUnit.State.LaserMm = -0.2 * std::cos(rad + 0.5) - 0.05;
        // The simulated units get the same angle as the emulated ones, so a test turns the heads
        // alike with or without demo mode.
        mocks.SetRotations(static_cast<float>(degrees));
        AOM().SetAngle(static_cast<float>(degrees));
        AOS().SetAngle(static_cast<float>(degrees));
        // The units' angles as the measure query reads them, once they have turned there.
        auto near = [degrees](double angle) { return std::abs(std::remainder(angle - degrees, 360.0)) < 0.5; };
        // The remainder compares angles around the circle: a reading of 359.8 for a target of 0
        // differs by -0.2 and counts as there, where plain subtraction would give 359.8.
        ASSERT_TRUE(clock.RunUntilTrue([&] { return near(AOM().Angle()) && near(AOS().Angle()); }, 5000)) << degrees;
        clock.Advance(200);
    }

    // Runs frames until the measurement's action ends; a calculation is given real time.
    void Settle() {
        const auto task = measurement.CurrentAction();
        for (int64_t ms = 0; !task.IsCompleted() && ms < 300000; ms += platform::FakeClock::FRAME_MS) {
            // Fake time cannot hurry a calculation, so each pass waits up to 10 real seconds for
            // its posted result. That wait does not count towards the 300000 ms limit, which adds
            // up frames only.
            if (measurement.IsCalculating()) clock.Loop().WaitForPosted(std::chrono::milliseconds(10000));
            clock.RunFrames(1);
        }
        ASSERT_TRUE(task.IsCompleted());
        clock.Advance(700);
    }
    void MeasureHere() {
        // Settle reads the current action right after the click, with no frame in between.
        Press(Controls()->MeasureButton());
        Settle();
    }

    // The whole document as shown; saved to $AO_GALLERY_DIR when set.
    QImage Picture(const QString& name) {
        panel()->LayoutNow();
        QImage img = panel()->grab().toImage();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            // The picture "measure_history_table" becomes measure_history_table.png in that
            // directory, which is created if needed.
            QDir().mkpath(dir);
            img.save(QString("%1/%2.png").arg(dir, name));
        }
        return img;
    }

    static bool Displayed(platform::ui::Element* e) {
        // One hidden ancestor is enough to hide the element. A null element skips the loop and
        // counts as displayed, so callers check for null themselves.
        for (; e; e = e->Parent())
            if (e->Resolved().GetDisplay() == platform::ui::Display::None) return false;
        return true;
    }

    // No result list yet counts as zero results.
    size_t Filed() const { return results.PrimaryResults() ? results.PrimaryResults()->size() : 0; }

    DevicesRotationValidator validator;
    ResultsMeasurement results;
    Models::Measurement measurement;
    std::unique_ptr<platform::scene::SceneManager> scenes;
    // This and the pointers below belong to the scene and dangle once TearDown has reset it.
    platform::ui::UIDocument* document = nullptr;
    MeasuringInformationView* overlay = nullptr;
    SideBar* sideBar = nullptr;
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* setupScreen = nullptr;
    PlainScreen* resultsScreen = nullptr;
    BasicAlignment::MeasurementScreen* screen = nullptr;
};

}  // namespace measure_test
