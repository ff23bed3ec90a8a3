/*
 * Does the rotation, matrix, bounds and ray arithmetic of the scene. Angles are degrees at the
 * interface and radians inside. Matrices are indexed m[column][row] and act on column vectors, so
 * in a product the right-hand one applies first. Input without a direction, such as a zero axis,
 * yields a default value, and the ray tests return a distance along the ray or -1 for a miss.
 */
#include "platform/scene3d/math3d.h"

#include <limits>

namespace platform::scene3d {

namespace {
// Row-major 3x3 rotation of a unit quaternion.
void RotationMatrix(const Quat& q, float r[3][3]) {
    // Holds only for unit length, which is why ToEuler and Mat4::TRS normalize before calling.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0][0] = 1 - 2 * (yy + zz); r[0][1] = 2 * (xy - wz);     r[0][2] = 2 * (xz + wy);
    r[1][0] = 2 * (xy + wz);     r[1][1] = 1 - 2 * (xx + zz); r[1][2] = 2 * (yz - wx);
    r[2][0] = 2 * (xz - wy);     r[2][1] = 2 * (yz + wx);     r[2][2] = 1 - 2 * (xx + yy);
}

// fmod keeps the sign, so -30 becomes 330. A tiny negative value plus 360 can round to exactly
// 360, which the last test turns into 0.
float Wrap360(float deg) {
    float v = std::fmod(deg, 360.0f);
    if (v < 0) v += 360.0f;
    if (v >= 360.0f) v -= 360.0f;
    return v;
}
}  // namespace

// A quaternion holds half the angle: 90 degrees about y gives w and y of about 0.707.
Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    if (n.SquaredLength() == 0) return {};
    const float h = degrees * DEG2RAD * 0.5f;
    const float s = std::sin(h);
    return {std::cos(h), n.x * s, n.y * s, n.z * s};
}

