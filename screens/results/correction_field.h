#pragma once
// The correction of one foot: a signed value with two decimals, the unit box and two arrow
// groups, of which the group of the correction's direction flashes once a second while the field
// is enabled and not locked.
#include <optional>

#include "platform/qt/element_scheduler.h"
#include "platform/qt/text_element.h"

class CorrectionField : public platform::ui::Label {
public:
    static constexpr int FlashIntervalMs = 1000;

    explicit CorrectionField(float value = 0, std::optional<bool> locked = std::nullopt);

    void SetValue(double value, bool inverted);
    void SetLocked(bool locked);
    void SetEnabled(bool enabled);
    bool IsLocked() const { return _isLocked; }
    bool Enabled() const { return _enabled; }
    bool IsDown() const { return _isDown; }
    bool IsFlashing() const { return _flashing; }

    platform::ui::Element* ArrowsUp() const { return _directionArrowsUp; }
    platform::ui::Element* ArrowsDown() const { return _directionArrowsDown; }

    static QString Format(double value);

private:
    void Flash();
    void PauseFlashing();
    void ResumeFlashing();

    platform::ui::Element* _directionArrowsUp = nullptr;
    platform::ui::Element* _directionArrowsDown = nullptr;
    platform::ui::ScheduledItemPtr _arrowFlashScheduler;
    bool _isDown = false;
    bool _isLocked = false;
    bool _enabled = true;
    bool _flashing = true;
};
