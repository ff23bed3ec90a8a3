/*
 * Builds the measurement controls, ties them to the measurement model while they are on show, and
 * switches between the 3D, flat and engineering views. The constructor makes the tree without
 * bindings; FadeIn waits briefly, marks the tree active and binds, and FadeOut returns to the 3D
 * view, unbinds and then waits for the closing transition. Clicks go to the model, and stage,
 * loading state, progress and preview come back through the reactions in BindToModel. Code that
 * resumes after a delay or a dialog checks first that this object still exists and, for view,
 * overlay and button swaps, that its step is still the current one.
 */
#include "screens/measure/measurement_ui.h"

#include "alignment/measure/measurement.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/qt/panel.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"
#include "screens/stand/measuring_stand_view.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/modal_confirm.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/kit/switch_items.h"
#include "screens/shell/top_bar.h"
#include "ui/visuals/device_measurement_data_ui.h"

using platform::ui::Display;
using platform::ui::Element;
using platform::ui::Length;
using platform::ui::Translate;

namespace BasicAlignment {

namespace {

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// The name is appended to StyleStagePrefix, so Measuring gives the class
// measurement-screen--stage-Measuring. Changing a string here also changes the class the style
// sheet has to match. A value outside the enum counts as PreStart.
const char* StageName(MeasurementStage stage) {
    switch (stage) {
        case MeasurementStage::PreStart: return "PreStart";
        case MeasurementStage::Measuring: return "Measuring";
        case MeasurementStage::Finished: return "Finished";
    }
    return "PreStart";
}

Models::Measurement* Model() { return Models::Measurement::Instance(); }

}  // namespace

// Turns true after the last load has gone through and stays so; a preload that fails halfway
// leaves it false.
bool MeasurementUIWarmup::_isWarmed = false;
// True from the start of a preload until it ends or fails; callers arriving in between join
// _warmTask.
bool MeasurementUIWarmup::_isWarming = false;
// Counts preloads started, failed ones included, so a retry raises it to 2.
int MeasurementUIWarmup::_preloads = 0;
platform::Task<void> MeasurementUIWarmup::_warmTask;

const std::vector<QString>& MeasurementUIWarmup::StyleSheets() {
    static const std::vector<QString> list{"MeasurementsUI", "LaserPosition", "DeviceMeasurementDataUI", "ResultPreview",
                                           "SelectMethods", "SwitchItems", "MeasurementTable", "EngineeringView",
                                           "MeasuringInformationUI", "MeasurementPointList"};
    return list;
}

const std::vector<QString>& MeasurementUIWarmup::Textures() {
    static const std::vector<QString> list{"clock-icon", "mirel-angle-icon", "mirel-point-icon", "mirel-spin-icon",
                                           "mirel-sector-icon", "buttons/Result", "buttons/Measure"};
    return list;
}

// Two names, buttons/Measure and buttons/Result, also stand in Textures; both lists go through the
// same LoadTexture call.
const std::vector<QString>& MeasurementUIWarmup::Sprites() {
    static const std::vector<QString> list{"buttons/Back", "buttons/restart-icon-btn", "buttons/stop-icon", "buttons/Measure",
                                           "buttons/new-measure", "buttons/Result", "buttons/Tables"};
    return list;
}

platform::Task<void> MeasurementUIWarmup::WarmupAsync() {
    if (_isWarmed) co_return;
    if (!_isWarming) {
        // Set before the call, because Preload clears the flag itself when it ends. If it failed
        // before its first wait, setting the flag afterwards would leave it true for good and
        // block a retry.
        _isWarming = true;
        _warmTask = Preload();
    }
    // Awaits a copy: after a failure another caller may assign a new preload to the static while
    // this one is still resuming.
    auto task = _warmTask;
    co_await task;
}

platform::Task<void> MeasurementUIWarmup::Preload() {
    ++_preloads;
    // The loads fill the shared caches; spreading them over frames keeps the first frame short.
    try {
        for (const auto& name : StyleSheets()) platform::ui::StyleSheet::Load(name);
        co_await platform::NextFrame();
        for (const auto& path : Textures()) platform::ui::Resources::LoadTexture(path);
        for (const auto& path : Sprites()) platform::ui::Resources::LoadTexture(path);
        // Comes after the last load, so a failure on the way leads to a new preload that goes
        // through the lists from the start.
        _isWarmed = true;
    } catch (...) {
        // Clearing the flag lets the next WarmupAsync start over; the rethrow passes the failure
        // to those awaiting this task.
        _isWarming = false;
        throw;
    }
    _isWarming = false;
}

// Nothing here subscribes to the model, so the controls can be built well before they are shown.
// The switch and the progress bar are kept in owning members since they sit outside this tree at
// first: the switch goes to the top bar in FadeIn, the bar to a button in BindToModel.
MeasurementUI::MeasurementUI(const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList(StyleRoot);
    AddStyleSheet(QString("ActionButton"));
    const auto& texts = Internationalization::I18n::Current();
    using Color = ActionButton::Color;

    _topContainer = CreateNamedElement(StyleTopContainer);
    _topContainer->AddStyleSheet(platform::ui::StyleSheet::Load("LaserPosition"));
    _topContainer->HierarchyAdd(new ProgressBarLabels());

    // Added to this element below, but it moves: the engineering view takes it in while that view
    // is shown, and ChangeView brings it back.
    _resultPreview = new ResultPreview(StyleResultPreview);

    _controls = CreateNamedElement(StyleControls);
    _stepBackBtn = new ActionButton([this] { StepBack(); }, ToQ(texts.measurement.StepBackBtn), Color::Orange, true, {}, "Back",
                                    ActionButton::ButtonIconsResources, nullptr, true);
    _restartBtn = new ActionButton([this] { ClearMeasuring(); }, ToQ(texts.measurement.RestartBtn), Color::Red, true, {},
                                   "restart-icon-btn", ActionButton::ButtonIconsResources, nullptr, true);
    _stopBtn = new ActionButton([this] { Stop(); }, ToQ(texts.common.Stop), Color::Transparent, true, StyleStop, "stop-icon");
    _newMeasureBtn = new ActionButton(
        [] {
            if (auto* m = Model()) m->Reset();
        },
        ToQ(texts.measurement.NewMeasureBtn), Color::Transparent, true, StyleNewMeasure, "new-measure");
    _measureBtn = new ActionButton([this] { Measure(); }, ToQ(texts.measurement.MeasureBtn), Color::Green, true, StyleMeasure,
                                   "Measure", ActionButton::ButtonIconsResources, nullptr, true);
    // Stop shares the right-hand group with Measure and stays out of the layout until
    // ShowStopButton.
    _stopBtn->Style().SetDisplay(Display::None);

    auto* left = CreateNamedElement(StyleControlsLeft);
    left->HierarchyAdd(_stepBackBtn);
    left->HierarchyAdd(_restartBtn);
    auto* right = CreateNamedElement(StyleControlsRight);
    right->HierarchyAdd(_measureBtn);
    right->HierarchyAdd(_newMeasureBtn);
    right->HierarchyAdd(_stopBtn);
    _controls->HierarchyAdd(left);
    _controls->HierarchyAdd(right);
    CreateSelectMethod();

    HierarchyAdd(_topContainer);
    HierarchyAdd(_controls);
    HierarchyAdd(_resultPreview);

    _measureProgress.Reset(new ActionButton::ProgressBar());
    CreateChangeView();
}

// Coroutines hold their own copy of the shared flag, so they can still read it once this object is
// gone; it turns false before anything is taken down. The reactions capture this and are dropped
// next, while the members they use still exist.
MeasurementUI::~MeasurementUI() {
    *_alive = false;
    Unbind();
    // The overlay sits over the whole document, outside this tree: it goes with this UI.
    if (_methodSettings) {
        // The Closed and Applied handlers call back into this object, so they go before the
        // overlay does.
        for (auto& unsubscribe : _methodSettingsSubscriptions) unsubscribe();
        _methodSettings.Reset();
    }
    // The top bar does not own what a screen put into its slot: the member deletes it.
    // The progress bar and the engineering view go with the tree they sit in, if any.
    _measureProgress.ResetUnlessAttached();
    _engineeringView.ResetUnlessAttached();
}

void MeasurementUI::CreateSelectMethod() {
    // The row is created and subscribed once; a further call would just rebuild its methods,
    // without a second row or a doubled handler.
    if (!_selectMethod) {
        _selectMethod = new SelectMethods();
        _selectMethod->AddToClassList(StyleSelectMethod);
        _selectMethod->ShowMethodSettingsClicked.Subscribe([this] { ShowMethodSettingsFromButton(); });
        _controls->HierarchyAdd(_selectMethod);
    }
    _selectMethod->UpdateMethods();
}

void MeasurementUI::CreateChangeView() {
    QString ev = QString::fromStdString(Internationalization::I18n::Current().measurement.ExpertViewLbl);
    // A missing or blank translation would leave the third choice without a caption.
    if (ev.trimmed().isEmpty()) ev = "EV";
    // The order of the captions is the order of ViewType, as the index is cast directly: the third
    // entry gives 2, which is EV. A new view needs its caption at the matching place.
    _changeView.Reset(new SwitchItems({"3D", "2D", ev}, [this](uint32_t v) { ChangeView(static_cast<ViewType>(v)); }, 0,
                                      {}, SwitchItems::Type::Text));
}

void MeasurementUI::ChangeView(ViewType v) {
    // Also lets FadeOut ask for the 3D view without checking which one is shown.
    if (v == _currentViewType) return;
    const ViewType previous = _currentViewType;
    // Stored before the rest, because the delayed stand switch-off below reads it to find out
    // whether EV is still wanted.
    _currentViewType = v;
    auto* stand = MeasuringStandView::Instance();
    if (v != ViewType::EV) {
        if (stand) {
            // The stand may have been disabled for EV, so it is made active again before its
            // projection is set.
            stand->SetActiveView(true);
            stand->SetFlatView(v == ViewType::TwoD);
        }
        // Between 3D and 2D just the stand changes. The rest undoes what entering EV did: from EV
        // to 2D the stand turns flat above, then the panels and the preview are put back.
        if (previous != ViewType::EV) return;
        _topContainer->Style().SetDisplay(Display::Flex);
        // The overlay was given a root from the engineering view; it has to let go of it before
        // that view is deleted below.
        if (auto* overlay = MeasuringInformationView::Instance()) overlay->SwitchRepresentation(nullptr);
        if (_engineeringView) {
            // The preview comes back before the view goes.
            _resultPreview->RemoveFromHierarchy();
            _engineeringView.Reset();
        }
        HierarchyAdd(_resultPreview);
        if (auto* panel = DeviceMeasurementDataUI::Instance()) panel->Show();
        if (auto* blur = BlurredOverlay::Instance()) platform::Forget(blur->Hide(), "BlurredOverlay.Hide");
        _selectMethod->SetLayout(SelectMethods::Type::Vertical);
        return;
    }
    // Hands the existing preview to the new view instead of making a second one, so the reaction
    // that fills it in BindToModel works in either place.
    _engineeringView.Reset(new EngineeringView(_resultPreview));
    HierarchyInsert(0, _engineeringView);
    _topContainer->Style().SetDisplay(Display::None);
    if (auto* overlay = MeasuringInformationView::Instance())
        overlay->SwitchRepresentation(_engineeringView->MeasuringInformationRoot());
    // The stand goes off 200 ms after the switch, unless the user has left EV by then: EV at 0 ms
    // and 2D at 120 ms means the step finds TwoD and leaves the stand on. The guarded pointer
    // covers this object being deleted in the meantime.
    QPointer<MeasurementUI> self(this);
    Schedule()
        .Execute([self] {
            if (!self || self->_currentViewType != ViewType::EV) return;
            if (auto* s = MeasuringStandView::Instance()) s->DisableView();
        })
        ->StartingIn(DISABLE_STAND_DELAY_MS);
    if (auto* panel = DeviceMeasurementDataUI::Instance()) panel->Hide();
    if (auto* blur = BlurredOverlay::Instance()) {
        const QString hash("Measurement");
        platform::Forget(blur->Show(hash), "BlurredOverlay.Show");
    }
    _selectMethod->SetLayout(SelectMethods::Type::Horizontal);
}

platform::Task<void> MeasurementUI::FadeIn() {
    if (ClassListContains(StyleActive)) co_return;
    if (auto* panel = DeviceMeasurementDataUI::Instance()) panel->Show();
    if (auto* top = TopBar::Instance()) top->SetLeftSlot(_changeView);
    ShowModelMethod();
    // Copied into the coroutine, so the flag can be read after the wait even if the object has
    // been destroyed.
    auto alive = _alive;
    co_await platform::Delay(FADE_IN_DELAY_MS);
    // Repeats the first check because two calls within the 50 ms both get past it; the one that
    // resumes first adds the class and binds, the other stops here.
    if (!*alive || ClassListContains(StyleActive)) co_return;
    AddToClassList(StyleActive);
    // Guards against doubled reactions if bindings from before are still in place.
    Unbind();
    BindToModel();
}

void MeasurementUI::ShowModelMethod() {
    // The row reads the model's method only when it is rebuilt, and express mode sets its own
    // method while the controls are away: without a rebuild the row would show the one before.
    auto* model = Models::Measurement::Instance();
    if (!_selectMethod || !model) return;
    const MeasurementMethodType current = model->CurrentMethod();
    // Rebuilds just when the row has a button for the model's method and shows a different one. A
    // method without a button leaves the row as it is.
    if (_selectMethod->MethodButton(current) && current != _selectMethod->CurrentMethodType()) _selectMethod->UpdateMethods();
}

platform::Task<void> MeasurementUI::FadeOut() {
    auto* stand = MeasuringStandView::Instance();
    // Needed apart from ChangeView, which does nothing when the current view is 3D already, even
    // if the stand was made flat elsewhere.
    if (stand && stand->IsFlatView) stand->SetFlatView(false);
    ChangeView(ViewType::ThreeD);
    // Follows ChangeView, so should the switch report the new value, ChangeView finds the view
    // unchanged and returns.
    if (_changeView) _changeView->SetValue(0);
    // With the switch no longer attached, the slot may hold something from another screen, which
    // must not be cleared.
    if (auto* top = TopBar::Instance(); top && _changeView && _changeView->Parent()) top->SetLeftSlot(nullptr);
    if (auto* panel = DeviceMeasurementDataUI::Instance()) panel->Hide();
    HideMethodSettings();
    // Has to come before the class is removed: the stage reaction puts StyleActive back, so a
    // stage change during the closing wait would make the controls active again.
    Unbind();
    RemoveFromClassList(StyleActive);
    co_await platform::Delay(FADE_OUT_MS);
}

void MeasurementUI::Unbind() {
    for (auto& dispose : _binds) dispose();
    _binds.clear();
}

void MeasurementUI::BindToModel() {
    auto* model = Model();
    if (!model) return;
    // There is one progress bar for both Measure and Stop; binding starts with it on Measure,
    // whichever button had it last.
    _measureBtn->SetProgressBar(_measureProgress);
    auto& life = model->Lifetime();
    using StageAndPreview = std::pair<MeasurementStage, bool>;
    _binds.push_back(platform::Reaction<StageAndPreview>(
        life, [model] { return StageAndPreview{model->Stage(), model->ShowPreliminaryResult()}; },
        [this](const StageAndPreview& v) {
            // Clearing removes the class of the previous stage without knowing which it was, but
            // takes the root and active classes too, so both must be added again; IsActive and
            // FadeIn rely on the active one. Measuring with a preview ends with four classes:
            // root, active, stage-Measuring and show-preview.
            ClearClassList();
            AddToClassList(StyleRoot);
            AddToClassList(StyleActive);
            AddToClassList(QString(StyleStagePrefix) + StageName(v.first));
            if (v.second) AddToClassList(StyleShowPreview);
        }));
    using MethodAndLoading = std::pair<MeasurementMethodType, bool>;
    _binds.push_back(platform::Reaction<MethodAndLoading>(
        life, [model] { return MethodAndLoading{model->CurrentMethod(), model->IsLoading()}; },
        [this, model](const MethodAndLoading& v) {
            // Other methods keep Measure in place while loading; just a continuous one trades it
            // for Stop.
            if (!model->CurrentMethodInstance().IsContinuous()) return;
            if (v.second) ShowStopButton();
            else HideStopButton();
        }));
    _binds.push_back(platform::Autorun(life, [this, model] {
        const bool loading = model->IsLoading();
        _measureBtn->SetEnabled(model->IsRotationValid() && !loading);
        _measureBtn->SetRotation(loading);
    }));
    _binds.push_back(platform::Autorun(life, [this, model] {
        const bool loading = model->IsLoading();
        _restartBtn->SetEnabled(model->CurrentStep() > 0 && !loading);
        // Stays enabled at step 0, unlike Restart: StepBackMeasurement then passes the request to
        // the model without asking.
        _stepBackBtn->SetEnabled(!loading);
    }));
    _binds.push_back(platform::Reaction<float>(
        life, [model] { return model->MeasuringProgress(); }, [this](const float& p) { _measureProgress->SetProgress(p); }));
    // At once too: the preview may have been cleared while the controls were away (a new visit
    // or job starts the measurement over), and the cells would keep the result shown before.
    _binds.push_back(platform::Reaction<ResultMeasurement>(
        life, [model] { return model->ResultPreview(); }, [this](const ResultMeasurement& r) { _resultPreview->SetValues(r); },
        true));
}

void MeasurementUI::ShowMethodSettingsFromButton() {
    auto* model = Model();
    // Of the methods in the row, MirelSpin is the one that opens this overlay; for another method
    // the click has no effect.
    if (model && model->CurrentMethod() == MeasurementMethodType::MirelSpin) ShowMethodSettings();
}

void MeasurementUI::EnsureMethodSettingsCreated() {
    // HideMethodSettings gives the overlay away, so opening after a close builds a new one.
    if (_methodSettings) return;
    auto* overlay = new Measurements::MethodSettings();
    overlay->Style().SetDisplay(Display::None);
    _methodSettingsSubscriptions.push_back(overlay->Closed.Subscribe([this] { HideMethodSettings(); }));
    _methodSettingsSubscriptions.push_back(overlay->Applied.Subscribe([this] { HideMethodSettings(); }));
    // Over the whole UI document, side bar included.
    if (auto* root = GetPanel()) root->Add(overlay);
    else Add(overlay);
    // Puts the panel in its hidden position first, so that Show has something to move it from.
    overlay->Hide();
    _methodSettings.Reset(overlay);
}

void MeasurementUI::ShowMethodSettings() {
    EnsureMethodSettingsCreated();
    QPointer<Measurements::MethodSettings> overlay = _methodSettings.Get();
    overlay->RefreshFromModel();
    // Displayed at once but still in the hidden position; Show follows 50 ms later, which gives a
    // style transition a starting state.
    overlay->Style().SetDisplay(Display::Flex);
    QPointer<MeasurementUI> self(this);
    Schedule()
        .Execute([self, overlay] {
            // If the overlay was closed and opened again within the delay, the member holds a
            // newer one and this step must not touch the old one.
            if (self && overlay && self->_methodSettings.Get() == overlay) overlay->Show();
        })
        ->StartingIn(FADE_IN_DELAY_MS);
}

void MeasurementUI::HideMethodSettings() {
    if (!_methodSettings) return;
    // Gives up ownership at once: a second call finds the member empty and returns, and a new
    // overlay can open while this one is still leaving.
    QPointer<Measurements::MethodSettings> overlay = _methodSettings.Release();
    // Moved out so that the member is empty for the next overlay's subscriptions.
    auto subscriptions = std::move(_methodSettingsSubscriptions);
    _methodSettingsSubscriptions.clear();
    for (auto& unsubscribe : subscriptions) unsubscribe();
    overlay->Hide();
    // The removal waits on the overlay's own scheduler: it goes with the overlay if that goes first.
    overlay->Schedule()
        .Execute([overlay] {
            if (!overlay) return;
            overlay->RemoveFromHierarchy();
            // This runs from the overlay's own scheduler, so deletion is left to the Qt event loop
            // rather than done under the running step.
            overlay->deleteLater();
        })
        ->StartingIn(Measurements::MethodSettings::APPEARANCE_DELAY_MS);
}

void MeasurementUI::ShowStopButton() {
    // Show takes 1 and a Hide soon after takes 2; when the Show step runs at 50 ms it sees 2
    // instead of 1 and leaves the buttons alone.
    const int swap = ++_stopSwap;
    _stopBtn->Style().SetDisplay(Display::Flex);
    _measureBtn->Style().SetTranslate(Translate{Length::Px(0), Length::Px(STOP_HIDDEN_OFFSET_PX)});
    QPointer<MeasurementUI> self(this);
    Schedule()
        .Execute([self, swap] {
            if (!self || self->_stopSwap != swap) return;
            self->_stopBtn->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
            // The fill moves over together with Stop's slide into place, so progress goes on there
            // through the same object.
            self->_stopBtn->SetProgressBar(self->_measureProgress);
        })
        ->StartingIn(STOP_SWAP_IN_MS);
}

void MeasurementUI::HideStopButton() {
    const int swap = ++_stopSwap;
    _stopBtn->Style().SetTranslate(Translate{Length::Px(0), Length::Px(STOP_HIDDEN_OFFSET_PX)});
    // Removes the inline offset, so the position comes from the style sheet again.
    _measureBtn->Style().Clear(platform::ui::StyleProp::Translate);
    QPointer<MeasurementUI> self(this);
    Schedule()
        .Execute([self, swap] {
            if (!self || self->_stopSwap != swap) return;
            // Waits for the 400 ms so the button can slide out before it leaves the layout.
            self->_stopBtn->Style().SetDisplay(Display::None);
            self->_measureBtn->SetProgressBar(self->_measureProgress);
        })
        ->StartingIn(STOP_SWAP_OUT_MS);
}

void MeasurementUI::Measure() {
    if (auto* m = Model()) m->Measure();
}

void MeasurementUI::Stop() {
    if (auto* m = Model()) m->StopMeasurement.Invoke();
}

void MeasurementUI::StepBack() {
    // Step back and Restart share this member, so it holds the task of whichever was started last.
    _confirmation = StepBackMeasurement();
    platform::Forget(_confirmation, "MeasurementUI.StepBack");
}

void MeasurementUI::ClearMeasuring() {
    _confirmation = ClearMeasurement();
    platform::Forget(_confirmation, "MeasurementUI.Restart");
}

Element* MeasurementUI::DialogRoot() {
    // Outside a panel the dialog falls back to this element, so there is still a root to show it
    // on.
    if (auto* panel = GetPanel()) return panel;
    return this;
}

platform::Task<bool> MeasurementUI::Confirm(const std::string& message) {
    const auto& common = Internationalization::I18n::Current().common;
    return ModalConfirm::Show(DialogRoot(), ToQ(message), {ToQ(common.ContinueBtn), FlatButton::Color::Red},
                              {ToQ(common.CancelBtn), FlatButton::Color::Gray}, QString("common/delete-basket-icon"));
}

platform::Task<void> MeasurementUI::StepBackMeasurement() {
    auto* model = Model();
    if (!model) co_return;
    // At step 0 there is no confirmation; the model decides what stepping back means there.
    if (model->CurrentStep() < 1) {
        model->StepBack();
        co_return;
    }
    auto alive = _alive;
    const bool confirmed = co_await Confirm(Internationalization::I18n::Current().measurement.StepBackModalMsg);
    // The dialog can outlast these controls, so the flag is tested before a member is used.
    if (!confirmed || !*alive) co_return;
    _stepBackBtn->RotateIcon();
    // Looked up again, as the pointer from before the dialog may no longer be valid.
    if (auto* m = Model()) m->StepBack();
}

platform::Task<void> MeasurementUI::ClearMeasurement() {
    auto alive = _alive;
    // Asks whatever the step is; while bound, the button is disabled at step 0 anyway.
    const bool confirmed = co_await Confirm(Internationalization::I18n::Current().measurement.ClearMeasureModalMsg);
    if (!confirmed || !*alive) co_return;
    _restartBtn->RotateIcon();
    if (auto* m = Model()) m->Restart();
}

}  // namespace BasicAlignment
