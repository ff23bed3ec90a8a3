/*
 * Animates the foot bolts and runs the timed shim-plate presentation. Initialize takes the nodes
 * from the view's content; feet without a bolt are skipped afterwards. Loosening and tightening
 * are sequences kept per foot, and the measuring loop chains such moves through a stored function
 * that starts itself again. The presentation is a cancellable coroutine whose token source also
 * marks it as shown until HideInstallingPlates resets it.
 */
#include "screens/stand/stand_feet.h"

#include <cmath>

#include "platform/core/awaitables.h"
#include "platform/qt/view3d/tween3d.h"

namespace tween = platform::tween;
namespace tween3d = platform::view3d::tween3d;
using platform::scene3d::Node;
using platform::scene3d::Quat;
using platform::scene3d::Vec3;

namespace {
void SetHeight(Node* node, float y) {
    Vec3 p = node->LocalPosition();
    p.y = y;
    node->SetLocalPosition(p);
}
// The start height is read when the tween is created, not when it begins to play, which matters
// for tweens queued behind others.
tween::Tween Height(Node* node, float y, int ms) {
    return tween::Float(node->LocalPosition().y, y, ms, [node](float v) { SetHeight(node, v); });
}
}  // namespace

// The coroutine and the tweens use this object or its nodes, so both are stopped before the
// members go.
MeasuringStandView::Feet::~Feet() {
    if (_installingPlatesRoutine) _installingPlatesRoutine->Cancel();
    for (size_t i = 0; i < 4; ++i) {
        _unBoltingSequence[i].Kill();
        _loopingUnBoltingSequence[i].Kill();
    }
}

void MeasuringStandView::Feet::Initialize(MeasuringStandView& measuringStandView) {
    auto& content = measuringStandView.Content();
    _bolts = content.MBolts;
    _available = false;
    for (Node* bolt : _bolts) _available = _available || bolt != nullptr;
    // Without any bolt the view and plates stay unset, which is why later code checks them for
    // null.
    if (!_available) return;
    _measuringStandView = &measuringStandView;
    _outlineBolts = content.BoltOutlines;
    for (size_t i = 0; i < 4; ++i) {
        if (_outlineBolts[i] && _outlineBolts[i]->GetMeshRenderer()) {
            _outlineBoltsMaterial[i] = _outlineBolts[i]->GetMeshRenderer()->GetMaterial();
        }
        if (content.Plates[i].Root) _plates[i] = std::make_unique<PlateCorrection>(content.Plates[i]);
    }
}

// Animating the yaw as a number keeps the full turn visible: 0 and -360 degrees are the same
// orientation, so blending between rotations would show no movement.
tween::Tween MeasuringStandView::Feet::Turn(Node* bolt, float fromYaw, float toYaw, int ms) {
    return tween::Float(fromYaw, toYaw, ms, [bolt](float yaw) { bolt->SetLocalEulerAngles({0, yaw, 0}); });
}

// The bolt rises by 0.0136 from its seat while making one full turn, both within 1500 ms. The
// returned sequence lets a caller attach a completion step; a missing bolt gives an empty one.
tween::Sequence MeasuringStandView::Feet::ShowUnBolting(int bolteIndex, bool outline) {
    const auto i = static_cast<size_t>(bolteIndex);
    tween::Sequence sequence;
    Node* bolt = _bolts[i];
    if (!bolt) return sequence;
    sequence.Insert(0, Height(bolt, _unBoltingPositionY, BOLT_MS).SetEase(QEasingCurve::Linear));
    sequence.Insert(0, Turn(bolt, 0, _unBoltingRotationY, BOLT_MS).SetEase(QEasingCurve::Linear));
    if (outline && _outlineBolts[i]) {
        _outlineBolts[i]->SetActive(true);
        if (auto* material = _outlineBoltsMaterial[i]) {
            sequence.Insert(0, tween3d::Float(*material, _boltOutlineThickness, OUTLINE_SHOWN, OUTLINE_MS));
        }
    }
    _unBoltingSequence[i] = sequence;
    return sequence;
}

tween::Sequence MeasuringStandView::Feet::HideUnbolting(int bolteIndex, bool outline) {
    const auto i = static_cast<size_t>(bolteIndex);
    _unBoltingSequence[i].Kill();
    _loopingUnBoltingSequence[i].Kill();
    // Cleared so that a pass which still gets called returns without starting another round.
    _looping[i] = false;
    tween::Sequence sequence;
    Node* bolt = _bolts[i];
    if (!bolt) return sequence;
    sequence.Insert(0, Height(bolt, 0, BOLT_MS).SetEase(QEasingCurve::Linear));
    sequence.Insert(0, Turn(bolt, _unBoltingRotationY, 0, BOLT_MS).SetEase(QEasingCurve::Linear));
    if (outline && _outlineBolts[i]) {
        Node* shell = _outlineBolts[i];
        if (auto* material = _outlineBoltsMaterial[i]) {
            // The shell stays active until its outline has shrunk to 0; without a material there
            // is nothing to shrink and it goes at once.
            sequence.Insert(0, tween3d::Float(*material, _boltOutlineThickness, 0, OUTLINE_MS).OnComplete([shell] {
                shell->SetActive(false);
            }));
        } else {
            shell->SetActive(false);
        }
    }
    _unBoltingSequence[i] = sequence;
    return sequence;
}

void MeasuringStandView::Feet::ShowUnBolting() {
    for (int i = 0; i < 4; ++i) ShowUnBolting(i, true);
}

