/*
 * Keeps one set of gauges in step with the measurement model while their element tree can be
 * hidden, shown again or exchanged for another root. BindModels turns model changes into calls
 * that first cache their data and then pass it to the method view picked by data type.
 * EnsureInitialized looks the widgets up under the active root, and ApplyCachedState replays the
 * cache into them. Scaling works on the overlay's own root through a single tween. Delayed work
 * holds a shared flag that tells it whether the overlay still exists.
 */
#include "ui/visuals/measuring_information_view.h"

#include "alignment/measure/devices_rotation_validator.h"
#include "core/log.h"
#include "device/units/devices.h"
#include "platform/core/awaitables.h"
#include "platform/qt/markup.h"
#include "platform/qt/resources.h"
#include "ui/visuals/device_indicator_circular.h"

using platform::ui::Display;
using platform::ui::Element;

namespace {

constexpr const char* LOG_CATEGORY = "ui.visuals.measuring_information";
constexpr int INITIALIZE_DELAY_MS = 10;

// The numbers are indices into _methodViews and must match the order in which the constructor
// fills it. An unlisted type gets 5, one past the last entry, which View turns into a null
// pointer.
size_t Slot(MeasurementMethodType type) {
    switch (type) {
        case MeasurementMethodType::Oclock: return 0;
        case MeasurementMethodType::MirelAngle: return 1;
        case MeasurementMethodType::MirelSpin: return 2;
        case MeasurementMethodType::MirelSector: return 3;
        case MeasurementMethodType::MirelPoints: return 4;
        default: return 5;
    }
}

// Converts the seconds of the constant into the milliseconds the tween takes: 0.5 becomes 500.
int DurationMs() { return static_cast<int>(MeasuringInformationView::APPEAR_ANIMATION_DURATION * 1000.0f); }

}  // namespace

// ---- the engineering view's copy ----

MeasuringInformationUI::MeasuringInformationUI() {
    // The text is loaded once and shared by later instances. A failed load is kept as an empty
    // string, so those instances also end at the warning below without trying again.
    static const QString templateText = [] {
        auto text = platform::ui::Resources::LoadText(TEMPLATE_PATH);
        return text ? *text : QString();
    }();
    // Parsing is repeated for each instance, because every one needs elements of its own to take
    // over.
    auto parsed = platform::ui::Markup::Parse(templateText);
    if (templateText.isEmpty() || !parsed.IsOk()) {
        Libraries::Log::Warning(LOG_CATEGORY, "The template MeasuringInformation could not be read.");
        return;
    }
    Element* content = parsed.Unwrap();
    // The parsed container's children move into this element.
    for (Element* child : content->Children()) {
        content->Remove(child);
        Add(child);
    }
    // The children were detached in the loop, so only the emptied container goes here.
    delete content;
    if (auto sheet = platform::ui::StyleSheet::Load("MeasuringInformation")) AddStyleSheet(sheet);
}

// ---- overlay ----

MeasuringInformationView* MeasuringInformationView::_instance = nullptr;

// Fills the slots in the order given by Slot and registers with the measurement model if there is
// one by now; otherwise Awake does it.
MeasuringInformationView::MeasuringInformationView(platform::ui::UIDocument* document) : _uiDocument(document) {
    _methodViews[0] = std::make_unique<ClockMethodView>();
    _methodViews[1] = std::make_unique<MirelAngleMethodView>();
    _methodViews[2] = std::make_unique<MirelSpinMethodView>();
    _methodViews[3] = std::make_unique<MirelSectorMethodView>();
    _methodViews[4] = std::make_unique<MirelPointsMethodView>();
    _instance = this;
    _scale = _initialScale;
    if (auto* measurement = Models::Measurement::Instance()) measurement->SetMeasuringInformationView(this);
}

// Clears the shared flag first, so that a tween callback or a resumed coroutine holding a copy of
// it stops before touching members. The model's pointer and _instance are reset only if they still
// point here, which leaves a newer overlay registered.
MeasuringInformationView::~MeasuringInformationView() {
    *_alive = false;
    Unbind();
    _scaleTween.Kill();
    if (auto* measurement = Models::Measurement::Instance(); measurement && measurement->MeasuringInformationView() == this) {
        measurement->SetMeasuringInformationView(nullptr);
    }
    if (_instance == this) _instance = nullptr;
}

void MeasuringInformationView::Awake() {
    // The measurement model may have come up after this overlay was made.
    auto* measurement = Models::Measurement::Instance();
    if (measurement && !measurement->MeasuringInformationView()) measurement->SetMeasuringInformationView(this);
}

