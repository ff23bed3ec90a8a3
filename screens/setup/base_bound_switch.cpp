/*
 * Puts a lock switch between two rows of foot switches whose marks show which feet
 * MeasurementSetup holds locked. A click on a foot only asks: SetFootLocked passes it to the
 * model, and Update copies the model's state back to the marks. The lock switch tells the owner
 * first, then slides the rows in, or slides them out and hides them after a delay. Each change of
 * the switch cancels a hide still waiting, so the latest choice wins.
 */
#include "screens/setup/base_bound_switch.h"

#include <QPointer>
#include <utility>

#include "alignment/models/measurement_setup.h"
#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"
#include "screens/setup/setup_screen.h"
#include "ui/kit/switch.h"

using platform::ui::Length;
using platform::ui::Translate;

namespace {

void LoadSheet(platform::ui::Element* element, const char* name) {
    if (auto sheet = platform::ui::StyleSheet::Load(name)) element->AddStyleSheet(sheet);
}

}  // namespace

// The feet made by CreateAllFeet pass false for loadStyles because BaseBoundSwitch puts the same
// sheet on itself; a foot that stands alone has to load it.
BaseBoundSwitch::FootSwitch::FootSwitch(int index, bool locked, Click onClick, bool loadStyles, bool rectangular)
    : _index(index), _onClick(std::move(onClick)) {
    if (loadStyles) LoadSheet(this, STYLES);
    AddToClassList(StyleFootSwitch);
    EnableInClassList(StyleLocked, locked);
    if (rectangular) {
        AddToClassList("foot-switch--rectangular");
        Style().SetWidth(Length::Px(RectangularWidthPx));
    }
    setCursor(Qt::PointingHandCursor);
    RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent&) {
        // Reports the state asked for, not the present one: a click on an unlocked foot sends
        // true. The mark stays as it is until the owner changes it.
        if (_onClick) _onClick(_index, !IsLocked());
    });
}

BaseBoundSwitch::ActivationButton::ActivationButton()
    : FootSwitch(0, true, [](int, bool) {
          // The screen is looked up at the click, so this button can be built before a setup
          // screen exists; without one the click does nothing.
          auto* screen = BasicAlignment::SetupScreen::Instance();
          if (!screen) return;
          screen->ToggleBaseBoundEnabled(true);
          screen->SwitchScreen();
      }, true, true) {
    // The lock drawn on it says what it is for: the same mark as the setup screen's lock switch.
    Style().SetBackgroundImage(platform::ui::Resources::LoadTexture("common/lock-icon"));
    Style().SetPaddingTop(Length::Px(10));
    Style().SetPaddingBottom(Length::Px(10));
}

BaseBoundSwitch::BaseBoundSwitch(bool enabled, std::function<void(bool)> onSwitch,
                                 std::function<void(int, bool)> onFootSwitch, bool isTurnedAround)
    : _onToggle(std::move(onSwitch)), _onFootSwitch(std::move(onFootSwitch)) {
    _hiddenTranslate = Translate{Length::Px(0), Length::Percent(200)};
    LoadSheet(this, STYLES);
    AddToClassList(StyleRoot);
    _lockSwitch = new Switch(enabled, [this](bool value) { OnToggle(value); }, "common/lock-icon", Switch::Size::Large,
                             Switch::StyleResource);
    CreateFeetContainers();
    CreateAllFeet();
    HierarchyAdd(_feetContainerS);
    HierarchyAdd(_lockSwitch);
    HierarchyAdd(_feetContainerM);
    Style().SetTranslate(_hiddenTranslate);
    SetEnabledFeet(enabled);
    EnableInClassList(StyleTurnAround, isTurnedAround);
}

BaseBoundSwitch::~BaseBoundSwitch() {
    if (_hiddenFeetCts) _hiddenFeetCts->Cancel();
}

void BaseBoundSwitch::CreateFeetContainers() {
    _feetContainerS = new platform::ui::Element();
    _feetContainerS->AddToClassList(StyleContainer);
    _feetContainerS->AddToClassList(StyleContainerS);
    _feetContainerM = new platform::ui::Element();
    _feetContainerM->AddToClassList(StyleContainer);
    _feetContainerM->AddToClassList(StyleContainerM);
}

