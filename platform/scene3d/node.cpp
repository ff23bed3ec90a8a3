/*
 * Implements the scene tree and the parts that hang on its nodes. Each node owns its children and
 * parts, while the scene owns the roots and keeps counts and plain pointers that constructors and
 * destructors here must keep in step, so it has to outlive its nodes. Changes flow upwards: a
 * setter that sees a new value sets a dirty bit on its node, and the first bit reports the node to
 * the scene. World matrices work the other way round, being invalidated down the tree on a change
 * and recomputed through the parents only when read.
 */
#include "platform/scene3d/node.h"

#include <algorithm>
#include <cmath>

#include "platform/scene3d/scene.h"

namespace platform::scene3d {

// ---- parts

void Part::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Touch();
    // A virtual camera that is switched back on takes a fresh stamp, just as one does when its
    // node becomes active.
    if (enabled) {
        if (auto* vc = dynamic_cast<VirtualCamera*>(this)) vc->Restamp();
    }
}

bool Part::IsActiveAndEnabled() const { return _enabled && _node->ActiveInHierarchy(); }

void Part::Touch() const {
    // A part type whose DirtyBit() is zero reports nothing to the scene.
    if (uint32_t bit = DirtyBit()) _node->MarkDirty(bit);
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh) {
    // Compares pointers, not shapes: another mesh with equal vertices still counts as a change.
    if (mesh == _mesh) return;
    _mesh = std::move(mesh);
    Touch();
}

void MeshRenderer::SetMaterial(Material* material) {
    // Only the pointer is compared, so editing the same material in place and setting it again
    // marks nothing.
    if (material == _material) return;
    _material = material;
    Touch();
}

Bounds MeshRenderer::WorldBounds() const {
    // Without a mesh the bounds shrink to a point at the node's position.
    if (!_mesh) return {GetNode().WorldPosition(), {}};
    return _mesh->LocalBounds().Transformed(GetNode().LocalToWorld());
}

void SpriteRenderer::SetSprite(const Sprite& sprite) {
    if (sprite == _sprite) return;
    _sprite = sprite;
    Touch();
}

void SpriteRenderer::SetDrawMode(SpriteDrawMode mode) {
    if (mode == _mode) return;
    _mode = mode;
    Touch();
}

Vec2 SpriteRenderer::Size() const {
    // In Simple mode the sprite's pixels decide the size and the value from SetSize() is ignored:
    // 200 pixels at 100 per unit make 2 units. Other modes, or a sprite without width or scale,
    // fall back to _size.
    if (_mode == SpriteDrawMode::Simple && _sprite.PixelsPerUnit > 0 && _sprite.Width > 0) {
        return {_sprite.Width / _sprite.PixelsPerUnit, _sprite.Height / _sprite.PixelsPerUnit};
    }
    return _size;
}

void SpriteRenderer::SetSize(Vec2 size) {
    if (size == _size) return;
    _size = size;
    Touch();
}

void SpriteRenderer::SetColor(Color color) {
    if (color == _color) return;
    _color = color;
    Touch();
}

void SpriteRenderer::SetSortingLayerName(const std::string& name) {
    if (name == _sortingLayer) return;
    _sortingLayer = name;
    Touch();
}

void SpriteRenderer::SetSortingOrder(int order) {
    if (order == _sortingOrder) return;
    _sortingOrder = order;
    Touch();
}

Bounds SpriteRenderer::WorldBounds() const {
    const Vec2 s = Size();
    return Bounds{{}, {s.x * 0.5f, s.y * 0.5f, 0}}.Transformed(GetNode().LocalToWorld());
}

void TextLabel::SetText(const std::string& text) {
    if (text == _text) return;
    _text = text;
    Touch();
}

void TextLabel::SetColor(Color color) {
    if (color == _color) return;
    _color = color;
    Touch();
}

void TextLabel::SetSize(float size) {
    if (size == _size) return;
    _size = size;
    Touch();
}

void TextLabel::SetFaceCamera(bool face) {
    if (face == _faceCamera) return;
    _faceCamera = face;
    Touch();
}

void TextLabel::SetBold(bool bold) {
    if (bold == _bold) return;
    _bold = bold;
    Touch();
}

void TextLabel::SetAlignment(TextAlignment a) {
    if (a == _alignment) return;
    _alignment = a;
    Touch();
}

