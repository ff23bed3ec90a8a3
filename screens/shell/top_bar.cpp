#include "screens/shell/top_bar.h"

#include <QRegion>

#include "core/log.h"
#include "device/units/devices.h"
#include "platform/core/awaitables.h"
#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"
#include "screens/shell/align_steps_container.h"

namespace {
TopBar::DeviceMonitorsFactory& MonitorsFactory() {
    static TopBar::DeviceMonitorsFactory factory;
    return factory;
}
}  // namespace

TopBar::DeviceMonitorsFactory TopBar::SetDeviceMonitorsFactory(DeviceMonitorsFactory factory) {
    return std::exchange(MonitorsFactory(), std::move(factory));
}

TopBar::TopBar() {
    AddToClassList(StyleTopBar);
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    SetPickingMode(platform::ui::PickingMode::Ignore);
    _instance = this;
    platform::Forget(InitializeContent(), "TopBar initialisation");
}

platform::Task<void> TopBar::InitializeContent() {
    QPointer<TopBar> self(this);
    if (!::Devices::Instance()) co_await platform::WaitUntil([] { return ::Devices::Instance() != nullptr; });
    co_await platform::NextFrame();
    if (!self) co_return;
    _leftSlot = new platform::ui::Element();
    _leftSlot->AddToClassList(StyleLeftSlot);
    HierarchyAdd(_leftSlot);
    _alignStepsContainer = new AlignStepsContainer();
    HierarchyAdd(_alignStepsContainer);
    if (auto& factory = MonitorsFactory()) _deviceMonitors = factory();
    if (_deviceMonitors) HierarchyAdd(_deviceMonitors);
    else Libraries::Log::Info("screens.shell.top_bar", "No unit monitors installed");
    // Presses on the bar's own empty area pass to what lies below it; its children take theirs.
    // Qt hides a whole subtree from the mouse, so the bar takes presses only inside its children.
    SetPickingMode(platform::ui::PickingMode::Position);
    for (auto* child : HierarchyChildren()) {
        child->RegisterCallback<platform::ui::GeometryChangedEvent>([this](platform::ui::GeometryChangedEvent&) { UpdateMask(); });
    }
    UpdateMask();
}

void TopBar::UpdateMask() {
    QRegion region;
    for (auto* child : HierarchyChildren()) region += child->geometry();
    // An empty region would mean no mask at all: keep one pixel outside every child instead.
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
    setMask(region);
}

void TopBar::SetLeftSlot(platform::ui::Element* element) {
    platform::Forget(RunSetLeftSlot(QPointer<platform::ui::Element>(element)), "TopBar.SetLeftSlot");
}

platform::Task<void> TopBar::RunSetLeftSlot(QPointer<platform::ui::Element> element) {
    QPointer<TopBar> self(this);
    if (!_leftSlot) co_return;
    QPointer<platform::ui::Element> slot = _leftSlot;
    if (slot->ChildCount() > 0) {
        slot->Style().SetOpacity(0);
        co_await platform::Delay(LEFT_SLOT_FADE_MS);
        if (!slot) co_return;
        // The screen that put an element here owns it: take it out, do not delete it.
        for (auto* child : slot->Children()) child->RemoveFromHierarchy();
    }
    if (!element) co_return;
    slot->Add(element);
    co_await platform::Delay(LEFT_SLOT_FADE_MS);
    if (!slot) co_return;
    slot->Style().SetOpacity(1);
}

void TopBar::RegisterMarkup() { platform::ui::Markup::Register<TopBar>("TopBar"); }
