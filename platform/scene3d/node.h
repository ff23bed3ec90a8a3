#pragma once
// A scene object of the 3D view: a name, a parent and children, an active flag, a local
// transform (position, rotation, scale) and at most one of each part: a mesh renderer, a sprite
// renderer, a text label, a collider, a camera (the renderer's) and a virtual camera (the rig's).
// Nodes are made by their Scene (Scene::CreateNode, Node::CreateChild) and live until destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/material.h"
#include "platform/scene3d/math3d.h"
#include "platform/scene3d/mesh.h"

namespace platform::scene3d {

class Scene;
class Node;

// What changed on a node since the mirror last looked.
enum DirtyBits : uint32_t {
    DIRTY_TRANSFORM = 1u << 0,
    DIRTY_ACTIVE = 1u << 1,
    DIRTY_PARENT = 1u << 2,
    DIRTY_MESH = 1u << 3,
    DIRTY_SPRITE = 1u << 4,
    DIRTY_TEXT = 1u << 5,
    DIRTY_CAMERA = 1u << 6,
    DIRTY_CREATED = 1u << 7,
    DIRTY_LIGHT = 1u << 8,
};

class Part {
public:
    explicit Part(Node& node) : _node(&node) {}
    virtual ~Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    Node& GetNode() const { return *_node; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its node active in the hierarchy.
    bool IsActiveAndEnabled() const;

protected:
    virtual uint32_t DirtyBit() const = 0;
    void Touch() const;

private:
    Node* _node;
    bool _enabled = true;
};

class MeshRenderer : public Part {
public:
    MeshRenderer(Node& node, std::shared_ptr<const Mesh> mesh, Material* material)
        : Part(node), _mesh(std::move(mesh)), _material(material) {}
    const std::shared_ptr<const Mesh>& GetMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    Material* GetMaterial() const { return _material; }
    void SetMaterial(Material* material);
    // The mesh's box in world space.
    Bounds WorldBounds() const;

protected:
    uint32_t DirtyBit() const override { return DIRTY_MESH; }

private:
    std::shared_ptr<const Mesh> _mesh;
    Material* _material;
};

// An image to draw on a sprite renderer: a resource path, its size in pixels, the borders kept
// unstretched by nine-slicing (pixels) and how many pixels make one world unit.
struct Sprite {
    std::string Image;
    int Width = 0;
    int Height = 0;
    int BorderLeft = 0, BorderTop = 0, BorderRight = 0, BorderBottom = 0;
    float PixelsPerUnit = 100.0f;
    // Where the sprite sits in its image (pixels from the top-left corner), for images that hold
    // several sprites; Width and Height are its size there.
    int RectX = 0, RectY = 0;
    bool operator==(const Sprite&) const = default;
};

enum class SpriteDrawMode { Simple, Sliced, Tiled };

// A flat picture in its node's xy plane, centred on the node, facing +z.
class SpriteRenderer : public Part {
public:
    explicit SpriteRenderer(Node& node) : Part(node) {}
    const Sprite& GetSprite() const { return _sprite; }
    void SetSprite(const Sprite& sprite);
    SpriteDrawMode DrawMode() const { return _mode; }
    void SetDrawMode(SpriteDrawMode mode);
    // World size of the drawn rectangle; Simple draws the sprite at its own size.
    Vec2 Size() const;
    void SetSize(Vec2 size);
    Color GetColor() const { return _color; }
    void SetColor(Color color);
    // Draw-order group (by name, ordered by Scene::SetSortingLayers) and order inside it.
    const std::string& SortingLayerName() const { return _sortingLayer; }
    void SetSortingLayerName(const std::string& name);
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);
    // The drawn rectangle in world space.
    Bounds WorldBounds() const;

protected:
    uint32_t DirtyBit() const override { return DIRTY_SPRITE; }

private:
    Sprite _sprite;
    SpriteDrawMode _mode = SpriteDrawMode::Simple;
    Vec2 _size{1, 1};
    Color _color;
    std::string _sortingLayer;
    int _sortingOrder = 0;
};

enum class TextAlignment { Left, Center, Right };

// A line (or lines) of text in the scene; Size is the height of a line in world units. With
// FaceCamera the label turns to face the live camera every frame; otherwise it lies in its
// node's xy plane like a sprite.
class TextLabel : public Part {
public:
    explicit TextLabel(Node& node) : Part(node) {}
    const std::string& Text() const { return _text; }
    void SetText(const std::string& text);
    Color GetColor() const { return _color; }
    void SetColor(Color color);
    float Size() const { return _size; }
    void SetSize(float size);
    bool FaceCamera() const { return _faceCamera; }
    void SetFaceCamera(bool face);
    bool Bold() const { return _bold; }
    void SetBold(bool bold);
    TextAlignment Alignment() const { return _alignment; }
    void SetAlignment(TextAlignment a);

protected:
    uint32_t DirtyBit() const override { return DIRTY_TEXT; }

private:
    std::string _text;
    Color _color;
    float _size = 0.05f;
    bool _faceCamera = true;
    bool _bold = false;
    TextAlignment _alignment = TextAlignment::Center;
};

enum class ColliderShape { Box, Sphere };

// What ray casts hit. Box: Center and Size in the node's local space; Sphere: Center and Radius
// (scaled by the largest axis of the node's scale).
class Collider : public Part {
public:
    explicit Collider(Node& node) : Part(node) {}
    ColliderShape Shape = ColliderShape::Box;
    Vec3 Center;
    Vec3 Size{1, 1, 1};
    float Radius = 0.5f;
    // Distance along the ray to the entry point, or negative on a miss.
    float Intersect(const Ray& ray) const;

protected:
    uint32_t DirtyBit() const override { return 0; }
};

struct Lens {
    float FieldOfView = 40.0f;  // vertical, degrees
    float NearClip = 0.01f;
    float FarClip = 100.0f;
    bool operator==(const Lens&) const = default;
};

// The renderer's camera (one per view: Scene::MainCamera). The rig copies the live pose into it.
class Camera : public Part {
public:
    explicit Camera(Node& node) : Part(node) {}
    const Lens& GetLens() const { return _lens; }
    void SetLens(const Lens& lens);
    // A ray from the camera through a point of a viewport of the given size: pixels from the
    // top-left corner.
    Ray ScreenPointToRay(Vec2 point, Vec2 viewportSize) const;
    // Pixels from the top-left corner, and the depth along the view direction (negative when
    // behind the camera).
    Vec3 WorldToScreenPoint(Vec3 world, Vec2 viewportSize) const;

protected:
    uint32_t DirtyBit() const override { return DIRTY_CAMERA; }

private:
    Lens _lens;
};

// A camera pose the rig can make live: the node's world pose and a lens, with a priority. The
// highest priority among active and enabled virtual cameras is live; on a tie the one whose
// priority was set (or that became active) last.
class VirtualCamera : public Part {
public:
    explicit VirtualCamera(Node& node);
    ~VirtualCamera() override;
    int Priority() const { return _priority; }
    void SetPriority(int priority);
    const Lens& GetLens() const { return _lens; }
    void SetLens(const Lens& lens) { _lens = lens; }
    const std::string& Name() const;
    // Order of the last priority change or activation; the rig breaks ties with it.
    uint64_t Stamp() const { return _stamp; }
    void Restamp();

protected:
    uint32_t DirtyBit() const override { return 0; }

private:
    int _priority = 10;
    Lens _lens;
    uint64_t _stamp = 0;
};

// A directional light shining along its node's forward axis (-z). A scene with no lights of its
// own is lit by the view's default key, fill and back lights.
class Light : public Part {
public:
    explicit Light(Node& node) : Part(node) {}
    Color GetColor() const { return _color; }
    void SetColor(Color color);
    float Brightness() const { return _brightness; }
    void SetBrightness(float brightness);

protected:
    uint32_t DirtyBit() const override { return DIRTY_LIGHT; }

private:
    Color _color;
    float _brightness = 1.0f;
};

class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    uint64_t Id() const { return _id; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Scene& GetScene() const { return *_scene; }

