#pragma once
// Owns the personalised-tolerance dialog and its keypad: holds the text being edited, walks the
// four cards on confirm, shows and hides both, and announces the dialog's visibility.
#include <QPointer>
#include <QString>
#include <array>
#include <utility>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/owned_element.h"
#include "platform/qt/text_element.h"
#include "ui/kit/tolerance_input_dialog.h"
#include "ui/kit/tolerance_num_pad.h"
#include "ui/kit/ui_controller.h"

class ToleranceInputDialogController : public UIController {
public:
    static constexpr int MaxInputLength = 4;
    static constexpr int ShowDelayMs = 250;
    static constexpr int HideDelayMs = 500;

    explicit ToleranceInputDialogController(platform::ui::Element* root);
    ~ToleranceInputDialogController() override;

    static ToleranceInputDialogController* Instance() { return _instance; }
    static platform::Event<bool>& DialogVisibilityChanged() { return _dialogVisibilityChanged; }
    static bool IsDialogVisible() { return _isDialogVisible; }

    void Initialize() override;
    // Fire-and-forget.
    void Show();
    void Hide();

    void OnTextValueChanged();
    // A click on a card's value element or its label.
    void OnToleranceFieldPressed(platform::ui::Element* clicked);
    void OnInputButtonPressed(const QString& key);
    void OnSignButtonPressed();
    void OnBackspaceButtonPressed();
    void OnCancelButtonPressed();
    void OnConfirmedButtonPressed();
    void OnAddToleranceButtonPressed();

    platform::Event<> textValueChanged;

    // (offset caption, fissure caption); empty until the first Show.
    const std::pair<QString, QString>& Units() const { return _units; }
    ToleranceInputDialog* Dialog() const { return _dialog; }
    ToleranceNumPad* NumPad() const { return _numPad; }
    int CurrentFieldIndex() const { return _currentField.first; }
    const QString& TextFieldValue() const { return _textFieldValue; }

private:
    platform::Task<void> ShowAsync();
    platform::Task<void> HideAsync();
    void SetText(const QString& text);
    static void SetVisible(bool visible);

    static inline ToleranceInputDialogController* _instance = nullptr;
    static inline platform::Event<bool> _dialogVisibilityChanged;
    static inline bool _isDialogVisible = false;

    QPointer<platform::ui::Element> _root;
    platform::ui::OwnedElement<ToleranceInputDialog> _dialog;
    platform::ui::OwnedElement<ToleranceNumPad> _numPad;
    // AcceptableOffset, AcceptableFissure, ExcellentOffset, ExcellentFissure.
    std::array<platform::ui::Label*, 4> _fields{};
    std::pair<int, platform::ui::Label*> _currentField{0, nullptr};
    QString _textFieldValue = "0";
    std::pair<QString, QString> _units;
    platform::Unsubscribe _textSubscription;
};
