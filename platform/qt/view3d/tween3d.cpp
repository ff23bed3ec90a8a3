/*
 * Builds tweens from a getter and a setter on a node, material, sprite or label. The lambdas hold
 * that object by reference, so it must outlive the tween, or its tweens must be stopped first
 * through the target set here. Rotations blend through the Slerp specialization in the header.
 */
#include "platform/qt/view3d/tween3d.h"

namespace platform::view3d::tween3d {

using namespace scene3d;

tween::Tween LocalPosition(Node& n, Vec3 end, int ms) {
    return tween::To<Vec3>([&n] { return n.LocalPosition(); }, [&n](Vec3 v) { n.SetLocalPosition(v); }, end, ms).SetTarget(&n);
}

tween::Tween WorldPosition(Node& n, Vec3 end, int ms) {
    return tween::To<Vec3>([&n] { return n.WorldPosition(); }, [&n](Vec3 v) { n.SetWorldPosition(v); }, end, ms).SetTarget(&n);
}

tween::Tween LocalRotation(Node& n, Quat end, int ms) {
    return tween::To<Quat>([&n] { return n.LocalRotation(); }, [&n](Quat q) { n.SetLocalRotation(q); }, end, ms).SetTarget(&n);
}

// The angles become one quaternion first, so whole turns are lost: an end of 370 degrees about one
// axis is the same as 10.
tween::Tween LocalEulerAngles(Node& n, Vec3 endDegrees, int ms) { return LocalRotation(n, Quat::FromEuler(endDegrees), ms); }

tween::Tween LocalScale(Node& n, Vec3 end, int ms) {
    return tween::To<Vec3>([&n] { return n.LocalScale(); }, [&n](Vec3 v) { n.SetLocalScale(v); }, end, ms).SetTarget(&n);
}

tween::Tween Float(Material& m, const std::string& property, float end, int ms) {
    // The property name is copied into both lambdas, since the caller's string may be gone while
    // the tween runs.
    return tween::To<float>([&m, property] { return m.GetFloat(property); },
                            [&m, property](float v) { m.SetFloat(property, v); }, end, ms)
        .SetTarget(&m);
}

// In this namespace Color names this function, so the type must be written scene3d::Color.
tween::Tween Color(Material& m, const std::string& property, scene3d::Color end, int ms) {
    return tween::To<scene3d::Color>([&m, property] { return m.GetColor(property); },
                                     [&m, property](scene3d::Color c) { m.SetColor(property, c); }, end, ms)
        .SetTarget(&m);
}

tween::Tween BaseColor(Material& m, scene3d::Color end, int ms) { return Color(m, Material::COLOR, end, ms); }

tween::Tween Alpha(Material& m, float end, int ms) {
    return tween::To<float>([&m] { return m.Alpha(); }, [&m](float a) { m.SetAlpha(a); }, end, ms).SetTarget(&m);
}

tween::Tween SpriteColor(SpriteRenderer& s, scene3d::Color end, int ms) {
    return tween::To<scene3d::Color>([&s] { return s.GetColor(); }, [&s](scene3d::Color c) { s.SetColor(c); }, end, ms)
        .SetTarget(&s);
}

tween::Tween TextColor(TextLabel& t, scene3d::Color end, int ms) {
    return tween::To<scene3d::Color>([&t] { return t.GetColor(); }, [&t](scene3d::Color c) { t.SetColor(c); }, end, ms)
        .SetTarget(&t);
}

}  // namespace platform::view3d::tween3d
