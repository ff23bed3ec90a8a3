#pragma once
// The dialog of a personalised tolerance: a name typed on the system keyboard, the machine speed,
// and four limit cards (excellent and acceptable offset and angularity) that the dialog's keypad
// fills. Cancel, add and presses on a card's value go to the owner's actions.
#include <QString>
#include <functional>

#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"
#include "ui/kit/custom_element.h"

class ToleranceInputDialog : public CustomElement {
public:
    static constexpr const char* StyleResource = "styles/InputDialogStyle";
    static constexpr const char* StyleSelected = "dialog-text-field-selected";
    static constexpr const char* StyleVisible = "enable-dialog";
    static constexpr const char* StyleMessage = "tolerance-message";

    struct Actions {
        std::function<void()> Cancel;
        std::function<void()> Add;
        // A click on a card's value element or its label.
        std::function<void(platform::ui::Element* clicked)> FieldPressed;
    };

    explicit ToleranceInputDialog(Actions actions = {}, const QString& styleRes = StyleResource);

    platform::ui::TextField* NameField() const { return _name; }
    platform::ui::TextField* RpmField() const { return _rpm; }
    // The value label of a card ("GreatOffsetCard", ...), and its unit caption.
    platform::ui::Label* CardValue(const QString& card) const;
    platform::ui::Label* CardUnits(const QString& card) const;
    // Why the limits were refused; hidden while there is nothing to say.
    platform::ui::Label* Message() const { return _message; }
    void ShowMessage(const QString& text);

private:
    platform::ui::Element* InputRow(const QString& name, const QString& iconClass, platform::ui::Element* field);
    platform::ui::Element* Card(const QString& name, const QString& accent, const QString& iconClass, const QString& title,
                                const QString& units, const QString& valueName, const QString& valueLabelName);

    platform::ui::TextField* _name = nullptr;
    platform::ui::TextField* _rpm = nullptr;
    platform::ui::Label* _message = nullptr;
    Actions _actions;
};
