/*
 * Runs the entry of the machine distances: one field at a time is active, and the stand, the
 * listeners and the distance button follow it through SetActiveField. Next and Prev walk the
 * fields in the model's order and wrap around, but Next returns to setup when it passes the last
 * one with everything filled. _activeFieldName remembers the field to work on, while _activeField
 * says which one was lit on the stand, if any. The screen also lends its menu and its keypad rule
 * to other entry screens through EntryScreensLink.
 */
#include "screens/setup/dimensions_screen.h"

#include <QPointer>
#include <cmath>

#include "alignment/models/measurement_setup.h"
#include "core/l10n/i18n.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/flow/express_flag.h"
#include "screens/setup/entry_refusal.h"
#include "screens/setup/setup_stand.h"
#include "ui/kit/action_button.h"
#include "screens/setup/num_pad_controller.h"
#include "ui/kit/update_mirel_distance_btn.h"

namespace BasicAlignment {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

bool ShowsDistanceButton(DimensionsFields field) {
    return field == DimensionsFields::BetweenUnits || field == DimensionsFields::CouplingToAOM;
}

}  // namespace

DimensionsScreen::DimensionsScreen(ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {
    _notice = [this](const std::string& message) { EntryRefusal::Tell(AlignmentCtx(), message); };
    const auto& i18n = Internationalization::I18n::Current();
    // The buttons look up their target screens at the click, so those can be set after
    // construction; while a target is not set, its button does nothing.
    _menuButtons.emplace_back(new ActionButton(
        [this] {
            if (auto* manager = AlignmentCtx()) manager->SwitchSetupScreen();
        },
        Text(i18n.common.sideBarCommon.BackBtn), ActionButton::Color::Blue, true, {}, "Back"));
    _menuButtons.emplace_back(new ActionButton(
        [this] {
            if (_tolerancesState) _tolerancesState->SwitchScreen();
        },
        Text(i18n.setup.sideBarSetup.TolerancesBtn), ActionButton::Color::Blue, true, {}, "Tolerance"));
    _menuButtons.emplace_back(new ActionButton(
        [this] {
            if (_couplingState) _couplingState->SwitchScreen();
        },
        Text(i18n.setup.sideBarSetup.CouplingBtn), ActionButton::Color::Blue, true, {}, "Coupling"));
}

DimensionsScreen::~DimensionsScreen() = default;

bool DimensionsScreen::AcceptFieldValue(float value) {
    // Every distance of the train is a length along it: 0, an empty entry or a negative one is
    // no machine the calculations can use.
    if (std::isfinite(value) && value > 0.0f) return true;
    // Reached by 0, -3, NaN and infinity; the last is greater than 0, which is why the finite test
    // is needed.
    if (_notice) _notice(Internationalization::I18n::Current().setup.DimensionNotPositiveMsg);
    return false;
}

const std::vector<ActionButton*>& DimensionsScreen::SidebarMenu() {
    // The list is rebuilt in place, so the returned reference shows the new content after the next
    // call. The thermal button, if set, comes last.
    _menu.clear();
    for (const auto& button : _menuButtons) {
        if (button) _menu.push_back(button);
    }
    if (_thermalButton) _menu.push_back(_thermalButton);
    return _menu;
}

void DimensionsScreen::SetThermalButton(ActionButton* button) { _thermalButton = button; }

bool DimensionsScreen::KeepsSetupLabels(const Screen* next) const {
    // Tolerances counts here but not in LeaveKeypad: the labels stay for that screen while the
    // keypad goes. Testing next for null first keeps a neighbour that is not set from matching.
    return next && (next == this || next == _rpmState || next == _couplingState || next == _tolerancesState);
}

void DimensionsScreen::LeaveKeypad(const Screen* leaving) const {
    auto* ctx = AlignmentCtx();
    auto* next = ctx ? ctx->NextState() : nullptr;
    // From coupling to dimensions the keypad stays, to tolerances it is hidden; a switch to the
    // leaving screen itself hides it too.
    const bool keep = next && next != leaving && (next == this || next == _rpmState || next == _couplingState);
    if (keep) return;
    if (auto* pad = NumPadController::Instance()) pad->Hide();
}

std::vector<ActionButton*> EntryScreensLink::SidebarMenu() const {
    auto* screen = Get();
    return screen ? screen->SidebarMenu() : std::vector<ActionButton*>{};
}

void EntryScreensLink::LeaveKeypad(const Screen* leaving) const {
    if (auto* screen = Get()) {
        screen->LeaveKeypad(leaving);
    } else if (auto* pad = NumPadController::Instance()) {
        // Without the dimensions screen there is no rule to ask about the next screen, so the
        // keypad is put away.
        pad->Hide();
    }
}

platform::Task<void> DimensionsScreen::EnterState() {
    auto* setup = MeasurementSetup::Instance();
    // Counted on entry; NextActiveField and PrevField wrap on this number and do nothing while it
    // is 0.
    _fieldCount = setup ? static_cast<int>(setup->Dimensions().GetAvailableFields().size()) : 0;
    _sidebarButtons = SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    if (life.IsCancellationRequested()) co_return;
    // Goes out before SetActiveField below, so listeners know the screen is entered when that
    // field change reaches them.
    IsEntered.Invoke(true);
    co_await platform::NextFrame(life);
    if (!ExpressFlag::IsEnabled() && !_updateMirelDistanceBtn) {
        _updateMirelDistanceBtn.Reset(new UpdateMirelDistanceBtn(&RequestUnitsDistance));
        if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI()) ctx->ScreenContentUI()->Add(_updateMirelDistanceBtn);
    }
    if (auto* pad = NumPadController::Instance()) pad->Show();
    SetActiveField(_activeFieldName);
    co_await platform::NextFrame(life);
    SetupStand::Current().ShowUI();
}

