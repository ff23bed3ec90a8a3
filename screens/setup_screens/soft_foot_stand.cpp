/*
 * Drives the foot labels, looping bolts, plates, camera and taps of the soft-foot check on the
 * measuring stand view. The view is looked up anew when it is needed, so calls that depend on it
 * do nothing or return an empty result while there is none. Callers reach the object through
 * SoftFootStand::Current(), which prefers a stand passed to Install and otherwise uses one shared
 * scene-backed instance. That instance keeps its own state from view to view: the views-active
 * switch, the pointer override and a turn counter for each foot.
 */
#include "screens/setup_screens/soft_foot_stand.h"

#include <QString>
#include <array>
#include <functional>

#include "platform/core/awaitables.h"
#include "screens/setup/stand/measuring_stand_view.h"
#include "screens/setup/stand/stand_feet.h"

namespace {

using platform::scene3d::Color;
using platform::scene3d::Node;

constexpr const char* EMPTY_VALUE = "???";
constexpr float LABEL_TAP_SIZE = 0.09f;
constexpr int ACTIVE_POSE_MS = 1100;
constexpr Color ACTIVE_COLOR = Color::FromRgba8(0x5A, 0xDB, 0xFF);
constexpr Color TEXT_COLOR = Color::FromRgba8(0xFF, 0xFF, 0xFF);

// Over the foot labels of the movable machine in the stand view.
class SceneSoftFootStand : public SoftFootStand {
public:
    // Only stores the switch: labels already shown keep their state until the next ShowLabel,
    // which leaves a label inactive while the switch is off.
    void SetViewsActive(bool active) override { _viewsActive = active; }
    void ShowLabel(int foot) override {
        if (auto* label = Label(foot)) label->SetActive(_viewsActive);
    }
    void HideLabel(int foot) override {
        if (auto* label = Label(foot)) label->SetActive(false);
    }
    void SetLabelActive(int foot, bool active) override {
        if (auto* label = Label(foot); label && label->GetTextLabel()) {
            label->GetTextLabel()->SetBold(active);
            label->GetTextLabel()->SetColor(active ? ACTIVE_COLOR : TEXT_COLOR);
        }
        // The measured foot's bolt loops once the label has moved into its active pose; it stops
        // at once when the foot is let go.
        const size_t index = static_cast<size_t>(foot);
        // A negative foot turns into a huge size_t, so this one test rejects both ends of the
        // range.
        if (index >= _poseTurns.size()) return;
        // Every call takes a new turn, which makes a wait started earlier out of date. For
        // example, activating foot 2 for the first time takes turn 1 and letting go within 1100 ms
        // takes turn 2; the waiting task then finds 2 instead of 1 and starts no bolt.
        const int turn = ++_poseTurns[index];
        if (!active) {
            if (auto* view = MeasuringStandView::FindInstance()) view->FeetsControl().HideLoopingBolting(foot);
            return;
        }
        platform::Forget(platform::Spawn([this, foot, index, turn]() -> platform::Task<void> {
                             co_await platform::Delay(ACTIVE_POSE_MS);
                             if (_poseTurns[index] != turn) co_return;
                             if (auto* view = MeasuringStandView::FindInstance()) {
                                 view->FeetsControl().ShowLoopingBolting(foot);
                             }
                         }),
                         "soft-foot bolt loop");
    }
    void SetLabelValue(int foot, std::optional<float> reading) override {
        auto* label = Label(foot);
        if (!label || !label->GetTextLabel()) return;
        const std::string text =
            reading ? QString::number(static_cast<double>(*reading), 'f', 2).toStdString() : std::string(EMPTY_VALUE);
        if (label->GetTextLabel()->Text() != text) label->GetTextLabel()->SetText(text);
    }
    void SetTransparentMotor(bool transparent) override {
        if (auto* view = MeasuringStandView::FindInstance()) view->SetTransparentMotor(transparent);
    }
    void ShowSoftFootCamera() override {
        if (auto* view = MeasuringStandView::FindInstance()) {
            view->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::SoftFoot, false);
        }
    }
    // The stand's own presentation: the motor turns see-through, the bolt of the plate's foot
    // comes loose and the plate slides in with its value; no dimension field on the plate.
    void ShowInstallingPlates(const std::vector<std::optional<float>>& plates, float delaySeconds) override {
        auto* view = MeasuringStandView::FindInstance();
        if (!view) return;
        std::array<std::optional<float>, 4> values{};
        // Plates beyond the fourth are dropped, and feet missing from a shorter list stay without
        // a value.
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
            // A label gets its collider on the first query that finds it without one, so the ray
            // below has something to hit.
            if (label && !label->GetCollider()) label->AddBoxCollider({LABEL_TAP_SIZE, LABEL_TAP_SIZE, LABEL_TAP_SIZE});
        }
        auto hit = view->Scene3d().RaycastFromScreen(position, MeasuringStandView::TAP_RAY_LENGTH);
        if (!hit || !hit->HitNode) return std::nullopt;
        for (size_t i = 0; i < labels.size(); ++i) {
            // The index in FootLabels is the foot number, the same mapping Label uses. A hit on
            // some other node falls through to nullopt.
            if (labels[i] == hit->HitNode) return static_cast<int>(i);
        }
        return std::nullopt;
    }

    std::function<Stand::PointerInput()> _pointer;

private:
    Node* Label(int foot) const {
        auto* view = MeasuringStandView::FindInstance();
        if (!view || foot < 0) return nullptr;
        auto& labels = view->Content().FootLabels;
        return static_cast<size_t>(foot) < labels.size() ? labels[static_cast<size_t>(foot)] : nullptr;
    }
    bool _viewsActive = false;
    std::array<int, 4> _poseTurns{};
};

SoftFootStand*& Installed() {
    static SoftFootStand* stand = nullptr;
    return stand;
}

}  // namespace

static SceneSoftFootStand& SceneStand() {
    static SceneSoftFootStand sceneStand;
    return sceneStand;
}

SoftFootStand& SoftFootStand::Current() {
    auto* stand = Installed();
    return stand ? *stand : SceneStand();
}

// Sets the pointer on the scene stand even while another stand is installed; an empty function
// goes back to the view's own pointer.
void SoftFootStand::SetScenePointer(std::function<Stand::PointerInput()> pointer) {
    SceneStand()._pointer = std::move(pointer);
}

// Stores the pointer without taking ownership, so the stand must stay alive while installed. Null
// brings back the scene stand, and the returned pointer lets the caller restore the former one.
SoftFootStand* SoftFootStand::Install(SoftFootStand* stand) {
    auto* previous = Installed();
    Installed() = stand;
    return previous;
}
