#pragma once
// The 3D view of the geometry mode: a box-shaped platform for the surface under test, the grid of
// measuring points on its top face and a spacing field between every two neighbouring grid lines
// (along the first row and the first column). It follows the grid size, marks measured points,
// highlights the result's base points and turns the platform into a translucent plate for the
// result. Points, fields and arrow end points are reused from pools filled from their containers.
//
// Grid conventions: point (x, y) is column x, row y; its index is x + H * y; columns run against
// the world x axis (column 0 has the largest x), rows along world z.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/model/grid_point.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/views/dimension_field.h"
#include "geometry/views/dimension_field_lines_renderer.h"
#include "geometry/views/orbit_control.h"
#include "geometry/views/prefilled_object_pool.h"
#include "platform/core/event.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/scene.h"

namespace Geometry {

class FlatnessView {
public:
    static constexpr int POOL_CAPACITY = 1000;
    using NodePool = PrefilledObjectPool<platform::scene3d::Node, SceneNodes>;
    using FieldPool = PrefilledObjectPool<DimensionField, WrappedSceneNodes<DimensionField>>;
    // One grid point's scene object: a background sprite on its root, the label (child 0), the
    // height column of the result (child 1) and the filled marker (child 2).
    class Point {
    public:
        static constexpr platform::scene3d::Color FILLED_COLOR{0, 0, 0, 140.0f / 255.0f};
        static constexpr platform::scene3d::Color UNFILLED_COLOR{227.0f / 255.0f, 231.0f / 255.0f, 237.0f / 255.0f, 1};
        static constexpr platform::scene3d::Vec3 FILLED_SCALE{1.1969938f, 1.3039248f, 1};
        static constexpr platform::scene3d::Color BASE_POINT_TEXT_COLOR{82.0f / 255.0f, 85.0f / 255.0f, 238.0f / 255.0f, 1};
        static constexpr platform::scene3d::Color BASE_POINT_BACKGROUND_COLOR = BASE_POINT_TEXT_COLOR;
        // While the columns stand the label floats over the dark translucent plate without its disk:
        // light, as the labels of unmeasured points.
        static constexpr platform::scene3d::Color HEIGHT_MAP_COLOR = UNFILLED_COLOR;
        static constexpr const char* ROW_NAMES = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        static constexpr int FILL_ANIMATION_MS = 200;
        // The app's least text size: a label the camera would draw smaller is scaled up to it.
        static constexpr float MIN_LABEL_PX = 12.0f;
        // The world size of the ring's and the filled disk's images at the label's own size.
        static constexpr float MARK_SIZE = 0.05f;

        // Reads the parts of a point object made from the point template, moves it to the world
        // position and names it and its label after the index.
        static std::unique_ptr<Point> Create(platform::scene3d::Node& transform, platform::scene3d::Vec3 position,
                                             GridPoint index, std::optional<float> value);
        // "A1" for (0, 0), "C5" for (4, 2).
        static std::string GetPointName(GridPoint index);

        ~Point();
        Point(const Point&) = delete;
        Point& operator=(const Point&) = delete;

        platform::scene3d::Node* Transform = nullptr;
        platform::scene3d::SpriteRenderer* Background = nullptr;
        platform::scene3d::Node* Filled = nullptr;
        platform::scene3d::TextLabel* Label = nullptr;
        platform::scene3d::Node* LabelTransform = nullptr;
        platform::scene3d::Node* HeightIndicator = nullptr;
        platform::scene3d::Material* HeightIndicatorMaterial = nullptr;
        platform::scene3d::Vec3 Position;
        // The column's length scale and offset for the current result (the column visualiser).
        float StoredScaleY = 0;
        float StoredPosZ = 0;
        std::optional<float> Value;

        bool IsFilled() const { return Value.has_value(); }
        bool IsBasePointHighlighted() const { return _isBasePointHighlighted; }
        bool IsHeightMapMode() const { return _isHeightMapMode; }

