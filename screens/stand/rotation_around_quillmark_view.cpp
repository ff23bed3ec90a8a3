/*
 * Each turn clears the dimension lines, slides the nodes along x in one sequence and draws the
 * lines again on completion. Awake must come first, as TurnAround indexes the start-up positions
 * it records. The task ends after one frame, well before the slide does.
 */
#include "screens/stand/rotation_around_quillmark_view.h"

#include "platform/core/awaitables.h"
#include "platform/qt/view3d/tween3d.h"

namespace tween = platform::tween;
namespace tween3d = platform::view3d::tween3d;

RotationAroundQuillmarkView::RotationAroundQuillmarkView(std::vector<platform::scene3d::Node*> translatables,
                                                         float translateArounded, DimensionLines lines)
    : _translatables(std::move(translatables)), _translateArounded(translateArounded), _lines(std::move(lines)) {}

RotationAroundQuillmarkView::~RotationAroundQuillmarkView() { OnDestroy(); }

void RotationAroundQuillmarkView::OnDestroy() {
    if (_sequenceRunning) _sequenceSetup.Kill();
    _sequenceRunning = false;
}

void RotationAroundQuillmarkView::Awake() {
    // A second pass could record shifted places as the original ones.
    if (_awoken) return;
    _awoken = true;
    _translatableOriginalPositions.clear();
    // Null nodes get a 0 so that both lists keep the same indexes.
    for (auto* node : _translatables) _translatableOriginalPositions.push_back(node ? node->LocalPosition().x : 0.0f);
}

platform::Task<void> RotationAroundQuillmarkView::TurnAround(bool isTurnedAround) {
    if (_sequenceRunning) _sequenceSetup.Kill();
    _sequenceSetup = tween::Sequence();
    if (_lines.Clear) _lines.Clear();
    for (size_t i = 0; i < _translatables.size(); ++i) {
        auto* node = _translatables[i];
        if (!node) continue;
        auto to = node->LocalPosition();
        // Measured from the start-up place, so repeated turns do not add up: 0.2 with a shift of
        // 0.5 gives 0.7 each time.
        to.x = _translatableOriginalPositions[i] + (isTurnedAround ? _translateArounded : 0.0f);
        _sequenceSetup.Insert(0, tween3d::LocalPosition(*node, to, SLIDE_MS));
    }
    const std::weak_ptr<const void> alive = _alive;
    _sequenceSetup.OnComplete([this, alive] {
        if (alive.expired()) return;
        _sequenceRunning = false;
        if (_lines.Draw) _lines.Draw();
    });
    _sequenceRunning = true;
    co_await platform::NextFrame();
}
