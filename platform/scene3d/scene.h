#pragma once
// The 3D scene: its root nodes, materials, layers, the renderer's main camera and the ray casts.
// Plain C++, testable without a renderer. The Qt view mirrors it: it takes the changes (nodes
// whose transform, activation or parts changed, destroyed nodes, changed materials) and pushes
// only those, so that a scene where nothing changes costs nothing to show.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene3d/material.h"
#include "platform/scene3d/node.h"

namespace platform::scene3d {

struct RaycastHit {
    Node* HitNode = nullptr;
    Collider* HitCollider = nullptr;
    Vec3 Point;
    float Distance = 0;
};

constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Nodes
    Node& CreateNode(std::string name, bool active = true);
    const std::vector<std::unique_ptr<Node>>& Roots() const { return _roots; }
    // Depth-first over every node, inactive ones included.
    Node* Find(const std::string& name) const;
    void ForEach(const std::function<void(Node&)>& fn) const;
    size_t NodeCount() const { return _nodeCount; }

    // Materials live as long as the scene.
    Material& CreateMaterial(std::string name, Color baseColor = {});
    // A private copy (same properties) that can be animated without touching the original.
    Material& CopyMaterial(const Material& source, std::string name = {});
    const std::deque<std::unique_ptr<Material>>& Materials() const { return _materials; }

    // Layers by name: the first call with a name gives it the next free index (0 is "Default").
    int NameToLayer(const std::string& name);
    uint32_t LayerMask(std::initializer_list<std::string> names);
    // Draw-order groups, back to front; unknown names draw with the first.
    void SetSortingLayers(std::vector<std::string> names);
    int SortingLayerIndex(const std::string& name) const;

    // The nearest hit of active, enabled colliders on the layers of the mask within maxDistance.
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, uint32_t layerMask = ALL_LAYERS) const;
    // Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask = ALL_LAYERS) const;
    // A ray from the main camera through a viewport point (pixels from the top-left corner).
    std::optional<Ray> ScreenPointToRay(Vec2 point) const;
    std::optional<RaycastHit> RaycastFromScreen(Vec2 point, float maxDistance, uint32_t layerMask = ALL_LAYERS) const;

    // The renderer's camera and the viewport it draws into (set by the view).
    Camera* MainCamera() const { return _mainCamera; }
    void SetMainCamera(Camera* camera);
    Vec2 ViewportSize() const { return _viewport; }
    void SetViewportSize(Vec2 size);
    Color ClearColor() const { return _clearColor; }
    void SetClearColor(Color c);

    const std::vector<VirtualCamera*>& VirtualCameras() const { return _virtualCameras; }
    // Nodes with a light part (the view's default lights are off while there is any).
    size_t LightCount() const { return _lightCount; }

    // Change tracking for the mirror.
    struct NodeChange {
        Node* Target;
        uint32_t Mask;
    };
    struct Changes {
        std::vector<NodeChange> Nodes;
        std::vector<uint64_t> Destroyed;
        std::vector<Material*> Materials;
        bool SceneSettings = false;
        bool Empty() const { return Nodes.empty() && Destroyed.empty() && Materials.empty() && !SceneSettings; }
    };
    bool HasChanges() const;
    // Moves the pending changes into out (cleared first; its vectors keep their capacity) and
    // clears the dirty marks.
    void TakeChanges(Changes& out);
    // Raised when a change arrives while none was pending (the view schedules one push).
    platform::Event<>& ChangesPending() { return _changesPending; }

private:
    friend class Node;
    friend class Material;
    friend class VirtualCamera;
    void NoteDirty(Node& node);
    void NoteDirty(Material& m);
    void NoteDestroyed(Node& node);
    void Signal();
    uint64_t NextStamp() { return ++_stamp; }

    std::vector<std::unique_ptr<Node>> _roots;
    std::deque<std::unique_ptr<Material>> _materials;
    std::vector<std::string> _layers{"Default"};
    std::vector<std::string> _sortingLayers;
    std::vector<VirtualCamera*> _virtualCameras;
    Camera* _mainCamera = nullptr;
    Vec2 _viewport{1280, 800};
    Color _clearColor = Color::FromRgba8(18, 18, 18);
    Changes _pending;
    bool _signalled = false;
    bool _destroying = false;
    size_t _nodeCount = 0;
    size_t _lightCount = 0;
    uint64_t _nextId = 1;
    uint64_t _stamp = 0;
    platform::Event<> _changesPending;
};

// Deactivates the node when it is active.
struct GOUtils {
    static void Disable(Node* node) {
        if (node && node->ActiveSelf()) node->SetActive(false);
    }
};

}  // namespace platform::scene3d
