#pragma once
// The side-bar button that turns the scene around: a press starts the view settings' toggle
// (not awaited), which keeps the button disabled while the turns play. Whoever publishes the
// button may follow each toggle (the base-bound switch turns with the scene).
#include <QPointer>
#include <QString>
#include <functional>

#include "alignment/measure_live/view_settings.h"
#include "platform/qt/owned_element.h"

#include "ui/kit/action_button.h"

class TurnAroundButton : public ViewSettings::ITurnAroundButton {
public:
    // Installs itself as the view settings' button.
    TurnAroundButton(ViewSettings& viewSettings, const QString& caption);
    ~TurnAroundButton() override;
    TurnAroundButton(const TurnAroundButton&) = delete;
    TurnAroundButton& operator=(const TurnAroundButton&) = delete;

    void SetEnabled(bool enabled) override;
    ActionButton* Button() const { return _button.Get(); }
    // Called after each toggle started with the new flag.
    void SetOnToggled(std::function<void(bool isTurnedAround)> onToggled) { _onToggled = std::move(onToggled); }

private:
    void Press();

    ViewSettings& _viewSettings;
    platform::ui::OwnedElement<ActionButton> _button;
    std::function<void(bool)> _onToggled;
};