void MeasuringStandView::Feet::HideUnBolting() {
    for (int i = 0; i < 4; ++i) HideUnbolting(i, true);
}

// The bolt is first loosened without an outline, and the loop begins when that ends. A pass takes
// 2000 + 1500 + 2000 + 1500 + 2000 = 9000 ms, so between passes the bolt stays up for two waits,
// 4000 ms.
void MeasuringStandView::Feet::ShowLoopingBolting(int bolteIndex) {
    const auto i = static_cast<size_t>(bolteIndex);
    Node* bolt = _bolts[i];
    if (!bolt) return;
    std::weak_ptr<const int> alive = _alive;
    ShowUnBolting(bolteIndex, false).OnComplete([this, alive, i, bolt] {
        if (alive.expired()) return;
        // One pass: wait, tighten, wait, loosen, wait; each pass starts the next.
        auto pass = std::make_shared<std::function<void()>>();
        // The function must not own itself, or it would never be freed. _loopPasses holds the
        // lasting reference, and dropping it ends the chain.
        std::weak_ptr<std::function<void()>> weakPass = pass;
        *pass = [this, alive, i, bolt, weakPass] {
            if (alive.expired() || !_looping[i]) return;
            tween::Sequence loop;
            loop.AppendInterval(LOOP_WAIT_MS);
            loop.Append(Height(bolt, 0, BOLT_MS).SetEase(QEasingCurve::Linear));
            loop.Join(Turn(bolt, _unBoltingRotationY, 0, BOLT_MS).SetEase(QEasingCurve::Linear));
            loop.AppendInterval(LOOP_WAIT_MS);
            // Starts from an explicit 0 because the bolt is still raised while the pass is being
            // built; Height would read that raised position.
            loop.Append(tween::Float(0, _unBoltingPositionY, BOLT_MS, [bolt](float y) { SetHeight(bolt, y); })
                            .SetEase(QEasingCurve::Linear));
            loop.Join(Turn(bolt, 0, _unBoltingRotationY, BOLT_MS).SetEase(QEasingCurve::Linear));
            loop.AppendInterval(LOOP_WAIT_MS);
            loop.OnComplete([weakPass] {
                if (auto next = weakPass.lock()) (*next)();
            });
            _loopingUnBoltingSequence[i] = loop;
        };
        _loopPasses[i] = pass;
        // Must be set before the first call, which otherwise returns at its own check.
        _looping[i] = true;
        (*pass)();
    });
}

void MeasuringStandView::Feet::HideLoopingBolting(int bolteIndex) {
    const auto i = static_cast<size_t>(bolteIndex);
    // The flag and the stored function go first, so nothing can start a new pass while the bolt is
    // being lowered.
    _looping[i] = false;
    _loopPasses[i].reset();
    _loopingUnBoltingSequence[i].Kill();
    HideUnbolting(bolteIndex, false);
}

void MeasuringStandView::Feet::ShowInstallingPlates(const std::array<std::optional<float>, 4>& correctionValues,
                                                     float delay, bool disableFields) {
    // A new presentation replaces one still in progress; both would otherwise act on the same
    // bolts and plates.
    if (_installingPlatesRoutine) _installingPlatesRoutine->Cancel();
    _installingPlatesRoutine = std::make_unique<platform::CancellationTokenSource>();
    platform::Forget(InstallingPlates(correctionValues, delay, disableFields, _installingPlatesRoutine->Token()),
                     "shim-plate presentation");
}

void MeasuringStandView::Feet::ShowInstallingPlates(float leftCorrection, float rightCorrection) {
    // The left value goes to feet 0 and 1, the right one to 2 and 3: 0.3 and 0.1 become {0.3, 0.3,
    // 0.1, 0.1}.
    ShowInstallingPlates({leftCorrection, leftCorrection, rightCorrection, rightCorrection}, 0, false);
}

// With a delay of 1 second the motor turns see-through at 1000 ms, the bolts start at 2500 and the
// plates appear at 3800, 200 ms before the bolts are fully out. Feet without a value are left out.
// The values are taken by copy because the coroutine outlives the caller's array. Cancelling ends
// it quietly and undoes nothing.
platform::Task<void> MeasuringStandView::Feet::InstallingPlates(std::array<std::optional<float>, 4> values, float delay,
                                                                 bool disableFields, platform::CancellationToken token) {
    try {
        if (delay > 0) co_await platform::Delay(std::lround(delay * 1000.0f), token);
        if (_measuringStandView) _measuringStandView->SetTransparentMotor(true);
        co_await platform::Delay(BEFORE_BOLTS_MS, token);
        for (int i = 0; i < 4; ++i) {
            if (values[static_cast<size_t>(i)]) ShowUnBolting(i, true);
        }
        co_await platform::Delay(BEFORE_PLATES_MS, token);
        for (size_t i = 0; i < 4; ++i) {
            if (values[i] && _plates[i] && _measuringStandView) {
                _plates[i]->Show(*values[i], _measuringStandView->ViewConfig, disableFields);
            }
        }
    } catch (const platform::OperationCanceledException&) {
    }
}

void MeasuringStandView::Feet::HideInstallingPlates() {
    // Does nothing unless a presentation was started, so a repeated call does not lower the bolts
    // again.
    if (!_installingPlatesRoutine) return;
    _installingPlatesRoutine->Cancel();
    _installingPlatesRoutine.reset();
    if (_measuringStandView) _measuringStandView->SetTransparentMotor(false);
    HideUnBolting();
    for (auto& plate : _plates) {
        if (plate) plate->Hide();
    }
}
