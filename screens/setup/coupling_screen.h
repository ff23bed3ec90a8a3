#pragma once
// Takes the coupling diameter with the keypad through the coupling camera, then returns to the
// setup slot.
#include "screens/flow/screen.h"

class CouplingScreen : public BasicAlignment::Screen {
public:
    explicit CouplingScreen(BasicAlignment::ScreenManager* ctx);
    ~CouplingScreen() override;

    static CouplingScreen* Instance() { return _instance; }

    platform::Task<void> EnterState() override;
    void ExitState() override;
    // After the keypad stored the confirmed diameter.
    void HandleCouplingTextValueChanged();

private:
    static inline CouplingScreen* _instance = nullptr;
};
