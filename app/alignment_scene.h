#pragma once
// The alignment scene: its objects and the services of the host its start-up uses.
#include "platform/qt/scene.h"

namespace platform {
class AppHost;
}

inline constexpr const char* ALIGNMENT_SCENE = "Alignment";

// Registers the alignment scene with the manager.
void RegisterAlignmentScene(platform::scene::SceneManager& scenes);

// Loads the alignment scene once the window's first picture is on screen: that picture is the
// window's background, the home screen's own, and the scene's cost comes after it. Its screens
// come into the following frames; until then input finds no screen to reach.
void LoadAlignmentSceneAfterFirstPicture(platform::AppHost& host);

// Wires the start-up to the host (screen, frame pacing, quit) and the language service to the
// host (system language, packaged texts, scene reload). Host may be null in tests.
void InstallAppServices(platform::AppHost* host, platform::scene::SceneManager& scenes);
