#pragma once
// Scene objects of one type kept for reuse. The pool starts with the objects that already sit
// under its container, lends them out, takes them back, and makes further copies of an object
// template only when none is free, up to its capacity. Free objects are inactive.
//
// The pool reaches its objects through a policy of the scene layer they live in: the components
// of the component scene (the default), the nodes of the 3D scene, or objects that wrap a 3D node.
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/views/node_copy.h"
#include "platform/core/log.h"
#include "platform/qt/scene.h"
#include "platform/scene3d/scene.h"

namespace Geometry {

// The error every operation but Dispose raises on a disposed pool.
class ObjectDisposedError : public std::logic_error {
public:
    explicit ObjectDisposedError(const std::string& objectName)
        : std::logic_error("Cannot access a disposed object: " + objectName), ObjectName(objectName) {}
    std::string ObjectName;
};

// Components of the component scene: the template is the scene manager's object template.
template <class T>
struct SceneComponents {
    using Container = platform::scene::SceneObject;
    using Template = std::string;

    static bool IsAbsent(const Template& templ) { return templ.empty(); }
    std::vector<T*> Prefill(Container& container, const Template&) {
        std::vector<T*> found;
        for (auto* child : container.Children()) {
            if (auto* component = child->template GetComponent<T>()) found.push_back(component);
        }
        return found;
    }
    static bool IsActive(T* component) { return component->Object().ActiveInHierarchy(); }
    static void Activate(T* component) { component->Object().SetActive(true); }
    // Objects never leave the container in this scene layer, so preparing is deactivating.
    static void Prepare(T* component, Container&) { component->Object().SetActive(false); }
    T* Create(const Template& templ, Container& container) {
        auto& object = container.Manager().Instantiate(templ, &container);
        T* component = object.template GetComponent<T>();
        if (!component) {
            object.Destroy();
            throw std::logic_error("Object template " + templ + " makes no such component");
        }
        return component;
    }
    static void Destroy(T* component) { component->Object().Destroy(); }
};

// Nodes of the 3D scene: every child of the container but the template itself; a copy is made
// with CopyNode. OnJoin runs once for every node that joins the pool. A lent node counts as lent
// by its own activation: a holder switched off above the container (the spacing fields outside
// the setup) must not keep lent nodes from coming back.
struct SceneNodes {
    using Container = platform::scene3d::Node;
    using Template = platform::scene3d::Node*;

    std::function<void(platform::scene3d::Node&)> OnJoin;

    static bool IsAbsent(const Template& templ) { return templ == nullptr; }
    std::vector<platform::scene3d::Node*> Prefill(Container& container, const Template& templ) {
        std::vector<platform::scene3d::Node*> found;
        for (const auto& child : container.Children()) {
            if (child.get() == templ) continue;
            Join(*child);
            found.push_back(child.get());
        }
        return found;
    }
    static bool IsActive(platform::scene3d::Node* node) { return node->ActiveSelf(); }
    static void Activate(platform::scene3d::Node* node) { node->SetActive(true); }
    static void Prepare(platform::scene3d::Node* node, Container& container) {
        node->SetActive(false);
        if (node->Parent() != &container) node->SetParent(&container, false);
    }
    platform::scene3d::Node* Create(const Template& templ, Container& container) {
        platform::scene3d::Node& copy = CopyNode(*templ, container);
        Join(copy);
        return &copy;
    }
    static void Destroy(platform::scene3d::Node* node) { node->Destroy(); }

private:
    void Join(platform::scene3d::Node& node) {
        if (OnJoin) OnJoin(node);
    }
};

// Objects that take over a node of the 3D scene (constructed from it, reached by GetNode()); the
// policy owns them, one per pooled node.
template <class W>
struct WrappedSceneNodes {
    using Container = platform::scene3d::Node;
    using Template = platform::scene3d::Node*;

