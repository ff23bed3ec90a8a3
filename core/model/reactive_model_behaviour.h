#pragma once
// Base of the singleton model components of a scene. Each model owns a lifetime that ends when the
// component is destroyed, which disposes every reaction and computed value bound to it.
//
// The scene layer that owns the component plugs in how its scene object is destroyed; until then
// (and in tests) Destroy() only ends the component. A destroyed component counts as absent in its
// class's ModelInstance, so after a scene reload the new component takes over.
#include <functional>
#include <memory>
#include <vector>

#include "core/model/model_mode.h"
#include "platform/core/reactive.h"

namespace Libraries {

class ReactiveModelBehaviour {
public:
    ReactiveModelBehaviour() = default;
    virtual ~ReactiveModelBehaviour();
    ReactiveModelBehaviour(const ReactiveModelBehaviour&) = delete;
    ReactiveModelBehaviour& operator=(const ReactiveModelBehaviour&) = delete;

    virtual void Initialize() = 0;
    // A new alignment job; the returned flag is not used by the callers.
    virtual bool ClearAndReload() { return false; }
    virtual void SetModelMode(ModelMode mode) {}

    platform::Lifetime& Lifetime() { return *_lifetime; }

    // Ends the component: its lifetime is disposed and its scene object is asked to go.
    void Destroy();
    bool IsDestroyed() const { return _alive == nullptr; }
    void SetDestroyHandler(std::function<void()> destroySceneObject) { _destroySceneObject = std::move(destroySceneObject); }

    // Expires when the component is destroyed.
    std::weak_ptr<const void> AliveToken() const { return _alive; }

protected:
    // The singleton guard: false (after destroying this component) when another live component
    // already is the instance.
    template <class Instance>
    bool GuardSingleton(const Instance& instance) {
        auto* current = instance.Get();
        if (current != nullptr && static_cast<const ReactiveModelBehaviour*>(current) != this) {
            Destroy();
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<platform::Lifetime> _lifetime = std::make_unique<platform::Lifetime>();
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
    std::function<void()> _destroySceneObject;
};

// The static `Instance` of a model class: the one live component, or null once it is destroyed.
template <class T>
class ModelInstance {
public:
    T* Get() const { return _token.expired() ? nullptr : _model; }
    void Set(T* model) {
        _model = model;
        _token = model ? model->AliveToken() : std::weak_ptr<const void>();
    }
    void Clear() { Set(nullptr); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T* _model = nullptr;
    std::weak_ptr<const void> _token;
};

// A plain-object model with a lifetime (not a scene component).
class ReactiveModel {
public:
    ReactiveModel() : _lifetimeController(std::make_unique<platform::LifetimeController>()) {}
    virtual ~ReactiveModel() = default;
    ReactiveModel(const ReactiveModel&) = delete;
    ReactiveModel& operator=(const ReactiveModel&) = delete;

    virtual platform::Lifetime& Lifetime() { return _lifetimeController->GetLifetime(); }
    virtual bool ClearAndReload() { return false; }
    virtual void SetModelMode(ModelMode mode) {}

private:
    std::unique_ptr<platform::LifetimeController> _lifetimeController;
};

// The home screen's mode switch: every model gets the mode, and on Normal each reloadable model
// reloads right after its own SetModelMode, model by model.
void SwitchModelMode(const std::vector<ReactiveModelBehaviour*>& models, ModelMode mode);

}  // namespace Libraries
