#pragma once
// The column of icon buttons at the left edge of every screen: the logo with the current screen's
// buttons, and below them the fixed Settings and Home buttons. A new set of buttons replaces the
// shown one with a slide out and back in when both are non-empty, at once otherwise.
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/image.h"
#include "ui/kit/action_button.h"
#include "ui/kit/action_buttons_container.h"

class SideBar : public platform::ui::Element {
public:
    static constexpr const char* StyleSideBar = "side-bar";
    static constexpr const char* StyleResource = "SideBar";
    static constexpr const char* LogoResource = "logo/logo";

    // The waits of an animated change; the sheet's slide of the button column fits in them.
    static constexpr int SLIDE_START_MS = 10;
    static constexpr int SLIDE_OUT_MS = 600;
    static constexpr int SLIDE_IN_START_MS = 10;
    static constexpr int SLIDE_IN_MS = 400;

    using Buttons = std::vector<ActionButton*>;

    SideBar();
    explicit SideBar(const Buttons& buttons);
    ~SideBar() override;

    static SideBar* Instance() { return _instance; }
    static ActionButton* HomeButton() { return _homeButton; }
    static ActionButton* SettingsButton() { return _settingsButton; }

    void Initialize(std::function<void()> onHome, std::function<void()> onSettings);
    // Fire-and-forget. The set is known by its identity: publishing the same vector object again
    // does nothing, an equal copy is a change. A set published while a change slides is shown
    // when that slide ends (the newest of them).
    void ChangeMenu(const Buttons& buttons);

    bool IsMenuTransitioning() const { return _isMenuTransitioning; }
    const Buttons& ShownButtons() const { return _buttons; }
    ActionButtonsContainer* ContainerButtons() const { return _containerButtons; }
    ActionButtonsContainer* DefaultButtons() const { return _defaultButtons; }
    platform::ui::Image* Logo() const { return _logo; }

    static void RegisterMarkup();

private:
    void Show(const Buttons* identity, const Buttons& buttons);
    platform::Task<void> AnimateChange(Buttons buttons);

    static inline QPointer<SideBar> _instance;
    static inline QPointer<ActionButton> _homeButton;
    static inline QPointer<ActionButton> _settingsButton;

    Buttons _ownEmpty;
    const Buttons* _shownIdentity = &_ownEmpty;
    Buttons _buttons;
    platform::ui::Image* _logo = nullptr;
    ActionButtonsContainer* _containerButtons = nullptr;
    ActionButtonsContainer* _defaultButtons = nullptr;
    bool _isMenuTransitioning = false;
    const Buttons* _pendingIdentity = nullptr;
    std::vector<QPointer<ActionButton>> _pending;
};
