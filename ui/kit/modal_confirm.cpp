/*
 * Builds the dialog, carries its answer to the awaiting caller and runs its fades. ShowWithModal
 * ties both actions to one result source, puts the dialog into the topmost element and returns
 * while the fade-in is still running. A button press first runs its action, which sets the result,
 * and then starts the fade-out, at whose end the dialog deletes itself. The coroutines and button
 * handlers watch the dialog through a QPointer, because it can be gone after a wait or after an
 * action.
 */
#include "ui/kit/modal_confirm.h"

#include <QPointer>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"
#include "ui/kit/element_tools.h"

using platform::ui::Element;
using platform::ui::Length;

namespace {
void AttachSheet(Element* e, const QString& name) {
    // A sheet that does not load leaves the dialog working, just without those styles.
    if (auto sheet = platform::ui::StyleSheet::Load(name)) e->AddStyleSheet(sheet);
}
}  // namespace

platform::Task<bool> ModalConfirm::Show(Element* root, const QString& message, const ButtonData& confirmData,
                                        const ButtonData& cancelData, const Icon& icon) {
    return ShowWithModal(root, message, confirmData, cancelData, icon).first;
}

std::pair<platform::Task<bool>, QPointer<ModalConfirm>> ModalConfirm::ShowWithModal(Element* root, const QString& message,
                                                                           const ButtonData& confirmData,
                                                                           const ButtonData& cancelData, const Icon& icon) {
    platform::TaskCompletionSource<bool> result;
    // Both lambdas hold a copy of the result source, and the first answer settles the task:
    // TrySetResult lets a later one pass without effect. The dialog has no parent yet; FadeIn puts
    // it into the tree.
    auto* dialog = new ModalConfirm(
        message, confirmData, [result]() mutable { result.TrySetResult(true); }, cancelData,
        [result]() mutable { result.TrySetResult(false); }, icon);
    // Over everything of the window's UI, the shell's bars included: a dialog that asks first
    // leaves no other action to take meanwhile.
    Element* container = root;
    while (container->Parent()) container = container->Parent();
    // Not awaited, so the caller gets the task and the dialog pointer without waiting for the
    // fade.
    platform::Forget(dialog->FadeIn(container), "ModalConfirm fade-in");
    return {result.Task(), QPointer<ModalConfirm>(dialog)};
}

ModalConfirm::ModalConfirm(const QString& message, const ButtonData& confirmData, std::function<void()> onConfirm,
                           const ButtonData& cancelData, std::function<void()> onCancel, const Icon& icon,
                           const QString& styleRes)
    : _onConfirm(std::move(onConfirm)), _onCancel(std::move(onCancel)) {
    AttachSheet(this, styleRes);
    // The panel's buttons are FlatButtons, so the dialog that contains them carries their sheet as
    // well.
    AttachSheet(this, FlatButton::StyleResource);
    AddToClassList(StyleModal);
    // The member is passed for confirm because the parameter has been moved from. Cancel goes
    // through OnCancel, so that the close button, the cancel button and the backdrop share one
    // path.
    _content = BuildContent(message, confirmData, _onConfirm, cancelData, [this] { OnCancel(); }, icon);
    HierarchyAdd(_content);
    RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent& ev) {
        // The backdrop around the panel, not anything inside it.
        if (ev.Target == this) OnCancel();
    });
}

ModalConfirm::ModalConfirm()
    : ModalConfirm(
          "", {"Confirm", FlatButton::Color::Gray, false}, [] { Libraries::Log::Info("ui.kit.modal_confirm", "confirm"); },
          {"Cancel", FlatButton::Color::Gray, false}, [] { Libraries::Log::Info("ui.kit.modal_confirm", "cancel"); }) {}