    static bool IsAbsent(const Template& templ) { return templ == nullptr; }
    std::vector<W*> Prefill(Container& container, const Template& templ) {
        std::vector<W*> found;
        for (auto* node : _nodes.Prefill(container, templ)) found.push_back(&Wrap(*node));
        return found;
    }
    static bool IsActive(W* object) { return SceneNodes::IsActive(&object->GetNode()); }
    static void Activate(W* object) { object->GetNode().SetActive(true); }
    static void Prepare(W* object, Container& container) { SceneNodes::Prepare(&object->GetNode(), container); }
    W* Create(const Template& templ, Container& container) { return &Wrap(*_nodes.Create(templ, container)); }
    void Destroy(W* object) {
        platform::scene3d::Node* node = &object->GetNode();
        _wrapped.erase(node);
        node->Destroy();
    }
    // The object of a pooled node, or null.
    W* Find(const platform::scene3d::Node* node) const {
        auto it = _wrapped.find(node);
        return it == _wrapped.end() ? nullptr : it->second.get();
    }

private:
    W& Wrap(platform::scene3d::Node& node) {
        auto& slot = _wrapped[&node];
        slot = std::make_unique<W>(node);
        return *slot;
    }
    SceneNodes _nodes;
    std::unordered_map<const platform::scene3d::Node*, std::unique_ptr<W>> _wrapped;
};

template <class T, class Objects = SceneComponents<T>>
class PrefilledObjectPool {
public:
    static constexpr const char* LOG_CATEGORY = "geometry.pool";
    using Container = typename Objects::Container;
    using Template = typename Objects::Template;

    // An absent template or container raises std::invalid_argument naming the parameter.
    PrefilledObjectPool(Template templ, Container* container, int maxCapacity, std::string typeName = typeid(T).name(),
                        Objects objects = {})
        : _template(std::move(templ)), _container(container), _maxCapacity(maxCapacity), _typeName(std::move(typeName)),
          _objects(std::move(objects)) {
        if (Objects::IsAbsent(_template)) throw std::invalid_argument("template");
        if (!_container) throw std::invalid_argument("container");
        for (T* component : _objects.Prefill(*_container, _template)) {
            Objects::Prepare(component, *_container);
            _availableObjects.push_back(component);
            _allPoolObjects.insert(component);
        }
    }
    ~PrefilledObjectPool() = default;
    PrefilledObjectPool(const PrefilledObjectPool&) = delete;
    PrefilledObjectPool& operator=(const PrefilledObjectPool&) = delete;

    int AvailableCount() const { return static_cast<int>(_availableObjects.size()); }
    int TotalCount() const { return static_cast<int>(_allPoolObjects.size()); }
    bool HasAvailable() const { return !_availableObjects.empty(); }
    int MaxCapacity() const { return _maxCapacity; }
    std::string ObjectName() const { return "PrefilledObjectPool<" + _typeName + ">"; }
    const Objects& PoolObjects() const { return _objects; }

    // The oldest free object, else a new copy; null (with a warning) at capacity.
    T* Get() {
        ThrowIfDisposed();
        T* component = nullptr;
        if (!_availableObjects.empty()) {
            component = _availableObjects.front();
            _availableObjects.pop_front();
        } else {
            component = Create();
        }
        if (component) Objects::Activate(component);
        return component;
    }

    // False, with nothing done, for null, a stranger or an object that is already free.
    bool Return(T* component) {
        ThrowIfDisposed();
        if (!component || !_allPoolObjects.count(component) || !Objects::IsActive(component)) return false;
        Objects::Prepare(component, *_container);
        _availableObjects.push_back(component);
        return true;
    }

    void ReturnAllActiveObjects() {
        ThrowIfDisposed();
        for (auto* component : _allPoolObjects) {
            if (!Objects::IsActive(component)) continue;
            Objects::Prepare(component, *_container);
            _availableObjects.push_back(component);
        }
    }

    void PrewarmPool(int count) {
        ThrowIfDisposed();
        const int toCreate = std::min(count, _maxCapacity - TotalCount());
        for (int i = 0; i < toCreate; ++i) {
            if (auto* component = Create()) {
                Objects::Prepare(component, *_container);
                _availableObjects.push_back(component);
            }
        }
    }

    void Clear() {
        ThrowIfDisposed();
        _availableObjects.clear();
        for (auto* component : _allPoolObjects) _objects.Destroy(component);
        _allPoolObjects.clear();
    }

    void Dispose() {
        if (_isDisposed) return;
        Clear();
        _isDisposed = true;
    }
    bool IsDisposed() const { return _isDisposed; }

private:
    void ThrowIfDisposed() const {
        if (_isDisposed) throw ObjectDisposedError(ObjectName());
    }

    T* Create() {
        if (TotalCount() >= _maxCapacity) {
            platform::Log::Warning(LOG_CATEGORY, ObjectName() + " reached max capacity (" +
                                                     std::to_string(_maxCapacity) + ").");
            return nullptr;
        }
        T* component = _objects.Create(_template, *_container);
        _allPoolObjects.insert(component);
        return component;
    }

    Template _template;
    Container* _container;
    std::deque<T*> _availableObjects;
    std::unordered_set<T*> _allPoolObjects;
    int _maxCapacity;
    std::string _typeName;
    Objects _objects;
    bool _isDisposed = false;
};

}  // namespace Geometry
