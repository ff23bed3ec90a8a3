#pragma once
// The geometry scene ("Geometry"): its UI document (side bar, top bar, screen content, unit
// choice), the screen manager with the setup, spacing and measurement screens, the scene's models
// and the start-up.
#include <functional>

#include "platform/qt/scene.h"

namespace Geometry {

inline constexpr const char* GEOMETRY_SCENE = "Geometry";

// What the 3D layer adds to the scene: the grid view, the head and the result screen. It runs
// while the scene is built, with the screen manager's object (screens go under it, after the
// measurement screen); it may be empty.
using SceneExtension = std::function<void(platform::scene::Scene& scene, platform::scene::SceneObject& screens)>;

void RegisterGeometryScene(platform::scene::SceneManager& scenes, SceneExtension extension = {});

// The extension for RegisterGeometryScene: adds the 3D layer, gives the measurement screen its
// head and adds the result screen after the measurement screen.
SceneExtension GeometryViewsExtension(bool showView = true);

}  // namespace Geometry