// Repeats part of the destructor's work, which is harmless: Unbind accepts having no bindings, and
// _instance is compared before it is cleared.
void MeasuringInformationView::OnDestroy() {
    Unbind();
    if (_instance == this) _instance = nullptr;
}

MeasuringInformationView* MeasuringInformationView::Instance() {
    if (_instance) return _instance;
    if (auto* manager = platform::scene::SceneManager::Current()) {
        _instance = manager->FindObjectOfType<MeasuringInformationView>(true);
    }
    return _instance;
}

// Callers must check for null, which is what a type without a slot gives.
IMeasurementMethodView* MeasuringInformationView::View(MeasurementMethodType type) const {
    const size_t slot = Slot(type);
    return slot < _methodViews.size() ? _methodViews[slot].get() : nullptr;
}

// The member is held as a plain Element because the header only forward-declares the indicator
// class. The result is null before initialisation and after the widget has been destroyed, since
// QPointer resets itself.
DeviceIndicatorCircular* MeasuringInformationView::IndicatorS() const {
    return dynamic_cast<DeviceIndicatorCircular*>(_indicatorS.data());
}
DeviceIndicatorCircular* MeasuringInformationView::IndicatorM() const {
    return dynamic_cast<DeviceIndicatorCircular*>(_indicatorM.data());
}

// ---- appearance ----

void MeasuringInformationView::ApplyScale(float scale) {
    _scale = scale;
    if (_internalRoot) _internalRoot->Style().SetScale({scale, scale});
}

platform::tween::Tween MeasuringInformationView::AnimateScale(float to, QEasingCurve::Type ease) {
    _scaleTween.Kill();
    // The callback captures its own copy of the flag, because reading the member would already
    // need a living overlay.
    auto alive = _alive;
    _scaleTween = platform::tween::Float(_scale, to, DurationMs(), [this, alive](float v) {
        if (*alive) ApplyScale(v);
    });
    _scaleTween.SetEase(ease);
    return _scaleTween;
}

void MeasuringInformationView::Show() {
    if (Object().ActiveSelf()) return;
    _hiding = false;
    Object().SetActive(true);
    // ApplyScale needs the internal root, so it is resolved before the scale is set to 0. Without
    // that the first frame could appear at the previous size.
    ResolveRoot();
    ApplyScale(0.0f);
    AnimateScale(_initialScale, QEasingCurve::OutQuad);
    platform::Forget(InitializeLater(), "measuring information show");
}

// Runs the lookup 10 ms after Show, early in the 500 ms growth. The flag is copied before the
// wait, because the overlay may be destroyed during it and its members must not be read then.
platform::Task<void> MeasuringInformationView::InitializeLater() {
    auto alive = _alive;
    co_await platform::Delay(INITIALIZE_DELAY_MS);
    if (!*alive) co_return;
    EnsureInitialized();
    // The model has the last word on which ring is seen, also when the cached data led
    // ApplyCachedState to another one.
    if (auto* measurement = Models::Measurement::Instance()) SetMethodVisible(measurement->CurrentMethod(), true);
}

void MeasuringInformationView::Hide() {
    if (!Object().ActiveSelf()) return;
    _hiding = true;
    auto tween = AnimateScale(0.0f, QEasingCurve::InBack);
    auto alive = _alive;
    // The object stays active until the scale reaches 0, otherwise the animation would not be
    // seen.
    tween.OnComplete([this, alive] {
        if (*alive) Object().SetActive(false);
    });
    // Forces the next EnsureInitialized to look up the widgets again and replay the cached state,
    // even under the same root.
    _initialized = false;
}

// A null root moves the gauges back into the overlay's own document. The state has to be captured
// first: the method views still belong to the old root then, and CaptureActiveMethodState ignores
// them once _initialized is false.
void MeasuringInformationView::SwitchRepresentation(Element* externalRoot) {
    CaptureActiveMethodState();
    _externalRoot = externalRoot;
    _useExternalRoot = externalRoot != nullptr;
    _initialized = false;
    EnsureInitialized();
    RootSwitched.Invoke();
}

// ---- roots and initialisation ----

Element* MeasuringInformationView::ResolveRoot() {
    Element* internal = _uiDocument ? _uiDocument->RootVisualElement() : nullptr;
    // Refreshed even while an external root is in use, because scaling and visibility always act
    // on the internal one.
    if (internal != _internalRoot) _internalRoot = internal;
    if (_useExternalRoot && _externalRoot) return _externalRoot;
    if (_internalRoot) return _internalRoot;
    if (!_uiDocument) {
        Libraries::Log::Warning(LOG_CATEGORY, "MeasuringInformationView needs its layout document reference.");
    }
    return nullptr;
}

