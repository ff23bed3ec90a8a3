#pragma once
// A labelled spacing field of the 3D grid: a flat plate with the spacing's value between two
// neighbouring grid lines, a border shown while it is the field being entered, and a virtual
// camera that the view moves to while it is. The plate carries a collider on the "Dimensions"
// layer so that taps find it.
#include <string>

#include "geometry/model/dimension_axis_type.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/scene.h"

namespace Geometry {

class DimensionField {
public:
    using AxisType = DimensionAxisType;

    static constexpr platform::scene3d::Color DEFAULT_BACKGROUND = platform::scene3d::Color::FromRgba8(38, 38, 38);
    static constexpr platform::scene3d::Color DEFAULT_BORDER = platform::scene3d::Color::FromRgba8(66, 66, 66);
    static constexpr platform::scene3d::Color ACTIVE_BACKGROUND = platform::scene3d::Color::FromRgba8(61, 139, 255);
    static constexpr platform::scene3d::Color ACTIVE_BORDER = platform::scene3d::Color::FromRgba8(255, 255, 255);

    // The template of a field: a node "DimensionField" with the children "Background", "Border",
    // "Label" and "Camera", made under parent.
    static platform::scene3d::Node& MakeTemplate(platform::scene3d::Scene& scene, platform::scene3d::Node& parent);

    // Takes over a node made like the template; its plate and border get private materials.
    explicit DimensionField(platform::scene3d::Node& node);
    ~DimensionField();
    DimensionField(const DimensionField&) = delete;
    DimensionField& operator=(const DimensionField&) = delete;

    platform::scene3d::Node& GetNode() const { return *_node; }
    int Id() const { return _id; }
    AxisType Axis() const { return _axis; }
    platform::scene3d::Node* DimensionStartPoint() const { return _start; }
    platform::scene3d::Node* DimensionEndPoint() const { return _end; }
    platform::scene3d::Node* Border() const { return _border; }
    platform::scene3d::VirtualCamera* FieldCamera() const { return _camera; }

    // Moves the field to the world position and turns it along its axis.
    void Initialize(int id, AxisType type, platform::scene3d::Node* startPoint, platform::scene3d::Node* endPoint,
                    platform::scene3d::Vec3 position);

    const std::string& Value() const;
    void SetValue(const std::string& text);
    // Active: border shown, colours to the active ones in 0.3 s, the field's camera takes the view;
    // inactive: back to the default colours in 0.2 s and the camera released.
    void SetActiveField(bool active);
    bool IsActiveField() const { return _activeField; }

private:
    platform::scene3d::Node* _node;
    platform::scene3d::Node* _border = nullptr;
    platform::scene3d::Material* _backgroundMaterial = nullptr;
    platform::scene3d::Material* _borderMaterial = nullptr;
    platform::scene3d::TextLabel* _label = nullptr;
    platform::scene3d::VirtualCamera* _camera = nullptr;
    platform::scene3d::Node* _start = nullptr;
    platform::scene3d::Node* _end = nullptr;
    int _id = 0;
    AxisType _axis = AxisType::Horizontal;
    bool _activeField = false;
    platform::tween::Sequence _colorAnimation;
};

}  // namespace Geometry
