#include "ui/kit/kit_markup.h"

#include "platform/qt/markup.h"
#include "ui/kit/action_button.h"
#include "ui/kit/align_step.h"
#include "ui/kit/align_steps_container.h"
#include "ui/kit/connection_modal.h"
#include "ui/kit/counter.h"
#include "ui/kit/counter_flat.h"
#include "ui/kit/modal_confirm.h"
#include "ui/kit/settings_rows.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/switch_options.h"
#include "ui/kit/top_bar.h"

void RegisterKitMarkup() {
    static const bool registered = [] {
        ActionButton::RegisterMarkup();
        Counter::RegisterMarkup();
        CounterFlat::RegisterMarkup();
        SwitchItems::RegisterMarkup();
        SwitchOptions::RegisterMarkup();
        platform::ui::Markup::Register<ModalConfirm>("ModalConfirm");
        SideBar::RegisterMarkup();
        TopBar::RegisterMarkup();
        AlignStep::RegisterMarkup();
        AlignStepsContainer::RegisterMarkup();
        ConnectionModal::RegisterMarkup();
        platform::ui::Markup::Register<UnitSetting>("UnitSetting");
        platform::ui::Markup::Register<MeasureAveragingSetting>("MeasureAveragingSetting");
        return true;
    }();
    (void)registered;
}