void BaseBoundSwitch::CreateAllFeet() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    const auto [countS, countM] = setup->Dimensions().GetMachinesFeetCount();
    // Indices run on through both rows, the first countS in the S row: with 4 and 4 feet, 0 to 3
    // go to S and 4 to 7 to M.
    for (int i = 0; i < countS + countM; ++i) {
        auto* foot = new FootSwitch(i, false, [this](int index, bool locked) { SetFootLocked(index, locked); }, false,
                                    false);
        (i < countS ? _feetContainerS : _feetContainerM)->HierarchyAdd(foot);
        _allFeet.push_back(foot);
    }
}

void BaseBoundSwitch::Show() {
    QPointer<BaseBoundSwitch> self(this);
    Schedule()
        .Execute([self] {
            if (self) self->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
        })
        ->StartingIn(ShowDelayMs);
}

platform::Task<void> BaseBoundSwitch::Hide() {
    Style().Set(platform::ui::StyleProp::TransitionDelay, std::vector<float>{});
    Style().SetTranslate(_hiddenTranslate);
    // The task only waits HideMs and captures nothing, so it does not depend on the switch staying
    // alive.
    return platform::Spawn([]() -> platform::Task<void> { co_await platform::Delay(HideMs); });
}

void BaseBoundSwitch::TurnAround(bool turnAround) {
    Style().Set(platform::ui::StyleProp::TransitionDelay, std::vector<float>{});
    EnableInClassList(StyleTurnAround, turnAround);
}

void BaseBoundSwitch::OnToggle(bool value) {
    // The owner's callback may destroy this switch, so the feet are touched only if it is still
    // there.
    QPointer<BaseBoundSwitch> self(this);
    if (_onToggle) _onToggle(value);
    if (self) SetEnabledFeet(value);
}

void BaseBoundSwitch::SetFeetRowsShown(bool shown) {
    for (auto* row : {_feetContainerS, _feetContainerM}) {
        row->Style().SetOpacity(shown ? 1.0f : 0.0f);
        // Opacity alone would leave the invisible feet open to clicks, so the picking mode changes
        // with it, on the row and on each foot in it.
        row->SetPickingMode(shown ? platform::ui::PickingMode::Position : platform::ui::PickingMode::Ignore);
        for (auto* foot : _allFeet) {
            if (foot->parent() == row) foot->SetPickingMode(row->GetPickingMode());
        }
    }
    _feetShown = shown;
}

void BaseBoundSwitch::SetEnabledFeet(bool enabled) {
    // Drops a hide still waiting from an earlier switch-off. Off at 0 ms and on again at 100 ms
    // would otherwise blank the rows at 300 ms.
    if (_hiddenFeetCts) _hiddenFeetCts->Cancel();
    _hiddenFeetCts.reset();
    if (enabled) {
        SetFeetRowsShown(true);
        _feetContainerM->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
        _feetContainerS->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
        Update();
        return;
    }
    const Translate down{Length::Px(0), Length::Px(FeetHiddenOffsetPx)};
    _feetContainerS->Style().SetTranslate(down);
    _feetContainerM->Style().SetTranslate(down);
    _hiddenFeetCts = std::make_unique<platform::CancellationTokenSource>();
    platform::Forget(HideFeetAfterAnimation(_hiddenFeetCts->Token()), "base-bound feet hide");
}

platform::Task<void> BaseBoundSwitch::HideFeetAfterAnimation(platform::CancellationToken token) {
    QPointer<BaseBoundSwitch> self(this);
    try {
        co_await platform::Delay(FeetHideMs, token);
    } catch (const platform::OperationCanceledException&) {
        co_return;
    }
    // A cancel can also land after the delay has run out but before this line, hence the second
    // look at the token.
    if (self && !token.IsCancellationRequested()) self->SetFeetRowsShown(false);
}

void BaseBoundSwitch::Update() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    const auto free = setup->GetAllFeetState();
    for (size_t i = 0; i < _allFeet.size(); ++i) {
        // The model reports free feet, so the mark is the negation; a foot beyond the end of its
        // list is shown unlocked.
        _allFeet[i]->EnableInClassList(StyleLocked, i < free.size() && !free[i]);
    }
}

void BaseBoundSwitch::SetFootLocked(int globalIndex, bool locked) {
    QPointer<BaseBoundSwitch> self(this);
    auto* setup = MeasurementSetup::Instance();
    // The marks are read again only when the model accepts the request; the owner is told the
    // requested state in both cases.
    if (setup && setup->BaseBound().SetLockedFoot(globalIndex, locked)) Update();
    if (self && _onFootSwitch) _onFootSwitch(globalIndex, locked);
}
