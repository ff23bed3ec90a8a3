/*
 * Runs the soft-foot check around the shared SoftFoot model: a tap, the back button and the
 * confirm panel only change its active foot, and reactions bound on entry turn that into label,
 * motor and panel changes. Entering sets up the guard, the angle query and the camera before the
 * model is bound. Leaving undoes this, except that the views and the confirm panel wait for the
 * camera to move away. The entered flag and the life tokens keep late continuations from acting on
 * a screen that was left or destroyed.
 */
#include "screens/setup/soft_foot_screen.h"

#include <QPointer>

#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "platform/core/reactive.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/confirm_soft_foot.h"
#include "screens/setup/soft_foot_stand.h"
#include "ui/kit/action_button.h"
#include "ui/visuals/device_measurement_data_ui.h"

using Models::SoftFoot;

namespace {

void ShowDataPanel(bool show) {
    auto* panel = DeviceMeasurementDataUI::Instance();
    if (!panel) return;
    if (show) {
        panel->Show();
    } else {
        panel->Hide();
    }
}

}  // namespace

SoftFootScreen::SoftFootScreen(BasicAlignment::ScreenManager* ctx, ValidateTargetDevicesRotation* guard)
    : Screen(ctx, AlignmentSteps::SOFTFOOT), _guard(guard) {
    // The callback only clears the active foot. Hiding the panel and bringing the other labels
    // back follows from the reaction to that change, the same path the back button uses.
    _confirmSoftFoot.Reset(new ConfirmSoftFoot(
        [] {
            if (auto* model = SoftFoot::Instance()) model->SetActiveFoot(std::nullopt);
        },
        ConfirmSoftFoot::StyleResource));
}

// The reactions capture this screen, so they must be undone before its members go.
SoftFootScreen::~SoftFootScreen() {
    for (auto& undo : _unBindModel) undo();
    if (_animateSceneOnEnter) _animateSceneOnEnter->Cancel();
}

// The result has one slot per reading and at most one of them is filled. With a minimum of 0.06,
// readings of 0.04, 0.10, 0.10 and none give a plate of 0.10 at index 1 only: 0.04 is too small,
// the second 0.10 is not greater than the candidate, and the missing reading is skipped.
std::vector<std::optional<float>> SoftFootScreen::FindCorrectionPlates(const SoftFoot::FeetList& feet) {
    std::vector<std::optional<float>> plates(feet.size());
    std::optional<size_t> candidate;
    for (size_t i = 0; i < feet.size(); ++i) {
        if (!feet[i] || *feet[i] < SoftFoot::MIN_PLATE_CORRECTION) continue;
        if (!candidate || *feet[i] > *feet[*candidate]) candidate = i;
    }
    if (candidate) plates[*candidate] = feet[*candidate];
    return plates;
}

platform::Task<void> SoftFootScreen::EnterState() {
    // Set before the first suspension, so that an ExitState during the wait can clear it and the
    // check after the wait notices.
    _entered = true;
    auto& stand = SoftFootStand::Current();
    if (_guard) {
        // The guard's callback works out the motor's look from the model again: see-through while
        // no foot is picked, solid while one is being worked on.
        _guard->Activate(GUARD_TARGET, GUARD_BOUNDARY, true, true, false, nullptr, [] {
            auto* model = SoftFoot::Instance();
            SoftFootStand::Current().SetTransparentMotor(!model || !model->ActiveFoot());
        });
    }
    // Built on the first entry and reused afterwards. Back works in two stages: it first releases
    // an active foot, and only without one does it lead to the setup screen.
    if (!_backButton) {
        _backButton.Reset(new ActionButton(
            [this] {
                auto* model = SoftFoot::Instance();
                if (model && model->ActiveFoot()) {
                    model->SetActiveFoot(std::nullopt);
                } else if (_setupScreen) {
                    _setupScreen->SwitchScreen();
                }
            },
            QString::fromStdString(Internationalization::I18n::Current().common.BackBtn), ActionButton::Color::Blue,
            true, {}, "Back"));
    }
    _sidebarButtons = {_backButton};
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
    SetStateCommands(Commands{std::make_shared<DeviceUnits::DevicesService::GetAngleCommand>(ANGLE_QUERY_MS)}, true);
    auto life = LifeToken();
    co_await Screen::EnterState();
    // The token is tested first because the screen may have been destroyed during the wait, and
    // then reading the entered flag would already be invalid.
    if (life.IsCancellationRequested() || !_entered) co_return;
    // After a quick return the panel may still be attached, since its removal waits for the
    // camera; the parent test avoids adding it twice.
    if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI() && _confirmSoftFoot && !_confirmSoftFoot->Parent()) {
        ctx->ScreenContentUI()->Add(_confirmSoftFoot);
    }
    stand.ShowSoftFootCamera();
    _animateSceneOnEnter = std::make_unique<platform::CancellationTokenSource>();
    // Not awaited, so the model is bound without waiting for the delayed views and labels.
    platform::Forget(AnimateSceneOnEnter(_animateSceneOnEnter->Token()), "soft-foot entry");
    BindModel();
}

// The views appear after 500 ms and the labels 700 ms later, at about 1200 ms. Leaving the screen
// cancels the token, and the exception this raises is swallowed because it is the normal way to
// stop early.
platform::Task<void> SoftFootScreen::AnimateSceneOnEnter(platform::CancellationToken token) {
    try {
        co_await platform::Delay(VIEWS_DELAY_MS, token);
        SoftFootStand::Current().SetViewsActive(true);
        SoftFootStand::Current().SetTransparentMotor(true);
        co_await platform::Delay(LABELS_DELAY_MS, token);
        for (int foot = 0; foot < SoftFoot::FEET_COUNT; ++foot) SoftFootStand::Current().ShowLabel(foot);
    } catch (const platform::OperationCanceledException&) {
    }
}

