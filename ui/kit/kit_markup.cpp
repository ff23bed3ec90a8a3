#include "ui/kit/kit_markup.h"
#include "ui/kit/shell_markup.h"

#include "platform/qt/markup.h"
#include "ui/kit/action_button.h"
#include "ui/kit/counter.h"
#include "ui/kit/counter_flat.h"
#include "ui/kit/modal_confirm.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/switch_options.h"

void RegisterKitMarkup() {
    static const bool registered = [] {
        RegisterShellMarkup();
        ActionButton::RegisterMarkup();
        Counter::RegisterMarkup();
        CounterFlat::RegisterMarkup();
        SwitchItems::RegisterMarkup();
        SwitchOptions::RegisterMarkup();
        platform::ui::Markup::Register<ModalConfirm>("ModalConfirm");
        return true;
    }();
    (void)registered;
}
