#pragma once
// Opens and closes the settings modal in the UI root of its document. The modal is built once at
// initialisation and goes in and out of the tree; the waits match its sheet's transitions.
#include <QPointer>

#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/ui_document.h"
#include "screens/shell/settings_modal.h"
#include "ui/kit/ui_controller.h"

class SettingsModalController : public UIController {
public:
    static constexpr int OPEN_DELAY_MS = 15;

    explicit SettingsModalController(platform::ui::UIDocument* ui);
    // A controller over a root of its own (tests, other hosts).
    explicit SettingsModalController(platform::ui::Element* root);
    ~SettingsModalController() override;

    static SettingsModalController* Instance() { return _instance; }

    void Initialize() override;
    void OpenSettings();
    void CloseSettings();
    platform::Task<void> ToggleSettings();

    SettingsModal* Modal() const { return _settings; }
    platform::ui::Element* Root() const { return _root; }

private:
    platform::Task<void> RunOpen();
    platform::Task<void> RunClose();

    static inline SettingsModalController* _instance = nullptr;
    platform::ui::UIDocument* ui = nullptr;
    QPointer<platform::ui::Element> _root;
    QPointer<SettingsModal> _settings;
    bool isTransitioning = false;
};

// Installs the settings modal's controller on a scene object beside the UI document it shows in.
SettingsModalController& InstallSettingsModalController(platform::scene::SceneObject& object, platform::ui::UIDocument* ui);
