/*
 * Moves one settings modal in and out of the UI root and pairs each tree change with its fade.
 * Initialize has to run first: with no modal or no root, opening does nothing. Opening adds the
 * modal, waits, then fades it in; closing waits for the fade before taking it out.
 */
#include "screens/shell/settings_modal_controller.h"

#include "platform/core/awaitables.h"

SettingsModalController::SettingsModalController(platform::ui::UIDocument* ui) : ui(ui) {}

SettingsModalController::SettingsModalController(platform::ui::Element* root) : _root(root) {}

SettingsModalController::~SettingsModalController() {
    if (_instance == this) _instance = nullptr;
    // A modal in the tree is left to its parent; only a detached one is deleted here.
    if (_settings && !_settings->Parent()) delete _settings.data();
}

void SettingsModalController::Initialize() {
    _instance = this;
    if (ui) _root = ui->RootVisualElement();
    if (_settings && !_settings->Parent()) delete _settings.data();
    _settings = new SettingsModal([this] { CloseSettings(); });
}

void SettingsModalController::OpenSettings() { platform::Forget(RunOpen(), "OpenSettings"); }

void SettingsModalController::CloseSettings() { platform::Forget(RunClose(), "CloseSettings"); }

platform::Task<void> SettingsModalController::RunOpen() {
    if (!_root || !_settings) co_return;
    QPointer<SettingsModal> modal = _settings;
    _root->Add(modal);
    co_await platform::Delay(OPEN_DELAY_MS);
    // The modal can be destroyed during the wait, so the guarded pointer is tested again.
    if (modal) modal->FadeIn();
}

platform::Task<void> SettingsModalController::RunClose() {
    QPointer<SettingsModal> modal = _settings;
    if (!modal) co_return;
    auto fade = modal->FadeOut();
    co_await fade;
    if (modal && modal->Parent()) modal->RemoveFromHierarchy();
}

platform::Task<void> SettingsModalController::ToggleSettings() {
    // A call that arrives while an earlier toggle is still waiting is dropped, not queued.
    if (isTransitioning || !_settings) co_return;
    isTransitioning = true;
    if (_root && _settings->Parent() == _root) {
        CloseSettings();
        co_await platform::Delay(SettingsModal::FADE_OUT_MS);
    } else {
        OpenSettings();
        co_await platform::Delay(OPEN_DELAY_MS);
    }
    isTransitioning = false;
}

SettingsModalController& InstallSettingsModalController(platform::scene::SceneObject& object, platform::ui::UIDocument* ui) {
    return object.AddComponent<SettingsModalController>(ui);
}
