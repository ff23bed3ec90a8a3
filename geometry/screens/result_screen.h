#pragma once
// The last screen of the geometry mode: it has the result calculated on entry and, while one
// exists, flattens the grid's platform into a translucent plate, highlights the base points and
// shows the deviations with the current visualiser. The user switches visualisers with an icon
// switch, picks base points by tapping grid points in selection mode, and can go back to the
// automatic base. Leaving the screen ends selection mode and restores the normal grid.
#include <array>
#include <functional>
#include <memory>

#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/views/result_visualizer.h"
#include "platform/core/reactive.h"
#include "ui/kit/switch_items.h"

namespace Geometry {

class ResultUI : public ScreenManager::ScreenUI {
public:
    explicit ResultUI(std::function<void(ResultVisualizerType)> changeVisualizer);
    SwitchItems* Switch() const { return _switch; }

private:
    SwitchItems* _switch;
};

class ResultScreen : public ScreenManager::Screen {
public:
    // visualizer: the scene's registry of result visualisers (may be null without a 3D view).
    explicit ResultScreen(ResultVisualizer* visualizer) : Screen(ScreenType::Result), _resultVisualizer(visualizer) {}
    ~ResultScreen() override;

    void Initialize() override;
    void OnScreenEnter() override;
    void OnScreenExit() override;

    ActionButton* BackButton() const { return _back; }
    ActionButton* BasePointsButton() const { return _basePoints; }
    ActionButton* AutoBaseButton() const { return _autoBase; }
    ResultUI* UI() const { return static_cast<ResultUI*>(GetScreenUI()); }
    // The visualiser switch of the UI.
    void OnVisualizerChosen(ResultVisualizerType type);
    // The running entry (the calculation and what follows it).
    const platform::Task<void>& Entry() const { return _entry; }

private:
    platform::Task<void> Enter();

    ResultVisualizer* _resultVisualizer;
    std::array<platform::Unsubscribe, 3> _unBind;
    ActionButton* _back = nullptr;
    ActionButton* _basePoints = nullptr;
    ActionButton* _autoBase = nullptr;
    platform::Task<void> _entry;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Geometry
