/*
 * Marks the keypad's text and then opens a dialog with the message; the two steps are independent,
 * so a missing pad does not stop the dialog.
 */
#include "screens/setup/entry_refusal.h"

#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "ui/kit/keypad_layout.h"
#include "ui/kit/modal_confirm.h"
#include "screens/setup/num_pad_controller.h"

namespace EntryRefusal {

void Tell(BasicAlignment::ScreenManager* ctx, const std::string& message) {
    auto* pad = NumPadController::Instance();
    if (pad && pad->Pad()) KeypadLayout::SetTextError(pad->Pad(), true);
    auto* root = ctx ? ctx->ScreenContentUI() : nullptr;
    if (!root) return;
    const auto& common = Internationalization::I18n::Current().common;
    // The dialog is not awaited and its answer is dropped, so both buttons mean the same here and
    // the caller carries on at once.
    platform::Forget(ModalConfirm::Show(root, QString::fromStdString(message),
                                        {QString::fromStdString(common.ContinueBtn), FlatButton::Color::Blue},
                                        {QString::fromStdString(common.CancelBtn), FlatButton::Color::Gray}),
                     "entry refusal");
}

}  // namespace EntryRefusal
