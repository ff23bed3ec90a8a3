/*
 * Runs the express job mode as one switchable state over screens, stand, measurement and side bar.
 * Configure supplies the shared references, Enable redirects the setup screen, shortens the stand
 * and starts the reactions that keep the buttons and the end panel up to date, and Disable ends
 * the mode again. What must be undone later is kept in _cleanupActions, the remembered setup
 * screen and the remembered field positions. Disable also gives up the current service, so state
 * held in members lasts for one run, while the references live in a static and serve the next run
 * too.
 */
#include "screens/results/express_service.h"

#include "screens/flow/express_flag.h"

#include <algorithm>

#include "alignment/measure/measurement.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/core/reactive.h"
#include "screens/measure/measurement_screen.h"
#include "screens/results/control_end_express.h"
#include "screens/flow/screen_manager.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "screens/stand/dimension_field.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_setup.h"
#include "ui/kit/action_button.h"

using BasicAlignment::Screen;

ExpressService::References& ExpressService::Refs() {
    static References refs;
    return refs;
}

std::unique_ptr<ExpressService>& ExpressService::Current() {
    static std::unique_ptr<ExpressService> current;
    return current;
}

void ExpressService::Configure(References references) { Refs() = std::move(references); }

ExpressService& ExpressService::Instance() {
    auto& current = Current();
    if (!current) current.reset(new ExpressService());
    return *current;
}

// Asks Current() and not Instance(), so a mere query creates no service.
bool ExpressService::IsEnabled() { return Current() && Current()->_isActive; }

ExpressService::~ExpressService() {
    // Needed when the service is destroyed while active; after Disable the list is already empty.
    for (auto& cleanup : _cleanupActions) cleanup();
    // An attached panel belongs to its parent.
    _controlEndExpress.ResetUnlessAttached();
}

std::vector<ActionButton*> ExpressService::CreateSidebar() {
    const auto& texts = Internationalization::I18n::Current();
    // The service owns the buttons and the side bar gets raw pointers, so the service must live
    // until the bar has let them go. Existing buttons are reused on a repeated call.
    if (!_backButton)
        _backButton = std::make_unique<ActionButton>([this] { BackScreen(); }, QString::fromStdString(texts.common.BackBtn),
                                                     ActionButton::Color::Blue, true, QString(), "Back", "buttons/");
    if (!_resultsButton)
        _resultsButton = std::make_unique<ActionButton>(
            [] {
                const auto& refs = Refs();
                if (refs.Manager && refs.Results) platform::Forget(refs.Manager->SwitchState(refs.Results), "express results");
            },
            QString::fromStdString(texts.measurement.sideBarMeasurement.ResultBtn), ActionButton::Color::Blue, false,
            QString(), "Result", "buttons/");
    if (!_reportButton && Refs().ReportButton) _reportButton.reset(Refs().ReportButton());
    // Stays disabled until UpdateButtons finds a result.
    if (_reportButton) _reportButton->SetEnabled(false);
    std::vector<ActionButton*> buttons{_backButton.get(), _resultsButton.get()};
    if (_reportButton) buttons.push_back(_reportButton.get());
    return buttons;
}

void ExpressService::BackScreen() {
    const auto& refs = Refs();
    if (!refs.Manager) return;
    Screen* current = refs.Manager->CurrentState();
    if (!current) return;
    // Goes one step back: Results to Measurement, Measurement to ExpressSetup, ExpressSetup to the
    // initial screen. On a screen not listed here nothing happens.
    if (current == refs.ExpressSetup) {
        refs.Manager->SwitchInitialScreen();
    } else if (current == refs.Measurement) {
        if (refs.ExpressSetup) platform::Forget(refs.Manager->SwitchState(refs.ExpressSetup), "express back");
    } else if (current == refs.Results) {
        if (refs.Measurement) platform::Forget(refs.Manager->SwitchState(refs.Measurement), "express back");
    } else if (std::find(refs.EntryScreens.begin(), refs.EntryScreens.end(), current) != refs.EntryScreens.end()) {
        refs.Manager->SwitchSetupScreen();
    }
}

