/*
 * Builds a column of three numbered steps and a confirm button, and turns it on and off through
 * one style class. Show adds that class after a delay and Hide takes it away; both first pause the
 * same scheduled item, so a new call overrides what the last one left waiting.
 */
#include "screens/setup/confirm_soft_foot.h"

#include <QPointer>

#include "core/log.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/text_element.h"
#include "ui/kit/action_button.h"

ConfirmSoftFoot::ConfirmSoftFoot(std::function<void()> onConfirm, const QString& styleRes) {
    if (auto sheet = platform::ui::StyleSheet::Load(styleRes)) AddStyleSheet(sheet);
    // The look of its confirm button.
    if (auto sheet = platform::ui::StyleSheet::Load("ActionButton")) AddStyleSheet(sheet);
    // The column and its box keep the pointer: an element that ignores it hides its children,
    // the confirm button among them, from the window's hit test.
    AddToClassList(StyleContainer);
    auto* inner = new platform::ui::Element();
    inner->AddToClassList(StyleRoot);
    inner->HierarchyAdd(CreateStep("confirm-soft-foot-step--first", 1));
    inner->HierarchyAdd(CreateStep("confirm-soft-foot-step--second", 2));
    inner->HierarchyAdd(CreateStep("confirm-soft-foot-step--third", 3));
    _confirm = new ActionButton(std::move(onConfirm), {}, ActionButton::Color::Green, true, StyleConfirm, "Confirm");
    inner->HierarchyAdd(_confirm);
    HierarchyAdd(inner);
}

// Without a callback from the caller, a confirm only writes a log line.
ConfirmSoftFoot::ConfirmSoftFoot()
    : ConfirmSoftFoot([] { Libraries::Log::Info("screens.softfoot", "confirm softFoot"); }) {}

platform::ui::Element* ConfirmSoftFoot::CreateStep(const QString& modifier, int number) {
    auto* step = new platform::ui::Element();
    step->AddToClassList(StyleStep);
    step->AddToClassList(modifier);
    step->SetPickingMode(platform::ui::PickingMode::Ignore);
    auto* icon = new platform::ui::Element();
    icon->AddToClassList(StyleStepIcon);
    auto* label = new platform::ui::Label(QString::number(number));
    label->AddToClassList(StyleStepNumber);
    step->HierarchyAdd(icon);
    step->HierarchyAdd(label);
    return step;
}

void ConfirmSoftFoot::Show(int delayMs) {
    // A second Show pauses the first, so the class is added at the later call's delay.
    if (_scheduledItem) _scheduledItem->Pause();
    QPointer<ConfirmSoftFoot> self(this);
    _scheduledItem = Schedule().Execute([self] {
        if (self) self->AddToClassList(StyleActive);
    });
    _scheduledItem->StartingIn(delayMs);
}

void ConfirmSoftFoot::Hide() {
    // Show(500) followed by Hide after 200 ms would otherwise still turn the hint on at 500 ms.
    if (_scheduledItem) _scheduledItem->Pause();
    RemoveFromClassList(StyleActive);
}