// The rightmost factor applies first: z, then x, then y. ToEuler assumes the same order, so the
// two must change together.
Quat Quat::FromEuler(Vec3 d) {
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

// 1 + dot and the cross product are the wanted quaternion up to scale, so no angle is computed.
// From x to y this is (1, 0, 0, 1), normalized to 90 degrees about z.
Quat Quat::FromToRotation(Vec3 a, Vec3 b) {
    Vec3 u = a.Normalized(), v = b.Normalized();
    if (u.SquaredLength() == 0 || v.SquaredLength() == 0) return {};
    const float d = Vec3::Dot(u, v);
    if (d >= 1.0f - 1e-7f) return {};
    // For opposite vectors the cross product vanishes and any perpendicular axis serves; y
    // replaces x when u itself lies along x.
    if (d <= -1.0f + 1e-7f) {
        Vec3 axis = Vec3::Cross({1, 0, 0}, u);
        if (axis.SquaredLength() < 1e-8f) axis = Vec3::Cross({0, 1, 0}, u);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(u, v);
    return Quat{1 + d, c.x, c.y, c.z}.Normalized();
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SquaredLength() == 0) return {};
    // The view direction is local -z, so the third matrix column is the reverse of forward.
    Vec3 back = -f;  // local +z
    Vec3 right = Vec3::Cross(up, back);
    // When up runs along the view their cross product is almost zero; x stands in for it, or z if
    // the view is along x as well.
    if (right.SquaredLength() < 1e-10f) right = Vec3::Cross(Vec3{1, 0, 0}, back);
    if (right.SquaredLength() < 1e-10f) right = Vec3::Cross(Vec3{0, 0, 1}, back);
    right = right.Normalized();
    Vec3 u = Vec3::Cross(back, right);
    // Matrix columns right, u, back to a quaternion.
    const float m00 = right.x, m01 = u.x, m02 = back.x;
    const float m10 = right.y, m11 = u.y, m12 = back.y;
    const float m20 = right.z, m21 = u.z, m22 = back.z;
    // The branches derive the other components from one that is large enough, so s is never close
    // to zero. Without rotation the trace is 3, s is 4 and w is 1.
    const float tr = m00 + m11 + m22;
    Quat q;
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {0.25f * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {(m21 - m12) / s, 0.25f * s, (m01 + m10) / s, (m02 + m20) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25f * s, (m12 + m21) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25f * s};
    }
    return q.Normalized();
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping one makes the path take the shorter way round.
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    // Nearly equal rotations would divide by a sine close to zero below, so they are mixed
    // linearly and normalized.
    if (d > 0.9995f) {
        Quat r{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        return r.Normalized();
    }
    const float th = std::acos(std::clamp(d, -1.0f, 1.0f));
    const float s = std::sin(th);
    const float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

float Quat::Angle(Quat a, Quat b) {
    // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos
    // out of its range. The result lies between 0 and 180 degrees.
    const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * RAD2DEG;
}

Vec3 Quat::operator*(Vec3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vec3 q{x, y, z};
    // Shared by both terms of the formula, which holds for unit quaternions.
    Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
}

Quat Quat::Inverse() const {
    // Dividing by the squared length makes this a true inverse for quaternions that are not of
    // unit length too.
    const float n = w * w + x * x + y * y + z * z;
    if (n <= 0) return {};
    return {w / n, -x / n, -y / n, -z / n};
}

Quat Quat::Normalized() const {
    const float n = std::sqrt(w * w + x * x + y * y + z * z);
    if (n <= 0) return {};
    return {w / n, x / n, y / n, z / n};
}

Vec3 Quat::ToEuler() const {
    float r[3][3];
    RotationMatrix(Normalized(), r);
    const float sp = std::clamp(-r[1][2], -1.0f, 1.0f);
    float pitch, yaw, roll;
    // Looking straight up or down, yaw and roll turn about the same axis and cannot be told apart,
    // so roll is set to 0 and yaw takes the whole turn.
    if (std::fabs(sp) > 0.99999f) {
        pitch = std::asin(sp);
        yaw = std::atan2(-r[2][0], r[0][0]);
        roll = 0;
    } else {
        pitch = std::asin(sp);
        yaw = std::atan2(r[0][2], r[2][2]);
        roll = std::atan2(r[1][0], r[1][1]);
    }
    return {Wrap360(pitch * RAD2DEG), Wrap360(yaw * RAD2DEG), Wrap360(roll * RAD2DEG)};
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    float r[3][3];
    RotationMatrix(q.Normalized(), r);
    Mat4 out;
    for (int c = 0; c < 3; ++c) {
        // Scaling whole columns means scale applies first, then rotation, then translation.
        const float sc = c == 0 ? s.x : (c == 1 ? s.y : s.z);
        for (int row = 0; row < 3; ++row) out.m[c][row] = r[row][c] * sc;
        out.m[c][3] = 0;
    }
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    out.m[3][3] = 1;
    return out;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += m[k][r] * o.m[c][k];
            out.m[c][r] = v;
        }
    }
    return out;
}

// The fourth row is ignored, so this suits affine matrices, not projections.
Vec3 Mat4::TransformPoint(Vec3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves the translation out, as directions have no position; scale still changes the length.
Vec3 Mat4::TransformVector(Vec3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::Inverse() const {
    // Affine inverse: invert the 3x3 part, then the translation.
    const float a = m[0][0], b = m[1][0], c = m[2][0];
    const float d = m[0][1], e = m[1][1], f = m[2][1];
    const float g = m[0][2], h = m[1][2], i = m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    Mat4 out;
    // A matrix that flattens space, for example with a scale of 0 on one axis, has no inverse; the
    // default matrix is returned.
    if (std::fabs(det) < 1e-30f) return out;
    const float inv = 1.0f / det;
    const float r00 = A * inv, r01 = -(b * i - c * h) * inv, r02 = (b * f - c * e) * inv;
    const float r10 = B * inv, r11 = (a * i - c * g) * inv, r12 = -(a * f - c * d) * inv;
    const float r20 = C * inv, r21 = -(a * h - b * g) * inv, r22 = (a * e - b * d) * inv;
    out.m[0][0] = r00; out.m[1][0] = r01; out.m[2][0] = r02;
    out.m[0][1] = r10; out.m[1][1] = r11; out.m[2][1] = r12;
    out.m[0][2] = r20; out.m[1][2] = r21; out.m[2][2] = r22;
    const Vec3 t = Translation();
    // Undoing the move comes after the inverted 3x3 part, so the old translation is passed through
    // that part and negated.
    out.m[3][0] = -(r00 * t.x + r01 * t.y + r02 * t.z);
    out.m[3][1] = -(r10 * t.x + r11 * t.y + r12 * t.z);
    out.m[3][2] = -(r20 * t.x + r21 * t.y + r22 * t.z);
    return out;
}

bool Bounds::Contains(Vec3 p) const {
    const Vec3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

// Absolute values give the smallest axis-aligned box round the turned one. Extents of 1 turned 45
// degrees about z become about 1.41 in x and y, so repeated turning makes the box grow.
Bounds Bounds::Transformed(const Mat4& mat) const {
    const Vec3 c = mat.TransformPoint(Center);
    Vec3 e;
    for (int row = 0; row < 3; ++row) {
        e[row] = std::fabs(mat.m[0][row]) * Extents.x + std::fabs(mat.m[1][row]) * Extents.y +
                 std::fabs(mat.m[2][row]) * Extents.z;
    }
    return {c, e};
}

float IntersectPlane(const Ray& ray, Vec3 planePoint, Vec3 planeNormal) {
    const float denom = Vec3::Dot(planeNormal, ray.Direction);
    if (std::fabs(denom) <= std::max(std::fabs(denom) * 1e-6f, 8 * std::numeric_limits<float>::min())) return -1;
    // Measured in lengths of ray.Direction, so it is a true distance only when that is a unit
    // vector. Either face can be hit; a plane behind the origin gives -1.
    const float t = Vec3::Dot(planePoint - ray.Origin, planeNormal) / denom;
    return t >= 0 ? t : -1;
}

// Narrows one interval of the ray axis by axis. From z = 5 looking along -z at a box from -1 to 1,
// the z faces lie at 4 and 6, so the result is 4. An origin inside gives 0, where tmin starts.
float IntersectBox(const Ray& ray, Vec3 mn, Vec3 mx) {
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float o = ray.Origin[i], d = ray.Direction[i];
        // A ray parallel to these two faces never crosses them, so it is enough that the origin
        // lies between them; this also avoids dividing by zero.
        if (std::fabs(d) < 1e-12f) {
            if (o < mn[i] || o > mx[i]) return -1;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return -1;
    }
    return tmin;
}

// Expects a unit direction, since the quadratic's leading factor is left out. From 5 away, aimed
// at the centre of radius 1: b = -5, c = 24, disc = 1 and t = 4. An origin inside or on the sphere
// has c <= 0 and gives 0.
float IntersectSphere(const Ray& ray, Vec3 center, float radius) {
    const Vec3 oc = ray.Origin - center;
    const float b = Vec3::Dot(oc, ray.Direction);
    const float c = oc.SquaredLength() - radius * radius;
    const float disc = b * b - c;
    if (disc < 0) return -1;
    const float s = std::sqrt(disc);
    float t = -b - s;
    if (t < 0) t = -b + s;
    return t >= 0 ? (c <= 0 ? 0.0f : t) : -1;
}

// The signed shortest turn: 350 to 10 is -340, corrected to 20. A half turn keeps its sign, so
// both 180 and -180 can be returned.
float DeltaAngle(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace platform::scene3d
