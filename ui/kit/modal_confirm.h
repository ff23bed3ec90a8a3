#pragma once
// The awaitable confirmation dialog: Show() puts it over the UI and answers true only when the
// confirm button was pressed; cancel, the close button and a click on the backdrop answer false.
// ShowWithModal() also hands back the dialog so that its content can be replaced while it is open.
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <variant>

#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/kit/flat_button.h"

class ModalConfirm : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "ModalConfirm";
    static constexpr const char* StyleModal = "modal-confirm";
    static constexpr const char* StyleModalActive = "modal-confirm--active";
    static constexpr const char* StyleContent = "modal-confirm-content";
    static constexpr const char* StyleContentEnter = "modal-confirm-content--enter";
    static constexpr const char* StyleContentExit = "modal-confirm-content--exit";
    static constexpr const char* StyleClose = "modal-confirm-content__close";
    static constexpr const char* StyleIcon = "modal-confirm-content__icon";
    static constexpr const char* StyleIconRotate = "modal-confirm-content__icon-rotate";
    static constexpr const char* StyleMessage = "modal-confirm-content__message";
    static constexpr const char* StyleButtonContainer = "modal-confirm-content__button-container";
    static constexpr const char* StyleButtonConfirm = "modal-confirm-content__button--confirm";

    struct ButtonData {
        QString Text;
        FlatButton::Color Color = FlatButton::Color::Gray;
        bool Disabled = false;
    };
    struct IconData {
        QString Path;
        bool Rotated = false;
    };
    // A bare resource path (never spins) or an IconData; an empty path means no icon.
    using Icon = std::variant<QString, IconData>;

    static platform::Task<bool> Show(platform::ui::Element* root, const QString& message, const ButtonData& confirmData,
                                     const ButtonData& cancelData, const Icon& icon = QString());
    // The dialog deletes itself once it has faded out: the pointer turns null then.
    static std::pair<platform::Task<bool>, QPointer<ModalConfirm>> ShowWithModal(platform::ui::Element* root, const QString& message,
                                                                        const ButtonData& confirmData,
                                                                        const ButtonData& cancelData,
                                                                        const Icon& icon = QString());

    ModalConfirm(const QString& message, const ButtonData& confirmData, std::function<void()> onConfirm,
                 const ButtonData& cancelData, std::function<void()> onCancel, const Icon& icon = QString(),
                 const QString& styleRes = StyleResource);
    // For markup: empty message, "Confirm" and "Cancel" in grey, no icon; the actions only log.
    ModalConfirm();

    // Replaces the content panel (the confirm and cancel actions stay those of the constructor).
    platform::Task<void> UpdateContent(const QString& message, const ButtonData& confirmData, const ButtonData& cancelData,
                                       const Icon& icon = QString());
    // Fades out and leaves the tree (and is deleted); nothing when not shown.
    platform::Task<void> FadeOut();

    platform::ui::Element* Content() const { return _content; }

private:
    platform::Task<void> FadeIn(platform::ui::Element* container);
    void OnCancel();
    platform::ui::Element* BuildContent(const QString& message, const ButtonData& confirmData,
                                        std::function<void()> confirmAction, const ButtonData& cancelData,
                                        std::function<void()> cancelAction, const Icon& icon);

    platform::ui::Element* _content = nullptr;
    std::function<void()> _onConfirm;
    std::function<void()> _onCancel;
    bool _opening = false;
};
