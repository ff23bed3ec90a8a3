/*
 * Times the 16 ms steps and moves one sector's length and colour a fraction of the way to their
 * targets. Start stores the clock reading that the first NextDelta measures from. A tick can turn
 * that delta into fractions for StepSector, and call Stop once no sector reports Moving.
 */
#include "ui/visuals/sector_animation.h"

#include <cmath>

#include "core/utils/color_utils.h"

namespace visuals {

using Libraries::ColorUtils;

void SectorAnimation::Start(platform::ui::Element& owner, std::function<void()> tick) {
    if (_schedule) return;
    _lastStepTime = FrameSeconds();
    _schedule = owner.Schedule().Execute(std::move(tick));
    _schedule->Every(16);
}

void SectorAnimation::Stop() {
    if (!_schedule) return;
    _schedule->Pause();
    _schedule.reset();
}

double SectorAnimation::NextDelta() {
    double now = FrameSeconds();
    // A clock that has not advanced still yields a step: with 10.0 stored and read, 10.016 is kept
    // and about 0.016 returned.
    if (now <= _lastStepTime) now = _lastStepTime + 0.016;
    const double dt = now - _lastStepTime;
    _lastStepTime = now;
    return dt;
}

SectorStepResult StepSector(RingSector& s, float lengthFraction, float colorFraction, float lengthEpsilon) {
    SectorStepResult result;
    if (std::abs(s.CurrentLength - s.TargetLength) > lengthEpsilon) {
        // With a fraction of 0.25, a length of 0 bound for 8 goes to 2, then 3.5; such steps only
        // creep closer, so a gap within the epsilon is closed by assignment.
        s.CurrentLength += lengthFraction * (s.TargetLength - s.CurrentLength);
        if (std::abs(s.CurrentLength - s.TargetLength) <= lengthEpsilon) s.CurrentLength = s.TargetLength;
        result.Changed = true;
    } else if (!Approximately(s.CurrentLength, s.TargetLength)) {
        s.CurrentLength = s.TargetLength;
        result.Changed = true;
    }
    if (ColorUtils::Difference(s.CurrentColor, s.TargetColor) > ColorUtils::COLOR_EPSILON) {
        s.CurrentColor.r += colorFraction * (s.TargetColor.r - s.CurrentColor.r);
        s.CurrentColor.g += colorFraction * (s.TargetColor.g - s.CurrentColor.g);
        s.CurrentColor.b += colorFraction * (s.TargetColor.b - s.CurrentColor.b);
        s.CurrentColor.a += colorFraction * (s.TargetColor.a - s.CurrentColor.a);
        if (ColorUtils::Difference(s.CurrentColor, s.TargetColor) <= ColorUtils::COLOR_EPSILON) s.CurrentColor = s.TargetColor;
        result.Changed = true;
    }
    result.Moving = std::abs(s.CurrentLength - s.TargetLength) > lengthEpsilon ||
                    ColorUtils::Difference(s.CurrentColor, s.TargetColor) > ColorUtils::COLOR_EPSILON;
    return result;
}

}  // namespace visuals