Element* ModalConfirm::BuildContent(const QString& message, const ButtonData& confirmData,
                                    std::function<void()> confirmAction, const ButtonData& cancelData,
                                    std::function<void()> cancelAction, const Icon& icon) {
    auto* panel = new Element();
    panel->AddToClassList(StyleContent);
    // The close button runs the action with no guard or fade-out of its own. The cancelAction
    // given here must bring both, as OnCancel does.
    auto* close = new platform::ui::Button(cancelAction);
    close->AddToClassList(StyleClose);
    auto* messageLabel = new platform::ui::Label(message);
    messageLabel->AddToClassList(StyleMessage);
    auto* row = new Element();
    row->AddToClassList(StyleButtonContainer);

    QPointer<ModalConfirm> self(this);
    auto* confirm = new FlatButton(
        new platform::ui::Label(confirmData.Text),
        [self, confirmAction] {
            if (self && self->_opening) return;
            if (confirmAction) confirmAction();
            // Checked again because the action may have destroyed the dialog.
            if (self) platform::Forget(self->FadeOut(), "ModalConfirm fade-out");
        },
        !confirmData.Disabled, confirmData.Color, StyleButtonConfirm);
    // With OnCancel as the action, the fade-out has already been started when this handler asks
    // for it again. FadeOut returns at once when the active class is gone, so the second request
    // does no harm.
    auto* cancel = new FlatButton(
        new platform::ui::Label(cancelData.Text),
        [self, cancelAction] {
            if (self && self->_opening) return;
            if (cancelAction) cancelAction();
            if (self) platform::Forget(self->FadeOut(), "ModalConfirm fade-out");
        },
        !cancelData.Disabled, cancelData.Color);
    cancel->Style().SetMarginLeft(Length::Px(20));
    row->HierarchyAdd(confirm);
    // A notice has one button: a cancel button without a caption is left out.
    if (cancelData.Text.isEmpty()) {
        // It was not added to the row, so no parent would delete it.
        delete cancel;
    } else {
        row->HierarchyAdd(cancel);
    }

    panel->HierarchyAdd(close);
    QString path;
    bool rotated = false;
    // A bare path leaves rotated false; the variant's other alternative carries its own flag.
    if (const auto* bare = std::get_if<QString>(&icon)) {
        path = *bare;
    } else {
        const auto& data = std::get<IconData>(icon);
        path = data.Path;
        rotated = data.Rotated;
    }
    if (!path.isEmpty()) {
        auto* iconElement = new Element();
        iconElement->AddToClassList(StyleIcon);
        iconElement->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(path));
        if (rotated) {
            iconElement->AddToClassList(StyleIconRotate);
            // Runs as long as the icon lives: its scheduler goes with it.
            ElementTools::SetLoopAnimationRotation(iconElement);
        }
        panel->HierarchyAdd(iconElement);
    }
    panel->HierarchyAdd(messageLabel);
    panel->HierarchyAdd(row);
    return panel;
}

// The owner's action runs before the fade, so the caller has its answer while the dialog is still
// fading.
void ModalConfirm::OnCancel() {
    if (_opening) return;
    if (_onCancel) _onCancel();
    platform::Forget(FadeOut(), "ModalConfirm fade-out");
}

// The active class is added 50 ms after the dialog enters the tree, so the dialog first exists in
// its inactive style and then changes. FadeOut tests for the same class.
platform::Task<void> ModalConfirm::FadeIn(Element* container) {
    QPointer<ModalConfirm> self(this);
    container->Add(this);
    // A tap in these first frames would answer a dialog that then stays on screen: ignored.
    _opening = true;
    co_await platform::Delay(50);
    // The dialog may have been destroyed during the wait, and the lines below touch its members.
    if (!self) co_return;
    _opening = false;
    AddToClassList(StyleModalActive);
}

// The active class doubles as a run-once guard: the first call removes it, and a repeated call
// finds it missing and returns.
platform::Task<void> ModalConfirm::FadeOut() {
    if (!ClassListContains(StyleModalActive)) co_return;
    QPointer<ModalConfirm> self(this);
    RemoveFromClassList(StyleModalActive);
    co_await platform::Delay(360);
    if (!self) co_return;
    RemoveFromHierarchy();
    // Deletion is left to the event loop, so the object still exists while this coroutine
    // finishes.
    deleteLater();
}

// Cross-fades two panels. The new one enters beside the old; a frame later the old one gets its
// exit class, 150 ms after that the new one loses its enter class, and after another 360 ms the
// old one is deleted. Until then Content() returns the old panel.
platform::Task<void> ModalConfirm::UpdateContent(const QString& message, const ButtonData& confirmData,
                                                 const ButtonData& cancelData, const Icon& icon) {
    QPointer<ModalConfirm> self(this);
    QPointer<Element> next = BuildContent(message, confirmData, _onConfirm, cancelData, [this] { OnCancel(); }, icon);
    next->AddToClassList(StyleContentEnter);
    HierarchyAdd(next);
    // Gives the new panel a frame in its enter style before the change starts.
    co_await platform::NextFrame();
    if (!self || !next) co_return;
    QPointer<Element> old = _content;
    if (old) old->AddToClassList(StyleContentExit);
    co_await platform::Delay(150);
    if (!self || !next) co_return;
    next->RemoveFromClassList(StyleContentEnter);
    co_await platform::Delay(360);
    if (!self || !next) co_return;
    // The old panel is watched separately, since it can be destroyed during the waits while the
    // dialog lives on.
    if (old) {
        old->RemoveFromHierarchy();
        old->deleteLater();
    }
    _content = next;
}
