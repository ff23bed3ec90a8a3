#pragma once
// The scene content of the geometry grid view: the platform with its shadow and translucent
// material, the point, spacing-field and arrow end-point templates, the pool containers (each
// prefilled with a few objects), the arrow holder and the view's orbit camera. The geometry
// scene builds it once and hands its parts to FlatnessView.
#include <memory>

#include "geometry/views/dimension_field_lines_renderer.h"
#include "geometry/views/flatness_view.h"
#include "geometry/views/orbit_control.h"
#include "platform/scene3d/scene.h"

namespace Geometry {

struct FlatnessScene {
    // App palette: the plate is a raised surface, the translucent plate a blue-grey glass.
    static constexpr platform::scene3d::Color PLATFORM_COLOR = platform::scene3d::Color::FromRgba8(58, 62, 70);
    static constexpr platform::scene3d::Color TRANSPARENT_PLATFORM_COLOR{0.55f, 0.6f, 0.68f, 0.25f};
    static constexpr platform::scene3d::Color COLUMN_COLOR{1, 1, 1, 1};
    static constexpr platform::scene3d::Color FILLED_MARKER_COLOR{0.89f, 0.906f, 0.929f, 1};
    static constexpr platform::scene3d::Vec3 PLATFORM_SIZE{2.0f, 0.1f, 1.5f};
    static constexpr const char* POINT_RING_IMAGE = ":/images/geometry/point-ring.png";
    static constexpr const char* POINT_DISK_IMAGE = ":/images/geometry/point-disk.png";

    // Under a new root "Flatness"; prefill objects go into each container.
    static std::unique_ptr<FlatnessScene> Build(platform::scene3d::Scene& scene, int prefill = 4);

    FlatnessView::SceneParts Parts() const;

    platform::scene3d::Node* Root = nullptr;
    platform::scene3d::Node* Platform = nullptr;
    platform::scene3d::Node* Shadow = nullptr;
    platform::scene3d::Material* PlatformMaterial = nullptr;
    platform::scene3d::Material* TransparentMaterial = nullptr;
    platform::scene3d::Node* Templates = nullptr;
    platform::scene3d::Node* PointTemplate = nullptr;
    platform::scene3d::Node* FieldTemplate = nullptr;
    platform::scene3d::Node* DimensionPointTemplate = nullptr;
    platform::scene3d::Node* PointsContainer = nullptr;
    platform::scene3d::Node* FieldsContainer = nullptr;
    platform::scene3d::Node* DimensionPointsContainer = nullptr;
    platform::scene3d::Node* LinesHolder = nullptr;
    platform::scene3d::Node* CameraNode = nullptr;
    std::unique_ptr<DimensionFieldLinesRenderer> Lines;
    std::unique_ptr<OrbitControl> Camera;
};

}  // namespace Geometry
