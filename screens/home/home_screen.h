#pragma once
// The first screen of the alignment scene, entered at start-up and whenever the user goes home.
// Every entry puts the job models back in normal mode, builds a fresh home panel, shows the user
// agreement until it is accepted, hides the 3D stand and the bars, installs no repeated unit
// commands and then either reports the units still connected or searches for units. It owns the
// actions behind the panel's buttons: connect the chosen pair, start a new, continued or demo job,
// work without units and search again.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_mode.h"
#include "core/model/reactive_model_behaviour.h"
#include "device/link/transport/i_home_ui.h"
#include "platform/core/task.h"
#include "platform/qt/owned_element.h"
#include "screens/home/home_ui.h"
#include "screens/home/user_agreement.h"
#include "screens/flow/screen.h"

class VideoPreview;


namespace DeviceLink {
class ConnectionService;
}

class HomeScreen : public BasicAlignment::Screen {
public:
    // What the screen reaches of express mode, which lives elsewhere: entering home ends it.
    struct Services {
        std::function<bool()> IsExpressEnabled;
        std::function<void()> DisableExpress;
    };
    static Services& AppServices();

    // uiRoot: the root of the scene's UI document, where the panel and the agreement go.
    HomeScreen(BasicAlignment::ScreenManager* ctx, platform::ui::Element* uiRoot);
    ~HomeScreen() override;

    platform::Task<void> EnterState() override;
    void ExitState() override;

    // The job models the mode switch and a new job act on; the start-up's list when not set.
    void SetModels(std::vector<Libraries::ReactiveModelBehaviour*> models) { _models = std::move(models); _modelsSet = true; }
    void SetDisableOnEnter(std::vector<platform::scene::SceneObject*> objects) { _disableOnEnter = std::move(objects); }

    void ChangeMode(Libraries::ModelMode mode);
    void OnConnect(const std::string& aosAddress, const std::string& aomAddress);
    void NewAlignment();
    void ContinueAlignment();
    void DemoAlignment();
    void MainMenu();
    platform::Task<void> RestartConnection();

    HomeUI* Panel() const { return _homeUI; }
    // The intro clip that plays on the way from home into a job.
    VideoPreview* Intro() const { return _videoPreview; }
    UserAgreement* Agreement() const { return _agreement; }
    // The last entry has run to its end (status shown or scan started).
    bool IsEntryDone() const { return _entryDone; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The scan hands its units to the panel of the current visit, none after it; the scan's own
    // task keeps this alive, so a scan that outlives the screen writes nowhere.
    class ScanTarget : public DeviceLink::IHomeUI {
    public:
        void AddDevice(AoDeviceType deviceType, std::string address) override;
        QPointer<HomeUI> Panel;
    };
    void StartScan();
    static platform::Task<void> Scan(std::shared_ptr<ScanTarget> target);

    platform::Task<void> Connect(std::string aosAddress, std::string aomAddress);
    platform::Task<void> GoOnAfterTransition();
    void GoOn();
    platform::Task<void> RemovePanel(QPointer<HomeUI> panel);
    std::vector<Libraries::ReactiveModelBehaviour*> Models() const;
    void SetSceneObjectsActive(bool active);

    platform::ui::Element* _uiRoot;
    std::vector<platform::scene::SceneObject*> _disableOnEnter;
    std::vector<Libraries::ReactiveModelBehaviour*> _models;
    bool _modelsSet = false;
    VideoPreview* _videoPreview = nullptr;
    platform::ui::OwnedElement<HomeUI> _homeUI;
    QPointer<UserAgreement> _agreement;
    DeviceLink::ConnectionService* _connectionService = nullptr;
    QPointer<platform::ui::Element> _topBar;
    QPointer<platform::ui::Element> _sideBar;
    std::shared_ptr<ScanTarget> _scanTarget = std::make_shared<ScanTarget>();
    bool _scanStarted = false;
    // Counts connection attempts; the demo job abandons the one under way.
    uint64_t _connectionAttempt = 0;
    bool _entryDone = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
