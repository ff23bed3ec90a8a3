#pragma once
// One foot's shim-plate label: the correction value in a box coloured by its direction, a plus
// or minus arrow that blinks, and the shim plate sliding in under the foot or out, in a loop.
#include <string>

#include "platform/qt/tween.h"
#include "screens/stand/results_view_config.h"
#include "screens/stand/stand_content.h"

class PlateCorrection {
public:
    static constexpr int GROW_MS = 1500;
    static constexpr int BLINK_MS = 450;
    static constexpr int BLINK_CYCLES = 6;
    static constexpr int BEFORE_SLIDE_MS = 200;
    static constexpr int SLIDE_MS = 700;
    static constexpr int HOLD_MS = 1000;
    static constexpr int AFTER_RETURN_MS = 300;

    // Heights of the add and remove arrows over the foot: above the value box, or, without the
    // box, just above the loosened bolt (where the box would stand they would hang in the air).
    static constexpr float ARROW_OVER_FIELD_Y = 0.2f;
    static constexpr float ARROW_OVER_BOLT_Y = 0.085f;

    explicit PlateCorrection(Stand::PlateParts parts) : _parts(parts) {}
    ~PlateCorrection();
    PlateCorrection(const PlateCorrection&) = delete;
    PlateCorrection& operator=(const PlateCorrection&) = delete;

    void Show(float value, const ResultsViewConfig& viewConfig, bool disableField);
    void Hide();

    // The value as shown: two decimals, ties to even, a plus before positive values.
    static std::string FormatValue(float value);
    const Stand::PlateParts& Parts() const { return _parts; }
    bool IsLooping() const { return _looping; }

private:
    void StartLoop(platform::scene3d::Node* arrow, float startX, float endX);

    Stand::PlateParts _parts;
    platform::tween::Tween _scaleTween;
    platform::tween::Sequence _sequenceAnimation;
    bool _looping = false;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
