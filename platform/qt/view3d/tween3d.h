#pragma once
// Tweens of the 3D scene's values on the frame clock: node transforms, material floats and
// colours, sprite and label colours. Each reads its start value when it starts and writes
// through the scene's setters, so the view redraws only while something moves. The target of
// each tween is the node, material or part, so platform::tween::KillTweensOf(&node) stops them.
#include <string>

#include "platform/qt/tween.h"
#include "platform/scene3d/scene.h"

namespace platform::tween::detail {
template <>
inline scene3d::Quat Blend(const scene3d::Quat& a, const scene3d::Quat& b, float t) {
    return scene3d::Quat::Slerp(a, b, t);
}
}  // namespace platform::tween::detail

namespace platform::view3d::tween3d {

tween::Tween LocalPosition(scene3d::Node& node, scene3d::Vec3 end, int durationMs);
tween::Tween WorldPosition(scene3d::Node& node, scene3d::Vec3 end, int durationMs);
tween::Tween LocalRotation(scene3d::Node& node, scene3d::Quat end, int durationMs);
// To Euler angles (degrees) along the shortest turn.
tween::Tween LocalEulerAngles(scene3d::Node& node, scene3d::Vec3 endDegrees, int durationMs);
tween::Tween LocalScale(scene3d::Node& node, scene3d::Vec3 end, int durationMs);

tween::Tween Float(scene3d::Material& material, const std::string& property, float end, int durationMs);
tween::Tween Color(scene3d::Material& material, const std::string& property, scene3d::Color end, int durationMs);
tween::Tween BaseColor(scene3d::Material& material, scene3d::Color end, int durationMs);
// The alpha of the base colour, keeping its colour.
tween::Tween Alpha(scene3d::Material& material, float end, int durationMs);

tween::Tween SpriteColor(scene3d::SpriteRenderer& sprite, scene3d::Color end, int durationMs);
tween::Tween TextColor(scene3d::TextLabel& label, scene3d::Color end, int durationMs);

}  // namespace platform::view3d::tween3d