void DimensionsScreen::ExitState() {
    IsEntered.Invoke(false);
    LeaveKeypad(this);
    if (_activeField) SetupStand::Current().SetFieldActive(*_activeField, false);
    _activeField.reset();
    // The next entry starts from this field, not from the one just left.
    _activeFieldName = DimensionsFields::BetweenUnits;
    if (_updateMirelDistanceBtn) {
        platform::Forget(RemoveDistanceButton(_updateMirelDistanceBtn.Release()), "distance button hide");
    }
}

platform::Task<void> DimensionsScreen::RemoveDistanceButton(UpdateMirelDistanceBtn* button) {
    // The hide owns the leaving button from here on.
    platform::ui::OwnedElement<UpdateMirelDistanceBtn> leaving(button);
    co_await leaving->Hide();
    // Tested again because the button may have been destroyed with its tree during the wait.
    if (leaving) leaving->RemoveFromHierarchy();
}

void DimensionsScreen::SetActiveField(DimensionsFields field) {
    auto& stand = SetupStand::Current();
    // Off before on, so choosing the field that is already active leaves it lit.
    if (_activeField) stand.SetFieldActive(*_activeField, false);
    if (stand.HasDimensionField(field)) {
        _activeField = field;
        _activeFieldName = field;
        stand.SetFieldActive(field, true);
    }
    ActiveFieldChanged.Invoke(field);
    if (_updateMirelDistanceBtn) {
        if (ShowsDistanceButton(field)) {
            _updateMirelDistanceBtn->Show();
        } else {
            platform::Forget(_updateMirelDistanceBtn->Hide(), "distance button hide");
        }
    }
}

void DimensionsScreen::RefreshActiveFieldText() {
    auto* setup = MeasurementSetup::Instance();
    auto& stand = SetupStand::Current();
    if (setup && stand.HasDimensionField(_activeFieldName)) {
        stand.SetFieldText(_activeFieldName, setup->Dimensions().FormatField(_activeFieldName));
    }
}

void DimensionsScreen::NextActiveField() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup || _fieldCount <= 0) return;
    auto& dimensions = setup->Dimensions();
    const int position = dimensions.GetFieldIndex(_activeFieldName) + 1;
    // Must run before the active field moves, as it writes the text of _activeFieldName.
    RefreshActiveFieldText();
    // With 4 fields, index 3 gives position 4: if all are filled this leads back to setup,
    // otherwise 4 % 4 starts again at 0. From index 1 it just moves to 2.
    if (position >= _fieldCount && dimensions.IsFilled()) {
        if (auto* ctx = AlignmentCtx()) platform::Forget(ctx->SwitchState(ctx->SetupScreen()), "back to setup");
        return;
    }
    SetActiveField(dimensions.GetFieldAtIndex(position % _fieldCount));
}

void DimensionsScreen::PrevField() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup || _fieldCount <= 0) return;
    RefreshActiveFieldText();
    const int position = setup->Dimensions().GetFieldIndex(_activeFieldName);
    // Adding _fieldCount keeps the remainder from going negative: at index 0 of 4, (0 + 4 - 1) % 4
    // gives 3, the last field.
    SetActiveField(setup->Dimensions().GetFieldAtIndex((position + _fieldCount - 1) % _fieldCount));
}

void DimensionsScreen::SetFirstUnFilledField() {
    if (auto* setup = MeasurementSetup::Instance()) SetActiveField(setup->Dimensions().GetFirstUnfilledField());
}

void DimensionsScreen::RequestUnitsDistance() {
    // The result is not read here: the command writes the distance into the dimensions.
    platform::Forget(DeviceUnits::DevicesService::RunGetDistanceCommand(true, false), "distance request");
}

}  // namespace BasicAlignment
