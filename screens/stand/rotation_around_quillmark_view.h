#pragma once
// Slides a set of scene objects sideways when the scene is turned around, and back to their
// start-up places when it is turned back. The stand's dimension lines are taken down during the
// slide and drawn again when it ends.
#include <functional>
#include <memory>
#include <vector>

#include "alignment/measure_live/view_settings.h"
#include "platform/qt/scene.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/scene.h"

class RotationAroundQuillmarkView : public platform::scene::Component, public ViewSettings::RotationAround {
public:
    static constexpr int SLIDE_MS = 1000;

    // What the slide does to the stand's dimension lines.
    struct DimensionLines {
        std::function<void()> Clear;
        std::function<void()> Draw;
    };

    RotationAroundQuillmarkView(std::vector<platform::scene3d::Node*> translatables, float translateArounded,
                                DimensionLines lines);
    ~RotationAroundQuillmarkView() override;

    platform::Task<void> TurnAround(bool isTurnedAround) override;
    const platform::tween::Sequence& SequenceSetup() const { return _sequenceSetup; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<platform::scene3d::Node*> _translatables;
    float _translateArounded = 0.0f;
    std::vector<float> _translatableOriginalPositions;
    platform::tween::Sequence _sequenceSetup;
    bool _sequenceRunning = false;
    DimensionLines _lines;
    bool _awoken = false;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
