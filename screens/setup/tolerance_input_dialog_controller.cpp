/*
 * Runs the entry of a user-defined tolerance with an on-screen keypad. The keys edit one text
 * buffer, and an event copies that buffer into the label of the current card, so buffer and label
 * stay in step. Confirming moves on to the next card, and adding reads all four labels back,
 * checks them and stores the result in the tolerances model. Initialize has to run before Show,
 * which does nothing without the dialog and keypad. Visibility is one static flag with an event,
 * which other panels use to make room.
 */
#include "screens/setup/tolerance_input_dialog_controller.h"

#include <QLocale>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "ui/kit/keypad_layout.h"
#include "ui/kit/keypad_text.h"

using platform::ui::Element;
using platform::ui::Label;

ToleranceInputDialogController::ToleranceInputDialogController(Element* root) : _root(root) {}

ToleranceInputDialogController::~ToleranceInputDialogController() {
    if (_textSubscription) _textSubscription();
    // Shown ones go with the tree they sit in.
    _dialog.ResetUnlessAttached();
    _numPad.ResetUnlessAttached();
    // Cleared only when it still points here, so a controller initialised later keeps its place as
    // the instance.
    if (_instance == this) _instance = nullptr;
}

void ToleranceInputDialogController::Initialize() {
    _instance = this;
    _dialog.Reset(new ToleranceInputDialog({[this] { Hide(); }, [this] { OnAddToleranceButtonPressed(); },
                                            [this](Element* clicked) { OnToleranceFieldPressed(clicked); }},
                                           ToleranceInputDialog::StyleResource));
    if (auto* setup = MeasurementSetup::Instance()) {
        // Filled without a change notification, since this is the starting value and not an edit.
        _dialog->RpmField()->SetValueWithoutNotify(QLocale::c().toString(static_cast<double>(setup->Rpm()), 'g', 7));
    }
    const KeypadHandlers handlers{[this](const QString& k) { OnInputButtonPressed(k); }, [this] { OnSignButtonPressed(); },
                                  [this] { OnBackspaceButtonPressed(); }, [this] { OnCancelButtonPressed(); },
                                  [this] { OnConfirmedButtonPressed(); }};
    _numPad.Reset(new ToleranceNumPad(handlers, KeypadLayout::StyleResource));
    // Each step of the lookup accepts a missing element and gives null in the end. The slot stays
    // in the array, so the indices of the other cards don't shift.
    auto field = [this](const char* row, const char* value) -> Label* {
        auto* container = _dialog->Q("AddToleranceContainer");
        auto* r = container ? container->Q(row) : nullptr;
        auto* v = r ? r->Q(value) : nullptr;
        return v ? v->Q<Label>() : nullptr;
    };
    // The order matters twice: confirm walks the cards in it, and the add step passes the values
    // to the limits check and the new tolerance by these positions.
    _fields = {field("ShaftOffsetField", "OffsetTextField"), field("ShaftOffsetField", "AngleTextField"),
               field("AlignedShaftOffsetField", "OffsetTextField"), field("AlignedShaftOffsetField", "AngleTextField")};
    _currentField = {0, _fields[0]};
    _textSubscription = textValueChanged.Subscribe([this] { OnTextValueChanged(); });
}

void ToleranceInputDialogController::OnTextValueChanged() {
    if (_currentField.second) _currentField.second->SetText(_textFieldValue);
}

// The buffer is set before the event, because the subscriber reads it to fill the current label.
void ToleranceInputDialogController::SetText(const QString& text) {
    _textFieldValue = text;
    textValueChanged.Invoke();
}