void ExpressService::UpdateButtons() {
    const auto* measurement = Models::Measurement::Instance();
    const auto* results = ResultsMeasurement::Instance();
    // A missing model counts as not loading and without results. With three results, none selected
    // and no loading, Report is enabled and Result is not.
    const bool loading = measurement && measurement->IsLoading();
    const bool selected = results && results->SelectedResult().has_value();
    const bool any = results && results->NumberOfAllResults() > 0;
    if (_backButton) _backButton->SetEnabled(!loading);
    if (_resultsButton) _resultsButton->SetEnabled(selected && !loading);
    if (_reportButton) _reportButton->SetEnabled(any && !loading);
}

void ExpressService::Enable() {
    if (_isActive) return;
    // Set first, so that a nested Enable returns at once and IsEnabled is already true for the
    // code called below.
    _isActive = true;
    ExpressFlag::SetEnabled(true);
    const auto& refs = Refs();
    if (refs.Manager) {
        // Read before it is overwritten; Disable puts this screen back.
        _rememberedSetupScreen = refs.Manager->SetupScreen();
        if (refs.ExpressSetup) refs.Manager->SetSetupScreen(refs.ExpressSetup);
        refs.Manager->PinSidebar(CreateSidebar());
    }
    // The action looks the service up when clicked instead of capturing this, since an attached
    // panel can outlive the service.
    if (!_controlEndExpress) _controlEndExpress.Reset(new ControlEndExpress([] {
        if (Current()) Current()->EnterAlignment();
    }));
    ShortenStand();
    AddExpressStyleSheet();
    if (auto* stand = MeasuringStandView::FindInstance())
        stand->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::ExpressSetup, true);
    if (auto* setup = MeasurementSetup::Instance())
        setup->Dimensions().SetAvailableFields({DimensionsFields::BetweenUnits, DimensionsFields::CouplingToAOM});
    if (auto* measurement = Models::Measurement::Instance()) measurement->SetMethod(MeasurementMethodType::MirelSpin);
    if (refs.Manager) {
        auto undo = refs.Manager->OnSwitchToInitialScreen.Subscribe([] {
            if (Current()) Current()->Disable(false);
        });
        _cleanupActions.push_back([undo]() mutable { undo(); });
    }
    if (auto* results = ResultsMeasurement::Instance()) {
        // The panel depends on the pair: (3, true) hides it while a measurement loads, (3, false)
        // shows it, and (0, false) hides it.
        auto panel = platform::Reaction<std::pair<int32_t, bool>>(
            results->Lifetime(),
            [results] {
                const auto* measurement = Models::Measurement::Instance();
                return std::pair{results->NumberOfAllResults(), measurement && measurement->IsLoading()};
            },
            [this](const std::pair<int32_t, bool>& state) { UpdateEndPanel(state.first > 0 && !state.second); });
        _cleanupActions.push_back([panel]() mutable { panel(); });
        auto stop = platform::Autorun(results->Lifetime(), [this] { UpdateButtons(); });
        _cleanupActions.push_back([stop]() mutable { stop(); });
    }
    if (auto* heads = HeadsView::Instance()) heads->EnableProHeads();
    // The distance between the units comes from their meters, once.
    if (DeviceUnits::Devices::Instance())
        platform::Forget(DeviceUnits::DevicesService::RunGetDistanceCommand(true, false), "express distance");
}

void ExpressService::ShortenStand() {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand) return;
    auto& setup = stand->SetupControl();
    for (auto* field : {setup.CouplingToFirstFootMField(), setup.BetweenFeetMField()})
        if (field) field->Hide();
    stand->DrawDimensionLines();
    if (auto* rpm = setup.RpmField()) {
        // The position is saved before the move, since RestoreStand needs it; a stand without this
        // field leaves the optional empty and nothing is moved back.
        _initialRpmPosition = rpm->LocalPosition();
        rpm->SetLocalPosition(setup.RpmFieldExpressPosition);
    }
    if (auto* coupling = setup.CouplingField()) {
        _initialCouplingPosition = coupling->LocalPosition();
        coupling->SetLocalPosition(setup.CouplingFieldExpressPosition);
    }
}

