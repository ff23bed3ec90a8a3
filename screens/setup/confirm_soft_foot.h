#pragma once
// The three-step hint with the confirm button that the soft-foot screen shows while one foot is
// measured: loosen, watch the reading, tighten and confirm.
#include <QString>
#include <functional>

#include "platform/qt/element.h"
#include "platform/qt/element_scheduler.h"

class ActionButton;

class ConfirmSoftFoot : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "ConfirmSoftFoot";
    static constexpr const char* StyleContainer = "container-confirm-soft-foot";
    static constexpr const char* StyleRoot = "confirm-soft-foot";
    static constexpr const char* StyleActive = "container-confirm-soft-foot--active";
    static constexpr const char* StyleStep = "confirm-soft-foot-step";
    static constexpr const char* StyleStepNumber = "confirm-soft-foot-step__number";
    static constexpr const char* StyleStepIcon = "confirm-soft-foot-step__icon";
    static constexpr const char* StyleConfirm = "confirm-soft-foot__confirm";

    ConfirmSoftFoot(std::function<void()> onConfirm, const QString& styleRes = StyleResource);
    ConfirmSoftFoot();

    // Adds the active class after the delay.
    void Show(int delayMs);
    void Hide();
    bool IsActive() const { return ClassListContains(StyleActive); }
    ActionButton* ConfirmButton() const { return _confirm; }

private:
    platform::ui::Element* CreateStep(const QString& modifier, int number);

    ActionButton* _confirm = nullptr;
    platform::ui::ScheduledItemPtr _scheduledItem;
};
