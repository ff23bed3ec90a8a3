#pragma once
// The setup screen of express mode: the two distances between the units on the 3D stand, and a
// Continue button to the measurement. It takes the setup slot of the screen manager while
// express mode is on.
#include <QPointer>

#include "platform/core/task.h"
#include "platform/qt/owned_element.h"
#include "screens/flow/screen.h"
#include "ui/kit/action_button.h"
#include "ui/kit/update_mirel_distance_btn.h"

class ContinueButton : public ActionButton {
public:
    static constexpr int ShowDelayMs = 50;
    static constexpr int HideMs = 500;
    explicit ContinueButton(std::function<void()> onClick);
    void Show();
    platform::Task<void> Hide();
    bool IsShown() const { return ClassListContains("continue-button--active"); }
};

class ExpressSetupScreen : public BasicAlignment::Screen {
public:
    static constexpr int HideLabelsDelayMs = 50;
    struct References {
        platform::ui::Element* ScreenContent = nullptr;
        BasicAlignment::Screen* Measurement = nullptr;
    };

    ExpressSetupScreen(BasicAlignment::ScreenManager* ctx, References references);
    ~ExpressSetupScreen() override;

    platform::Task<void> EnterState() override;
    void ExitState() override;

    ContinueButton* Continue() const { return _continueButton; }
    UpdateMirelDistanceBtn* DistanceButton() const { return _updateMirelDistanceBtn; }

private:
    References _refs;
    platform::ui::OwnedElement<ContinueButton> _continueButton;
    platform::ui::OwnedElement<UpdateMirelDistanceBtn> _updateMirelDistanceBtn;
};
