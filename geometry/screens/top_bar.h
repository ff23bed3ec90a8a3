#pragma once
// The strip across the top of the geometry screens: the stationary unit's monitor, the step bar,
// the movable unit's monitor, and the demo mark while simulated units answer. It builds its
// content once the unit model exists.
#include <QPointer>

#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

namespace Geometry {

class AlignSteps;

// Whether the scene's readings come from the simulated units; every screen marks it.
class DemoState {
public:
    static platform::Observable<bool>& IsDemo();
};

class TopBar : public platform::ui::Element {
public:
    static constexpr const char* StyleTopBar = "top-bar";
    static constexpr const char* StyleResource = "GeometryTopBar";
    static constexpr const char* StyleDemoMark = "demo-mark";
    static constexpr const char* StyleDemoMarkVisible = "demo-mark--visible";

    TopBar();
    ~TopBar() override;

    AlignSteps* Steps() const { return _alignSteps; }
    platform::ui::Label* DemoMark() const { return _demoMark; }
    bool IsInitialized() const { return _alignSteps != nullptr; }

private:
    platform::Task<void> InitializeContent();

    QPointer<AlignSteps> _alignSteps;
    platform::ui::Label* _demoMark;
    platform::Lifetime _lifetime;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    platform::Unsubscribe _unAttach;
    platform::Unsubscribe _unDetach;
};

}  // namespace Geometry
