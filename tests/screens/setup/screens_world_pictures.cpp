// The thermal-growth and soft-foot screens over the scene's own 3D stand on a real X server: the
// UI panel drawn over the rendered machine train, written to $AO_GALLERY_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure_live/soft_foot.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/plate_correction.h"
#include "screens/stand/stand_feet.h"
#include "screens/stand/stand_world.h"
#include "screens/setup/confirm_soft_foot.h"
#include "screens/setup/soft_foot_screen.h"
#include "screens/setup/soft_foot_stand.h"
#include "screens/setup/thermal_growth_screen.h"
#include "setup_screens_fixture.h"
#include "tests/platform/qt/run_qt.h"
#include "tests/support/qt_main/x_server_main.h"

using namespace setup_screens_test;
using Models::SoftFoot;
using ui_test::ProcessUntil;
using ui_test::RunQt;

namespace {

// Places the UI document in one window with the rendered stand, so that a screen grab shows both.
// The frame clock moves the animations and Qt's event loop does the drawing; a picture needs both
// to have run.
class ScreensOverTheStand : public SetupScreensFixture {
protected:
    QWidget window;
    Stand::StandWorld* world = nullptr;
    ThermalGrowthScreen* thermal = nullptr;
    SoftFootScreen* softFootScreen = nullptr;
    DevicesRotationValidator validator;
    SoftFoot model;
    // No stand shows the heads: the guard keeps its rule alone.
    ValidateTargetDevicesRotation guard;

    void AddToScene(platform::scene::Scene& scene) override {
        thermal = &scene.CreateObject("Thermal").AddComponent<ThermalGrowthScreen>(manager);
        thermal->SetDimensionsScreen(dimensions);
        // The screen receives the guard's address, so the guard is a member of the fixture and not
        // a local.
        softFootScreen = &scene.CreateObject("SoftFootScreen").AddComponent<SoftFootScreen>(manager, &guard);
        softFootScreen->SetSetupScreen(setupScreen);
        world = &Stand::StandWorld::AddTo(scene, &window);
    }
    void SetUp() override {
        // The window gets its size before the base set-up runs, since AddToScene places the stand
        // in it during that call.
        window.resize(1280, 800);
        // An opaque background would hide the 3D view behind the panel.
        window.setStyleSheet("background: transparent;");
        SetupScreensFixture::SetUp();
        // The scene's own stand serves the screens, not the recording one.
        SetupStand::Install(nullptr);
        SoftFootStand::Install(nullptr);
        validator.Initialize();
        model.Initialize();
        auto* root = document->RootVisualElement();
        // Setting a new parent hides a widget, so the root has to be shown again. It is raised
        // last to lie above the 3D view.
        root->setParent(&window);
        root->setGeometry(window.rect());
        window.show();
        root->show();
        root->raise();
        ASSERT_NE(world->View(), nullptr);
        // Names the cause on a machine without OpenGL, where the wait for a first frame below
        // could only run out.
        ASSERT_TRUE(world->View()->CanRender()) << "needs an X server with OpenGL";
        world->Heads()->EnableProHeads();
        ASSERT_TRUE(ProcessUntil([&] { return world->View()->FramesRendered() > 0; })) << "no frame rendered";
        // Gives every available distance the same value, so that none is left unfilled.
        for (auto field : setup.Dimensions().GetAvailableFields()) setup.Dimensions().SetFieldValue(field, 200.0f);
        Draw(500);
    }
    void TearDown() override {
        // The window is a member of this class and is destroyed before the base class. As a child
        // of the window the root would be deleted with it, so it is taken out first.
        document->RootVisualElement()->setParent(nullptr);
        SetupScreensFixture::TearDown();
    }
    // Moves the frame clock on while Qt draws what changed.
    void Draw(int ms) {
        // Steps of 16 ms stand for one frame each, so Draw(300) runs 19 rounds of a clock tick
        // followed by Qt's event processing.
        for (int t = 0; t < ms; t += 16) {
            clock.Tick();
            RunQt(2);
        }
    }
    QImage Shoot(const char* name) {
        // Layout comes first, so that the frames drawn next already have the final geometry.
        document->RootVisualElement()->LayoutNow();
        Draw(300);
        // The screen's pixels: the 3D view under the panel as the user sees it.
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        // Reads from the screen and not from the widget, so the window must be visible and
        // uncovered: whatever lies over it would be in the picture.
        QImage image = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), window.width(),
                                                                    window.height()).toImage();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            image.save(QString("%1/%2.png").arg(dir, name));
        }
        return image;
    }
    // Window coordinates match the picture's pixels, because the grab starts at the window's top
    // left corner.
    QPoint CentreOf(platform::ui::Element* e) { return e->mapTo(&window, e->rect().center()); }
    // Pixels of a colour family inside a rectangle of the picture.
    template <class Pred>
    static int Count(const QImage& image, QRect area, Pred pred) {
        int n = 0;
        // Takes every second pixel in both directions, about one in four, so the limits in the
        // tests count samples and not pixels. A box of 400 by 180 gives 200 times 90, or 18000
        // samples.
        for (int y = area.top(); y <= area.bottom(); y += 2) {
            for (int x = area.left(); x <= area.right(); x += 2) n += pred(image.pixelColor(x, y));
        }
        return n;
    }
    void MeasureFoot(int foot, double spread) {
        // As a tap on the foot's label does.
        // Nothing is drawn meanwhile: only the pictures need Qt to draw.
        model.SetActiveFoot(foot);
        // The reading holds at -14.0, moves by the spread and comes back, so its range equals the
        // spread: with 0.01 it goes to -13.99 and returns.
        clock.Advance(1500);
        aomUnit.State.LaserMm = -14.0 + spread;
        clock.Advance(1500);
        aomUnit.State.LaserMm = -14.0;
        clock.Advance(SoftFootScreen::CONFIRM_DELAY_MS);
        softFootScreen->Confirm()->ConfirmButton()->Clicked().Invoke();
        // Waits for the result and not for a fixed time, at most 1250 ticks. The feet are read
        // only once no foot is active, because the first half of the condition is tested first.
        for (int t = 0; t < 20000 && (model.ActiveFoot() || !(*model.Feet())[foot]); t += 16) clock.Tick();
        ASSERT_FALSE(model.ActiveFoot().has_value());
    }
};

