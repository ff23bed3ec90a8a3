/*
 * Builds the alignment scene on a fake clock and connects the report pictures to it, with or
 * without a window. Build initialises the devices and models, then registers and loads the scene,
 * which fills the raw pointers, and after that installs the picture source and enters the first
 * screen. It has to run before the other helpers, as they use the models and the stand. The
 * pointers refer to objects of the loaded scene, and loading it again replaces them.
 */
#pragma once
// The alignment scene's 3D world with a screen manager holding a setup screen and one other
// screen, the report pictures taken from its stand. window: where the 3D view goes (null: none).
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/storage/scoped_data_folder.h"
#include "device/units/devices.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/scene.h"
#include "screens/report/report_images.h"
#include "screens/report/stand_pictures.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_setup.h"
#include "screens/stand/stand_world.h"
#include "tests/screens/plain_screen.h"

namespace stand_pictures_test {

using screens_test::PlainScreen;

struct StandPicturesWorld {
    platform::FakeClock clock;
    Devices devices;
    DevicesRotationValidator validator;
    Models::Settings settings;
    MeasurementSetup setup;
    Libraries::ScopedDataFolder folder;
    platform::scene::SceneManager scenes;
    Stand::StandWorld* world = nullptr;
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* setupScreen = nullptr;
    PlainScreen* otherScreen = nullptr;
    Report::ReportImages images{folder.Data()};

    void Build(QWidget* window) {
        devices.Initialize();
        validator.Initialize();
        settings.Initialize();
        setup.Initialize();
        scenes.Register("alignment", [this, window](platform::scene::Scene& s) {
            world = &Stand::StandWorld::AddTo(s, window);
            manager = &s.CreateObject("Screens").AddComponent<BasicAlignment::ScreenManager>();
            setupScreen = &s.CreateObject("Setup").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            // Both screens carry the same step, so it is SetSetupScreen below that tells them
            // apart.
            otherScreen = &s.CreateObject("Other").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            manager->SetInitialState(setupScreen);
            manager->SetSetupScreen(setupScreen);
        });
        scenes.LoadSceneNow("alignment");
        // Comes after the load, because world and manager are null until the scene builder has
        // run.
        Report::InstallStandPictures(images, *world, *manager);
        manager->EnterInitialState();
        clock.RunFrames(2);
    }
    // A machine train of a demo job: every available dimension filled.
    void FillDimensions() {
        auto& d = setup.Dimensions();
        int i = 0;
        // Gives 150, 200, 250 and so on, in the order of the available fields.
        for (auto f : d.GetAvailableFields()) d.SetFieldValue(f, 150.0f + 50.0f * static_cast<float>(i++));
        ASSERT_TRUE(d.IsFilled());
    }
    void SetCoupling(Models::CouplingType type) {
        settings.SetCouplingType(type);
        // The settings and the stand are told separately; with the settings alone changed, the
        // result picture would ask for spacer sprites that the stand does not have yet.
        world->Stand()->SetupControl().ChangeCouplingType(type);
    }
    std::filesystem::path File(const char* name) const { return folder.Data() / name; }
};

}  // namespace stand_pictures_test
