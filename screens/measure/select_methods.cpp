/*
 * Builds the method buttons and sends every choice, by click or by rebuild, through SetMethod.
 * That moves the active style, writes the model, shows or hides the settings button and lastly
 * raises MethodSelected. A rebuild creates new buttons, so pointers fetched before it must not be
 * kept. The settings button fades in two steps, with display and opacity changed at different
 * times; the delayed step checks the state again because the opposite call may have come in
 * between.
 */
#include "screens/measure/select_methods.h"

#include <QPointer>
#include <array>
#include <stdexcept>

#include "alignment/measure/measurement.h"
#include "core/l10n/i18n.h"
#include "platform/qt/resources.h"
#include "platform/qt/text_element.h"

using platform::ui::Button;
using platform::ui::Display;
using platform::ui::Label;
using platform::ui::PickingMode;

namespace {
// The order here is the order in the row. Each entry needs a case in GetMethodConfig, which throws
// for an unknown type, and UpdateMethods treats MirelSpin as the last button.
constexpr std::array<MeasurementMethodType, 5> Methods{MeasurementMethodType::Oclock, MeasurementMethodType::MirelAngle,
                                                      MeasurementMethodType::MirelSector, MeasurementMethodType::MirelPoints,
                                                      MeasurementMethodType::MirelSpin};
}

// The first MethodSelected is raised from in here, before a host can subscribe; it has to read
// CurrentMethodType for the starting choice.
SelectMethods::SelectMethods(const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList(StyleRow);
    UpdateMethods();
}

SelectMethods::MethodConfig SelectMethods::GetMethodConfig(MeasurementMethodType type) {
    const auto& m = Internationalization::I18n::Current().measurement.methods;
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    switch (type) {
        case MeasurementMethodType::Oclock: return {q(m.Clock), "clock-icon"};
        case MeasurementMethodType::MirelAngle: return {q(m.MirelAngle), "mirel-angle-icon"};
        case MeasurementMethodType::MirelSector: return {q(m.MirelSector), "mirel-sector-icon"};
        case MeasurementMethodType::MirelPoints: return {q(m.MirelPoints), "mirel-point-icon"};
        case MeasurementMethodType::MirelSpin: return {q(m.MirelSpin), "mirel-spin-icon"};
        default: break;
    }
    throw std::out_of_range("type");
}

// Captions are read again from the current language, so calling this after a language change
// refreshes them. The pointers and the visibility flag are reset together with the children, since
// the new settings button starts hidden.
void SelectMethods::UpdateMethods() {
    Clear();
    _showMethodSettingsBtn = nullptr;
    _isMethodSettingsButtonVisible = false;
    _methodButtons.clear();
    for (auto type : Methods) {
        auto config = GetMethodConfig(type);
        auto* button = CreateMethodBtn(config.Caption, config.Icon, [this, type] { SetMethod(type); });
        _methodButtons[type] = button;
        // The last method button needs no gap after it.
        if (type == MeasurementMethodType::MirelSpin) button->Style().SetMarginRight(platform::ui::Length::Px(0));
        HierarchyAdd(button);
    }
    _showMethodSettingsBtn = CreateShowMethodSettingsBtn();
    HierarchyAdd(_showMethodSettingsBtn);
    auto* model = Models::Measurement::Instance();
    auto current = model ? model->CurrentMethod() : MeasurementMethodType::Oclock;
    // A model method without a button falls back to Oclock, and SetMethod then writes that
    // fallback into the model as well.
    SetMethod(_methodButtons.count(current) ? current : MeasurementMethodType::Oclock);
}

Button* SelectMethods::MethodButton(MeasurementMethodType type) const {
    auto it = _methodButtons.find(type);
    return it == _methodButtons.end() ? nullptr : it->second;
}

// Vertical has no class of its own; it is the absence of the horizontal one.
void SelectMethods::SetLayout(Type type) { EnableInClassList(StyleHorizontal, type == Type::Horizontal); }

Button* SelectMethods::CreateMethodBtn(const QString& text, const QString& iconPath, std::function<void()> onClick) {
    auto* button = new Button();
    button->AddToClassList(StyleMethod);
    button->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(iconPath));
    button->Clicked().Subscribe(std::move(onClick));
    auto* label = new Label(text);
    label->AddToClassList(StyleMethodLabel);
    // The label lies over the button, so it ignores the pointer and lets the click reach the
    // button.
    label->SetPickingMode(PickingMode::Ignore);
    button->HierarchyAdd(label);
    return button;
}

