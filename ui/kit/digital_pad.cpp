/*
 * Lets the user type a number on keys and hands it over on confirmation. The label's text is the
 * only store of the entry: each key reads it, has KeypadText work out the next text and writes
 * that back. Every key first clears the error mark, except confirm, which sets it according to
 * whether the text parses.
 */
#include "ui/kit/digital_pad.h"

#include <QLocale>

#include "core/log.h"
#include "platform/qt/style_sheet.h"
#include "ui/kit/keypad_text.h"

DigitalPad::DigitalPad(std::function<void(float)> onValueChanged, const QString& styleRes)
    : _onValueChanged(std::move(onValueChanged)) {
    // Straight from the resources: owners may give a sheet of their own that the cache must not share.
    if (auto sheet = platform::ui::StyleSheet::Load(styleRes)) AddStyleSheet(sheet);
    AddToClassList(KeypadLayout::StyleKeypad);
    AddToClassList("digitalpad");
    // The labels are assigned before the keys are added, as every key handler uses InputLabel.
    std::tie(InputLabel, UnitsLabel) = KeypadLayout::AddTextRow(this, "0", "mm");
    KeypadLayout::AddKeyRows(this,
                             {[this](const QString& k) { OnInput(k); }, [this] { OnSign(); }, [this] { OnBackspace(); },
                              [this] { OnCancel(); }, [this] { OnConfirm(); }},
                             false);
}

DigitalPad::DigitalPad()
    : DigitalPad([](float v) { Libraries::Log::Info("ui.kit.digital_pad", "value " + std::to_string(v)); }) {}

void DigitalPad::SetValue(const QString& text) { InputLabel->SetText(text); }

// The C locale keeps the decimal point a dot whatever the system language, and nine significant
// digits are enough to tell any two floats apart. 2.5 shows as "2.5".
void DigitalPad::SetValue(float value) { InputLabel->SetText(QLocale::c().toString(value, 'g', 9)); }

void DigitalPad::OnInput(const QString& key) {
    KeypadLayout::SetTextError(this, false);
    // No result means the key does not apply, and the text stays as it was.
    if (auto next = KeypadText::Input(InputLabel->Text(), key, MaxInputLength)) InputLabel->SetText(*next);
}

void DigitalPad::OnSign() {
    KeypadLayout::SetTextError(this, false);
    if (auto next = KeypadText::Sign(InputLabel->Text())) InputLabel->SetText(*next);
}

void DigitalPad::OnBackspace() {
    KeypadLayout::SetTextError(this, false);
    auto next = KeypadText::Backspace(InputLabel->Text());
    if (!next) return;
    // Deleting the last character leaves "0", so the display is never blank after this key.
    InputLabel->SetText(next->isEmpty() ? QString("0") : *next);
}

// Resets the entry without calling the owner back.
void DigitalPad::OnCancel() {
    KeypadLayout::SetTextError(this, false);
    InputLabel->SetText("0");
}

void DigitalPad::OnConfirm() {
    const QString text = KeypadText::Normalise(InputLabel->Text());
    // The tidied text is shown even if it then fails to parse, so the user sees exactly what was
    // judged.
    InputLabel->SetText(text);
    const auto value = KeypadText::Parse(text);
    KeypadLayout::SetTextError(this, !value);
    // Tests whether there is a number, not whether it is nonzero; an entered 0 is still reported.
    if (!value) return;
    if (_onValueChanged) _onValueChanged(*value);
}