// Does the full lookup only after a reset of _initialized or a change of root; otherwise it just
// corrects the visibility. Without a root it returns with _initialized unchanged, so a later call
// can try again.
void MeasuringInformationView::EnsureInitialized() {
    Element* root = ResolveRoot();
    if (!root) return;
    if (_initialized && root == _activeRoot) {
        UpdateInternalRootVisibility();
        return;
    }
    if (auto sheet = platform::ui::StyleSheet::Load("MeasuringInformation")) root->AddStyleSheet(sheet);
    _root = root->Q<Element>("MeasuringSector");
    for (auto& view : _methodViews) {
        // The views search inside the sector element when the layout has one, and in the whole
        // root otherwise.
        view->Initialize(_root ? _root : root);
        // All rings start hidden, so that ApplyCachedState has to reveal only the current one.
        if (Element* e = view->RootElement()) e->Style().SetDisplay(Display::None);
    }
    _qualityProgress = root->Q<SemiCircularProgressBar>("Quality");
    _pointsProgress = root->Q<SemiCircularProgressBar>("Points");
    _indicatorS = root->Q<DeviceIndicatorCircular>("S");
    _indicatorM = root->Q<DeviceIndicatorCircular>("M");
    // Must be set before ApplyCachedState, which does nothing while the flag is false.
    _initialized = true;
    _activeRoot = root;
    UpdateInternalRootVisibility();
    ApplyCachedState();
}

void MeasuringInformationView::UpdateInternalRootVisibility() {
    if (!_internalRoot) return;
    // The internal root gives way while the gauges live in an external one, so they are not shown
    // twice.
    _internalRoot->Style().SetDisplay(_useExternalRoot ? Display::None : Display::Flex);
}

// Brings freshly looked-up widgets to the last known picture: progress first, then the current
// method's ring, then the indicator angles. It also uses up the state captured by
// SwitchRepresentation.
void MeasuringInformationView::ApplyCachedState() {
    if (!_initialized) return;
    SetProgress(_lastProgressInfo);
    DataPtr data;
    auto* measurement = Models::Measurement::Instance();
    if (measurement && measurement->CurrentMethodMetadata()) {
        const auto& model = measurement->CurrentMethodMetadata();
        // Cached data counts only while its type agrees with the model. If the cache holds Oclock
        // data and the model has moved on to MirelSpin, the model's data is taken and becomes the
        // new cache.
        data = _lastMethodData && _lastMethodData->Type() == model->Type() ? _lastMethodData : model;
        _lastMethodData = data;
    } else {
        data = _lastMethodData;
    }
    if (data) {
        const auto type = data->Type();
        SetMethodVisible(type, true);
        IMeasurementMethodView* view = View(type);
        // A captured state is applied only to the method it came from. In other cases the view is
        // rebuilt from the data, the last stage and the last angle, with 0 standing in for an
        // angle not yet reported.
        if (_hasActiveMethodState && _activeMethodStateType == type && view) {
            view->ApplyState(_activeMethodState.get());
        } else if (view) {
            view->Show(*data);
            view->UpdateProgress(*data, _lastStage, 1);
            view->OnHeadsRotation(*data, _lastHeadAngleM.value_or(0.0f));
        }
        // Unlike the view above, an indicator without a reported angle is left as it is rather
        // than turned to 0.
        if (_lastHeadAngleM) {
            if (auto* m = IndicatorM()) m->SetAngle(*_lastHeadAngleM);
        }
        if (_lastHeadAngleS) {
            if (auto* s = IndicatorS()) s->SetAngle(*_lastHeadAngleS);
        }
    }
    // The state is dropped even if it did not match, so an outdated one cannot turn up at a later
    // initialisation.
    _activeMethodState.reset();
    _hasActiveMethodState = false;
}

void MeasuringInformationView::CaptureActiveMethodState() {
    IMeasurementMethodView* view = View(_currentMethod);
    if (_initialized && view) {
        _activeMethodState = view->CaptureState();
        _activeMethodStateType = _currentMethod;
        // A view may return no state; ApplyCachedState then rebuilds it from the data instead.
        _hasActiveMethodState = _activeMethodState != nullptr;
    } else {
        _hasActiveMethodState = false;
    }
}

