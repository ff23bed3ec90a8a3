#pragma once
// What a screen manager needs of the side bar in its UI document: the fixed Home and Settings
// buttons, and the current screen's buttons.
#include <functional>
#include <vector>

class ActionButton;

namespace Libraries {

class IScreenSideBar {
public:
    virtual ~IScreenSideBar() = default;
    virtual void Initialize(std::function<void()> onHome, std::function<void()> onSettings) = 0;
    // The screen's buttons replace the shown ones; the buttons stay owned by their screen.
    virtual void ChangeMenu(const std::vector<ActionButton*>& buttons) = 0;
};

}  // namespace Libraries
