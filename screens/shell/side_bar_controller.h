#pragma once
// Connects the side bar to the screen flow: every published button set goes to the side bar, Home
// toggles between the setup screen and the home screen (and returns to setup from any later
// step), Settings opens the settings modal.
#include <QPointer>
#include <functional>

#include "platform/qt/element.h"
#include "platform/qt/ui_document.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/ui_controller.h"

class IScreenFlow;
class SettingsModalController;

class SideBarController : public UIController {
public:
    explicit SideBarController(platform::ui::UIDocument* ui, SettingsModalController* settingsModalController = nullptr);
    explicit SideBarController(platform::ui::Element* root, SettingsModalController* settingsModalController = nullptr);
    ~SideBarController() override;

    static SideBarController* Instance() { return _instance; }

    void Initialize() override;
    // Switches to the home screen, not awaited: the flow's initial screen unless the scene gave
    // a home screen switch of its own.
    void GoToHomeScreen();
    void SetHomeScreenSwitch(std::function<void()> switchToHome) { _homeScreen = std::move(switchToHome); }

    SideBar* Bar() const { return _sideBar; }

private:
    void ChangeSideBarMenu(const SideBar::Buttons& buttons);

    static inline SideBarController* _instance = nullptr;
    platform::ui::UIDocument* ui = nullptr;
    QPointer<platform::ui::Element> _root;
    SettingsModalController* settingsModalController;
    std::function<void()> _homeScreen;
    QPointer<SideBar> _sideBar;
    platform::Unsubscribe _sideBarChanged;
};

SideBarController& InstallSideBarController(platform::scene::SceneObject& object, platform::ui::UIDocument* ui,
                                            SettingsModalController* settingsModalController);
