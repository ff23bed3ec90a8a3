#pragma once
// Procedural geometry for Qt Quick 3D models: a scene mesh as it is, and the rectangles of
// sprites (plain, nine-sliced with unstretched borders, or tiled with repeating texture
// coordinates), all in world units.
#include <QQuick3DGeometry>
#include <memory>

#include "platform/scene3d/mesh.h"
#include "platform/scene3d/node.h"

namespace platform::view3d {

class MeshGeometry : public QQuick3DGeometry {
    Q_OBJECT
public:
    explicit MeshGeometry(QQuick3DObject* parent = nullptr) : QQuick3DGeometry(parent) {}
    void SetMesh(const scene3d::Mesh& mesh);
    // The rectangle of a sprite of the given world size; texture size in pixels (0: no image).
    void SetSprite(const scene3d::Sprite& sprite, scene3d::SpriteDrawMode mode, scene3d::Vec2 size);
    uint64_t MeshId() const { return _meshId; }

    // Vertices of a sprite rectangle (positions and texture coordinates), for tests.
    static std::vector<scene3d::Vertex> SpriteVertices(const scene3d::Sprite& sprite, scene3d::SpriteDrawMode mode,
                                                       scene3d::Vec2 size, std::vector<uint32_t>& indices);

private:
    void Upload(const std::vector<scene3d::Vertex>& vertices, const std::vector<uint32_t>& indices);
    uint64_t _meshId = 0;
};

}  // namespace platform::view3d
