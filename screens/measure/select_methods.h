/*
 * Declares the method row, which passes picks on through two events: one for the chosen method and
 * one for a request to open its settings. UpdateMethods rebuilds the row and selects again, while
 * SetLayout only switches a style class. The private show and hide pair shares one flag with its
 * delayed callbacks.
 */
#pragma once
// The row of the five measurement-method buttons and the small settings button that is shown
// while the continuous method is chosen. A pick goes straight into the measurement model; the
// row reads the model's method only when it rebuilds.
#include <QString>
#include <map>

#include "alignment/models/measurement_method_type.h"
#include "platform/core/event.h"
#include "ui/kit/custom_element.h"

namespace platform::ui {
class Button;
}

class SelectMethods : public CustomElement {
public:
    enum class Type : int { Horizontal = 0, Vertical = 1 };

    static constexpr const char* StyleResource = "SelectMethods";
    static constexpr const char* StyleRow = "select-methods";
    static constexpr const char* StyleMethod = "method";
    static constexpr const char* StyleMethodLabel = "method__label";
    static constexpr const char* StyleMethodActive = "method--active";
    static constexpr const char* StyleHorizontal = "select-methods--horizontal";
    static constexpr const char* StyleSettingsButton = "show-method-settings-btn";
    // Wait between the start of the fade-out and the removal from the layout. An opacity
    // transition in the style sheet that lasts longer would be cut off.
    static constexpr int APPEARANCE_DELAY_MS = 220;
    static constexpr int FADE_IN_DELAY_MS = 50;

    explicit SelectMethods(const QString& styleRes = StyleResource);

    void UpdateMethods();
    void SetLayout(Type type);

    // Raised on each rebuild too, not only on a click.
    platform::Event<MeasurementMethodType> MethodSelected;
    platform::Event<> ShowMethodSettingsClicked;

    // Null for a type without a button; the pointer is good only until the next UpdateMethods.
    platform::ui::Button* MethodButton(MeasurementMethodType type) const;
    platform::ui::Button* SettingsButton() const { return _showMethodSettingsBtn; }
    MeasurementMethodType CurrentMethodType() const { return _currentMethodType; }

private:
    struct MethodConfig {
        QString Caption;
        QString Icon;
    };
    static MethodConfig GetMethodConfig(MeasurementMethodType type);
    platform::ui::Button* CreateMethodBtn(const QString& text, const QString& iconPath, std::function<void()> onClick);
    platform::ui::Button* CreateShowMethodSettingsBtn();
    void SetMethod(MeasurementMethodType methodType);
    void UpdateMethodSettingsButtonVisibility(MeasurementMethodType methodType);
    void OnShowMethodSettingsClicked();
    void ShowMethodSettingsButton();
    void HideMethodSettingsButton();

    std::map<MeasurementMethodType, platform::ui::Button*> _methodButtons;
    platform::ui::Button* _showMethodSettingsBtn = nullptr;
    // Holds the wanted state, not the drawn one: it is already false while the button is still
    // fading out.
    bool _isMethodSettingsButtonVisible = false;
    MeasurementMethodType _currentMethodType = MeasurementMethodType::Oclock;
    // Not reset by a rebuild, so the unconditional first write to the model happens once per row.
    bool _modelInitialized = false;
};
