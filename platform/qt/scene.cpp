/*
 * Runs a tree of scene objects and drives their components from the frame loop: Awake and OnEnable
 * when an object becomes live, Start and then Update from Tick, OnDisable and OnDestroy at the
 * end. The manager owns the active scene and the survivors, the roots that outlast a load. Hooks
 * may create or destroy objects while the tree is being walked, so a Busy count delays destruction
 * until the outermost operation ends, and the _building flag holds back waking until a scene or
 * template is complete.
 */
#include "platform/qt/scene.h"

#include <stdexcept>

#include "platform/core/frame_loop.h"
#include "platform/core/log.h"

namespace platform::scene {

namespace {
// Managers form a chain: each remembers the one it replaced here and puts it back when it ends.
SceneManager*& CurrentManager() {
    static SceneManager* current = nullptr;
    return current;
}
}  // namespace

// ---- Component ----

void Component::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Before Awake or on an inactive object only the flag changes; Wake or EnableComponents acts
    // on it later. _enabledCalled records which hook ran last, so OnEnable and OnDisable
    // alternate.
    if (!_object || !_awoken || _destroyed || !_object->ActiveInHierarchy()) return;
    if (enabled && !_enabledCalled) {
        // Set before the hook runs, so an OnEnable that disables its own component still gets the
        // matching OnDisable.
        _enabledCalled = true;
        OnEnable();
    } else if (!enabled && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const { return _enabled && !_destroyed && _object && _object->ActiveInHierarchy(); }

// ---- SceneObject ----

SceneObject::SceneObject(SceneManager& manager, std::string name, SceneObject* parent, bool active)
    : _manager(&manager), _name(std::move(name)), _parent(parent), _activeSelf(active) {}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (!o->_activeSelf) return false;
    }
    return !_destroyRequested;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    // The owner must be known before Wake, because an Awake such as ModelComponent's already asks
    // for its object.
    c->_object = this;
    _components.push_back(std::move(c));
    // At run time an active object wakes a new component at once; a scene being built wakes
    // everything after the build.
    if (!_manager->_building && ActiveInHierarchy()) Wake();
}

// Each component gets Awake and at once its OnEnable before the next one's turn, and parents come
// before children. Calling it again is harmless to components already awake. The loops go by index
// because a hook may add components or children, which can move the vector's storage.
void SceneObject::Wake() {
    if (!ActiveInHierarchy()) return;
    // Components added by an Awake are woken by their own Attach.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_awoken || c->_destroyed) continue;
        c->_awoken = true;
        // Start is left to Tick, so the loop has to run a frame.
        if (auto* loop = FrameLoop::TryCurrent()) loop->Wake();
        c->Awake();
        // Awake may have disabled the component, switched it on already or deactivated the object,
        // so everything is checked again.
        if (c->_enabled && !c->_enabledCalled && !c->_destroyed && ActiveInHierarchy()) {
            c->_enabledCalled = true;
            c->OnEnable();
        }
    }
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->Wake();
}

void SceneObject::EnableComponents() {
    if (!ActiveInHierarchy()) return;
    // An object created inactive has never been woken, and this makes up for it. The loop below
    // then serves components that were awake before and had been disabled.
    Wake();
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_awoken && c->_enabled && !c->_enabledCalled && !c->_destroyed) {
            c->_enabledCalled = true;
            c->OnEnable();
        }
    }
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->EnableComponents();
}

// Children go first, the reverse of waking. Only _enabledCalled is asked, not the active state,
// because SetActive has already cleared that state when it calls this.
void SceneObject::DisableComponents() {
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->DisableComponents();
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_enabledCalled) {
            c->_enabledCalled = false;
            c->OnDisable();
        }
    }
}

// Ends the components but frees nothing; the caller removes the objects afterwards. The _destroyed
// mark keeps a second pass from repeating OnDestroy. A component that never woke gets no
// OnDestroy, and for that case ModelComponent ends its model in its destructor.
void SceneObject::DestroyComponents() {
    for (auto& child : _children) child->DestroyComponents();
    DisableComponents();
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_destroyed) continue;
        c->_destroyed = true;
        // Only components that woke up hear about their end.
        if (c->_awoken) c->OnDestroy();
    }
}

void SceneObject::SetActive(bool active) {
    if (active == _activeSelf) return;
    // Hooks run only if the effective state changes. Activating a child under an inactive parent
    // just stores the flag; when the parent is activated, EnableComponents reaches the child.
    const bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    const bool isActive = ActiveInHierarchy();
    if (!wasActive && isActive) {
        EnableComponents();
    } else if (wasActive && !isActive) {
        DisableComponents();
    }
}

SceneObject& SceneObject::CreateChild(std::string name, bool active) {
    auto child = std::unique_ptr<SceneObject>(new SceneObject(*_manager, std::move(name), this, active));
    SceneObject& ref = *child;
    // The vector holds pointers, so the returned reference survives its growth.
    _children.push_back(std::move(child));
    return ref;
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    for (auto& c : _children) {
        if (!c->_destroyRequested) out.push_back(c.get());
    }
    return out;
}

