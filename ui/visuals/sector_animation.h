#pragma once
// The animation both sector rings run: every sector's length and colour approach their targets
// exponentially, one step every 16 ms on the element's scheduler (the first on the next frame),
// until a step leaves nothing away from its target.
#include <algorithm>
#include <functional>

#include "platform/qt/element.h"
#include "ui/visuals/ring_common.h"

namespace visuals {

// What both rings keep of a sector: where it is, its length and colour now and where they are
// going, and the three marks a user's taps put on it.
struct RingSector {
    float CenterDeg = 0;
    float LengthDeg = 0;
    float CurrentLength = 0;
    float TargetLength = 0;
    Color CurrentColor{0, 0, 0, 0};
    Color TargetColor{0, 0, 0, 0};
    bool Highlighted = false;
    bool Active = false;
    bool Hidden = false;
};

class SectorAnimation {
public:
    // Starts the steps unless they already run; `tick` is called at each, and stops them itself.
    void Start(platform::ui::Element& owner, std::function<void()> tick);
    void Stop();
    bool IsRunning() const { return _schedule != nullptr; }
    // Seconds since the previous step (a frame's worth when the clock stands still).
    double NextDelta();

private:
    platform::ui::ScheduledItemPtr _schedule;
    double _lastStepTime = 0;
};

// How far one step of `dt` seconds moves a value that settles in `duration` seconds (0 to 1).
inline float StepFraction(double dt, float duration) {
    return std::clamp(static_cast<float>(dt / duration), 0.0f, 1.0f);
}

struct SectorStepResult {
    bool Changed = false;  // the length or the colour moved (or snapped onto its target)
    bool Moving = false;   // one of them is still away from its target after the step
};

// One step of a sector's CurrentLength and CurrentColor towards TargetLength and TargetColor.
SectorStepResult StepSector(RingSector& s, float lengthFraction, float colorFraction, float lengthEpsilon);

}  // namespace visuals