void ExpressService::RestoreStand() {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand) return;
    auto& setup = stand->SetupControl();
    for (auto* field : {setup.CouplingToFirstFootMField(), setup.BetweenFeetMField()})
        if (field) field->Show();
    setup.DrawDimensionFieldsLineRenderer();
    if (auto* rpm = setup.RpmField(); rpm && _initialRpmPosition) rpm->SetLocalPosition(*_initialRpmPosition);
    if (auto* coupling = setup.CouplingField(); coupling && _initialCouplingPosition)
        coupling->SetLocalPosition(*_initialCouplingPosition);
}

void ExpressService::AddExpressStyleSheet() {
    auto* manager = Refs().Manager;
    auto* content = manager ? manager->ScreenContentUI() : nullptr;
    if (!content) return;
    if (!_expressStyleSheet) _expressStyleSheet = platform::ui::StyleSheet::Load(ExpressStyleSheet);
    if (!_expressStyleSheet) return;
    // Removed first so that a repeated call does not attach the sheet twice.
    content->RemoveStyleSheet(_expressStyleSheet);
    content->AddStyleSheet(_expressStyleSheet);
}

void ExpressService::RemoveExpressStyleSheet() {
    auto* manager = Refs().Manager;
    auto* content = manager ? manager->ScreenContentUI() : nullptr;
    if (content && _expressStyleSheet) content->RemoveStyleSheet(_expressStyleSheet);
}

void ExpressService::UpdateEndPanel(bool resultsReady) {
    if (!_controlEndExpress) return;
    if (!resultsReady) {
        _controlEndExpress->Hide();
        return;
    }
    platform::ui::Element* host = nullptr;
    // A configured host function takes precedence: if it returns null, the panel is not shown, and
    // the measurement screen is not tried instead.
    if (Refs().EndPanelHost) {
        host = Refs().EndPanelHost();
    } else if (auto* screen = BasicAlignment::MeasurementScreen::Instance()) {
        host = screen->MeasurementUIScreen();
    }
    if (!host) return;
    // Added only when the parent differs: after a hide the panel may have left the tree, or may
    // still be attached and fading.
    if (_controlEndExpress->Parent() != host) host->Add(_controlEndExpress);
    _controlEndExpress->Show();
}

void ExpressService::Disable(bool enterAlignment) {
    if (!_isActive) return;
    // Cleared before the rest so that a nested call, for instance from a cleanup action, returns
    // at once.
    _isActive = false;
    ExpressFlag::SetEnabled(false);
    // Moved out before running, so that an action that reaches the service again does not change
    // the list being walked, and the destructor does not run the actions a second time.
    auto cleanups = std::move(_cleanupActions);
    _cleanupActions.clear();
    for (auto& cleanup : cleanups) cleanup();
    if (auto* setup = MeasurementSetup::Instance()) setup->Dimensions().ResetAvailableFields();
    if (auto* measurement = Models::Measurement::Instance()) measurement->SetMethod(MeasurementMethodType::Oclock);
    RestoreStand();
    if (auto* stand = MeasuringStandView::FindInstance())
        stand->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::Setup, false);
    // Dropped after the cleanup actions have stopped the reaction that shows it.
    _controlEndExpress.Reset();
    RemoveExpressStyleSheet();
    const auto& refs = Refs();
    BasicAlignment::ScreenManager* manager = refs.Manager;
    if (manager) {
        // Restored before the delayed switch below, which would otherwise lead back to the express
        // setup.
        manager->SetSetupScreen(_rememberedSetupScreen);
        manager->UnpinSidebar(!enterAlignment);
    }
    if (enterAlignment && manager) {
        // The task outlives this call and does not use the service; it holds the manager's weak
        // token, since the manager may be gone when the delay ends.
        std::weak_ptr<const int> alive = manager->AliveToken();
        platform::Forget(platform::Spawn([manager, alive]() -> platform::Task<void> {
                             co_await platform::Delay(EnterAlignmentDelayMs);
                             if (!alive.expired()) manager->SwitchSetupScreen();
                         }),
                         "express enter alignment");
    }
    // Every run starts from a fresh service; this one goes once the caller is done with it.
    auto self = std::move(Current());
    if (self.get() == this) {
        // Keep the buttons alive until the side bar lets them go: the next frame.
        platform::Forget(platform::Spawn([owned = std::shared_ptr<ExpressService>(std::move(self))]() -> platform::Task<void> {
                             co_await platform::NextFrame();
                         }),
                         "express release");
    }
}
