#pragma once
// Scene components of one type kept for reuse. The pool starts with the objects that already sit
// under its container, lends them out, takes them back, and makes further copies of an object
// template only when none is free, up to its capacity. Free objects are inactive.
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/qt/scene.h"

namespace Geometry {

// The error every operation but Dispose raises on a disposed pool.
class ObjectDisposedError : public std::logic_error {
public:
    explicit ObjectDisposedError(const std::string& objectName)
        : std::logic_error("Cannot access a disposed object: " + objectName), ObjectName(objectName) {}
    std::string ObjectName;
};

template <class T>
class PrefilledObjectPool {
public:
    static constexpr const char* LOG_CATEGORY = "geometry.pool";

    // templateName: the scene manager's object template that makes one more T. An empty name or a
    // missing container raises std::invalid_argument naming the parameter.
    PrefilledObjectPool(std::string templateName, platform::scene::SceneObject* container, int maxCapacity,
                        std::string typeName = typeid(T).name())
        : _template(std::move(templateName)), _container(container), _maxCapacity(maxCapacity),
          _typeName(std::move(typeName)) {
        if (_template.empty()) throw std::invalid_argument("template");
        if (!_container) throw std::invalid_argument("container");
        for (auto* child : _container->Children()) {
            if (auto* component = child->GetComponent<T>()) {
                Prepare(component);
                _availableObjects.push_back(component);
                _allPoolObjects.insert(component);
            }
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
        if (component) component->Object().SetActive(true);
        return component;
    }

    // False, with nothing done, for null, a stranger or an object that is already free.
    bool Return(T* component) {
        ThrowIfDisposed();
        if (!component || !_allPoolObjects.count(component) || !component->Object().ActiveInHierarchy()) return false;
        Prepare(component);
        _availableObjects.push_back(component);
        return true;
    }

    void ReturnAllActiveObjects() {
        ThrowIfDisposed();
        for (auto* component : _allPoolObjects) {
            if (!component->Object().ActiveInHierarchy()) continue;
            Prepare(component);
            _availableObjects.push_back(component);
        }
    }

    void PrewarmPool(int count) {
        ThrowIfDisposed();
        const int toCreate = std::min(count, _maxCapacity - TotalCount());
        for (int i = 0; i < toCreate; ++i) {
            if (auto* component = Create()) {
                Prepare(component);
                _availableObjects.push_back(component);
            }
        }
    }

    void Clear() {
        ThrowIfDisposed();
        _availableObjects.clear();
        for (auto* component : _allPoolObjects) component->Object().Destroy();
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
    // Objects never leave the container in this scene layer, so preparing is deactivating.
    static void Prepare(T* component) { component->Object().SetActive(false); }

    T* Create() {
        if (TotalCount() >= _maxCapacity) {
            platform::Log::Warning(LOG_CATEGORY, ObjectName() + " reached max capacity (" +
                                                     std::to_string(_maxCapacity) + ").");
            return nullptr;
        }
        auto& object = _container->Manager().Instantiate(_template, _container);
        T* component = object.template GetComponent<T>();
        if (!component) {
            object.Destroy();
            throw std::logic_error("Object template " + _template + " makes no " + _typeName);
        }
        _allPoolObjects.insert(component);
        return component;
    }

    std::string _template;
    platform::scene::SceneObject* _container;
    std::deque<T*> _availableObjects;
    std::unordered_set<T*> _allPoolObjects;
    int _maxCapacity;
    std::string _typeName;
    bool _isDisposed = false;
};

}  // namespace Geometry
