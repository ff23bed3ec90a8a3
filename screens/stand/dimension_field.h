#pragma once
// One labelled dimension of the 3D machine train: a flat plate with a border and a value text
// lying between two scene points, the camera that frames it while it is edited, and its active
// and inactive colours. DimensionFieldLinesRenderer draws the arrows and dotted extension lines
// of a set of fields in the manner of a technical drawing, from pooled sprites, and draws a line
// shared by two fields once.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "alignment/models/dimensions.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/node.h"

namespace Modules {

using platform::scene3d::Color;
using platform::scene3d::Node;
using platform::scene3d::Vec3;

// Widens a label's plate and border (its "Background" and "Border" children) and its collider to
// hold the whole text of its "Text" child with a margin inside the rounded corners, never below
// minWidth; they keep their height.
void FitLabelPlate(Node& label, float minWidth);

class DimensionField {
public:
    static constexpr Color DEFAULT_BACKGROUND_COLOR = Color::FromRgba8(38, 38, 38, 255);
    static constexpr Color ACTIVE_BACKGROUND_COLOR = Color::FromRgba8(83, 85, 238, 255);
    static constexpr Color DEFAULT_BORDER_COLOR = Color::FromRgba8(125, 125, 125, 255);
    static constexpr Color ACTIVE_BORDER_COLOR = Color::FromRgba8(186, 187, 248, 255);
    static constexpr int ACTIVE_TWEEN_MS = 300;
    static constexpr int INACTIVE_TWEEN_MS = 200;
    static constexpr int ACTIVE_CAMERA_PRIORITY = 2;

    class DimensionFieldLinesRenderer;

    // The scene pieces of one field; the node carries the field as a whole.
    struct Parts {
        Node* Root = nullptr;
        platform::scene3d::SpriteRenderer* Background = nullptr;
        platform::scene3d::TextLabel* Text = nullptr;
        platform::scene3d::SpriteRenderer* Border = nullptr;
        platform::scene3d::VirtualCamera* Camera = nullptr;
        Node* DimensionStartPoint = nullptr;
        Node* DimensionEndPoint = nullptr;
    };

    enum class RenderingType { Auto = 0, Top = 1, Bottom = 2, Center = 3 };

    DimensionField(DimensionsFields fieldName, Parts parts, RenderingType lineRenderingType = RenderingType::Auto);
    ~DimensionField();
    DimensionField(const DimensionField&) = delete;
    DimensionField& operator=(const DimensionField&) = delete;

    std::string Value() const;
    void SetValue(const std::string& text);
    // Active: border shown, plate and border tween to the active colours in 0.3 s, camera
    // priority 2. Inactive: back to the default colours in 0.2 s, priority 0; the border stays.
    void SetActiveField(bool isActive);
    // The field's node and both end points.
    void Show();
    void Hide();

    DimensionsFields FieldName() const { return _fieldName; }
    void SetFieldName(DimensionsFields name) { _fieldName = name; }
    platform::scene3d::SpriteRenderer* Border() const { return _parts.Border; }
    platform::scene3d::SpriteRenderer* Background() const { return _parts.Background; }
    platform::scene3d::VirtualCamera* Camera() const { return _parts.Camera; }
    Node* Root() const { return _parts.Root; }
    RenderingType LineRenderingType() const { return _lineRenderingType; }
    void SetLineRenderingType(RenderingType type) { _lineRenderingType = type; }
    Node* DimensionStartPoint() const { return _parts.DimensionStartPoint; }
    void SetDimensionStartPoint(Node* node) { _parts.DimensionStartPoint = node; }
    Node* DimensionEndPoint() const { return _parts.DimensionEndPoint; }
    void SetDimensionEndPoint(Node* node) { _parts.DimensionEndPoint = node; }

private:
    DimensionsFields _fieldName;
    Parts _parts;
    RenderingType _lineRenderingType;
    // The plate's width as built: the narrowest it becomes for a short value.
    float _minPlateWidth = 0;
    platform::tween::Sequence _tween;
    bool _hasTween = false;
};

class DimensionField::DimensionFieldLinesRenderer {
public:
    // Two ends of a dotted segment in canonical order, quantised to the merge tolerance.
    struct LineKey {
        Vec3 _a;
        Vec3 _b;
        LineKey(Vec3 a, Vec3 b, float tolerance);
        bool operator==(const LineKey& other) const;
        // Lexicographic by x, then y, then z.
        static int Compare(Vec3 a, Vec3 b);
        struct Hash {
            size_t operator()(const LineKey& key) const;
        };
    };

    // Scene settings.
    platform::scene3d::Sprite _arrowSprite;
    platform::scene3d::Sprite _dottedSprite;
    Node* _renderedParent = nullptr;
    bool _reparentPoints = true;
    std::string _sortingLayerName;
    float _arrowHeight = 0.037f;
    float _arrowScale = 0.42f;
    float _arrowMargin = 0.01f;
    float _gapArrowToLine = 0.008f;
    float _lineWidth = 0.002f;
    float _lineScaleVertical = 0.5f;
    float _lineScaleHorizontal = 0.8f;
    float _bottomArrowOffset = 0.021f;
    float _mergeTolerance = 0.0001f;

    static constexpr float TICK_LENGTH = 0.013f;
    static constexpr float TICK_LINE_SCALE = 1.5f;
    static constexpr float CLEAR_MARGIN = 0.01f;
    static constexpr const char* ARROW_NAME = "Arrow";
    static constexpr const char* LINE_NAME = "Line";

    // Clears the previous drawing and draws the lines of every visible field.
    void Draw(const std::vector<DimensionField*>& fields);
    // Takes the drawing down and puts the end points back under their own parents.
    void Clear();
    void DestroyAllObjects();

    bool IsDrawing() const { return _isDrawing; }
    const std::vector<platform::scene3d::SpriteRenderer*>& ActiveRenderers() const { return _activeRenderers; }
    size_t ArrowPoolSize() const { return _arrowPool.size(); }
    size_t LinePoolSize() const { return _linePool.size(); }
    size_t CachedLines() const { return _linesCache.size(); }

    static bool IsBetween(float v, float min, float max, float margin) { return min - margin <= v && v <= max + margin; }

private:
    void DrawFieldConnections(DimensionField& field, Node* parent);
    void DrawDoubleArrow(float s, float e, float y, bool alongZ, float planeCoord, bool tickUp, Node* parent);
    void DrawArrow(float a, float b, float y, bool alongZ, float planeCoord, Node* parent);
    void DrawLines(Vec3 point, float y, bool alongZ, float planeCoord, Node* parent);
    void DrawLine(Vec3 a, Vec3 b, bool vertical, Node* parent, float scale = 0.0f, bool resetRotation = false);
    platform::scene3d::SpriteRenderer* GetArrowFromPool(Vec3 position, Node* parent);
    platform::scene3d::SpriteRenderer* GetLineFromPool(Vec3 position, Node* parent);
    void DeactivateAll();

    std::unordered_map<LineKey, platform::scene3d::SpriteRenderer*, LineKey::Hash> _linesCache;
    std::vector<platform::scene3d::SpriteRenderer*> _activeRenderers;
    std::vector<platform::scene3d::SpriteRenderer*> _arrowPool;
    std::vector<platform::scene3d::SpriteRenderer*> _linePool;
    // End point to the parent it had before the first re-parenting, in the order first seen.
    std::vector<std::pair<Node*, Node*>> _oldParents;
    bool _isDrawing = false;
};

}  // namespace Modules