void SceneObject::ForEach(const std::function<void(SceneObject&)>& fn) {
    // The object comes before its children, and inactive or doomed ones are visited too, so
    // callers filter. Children that fn appends are reached as well; it must not remove any, as
    // that would shift the indices.
    fn(*this);
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->ForEach(fn);
}

void SceneObject::Destroy() {
    if (_destroyRequested) return;
    // While Tick, Load or Instantiate runs, raw pointers to objects and components are in use up
    // the stack. OnDisable therefore comes now, while OnDestroy and the freeing wait for Flush.
    if (_manager->_busy > 0) {
        // Still usable until the frame ends, but no longer active.
        const bool wasActive = ActiveInHierarchy();
        if (wasActive) DisableComponents();
        _destroyRequested = true;
        _manager->_pendingDestroy.push_back(this);
        return;
    }
    // Outside such an operation the object is freed before this returns, and the caller must not
    // touch it again.
    _manager->DestroyNow(*this);
}

void SceneObject::DontDestroyOnLoad() {
    if (_parent) {
        Log::Warning("platform.qt.scene", "DontDestroyOnLoad works on root objects only: " + _name);
        return;
    }
    if (_survives) return;
    auto& mgr = *_manager;
    if (!mgr._active) return;
    auto& roots = mgr._active->_roots;
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        if (it->get() == this) {
            _survives = true;
            // Only ownership moves, the object keeps its address. Load clears the scene's roots
            // but not this list.
            mgr._survivors.push_back(std::move(*it));
            roots.erase(it);
            return;
        }
    }
}

// ---- Scene ----

SceneObject& Scene::CreateObject(std::string name, bool active) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(_manager, std::move(name), nullptr, active));
    SceneObject& ref = *obj;
    _roots.push_back(std::move(obj));
    return ref;
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& r : _roots) {
        if (!r->_destroyRequested) out.push_back(r.get());
    }
    return out;
}

SceneObject* Scene::Find(const std::string& name) const {
    SceneObject* found = nullptr;
    // The first match in depth-first order wins, inactive objects included. Survivors are not
    // found, since they have left the scene's roots.
    for (auto& r : _roots) {
        r->ForEach([&](SceneObject& o) {
            if (!found && o.Name() == name && !o._destroyRequested) found = &o;
        });
    }
    return found;
}

// ---- SceneManager ----

SceneManager::SceneManager() : _previous(CurrentManager()) {
    CurrentManager() = this;
    // An empty scene exists from the start, so Instantiate without a parent has a place for its
    // object before the first load.
    _active = std::make_unique<Scene>(*this, "");
    // Components update on the frames that run anyway; the scene keeps the loop awake only for
    // a load or a component still to start.
    if (auto* loop = FrameLoop::TryCurrent()) _frameSubscription = loop->OnFrame([this] { Tick(); }, [this] { return NeedsFrame(); });
}

bool SceneManager::NeedsFrame() const {
    if (!_pendingLoad.empty()) return true;
    bool starting = false;
    ForEachObject([&](SceneObject& o) {
        // ForEach cannot be stopped, so after a hit the remaining visits return at once.
        if (starting || !o.ActiveInHierarchy()) return;
        for (auto& c : o._components) {
            if (c->_awoken && !c->_destroyed && !c->_started && c->IsActiveAndEnabled()) starting = true;
        }
    });
    return starting;
}

SceneManager::~SceneManager() {
    // Unsubscribing comes first, so that no frame can call Tick on a manager being taken apart.
    if (_frameSubscription) _frameSubscription();
    if (_active) {
        // All components hear of their end before any object is freed, so an OnDestroy can still
        // reach its neighbours. Survivors end last.
        for (auto& r : _active->_roots) r->DestroyComponents();
        _active.reset();
    }
    for (auto& s : _survivors) s->DestroyComponents();
    _survivors.clear();
    if (CurrentManager() == this) CurrentManager() = _previous;
}

SceneManager* SceneManager::Current() { return CurrentManager(); }

void SceneManager::Register(std::string name, Builder builder) { _builders[std::move(name)] = std::move(builder); }

void SceneManager::RegisterTemplate(std::string name, Template recipe) { _templates[std::move(name)] = std::move(recipe); }

SceneManager::Busy::~Busy() {
    // Operations nest, as Load does inside Tick, and only the outermost one flushes. This also
    // happens when an exception leaves the operation.
    if (--M._busy == 0) M.Flush();
}

SceneObject& SceneManager::Instantiate(const std::string& templateName, SceneObject* parent, std::string name) {
    Busy busy(*this);
    auto it = _templates.find(templateName);
    if (it == _templates.end()) throw std::invalid_argument("Template '" + templateName + "' is not registered");
    if (name.empty()) name = templateName;
    SceneObject& object = parent ? parent->CreateChild(std::move(name)) : _active->CreateObject(std::move(name));
    // Inside a scene builder or another template the flag is already set. Keeping its old value
    // leaves the waking to the outer operation, which does it once everything is built.
    const bool wasBuilding = _building;
    _building = true;
    try {
        it->second(object);
    } catch (...) {
        // If the flag stayed set after a throw, no later Attach would wake its component.
        _building = wasBuilding;
        throw;
    }
    _building = wasBuilding;
    if (!_building) object.Wake();
    return object;
}