Button* SelectMethods::CreateShowMethodSettingsBtn() {
    auto* button = new Button();
    button->Clicked().Subscribe([this] { OnShowMethodSettingsClicked(); });
    button->AddToClassList(StyleSettingsButton);
    button->Style().SetDisplay(Display::None);
    button->Style().SetOpacity(0);
    button->SetPickingMode(PickingMode::Ignore);
    return button;
}

// The old button is looked up through _currentMethodType, so its style must be removed before that
// field is overwritten.
void SelectMethods::SetMethod(MeasurementMethodType methodType) {
    if (auto* old = MethodButton(_currentMethodType)) old->RemoveFromClassList(StyleMethodActive);
    auto* model = Models::Measurement::Instance();
    // The first call with a model writes the method even if the model already holds it; later
    // calls write only a change. If the model starts at MirelSpin, the first build still sets it,
    // but a click on MirelSpin after that does not.
    if (model && (!_modelInitialized || methodType != model->CurrentMethod())) {
        model->SetMethod(methodType);
        _modelInitialized = true;
    }
    if (auto* button = MethodButton(methodType)) button->AddToClassList(StyleMethodActive);
    _currentMethodType = methodType;
    UpdateMethodSettingsButtonVisibility(methodType);
    // Raised last, so listeners find the model and the row up to date. It also fires when the
    // current method is picked again.
    MethodSelected.Invoke(methodType);
}

void SelectMethods::UpdateMethodSettingsButtonVisibility(MeasurementMethodType methodType) {
    if (!_showMethodSettingsBtn) return;
    if (methodType == MeasurementMethodType::MirelSpin) ShowMethodSettingsButton();
    else HideMethodSettingsButton();
}

void SelectMethods::OnShowMethodSettingsClicked() {
    if (_currentMethodType == MeasurementMethodType::MirelSpin) ShowMethodSettingsClicked.Invoke();
}

void SelectMethods::ShowMethodSettingsButton() {
    auto* button = _showMethodSettingsBtn;
    if (!button) return;
    // Already shown: only opacity and picking are confirmed, without restarting the fade.
    if (_isMethodSettingsButtonVisible && button->Resolved().GetDisplay() == Display::Flex) {
        button->Style().SetOpacity(1);
        button->SetPickingMode(PickingMode::Position);
        return;
    }
    _isMethodSettingsButtonVisible = true;
    // Opacity stays 0 while the button enters the layout and rises 50 ms later; set at once, there
    // would be no transparent state to fade from.
    button->Style().SetOpacity(0);
    button->Style().SetDisplay(Display::Flex);
    button->SetPickingMode(PickingMode::Position);
    QPointer<SelectMethods> self(this);
    QPointer<Button> target(button);
    button->Schedule()
        .Execute([self, target] {
            // The QPointers turn null if the row or button is destroyed during the wait, and the
            // pointer comparison rejects a button replaced by a rebuild.
            if (self && target && self->_showMethodSettingsBtn == target && self->_isMethodSettingsButtonVisible)
                target->Style().SetOpacity(1);
        })
        ->StartingIn(FADE_IN_DELAY_MS);
}

void SelectMethods::HideMethodSettingsButton() {
    auto* button = _showMethodSettingsBtn;
    if (!button) return;
    if (!_isMethodSettingsButtonVisible && button->Resolved().GetDisplay() == Display::None) return;
    _isMethodSettingsButtonVisible = false;
    // Clicks are cut off at once, while display goes to None only after 220 ms so that the fade
    // can be seen.
    button->SetPickingMode(PickingMode::Ignore);
    button->Style().SetOpacity(0);
    QPointer<SelectMethods> self(this);
    QPointer<Button> target(button);
    button->Schedule()
        .Execute([self, target] {
            // If the button is hidden at 0 ms and shown again at 100 ms, this runs at 220 ms,
            // finds the flag true and leaves the button in the layout.
            if (self && target && self->_showMethodSettingsBtn == target && !self->_isMethodSettingsButtonVisible)
                target->Style().SetDisplay(Display::None);
        })
        ->StartingIn(APPEARANCE_DELAY_MS);
}
