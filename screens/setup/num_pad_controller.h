#pragma once
// Owns the keypad of the three setup screens that type one number into the machine setup: holds
// the text being edited, prepares the pad for the current screen, slides it in and out, and on
// confirm writes the number where the current screen wants it.
#include <QPointer>
#include <QString>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/owned_element.h"
#include "ui/kit/num_pad.h"
#include "screens/setup/i_setup_screens.h"
#include "ui/kit/ui_controller.h"

class NumPadController : public UIController {
public:
    static constexpr int MaxInputLength = 5;
    static constexpr int ShowDelayMs = 250;
    static constexpr int HideDelayMs = 400;

    NumPadController(ISetupScreens* screens, platform::ui::Element* root);
    ~NumPadController() override;

    static NumPadController* Instance() { return _instance; }

    void Initialize() override;
    // Fire-and-forget; the screens do not await them.
    void Show();
    void Hide();

    void OnTextValueChanged();
    void OnDimensionFieldChanged(DimensionsFields field);
    void OnInputButtonPressed(const QString& key);
    void OnSignButtonPressed();
    void OnBackspaceButtonPressed();
    void OnCancelButtonPressed();
    void OnConfirmedClicked();

    platform::Event<> textValueChanged;

    const QString& TextFieldValue() const { return _textFieldValue; }
    NumPad* Pad() const { return _numPad; }

private:
    platform::Task<void> ShowAsync();
    platform::Task<void> HideAsync();
    void SetupNumPad();
    void SetText(const QString& text);

    static inline NumPadController* _instance = nullptr;
    ISetupScreens* _statesCtx;
    QPointer<platform::ui::Element> _root;
    platform::ui::OwnedElement<NumPad> _numPad;
    QString _textFieldValue = "0";
    std::vector<platform::Unsubscribe> _subscriptions;
};
