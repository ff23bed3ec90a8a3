#pragma once
// The default result visualiser: every grid point's deviation as a column growing out of the
// point, its length proportional to the deviation (the largest one gets the full length), its
// direction the sign (positive down, negative up) and its colour the grade. The point labels move
// to the column tips, a marker names the current point in place of its label, and a value axis
// with six levels stands on two walls of the platform. The columns grow when shown and sink back
// when hidden.
#include <functional>
#include <optional>
#include <vector>

#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/views/flatness_view.h"
#include "geometry/views/orbit_control.h"
#include "geometry/views/result_visualizer.h"
#include "geometry/views/result_y_axis_grid.h"
#include "platform/core/cancellation.h"
#include "platform/qt/tween.h"

namespace Geometry {

class HeightColumnVisualizer : public IResultVisualizer {
public:
    static constexpr const char* COLOR_PROP = platform::scene3d::Material::COLOR;
    static constexpr int CAMERA_BLEND_MS = 800;
    static constexpr int ANIMATION_MS = 300;
    static constexpr int HIDE_WAIT_MS = 1000;
    // Between a column's upper end and the lower edge of its point's label.
    static constexpr float LABEL_GAP = 0.008f;

    struct AnimData {
        FlatnessView::Point* Point;
        float StartScaleY, TargetScaleY;
        float StartPosZ, TargetPosZ;
        float StartTextZ, TargetTextZ;
    };

    // What the scene supplies: the visualiser's own object (its local space is the axis's space),
    // the axis object, the current-point marker with its text, and the visualiser's camera.
    struct SceneParts {
        platform::scene3d::Node* Node = nullptr;
        platform::scene3d::Node* ValueGrid = nullptr;
        platform::scene3d::Node* SelectedPoint = nullptr;
        platform::scene3d::TextLabel* SelectedPointText = nullptr;
        OrbitControl* Camera = nullptr;
        float MaxHeight = 0.15f;
    };

    HeightColumnVisualizer(SceneParts parts, MeasurementModel& measurement, ResultModel& result);
    ~HeightColumnVisualizer() override;

    ResultVisualizerType Type() const override { return ResultVisualizerType::HeightColumn; }
    void Initialize(ResultVisualizer& resultVisualizer) override;
    void Show() override;
    void Hide() override;
    void Apply(const Residuals& residuals, float maxDz) override;

    // One column; dz absent lays the column flat at the point.
    void Apply(FlatnessView::Point& point, std::optional<float> dz, float maxDz);
    void PlayAnimation(bool visible);
    // What the visualiser's camera keeps in view: the platform, the point labels and the value
    // axis with its labels as placed for that camera (world space).
    std::vector<platform::scene3d::Vec3> FrameMarks(const platform::scene3d::CameraPlacement& camera) const;
    // Moves the marker onto the current point's label, which it hides while it stands there.
    void UpdateSelectedPointMarker();
    // Where a point's label stands (along the point's local z) while the columns are shown.
    static float LabelTipZ(const FlatnessView::Point& point);
    void UpdateValueGrid(const Residuals& residuals, float dataMin, float dataMax);
    // The height (visualiser space) at which a value stands on the axis, from the columns as they
    // stand after the last Apply.
    float ValueToHeight(float value) const;

    ResultYAxisGrid& ValueGrid() { return _valueGrid; }
    bool IsHeightMapVisible() const { return _isHeightMapVisible; }
    const SceneParts& Parts() const { return _parts; }

private:
    struct Extremes {
        float ZeroY = 0;
        bool HasPositive = false;
        float PositiveTipY = 0, MaxPositiveValue = 0;
        bool HasNegative = false;
        float NegativeTipY = 0, MinNegativeValue = 0;
    };
    platform::Task<void> ShowRoutine(platform::CancellationToken token);
    platform::Task<void> HideRoutine(platform::CancellationToken token);
    void RestartRoutines();
    void ComputeExtremes(const Residuals& residuals, float dataMin, float dataMax);
    // The column's two ends along the point's local z, in this visualiser's space.
    std::pair<float, float> ColumnEndsY(const FlatnessView::Point& point) const;
    platform::scene3d::Vec3 ToLocal(platform::scene3d::Vec3 world) const;
    // The label the marker hid is shown again.
    void ShowCoveredLabel();

    SceneParts _parts;
    MeasurementModel& _measurement;
    ResultModel& _result;
    ResultYAxisGrid _valueGrid;
    std::function<void()> _unBindLifeTime;
    bool _isHeightMapVisible = false;
    ResultVisualizer* _resultVisualizer = nullptr;
    FlatnessView* _flatnessView = nullptr;
    platform::scene3d::Vec3 _pointDefaultPosition;
    std::vector<AnimData> _animDatas;
    platform::tween::Tween _currentTween;
    platform::CancellationTokenSource _cts;
    Extremes _extremes;
    std::function<void()> _frameSubscription;
    // The point whose label the marker hides, or (-1, -1).
    GridPoint _coveredPoint{-1, -1};
};

}  // namespace Geometry
