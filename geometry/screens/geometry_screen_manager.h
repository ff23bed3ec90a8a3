#pragma once
// The geometry scene's screen manager: the screen types, the side bar's Home and Settings, the
// point list as the one flowing panel, and the step bar marking the entered screen.
#include <QPointer>
#include <functional>

#include "geometry/screens/align_steps.h"
#include "geometry/screens/screen_manager.h"
#include "geometry/screens/screen_type.h"

namespace Geometry {


class ScreenManager : public Libraries::ScreenManager<ScreenType> {
public:
    using Base = Libraries::ScreenManager<ScreenType>;
    static constexpr const char* ALIGNMENT_SCENE = "BasicAlignment";

    // The geometry scene initialises it from its start-up.
    explicit ScreenManager(platform::ui::UIDocument* uiDocument, float transitionDurationSeconds = 1.0f);
    ~ScreenManager() override;

    static ScreenManager* Instance() { return _instance; }
    // What Home does on the setup screen: leave for the alignment scene (the default loads it).
    static std::function<void()>& LeaveGeometryMode();

    AlignSteps* StepsContainer() const { return _alignStepsContainer; }

protected:
    void Awake() override;
    std::vector<QPointer<FlowingScreenUI>> FlowingScreenUIs() override;
    void OnChangeScreenType(ScreenType newScreenType) override;
    std::string TypeName(ScreenType type) const override { return ScreenTypeName(type); }

private:
    void OnHome();
    static inline ScreenManager* _instance = nullptr;
    QPointer<AlignSteps> _alignStepsContainer;
};

}  // namespace Geometry
