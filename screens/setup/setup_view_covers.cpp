#include "screens/setup/setup_view_covers.h"

#include <QWidget>

#include "platform/qt/element.h"
#include "screens/setup/thermal_growth_ui.h"
#include "screens/shell/align_steps_container.h"
#include "screens/shell/top_bar.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/tolerance_input_dialog.h"

namespace {

// A panel fading in or out counts from half way.
bool Seen(const QWidget* panel, const QWidget* window) {
    float opacity = 1.0f;
    for (const QWidget* w = panel; w && w != window; w = w->parentWidget()) {
        if (auto* e = dynamic_cast<const platform::ui::Element*>(w)) opacity *= e->Resolved().Opacity();
    }
    return opacity >= 0.5f;
}

}  // namespace

Stand::ViewCovers SetupViewCovers(const QWidget& view, platform::scene3d::Vec2 viewport, platform::ui::Element& root) {
    Stand::ViewCovers covers{viewport, {}};
    const QWidget* window = view.window();
    if (!window || view.width() <= 0 || view.height() <= 0) return covers;
    // The scene's viewport may be counted in other pixels than the widgets.
    const float kx = viewport.x / static_cast<float>(view.width());
    const float ky = viewport.y / static_cast<float>(view.height());
    const QPoint origin = view.mapTo(window, QPoint(0, 0));
    auto add = [&](const QWidget* panel) {
        if (!panel || !panel->isVisible() || panel->width() <= 0 || panel->height() <= 0 || !Seen(panel, window)) return;
        const QPoint at = panel->mapTo(window, QPoint(0, 0)) - origin;
        covers.Panels.push_back({at.x() * kx, at.y() * ky, (at.x() + panel->width()) * kx, (at.y() + panel->height()) * ky});
    };
    add(root.Q<SideBar>());
    // The top bar itself is see-through: its step bar and unit monitors are what covers.
    if (auto* top = root.Q<TopBar>()) {
        add(top->Q<AlignStepsContainer>());
        for (auto* monitor : top->QueryAll<platform::ui::Element>({}, "device-monitor")) add(monitor);
    }
    // Every keypad: the entry screens', the tolerance dialog's and the thermal growth's own.
    for (auto* pad : root.QueryAll<platform::ui::Element>({}, "keypad")) add(pad);
    for (auto* dialog : root.QueryAll<ToleranceInputDialog>()) add(dialog);
    for (auto* thermal : root.QueryAll<ThermalGrowthUI>()) {
        for (auto* card : thermal->QueryAll<platform::ui::Element>({}, "results__values")) add(card);
    }
    return covers;
}
