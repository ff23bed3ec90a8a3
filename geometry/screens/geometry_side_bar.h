#pragma once
// The kit's side bar as the geometry screen manager drives it.
#include "geometry/screens/screen_side_bar.h"
#include "ui/kit/side_bar.h"

namespace Geometry {

class GeometrySideBar : public ::SideBar, public Libraries::IScreenSideBar {
public:
    void Initialize(std::function<void()> onHome, std::function<void()> onSettings) override {
        ::SideBar::Initialize(std::move(onHome), std::move(onSettings));
    }
    // Each screen hands over its own button list, so the kit sees one identity per screen.
    void ChangeMenu(const std::vector<ActionButton*>& buttons) override { ::SideBar::ChangeMenu(buttons); }
};

}  // namespace Geometry
