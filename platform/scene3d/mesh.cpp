/*
 * Builds triangle meshes and checks them once, in the constructor, so that a finished Mesh has
 * whole triangles, indices in range and bounds that fit its vertices. The shape factories fill
 * local vertex and index lists and move them into that same constructor, so their output passes
 * the same checks as a caller's own data. Their vertices already carry normals, which the
 * constructor leaves alone.
 */
#include "platform/scene3d/mesh.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace platform::scene3d {

namespace {
// Starts at 1 and is atomic, so meshes built on several threads still get distinct ids.
std::atomic<uint64_t> g_nextMeshId{1};
}

Mesh::Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices)
    : _name(std::move(name)), _vertices(std::move(vertices)), _indices(std::move(indices)), _id(g_nextMeshId++) {
    // Both checks must come before the normal pass, which looks vertices up by index without a
    // range test.
    if (_indices.size() % 3 != 0) throw std::invalid_argument("mesh " + _name + ": index count is not a multiple of 3");
    for (uint32_t i : _indices) {
        if (i >= _vertices.size()) throw std::invalid_argument("mesh " + _name + ": index out of range");
    }
    // One non-zero normal is enough to keep the whole set as given; zero ones among them are not
    // filled in.
    bool noNormals = true;
    for (auto& v : _vertices) noNormals = noNormals && v.Normal.SquaredLength() == 0;
    if (noNormals) {
        for (size_t t = 0; t + 2 < _indices.size(); t += 3) {
            Vertex& a = _vertices[_indices[t]];
            Vertex& b = _vertices[_indices[t + 1]];
            Vertex& c = _vertices[_indices[t + 2]];
            // Left unnormalised on purpose of weighting: the length is twice the triangle's area,
            // so larger triangles pull a shared vertex's normal harder. A vertex that no triangle
            // uses stays at zero through Normalized().
            Vec3 n = Vec3::Cross(b.Position - a.Position, c.Position - a.Position);
            a.Normal += n;
            b.Normal += n;
            c.Normal += n;
        }
        for (auto& v : _vertices) v.Normal = v.Normal.Normalized();
    }
    if (!_vertices.empty()) {
        // Starting from the first vertex rather than from zero keeps the origin out of the box
        // unless the mesh reaches it.
        Vec3 mn = _vertices[0].Position, mx = mn;
        for (auto& v : _vertices) {
            mn = Vec3::Min(mn, v.Position);
            mx = Vec3::Max(mx, v.Position);
        }
        _bounds = Bounds::FromMinMax(mn, mx);
    }
}

std::shared_ptr<const Mesh> Mesh::Box(Vec3 size) {
    const Vec3 h = size * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // Each face: normal, and two axes spanning it so that u x v = normal.
    struct Face {
        Vec3 n, u, w;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        const uint32_t base = static_cast<uint32_t>(v.size());
        const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            // A corner of the cube from -1 to 1, scaled to size afterwards. For size (2, 4, 6) the
            // first corner of the +x face is (1, -1, 1), which becomes (1, -2, 3) with uv (0, 0).
            // Faces share no vertices, so each keeps its own flat normal.
            Vec3 p = f.n + f.u * su[k] + f.w * sw[k];
            v.push_back({Vec3::Scale(p, h), f.n, {(su[k] + 1) * 0.5f, (sw[k] + 1) * 0.5f}});
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return std::make_shared<Mesh>("box", std::move(v), std::move(idx));
}

std::shared_ptr<const Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    // Fewer than three sides enclose no volume, and zero would divide by zero below.
    segments = std::max(3, segments);
    const float hh = height * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // Side: a ring of vertex pairs, the seam doubled so that uv wraps.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 n{std::cos(a), 0, -std::sin(a)};
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        v.push_back({{n.x * radius, -hh, n.z * radius}, n, {u, 0}});
        v.push_back({{n.x * radius, hh, n.z * radius}, n, {u, 1}});
    }
    for (int i = 0; i < segments; ++i) {
        // Pair i holds the bottom vertex at 2i and the top one at 2i + 1, so segment 1 gives
        // triangles (2, 4, 5) and (2, 5, 3).
        const uint32_t b = static_cast<uint32_t>(2 * i);
        idx.insert(idx.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? hh : -hh;
        const Vec3 n{0, cap == 0 ? 1.0f : -1.0f, 0};
        const uint32_t centre = static_cast<uint32_t>(v.size());
        v.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
            v.push_back({{std::cos(a) * radius, y, -std::sin(a) * radius}, n,
                         {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
        }
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = centre + 1 + static_cast<uint32_t>(i);
            // Caps have no doubled seam, so the last segment wraps to the first rim vertex. The
            // bottom cap swaps a and b because the rim runs clockwise when seen from below.
            const uint32_t b = centre + 1 + static_cast<uint32_t>((i + 1) % segments);
            if (cap == 0) idx.insert(idx.end(), {centre, a, b});
            else idx.insert(idx.end(), {centre, b, a});
        }
    }
    return std::make_shared<Mesh>("cylinder", std::move(v), std::move(idx));
}

std::shared_ptr<const Mesh> Mesh::Quad(Vec2 size) {
    const float x = size.x * 0.5f, y = size.y * 0.5f;
    std::vector<Vertex> v = {{{-x, -y, 0}, {0, 0, 1}, {0, 0}},
                             {{x, -y, 0}, {0, 0, 1}, {1, 0}},
                             {{x, y, 0}, {0, 0, 1}, {1, 1}},
                             {{-x, y, 0}, {0, 0, 1}, {0, 1}}};
    return std::make_shared<Mesh>("quad", std::move(v), std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
}

}  // namespace platform::scene3d
