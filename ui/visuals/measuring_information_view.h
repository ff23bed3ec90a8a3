#pragma once
// The measuring-information overlay of the measurement screen: the ring of the current method in
// the middle, the quality and points half rings and the two unit angle indicators. It routes the
// measurement's progress to the method views and caches what it was given, so that the picture
// comes back after a hide or a move into the engineering view (SwitchRepresentation).
#include <array>
#include <memory>
#include <optional>

#include <QPointer>

#include "alignment/measure/measurement.h"
#include "alignment/measure/measurement_method_view_data.h"
#include "platform/core/event.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/scene.h"
#include "platform/qt/tween.h"
#include "platform/qt/ui_document.h"
#include "ui/visuals/method_views.h"
#include "ui/visuals/progress_rings.h"

class DeviceIndicatorCircular;

// The engineering view's home for the overlay's widgets: a copy of the "MeasuringInformation"
// template.
class MeasuringInformationUI : public platform::ui::Element {
public:
    static constexpr const char* TEMPLATE_PATH = "layouts/MeasuringInformation.xml";
    MeasuringInformationUI();
};

class MeasuringInformationView : public platform::scene::Component, public Models::IMeasuringInformationView {
public:
    static constexpr float APPEAR_ANIMATION_DURATION = 0.5f;
    using DataPtr = std::shared_ptr<MeasurementMethodViewData>;

    explicit MeasuringInformationView(platform::ui::UIDocument* document = nullptr);
    ~MeasuringInformationView() override;

    static MeasuringInformationView* Instance();

    void SetDocument(platform::ui::UIDocument* document) { _uiDocument = document; }

    void Show();
    void Hide();
    void SwitchRepresentation(platform::ui::Element* externalRoot);
    // Raised once the gauges have moved into another root or back into the overlay's own.
    platform::Event<> RootSwitched;
    void SetProgress(const MeasurementInfo& info) override;
    void ClearProgress() override;
    void UpdateMeasureProgress(const DataPtr& methodData, MeasurementStage stage, int duration);
    void OnHeadsRotation(const DataPtr& methodData, float angleM, float angleS);
    void Refresh(const DataPtr& methodData);
    // Starts the change and returns at once.
    void ChangeMethod(MeasurementMethodType type);
    const platform::Task<void>& CurrentChange() const { return _change; }

    // The measurement screen's bindings: method changes, completed steps, unit angles and the
    // movable unit's validity drive the overlay until Unbind (or the overlay goes).
    void BindModels();
    void Unbind();

    // For the screens and tests.
    IMeasurementMethodView* View(MeasurementMethodType type) const;
    MeasurementMethodType CurrentMethod() const { return _currentMethod; }
    bool IsInitialized() const { return _initialized; }
    float Scale() const { return _scale; }
    SemiCircularProgressBar* QualityBar() const { return _qualityProgress; }
    SemiCircularProgressBar* PointsBar() const { return _pointsProgress; }
    DeviceIndicatorCircular* IndicatorS() const;
    DeviceIndicatorCircular* IndicatorM() const;
    platform::ui::Element* ActiveRoot() const { return _activeRoot; }
    const MeasurementInfo& LastProgressInfo() const { return _lastProgressInfo; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    platform::ui::Element* ResolveRoot();
    void EnsureInitialized();
    void UpdateInternalRootVisibility();
    void ApplyCachedState();
    void CaptureActiveMethodState();
    void SetMethodVisible(MeasurementMethodType type, bool visible);
    platform::Task<void> ChangeMethodSequence(MeasurementMethodType type);
    platform::Task<void> InitializeLater();
    platform::tween::Tween AnimateScale(float to, QEasingCurve::Type ease);
    void ApplyScale(float scale);
    void OnCompletedSteps(int count);
    void OnHeadsMoved();

    static MeasuringInformationView* _instance;

    platform::ui::UIDocument* _uiDocument = nullptr;
    platform::ui::Element* _root = nullptr;
    QPointer<platform::ui::Element> _internalRoot;
    QPointer<platform::ui::Element> _externalRoot;
    QPointer<platform::ui::Element> _activeRoot;
    bool _useExternalRoot = false;
    std::array<std::unique_ptr<IMeasurementMethodView>, 5> _methodViews;
    DataPtr _lastMethodData;
    MeasurementMethodType _currentMethod = MeasurementMethodType::Oclock;
    MeasurementStage _lastStage = MeasurementStage::PreStart;
    std::optional<float> _lastHeadAngleM;
    std::optional<float> _lastHeadAngleS;
    MeasurementInfo _lastProgressInfo;
    std::shared_ptr<IMeasurementMethodViewState> _activeMethodState;
    MeasurementMethodType _activeMethodStateType = MeasurementMethodType::Oclock;
    bool _hasActiveMethodState = false;
    bool _initialized = false;
    bool _hiding = false;
    float _initialScale = 1.0f;
    float _scale = 1.0f;
    platform::tween::Tween _scaleTween;
    QPointer<SemiCircularProgressBar> _qualityProgress;
    QPointer<SemiCircularProgressBar> _pointsProgress;
    QPointer<platform::ui::Element> _indicatorS;
    QPointer<platform::ui::Element> _indicatorM;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    platform::Task<void> _change;
    std::unique_ptr<platform::Lifetime> _bindings;
};
