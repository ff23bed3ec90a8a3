/*
 * Builds a column of two containers and exchanges the upper one's buttons on request, while the
 * lower one keeps Settings and Home. The constructor makes both containers, so Initialize and
 * ChangeMenu don't depend on each other's order. Each of them touches only its own container.
 */
#include "geometry/screens/side_bar_column.h"

#include "core/l10n/i18n.h"
#include "geometry/screens/screen_manager.h"

namespace Geometry {

SideBarColumn::SideBarColumn() {
    // A sheet that doesn't load is skipped; the column is still built, without that styling.
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet("ActionButton")) AddStyleSheet(sheet);
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(StyleResource)) AddStyleSheet(sheet);
    AddToClassList(StyleSideBar);
    _screenButtons = new platform::ui::Element();
    _screenButtons->AddToClassList(StyleScreenButtons);
    _defaultButtons = new platform::ui::Element();
    _defaultButtons->AddToClassList(StyleDefaultButtons);
    Add(_screenButtons);
    Add(_defaultButtons);
}

SideBarColumn::~SideBarColumn() = default;

void SideBarColumn::Initialize(std::function<void()> onHome, std::function<void()> onSettings) {
    // Emptying first lets a second call replace the pair instead of adding another.
    _defaultButtons->Clear();
    const auto& texts = Internationalization::I18n::Current().common.sideBarCommon;
    _settings = new ActionButton(std::move(onSettings), QString::fromStdString(texts.SettingsBtn), ActionButton::Color::Green,
                                 true, {}, "Settings");
    _home = new ActionButton(std::move(onHome), QString::fromStdString(texts.HomeBtn), ActionButton::Color::Green, true, {},
                             "Home");
    _defaultButtons->Add(_settings);
    _defaultButtons->Add(_home);
}

void SideBarColumn::ChangeMenu(const std::vector<ActionButton*>& buttons) {
    // Old buttons leave before new ones enter: going from {A, B} to {B, C} detaches A and B, then
    // adds B and C. Entries whose button was destroyed meanwhile read as null and are skipped.
    for (auto& b : _shown) {
        if (b) b->RemoveFromHierarchy();
    }
    _shown.clear();
    for (auto* b : buttons) {
        _screenButtons->Add(b);
        _shown.emplace_back(b);
    }
}

}  // namespace Geometry