void SoftFootScreen::BindModel() {
    auto* model = SoftFoot::Instance();
    if (!model) return;
    auto& lifetime = model->Lifetime();
    // A reaction receives only the new value, so the foot to be released is remembered here, in
    // shared storage that lives as long as the callback.
    auto previousFoot = std::make_shared<std::optional<int>>(model->ActiveFoot());
    _unBindModel.push_back(platform::Reaction<std::optional<int>>(
        lifetime, [model] { return model->ActiveFoot(); },
        [this, previousFoot](const std::optional<int>& active) {
            if (active == *previousFoot) return;
            OnActiveFootChanged(*previousFoot, active);
            *previousFoot = active;
        }));
    auto shown = std::make_shared<SoftFoot::FeetList>(*model->Feet());
    _unBindModel.push_back(platform::Reaction<SoftFoot::FeetPtr>(
        lifetime, [model] { return model->Feet(); },
        [shown](const SoftFoot::FeetPtr& feet) {
            // A change to the list refreshes all labels that both lists cover; a missing reading
            // is passed on as none.
            for (size_t i = 0; i < shown->size() && i < feet->size(); ++i) {
                SoftFootStand::Current().SetLabelValue(static_cast<int>(i), (*feet)[i]);
            }
            *shown = *feet;
        }));
    // Plates are worked out from the readings at the moment of completion and taken away again
    // when the check stops being complete.
    _unBindModel.push_back(platform::Reaction<bool>(
        lifetime, [model] { return model->Completed(); },
        [model](const bool& completed) {
            auto& stand = SoftFootStand::Current();
            if (!completed) {
                stand.HideInstallingPlates();
            } else {
                stand.ShowInstallingPlates(FindCorrectionPlates(*model->Feet()), PLATES_DELAY_SECONDS);
            }
        }));
}

// The release half must run before the activation half. Going straight from foot 0 to foot 2, the
// first shows labels 1, 2 and 3 and makes the motor see-through; the second then hides 0, 1 and 3
// and makes it solid, leaving only label 2. In the opposite order the release would undo the
// activation.
void SoftFootScreen::OnActiveFootChanged(std::optional<int> previous, std::optional<int> active) {
    auto& stand = SoftFootStand::Current();
    if (!_confirmSoftFoot) return;
    if (previous) {
        ShowDataPanel(false);
        stand.SetTransparentMotor(true);
        _confirmSoftFoot->Hide();
        stand.SetLabelActive(*previous, false);
        for (int foot = 0; foot < SoftFoot::FEET_COUNT; ++foot) {
            if (foot != *previous) stand.ShowLabel(foot);
        }
    }
    if (active) {
        ShowDataPanel(true);
        stand.SetTransparentMotor(false);
        _confirmSoftFoot->Show(CONFIRM_DELAY_MS);
        stand.SetLabelActive(*active, true);
        for (int foot = 0; foot < SoftFoot::FEET_COUNT; ++foot) {
            if (foot != *active) stand.HideLabel(foot);
        }
    }
}

void SoftFootScreen::HandleClickFootCorrection() {
    auto* model = SoftFoot::Instance();
    // While a foot is active, further taps are ignored, so another one can be picked only after it
    // is released.
    if (!model || model->ActiveFoot()) return;
    auto& stand = SoftFootStand::Current();
    const auto input = stand.Pointer();
    // A press on a panel or button is not a tap on the 3D view.
    if (!input.PressedThisFrame || input.OverUi) return;
    if (auto foot = stand.FootAt(input.Position)) model->SetActiveFoot(*foot);
}

void SoftFootScreen::ExitState() {
    _entered = false;
    auto& stand = SoftFootStand::Current();
    if (_guard) _guard->Deactivate();
    if (_animateSceneOnEnter) _animateSceneOnEnter->Cancel();
    auto* model = SoftFoot::Instance();
    if (model && model->ActiveFoot()) {
        stand.SetLabelActive(*model->ActiveFoot(), false);
        // The reactions are still bound here, so clearing the foot can bring back the labels and
        // the see-through motor. The steps below that hide and reset them therefore have to come
        // afterwards.
        model->SetActiveFoot(std::nullopt);
    }
    ShowDataPanel(false);
    if (_confirmSoftFoot) _confirmSoftFoot->Hide();
    stand.SetTransparentMotor(false);
    stand.HideInstallingPlates();
    for (int foot = 0; foot < SoftFoot::FEET_COUNT; ++foot) stand.HideLabel(foot);
    for (auto& undo : _unBindModel) undo();
    // Emptied so that the next entry binds afresh and no undo runs twice.
    _unBindModel.clear();
    // The views and the panel go once the camera has left the soft-foot view; a return to this
    // screen meanwhile brings the soft-foot camera back and keeps them.
    QPointer<ConfirmSoftFoot> panel(_confirmSoftFoot);
    // This may run at once or much later. The alive token is checked before the entered flag,
    // which belongs to the screen, and the panel is tracked by a QPointer because it can be
    // deleted separately.
    stand.OnceCameraArrived([panel, alive = AliveToken(), this](bool softFootCameraLive) {
        if (alive.expired() || softFootCameraLive || _entered) return;
        SoftFootStand::Current().SetViewsActive(false);
        if (panel && panel->Parent()) panel->RemoveFromHierarchy();
    });
}
