#pragma once
// Takes the machine speed with the keypad through the speed camera, then leads to the tolerances
// (in express mode back to the setup slot). A speed of 0 or below is refused: the previous speed
// stays and the keypad says why.
#include <functional>
#include <string>

#include "screens/flow/screen.h"
#include "screens/setup/dimensions_screen.h"

class RpmScreen : public BasicAlignment::Screen {
public:
    explicit RpmScreen(BasicAlignment::ScreenManager* ctx);

    // The menu and the keypad it shares with the other entry screens.
    void SetDimensionsScreen(BasicAlignment::DimensionsScreen* screen) { _dimensions.Set(screen); }
    void SetTolerancesState(BasicAlignment::Screen* screen) { _tolerancesState = screen; }

    platform::Task<void> EnterState() override;
    void ExitState() override;
    // After the keypad stored the confirmed speed.
    void HandleRpmTextValueChanged();

    // The speed in force when the screen was entered or last accepted.
    float AcceptedRpm() const { return _acceptedRpm; }
    // Where the refusal is told; the keypad's message line unless replaced.
    void SetRefusalNotice(std::function<void(const std::string&)> notice) { _notice = std::move(notice); }

private:
    BasicAlignment::EntryScreensLink _dimensions;
    BasicAlignment::Screen* _tolerancesState = nullptr;
    float _acceptedRpm = 0;
    std::function<void(const std::string&)> _notice;
};
