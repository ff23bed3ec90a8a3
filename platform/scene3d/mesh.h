#pragma once
// Triangle meshes: procedural boxes and cylinders, or vertices and indices of one's own. A mesh
// does not change once made; a renderer that needs another shape takes another mesh.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/math3d.h"

namespace platform::scene3d {

struct Vertex {
    Vec3 Position;
    Vec3 Normal;
    Vec2 Uv;
};

class Mesh {
public:
    // Counter-clockwise triangles seen from outside; normals are computed when all are zero.
    Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices);

    // A box of the given size centred on the origin, with flat faces.
    static std::shared_ptr<const Mesh> Box(Vec3 size = {1, 1, 1});
    // A cylinder along y, centred on the origin, with caps.
    static std::shared_ptr<const Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 32);
    // A flat rectangle in the xy plane facing +z.
    static std::shared_ptr<const Mesh> Quad(Vec2 size = {1, 1});

    const std::string& Name() const { return _name; }
    const std::vector<Vertex>& Vertices() const { return _vertices; }
    const std::vector<uint32_t>& Indices() const { return _indices; }
    const Bounds& LocalBounds() const { return _bounds; }
    uint64_t Id() const { return _id; }

private:
    std::string _name;
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    Bounds _bounds;
    uint64_t _id;
};

}  // namespace platform::scene3d
