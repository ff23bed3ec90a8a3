#pragma once
// Mirrors a scene3d::Scene into Qt Quick 3D objects under one root node of a View3D: one Node per
// scene node (transform and visibility), a Model for its mesh renderer and for its sprite, a Text
// item for its label, one PrincipledMaterial per scene material, and the View3D camera posed as
// the scene's main camera. Build() makes everything; Apply() pushes only what the scene reports
// as changed.
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene3d/camera_rig.h"
#include "platform/scene3d/scene.h"

class QQmlEngine;
class QQuick3DObject;

namespace platform::view3d {

class MeshGeometry;

// A label's text as the mirror lays it out: its width and line height in world units.
scene3d::Vec2 TextLabelExtent(const std::string& text, float size, bool bold);

class SceneMirror {
public:
    // root: the Node the scene hangs under; camera: the View3D's PerspectiveCamera; environment:
    // its SceneEnvironment (for the clear colour), optional; frame: the object whose
    // "defaultLights" goes off while the scene has lights, optional.
    SceneMirror(QQmlEngine& engine, scene3d::Scene& scene, QQuick3DObject* root, QObject* camera,
                QObject* environment = nullptr, QObject* frame = nullptr);
    ~SceneMirror();
    SceneMirror(const SceneMirror&) = delete;
    SceneMirror& operator=(const SceneMirror&) = delete;

    // Everything, as the scene is now (the scene's pending changes are left alone).
    void Build();
    // A software renderer compiles a material's program the first time it draws it, on the GUI
    // thread: with no shader cache yet (a first launch) a whole scene's first frame takes hundreds
    // of ms. Built held, the scene's models, sprites and labels stay out of the picture until
    // Release(); each WarmUpNext() shows one of them of a kind not drawn yet at zero scale (drawn,
    // so its program compiles, but covering no pixel), putting the previous one back, and answers
    // false once every kind in view has had its turn. Changes pushed meanwhile are kept, unshown.
    void BuildHeld();
    bool WarmUpNext();
    void Release();
    bool Held() const { return _held; }
    void Apply(const scene3d::Scene::Changes& changes);
    // Poses the camera as given instead of the scene's main camera (off-screen pictures).
    void SetCameraOverride(std::optional<scene3d::CameraPose> pose);
    // Turns camera-facing labels to the camera; call when the camera or a label moved.
    void FaceLabels();

    size_t ObjectCount() const { return _entries.size(); }
    // Qt objects of a scene node (for tests): its Node, Model, sprite Model, label Text, light.
    QObject* QtNode(uint64_t id) const;
    QObject* QtModel(uint64_t id) const;
    QObject* QtLabel(uint64_t id) const;
    QObject* QtLight(uint64_t id) const;

private:
    struct Entry {
        scene3d::Node* Source = nullptr;
        QQuick3DObject* QNode = nullptr;
        QQuick3DObject* Model = nullptr;
        MeshGeometry* Geometry = nullptr;
        QQuick3DObject* SpriteModel = nullptr;
        MeshGeometry* SpriteGeometry = nullptr;
        QObject* SpriteMaterial = nullptr;
        QObject* SpriteTexture = nullptr;
        QString SpriteSource;
        QQuick3DObject* LabelNode = nullptr;
        QObject* Label = nullptr;
        QQuick3DObject* Light = nullptr;
    };
    QObject* Create(QQmlComponent* component, QObject* owner);
    Entry& Ensure(scene3d::Node& node);
    void Destroy(uint64_t id);
    void PushParent(Entry& e);
    void PushTransform(Entry& e);
    void PushActive(Entry& e);
    void PushMesh(Entry& e);
    void PushSprite(Entry& e);
    void PushText(Entry& e);
    void PushLight(Entry& e);
    // Sets an object's visible, kept off while held (but for the one being warmed).
    void Show(QObject* o, bool enabled);
    void PushShown(Entry& e);
    void PutBackWarming();
    // What decides a drawable's program and pipeline: its material's modes and maps.
    std::string KindOf(const Entry& e, QObject* drawable) const;
    void PushMaterial(const scene3d::Material& m);
    QObject* MaterialFor(const scene3d::Material* m);
    void PushCamera();
    void PushSceneSettings();

    QQmlEngine& _engine;
    scene3d::Scene& _scene;
    QPointer<QQuick3DObject> _root;
    QPointer<QObject> _camera;
    QPointer<QObject> _environment;
    QPointer<QObject> _frame;
    // Owned by the engine, which may go first (with its widget).
    QPointer<QQmlComponent> _nodeComponent;
    QPointer<QQmlComponent> _modelComponent;
    QPointer<QQmlComponent> _materialComponent;
    QPointer<QQmlComponent> _textureComponent;
    QPointer<QQmlComponent> _labelComponent;
    QPointer<QQmlComponent> _lightComponent;
    std::unordered_map<uint64_t, Entry> _entries;
    std::unordered_map<const scene3d::Material*, QObject*> _materials;
    std::optional<scene3d::CameraPose> _cameraOverride;
    std::vector<Entry*> _labels;
    bool _held = false;
    std::vector<std::string> _warmedKinds;
    // The drawable shown at zero scale for its kind, and its node.
    QPointer<QObject> _warming;
    uint64_t _warmingId = 0;
};

}  // namespace platform::view3d