float Collider::Intersect(const Ray& ray) const {
    const Mat4& toWorld = GetNode().LocalToWorld();
    if (Shape == ColliderShape::Sphere) {
        const Vec3 s = GetNode().LossyScale();
        // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at
        // scale (1, 2, 3) is tested as 1.5.
        const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        return IntersectSphere(ray, toWorld.TransformPoint(Center), Radius * scale);
    }
    // In local space the box is axis-aligned; distances are measured back in world space.
    const Mat4 toLocal = toWorld.Inverse();
    const Vec3 o = toLocal.TransformPoint(ray.Origin);
    const Vec3 d = toLocal.TransformVector(ray.Direction);
    const float dl = d.Length();
    if (dl <= 0) return -1;
    // Scale changes the direction's length, so it is made unit length again, as Ray requires. The
    // distance found is then a local one, which is why the hit point is carried back and measured
    // in world space. With scale 2, a unit box and an origin 5 units from its centre, the local
    // hit is at 2 and the result is 4.
    const Ray local{o, d / dl};
    const Vec3 h{std::fabs(Size.x) * 0.5f, std::fabs(Size.y) * 0.5f, std::fabs(Size.z) * 0.5f};
    const float t = IntersectBox(local, Center - h, Center + h);
    if (t < 0) return -1;
    return (toWorld.TransformPoint(local.At(t)) - ray.Origin).Length();
}

void Camera::SetLens(const Lens& lens) {
    if (lens == _lens) return;
    _lens = lens;
    Touch();
}

// Pixels count from the top left with y down, hence the flipped sign of ny. The field of view is
// vertical and the aspect ratio widens x: at 90 degrees in an 800 by 600 viewport, point (800,
// 300) gives the local direction (1.333, 0, -1). Only the node's rotation and position are used,
// so its scale has no effect.
Ray Camera::ScreenPointToRay(Vec2 point, Vec2 viewport) const {
    const float w = std::max(1.0f, viewport.x), h = std::max(1.0f, viewport.y);
    const float nx = 2.0f * point.x / w - 1.0f;
    const float ny = 1.0f - 2.0f * point.y / h;
    const float t = std::tan(_lens.FieldOfView * DEG2RAD * 0.5f);
    const Vec3 local{nx * t * (w / h), ny * t, -1.0f};
    const Quat r = GetNode().WorldRotation();
    return {GetNode().WorldPosition(), (r * local).Normalized()};
}

// Reverses ScreenPointToRay() and returns the depth along the view direction in z, in world units.
// A point 10 units straight ahead in an 800 by 600 viewport gives (400, 300, 10). Behind the
// camera the depth is negative and x and y come out mirrored, so test z before using them.
Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 viewport) const {
    const float w = std::max(1.0f, viewport.x), h = std::max(1.0f, viewport.y);
    const Quat inv = GetNode().WorldRotation().Conjugate();
    const Vec3 c = inv * (world - GetNode().WorldPosition());
    const float depth = -c.z;
    const float t = std::tan(_lens.FieldOfView * DEG2RAD * 0.5f);
    // A point in the camera's own plane has no projection; this avoids dividing by almost zero.
    if (std::fabs(depth) < 1e-9f) return {0, 0, depth};
    const float nx = c.x / (depth * t * (w / h));
    const float ny = c.y / (depth * t);
    return {(nx + 1.0f) * 0.5f * w, (1.0f - ny) * 0.5f * h, depth};
}

VirtualCamera::VirtualCamera(Node& node) : Part(node) {
    // The scene holds a plain pointer, which the destructor takes out again.
    GetNode().GetScene()._virtualCameras.push_back(this);
    Restamp();
}

VirtualCamera::~VirtualCamera() { std::erase(GetNode().GetScene()._virtualCameras, this); }

void VirtualCamera::SetPriority(int priority) {
    // There is no equality test here: setting the same priority again still renews the stamp and
    // so affects ties.
    _priority = priority;
    Restamp();
}

const std::string& VirtualCamera::Name() const { return GetNode().Name(); }

void VirtualCamera::Restamp() { _stamp = GetNode().GetScene().NextStamp(); }

void Light::SetColor(Color color) {
    if (color == _color) return;
    _color = color;
    Touch();
}

void Light::SetBrightness(float brightness) {
    if (brightness == _brightness) return;
    _brightness = brightness;
    Touch();
}

// ---- node

Node::Node(Scene& scene, std::string name, Node* parent, bool active)
    : _scene(&scene), _id(scene._nextId++), _name(std::move(name)), _parent(parent), _activeSelf(active) {
    ++scene._nodeCount;
    // The node is not yet in its parent's child list at this point, although _parent is already
    // set.
    MarkDirty(DIRTY_CREATED | DIRTY_TRANSFORM | DIRTY_ACTIVE);
}

Node::~Node() {
    // Children go first (their destructors run while this node is still whole).
    _children.clear();
    // The scene's plain pointer must be cleared before the camera it points to is destroyed with
    // the members.
    if (_scene->_mainCamera && _camera && _scene->_mainCamera == _camera.get()) _scene->_mainCamera = nullptr;
    // Destroyed by hand because its destructor reaches the scene through this node.
    _virtualCamera.reset();
    if (_light) {
        --_scene->_lightCount;
        _scene->_pending.SceneSettings = true;
    }
    --_scene->_nodeCount;
    _scene->NoteDestroyed(*this);
}

