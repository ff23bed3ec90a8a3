#pragma once
// The screen on which the grid is measured point by point with one unit. Measure takes one
// filtered reading at the current point; holding it for 1500 ms measures every point without a
// value, row by row. The 3D head stands over the current point.
#include <array>
#include <memory>

#include "geometry/model/grid_point.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/grid_view.h"
#include "platform/core/cancellation.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "ui/kit/counter.h"
#include "ui/visuals/laser_position.h"

namespace Geometry {

class MeasurementUI : public ScreenManager::ScreenUI {
public:
    static constexpr const char* LASER = "laser";
    static constexpr const char* MEASURE = "measure-button";
    static constexpr const char* VIBRATION_LEVEL = "vibration-level";

    explicit MeasurementUI(std::function<void()> measure);
    LaserPosition* Laser() const { return _laser; }
    ActionButton* MeasureBtn() const { return _measureBtn; }
    Counter* VibrationLevel() const { return _vibration; }

private:
    LaserPosition* _laser;
    ActionButton* _measureBtn;
    Counter* _vibration;
};

class MeasurementScreen : public ScreenManager::Screen {
public:
    static constexpr int HOLD_TO_MEASURE_ALL_MS = 1500;
    static constexpr int SHOW_HEAD_DELAY_MS = 100;
    static constexpr float HEAD_HEIGHT = 0.033587f;

    // head: the 3D head over the grid; may be null (no 3D view).
    explicit MeasurementScreen(IMeasuringHead* head = nullptr) : Screen(ScreenType::Measurement), _head(head) {}
    ~MeasurementScreen() override;

    void Initialize() override;
    void OnScreenEnter() override;
    void OnScreenExit() override;

    // The scene's 3D layer gives the head once it has one.
    void SetHead(IMeasuringHead* head) { _head = head; }
    void ActivateMeasurementPoint(GridPoint point);
    void MoveHeadToPoint(GridPoint point);
    void ShowHead();
    void HideHead();

    bool IsDevMeasuring() const { return _isDevMeasuring; }
    // A measure-all run is going on (it may be winding down after the screen was left).
    bool IsRunActive() const { return _runActive && *_runActive; }
    ActionButton* BackButton() const { return _back; }
    ActionButton* ResultButton() const { return _result; }
    MeasurementUI* UI() const { return static_cast<MeasurementUI*>(GetScreenUI()); }

private:
    void OnMeasurePressed();
    void OnMeasureReleased();
    platform::Task<void> HoldThenMeasureAll(platform::CancellationToken hold);
    platform::Task<void> MeasureAll(platform::CancellationToken run);
    platform::Task<void> ShowHeadLater(int enterCount);
    void BindLaser();

    IMeasuringHead* _head;
    bool _wasSetPoint = false;
    bool _isDevMeasuring = false;
    int _enterCount = 0;
    std::array<platform::Unsubscribe, 3> _unBind;
    platform::Unsubscribe _unBindLaser;
    std::vector<platform::Unsubscribe> _pointerHandlers;
    platform::CancellationTokenSource _holdCancel;
    platform::CancellationTokenSource _runCancel;
    std::shared_ptr<bool> _runActive = std::make_shared<bool>(false);
    ActionButton* _back = nullptr;
    ActionButton* _result = nullptr;
};

}  // namespace Geometry