        void SetValue(std::optional<float> value, bool animate);
        void SetFilled(std::optional<bool> filled = std::nullopt, std::optional<bool> animate = std::nullopt);
        void SetHeightMapMode(bool enabled);
        void SetBasePointHighlighted(bool highlighted);
        void ApplyVisualState();
        // Grows the label, from the camera, to the least text size where it would be drawn smaller,
        // and the ring and the disk with it: a filled point's dark name is read on its disk.
        void KeepReadable(const platform::scene3d::Camera& camera, platform::scene3d::Vec2 viewport);

    private:
        Point() = default;
        bool _isBasePointHighlighted = false;
        bool _isHeightMapMode = false;
        platform::tween::Tween _fillTween;
    };

    // What the scene supplies.
    struct SceneParts {
        platform::scene3d::Node* Platform = nullptr;
        platform::scene3d::MeshRenderer* PlatformRenderer = nullptr;
        platform::scene3d::Material* TransparentPlatformMaterial = nullptr;
        platform::scene3d::Node* ShadowPlatform = nullptr;
        OrbitControl* Camera = nullptr;
        platform::scene3d::Node* DimensionFieldTemplate = nullptr;
        platform::scene3d::Node* DimensionFieldsContainer = nullptr;
        platform::scene3d::Node* DimensionPointsContainer = nullptr;
        platform::scene3d::Node* PointsContainer = nullptr;
        platform::scene3d::Node* DimensionPointTemplate = nullptr;
        platform::scene3d::Node* PointTemplate = nullptr;
        platform::scene3d::Node* DimensionFieldsLineContainer = nullptr;
        DimensionFieldLinesRenderer* DimensionFieldsLineRenderer = nullptr;
        float Padding = 0.037f;
        float MinMarginPoints = 0.2f;
        float MaxMarginPoints = 0.76f;
        // Largest number of objects each of the three pools may own.
        int PoolCapacity = POOL_CAPACITY;
    };
    static constexpr float TRANSPARENT_SCALE_Y = 0.0118f;
    static constexpr float TRANSPARENT_POSITION_Y = 0.0518f;

    FlatnessView(platform::scene3d::Scene& scene, SceneParts parts, SetupModel& setup, MeasurementModel& measurement,
                 ResultModel& result);
    ~FlatnessView();
    FlatnessView(const FlatnessView&) = delete;
    FlatnessView& operator=(const FlatnessView&) = delete;

    static FlatnessView* Instance() { return _instance; }

    // Records the platform, fills the pools, subscribes to new readings and lays out the default grid.
    void Initialize();
    // Positive arguments that differ from the current size replace it; one rebuild when any did.
    void SetSize(int horizontal, int vertical);
    void SetActiveDimensionFields(bool isActive);
    void SetActiveOrbitCamera(bool isActive);
    void SetTransparent(bool isTransparent);
    // Highlights the points whose index (x + H * y) is listed and clears the others.
    void SetBasePointHighlights(const std::vector<int>* basePointIndices);
    void SetBasePointHighlights(const std::vector<int>& basePointIndices) { SetBasePointHighlights(&basePointIndices); }

    Point* GetPointData(GridPoint index) const;
    // The point must lie inside the grid.
    platform::scene3d::Vec3 GetPointPosition(GridPoint index) const;
    // The position, or none for an index outside the current grid.
    std::optional<platform::scene3d::Vec3> FindPointPosition(GridPoint index) const;
    DimensionField* GetDimensionField(DimensionField::AxisType axis, int id) const;
    const std::vector<DimensionField*>& GetDimensionFields(DimensionField::AxisType axis) const;
    // The field whose plate is this node, if any (for taps).
    DimensionField* FieldOfNode(const platform::scene3d::Node* node) const;

