/*
 * Builds the strip in two stages. The constructor sets up the demo mark and the event handlers at
 * once; a coroutine adds the monitors and the step bar when the device facade exists. Attaching to
 * or detaching from a panel binds or unbinds the step bar's model. The coroutine can outlast the
 * bar, so both share a flag that the destructor clears.
 */
#include "geometry/screens/top_bar.h"

#include "core/l10n/i18n.h"
#include "device/units/facade/devices.h"
#include "geometry/screens/align_steps.h"
#include "geometry/screens/screen_manager.h"
#include "platform/core/awaitables.h"
#include "ui/visuals/device_monitor.h"

namespace Geometry {

platform::Observable<bool>& DemoState::IsDemo() {
    // Created on the first call, so static initialisation order doesn't matter; all callers share
    // this one object.
    static platform::Observable<bool> demo{false};
    return demo;
}

TopBar::TopBar() {
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(StyleResource)) AddStyleSheet(sheet);
    AddToClassList(StyleTopBar);
    SetPickingMode(platform::ui::PickingMode::Ignore);
    _demoMark = new platform::ui::Label(QString::fromStdString(Internationalization::I18n::Current().geometry.DemoMark));
    _demoMark->AddToClassList(StyleDemoMark);
    _demoMark->SetPickingMode(platform::ui::PickingMode::Ignore);
    Add(_demoMark);
    platform::Reaction<bool>(
        _lifetime, [] { return DemoState::IsDemo().Get(); },
        [this](const bool& demo) { _demoMark->EnableInClassList(StyleDemoMarkVisible, demo); }, true);
    // The step bar may not exist yet when this fires; InitializeContent makes up for that by
    // binding the model itself.
    _unAttach = RegisterCallback<platform::ui::AttachToPanelEvent>([this](auto&) {
        if (_alignSteps) _alignSteps->BindModel();
    });
    _unDetach = RegisterCallback<platform::ui::DetachFromPanelEvent>([this](auto&) {
        if (_alignSteps) _alignSteps->UnBindModel();
    });
    platform::Forget(InitializeContent(), "geometry top bar");
}

TopBar::~TopBar() {
    *_alive = false;
    _lifetime.Dispose();
}

platform::Task<void> TopBar::InitializeContent() {
    // The local copy keeps the flag readable after the bar and its members are gone.
    auto alive = _alive;
    if (!DeviceUnits::Devices::Instance()) {
        co_await platform::WaitUntil([] { return DeviceUnits::Devices::Instance() != nullptr; });
    }
    co_await platform::NextFrame();
    // No wait follows this check, so it covers all the uses of the bar below.
    if (!*alive) co_return;
    auto* devices = DeviceUnits::Devices::Instance();
    if (!devices) co_return;
    auto* s = new DeviceMonitor(DeviceStatus::OK, "S", devices->AOS(), true);
    auto* steps = new AlignSteps(ScreenType::Setup);
    auto* m = new DeviceMonitor(DeviceStatus::OK, "M", devices->AOM(), true);
    // The demo mark is the last child, and each insertion lands just before it: indexes 0, 1 and 2
    // give S, steps, M, mark.
    Insert(ChildCount() - 1, s);
    Insert(ChildCount() - 1, steps);
    Insert(ChildCount() - 1, m);
    _alignSteps = steps;
    _alignSteps->BindModel();
}

}  // namespace Geometry