Node& Node::CreateChild(std::string name, bool active) {
    // The list holds pointers, so the returned reference stays valid when the list grows.
    _children.push_back(std::unique_ptr<Node>(new Node(*_scene, std::move(name), this, active)));
    return *_children.back();
}

// Direct children win over deeper nodes; after that each child's subtree is searched in order, so
// a deep match under the first child beats a shallower one under the second. The node itself is
// not tested, and inactive nodes are found too.
Node* Node::Find(const std::string& name) const {
    for (auto& c : _children) {
        if (c->_name == name) return c.get();
    }
    for (auto& c : _children) {
        if (Node* n = c->Find(name)) return n;
    }
    return nullptr;
}

bool Node::IsChildOf(const Node& ancestor) const {
    for (Node* p = _parent; p; p = p->_parent) {
        if (p == &ancestor) return true;
    }
    return false;
}

// Moves the node within its own scene, since _scene is not changed; a null parent makes it a root.
// Attaching a node to itself or to its own descendant would cut a loop off from the tree, so such
// calls are silently ignored.
void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent == this || (parent && parent->IsChildOf(*this))) return;
    const bool wasActive = ActiveInHierarchy();
    // World values are taken before relinking, since they depend on the old parent. The matrix is
    // a copy because the cached one will be overwritten.
    const Mat4 world = LocalToWorld();
    const Quat worldRot = WorldRotation();
    const Vec3 worldScale = LossyScale();

    auto& from = _parent ? _parent->_children : _scene->_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const std::unique_ptr<Node>& n) { return n.get() == this; });
    // Ownership is held here while the old entry is erased; otherwise the erase would destroy the
    // node.
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    _parent = parent;
    (parent ? parent->_children : _scene->_roots).push_back(std::move(self));

    if (worldPositionStays) {
        if (parent) {
            const Mat4 inv = parent->LocalToWorld().Inverse();
            _position = inv.TransformPoint(world.Translation());
            _rotation = (parent->WorldRotation().Inverse() * worldRot).Normalized();
            const Vec3 ps = parent->LossyScale();
            // Divides out the parent's scale per axis: world scale 3 under a parent of 2 gives
            // 1.5. A zero parent axis keeps the world value to avoid a division by zero.
            _scale = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                      ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
        } else {
            _position = world.Translation();
            _rotation = worldRot;
            _scale = worldScale;
        }
    }
    // Needed even if the local values stay the same, because the cached matrices of the subtree
    // were built on the old parent.
    InvalidateWorld();
    MarkDirty(DIRTY_PARENT | DIRTY_TRANSFORM);
    OnActiveChanged(wasActive);
}

void Node::Destroy() {
    auto& from = _parent ? _parent->_children : _scene->_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const std::unique_ptr<Node>& n) { return n.get() == this; });
    if (it == from.end()) return;
    // Unlinked first and destroyed second, so the owning list is not being changed while
    // destructors run. After the reset this object is gone and no member may be touched.
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    self.reset();
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->_parent) {
        if (!n->_activeSelf) return false;
    }
    return true;
}

void Node::SetActive(bool active) {
    if (active == _activeSelf) return;
    const bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    // Marks only this node, although the effective state of its descendants may change as well.
    MarkDirty(DIRTY_ACTIVE);
    OnActiveChanged(wasActive);
}

void Node::OnActiveChanged(bool wasActive) {
    // Acts only on a change from inactive to active. Enabling a node under an inactive parent does
    // nothing yet; the walk from that parent reaches it later.
    if (wasActive || !ActiveInHierarchy()) return;
    // Cameras that come into view count as the most recent for the rig's tie rule.
    std::function<void(Node&)> restamp = [&](Node& n) {
        if (!n._activeSelf) return;
        if (n._virtualCamera) n._virtualCamera->Restamp();
        for (auto& c : n._children) restamp(*c);
    };
    restamp(*this);
}

void Node::SetLocalPosition(Vec3 p) {
    if (p == _position) return;
    _position = p;
    InvalidateWorld();
    MarkDirty(DIRTY_TRANSFORM);
}

void Node::SetLocalRotation(Quat q) {
    if (q == _rotation) return;
    _rotation = q;
    InvalidateWorld();
    MarkDirty(DIRTY_TRANSFORM);
}

void Node::SetLocalScale(Vec3 s) {
    if (s == _scale) return;
    _scale = s;
    InvalidateWorld();
    MarkDirty(DIRTY_TRANSFORM);
}

