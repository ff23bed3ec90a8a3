#include "app/alignment_scene.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "alignment/models/agreement_model.h"
#include "alignment/models/results_measurement.h"
#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/soft_foot.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/connection_service.h"
#include "device/units/facade/check_subscription_command.h"
#include "device/units/facade/devices.h"
#include "app/geometry_scene.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/geometry_views_layer.h"
#include "platform/core/awaitables.h"
#include "platform/qt/app_host.h"
#include "platform/qt/model_component.h"
#include "platform/qt/qt_text_resources.h"
#include "platform/qt/ui_document.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/measure/measurement_screen.h"
#include "screens/report/report_host.h"
#include "screens/report/stand_pictures.h"
#include "screens/report/user_manual.h"
#include "screens/report/user_manual_btn.h"
#include "screens/report/web_app.h"
#include "screens/results/express_service.h"
#include "screens/results/express_setup_screen.h"
#include "screens/results/live_screen.h"
#include "screens/results/results_screen.h"
#include "screens/setup/coupling_screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/setup/setup_screens_port.h"
#include "screens/setup/setup_view_covers.h"
#include "screens/setup/soft_foot_screen.h"
#include "screens/setup/thermal_growth_screen.h"
#include "screens/setup/tolerances_screen.h"
#include "screens/setup/dimension_field_tabs_controller.h"
#include "screens/setup/num_pad_controller.h"
#include "ui/visuals/charts_markup.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/rings_markup.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/stand_guard_view.h"
#include "screens/stand/stand_setup.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/stand/stand_world.h"
#include "ui/intro/quillmark_video_preview.h"
#include "screens/shell/align_steps_controller.h"
#include "app/bootstrap.h"
#include "screens/shell/connection_modal.h"
#include "ui/kit/kit_markup.h"
#include "screens/shell/settings_modal.h"
#include "screens/shell/settings_modal_controller.h"
#include "screens/shell/shell_markup.h"
#include "ui/kit/responsive_breakpoints.h"
#include "ui/kit/side_bar.h"
#include "screens/setup/tolerance_input_dialog_controller.h"
#include "screens/shell/side_bar_controller.h"
#include "screens/shell/top_bar.h"
#include "ui/visuals/device_monitors.h"

using platform::scene::ModelComponent;

namespace {
// The top bar's strip (its sheet's height): the measuring-information overlay starts below it.
constexpr float OVERLAY_TOP_PX = 88.0f;

// The window the 3D view goes under; none in tests.
QPointer<QWidget>& StandWindow() {
    static QPointer<QWidget> window;
    return window;
}

// Keeps a plain object for the scene's life.
template <class T>
class Owned : public platform::scene::Component {
public:
    explicit Owned(std::unique_ptr<T> value) : _value(std::move(value)) {}
    T& Get() { return *_value; }

private:
    std::unique_ptr<T> _value;
};

// The one Report button of the measurement and results screens; the report host owns it.
ActionButton* SharedReportButton() {
    auto* web = WebApp::Instance();
    return web ? web->GetReportButton() : nullptr;
}

// Express mode's own Report button; the express run owns it.
ActionButton* NewReportButton() {
    auto* web = WebApp::Instance();
    return web ? web->CreateReportButton() : nullptr;
}

void ShowReport() {
    if (auto* web = WebApp::Instance()) web->ShowReport();
}

// The report's pictures are taken in the background; a failure goes to the log.
void CreateSetupImage() {
    if (auto* web = WebApp::Instance()) platform::Forget(web->CreateSetupImage(), "setup picture");
}
void CreateResultImage() {
    if (auto* web = WebApp::Instance()) platform::Forget(web->CreateResultImage(), "result pictures");
}

// Whether the current frame loop has shown its first frame (true without a loop).
bool FirstFrameShown() {
    auto* loop = platform::FrameLoop::TryCurrent();
    return !loop || loop->FirstFrameShown();
}

// Asking the desktop to keep the screen on is a round trip on its message bus: it waits until the
// first picture is on screen.
platform::Task<void> KeepScreenAwakeAfterFirstFrame(QPointer<platform::AppHost> host) {
    if (!FirstFrameShown()) co_await platform::AfterFirstFrame();
    if (host) host->SetKeepScreenAwake(true);
}
}  // namespace