void SceneManager::LoadScene(const std::string& name) {
    // An unknown name throws here, at the caller, and not later in Tick. If several loads are
    // asked for before the next Tick, the last name wins.
    if (!IsRegistered(name)) throw std::invalid_argument("Scene '" + name + "' is not registered");
    _pendingLoad = name;
    if (auto* loop = FrameLoop::TryCurrent()) loop->Wake();
}

void SceneManager::LoadSceneNow(const std::string& name) {
    if (!IsRegistered(name)) throw std::invalid_argument("Scene '" + name + "' is not registered");
    // A load still queued would otherwise replace this scene on the next Tick.
    _pendingLoad.clear();
    Load(name);
}

void SceneManager::ReloadActiveScene() {
    if (_active && IsRegistered(_active->Name())) LoadScene(_active->Name());
}

void SceneManager::Load(const std::string& name) {
    Busy busy(*this);
    // The old scene goes first, all of it, before anything of the new one exists.
    if (_active) {
        for (auto& r : _active->_roots) r->DestroyComponents();
        _active.reset();
    }
    // The list holds raw pointers, and those into the old scene are now dangling; only objects
    // still found under a survivor stay. This must precede the build: a new object could get a
    // freed one's address, and Flush would destroy it by mistake.
    std::erase_if(_pendingDestroy, [this](SceneObject* o) {
        for (auto& s : _survivors) {
            bool found = false;
            s->ForEach([&](SceneObject& x) { found = found || &x == o; });
            if (found) return false;
        }
        return true;
    });
    _active = std::make_unique<Scene>(*this, name);
    _building = true;
    try {
        _builders.at(name)(*_active);
    } catch (...) {
        _building = false;
        throw;
    }
    _building = false;
    // A root that moves to the survivors while it wakes must not make the next one skipped.
    std::vector<SceneObject*> roots;
    for (auto& r : _active->_roots) roots.push_back(r.get());
    // The plain pointers hold during this loop because Busy postpones any Destroy called by a
    // hook.
    for (auto* r : roots) r->Wake();
    // Listeners run after every Awake but before any Start of the new scene, which is left to
    // Tick.
    SceneLoaded.Invoke(name);
}

void SceneManager::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
    if (_active) {
        for (size_t i = 0; i < _active->_roots.size(); ++i) _active->_roots[i]->ForEach(fn);
    }
    for (size_t i = 0; i < _survivors.size(); ++i) _survivors[i]->ForEach(fn);
}

void SceneManager::Tick() {
    Busy busy(*this);
    if (!_pendingLoad.empty()) {
        std::string name = std::move(_pendingLoad);
        // Cleared before Load, so a LoadScene call made by the new scene's builder or Awake stays
        // queued for the next Tick.
        _pendingLoad.clear();
        Load(name);
    }
    // A snapshot taken after a possible load, so a new scene starts in the same Tick. Components
    // added by the hooks below wait for the next one.
    std::vector<Component*> live;
    ForEachObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy()) return;
        for (auto& c : o._components) {
            if (c->_awoken && !c->_destroyed && c->_enabled) live.push_back(c.get());
        }
    });
    for (auto* c : live) {
        // Every Start runs before the first Update, and a component started here is updated in
        // this same Tick. The state is checked again each time because an earlier hook may have
        // disabled or destroyed it.
        if (!c->_started && c->IsActiveAndEnabled()) {
            c->_started = true;
            c->Start();
        }
    }
    for (auto* c : live) {
        if (c->_started && c->IsActiveAndEnabled()) c->Update();
    }
}

void SceneManager::Flush() {
    // The list is taken over first, because an OnDestroy may begin an operation that fills and
    // flushes a new one.
    auto pending = std::move(_pendingDestroy);
    _pendingDestroy.clear();
    for (auto* o : pending) {
        // A parent destroyed earlier in the list took its children with it.
        bool exists = false;
        // Only addresses are compared, as the pointer may lead to an object already freed.
        ForEachObject([&](SceneObject& x) { exists = exists || &x == o; });
        if (exists) DestroyNow(*o);
    }
}

void SceneManager::DestroyNow(SceneObject& object) {
    // OnDestroy runs while the object still hangs in the tree, so it can reach its parent and
    // children.
    object.DestroyComponents();
    object._destroyRequested = true;
    auto removeFrom = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == &object) {
                // This frees the object and everything below it, so nothing after a successful
                // removal may use the reference.
                list.erase(it);
                return true;
            }
        }
        return false;
    };
    if (object._parent) {
        removeFrom(object._parent->_children);
        return;
    }
    if (_active && removeFrom(_active->_roots)) return;
    removeFrom(_survivors);
}

}  // namespace platform::scene