// The frame of the active foot label over the dark plate.
bool IsLabelFrame(QColor c) {
    // Accepts a light blue such as (130, 135, 200). White and grey fail because their blue is not
    // above their red, and the accent colour fails because its red is just 83.
    return c.blue() > 170 && c.blue() - c.red() > 25 && c.red() > 120 && c.green() > 120 && std::abs(c.red() - c.green()) < 20;
}

bool IsAccent(QColor c) { return std::abs(c.red() - 0x53) < 20 && std::abs(c.green() - 0x55) < 20 && std::abs(c.blue() - 0xEE) < 20; }

TEST_F(ScreensOverTheStand, ThermalGrowthWithItsMachinePictures) {
    setup.ThermalGrowth().SetVerticalOffset(0.12);
    setup.ThermalGrowth().SetVerticalAngle(0.05);
    setup.ThermalGrowth().SetHorizontalOffset(-0.08);
    Go(thermal);
    // The machines move after the pictures' transition delay.
    Draw(3000);
    auto* panel = thermal->Panel();
    ASSERT_NE(panel, nullptr);
    // Both pictures are dereferenced in the loop below, so a missing one has to stop the test
    // here.
    ASSERT_NE(panel->Vertical().Stand, nullptr);
    ASSERT_NE(panel->Horizontal().Stand, nullptr);
    const QImage image = Shoot("thermal-growth-over-stand");
    // The active field is outlined in the accent colour.
    auto* active = panel->ActiveField();
    ASSERT_EQ(active, panel->Vertical().OffsetField);
    const QPoint edge = active->mapTo(&window, QPoint(active->width() / 2, 1));
    EXPECT_TRUE(IsAccent(image.pixelColor(edge))) << image.pixelColor(edge).name().toStdString();
    // The pictures are drawn: grey machine shapes inside each picture's box.
    for (const auto* section : {&panel->Vertical(), &panel->Horizontal()}) {
        auto* m = section->Stand->StandM();
        const QRect box(m->mapTo(&window, QPoint(0, 0)), m->size());
        // A picture that was never laid out would have next to no box and nothing to count.
        ASSERT_GT(box.width(), 20);
        // Counts mid greys: red from 65 to 191, with green and blue within 23 of it. The accent
        // colour fails, since its blue lies 155 above its red.
        const int grey = Count(image, box, [](QColor c) {
            return c.red() > 0x40 && c.red() < 0xC0 && std::abs(c.red() - c.blue()) < 24 && std::abs(c.red() - c.green()) < 24;
        });
        EXPECT_GT(grey, 100) << "the movable machine's picture";
    }
}