void ToleranceInputDialogController::OnToleranceFieldPressed(Element* clicked) {
    if (!clicked) return;
    // The mark sits on the label's parent, so it is taken from the old card before the current
    // field changes.
    if (_currentField.second) _currentField.second->Parent()->RemoveFromClassList(ToleranceInputDialog::StyleSelected);
    auto* label = dynamic_cast<Label*>(clicked);
    (label ? label->Parent() : clicked)->AddToClassList(ToleranceInputDialog::StyleSelected);
    // A click on the value element itself leads to the label inside it; without one the former
    // field stays current.
    if (!label) label = clicked->Q<Label>();
    if (!label) return;
    int index = 0;
    for (size_t i = 0; i < _fields.size(); ++i) {
        if (_fields[i] == label) index = static_cast<int>(i);
    }
    _currentField = {index, label};
    // Loads the card's own text into the buffer, so that the next key continues from what the card
    // shows and not from the previous card's text.
    SetText(label->Text());
}

void ToleranceInputDialogController::OnInputButtonPressed(const QString& key) {
    if (!_currentField.second) return;
    // An empty result means the key is not accepted, and the text stays as it is. Sign and
    // backspace follow the same rule.
    if (auto next = KeypadText::Input(_textFieldValue, key, MaxInputLength)) SetText(*next);
}

void ToleranceInputDialogController::OnSignButtonPressed() {
    if (auto next = KeypadText::Sign(_textFieldValue)) SetText(*next);
}

void ToleranceInputDialogController::OnBackspaceButtonPressed() {
    if (auto next = KeypadText::Backspace(_textFieldValue)) SetText(*next);
}

// Empties the current card only; the selection stays where it is and the dialog stays open.
void ToleranceInputDialogController::OnCancelButtonPressed() { SetText(""); }

void ToleranceInputDialogController::OnConfirmedButtonPressed() {
    if (!_currentField.second) return;
    _currentField.second->Parent()->RemoveFromClassList(ToleranceInputDialog::StyleSelected);
    // The text is tidied and written to the card being left before the current field moves;
    // afterwards the buffer is reloaded from the next card and this text would be lost.
    _textFieldValue = KeypadText::Normalise(_textFieldValue);
    _currentField.second->SetText(_textFieldValue);
    // Wraps round: from index 3, (3 + 1) % 4 gives 0, the first card again.
    const int next = (_currentField.first + 1) % static_cast<int>(_fields.size());
    _currentField = {next, _fields[static_cast<size_t>(next)]};
    if (!_currentField.second) return;
    _currentField.second->Parent()->AddToClassList(ToleranceInputDialog::StyleSelected);
    SetText(_currentField.second->Text());
}

void ToleranceInputDialogController::OnAddToleranceButtonPressed() {
    if (!_dialog) return;
    auto* container = _dialog->Q("AddToleranceContainer");
    auto* nameField = container ? container->Q<platform::ui::TextField>() : nullptr;
    const std::string name = nameField ? nameField->Value().toStdString() : std::string();
    auto* setup = MeasurementSetup::Instance();
    auto* tolerances = Models::Tolerances::Instance();
    if (!setup || !tolerances) return;
    std::array<float, 4> values{};
    for (size_t i = 0; i < _fields.size(); ++i) {
        // One missing or unreadable card stops the whole step, so a partly filled tolerance is
        // never added.
        const auto v = _fields[i] ? KeypadText::Parse(_fields[i]->Text()) : std::nullopt;
        if (!v) return;  // the dialog stays open with what was typed
        values[i] = *v;
    }
    // The dialog stays open with what was typed and says what is wrong with it.
    auto* settings = Models::Settings::Instance();
    const bool inch = settings && settings->UnitType() == ArvixOpticAlgorithms::Units::Inch;
    const auto& texts = Internationalization::I18n::Current().tolerances.addToleranceDialog;
    using Check = Models::Tolerance::LimitsCheck;
    // The values are passed as typed, together with the unit they were typed in.
    const Check check = Models::Tolerance::CheckLimits(values[0], values[1], values[2], values[3], inch);
    if (check != Check::Ok) {
        // The last text serves every failed result other than the two named before it.
        const std::string& why = check == Check::NotPositive ? texts.LimitNotPositiveMsg
                                 : check == Check::TooLarge  ? texts.LimitTooLargeMsg
                                                             : texts.LimitsOrderMsg;
        _dialog->ShowMessage(QString::fromStdString(why));
        return;
    }
    _dialog->ShowMessage({});
    // The speed stored with the tolerance is the setup's, not the text of the dialog's speed
    // field.
    tolerances->Add(Models::Tolerance(name, setup->Rpm(), values[0], values[1], values[2], values[3], "", 0, 0));
    Hide();
}

