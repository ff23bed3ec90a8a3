#include "app/geometry_scene.h"

#include "alignment/models/settings.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/mock_devices.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/model/tolerance_model.h"
#include "app/geometry_bootstrap.h"
#include "geometry/screens/geometry_views_layer.h"
#include "geometry/screens/result_screen.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/head_selection.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/setup_screens.h"
#include "geometry/screens/geometry_side_bar.h"
#include "geometry/screens/top_bar.h"
#include "platform/qt/model_component.h"
#include "platform/qt/ui_document.h"

namespace Geometry {

using platform::scene::ModelComponent;

namespace {

void BuildLayout(platform::ui::Panel* root) {
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet("GeometryScene")) root->AddStyleSheet(sheet);
    auto* frame = new platform::ui::Element();
    frame->AddToClassList("geometry-scene");
    auto* side = new GeometrySideBar();
    auto* main = new platform::ui::Element();
    main->AddToClassList("geometry-scene__main");
    auto* top = new TopBar();
    auto* content = new platform::ui::Element();
    content->SetName("screen-content");
    content->AddToClassList("geometry-scene__content");
    main->Add(top);
    main->Add(content);
    frame->Add(side);
    frame->Add(main);
    // The unit choice covers the frame; a question asked meanwhile (a failed connection) is put
    // into the frame after it, above it.
    frame->Add(new HeadSelection());
    root->Add(frame);
}

// The simulated units of the demo choice, while the scene runs and no other scene has given the
// unit facade its own (the alignment scene's go with its stand).
class DemoUnits : public platform::scene::Component {
public:
    void Start() override {
        auto* facade = DeviceUnits::Devices::Instance();
        if (!facade || facade->MockDevices()) return;
        facade->SetMock(&_mock);
        _installed = true;
    }
    void OnDestroy() override {
        if (!_installed) return;
        _installed = false;
        auto* facade = DeviceUnits::Devices::Instance();
        if (!facade || facade->MockDevices() != &_mock) return;
        if (facade->IsManual()) _mock.Disable();
        facade->SetMock(nullptr);
    }

private:
    DeviceUnits::MockDevices _mock;
    bool _installed = false;
};

}  // namespace

void RegisterGeometryScene(platform::scene::SceneManager& scenes, SceneExtension extension) {
    scenes.Register(GEOMETRY_SCENE, [extension](platform::scene::Scene& scene) {
        auto& ui = scene.CreateObject("UIDocument").AddComponent<platform::ui::UIDocument>();
        BuildLayout(ui.RootVisualElement());

        scene.CreateObject("Devices").AddComponent<ModelComponent>(std::make_unique<DeviceUnits::Devices>(), true);
        scene.CreateObject("DemoUnits").AddComponent<DemoUnits>();
        auto& models = scene.CreateObject("Models");
        // The vibration-filter level lives in the settings; a settings model already in place
        // (one that outlives scenes) is used as it is.
        if (!Models::Settings::Instance()) models.AddComponent<ModelComponent>(std::make_unique<Models::Settings>());
        auto setup = std::make_unique<SetupModel>();
        auto measurement = std::make_unique<MeasurementModel>(*setup);
        auto tolerance = std::make_unique<ToleranceModel>();
        auto result = std::make_unique<ResultModel>(*setup, *measurement, *tolerance);
        models.AddComponent<ModelComponent>(std::move(setup));
        models.AddComponent<ModelComponent>(std::move(measurement));
        models.AddComponent<ModelComponent>(std::move(tolerance));
        models.AddComponent<ModelComponent>(std::move(result));

        auto& managerObject = scene.CreateObject("ScreenManager");
        // The lock outlasts the side bar's slide of its buttons (about 1.02 s), which ignores a change meanwhile.
        auto& manager = managerObject.AddComponent<ScreenManager>(&ui, 1.1f);
        managerObject.CreateChild("SetupScreen").AddComponent<SetupScreen>();
        managerObject.CreateChild("DimensionsScreen").AddComponent<DimensionsScreen>();
        managerObject.CreateChild("MeasurementScreen").AddComponent<MeasurementScreen>();
        if (extension) extension(scene, managerObject);

        scene.CreateObject("Bootstrap").AddComponent<Bootstrap>(&manager, &ui);
    });
}

SceneExtension GeometryViewsExtension(bool showView) {
    return [showView](platform::scene::Scene& scene, platform::scene::SceneObject& screens) {
        auto& layer = scene.CreateObject("GeometryViews").AddComponent<GeometryViewsLayer>(showView);
        layer.Build(scene);
        for (auto* child : screens.Children()) {
            if (auto* m = child->GetComponent<MeasurementScreen>()) m->SetHead(layer.Head());
        }
        screens.CreateChild("ResultScreen")
            .AddComponent<ResultScreen>(layer.Results() ? layer.Results()->Registry.get() : nullptr);
    };
}

}  // namespace Geometry
