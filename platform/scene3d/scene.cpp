/*
 * Keeps a tree of owned nodes, a pool of materials and the scene settings, and gathers what
 * changed for a mirror to fetch. Changes go into _pending first and then through Signal, which
 * raises one event and stays quiet until TakeChanges empties the lists and re-arms it. Ray casts
 * walk the same tree from the roots; the screen variants first turn a point into a ray through the
 * main camera and the viewport, and give none without a camera.
 */
#include "platform/scene3d/scene.h"

#include <algorithm>
#include <stdexcept>

namespace platform::scene3d {

Scene::Scene() = default;

Scene::~Scene() {
    // Makes the Note methods return at once while nodes are torn down. _roots is declared first
    // and would otherwise be destroyed last, after the materials and pending lists; clearing it
    // here lets the nodes go while those still exist.
    _destroying = true;
    _roots.clear();
}

Node& Scene::CreateNode(std::string name, bool active) {
    _roots.push_back(std::unique_ptr<Node>(new Node(*this, std::move(name), nullptr, active)));
    return *_roots.back();
}

Node* Scene::Find(const std::string& name) const {
    for (auto& r : _roots) {
        // Roots are tried in creation order, so with duplicate names an earlier root and its
        // subtree win.
        if (r->Name() == name) return r.get();
        if (Node* n = r->Find(name)) return n;
    }
    return nullptr;
}

void Scene::ForEach(const std::function<void(Node&)>& fn) const {
    std::function<void(Node&)> walk = [&](Node& n) {
        fn(n);
        for (auto& c : n.Children()) walk(*c);
    };
    // The loop runs over the live vector, so fn must not create root nodes.
    for (auto& r : _roots) walk(*r);
}

Material& Scene::CreateMaterial(std::string name, Color baseColor) {
    _materials.push_back(std::unique_ptr<Material>(new Material(*this, std::move(name), _nextId++)));
    Material& m = *_materials.back();
    m.SetBaseColor(baseColor);
    // Noted explicitly so that a new material is reported whatever setting its colour did;
    // NoteDirty drops duplicates.
    NoteDirty(m);
    return m;
}

Material& Scene::CopyMaterial(const Material& source, std::string name) {
    Material& m = CreateMaterial(name.empty() ? source.Name() + " (copy)" : std::move(name), source.BaseColor());
    // Direct field writes queue nothing themselves; CreateMaterial has already queued the copy.
    m._floats = source._floats;
    m._colors = source._colors;
    m._lit = source._lit;
    m._doubleSided = source._doubleSided;
    return m;
}

int Scene::NameToLayer(const std::string& name) {
    for (size_t i = 0; i < _layers.size(); ++i) {
        if (_layers[i] == name) return static_cast<int>(i);
    }
    // A layer is one bit of a 32-bit mask, so indexes end at 31.
    if (_layers.size() >= 32) throw std::length_error("no free layer for " + name);
    _layers.push_back(name);
    return static_cast<int>(_layers.size() - 1);
}

uint32_t Scene::LayerMask(std::initializer_list<std::string> names) {
    uint32_t mask = 0;
    // Unknown names are registered on the way: "Default" plus a first new name gives 1 | 2 = 3. An
    // empty list gives 0, which hits nothing.
    for (auto& n : names) mask |= 1u << NameToLayer(n);
    return mask;
}

void Scene::SetSortingLayers(std::vector<std::string> names) {
    _sortingLayers = std::move(names);
    _pending.SceneSettings = true;
    Signal();
}

int Scene::SortingLayerIndex(const std::string& name) const {
    for (size_t i = 0; i < _sortingLayers.size(); ++i) {
        if (_sortingLayers[i] == name) return static_cast<int>(i);
    }
    return 0;
}

std::vector<RaycastHit> Scene::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask) const {
    std::vector<RaycastHit> hits;
    // With a unit direction, t is a length that compares directly with maxDistance; a zero
    // direction hits nothing.
    const Ray r{ray.Origin, ray.Direction.Normalized()};
    if (r.Direction.SquaredLength() == 0) return hits;
    std::function<void(Node&)> walk = [&](Node& n) {
        // An inactive node hides its whole subtree from the ray.
        if (!n.ActiveSelf()) return;
        if (Collider* c = n.GetCollider(); c && c->Enabled() && (layerMask & (1u << n.Layer()))) {
            const float t = c->Intersect(r);
            if (t >= 0 && t <= maxDistance) hits.push_back({&n, c, r.At(t), t});
        }
        for (auto& ch : n.Children()) walk(*ch);
    };
    for (auto& root : _roots) walk(*root);
    // Equal distances keep walk order: hits at 5, 2, 5 become 2, 5, 5 with the first-walked 5
    // ahead.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.Distance < b.Distance; });
    return hits;
}

std::optional<RaycastHit> Scene::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask) const {
    auto hits = RaycastAll(ray, maxDistance, layerMask);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::optional<Ray> Scene::ScreenPointToRay(Vec2 point) const {
    if (!_mainCamera) return std::nullopt;
    return _mainCamera->ScreenPointToRay(point, _viewport);
}

std::optional<RaycastHit> Scene::RaycastFromScreen(Vec2 point, float maxDistance, uint32_t layerMask) const {
    auto ray = ScreenPointToRay(point);
    if (!ray) return std::nullopt;
    return Raycast(*ray, maxDistance, layerMask);
}

void Scene::SetMainCamera(Camera* camera) {
    if (camera == _mainCamera) return;
    _mainCamera = camera;
    _pending.SceneSettings = true;
    Signal();
}

void Scene::SetViewportSize(Vec2 size) {
    if (size == _viewport) return;
    _viewport = size;
}

void Scene::SetClearColor(Color c) {
    if (c == _clearColor) return;
    _clearColor = c;
    _pending.SceneSettings = true;
    Signal();
}

bool Scene::HasChanges() const { return !_pending.Empty(); }

void Scene::TakeChanges(Changes& out) {
    out.Nodes.clear();
    out.Destroyed.clear();
    out.Materials.clear();
    std::swap(out.Nodes, _pending.Nodes);
    std::swap(out.Destroyed, _pending.Destroyed);
    std::swap(out.Materials, _pending.Materials);
    out.SceneSettings = _pending.SceneSettings;
    _pending.SceneSettings = false;
    for (auto& c : out.Nodes) {
        // The mask is read only now, so it holds the marks gathered since the node was queued. A
        // node queued twice would get 0 in its second entry.
        c.Mask = c.Target->_dirty;
        c.Target->_dirty = 0;
    }
    for (Material* m : out.Materials) m->ClearDirty();
    _signalled = false;
}

void Scene::NoteDirty(Node& node) {
    if (_destroying) return;
    _pending.Nodes.push_back({&node, 0});
    Signal();
}

void Scene::NoteDirty(Material& m) {
    if (_destroying) return;
    if (std::find(_pending.Materials.begin(), _pending.Materials.end(), &m) == _pending.Materials.end()) {
        _pending.Materials.push_back(&m);
    }
    Signal();
}

void Scene::NoteDestroyed(Node& node) {
    if (_destroying) return;
    if (node._dirty != 0) {
        // Removes the queued pointer before it dangles; only the id is passed on.
        std::erase_if(_pending.Nodes, [&node](const NodeChange& c) { return c.Target == &node; });
    }
    _pending.Destroyed.push_back(node.Id());
    Signal();
}

void Scene::Signal() {
    if (_signalled) return;
    // Set before the event, so a change made inside a handler does not raise it again, and a
    // handler may call TakeChanges.
    _signalled = true;
    _changesPending.Invoke();
}

}  // namespace platform::scene3d