void ToleranceInputDialogController::SetVisible(bool visible) {
    // The flag changes before the event, so a listener that asks IsDialogVisible gets the new
    // state.
    _isDialogVisible = visible;
    _dialogVisibilityChanged.Invoke(visible);
}

void ToleranceInputDialogController::Show() { platform::Forget(ShowAsync(), "ToleranceInputDialog.Show"); }

void ToleranceInputDialogController::Hide() { platform::Forget(HideAsync(), "ToleranceInputDialog.Hide"); }

platform::Task<void> ToleranceInputDialogController::ShowAsync() {
    // The flag is raised before the wait below, so a second Show during that wait ends here.
    if (_isDialogVisible || !_dialog || !_numPad || !_root) co_return;
    const auto& texts = Internationalization::I18n::Current();
    auto* settings = Models::Settings::Instance();
    auto* setup = MeasurementSetup::Instance();
    const bool inch = settings && settings->UnitType() == ArvixOpticAlgorithms::Units::Inch;
    const auto units = inch ? ArvixOpticAlgorithms::Units::Inch : ArvixOpticAlgorithms::Units::Mm;
    // The captions are worked out at each opening, so a unit changed in the settings appears the
    // next time. Without a setup the fissure caption is empty.
    _units = {QString::fromStdString(inch ? texts.settings.units.Mils : texts.settings.units.Mm),
              setup ? QString::fromStdString(setup->FormatFissureUnits(units)) : QString()};
    for (const char* card : {"GreatOffsetCard", "AcceptableOffsetCard"}) {
        if (auto* l = _dialog->CardUnits(card)) l->SetText(_units.first);
    }
    for (const char* card : {"GreatFissureCard", "AcceptableFissureCard"}) {
        if (auto* l = _dialog->CardUnits(card)) l->SetText(_units.second);
    }
    _dialog->ShowMessage({});
    // Guarded pointers, since the tree may delete either element during the wait. After it the
    // code uses only these locals, not the controller's members.
    QPointer<ToleranceInputDialog> dialog = _dialog.Get();
    QPointer<ToleranceNumPad> pad = _numPad.Get();
    _root->Add(dialog);
    _root->Add(pad);
    SetVisible(true);
    // Both elements are in the tree for 250 ms before they get the classes that enable and reveal
    // them.
    co_await platform::Delay(ShowDelayMs);
    if (!dialog || !pad) co_return;
    pad->AddToClassList(KeypadLayout::StyleEnabled);
    dialog->AddToClassList(ToleranceInputDialog::StyleVisible);
}

platform::Task<void> ToleranceInputDialogController::HideAsync() {
    QPointer<ToleranceInputDialog> dialog = _dialog.Get();
    QPointer<ToleranceNumPad> pad = _numPad.Get();
    if (dialog && _root && dialog->Parent() == _root) {
        dialog->RemoveFromClassList(ToleranceInputDialog::StyleVisible);
        if (pad) pad->RemoveFromClassList(KeypadLayout::StyleEnabled);
        // Announced before the fade, so listeners can react while the dialog is still leaving. It
        // also lets a Show during the fade pass its own check: hidden at 0 ms and shown at 300 ms,
        // the flag is true again at 500 ms and the removal is skipped.
        SetVisible(false);
        co_await platform::Delay(HideDelayMs);
        // Opened again while fading out: it stays.
        if (_isDialogVisible) co_return;
        if (dialog && dialog->Parent()) dialog->RemoveFromHierarchy();
        if (pad && pad->Parent()) pad->RemoveFromHierarchy();
        co_return;
    }
    // The dialog is not under the root, so there is nothing to fade; only a flag still set is
    // cleared and announced.
    if (_isDialogVisible) SetVisible(false);
}