// Records the type as current when hiding as well as when showing. Callers that swap rings must
// therefore hide the old one first and show the new one last. A type whose view has no root
// element leaves the current method untouched.
void MeasuringInformationView::SetMethodVisible(MeasurementMethodType type, bool visible) {
    IMeasurementMethodView* view = View(type);
    if (!view || !view->RootElement()) return;
    view->RootElement()->Style().SetDisplay(visible ? Display::Flex : Display::None);
    _currentMethod = type;
}

// ---- progress ----

void MeasuringInformationView::SetProgress(const MeasurementInfo& info) {
    // Stored before the bars are checked, so progress that arrives before initialisation is shown
    // by ApplyCachedState later.
    _lastProgressInfo = info;
    if (_qualityProgress) _qualityProgress->SetProgress(info.Quality, true);
    if (_pointsProgress) _pointsProgress->SetProgress(info.PointsCount, true);
}

void MeasuringInformationView::ClearProgress() {
    // The cache is emptied too, or the next initialisation would bring the old progress back.
    _lastProgressInfo = MeasurementInfo{};
    if (_qualityProgress) _qualityProgress->SetProgress(0.0f, true);
    if (_pointsProgress) _pointsProgress->SetProgress(0.0f, true);
}

void MeasuringInformationView::UpdateMeasureProgress(const DataPtr& methodData, MeasurementStage stage, int duration) {
    // Null data is cached as well and clears the previous entry; only the call to the view is
    // skipped.
    _lastMethodData = methodData;
    _lastStage = stage;
    if (!methodData) return;
    if (auto* view = View(methodData->Type())) view->UpdateProgress(*methodData, stage, duration);
}

void MeasuringInformationView::OnHeadsRotation(const DataPtr& methodData, float angleM, float angleS) {
    _lastMethodData = methodData;
    _lastHeadAngleM = angleM;
    _lastHeadAngleS = angleS;
    // The indicators turn before the null check, so they follow the units even when there is no
    // method data.
    if (auto* m = IndicatorM()) m->SetAngle(angleM);
    if (auto* s = IndicatorS()) s->SetAngle(angleS);
    if (!methodData) return;
    if (auto* view = View(methodData->Type())) view->OnHeadsRotation(*methodData, angleM);
}

void MeasuringInformationView::Refresh(const DataPtr& methodData) {
    _lastMethodData = methodData;
    if (!methodData) return;
    if (auto* view = View(methodData->Type())) view->Refresh();
}

// ---- method change ----

void MeasuringInformationView::ChangeMethod(MeasurementMethodType type) {
    // The task is kept so that CurrentChange can offer it to callers who want to wait for the end
    // of the change.
    _change = ChangeMethodSequence(type);
    platform::Forget(_change, "measuring information method change");
}

// Shrinks the overlay, swaps the rings while nothing is visible and grows it again. In an external
// root or during a hide the swap happens at once without scaling.
platform::Task<void> MeasuringInformationView::ChangeMethodSequence(MeasurementMethodType type) {
    if (type == _currentMethod) co_return;
    auto alive = _alive;
    auto* measurement = Models::Measurement::Instance();
    if (measurement) _lastStage = measurement->Stage();
    // The model's data is used only if it already belongs to the new type; it may still describe
    // the previous method, in which case fresh data is created.
    DataPtr data = measurement && measurement->CurrentMethodMetadata() && measurement->CurrentMethodMetadata()->Type() == type
                       ? measurement->CurrentMethodMetadata()
                       : MeasurementMethodViewData::Create(type);
    _lastMethodData = data;
    const bool animated = !_useExternalRoot && !_hiding;
    if (animated) {
        auto out = AnimateScale(0.0f, QEasingCurve::InBack);
        auto done = out.Completion();
        co_await done;
        if (!*alive) co_return;
    }
    // Read after the wait, because an initialisation finishing meanwhile can have made another
    // method current.
    const auto old = _currentMethod;
    if (auto* oldView = View(old)) oldView->Hide();
    SetMethodVisible(old, false);
    SetMethodVisible(type, true);
    if (auto* view = View(type)) {
        view->Show(*data);
        view->OnHeadsRotation(*data, _lastHeadAngleM.value_or(0.0f));
    }
    // A hide that started meanwhile keeps its scale-out (and its deactivation).
    if (animated && !_hiding) AnimateScale(_initialScale, QEasingCurve::OutQuad);
    // Covers a type whose view has no root element, for which SetMethodVisible returned before
    // recording it.
    _currentMethod = type;
}

// ---- bindings ----

void MeasuringInformationView::Unbind() {
    if (_bindings) _bindings->Dispose();
    _bindings.reset();
}

