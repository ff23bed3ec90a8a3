#pragma once
// Small value types of the 3D scene: vectors, quaternions, 4x4 matrices, colours, boxes, rays.
//
// Coordinates are right-handed with y up; an object looks along its local -z (its Forward()).
// Euler angles are degrees (x pitch, y yaw, z roll), applied roll first, then pitch, then yaw:
// q = yaw * pitch * roll, the same convention the renderer's nodes use.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::scene3d {

constexpr float PI = 3.14159265358979323846f;
constexpr float DEG2RAD = PI / 180.0f;
constexpr float RAD2DEG = 180.0f / PI;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vec3&) const = default;
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float SquaredLength() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float l = Length();
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vec3 Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, -1}; }
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
    constexpr Quat() = default;
    constexpr Quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    bool operator==(const Quat&) const = default;

    static constexpr Quat Identity() { return {}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Degrees; roll (z) first, then pitch (x), then yaw (y).
    static Quat FromEuler(Vec3 degrees);
    static Quat FromEuler(float pitch, float yaw, float roll) { return FromEuler(Vec3{pitch, yaw, roll}); }
    // The shortest rotation that turns direction a into direction b (identity for a zero vector).
    static Quat FromToRotation(Vec3 a, Vec3 b);
    // Looks along forward (local -z) with up as near as possible to up.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    static Quat Slerp(Quat a, Quat b, float t);
    static float Dot(Quat a, Quat b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }
    // Angle in degrees between two orientations.
    static float Angle(Quat a, Quat b);

    Quat operator*(Quat o) const {
        return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
    }
    Vec3 operator*(Vec3 v) const;
    Quat Conjugate() const { return {w, -x, -y, -z}; }
    Quat Inverse() const;
    Quat Normalized() const;
    // Degrees in [0, 360) per axis, the inverse of FromEuler.
    Vec3 ToEuler() const;
};

// Column-major 4x4 matrix: m[col][row].
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 Identity() { return {}; }
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    Mat4 operator*(const Mat4& o) const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 TransformVector(Vec3 v) const;
    Mat4 Inverse() const;
    Vec3 Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
    Vec3 Column(int c) const { return {m[c][0], m[c][1], m[c][2]}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color FromRgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    bool operator==(const Color&) const = default;
    Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static Color Lerp(Color a, Color b, float t) { return a + (b - a) * t; }
};

// Axis-aligned box by centre and half sizes.
struct Bounds {
    Vec3 Center;
    Vec3 Extents;
    Vec3 Min() const { return Center - Extents; }
    Vec3 Max() const { return Center + Extents; }
    Vec3 Size() const { return Extents * 2; }
    static Bounds FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
    void Encapsulate(const Bounds& o) { *this = FromMinMax(Vec3::Min(Min(), o.Min()), Vec3::Max(Max(), o.Max())); }
    bool Contains(Vec3 p) const;
    // The box around this box carried through a transform.
    Bounds Transformed(const Mat4& m) const;
};

struct Ray {
    Vec3 Origin;
    Vec3 Direction;  // unit length
    Vec3 At(float t) const { return Origin + Direction * t; }
};

// Hit distance of a ray with a plane, or a negative value when it runs parallel or the plane
// lies behind the origin.
float IntersectPlane(const Ray& ray, Vec3 planePoint, Vec3 planeNormal);
// Entry distance into an axis-aligned box (0 when the origin is inside), or negative on a miss.
float IntersectBox(const Ray& ray, Vec3 boxMin, Vec3 boxMax);
// Hit distance with a sphere, or negative on a miss.
float IntersectSphere(const Ray& ray, Vec3 center, float radius);

// The shortest signed turn from one angle to another, degrees in [-180, 180].
float DeltaAngle(float from, float to);

}  // namespace platform::scene3d