    // Hierarchy
    Node& CreateChild(std::string name, bool active = true);
    Node* Parent() const { return _parent; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return _children; }
    Node* Child(size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }
    size_t ChildCount() const { return _children.size(); }
    // Depth-first search below this node (this node excluded).
    Node* Find(const std::string& name) const;
    // worldPositionStays: keep the world pose (the local pose changes); else keep the local pose.
    // A null parent makes the node a root of its scene.
    void SetParent(Node* parent, bool worldPositionStays = true);
    bool IsChildOf(const Node& ancestor) const;
    // Removes the node and its subtree at once. Pointers to them are dead afterwards.
    void Destroy();

    // Activation
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Local transform
    Vec3 LocalPosition() const { return _position; }
    void SetLocalPosition(Vec3 p);
    Quat LocalRotation() const { return _rotation; }
    void SetLocalRotation(Quat q);
    Vec3 LocalEulerAngles() const { return _rotation.ToEuler(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::FromEuler(degrees)); }
    Vec3 LocalScale() const { return _scale; }
    void SetLocalScale(Vec3 s);

    // World transform
    const Mat4& LocalToWorld() const;
    Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec3 WorldPosition() const { return LocalToWorld().Translation(); }
    void SetWorldPosition(Vec3 p);
    Quat WorldRotation() const;
    void SetWorldRotation(Quat q);
    Vec3 EulerAngles() const { return WorldRotation().ToEuler(); }
    void SetEulerAngles(Vec3 degrees) { SetWorldRotation(Quat::FromEuler(degrees)); }
    // The world scale without shear (exact for unrotated or uniformly scaled parents).
    Vec3 LossyScale() const;
    Vec3 Forward() const { return WorldRotation() * Vec3::Forward(); }
    Vec3 Up() const { return WorldRotation() * Vec3::Up(); }
    Vec3 Right() const { return WorldRotation() * Vec3::Right(); }
    Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().TransformPoint(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldToLocal().TransformPoint(world); }

