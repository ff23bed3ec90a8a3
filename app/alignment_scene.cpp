#include "app/alignment_scene.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "alignment/models/agreement_model.h"
#include "alignment/models/results_measurement.h"
#include "app/setup_slot_screen.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/connection_service.h"
#include "device/units/facade/check_subscription_command.h"
#include "device/units/facade/devices.h"
#include "platform/qt/app_host.h"
#include "platform/qt/model_component.h"
#include "platform/qt/qt_text_resources.h"
#include "platform/qt/ui_document.h"
#include "screens/home/home_screen.h"
#include "screens/setup/screen_manager.h"
#include "screens/setup/stand/stand_world.h"
#include "ui/intro/quillmark_video_preview.h"
#include "ui/kit/align_steps_controller.h"
#include "ui/kit/bootstrap.h"
#include "ui/kit/kit_markup.h"
#include "ui/kit/settings_modal_controller.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/side_bar_controller.h"
#include "ui/kit/top_bar.h"
#include "ui/visuals/device_monitors.h"

using platform::scene::ModelComponent;

namespace {
// The window the 3D view goes under; none in tests.
QPointer<QWidget>& StandWindow() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

void RegisterAlignmentScene(platform::scene::SceneManager& scenes) {
    scenes.Register(ALIGNMENT_SCENE, [](platform::scene::Scene& scene) {
        auto& ui = scene.CreateObject("UIDocument").AddComponent<platform::ui::UIDocument>();
        // Screens add their panels here; the shell's bars sit beside it in the root.
        auto* content = new platform::ui::Element();
        content->SetName(BasicAlignment::ScreenManager::SCREEN_CONTENT_NAME);
        content->Style().SetFlexGrow(1);
        ui.RootVisualElement()->Add(content);

        // The shell's bars over the screens; the home screen hides them while it is current.
        ui.RootVisualElement()->Add(new TopBar());
        ui.RootVisualElement()->Add(new SideBar());

        auto& screens = scene.CreateObject("ScreenManager").AddComponent<BasicAlignment::ScreenManager>(&ui);
        auto& homeObject = scene.CreateObject("HomeScreen");
        auto& home = homeObject.AddComponent<HomeScreen>(&screens, ui.RootVisualElement());
        InstallIntroVideo(homeObject, ui.RootVisualElement());
        // The setup screen is not built yet: the slot holds a plain screen over the 3D stand.
        auto& setup = scene.CreateObject("SetupScreen").AddComponent<SetupSlotScreen>(&screens);
        screens.SetInitialState(&home);
        screens.SetSetupScreen(&setup);
        auto& controllers = scene.CreateObject("UIControllers");
        auto& settingsModal = InstallSettingsModalController(controllers, &ui);
        InstallSideBarController(controllers, &ui, &settingsModal);
        InstallAlignStepsController(controllers, &ui);
        scene.CreateObject("Bootstrap").AddComponent<Bootstrap>(&screens, &ui);

        // The unit model outlives the scene; the one a reload brings destroys itself.
        scene.CreateObject("Devices").AddComponent<ModelComponent>(std::make_unique<DeviceUnits::Devices>(), true);
        // The machine train in 3D under the UI panels; the screens drive it.
        Stand::StandWorld::AddTo(scene, StandWindow());
        auto& models = scene.CreateObject("Models");
        models.AddComponent<ModelComponent>(std::make_unique<Models::Settings>());
        models.AddComponent<ModelComponent>(std::make_unique<MeasurementSetup>());
        models.AddComponent<ModelComponent>(std::make_unique<Models::Tolerances>());
        models.AddComponent<ModelComponent>(std::make_unique<ResultsMeasurement>());
        auto agreement = std::make_unique<AgreementModel>();
        agreement->SetTextResources(platform::QtTextResources());
        models.AddComponent<ModelComponent>(std::move(agreement));
    });
}

void InstallAppServices(platform::AppHost* host, platform::scene::SceneManager& scenes) {
    RegisterKitMarkup();
    Internationalization::I18n::Install({
        [] { return QLocale::languageToString(QLocale::system().language()).toStdString(); },
        platform::QtTextResources(),
        [&scenes] { scenes.ReloadActiveScene(); },
    });
    // A live connection is recognised by probing the units through the command loop.
    DeviceUnits::InstallSubscriptionCheck(DeviceLink::ConnectionService::Instance());
    TopBar::SetDeviceMonitorsFactory([] { return new DeviceMonitors(); });
    auto& services = Bootstrap::AppServices();
    services = {};
    StandWindow() = host ? &host->Window() : nullptr;
    if (!host) return;
    services.KeepScreenAwake = [host] { host->SetKeepScreenAwake(true); };
    services.SetTargetFrameRate = [host](int fps) { host->SetTargetFrameRate(fps); };
    services.SetVSyncCount = [host](int count) { host->SetVSyncCount(count); };
    services.QuitRequested = &host->QuitRequested();
    services.Quit = [host] { host->Quit(); };
}