// Recomputes on demand, cleaning the ancestors first, so a clean node has clean ancestors. The
// reference is to the cached matrix, whose contents change on a later read after a move.
const Mat4& Node::LocalToWorld() const {
    if (_worldDirty) {
        const Mat4 local = Mat4::TRS(_position, _rotation, _scale);
        _world = _parent ? _parent->LocalToWorld() * local : local;
        _worldDirty = false;
    }
    return _world;
}

void Node::SetWorldPosition(Vec3 p) {
    SetLocalPosition(_parent ? _parent->LocalToWorld().Inverse().TransformPoint(p) : p);
}

Quat Node::WorldRotation() const {
    Quat q = _rotation;
    // Parents multiply on the left: a yaw of 30 under a parent yaw of 90 gives 120. Using the
    // quaternions rather than the matrix keeps scale out of the result.
    for (const Node* n = _parent; n; n = n->_parent) q = n->_rotation * q;
    return q;
}

void Node::SetWorldRotation(Quat q) {
    SetLocalRotation(_parent ? (_parent->WorldRotation().Inverse() * q).Normalized() : q);
}

Vec3 Node::LossyScale() const {
    const Mat4& m = LocalToWorld();
    Vec3 s{m.Column(0).Length(), m.Column(1).Length(), m.Column(2).Length()};
    // Keep mirrored axes mirrored.
    Vec3 local = _scale;
    // Column lengths lose the sign, so it is taken from the product of the local scales: 3 under a
    // parent of -2 has length 6 and yields -6.
    for (const Node* n = _parent; n; n = n->_parent) local = Vec3::Scale(local, n->_scale);
    return {std::copysign(s.x, local.x), std::copysign(s.y, local.y), std::copysign(s.z, local.z)};
}

void Node::SetLayer(int layer) { _layer = std::clamp(layer, 0, 31); }

void Node::InvalidateWorld() {
    if (_worldDirty) {
        // Children may still hold clean matrices computed from an older parent matrix only when
        // this node was clean; a dirty node's children are dirty too.
        bool anyClean = false;
        for (auto& c : _children) anyClean = anyClean || !c->_worldDirty;
        if (!anyClean) return;
    }
    // Nothing is computed here, so several setters in a row cost one recomputation at the next
    // read.
    _worldDirty = true;
    for (auto& c : _children) c->InvalidateWorld();
}

void Node::MarkDirty(uint32_t bits) {
    // The scene is told only on the first bit, before that bit is stored; later bits simply join
    // it.
    if (_dirty == 0) _scene->NoteDirty(*this);
    _dirty |= bits;
}

MeshRenderer& Node::AddMeshRenderer(std::shared_ptr<const Mesh> mesh, Material* material) {
    // A node has one slot per kind of part, so adding again destroys the earlier part and leaves
    // references to it dangling.
    _mesh = std::make_unique<MeshRenderer>(*this, std::move(mesh), material);
    MarkDirty(DIRTY_MESH);
    return *_mesh;
}

SpriteRenderer& Node::AddSpriteRenderer() {
    _sprite = std::make_unique<SpriteRenderer>(*this);
    MarkDirty(DIRTY_SPRITE);
    return *_sprite;
}

TextLabel& Node::AddTextLabel() {
    _text = std::make_unique<TextLabel>(*this);
    MarkDirty(DIRTY_TEXT);
    return *_text;
}

Collider& Node::AddBoxCollider(Vec3 size, Vec3 center) {
    _collider = std::make_unique<Collider>(*this);
    _collider->Shape = ColliderShape::Box;
    _collider->Size = size;
    _collider->Center = center;
    return *_collider;
}

Collider& Node::AddSphereCollider(float radius, Vec3 center) {
    // Boxes and spheres share the one collider slot, so this replaces a box too. Adding a collider
    // sets no dirty bit.
    _collider = std::make_unique<Collider>(*this);
    _collider->Shape = ColliderShape::Sphere;
    _collider->Radius = radius;
    _collider->Center = center;
    return *_collider;
}

Camera& Node::AddCamera() {
    _camera = std::make_unique<Camera>(*this);
    MarkDirty(DIRTY_CAMERA);
    return *_camera;
}

Light& Node::AddLight() {
    // Replacing a light must not count twice, since the node's destructor subtracts just one.
    if (!_light) ++_scene->_lightCount;
    _light = std::make_unique<Light>(*this);
    MarkDirty(DIRTY_LIGHT);
    _scene->_pending.SceneSettings = true;
    return *_light;
}

VirtualCamera& Node::AddVirtualCamera(int priority) {
    // Destroying the old camera first takes it off the scene's list before the new one is added.
    _virtualCamera.reset();
    _virtualCamera = std::make_unique<VirtualCamera>(*this);
    _virtualCamera->SetPriority(priority);
    return *_virtualCamera;
}

}  // namespace platform::scene3d
