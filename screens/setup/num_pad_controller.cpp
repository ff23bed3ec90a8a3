/*
 * Keeps the typed text in _textFieldValue and changes it by key presses, by a newly active
 * dimension field or by the current screen's stored value. Edits go through SetText, which raises
 * textValueChanged, and the subscription made in Initialize copies the text to the pad's label.
 * Confirm parses the text, stores the number according to the current screen and then calls that
 * screen's follow-up. Initialize must run before Show, because it creates the pad.
 */
#include "screens/setup/num_pad_controller.h"

#include "alignment/models/measurement_setup.h"
#include "alignment/models/number_text.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "ui/kit/keypad_text.h"
#include "screens/setup/unit_captions.h"

NumPadController::NumPadController(ISetupScreens* screens, platform::ui::Element* root) : _statesCtx(screens), _root(root) {}

NumPadController::~NumPadController() {
    // The subscribed handlers capture this controller, so they have to be undone before its
    // members go.
    for (auto& undo : _subscriptions) undo();
    // A shown pad goes with the tree it sits in.
    _numPad.ResetUnlessAttached();
    // A controller initialized later may have taken the place; it must not be cleared by an older
    // one going away.
    if (_instance == this) _instance = nullptr;
}

void NumPadController::Initialize() {
    _instance = this;
    if (_statesCtx) {
        _subscriptions.push_back(
            _statesCtx->ActiveFieldChanged().Subscribe([this](DimensionsFields f) { OnDimensionFieldChanged(f); }));
    }
    const KeypadHandlers handlers{[this](const QString& k) { OnInputButtonPressed(k); }, [this] { OnSignButtonPressed(); },
                                  [this] { OnBackspaceButtonPressed(); }, [this] { OnCancelButtonPressed(); },
                                  [this] { OnConfirmedClicked(); }};
    _numPad.Reset(new NumPad(handlers, KeypadLayout::StyleResource));
    _subscriptions.push_back(textValueChanged.Subscribe([this] { OnTextValueChanged(); }));
}

void NumPadController::OnTextValueChanged() {
    if (_numPad) _numPad->InputLabel->SetText(_textFieldValue);
}

// A changed text has not been judged yet, so the error mark of the previous attempt is taken off
// before the label is refreshed.
void NumPadController::SetText(const QString& text) {
    KeypadLayout::SetTextError(_numPad, false);
    _textFieldValue = text;
    textValueChanged.Invoke();
}

void NumPadController::OnDimensionFieldChanged(DimensionsFields field) {
    if (!_statesCtx) return;
    // When the stand has no such field, the text typed so far stays.
    if (auto shown = _statesCtx->DimensionFieldText(field)) SetText(*shown);
}

void NumPadController::OnInputButtonPressed(const QString& key) {
    // An empty result means the key is not applied: the text stays as it is, and so does an error
    // mark.
    if (auto next = KeypadText::Input(_textFieldValue, key, MaxInputLength)) SetText(*next);
}

void NumPadController::OnSignButtonPressed() {
    if (auto next = KeypadText::Sign(_textFieldValue)) SetText(*next);
}

void NumPadController::OnBackspaceButtonPressed() {
    if (auto next = KeypadText::Backspace(_textFieldValue)) SetText(*next);
}

void NumPadController::OnCancelButtonPressed() { SetText(""); }

