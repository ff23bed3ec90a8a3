#pragma once
// A small panel with the distance picture and a refresh button that asks for one reading of both
// units' distance meters; the owner's request writes the measured distance into the dimensions.
#include <functional>

#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "ui/kit/action_button.h"

class UpdateMirelDistanceBtn : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "UpdateMirelDistanceBtn";
    static constexpr const char* StyleRoot = "update-mirel-distance-btn";
    static constexpr const char* StyleVisible = "visible";
    static constexpr int ShowDelayMs = 50;
    static constexpr int HideMs = 350;

    // requestDistance: starts one distance reading that writes the fields; none when empty.
    explicit UpdateMirelDistanceBtn(std::function<void()> requestDistance = {});

    void Show();
    // Completes when the fade-out has had time to end.
    platform::Task<void> Hide();

    ActionButton* Button() const { return _btn; }

private:
    void OnClick();

    ActionButton* _btn = nullptr;
    std::function<void()> _requestDistance;
};