void RegisterAlignmentScene(platform::scene::SceneManager& scenes) {
    scenes.Register(ALIGNMENT_SCENE, [](platform::scene::Scene& scene) {
        auto& ui = scene.CreateObject("UIDocument").AddComponent<platform::ui::UIDocument>();
        // The screen's shape as classes of the root, before any widget asks for it.
        InstallResponsiveBreakpoints(ui.Object());
        // Screens add their panels here; the shell's bars sit beside it in the root.
        auto* content = new platform::ui::Element();
        content->SetName(BasicAlignment::ScreenManager::SCREEN_CONTENT_NAME);
        content->Style().SetFlexGrow(1);
        // It fills the window over the 3D stand and draws nothing, so taps beside the screens'
        // own UI go to the stand.
        ui.RootVisualElement()->Add(content);

        // The shell's bars over the screens; the home screen hides them while it is current.
        ui.RootVisualElement()->Add(new TopBar());
        ui.RootVisualElement()->Add(new SideBar());

        auto& screens = scene.CreateObject("ScreenManager").AddComponent<BasicAlignment::ScreenManager>(&ui);
        auto& homeObject = scene.CreateObject("HomeScreen");
        auto& home = homeObject.AddComponent<HomeScreen>(&screens, ui.RootVisualElement());
        // The clip's player is not part of the first picture.
        InstallIntroVideo(homeObject, ui.RootVisualElement()).SetInstallAfterFirstFrame(true);
        // The setup chain.
        auto& setup = scene.CreateObject("SetupScreen").AddComponent<BasicAlignment::SetupScreen>(&screens);
        auto& dimensions = scene.CreateObject("DimensionsScreen").AddComponent<BasicAlignment::DimensionsScreen>(&screens);
        auto& rpm = scene.CreateObject("RpmScreen").AddComponent<RpmScreen>(&screens);
        auto& coupling = scene.CreateObject("CouplingScreen").AddComponent<CouplingScreen>(&screens);
        auto& tolerances = scene.CreateObject("TolerancesScreen").AddComponent<TolerancesScreen>(&screens);
        auto& thermal = scene.CreateObject("ThermalGrowthScreen").AddComponent<ThermalGrowthScreen>(&screens);
        auto& guard = scene.CreateObject("RotationGuard")
                          .AddComponent<Owned<ValidateTargetDevicesRotation>>(std::make_unique<ValidateTargetDevicesRotation>(&StandGuardView::Scene()));
        auto& softFoot = scene.CreateObject("SoftFootScreen").AddComponent<SoftFootScreen>(&screens, &guard.Get());
        // The measuring-information overlay has a layout document of its own, under the screens' one.
        auto& overlayObject = scene.CreateObject("MeasuringInformation", false);
        auto& overlayDocument =
            overlayObject.AddComponent<platform::ui::UIDocument>(-1, QString(MeasuringInformationUI::TEMPLATE_PATH));
        // On the screen its half rings start below the top bar's strip, whose steps would cover their
        // tops (the engineering view's copy of the gauges has a place of its own).
        overlayDocument.RootVisualElement()->Style().SetPaddingTop(platform::ui::Length::Px(OVERLAY_TOP_PX));
        overlayObject.AddComponent<MeasuringInformationView>(&overlayDocument);
        auto& measurement = scene.CreateObject("MeasurementScreen").AddComponent<BasicAlignment::MeasurementScreen>(&screens);
        auto& results = scene.CreateObject("ResultsScreen")
                            .AddComponent<ResultsScreen>(&screens, ResultsScreen::References{content, &measurement, nullptr,
                                                                                              &SharedReportButton});
        auto& live = scene.CreateObject("LiveScreen")
                         .AddComponent<LiveScreen>(&screens, LiveScreen::References{content, &results, &measurement, &ShowReport,
                                                                          true, &guard.Get()});
        results.SetLiveScreen(&live);
        auto& expressSetup = scene.CreateObject("ExpressSetupScreen")
                                 .AddComponent<ExpressSetupScreen>(&screens, ExpressSetupScreen::References{content, &measurement});
        setup.SetDimensionsScreen(&dimensions);
        setup.SetSoftFootScreen(&softFoot);
        setup.SetMeasurementScreen(&measurement);
        dimensions.SetRpmState(&rpm);
        dimensions.SetCouplingState(&coupling);
        dimensions.SetTolerancesState(&tolerances);
        rpm.SetTolerancesState(&tolerances);
        rpm.SetDimensionsScreen(&dimensions);
        coupling.SetDimensionsScreen(&dimensions);
        tolerances.SetDimensionsScreen(&dimensions);
        thermal.SetDimensionsScreen(&dimensions);
        softFoot.SetSetupScreen(&setup);
        measurement.SetSetupScreen(&setup);
        measurement.SetResultsScreen(&results);
        measurement.SetReportButton(&SharedReportButton);
        screens.SetInitialState(&home);
        screens.SetSetupScreen(&setup);
        ExpressService::Configure({&screens, &expressSetup, &measurement, &results,
                                   {&dimensions, &coupling, &rpm, &tolerances}, &NewReportButton, {}});
        AlignStepsContainer::SetStepTargets({[&setup] { setup.SwitchScreen(); },
                                             [&measurement] { measurement.SwitchScreen(); },
                                             [&results] { results.SwitchScreen(); }, [&live] { live.SwitchScreen(); },
                                             &ShowReport});

        auto& controllers = scene.CreateObject("UIControllers");
        auto& port = controllers.AddComponent<Owned<SetupScreensPort>>(std::make_unique<SetupScreensPort>(&screens, EntryScreens{&dimensions, &rpm, &coupling}));
        controllers.AddComponent<NumPadController>(&port.Get(), content);
        controllers.AddComponent<DimensionFieldTabsController>(&port.Get(), content);
        // The standard tolerances' add button opens this dialog.
        controllers.AddComponent<ToleranceInputDialogController>(ui.RootVisualElement());
        auto& settingsModal = InstallSettingsModalController(controllers, &ui);
        InstallSideBarController(controllers, &ui, &settingsModal);
        InstallAlignStepsController(controllers, &ui);
        scene.CreateObject("Bootstrap").AddComponent<Bootstrap>(&screens, &ui);

        // The unit model outlives the scene; the one a reload brings destroys itself.
        scene.CreateObject("Devices").AddComponent<ModelComponent>(std::make_unique<DeviceUnits::Devices>(), true);
        // The machine train in 3D under the UI panels; the screens drive it. The home screen's
        // first picture has no 3D in it (the stand is hidden there), so the view starts after it.
        auto& world = Stand::StandWorld::AddTo(scene, StandWindow(), Stand::StandWorld::ViewStart::AfterFirstFrame);
        if (auto* stand = MeasuringStandView::Instance()) {
            stand->SetTapRoutes(SetupScreensTapRoutes({&dimensions, &rpm, &coupling}));
            // The setup cameras are framed in what the screens' panels leave free of the view.
            stand->CameraControl().SetViewCovers([&world, &ui]() -> Stand::ViewCovers {
                auto* view = world.View();
                QWidget* host = view ? view->Widget() : nullptr;
                auto* root = ui.RootVisualElement();
                if (!host || !host->isVisible() || !root) return {};
                return SetupViewCovers(*host, world.Scene3d().ViewportSize(), *root);
            });
        }
        Report::InstallStandPictures(world, screens);
        auto& models = scene.CreateObject("Models");
        models.AddComponent<ModelComponent>(std::make_unique<Models::Settings>());
        models.AddComponent<ModelComponent>(std::make_unique<MeasurementSetup>());
        models.AddComponent<ModelComponent>(std::make_unique<Models::Tolerances>());
        models.AddComponent<ModelComponent>(std::make_unique<ResultsMeasurement>());
        models.AddComponent<ModelComponent>(std::make_unique<Models::SoftFoot>());
        models.AddComponent<ModelComponent>(std::make_unique<DevicesRotationValidator>());
        models.AddComponent<ModelComponent>(std::make_unique<Models::Measurement>());
        auto agreement = std::make_unique<AgreementModel>();
        agreement->SetTextResources(platform::QtTextResources());
        models.AddComponent<ModelComponent>(std::move(agreement));
    });
    // The geometry mode: opened by a long press on the home screen's logo; its Home comes back
    // to the alignment scene. Its 3D view only where there is a window to put it in.
    Geometry::RegisterGeometryScene(scenes, Geometry::GeometryViewsExtension(StandWindow() != nullptr));
    Geometry::ScreenManager::LeaveGeometryMode() = [] {
        auto* current = platform::scene::SceneManager::Current();
        if (current && current->IsRegistered(ALIGNMENT_SCENE)) current->LoadScene(ALIGNMENT_SCENE);
    };
}