    // Layer 0..31 for ray-cast filters (Scene::NameToLayer).
    int Layer() const { return _layer; }
    void SetLayer(int layer);

    // Parts (one of each kind; Add replaces an existing one)
    MeshRenderer& AddMeshRenderer(std::shared_ptr<const Mesh> mesh, Material* material);
    MeshRenderer* GetMeshRenderer() const { return _mesh.get(); }
    SpriteRenderer& AddSpriteRenderer();
    SpriteRenderer* GetSpriteRenderer() const { return _sprite.get(); }
    TextLabel& AddTextLabel();
    TextLabel* GetTextLabel() const { return _text.get(); }
    Collider& AddBoxCollider(Vec3 size = {1, 1, 1}, Vec3 center = {});
    Collider& AddSphereCollider(float radius = 0.5f, Vec3 center = {});
    Collider* GetCollider() const { return _collider.get(); }
    Camera& AddCamera();
    Camera* GetCamera() const { return _camera.get(); }
    VirtualCamera& AddVirtualCamera(int priority = 10);
    VirtualCamera* GetVirtualCamera() const { return _virtualCamera.get(); }
    Light& AddLight();
    Light* GetLight() const { return _light.get(); }

    // For the mirror: what changed since it last looked.
    uint32_t DirtyMask() const { return _dirty; }
    void MarkDirty(uint32_t bits);

    // A free slot for the renderer's adapter (not owned).
    void* MirrorData = nullptr;

private:
    friend class Scene;
    Node(Scene& scene, std::string name, Node* parent, bool active);
    void InvalidateWorld();
    void OnActiveChanged(bool wasActive);

    Scene* _scene;
    uint64_t _id;
    std::string _name;
    Node* _parent;
    std::vector<std::unique_ptr<Node>> _children;
    bool _activeSelf;
    Vec3 _position;
    Quat _rotation;
    Vec3 _scale{1, 1, 1};
    int _layer = 0;
    mutable Mat4 _world;
    mutable bool _worldDirty = true;
    uint32_t _dirty = 0;
    std::unique_ptr<MeshRenderer> _mesh;
    std::unique_ptr<SpriteRenderer> _sprite;
    std::unique_ptr<TextLabel> _text;
    std::unique_ptr<Collider> _collider;
    std::unique_ptr<Camera> _camera;
    std::unique_ptr<VirtualCamera> _virtualCamera;
    std::unique_ptr<Light> _light;
};

}  // namespace platform::scene3d
