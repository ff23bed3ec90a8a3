/*
 * Gathers the shell's markup registrations in one call: five controls bring their own
 * registration, while the two settings rows are registered here by tag name without an attribute
 * handler.
 */
#include "ui/kit/shell_markup.h"

#include "platform/qt/markup.h"
#include "ui/kit/align_step.h"
#include "ui/kit/align_steps_container.h"
#include "ui/kit/connection_modal.h"
#include "ui/kit/settings_rows.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/top_bar.h"

void RegisterShellMarkup() {
    SideBar::RegisterMarkup();
    TopBar::RegisterMarkup();
    AlignStep::RegisterMarkup();
    AlignStepsContainer::RegisterMarkup();
    ConnectionModal::RegisterMarkup();
    platform::ui::Markup::Register<UnitSetting>("UnitSetting");
    platform::ui::Markup::Register<MeasureAveragingSetting>("MeasureAveragingSetting");
}