    int HorizontalSize() const { return _horizontalSize; }
    int VerticalSize() const { return _verticalSize; }
    const std::vector<std::vector<Point*>>& PointsGrid() const { return _pointsGrid; }
    platform::scene3d::Node* PointTemplate() const { return _parts.PointTemplate; }
    platform::scene3d::Node* PlatformTransform() const { return _parts.Platform; }
    platform::scene3d::MeshRenderer* PlatformRenderer() const { return _parts.PlatformRenderer; }
    OrbitControl* Camera() const { return _parts.Camera; }
    const std::vector<DimensionField*>& HorizontalDimensionFields() const { return _horizontalFields; }
    const std::vector<DimensionField*>& VerticalDimensionFields() const { return _verticalFields; }
    platform::scene3d::Vec3 GridStartPos() const { return _gridStartPos; }
    platform::scene3d::Vec2 GridStep() const { return _gridStep; }
    platform::scene3d::Node* Root() const { return _root; }
    // The pools of points, arrow end points and spacing fields (absent before Initialize and
    // without their container or template in the scene).
    const NodePool* PointsPool() const { return _pointsPool.get(); }
    const NodePool* DimensionPointPool() const { return _dimensionPointPool.get(); }
    const FieldPool* DimensionFieldPool() const { return _dimensionFieldPool.get(); }
    // The root that Show/Hide of the surface chart switches (the platform's top node by default).
    void SetRoot(platform::scene3d::Node* root) { _root = root; }

    // Raised after every layout rebuild (points may have moved).
    platform::Event<>& LayoutRebuilt() { return _layoutRebuilt; }

    // For taps (the grid-tap handler): a press, a drag and a release with the screen position and
    // the current ray hit.
    struct PointerHit {
        const platform::scene3d::Node* Object = nullptr;
        platform::scene3d::Vec3 Point;
    };
    static constexpr float CLICK_THRESHOLD = 10.0f;
    void SetClickEnabled(bool isEnabled);
    void OnPointerDown(platform::scene3d::Vec2 screenPos);
    void OnDrag(platform::scene3d::Vec2 screenPos);
    void OnPointerUp(platform::scene3d::Vec2 screenPos, const std::optional<PointerHit>& hit);
    // Where a tap at this world position lands on the grid (the nearest point, clamped to the grid).
    GridPoint TapIndex(platform::scene3d::Vec3 worldPoint) const;
    // Where taps go, set by the scene's screens: whether the result screen is active, the
    // spacing screen's field activation and the measurement screen's point activation (each may
    // be absent when that screen is missing; the tap then does nothing more).
    struct TapTargets {
        std::function<bool()> IsResultScreenActive;
        std::function<void(DimensionField&)> ActivateField;
        std::function<void(GridPoint)> ActivateMeasurementPoint;
    };
    void SetTapTargets(TapTargets targets) { _tapTargets = std::move(targets); }

private:
    bool CalculateAndScalePlatform();
    void RebuildLayout();
    void Clear();

    static inline FlatnessView* _instance = nullptr;
    platform::scene3d::Scene& _scene;
    SceneParts _parts;
    SetupModel& _setup;
    MeasurementModel& _measurement;
    ResultModel& _result;
    platform::scene3d::Node* _root = nullptr;

    int _horizontalSize = 2;
    int _verticalSize = 2;
    std::vector<std::vector<Point*>> _pointsGrid;
    std::vector<DimensionField*> _horizontalFields;
    std::vector<DimensionField*> _verticalFields;
    std::vector<std::unique_ptr<Point>> _spawnedPoints;
    std::vector<platform::scene3d::Node*> _spawnedPointNodes;
    std::vector<platform::scene3d::Node*> _spawnedDimensionPoints;
    std::vector<DimensionField*> _spawnedDimensionFields;

    std::unique_ptr<NodePool> _pointsPool;
    std::unique_ptr<NodePool> _dimensionPointPool;
    std::unique_ptr<FieldPool> _dimensionFieldPool;

    platform::scene3d::Vec3 _originalPlatformScale{1, 1, 1};
    platform::scene3d::Vec3 _originalPlatformPosition;
    platform::scene3d::Bounds _originalPlatformBounds;
    platform::scene3d::Material* _platformDefaultMaterial = nullptr;
    platform::scene3d::Vec3 _gridStartPos;
    platform::scene3d::Vec2 _gridStep;
    std::vector<std::function<void()>> _unBinds;
    platform::tween::Sequence _transparency;
    platform::Event<> _layoutRebuilt;
    bool _initialized = false;

    platform::scene3d::Vec2 _pressPos;
    bool _pressed = false;
    bool _isClickEnabled = true;
    TapTargets _tapTargets;
};

}  // namespace Geometry
