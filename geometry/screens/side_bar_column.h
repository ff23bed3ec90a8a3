/*
 * Joins a UI element with the side bar interface, so code that knows only the interface can change
 * the buttons. The containers exist from construction, the two standing buttons only from
 * Initialize on. The upper buttons belong to the latest ChangeMenu call.
 */
#pragma once
// The geometry scene's side bar: the current screen's buttons on top, Settings and Home below.
#include <QPointer>
#include <vector>

#include "geometry/screens/screen_side_bar.h"
#include "platform/qt/element.h"
#include "ui/kit/action_button.h"

namespace Geometry {

class SideBarColumn : public platform::ui::Element, public Libraries::IScreenSideBar {
public:
    static constexpr const char* StyleResource = "GeometrySideBar";
    static constexpr const char* StyleSideBar = "side-bar";
    static constexpr const char* StyleScreenButtons = "side-bar__screen-buttons";
    static constexpr const char* StyleDefaultButtons = "side-bar__default-buttons";

    SideBarColumn();
    ~SideBarColumn() override;

    void Initialize(std::function<void()> onHome, std::function<void()> onSettings) override;
    void ChangeMenu(const std::vector<ActionButton*>& buttons) override;

    // An entry turns null when its button is destroyed and stays in the list until the next
    // ChangeMenu, so check each one.
    const std::vector<QPointer<ActionButton>>& ShownButtons() const { return _shown; }
    ActionButton* HomeButton() const { return _home; }
    ActionButton* SettingsButton() const { return _settings; }

private:
    platform::ui::Element* _screenButtons;
    platform::ui::Element* _defaultButtons;
    std::vector<QPointer<ActionButton>> _shown;
    // Null until Initialize has run, as is _settings.
    ActionButton* _home = nullptr;
    ActionButton* _settings = nullptr;
};

}  // namespace Geometry
