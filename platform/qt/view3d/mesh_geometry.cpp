/*
 * Turns scene meshes and sprite rectangles into the vertex and index buffers of a Qt Quick 3D
 * geometry. Both routes end in Upload, which replaces the whole content, including the attribute
 * layout and bounds. The remembered mesh id lets repeated calls with the same mesh cost nothing,
 * while a sprite is rebuilt on each call.
 */
#include "platform/qt/view3d/mesh_geometry.h"

#include <QByteArray>
#include <QVector3D>
#include <algorithm>

namespace platform::view3d {

using scene3d::Vec2;
using scene3d::Vec3;
using scene3d::Vertex;

void MeshGeometry::SetMesh(const scene3d::Mesh& mesh) {
    // Only the id is compared, so changed vertices get uploaded only if the mesh comes with a
    // different id.
    if (mesh.Id() == _meshId) return;
    _meshId = mesh.Id();
    Upload(mesh.Vertices(), mesh.Indices());
}

void MeshGeometry::SetSprite(const scene3d::Sprite& sprite, scene3d::SpriteDrawMode mode, Vec2 size) {
    // Forgets the mesh, so that a later SetMesh with a non-zero id uploads again, even for the
    // mesh shown before the sprite.
    _meshId = 0;
    std::vector<uint32_t> indices;
    auto vertices = SpriteVertices(sprite, mode, size, indices);
    Upload(vertices, indices);
}

std::vector<Vertex> MeshGeometry::SpriteVertices(const scene3d::Sprite& sprite, scene3d::SpriteDrawMode mode, Vec2 size,
                                                 std::vector<uint32_t>& indices) {
    std::vector<Vertex> v;
    indices.clear();
    const Vec3 n{0, 0, 1};
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    // At least 1, because both sizes serve as divisors below.
    const float tw = static_cast<float>(std::max(1, sprite.Width));
    const float th = static_cast<float>(std::max(1, sprite.Height));
    const float ppu = sprite.PixelsPerUnit > 0 ? sprite.PixelsPerUnit : 100.0f;
    // Appends four corners and two triangles, counter-clockwise seen from +z to match the normal.
    // Indices start at the current vertex count, so quads can be chained.
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        const uint32_t b = static_cast<uint32_t>(v.size());
        v.push_back({{x0, y0, 0}, n, {u0, v0}});
        v.push_back({{x1, y0, 0}, n, {u1, v0}});
        v.push_back({{x1, y1, 0}, n, {u1, v1}});
        v.push_back({{x0, y1, 0}, n, {u0, v1}});
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    };
    if (mode == scene3d::SpriteDrawMode::Sliced && sprite.Width > 0) {
        // Borders keep their world size (pixels / pixels-per-unit), shrunk evenly when the
        // rectangle is smaller than both borders together.
        float l = sprite.BorderLeft / ppu, r = sprite.BorderRight / ppu;
        float b = sprite.BorderBottom / ppu, t = sprite.BorderTop / ppu;
        // For a width of 1 with borders 1.5 and 0.5, k is 0.5 and they become 0.75 and 0.25,
        // leaving no middle column.
        if (l + r > size.x && l + r > 0) {
            const float k = size.x / (l + r);
            l *= k;
            r *= k;
        }
        if (b + t > size.y && b + t > 0) {
            const float k = size.y / (b + t);
            b *= k;
            t *= k;
        }
        const float xs[4] = {-hx, -hx + l, hx - r, hx};
        const float ys[4] = {-hy, -hy + b, hy - t, hy};
        // Texture cuts use the unshrunk pixel borders: 20 pixels on both sides of a 100 pixel
        // sprite give 0, 0.2, 0.8, 1.
        const float us[4] = {0, sprite.BorderLeft / tw, 1 - sprite.BorderRight / tw, 1};
        const float vs[4] = {0, sprite.BorderBottom / th, 1 - sprite.BorderTop / th, 1};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                // Skips empty cells; without borders only the middle cell remains, as one plain
                // quad.
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]);
            }
        }
    } else if (mode == scene3d::SpriteDrawMode::Tiled && sprite.Width > 0) {
        // One tile is the sprite at its own world size; the texture repeats.
        const float tx = tw / ppu, ty = th / ppu;
        // A 100 pixel sprite at 100 pixels per unit, drawn 3 units wide, gets u from 0 to 3. The
        // texture must be set to repeat.
        quad(-hx, -hy, hx, hy, 0, 0, size.x / tx, size.y / ty);
    } else {
        quad(-hx, -hy, hx, hy, 0, 0, 1, 1);
    }
    return v;
}

void MeshGeometry::Upload(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    static_assert(sizeof(Vertex) == 8 * sizeof(float));
    // Drops the old attributes too; without this the ones added below would pile up with each
    // upload.
    clear();
    QByteArray vb(reinterpret_cast<const char*>(vertices.data()), static_cast<qsizetype>(vertices.size() * sizeof(Vertex)));
    QByteArray ib(reinterpret_cast<const char*>(indices.data()), static_cast<qsizetype>(indices.size() * sizeof(uint32_t)));
    setVertexData(vb);
    setIndexData(ib);
    setStride(sizeof(Vertex));
    setPrimitiveType(PrimitiveType::Triangles);
    // A vertex is eight floats: position at byte 0, normal at 12, texture coordinates at 24, with
    // a stride of 32.
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::TexCoordSemantic, 6 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    Vec3 mn{0, 0, 0}, mx{0, 0, 0};
    if (!vertices.empty()) {
        // Starts from a real vertex, not the origin, so a mesh lying far from the origin gets a
        // tight box.
        mn = mx = vertices[0].Position;
        for (auto& v : vertices) {
            mn = Vec3::Min(mn, v.Position);
            mx = Vec3::Max(mx, v.Position);
        }
    }
    setBounds(QVector3D(mn.x, mn.y, mn.z), QVector3D(mx.x, mx.y, mx.z));
    update();
}

}  // namespace platform::view3d
