/*
 * Carries out the soft-foot screen's requests on the scene's measuring stand, finding the view on
 * each call and doing nothing, or answering with none, while there is no view. Foot numbers are
 * indexes into the view's lists: requests to a label go through one bounds-checked lookup, and a
 * tap is turned back into an index by casting a ray at the label nodes. Cleanup that has to wait
 * for the camera is handed over as a one-time callback. An installed replacement takes precedence
 * over the single static scene stand, which also keeps the optional pointer source.
 */
#include "screens/setup/soft_foot_stand.h"

#include <QString>
#include <array>
#include <functional>

#include "platform/core/awaitables.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_feet.h"

namespace {

using platform::scene3d::Color;
using platform::scene3d::Node;

// Edge length of the cube around a foot label that catches taps.
constexpr float LABEL_TAP_SIZE = 0.09f;

// Over the foot labels of the movable machine in the stand view.
class SceneSoftFootStand : public SoftFootStand {
public:
    void SetViewsActive(bool active) override {
        if (auto* view = MeasuringStandView::FindInstance(); view && view->Content().FootViews)
            view->Content().FootViews->SetActive(active);
    }
    void ShowLabel(int foot) override {
        if (auto* label = Label(foot)) label->Show();
    }
    void HideLabel(int foot) override {
        if (auto* label = Label(foot)) label->Hide();
    }
    // The label turns into its active pose and its camera takes over; the bolt follows the label.
    void SetLabelActive(int foot, bool active) override {
        if (auto* label = Label(foot)) label->SetActive(active);
    }
    void SetLabelValue(int foot, std::optional<float> reading) override {
        if (auto* label = Label(foot)) label->SetValue(reading);
    }
    void OnceCameraArrived(std::function<void(bool softFootCameraLive)> action) override {
        auto* view = MeasuringStandView::FindInstance();
        auto* events = view ? view->CameraControl().BrainEvents() : nullptr;
        // With no camera events there is nothing to wait for, so the action runs before this call
        // returns and is told that the soft-foot camera is not live. The caller's cleanup then
        // still happens.
        if (!events) {
            action(false);
            return;
        }
        // The view is captured as a raw pointer and may be gone when the camera finishes, so this
        // token tells whether it can still be used.
        std::weak_ptr<const int> alive = view->AliveToken();
        events->OnceEventListenerCameraFinished(
            [view, alive, action = std::move(action)](platform::scene3d::VirtualCamera*, platform::scene3d::VirtualCamera* next) {
                // The expiry test has to stay on the left, as it keeps the camera lookup from
                // touching a destroyed view. In that case the answer is false, as if the camera
                // had left the soft-foot view.
                const bool softFoot = !alive.expired() &&
                                      next == view->CameraControl().GetCamera(MeasuringStandView::Cameras::Type::SoftFoot);
                action(softFoot);
            });
    }
    void SetTransparentMotor(bool transparent) override {
        if (auto* view = MeasuringStandView::FindInstance()) view->SetTransparentMotor(transparent);
    }
    void ShowSoftFootCamera() override {
        if (auto* view = MeasuringStandView::FindInstance()) {
            // False keeps the camera animation on, so the view travels to the feet instead of
            // jumping.
            view->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::SoftFoot, false);
        }
    }
    // The stand's own presentation: the motor turns see-through, the bolt of the plate's foot
    // comes loose and the plate slides in with its value; no dimension field on the plate.
    void ShowInstallingPlates(const std::vector<std::optional<float>>& plates, float delaySeconds) override {
        auto* view = MeasuringStandView::FindInstance();
        if (!view) return;
        std::array<std::optional<float>, 4> values{};
        // The stand takes exactly four slots: a shorter list leaves the rest empty and a longer
        // one is cut off. A list of none and 0.10 becomes none, 0.10, none, none.
        for (size_t i = 0; i < values.size() && i < plates.size(); ++i) values[i] = plates[i];
        view->FeetsControl().ShowInstallingPlates(values, delaySeconds, true);
    }
    void HideInstallingPlates() override {
        if (auto* view = MeasuringStandView::FindInstance()) view->FeetsControl().HideInstallingPlates();
    }
    // The stand view's pointer unless another one was given.
    Stand::PointerInput Pointer() const override {
        if (_pointer) return _pointer();
        auto* view = MeasuringStandView::FindInstance();
        return view ? view->Pointer() : Stand::PointerInput{};
    }
    std::optional<int> FootAt(platform::scene3d::Vec2 position) const override {
        auto* view = MeasuringStandView::FindInstance();
        if (!view) return std::nullopt;
        auto& labels = view->Content().FootLabels;
        for (auto* label : labels) {
            // Colliders are added on the first query, since the ray can only hit nodes that have
            // one; the test keeps later taps from adding more.
            if (label && !label->GetCollider()) label->AddBoxCollider({LABEL_TAP_SIZE, LABEL_TAP_SIZE, LABEL_TAP_SIZE});
        }
        auto hit = view->Scene3d().RaycastFromScreen(position, MeasuringStandView::TAP_RAY_LENGTH);
        // A hit node is required before the comparison below, because a null one would match an
        // empty entry in the label list.
        if (!hit || !hit->HitNode) return std::nullopt;
        for (size_t i = 0; i < labels.size(); ++i) {
            // Only a hit on the label node itself counts. If the ray reports some other node, the
            // tap selects no foot.
            if (labels[i] == hit->HitNode) return static_cast<int>(i);
        }
        return std::nullopt;
    }

    // Public so that SetScenePointer can fill it; while empty, the view's own pointer is used.
    std::function<Stand::PointerInput()> _pointer;

private:
    FeetCorrection* Label(int foot) const {
        auto* view = MeasuringStandView::FindInstance();
        // Negative numbers are turned away before the cast to an unsigned index. The label
        // returned still belongs to the view and should not be kept.
        if (!view || foot < 0) return nullptr;
        auto& labels = view->Content().FeetCorrections;
        return static_cast<size_t>(foot) < labels.size() ? labels[static_cast<size_t>(foot)].get() : nullptr;
    }
};

SoftFootStand*& Installed() {
    static SoftFootStand* stand = nullptr;
    return stand;
}

}  // namespace

// Kept apart from the installed pointer, so the scene stand and its pointer source outlast a
// temporary replacement.
static SceneSoftFootStand& SceneStand() {
    static SceneSoftFootStand sceneStand;
    return sceneStand;
}

SoftFootStand& SoftFootStand::Current() {
    auto* stand = Installed();
    return stand ? *stand : SceneStand();
}

// Reaches the scene's stand even while a replacement is installed, and the replacement does not
// see it. An empty function goes back to the view's pointer.
void SoftFootStand::SetScenePointer(std::function<Stand::PointerInput()> pointer) {
    SceneStand()._pointer = std::move(pointer);
}

// The stand is not owned and must outlive its installation. Keep the returned pointer to put the
// previous one back; null selects the scene's own.
SoftFootStand* SoftFootStand::Install(SoftFootStand* stand) {
    auto* previous = Installed();
    Installed() = stand;
    return previous;
}
