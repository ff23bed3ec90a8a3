#pragma once
// The strip across the top of the alignment screens: a slot for one element of the current
// screen, the step bar, and the monitors of the two units. It builds its content once the unit
// model exists (the monitors read it when they are built).
#include <QPointer>
#include <functional>

#include "platform/core/task.h"
#include "platform/qt/element.h"

class AlignStepsContainer;

class TopBar : public platform::ui::Element {
public:
    static constexpr const char* StyleTopBar = "top-bar";
    static constexpr const char* StyleLeftSlot = "left-slot";
    static constexpr const char* StyleResource = "TopBar";
    static constexpr int LEFT_SLOT_FADE_MS = 150;

    // The unit monitors live above the kit; the app installs their factory. Without one the top
    // bar has no monitors.
    using DeviceMonitorsFactory = std::function<platform::ui::Element*()>;
    static DeviceMonitorsFactory SetDeviceMonitorsFactory(DeviceMonitorsFactory factory);

    TopBar();
    static TopBar* Instance() { return _instance; }

    // Fire-and-forget; null empties the slot.
    void SetLeftSlot(platform::ui::Element* element);

    platform::ui::Element* LeftSlot() const { return _leftSlot; }
    AlignStepsContainer* StepsContainer() const { return _alignStepsContainer; }
    platform::ui::Element* DeviceMonitors() const { return _deviceMonitors; }
    bool IsInitialized() const { return _alignStepsContainer != nullptr; }

    static void RegisterMarkup();

private:
    platform::Task<void> InitializeContent();
    void UpdateMask();
    platform::Task<void> RunSetLeftSlot(QPointer<platform::ui::Element> element);

    static inline QPointer<TopBar> _instance;
    platform::ui::Element* _leftSlot = nullptr;
    AlignStepsContainer* _alignStepsContainer = nullptr;
    platform::ui::Element* _deviceMonitors = nullptr;
};
