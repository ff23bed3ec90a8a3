/*
 * Gives the markup loader the shell's controls: four classes register themselves, while the two
 * settings rows are registered here under their own names.
 */
#include "screens/shell/shell_markup.h"

#include "platform/qt/markup.h"
#include "screens/shell/align_step.h"
#include "screens/shell/align_steps_container.h"
#include "screens/shell/connection_modal.h"
#include "screens/shell/settings_rows.h"
#include "screens/shell/top_bar.h"

void RegisterShellMarkup() {
    TopBar::RegisterMarkup();
    AlignStep::RegisterMarkup();
    AlignStepsContainer::RegisterMarkup();
    ConnectionModal::RegisterMarkup();
    platform::ui::Markup::Register<UnitSetting>("UnitSetting");
    platform::ui::Markup::Register<MeasureAveragingSetting>("MeasureAveragingSetting");
}