void LoadAlignmentSceneAfterFirstPicture(platform::AppHost& host) {
    auto& scenes = host.Scenes();
    // On the next frame, not inside the announcement: its other listeners see the picture first.
    host.FirstFrameShown().SubscribeOnce([&scenes] { scenes.LoadScene(ALIGNMENT_SCENE); });
}

void InstallAppServices(platform::AppHost* host, platform::scene::SceneManager& scenes) {
    RegisterKitMarkup();
    RegisterShellMarkup();
    RegisterRingsMarkup();
    RegisterChartsMarkup();
    HomeScreen::AppServices() = {[] { return ExpressService::IsEnabled(); },
                                 [] { ExpressService::Instance().Disable(); }};
    HomeUI::AppServices().EnableExpress = [] { ExpressService::Instance().Enable(); };
    HomeUI::AppServices().ShowReport = &ShowReport;
    HomeUI::AppServices().CreateResultImage = &CreateResultImage;
    HomeUI::AppServices().StandCouplingType = [](int type) {
        if (auto* stand = MeasuringStandView::FindInstance()) stand->SetupControl().ChangeCouplingType(static_cast<Models::CouplingType>(type));
    };
    BasicAlignment::SetupScreen::AppServices().CreateSetupImage = &CreateSetupImage;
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
    // A lost unit's link is reconnected under the connection-lost modal, over the scene's UI root.
    InstallConnectionModal();
    services.SetConnectionModalRoot = [](platform::ui::Element* root) { ConnectionModal::AddRoot(root); };
    StandWindow() = host ? &host->Window() : nullptr;
    if (!host) return;
    // The report and manual pages over the whole window; the manual's cache is looked at on every
    // scene start.
    Report::InstallReportHost(&host->Window(), host->DataFolder(), platform::AppHost::Version());
    services.InitializeUserManual = [] { UserManual::Initialize(); };
    // The home panel and the settings modal each place a manual button.
    const auto manualButton = [](const QString& className, bool loadFlatButtonStyle,
                                 bool textAlignRight) -> platform::ui::Element* {
        return new UserManual::Btn(className, loadFlatButtonStyle, textAlignRight);
    };
    HomeUI::AppServices().UserManualButton = manualButton;
    SettingsModal::SetUserManualButtonFactory(manualButton);
    services.KeepScreenAwake = [host] {
        platform::Forget(KeepScreenAwakeAfterFirstFrame(QPointer<platform::AppHost>(host)), "screen keep-awake");
    };
    services.SetTargetFrameRate = [host](int fps) { host->SetTargetFrameRate(fps); };
    services.SetVSyncCount = [host](int count) { host->SetVSyncCount(count); };
    services.QuitRequested = &host->QuitRequested();
    services.Quit = [host] { host->Quit(); };
}