// Drops earlier bindings first, so calling it twice does not make each change arrive twice. If
// either model is missing, the overlay stays unbound and the call has to be repeated later.
void MeasuringInformationView::BindModels() {
    Unbind();
    auto* measurement = Models::Measurement::Instance();
    auto* devices = ::Devices::Instance();
    if (!measurement || !devices) return;
    _bindings = std::make_unique<platform::Lifetime>();
    platform::Lifetime& lifetime = *_bindings;

    platform::Autorun(lifetime, [this, measurement] {
        if (measurement->Stage() != MeasurementStage::PreStart) return;
        // Only the stage should trigger this run. Reading the method data untracked keeps a change
        // of that data from causing another refresh.
        platform::Untracked([&] { Refresh(measurement->CurrentMethodMetadata()); });
    });
    platform::Reaction<int>(
        lifetime, [measurement] { return static_cast<int>(measurement->CompletedMeasurementSteps()->size()); },
        [this](const int& count) { OnCompletedSteps(count); });
    platform::Reaction<MeasurementMethodType>(
        lifetime, [measurement] { return measurement->CurrentMethod(); },
        [this](const MeasurementMethodType& method) { ChangeMethod(method); }, false);
    using Heads = std::tuple<double, double, bool, MeasurementStage>;
    platform::Reaction<Heads>(
        lifetime,
        [measurement, devices] {
            auto* validator = DevicesRotationValidator::Instance();
            // The stage is not used by the handler below, but having it in the tuple makes a stage
            // change push the angles and validity again. A missing validator counts as an invalid
            // rotation.
            return Heads{devices->AOM().Angle(), devices->AOS().Angle(), validator && validator->IsRotationValidM(),
                         measurement->Stage()};
        },
        [this, measurement](const Heads& heads) {
            const auto& data = measurement->CurrentMethodMetadata();
            // Written before the call below, so the view already sees the new validity when it
            // handles the angles.
            if (data) data->IsPositionMeasureble = std::get<2>(heads);
            OnHeadsRotation(data, static_cast<float>(std::get<0>(heads)), static_cast<float>(std::get<1>(heads)));
        });
}

// Transfers the number and angle of the completed steps into the method data and then lets the
// view draw from it. Called by the reaction on the step count, for removed steps as well as added
// ones.
void MeasuringInformationView::OnCompletedSteps(int count) {
    auto* measurement = Models::Measurement::Instance();
    auto* devices = ::Devices::Instance();
    if (!measurement || !devices) return;
    const auto& data = measurement->CurrentMethodMetadata();
    if (!data) return;
    // Has to compare before the stored count is overwritten. Going from 5 steps to 4 marks a
    // removal, going from 4 to 5 does not.
    if (count < data->PointsCount) data->RemoveMeasure = true;
    data->PointsCount = count;
    const auto& steps = *measurement->CompletedMeasurementSteps();
    std::optional<float> lastAngle;
    // Stays empty when no step is left, which also clears the PointAngle of the methods that use
    // it.
    if (count > 0 && !steps.empty()) lastAngle = static_cast<float>(steps.back().Rotations.second);
    MeasurementMethod& method = measurement->CurrentMethodInstance();
    switch (data->Type()) {
        case MeasurementMethodType::Oclock:
        case MeasurementMethodType::MirelSpin: break;
        case MeasurementMethodType::MirelAngle:
        case MeasurementMethodType::MirelPoints: data->PointAngle = lastAngle; break;
        case MeasurementMethodType::MirelSector:
            MeasurementMethodViewData::Cast<MirelSectorMethodViewData>(data.get(), [&](MirelSectorMethodViewData& d) {
                MirelSectorMethodViewData::FillWithCurrentData(d, method, lastAngle,
                                                               measurement->ResultPreview().MeasurementVectors.first.Phase,
                                                               count);
            });
            break;
        default: throw NotSupportedException("Measurement method is not supported.");
    }
    const auto stage = measurement->Stage();
    // In other stages the data is still brought up to date, but the view gets no progress call.
    if (stage == MeasurementStage::PreStart || stage == MeasurementStage::Measuring) {
        data->Direction = method.GetCurrentDirection();
        UpdateMeasureProgress(data, stage, 1);
    }
    // The removal mark is valid for this one update; left set, it would make later updates look
    // like removals.
    data->RemoveMeasure = false;
    // Passes the present angles along with the changed data, and makes this data the cached one
    // even in stages that skipped the progress call.
    OnHeadsRotation(data, static_cast<float>(devices->AOM().Angle()), static_cast<float>(devices->AOS().Angle()));
}
