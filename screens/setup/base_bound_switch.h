#pragma once
// The base-bound switch of the setup screen: a lock switch that turns the choice of locked feet on
// and off and, while it is on, one foot switch per foot of both machines (stationary first) with
// which the user picks the two feet that stay bolted. The marks follow the machine setup: a click
// asks the model, which refuses a third lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"

class Switch;

class BaseBoundSwitch : public platform::ui::Element {
public:
    static constexpr const char* STYLES = "BaseBoundSwitch";
    static constexpr const char* StyleRoot = "base-bound-switch";
    static constexpr const char* StyleFootSwitch = "foot-switch";
    static constexpr const char* StyleLocked = "locked";
    static constexpr const char* StyleContainer = "foot-switch-container";
    static constexpr const char* StyleContainerS = "foot-switch-container-s";
    static constexpr const char* StyleContainerM = "foot-switch-container-m";
    static constexpr const char* StyleTurnAround = "turn-around";
    static constexpr int ShowDelayMs = 50;
    static constexpr int HideMs = 300;
    static constexpr int FeetHideMs = 300;
    static constexpr float FeetHiddenOffsetPx = 300.0f;

    // One foot position; it reports clicks and leaves its own "locked" mark to its owner.
    class FootSwitch : public platform::ui::Element {
    public:
        static constexpr float RectangularWidthPx = 75.0f;
        using Click = std::function<void(int, bool)>;

        FootSwitch(int index, bool locked, Click onClick, bool loadStyles, bool rectangular);
        int Index() const { return _index; }
        bool IsLocked() const { return ClassListContains(StyleLocked); }

    private:
        int _index;
        Click _onClick;
    };

    // The foot beside the results' and live machine drawings: it turns the customisation on and
    // leads to the setup screen.
    class ActivationButton : public FootSwitch {
    public:
        ActivationButton();
    };

    BaseBoundSwitch(bool enabled, std::function<void(bool)> onSwitch, std::function<void(int, bool)> onFootSwitch,
                    bool isTurnedAround);
    ~BaseBoundSwitch() override;

    void Show();
    platform::Task<void> Hide();
    void TurnAround(bool turnAround);

    Switch* LockSwitch() const { return _lockSwitch; }
    const std::vector<FootSwitch*>& AllFeet() const { return _allFeet; }
    platform::ui::Element* FeetContainerS() const { return _feetContainerS; }
    platform::ui::Element* FeetContainerM() const { return _feetContainerM; }
    // The rows are shown (not yet hidden after a switch-off).
    bool FeetShown() const { return _feetShown; }

private:
    void OnToggle(bool value);
    void SetEnabledFeet(bool enabled);
    void SetFootLocked(int globalIndex, bool locked);
    void Update();
    void CreateFeetContainers();
    void CreateAllFeet();
    platform::Task<void> HideFeetAfterAnimation(platform::CancellationToken token);
    void SetFeetRowsShown(bool shown);

    platform::ui::Element* _feetContainerS = nullptr;
    platform::ui::Element* _feetContainerM = nullptr;
    Switch* _lockSwitch = nullptr;
    std::vector<FootSwitch*> _allFeet;
    std::function<void(bool)> _onToggle;
    std::function<void(int, bool)> _onFootSwitch;
    std::unique_ptr<platform::CancellationTokenSource> _hiddenFeetCts;
    platform::ui::Translate _hiddenTranslate;
    bool _feetShown = false;
};
