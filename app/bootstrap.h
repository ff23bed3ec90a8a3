#pragma once
// The start-up component of the alignment scene, and the one shut-down of the app.
//
// When the scene loads it brings the app up in a fixed order: screen kept awake, localisation,
// the user-manual cache, every persistent model, every UI controller, the connection-lost modal's
// root, and last the first screen of the screen state machine. Before the first frame it sets the
// frame pacing and starts the measurement screen's warm-up. ShutDownApplication turns both units
// off through the command loop and quits, once.
//
// The screen state machine comes in as an interface; the host, the user manual, the warm-up and
// the connection-lost modal are reached through the services the app installs.
#include <functional>
#include <memory>
#include <vector>

#include "core/model/reactive_model_behaviour.h"
#include "device/link/transport/i_executable_command.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "ui/kit/screen_flow.h"
#include "ui/kit/start_up.h"
#include "ui/kit/ui_controller.h"

class Bootstrap : public platform::scene::Component, public IStartUp {
public:
    static constexpr int TARGET_FRAME_RATE = 60;
    static constexpr int VSYNC_COUNT = 0;

    struct Services {
        std::function<void()> KeepScreenAwake;
        std::function<void()> InitializeUserManual;
        std::function<void(platform::ui::Element*)> SetConnectionModalRoot;
        std::function<void(int)> SetTargetFrameRate;
        std::function<void(int)> SetVSyncCount;
        std::function<platform::Task<void>()> WarmupMeasurementUi;
        // The host's quit notification.
        platform::Event<>* QuitRequested = nullptr;
        std::function<void()> Quit;
        // The units' turn-off command; the real one when empty.
        std::function<std::shared_ptr<DeviceLink::IExecutableCommand>()> MakeTurnOffCommand;
    };
    static Services& AppServices();

    Bootstrap(IAlignmentStateMachine* alignmentStateMachine, platform::ui::UIDocument* uiDocument);
    ~Bootstrap() override;

    static Bootstrap* Instance();
    std::vector<Libraries::ReactiveModelBehaviour*> Models() const override;
    const std::vector<UIController*>& UiControllers() const { return _uiControllers; }
    platform::ui::Element* UiRoot() const { return _uiRoot; }

    platform::Task<void> ShutDownApplication() override;
    bool IsShuttingDown() const { return _isShuttingDown; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    IAlignmentStateMachine* _alignmentStateMachine;
    platform::ui::UIDocument* _uiDocument;
    std::vector<UIController*> _uiControllers;
    struct ModelEntry {
        Libraries::ReactiveModelBehaviour* Model;
        std::weak_ptr<const void> Alive;
    };
    std::vector<ModelEntry> _models;
    platform::ui::Element* _uiRoot = nullptr;
    bool _isShuttingDown = false;
    platform::Unsubscribe _quitSubscription;

    // Tells the user, once in the session, that saving fails.
    void ShowStorageNoticeOnce();
};
