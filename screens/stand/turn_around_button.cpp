#include "screens/stand/turn_around_button.h"

#include "platform/core/awaitables.h"
#include "ui/kit/action_button.h"

TurnAroundButton::TurnAroundButton(ViewSettings& viewSettings, const QString& caption)
    : _viewSettings(viewSettings),
      _button(new ActionButton([this] { Press(); }, caption, ActionButton::Color::Blue, true, {}, "TurnAround")) {
    _viewSettings.SetTurnAroundButton(this);
}

TurnAroundButton::~TurnAroundButton() {
    if (_viewSettings.TurnAroundButton() == this) _viewSettings.SetTurnAroundButton(nullptr);
}

void TurnAroundButton::SetEnabled(bool enabled) {
    if (_button) _button->SetEnabled(enabled);
}

void TurnAroundButton::Press() {
    // A disabled button takes no press; the toggle keeps it disabled until the turns have played.
    if (_button && !_button->Enabled()) return;
    // The toggle flips the flag before its first wait.
    platform::Forget(_viewSettings.ToggleTurnAround(), "turn around");
    if (_onToggled) _onToggled(_viewSettings.IsTurnedAround());
}
