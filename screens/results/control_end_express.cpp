/*
 * Fades the panel in and out with one style class and two delayed tasks. Show makes it take part
 * in the layout and adds the class a moment later; Hide removes the class and detaches the panel
 * once the fade has had its time. Either call cancels the opposite task, so the last one wins.
 */
#include "screens/results/control_end_express.h"

#include <QPointer>

#include "core/l10n/i18n.h"
#include "platform/qt/text_element.h"
#include "screens/home/home_ui.h"
#include "ui/kit/action_button.h"
#include "ui/kit/flat_button.h"

using platform::ui::Display;

ControlEndExpress::ControlEndExpress(std::function<void()> onAlignment) {
    for (const char* name : {"ActionButton", FlatButton::StyleResource, StyleResource})
        if (auto sheet = platform::ui::StyleSheet::Load(name)) AddStyleSheet(sheet);
    Style().SetDisplay(Display::None);
    AddToClassList(StyleRoot);
    _report = HomeUI::CreateReportButton(true);
    _report->AddToClassList(StyleReport);
    Add(_report);
    const auto& texts = Internationalization::I18n::Current();
    _alignment = new FlatButton(new platform::ui::Label(QString::fromStdString(texts.common.Alignment)),
                                std::move(onAlignment), true, FlatButton::Color::Green, StyleAlignment,
                                "buttons/alignment-round-icon");
    Add(_alignment);
}

void ControlEndExpress::CancelRemoval() {
    if (_removeFromHierarchyHandle) _removeFromHierarchyHandle->Pause();
    _removeFromHierarchyHandle.reset();
}

void ControlEndExpress::Show() {
    CancelRemoval();
    Style().SetDisplay(Display::Flex);
    QPointer<ControlEndExpress> self(this);
    if (_showHandle) _showHandle->Pause();
    // The class is added in a later step than the display change, so that the fade has a hidden
    // state to start from.
    _showHandle = Schedule().Execute([self] {
        if (self) self->AddToClassList(StyleVisible);
    });
    _showHandle->StartingIn(ShowDelayMs);
}

void ControlEndExpress::Hide() {
    // The display stays Flex after the panel has left the tree, so the parent check is what stops
    // a repeated Hide.
    if (Style().GetDisplay() != Display::Flex || !Parent()) return;
    // A fade-in still waiting must not bring the panel back.
    if (_showHandle) _showHandle->Pause();
    _showHandle.reset();
    RemoveFromClassList(StyleVisible);
    CancelRemoval();
    QPointer<ControlEndExpress> self(this);
    _removeFromHierarchyHandle = Schedule().Execute([self] {
        if (self && self->Parent()) self->RemoveFromHierarchy();
    });
    _removeFromHierarchyHandle->StartingIn(RemoveDelayMs);
}
