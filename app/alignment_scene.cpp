#include "app/alignment_scene.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "app/start_screen.h"
#include "core/l10n/i18n.h"
#include "device/units/facade/devices.h"
#include "platform/qt/app_host.h"
#include "platform/qt/model_component.h"
#include "platform/qt/qt_text_resources.h"
#include "platform/qt/ui_document.h"
#include "screens/setup/screen_manager.h"
#include "screens/setup/stand/stand_world.h"
#include "ui/kit/bootstrap.h"
#include "ui/kit/kit_markup.h"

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

        auto& screens = scene.CreateObject("ScreenManager").AddComponent<BasicAlignment::ScreenManager>(&ui);
        auto& first = scene.CreateObject("StartScreen").AddComponent<StartScreen>(&screens);
        screens.SetInitialState(&first);
        scene.CreateObject("Bootstrap").AddComponent<Bootstrap>(&screens, &ui);

        // The unit model outlives the scene; the one a reload brings destroys itself.
        scene.CreateObject("Devices").AddComponent<ModelComponent>(std::make_unique<DeviceUnits::Devices>(), true);
        // The machine train in 3D under the UI panels; the screens drive it.
        Stand::StandWorld::AddTo(scene, StandWindow());
        auto& models = scene.CreateObject("Models");
        models.AddComponent<ModelComponent>(std::make_unique<Models::Settings>());
        models.AddComponent<ModelComponent>(std::make_unique<MeasurementSetup>());
        models.AddComponent<ModelComponent>(std::make_unique<Models::Tolerances>());
    });
}

void InstallAppServices(platform::AppHost* host, platform::scene::SceneManager& scenes) {
    RegisterKitMarkup();
    Internationalization::I18n::Install({
        [] { return QLocale::languageToString(QLocale::system().language()).toStdString(); },
        platform::QtTextResources(),
        [&scenes] { scenes.ReloadActiveScene(); },
    });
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
