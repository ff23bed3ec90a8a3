#include "screens/setup_screens/soft_foot_stand.h"

#include <QString>
#include <functional>

#include "screens/setup/stand/measuring_stand_view.h"

namespace {

using platform::scene3d::Color;
using platform::scene3d::Node;

constexpr const char* EMPTY_VALUE = "???";
constexpr float LABEL_TAP_SIZE = 0.09f;
constexpr Color ACTIVE_COLOR = Color::FromRgba8(0x5A, 0xDB, 0xFF);
constexpr Color PLATE_COLOR = Color::FromRgba8(0xFF, 0xB3, 0x2E);
constexpr Color TEXT_COLOR = Color::FromRgba8(0xFF, 0xFF, 0xFF);

// Over the foot labels of the movable machine in the stand view.
class SceneSoftFootStand : public SoftFootStand {
public:
    void SetViewsActive(bool active) override { _viewsActive = active; }
    void ShowLabel(int foot) override {
        if (auto* label = Label(foot)) label->SetActive(_viewsActive);
    }
    void HideLabel(int foot) override {
        if (auto* label = Label(foot)) label->SetActive(false);
    }
    void SetLabelActive(int foot, bool active) override {
        auto* label = Label(foot);
        if (!label || !label->GetTextLabel()) return;
        label->GetTextLabel()->SetBold(active);
        label->GetTextLabel()->SetColor(active ? ACTIVE_COLOR : TEXT_COLOR);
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
    void ShowInstallingPlates(const std::vector<std::optional<float>>& plates, float) override {
        for (size_t i = 0; i < plates.size(); ++i) {
            auto* label = Label(static_cast<int>(i));
            if (label && label->GetTextLabel()) label->GetTextLabel()->SetColor(plates[i] ? PLATE_COLOR : TEXT_COLOR);
        }
    }
    void HideInstallingPlates() override {
        for (int i = 0; i < 4; ++i) {
            auto* label = Label(i);
            if (label && label->GetTextLabel()) label->GetTextLabel()->SetColor(TEXT_COLOR);
        }
    }
    Stand::PointerInput Pointer() const override { return _pointer ? _pointer() : Stand::PointerInput{}; }
    std::optional<int> FootAt(platform::scene3d::Vec2 position) const override {
        auto* view = MeasuringStandView::FindInstance();
        if (!view) return std::nullopt;
        auto& labels = view->Content().FootLabels;
        for (auto* label : labels) {
            if (label && !label->GetCollider()) label->AddBoxCollider({LABEL_TAP_SIZE, LABEL_TAP_SIZE, LABEL_TAP_SIZE});
        }
        auto hit = view->Scene3d().RaycastFromScreen(position, MeasuringStandView::TAP_RAY_LENGTH);
        if (!hit || !hit->HitNode) return std::nullopt;
        for (size_t i = 0; i < labels.size(); ++i) {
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

void SoftFootStand::SetScenePointer(std::function<Stand::PointerInput()> pointer) {
    SceneStand()._pointer = std::move(pointer);
}

SoftFootStand* SoftFootStand::Install(SoftFootStand* stand) {
    auto* previous = Installed();
    Installed() = stand;
    return previous;
}
