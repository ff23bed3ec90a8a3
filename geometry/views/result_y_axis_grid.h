#pragma once
// The value axis of the result visualisers: two perpendicular walls of thin lines at the chart's
// edges, one line pair per value level, vertical lines at the wall ends and at the inner sample
// positions, and each level's value as a label at both free ends of the walls. In the automatic
// mode the walls stand on the sides away from the camera so that they never hide the chart.
// Lines and labels are made on demand, reused in order and only deactivated when not needed.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene3d/orbit_camera.h"
#include "platform/scene3d/scene.h"

namespace Geometry {

class ResultYAxisGrid {
public:
    enum class WallSelectionMode { Auto = 0, Manual = 1 };
    enum class WallSide { Min = 0, Max = 1 };

    static constexpr int DEFAULT_TICK_COUNT = 6;
    static constexpr float LABEL_MIN_WORLD_SCALE = 0.14f;
    static constexpr float LABEL_MAX_WORLD_SCALE = 0.62f;
    static constexpr float LABEL_WORLD_SCALE_FACTOR = 0.14f;
    static constexpr float LABEL_SCALE_MULTIPLIER = 1.5f;
    static constexpr float LABEL_X_OFFSET_MULTIPLIER = 0.5f;
    static constexpr float LABEL_Z_OFFSET_MULTIPLIER = 0.5f;
    static constexpr float FIXED_WORLD_LINE_WIDTH = 0.005f;
    static constexpr float LINE_JOIN_OVERLAP_FACTOR = 0.35f;
    static constexpr float SAMPLE_EPSILON = 0.0001f;
    static constexpr float SAFE_EPSILON = 0.000001f;
    static constexpr platform::scene3d::Color GRID_LINE_COLOR{0.9f, 0.9f, 0.9f, 1};
    static constexpr platform::scene3d::Color GRID_LABEL_COLOR{1, 1, 1, 0.94f};
    // Line height of a label before its scale.
    static constexpr float LABEL_TEXT_SIZE = 0.16f;

    using ValueToHeight = std::function<float(float)>;

    // node: the grid's own object; lines and labels go under two roots made by Initialize.
    explicit ResultYAxisGrid(platform::scene3d::Node& node) : _node(node) {}

    WallSelectionMode SelectionMode = WallSelectionMode::Auto;
    WallSide ManualXWallSide = WallSide::Max;
    WallSide ManualZWallSide = WallSide::Max;

    void Initialize(const platform::scene3d::TextLabel* labelTemplate);
    void SetVisible(bool visible);
    // The space in which every later coordinate is given.
    void ConfigureSpace(platform::scene3d::Vec3 localPosition, platform::scene3d::Quat localRotation,
                        platform::scene3d::Vec3 localScale);
    void Clear();
    void Rebuild(const std::vector<float>& xSamples, const std::vector<float>& zSamples, const ValueToHeight& valueToHeight,
                 bool includeSideWallDivisions, bool includeBackWallDivisions, float minX, float maxX, float minZ,
                 float maxZ, float minValue, float maxValue, float labelXOffset, float labelZOffset, float cameraLocalX,
                 float cameraLocalZ);
    // Turns every active label parallel to the screen of that camera and sets it beside its wall
    // end as that camera sees it (LabelBoxesFor).
    void FaceCamera(const platform::scene3d::Node* cameraTransform);

    // Between a label's box and its wall's end edge, and between the boxes of one end's labels, in
    // label line heights.
    static constexpr float LABEL_GAP_LINES = 0.4f;
    // An active label as a camera placed there sees it, in world space: its centre and the half
    // extents of its text box along the camera's right and up axes.
    struct LabelBox {
        platform::scene3d::Vec3 Center;
        platform::scene3d::Vec3 HalfRight;
        platform::scene3d::Vec3 HalfUp;
    };
    // The active labels' boxes in label order, placed for that camera: each beyond its wall's
    // free end, on the far side of that end's vertical edge line as seen on screen, and moved
    // along the edge, where one end's labels would touch, until they stand apart. The labels
    // stand at the level of their line; only crowded ones are moved.
    std::vector<LabelBox> LabelBoxesFor(const platform::scene3d::CameraPlacement& camera) const;
    // What a camera framing the axis must keep in view: the corners of the lines' box and of the
    // labels' boxes as placed for that camera (world space).
    std::vector<platform::scene3d::Vec3> FrameMarks(const platform::scene3d::CameraPlacement& camera) const;
    // A label's text box in its own units (line heights): the drawn width and height.
    static platform::scene3d::Vec2 TextBoxLines(const std::string& text, bool bold);

    // Six levels from maxValue down to minValue, or the single level maxValue for a zero range.
    static std::vector<float> GetTickValues(float minValue, float maxValue);
    // Two decimals with a point; values within 0.005 of 0 are "0.00".
    static std::string FormatTickLabel(float value);
    // The distinct samples in ascending order without the outermost two (none for fewer than 3).
    static std::vector<float> GetIntermediateSamples(const std::vector<float>& samples);

    platform::scene3d::Node& GetNode() const { return _node; }
    platform::scene3d::Node* LineRoot() const { return _lineRoot; }
    platform::scene3d::Node* LabelRoot() const { return _labelRoot; }
    // The lines and labels made so far; those in use come first and are active.
    const std::vector<platform::scene3d::Node*>& Lines() const { return _lines; }
    const std::vector<platform::scene3d::TextLabel*>& Labels() const { return _labels; }
    int ActiveLineCount() const;
    int ActiveLabelCount() const;
    bool UsesMaxXWall() const { return _useMaxXWall; }
    bool UsesMaxZWall() const { return _useMaxZWall; }

private:
    struct Segment {
        platform::scene3d::Vec3 From, To;
    };
    void ResolveWallSides(float minX, float maxX, float minZ, float maxZ, float cameraLocalX, float cameraLocalZ);
    float GetLineWidth() const;
    void EnsureLineCount(size_t count);
    void ConfigureLine(platform::scene3d::Node& line, platform::scene3d::Vec3 from, platform::scene3d::Vec3 to,
                       float width, float overlap);
    void UpdateLabels(const std::vector<float>& levels, const ValueToHeight& mapping, float sideWallX,
                      float oppositeWallX, float frontZ, float backZ, float labelXOffset, float labelZOffset,
                      float heightRange);
    float GetLabelScale(float heightRange, float xRange, float zRange) const;
    platform::scene3d::Vec3 GetScaleSign() const;
    void EnsureLabelCount(size_t count);

    platform::scene3d::Node& _node;
    platform::scene3d::Node* _lineRoot = nullptr;
    platform::scene3d::Node* _labelRoot = nullptr;
    const platform::scene3d::TextLabel* _labelTemplate = nullptr;
    std::vector<platform::scene3d::TextLabel*> _labels;
    std::vector<platform::scene3d::Node*> _lines;
    platform::scene3d::Material* _lineMaterial = nullptr;
    std::vector<Segment> _segments;
    // Per label (in label order, local space): its wall's free end at the label's level, the
    // direction along the wall out of that end, and the end's vertical edge.
    struct LabelPlace {
        platform::scene3d::Vec3 Anchor;
        platform::scene3d::Vec3 Outward;
        platform::scene3d::Vec3 EdgeLow, EdgeHigh;
    };
    std::vector<LabelPlace> _places;
    platform::scene3d::Vec3 _boxMin, _boxMax;
    bool _useMaxXWall = true;
    bool _useMaxZWall = true;
};

}  // namespace Geometry
