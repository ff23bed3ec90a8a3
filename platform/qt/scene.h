#pragma once
// Scenes of plain C++ objects with components.
//
// A SceneObject holds components (derived from Component) and child objects. Components get
// Awake when their object first becomes active (for a scene being loaded: after the whole scene
// is built, in creation order), OnEnable/OnDisable as they become active and inactive, Start
// before their first Update, Update once per frame while active, and OnDestroy when they go.
// Scenes are registered by name with a builder and loaded by name: loading destroys every object
// except those marked DontDestroyOnLoad, builds the new scene and wakes it. The manager runs on
// the frame loop current when it is made.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/event.h"

namespace platform::scene {

class SceneObject;
class Scene;
class SceneManager;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *_object; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class SceneManager;
    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;
    bool _started = false;
    bool _destroyed = false;
};

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& Name() const { return _name; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) out.push_back(t);
        }
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    void SetActive(bool active);
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;

    SceneObject& CreateChild(std::string name, bool active = true);
    SceneObject* Parent() const { return _parent; }
    std::vector<SceneObject*> Children() const;
    // Depth-first, this object first.
    void ForEach(const std::function<void(SceneObject&)>& fn);

    // Destroyed at the end of the current frame, load or instantiation (at once otherwise).
    void Destroy();
    bool IsDestroyed() const { return _destroyRequested; }
    void DontDestroyOnLoad();
    bool SurvivesLoad() const { return _survives; }
    SceneManager& Manager() const { return *_manager; }

private:
    friend class Scene;
    friend class SceneManager;
    SceneObject(SceneManager& manager, std::string name, SceneObject* parent, bool active);
    void Attach(std::unique_ptr<Component> c);
    void Wake();
    void EnableComponents();
    void DisableComponents();
    void DestroyComponents();

    SceneManager* _manager;
    std::string _name;
    SceneObject* _parent;
    bool _activeSelf;
    bool _survives = false;
    bool _destroyRequested = false;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<SceneObject>> _children;
};

class Scene {
public:
    explicit Scene(SceneManager& manager, std::string name) : _manager(manager), _name(std::move(name)) {}
    const std::string& Name() const { return _name; }
    SceneObject& CreateObject(std::string name, bool active = true);
    std::vector<SceneObject*> RootObjects() const;
    SceneObject* Find(const std::string& name) const;

private:
    friend class SceneManager;
    friend class SceneObject;
    SceneManager& _manager;
    std::string _name;
    std::vector<std::unique_ptr<SceneObject>> _roots;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // The manager the app runs (null in tests that make none); a thin accessor.
    static SceneManager* Current();

    void Register(std::string name, Builder builder);
    // Object templates: a named recipe that fills a new object with components and children.
    using Template = std::function<void(SceneObject&)>;
    void RegisterTemplate(std::string name, Template recipe);
    // A new object from the template, in the active scene or under parent; its components wake
    // together once the recipe has run (when the object is active). Throws for an unknown name.
    SceneObject& Instantiate(const std::string& templateName, SceneObject* parent = nullptr, std::string name = {});
    bool IsRegistered(const std::string& name) const { return _builders.count(name) != 0; }
    // Loads at the start of the next frame.
    void LoadScene(const std::string& name);
    // Loads now (start-up and tests).
    void LoadSceneNow(const std::string& name);
    void ReloadActiveScene();
    Scene* ActiveScene() const { return _active.get(); }
    std::string ActiveSceneName() const { return _active ? _active->Name() : std::string(); }

    // Components of type T on active objects (or all), the active scene's first, then survivors.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObject([&](SceneObject& o) {
            if (!includeInactive && !o.ActiveInHierarchy()) return;
            for (auto* c : o.GetComponents<T>()) out.push_back(c);
        });
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    // One frame: a pending load, Start of new components, Update, then the destroys asked for.
    void Tick();
    bool NeedsFrame() const;

    platform::Event<const std::string&> SceneLoaded;

private:
    friend class SceneObject;
    friend class Scene;
    void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
    void Load(const std::string& name);
    void Flush();
    void DestroyNow(SceneObject& object);

    std::unordered_map<std::string, Builder> _builders;
    std::unordered_map<std::string, Template> _templates;
    std::unique_ptr<Scene> _active;
    std::vector<std::unique_ptr<SceneObject>> _survivors;
    std::string _pendingLoad;
    // Above zero while a frame, a load or an instantiation runs: destroys wait for its end.
    int _busy = 0;
    struct Busy {
        explicit Busy(SceneManager& m) : M(m) { ++M._busy; }
        ~Busy();
        SceneManager& M;
    };
    bool _building = false;
    std::vector<SceneObject*> _pendingDestroy;
    std::function<void()> _frameSubscription;
    SceneManager* _previous = nullptr;
};

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& c : _children) {
        if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

}  // namespace platform::scene
