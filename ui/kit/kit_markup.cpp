/*
 * Connects tag names used in markup with the C++ controls that they create. Controls that have
 * their own RegisterMarkup do the work themselves; the rest are registered here by type, ListItem
 * with a function that applies its attributes and UpdateMirelDistanceBtn with a factory. It has to
 * run before markup that uses these tags is loaded.
 */
#include "ui/kit/kit_markup.h"

#include "platform/qt/markup.h"
#include "ui/kit/action_button.h"
#include "ui/kit/counter.h"
#include "ui/kit/counter_flat.h"
#include "ui/kit/modal_confirm.h"
#include "ui/kit/reactive_binding_root.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/switch_options.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/digital_pad.h"
#include "ui/kit/dimension_field_tabs.h"
#include "ui/kit/labeled_fields.h"
#include "ui/kit/list_item.h"
#include "ui/kit/num_pad.h"
#include "ui/kit/radial_selector.h"
#include "ui/kit/round_button.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/settings_slider.h"
#include "ui/kit/tolerance_input_dialog.h"
#include "ui/kit/tolerance_num_pad.h"
#include "ui/kit/update_mirel_distance_btn.h"

void RegisterKitMarkup() {
    // The lambda runs when the static is first initialised, which the language does once even if
    // several threads arrive together. It returns true only so that there is a value to
    // initialise.
    static const bool registered = [] {
        SideBar::RegisterMarkup();
        ActionButton::RegisterMarkup();
        Counter::RegisterMarkup();
        CounterFlat::RegisterMarkup();
        SwitchItems::RegisterMarkup();
        SwitchOptions::RegisterMarkup();
        ReactiveBindingRoot::RegisterMarkup();
        platform::ui::Markup::Register<ModalConfirm>("ModalConfirm");
        using platform::ui::Markup;
        using platform::ui::MarkupAttributes;
        Markup::Register<DigitalPad>("DigitalPad");
        Markup::Register<NumPad>("NumPad");
        Markup::Register<ToleranceNumPad>("ToleranceNumPad");
        Markup::Register<ToleranceInputDialog>("ToleranceInputDialog");
        Markup::Register<DimensionFieldTabs>("DimensionFieldTabs");
        Markup::Register<ListItem>("ListItem", [](ListItem& l, const MarkupAttributes& a) {
            // Each attribute is optional: one that is absent leaves the text the control already
            // has.
            if (auto v = a.String("caption")) l.SetCaption(*v);
            if (auto v = a.String("selection-text")) l.SetSelectionText(*v);
        });
        SettingsSlider::RegisterMarkup();
        Markup::Register<RoundButton>("RoundButton");
        Markup::Register<RadialSelector>("RadialSelector");
        LabeledTextField::RegisterMarkup();
        LabeledValue::RegisterMarkup();
        Markup::Register("UpdateMirelDistanceBtn", [] { return new UpdateMirelDistanceBtn(); });
        Markup::Register<BlurredOverlay>("BlurredOverlay");
        return true;
    }();
    (void)registered;
}