void NumPadController::OnConfirmedClicked() {
    _textFieldValue = KeypadText::Normalise(_textFieldValue);
    const auto value = KeypadText::Parse(_textFieldValue);
    // Sets the mark for an unreadable text and clears it for a readable one; nothing is stored in
    // the first case.
    KeypadLayout::SetTextError(_numPad, !value);
    if (!value) return;
    auto* setup = MeasurementSetup::Instance();
    if (!setup || !_statesCtx) return;
    switch (_statesCtx->CurrentScreen()) {
        case SetupScreenKind::Dimensions:
            // The screen is asked before anything is written, so a refused distance leaves the
            // stored dimension and the active field as they were.
            if (!_statesCtx->AcceptDimensionValue(*value)) {
                KeypadLayout::SetTextError(_numPad, true);
                return;
            }
            // The value has to be stored before moving on, since ActiveFieldName is read here and
            // would otherwise name the following field.
            setup->Dimensions().SetFieldValue(_statesCtx->ActiveFieldName(), *value);
            _statesCtx->NextActiveField();
            break;
        case SetupScreenKind::Rpm:
            // Unlike a dimension, the speed is written first and judged afterwards: the speed
            // screen's follow-up reads it back from the setup and restores the earlier speed when
            // it is not above 0.
            setup->SetRpm(*value);
            _statesCtx->HandleRpmTextValueChanged();
            break;
        case SetupScreenKind::Coupling:
            setup->SetCoupling(static_cast<double>(*value));
            _statesCtx->HandleCouplingTextValueChanged();
            break;
        default: return;
    }
    // Shows the normalised text on the label. This does not touch the error mark, so one set by a
    // screen's follow-up survives.
    textValueChanged.Invoke();
}

void NumPadController::SetupNumPad() {
    if (!_statesCtx || !_numPad) return;
    auto* setup = MeasurementSetup::Instance();
    // The keypad reads and writes the invariant culture whatever the system's: a text in the
    // user's culture ("1500,5") is one its own confirm would refuse.
    switch (_statesCtx->CurrentScreen()) {
        case SetupScreenKind::Dimensions:
            _numPad->UnitsLabel->SetText(UnitCaptions::Length());
            // The text is assigned without raising textValueChanged; ShowAsync raises it once the
            // pad is in place. With no active field the old text stays.
            if (auto shown = _statesCtx->ActiveFieldText()) _textFieldValue = *shown;
            break;
        case SetupScreenKind::Rpm:
            _numPad->UnitsLabel->SetText(QString::fromStdString(Internationalization::I18n::Current().Rpm));
            if (setup) _textFieldValue = QString::fromStdString(Models::NumberText::UpToFourDecimals(setup->Rpm()));
            break;
        case SetupScreenKind::Coupling:
            _numPad->UnitsLabel->SetText(UnitCaptions::Length());
            if (setup) _textFieldValue = QString::fromStdString(setup->FormatCoupling());
            break;
        default: break;
    }
}

void NumPadController::Show() { platform::Forget(ShowAsync(), "NumPadController.Show"); }

void NumPadController::Hide() { platform::Forget(HideAsync(), "NumPadController.Hide"); }

platform::Task<void> NumPadController::ShowAsync() {
    SetupNumPad();
    if (!_numPad || !_root) co_return;
    // The pad is still up when one entry screen leads straight to another; it then needs just the
    // new text, with no second slide-in.
    if (_numPad->Parent()) {
        textValueChanged.Invoke();
        co_return;
    }
    QPointer<NumPad> pad = _numPad.Get();
    // A pad hidden before its slide-in began may still carry the class.
    pad->RemoveFromClassList(KeypadLayout::StyleEnabled);
    _root->Add(pad);
    // The pad waits in the tree without the enabled class for 250 ms. It may be removed or
    // destroyed meanwhile, hence the guarded pointer and the check after the wait.
    co_await platform::Delay(ShowDelayMs);
    // Hidden again meanwhile: it stays out.
    if (!pad || !pad->Parent()) co_return;
    pad->AddToClassList(KeypadLayout::StyleEnabled);
    textValueChanged.Invoke();
}

platform::Task<void> NumPadController::HideAsync() {
    if (!_root || !_root->Q<NumPad>()) co_return;
    QPointer<NumPad> pad = _numPad.Get();
    QPointer<platform::ui::Element> root = _root;
    pad->RemoveFromClassList(KeypadLayout::StyleEnabled);
    // The pad keeps its parent for 400 ms after losing the class, so that the slide-out can be
    // seen before it is removed.
    co_await platform::Delay(HideDelayMs);
    if (!pad || !root) co_return;
    if (pad->Parent()) pad->RemoveFromHierarchy();
}