TEST_F(ScreensOverTheStand, SoftFootWhileAFootIsMeasuredAndWithThePlateAtTheEnd) {
    LinkBoth();
    // The resting value from which all four feet are measured.
    aomUnit.State.LaserMm = -14.0;
    Go(softFootScreen);
    Draw(2500);
    const QImage browsing = Shoot("soft-foot-over-stand");
    const QRect whole = browsing.rect();
    // With no foot picked the count must be 0, which shows that nothing else in the scene matches
    // the frame's colour. Otherwise the later count would prove nothing.
    EXPECT_EQ(Count(browsing, whole, IsLabelFrame), 0) << "no label carries its frame while none is picked";
    model.SetActiveFoot(1);
    clock.Advance(3000);
    // Foot 1 moves the spot by 0.1, while the others later move it by 0.01 to 0.03. That makes
    // foot 1 the one to receive the plate.
    aomUnit.State.LaserMm = -13.9;
    clock.Advance(SoftFootScreen::CONFIRM_DELAY_MS);
    Draw(300);
    const QImage measuring = Shoot("soft-foot-measuring-over-stand");
    {
        // The picked label, turned to its own camera, carries its frame where it stands on screen.
        auto& scene = world->Scene3d();
        auto* field = world->Stand()->Content().FeetCorrections[1]->GetParts().Field;
        // The label's place on screen is worked out through the main camera, so the view must
        // already have turned to this foot's own camera.
        ASSERT_EQ(world->Rig().LiveCamera(), world->Stand()->Content().FeetCorrections[1]->GetParts().Camera);
        const auto at = scene.MainCamera()->WorldToScreenPoint(field->WorldPosition(), scene.ViewportSize());
        // A box of 400 by 180 with the projected label at its centre.
        const QRect box(int(at.x) - 200, int(at.y) - 90, 400, 180);
        EXPECT_GT(Count(measuring, box, IsLabelFrame), 40) << "the frame round the picked label";
        // Nearly white pixels inside the same box are the digits of the reading.
        EXPECT_GT(Count(measuring, box, [](QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; }), 20)
            << "its reading";
    }
    ASSERT_TRUE(softFootScreen->Confirm()->IsActive());
    auto* confirm = softFootScreen->Confirm()->ConfirmButton();
    const QColor green = measuring.pixelColor(CentreOf(confirm));
    EXPECT_GT(green.green(), 200) << green.name().toStdString();
    softFootScreen->Confirm()->ConfirmButton()->Clicked().Invoke();
    // The laser goes back to its resting value only after foot 1 is finished, so the return does
    // not enter that foot's measurement.
    for (int t = 0; t < 20000 && model.ActiveFoot(); t += 16) clock.Tick();
    aomUnit.State.LaserMm = -14.0;
    const double spreads[] = {0.01, 0.02, 0.03};
    const int others[] = {0, 2, 3};
    // Foot 0 gets 0.01, foot 2 gets 0.02 and foot 3 gets 0.03, all below foot 1.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(others[i]);
        MeasureFoot(others[i], spreads[i]);
    }
    // Fatal, because the plate is expected only after all four feet have a result.
    ASSERT_TRUE(model.Completed());
    auto& feet = world->Stand()->FeetsControl();
    EXPECT_TRUE(feet.IsPlateInstalling());
    // Runs past the waits before bolts and plates and past the plate's growth, with 200 ms to
    // spare. The durations come from the classes themselves, so the test follows when they change.
    clock.Advance(2000 + MeasuringStandView::Feet::BEFORE_BOLTS_MS + MeasuringStandView::Feet::BEFORE_PLATES_MS +
                  PlateCorrection::GROW_MS + 200);
    Shoot("soft-foot-plate-over-stand");
    EXPECT_TRUE(feet.Plate(1)->Parts().Root->ActiveSelf()) << "the plate at the foot that moved the spot most";
    // The other three plates must stay off, so that exactly one foot is corrected.
    for (int i : {0, 2, 3}) EXPECT_FALSE(feet.Plate(i)->Parts().Root->ActiveSelf());
}

}  // namespace

// The 3D view needs a real X server with OpenGL, so the run starts through the helper.
int main(int argc, char** argv) { return ui_test::RunOnXServer(argc, argv); }
