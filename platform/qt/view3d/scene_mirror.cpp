/*
 * Copies the state of scene nodes into Qt Quick 3D objects, with one entry per node id that ties
 * the scene node to the Qt objects made for it. Build and Apply both run the same Push methods,
 * which create a Qt object at first need and afterwards write only properties that differ. The
 * Push methods read the current scene and not the change record, so repeating one does no harm.
 * Visibility of models, sprites and labels passes through Show, which is how the held state and
 * the warm-up steps keep drawables hidden. Camera and label facing come last in both paths,
 * because they depend on world rotations.
 */
#include "platform/qt/view3d/scene_mirror.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuaternion>
#include <QQuick3DObject>
#include <QUrl>
#include <QVector3D>
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/qt/view3d/mesh_geometry.h"

namespace platform::view3d {

using namespace scene3d;

namespace {
constexpr const char* LOG = "platform.view3d";
// Text is laid out at this pixel size and scaled down to the label's world size.
constexpr float LABEL_FONT_PX = 64.0f;
// A hair towards the viewer per draw-order step, so coplanar sprites keep their order.
constexpr float SORTING_STEP = 0.00005f;

QVector3D Q(Vec3 v) { return {v.x, v.y, v.z}; }
// A sprite on a label's node or beside its text.
bool BacksLabel(const Node& sprite) {
    const Node* parent = sprite.Parent();
    if (!parent) return false;
    if (parent->GetTextLabel()) return true;
    for (const auto& sibling : parent->Children()) {
        if (sibling.get() != &sprite && sibling->GetTextLabel()) return true;
    }
    return false;
}
}  // namespace

Vec2 TextLabelExtent(const std::string& text, float size, bool bold) {
    // The Text item's font: the application's, at the layout size.
    QFont font;
    font.setPixelSize(static_cast<int>(LABEL_FONT_PX));
    font.setBold(bold);
    const QFontMetricsF fm(font);
    const QStringList lines = QString::fromStdString(text).split('\n');
    qreal width = 0;
    for (const auto& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    const float k = size / LABEL_FONT_PX;
    return {static_cast<float>(width) * k, static_cast<float>(fm.height() * lines.size()) * k};
}

namespace {
QQuaternion Q(Quat q) { return {q.w, q.x, q.y, q.z}; }
// Clamped because QColor takes components in 0..1; a brighter scene colour is cut to 1 here.
QColor Q(Color c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                            std::clamp(c.a, 0.0f, 1.0f));
}

// Finds the property and the enum value by name at run time. An unknown property or key leaves the
// object as it was, without a log entry, so a misspelt key shows only in the picture.
void SetEnum(QObject* o, const char* prop, const char* key) {
    const QMetaObject* mo = o->metaObject();
    const int i = mo->indexOfProperty(prop);
    if (i < 0) return;
    QMetaProperty p = mo->property(i);
    bool ok = false;
    const int v = p.enumerator().keyToValue(key, &ok);
    if (ok) p.write(o, v);
}

// Written through QQmlProperty so that the plain QObject pointer is converted to the property's
// own object type; null clears the property.
void SetObject(QObject* o, const char* prop, QObject* value) { QQmlProperty::write(o, prop, QVariant::fromValue(value)); }

void Set(QObject* o, const char* prop, const QVariant& v) {
    // Qt's setters compare first; reading back spares a property write when nothing changed.
    if (o->property(prop) != v) o->setProperty(prop, v);
}

// Resource paths in Qt's file form become URLs, ":/a.png" turning into "qrc:/a.png"; strings that
// already are qrc or file URLs pass as they are, and the rest counts as a local path.
QUrl ImageUrl(const std::string& image) {
    const QString s = QString::fromStdString(image);
    if (s.startsWith(":/")) return QUrl("qrc" + s);
    if (s.startsWith("qrc:") || s.startsWith("file:")) return QUrl(s);
    return QUrl::fromLocalFile(s);
}
}  // namespace

SceneMirror::SceneMirror(QQmlEngine& engine, Scene& scene, QQuick3DObject* root, QObject* camera, QObject* environment,
                         QObject* frame)
    : _engine(engine),
      _scene(scene),
      _root(root),
      _camera(camera),
      _environment(environment),
      _frame(frame),
      _nodeComponent(new QQmlComponent(&engine, &engine)),
      _modelComponent(new QQmlComponent(&engine, &engine)),
      _materialComponent(new QQmlComponent(&engine, &engine)),
      _textureComponent(new QQmlComponent(&engine, &engine)),
      _labelComponent(new QQmlComponent(&engine, &engine)),
      _lightComponent(new QQmlComponent(&engine, &engine)) {
    _lightComponent->setData("import QtQuick3D\nDirectionalLight {}\n", QUrl());
    _nodeComponent->setData("import QtQuick3D\nNode {}\n", QUrl());
    _modelComponent->setData("import QtQuick3D\nModel { castsShadows: false; receivesShadows: false }\n", QUrl());
    _materialComponent->setData("import QtQuick3D\nPrincipledMaterial {}\n", QUrl());
    _textureComponent->setData("import QtQuick3D\nTexture {}\n", QUrl());
    // The font size must equal LABEL_FONT_PX, since PushText scales by size / LABEL_FONT_PX and
    // TextLabelExtent measures at that size. With align 0 the text starts at the node's origin,
    // with 1 it is centred on it, with any other value it ends there; vertically it is always
    // centred.
    _labelComponent->setData(
        "import QtQuick\nimport QtQuick3D\n"
        "Node { id: n; property alias text: t.text; property alias color: t.color; property alias bold: t.font.bold;\n"
        "  property int align: 1\n"
        "  Text { id: t; font.pixelSize: 64; x: n.align === 0 ? 0 : (n.align === 1 ? -width / 2 : -width); y: -height / 2 }\n"
        "}\n",
        QUrl());
    // A component that failed to compile is kept: each later Create from it logs again and returns
    // null.
    for (QQmlComponent* c : {_nodeComponent.data(), _modelComponent.data(), _materialComponent.data(),
                             _textureComponent.data(), _labelComponent.data(), _lightComponent.data()}) {
        if (c->isError()) Log::Error(LOG, c->errorString().toStdString());
    }
}

SceneMirror::~SceneMirror() {
    // Each Qt node owns its models, labels and geometry; the root owns the nodes and materials.
    // Deepest nodes first, so that no node outlives its parent item. Gone with the root: nothing
    // is left to delete.
    for (QQmlComponent* c : {_nodeComponent.data(), _modelComponent.data(), _materialComponent.data(),
                             _textureComponent.data(), _labelComponent.data(), _lightComponent.data()}) {
        // Null if the engine has already deleted it, and deleting null does nothing.
        delete c;
    }
    if (!_root) return;
    std::vector<std::pair<int, QQuick3DObject*>> nodes;
    for (auto& [id, e] : _entries) {
        int depth = 0;
        // Depth is counted along the scene's own parents, so the scene must still be alive when
        // the mirror is destroyed.
        for (Node* p = e.Source->Parent(); p; p = p->Parent()) ++depth;
        if (e.QNode) nodes.emplace_back(depth, e.QNode);
    }
    std::sort(nodes.begin(), nodes.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [depth, n] : nodes) delete n;
    // Materials go after the nodes, when no model lists them any more.
    for (auto& [m, q] : _materials) delete q;
}

// Sets only the QObject parent, which decides lifetime. The place in the 3D scene is a separate
// link that callers make with setParentItem; without it the object would exist but not be drawn.
// Returns null when the component is gone or creation fails.
QObject* SceneMirror::Create(QQmlComponent* component, QObject* owner) {
    if (!component) return nullptr;
    QObject* o = component->create();
    if (!o) {
        Log::Error(LOG, "cannot create a 3D object: " + component->errorString().toStdString());
        return nullptr;
    }
    o->setParent(owner);
    return o;
}

QObject* SceneMirror::QtNode(uint64_t id) const {
    auto it = _entries.find(id);
    return it == _entries.end() ? nullptr : it->second.QNode;
}

// A node with both a mesh and a sprite answers with the mesh's model.
QObject* SceneMirror::QtModel(uint64_t id) const {
    auto it = _entries.find(id);
    if (it == _entries.end()) return nullptr;
    return it->second.Model ? static_cast<QObject*>(it->second.Model) : it->second.SpriteModel;
}

QObject* SceneMirror::QtLight(uint64_t id) const {
    auto it = _entries.find(id);
    return it == _entries.end() ? nullptr : it->second.Light;
}

QObject* SceneMirror::QtLabel(uint64_t id) const {
    auto it = _entries.find(id);
    return it == _entries.end() ? nullptr : it->second.Label;
}

// References to entries stay valid when the unordered_map grows. PushParent relies on this when it
// adds a parent while its caller holds an entry, and so do the pointers in _labels. The new Qt
// node belongs to the root whatever its scene parent is; PushParent then hangs it in the right
// place.
SceneMirror::Entry& SceneMirror::Ensure(Node& node) {
    auto [it, inserted] = _entries.try_emplace(node.Id());
    Entry& e = it->second;
    if (inserted) {
        e.Source = &node;
        e.QNode = qobject_cast<QQuick3DObject*>(Create(_nodeComponent, _root));
        if (e.QNode) e.QNode->setObjectName(QString::fromStdString(node.Name()));
    }
    return e;
}

void SceneMirror::Build() {
    _scene.ForEach([this](Node& n) {
        Entry& e = Ensure(n);
        PushParent(e);
        PushTransform(e);
        PushActive(e);
        PushMesh(e);
        PushSprite(e);
        PushText(e);
        PushLight(e);
    });
    // Materials were already pushed when a renderer first used them; this pass refreshes those
    // left from an earlier Build.
    for (auto& m : _scene.Materials()) PushMaterial(*m);
    PushSceneSettings();
    PushCamera();
    FaceLabels();
}

void SceneMirror::BuildHeld() {
    // Set before Build, since Show reads it while the objects are being made.
    _held = true;
    _warmedKinds.clear();
    Build();
}

void SceneMirror::Show(QObject* o, bool enabled) { Set(o, "visible", enabled && (!_held || o == _warming)); }

// Works visibility out again from the scene, so changes made while held come out right. The
// conditions must agree with those in PushMesh, PushSprite, PushText and WarmUpNext.
void SceneMirror::PushShown(Entry& e) {
    if (e.Model) {
        MeshRenderer* r = e.Source->GetMeshRenderer();
        Show(e.Model, r && r->GetMesh() && r->Enabled());
    }
    if (e.SpriteModel) {
        SpriteRenderer* s = e.Source->GetSpriteRenderer();
        Show(e.SpriteModel, s && s->Enabled());
    }
    if (e.LabelNode) {
        TextLabel* t = e.Source->GetTextLabel();
        Show(e.LabelNode, t && t->Enabled());
    }
}

// Two blended sprites with different pictures get the same kind, so only the first is warmed; a
// sprite whose alphaMode is Mask is a kind of its own. Labels have no material list here and all
// share one kind.
std::string SceneMirror::KindOf(const Entry& e, QObject* drawable) const {
    if (drawable == e.LabelNode) return "label";
    std::string kind = drawable == e.SpriteModel ? "sprite" : "mesh";
    QQmlListReference list(drawable, "materials");
    QObject* m = list.count() > 0 ? list.at(0) : nullptr;
    if (!m) return kind + " default";
    for (const char* mode : {"alphaMode", "lighting", "cullMode"}) kind += " " + std::to_string(m->property(mode).toInt());
    kind += m->property("baseColorMap").value<QObject*>() ? " map" : " plain";
    kind += m->property("emissiveFactor").value<QVector3D>().isNull() ? "" : " emissive";
    return kind;
}

void SceneMirror::PutBackWarming() {
    QObject* warmed = _warming;
    // Cleared before anything is pushed: PushText gives the label its real scale, and Show hides
    // the drawable again, only once it is no longer the one being warmed.
    _warming = nullptr;
    auto it = _entries.find(_warmingId);
    _warmingId = 0;
    // The node may have been destroyed since the last step; then there is nothing to restore.
    if (!warmed || it == _entries.end()) return;
    Entry& e = it->second;
    if (warmed == e.LabelNode) {
        PushText(e);
    } else {
        // A model's own scale is normally 1, as size lies in the geometry and the node's scale. A
        // label's scale holds its text size, hence PushText above.
        Set(warmed, "scale", QVector3D(1, 1, 1));
        PushShown(e);
    }
}

// Each call first hides the drawable of the previous call, so a frame has to be drawn between
// calls for the warm-up to have effect. With three meshes of one kind and one label, the calls
// answer true, true, false. The last call leaves the mirror held until Release.
bool SceneMirror::WarmUpNext() {
    if (!_held) return false;
    PutBackWarming();
    // In the scene's order, so that the steps are the same on every start.
    _scene.ForEach([this](Node& n) {
        // ForEach runs on over the remaining nodes, so once a drawable is chosen they are passed
        // over here. Nodes hidden by themselves or by an ancestor are not drawn and get no turn.
        if (_warming || !n.ActiveInHierarchy()) return;
        auto it = _entries.find(n.Id());
        if (it == _entries.end()) return;
        Entry& e = it->second;
        MeshRenderer* r = n.GetMeshRenderer();
        SpriteRenderer* s = n.GetSpriteRenderer();
        TextLabel* t = n.GetTextLabel();
        const std::pair<QObject*, bool> drawables[] = {{e.Model, r && r->GetMesh() && r->Enabled()},
                                                       {e.SpriteModel, s && s->Enabled()},
                                                       {e.LabelNode, t && t->Enabled()}};
        for (const auto& [drawable, enabled] : drawables) {
            if (!drawable || !enabled) continue;
            std::string kind = KindOf(e, drawable);
            if (std::find(_warmedKinds.begin(), _warmedKinds.end(), kind) != _warmedKinds.end()) continue;
            _warmedKinds.push_back(std::move(kind));
            _warming = drawable;
            _warmingId = n.Id();
            // Scale goes to zero before the drawable is made visible, so that it never shows at
            // full size.
            Set(drawable, "scale", QVector3D(0, 0, 0));
            Set(drawable, "visible", true);
            return;
        }
    });
    return _warming != nullptr;
}

void SceneMirror::Release() {
    if (!_held) return;
    // PushShown sets only visibility, so the drawable being warmed must get its scale back here.
    PutBackWarming();
    _held = false;
    for (auto& [id, e] : _entries) PushShown(e);
}

void SceneMirror::Apply(const Scene::Changes& changes) {
    for (uint64_t id : changes.Destroyed) Destroy(id);
    // Parents first, so that a child's parent exists when the child is placed.
    for (const auto& c : changes.Nodes) Ensure(*c.Target);
    for (const auto& c : changes.Nodes) {
        Entry& e = _entries[c.Target->Id()];
        // DIRTY_CREATED by itself brings only the parent and the sprite; the other parts of a new
        // node are pushed when their own bits are set.
        if (c.Mask & (DIRTY_PARENT | DIRTY_CREATED)) PushParent(e);
        if (c.Mask & DIRTY_TRANSFORM) PushTransform(e);
        if (c.Mask & DIRTY_ACTIVE) PushActive(e);
        if (c.Mask & DIRTY_MESH) PushMesh(e);
        if (c.Mask & (DIRTY_SPRITE | DIRTY_CREATED)) PushSprite(e);
        if (c.Mask & DIRTY_TEXT) PushText(e);
        if (c.Mask & DIRTY_LIGHT) PushLight(e);
    }
    for (Material* m : changes.Materials) PushMaterial(*m);
    if (changes.SceneSettings) PushSceneSettings();
    // Done on every Apply, because a moved ancestor changes the world pose of the camera or a
    // label without marking that node itself. Set skips values that are unchanged.
    PushCamera();
    FaceLabels();
}

void SceneMirror::Destroy(uint64_t id) {
    auto it = _entries.find(id);
    if (it == _entries.end()) return;
    Entry& e = it->second;
    // _labels holds raw pointers into the map, so the pointer must go before the entry does.
    std::erase(_labels, &e);
    delete e.LabelNode;
    delete e.Model;
    delete e.SpriteModel;
    delete e.Light;
    // Drawables were deleted first and have thereby left the node's child list, so they are not
    // deleted twice. Geometry, sprite material and texture go with their model. Qt nodes of scene
    // children belong to the root and are not deleted here; each goes with its own id.
    delete e.QNode;
    _entries.erase(it);
}

void SceneMirror::PushParent(Entry& e) {
    if (!e.QNode) return;
    Node* parent = e.Source->Parent();
    QQuick3DObject* p = _root;
    // Makes the parent's entry if it has not been reached yet, so the order of the nodes does not
    // matter.
    if (parent) p = Ensure(*parent).QNode;
    if (e.QNode->parentItem() != p) e.QNode->setParentItem(p);
}

void SceneMirror::PushTransform(Entry& e) {
    if (!e.QNode) return;
    const Node& n = *e.Source;
    Set(e.QNode, "position", Q(n.LocalPosition()));
    Set(e.QNode, "rotation", Q(n.LocalRotation()));
    Set(e.QNode, "scale", Q(n.LocalScale()));
}

// The node's own flag is enough, since Qt Quick 3D hides everything below an invisible node.
void SceneMirror::PushActive(Entry& e) {
    if (e.QNode) Set(e.QNode, "visible", e.Source->ActiveSelf());
}

QObject* SceneMirror::MaterialFor(const Material* m) {
    if (!m) return nullptr;
    auto it = _materials.find(m);
    if (it != _materials.end()) return it->second;
    QObject* q = Create(_materialComponent, _root);
    // Stored before PushMaterial, which looks the material up in this map and would return at once
    // if it were not there.
    _materials[m] = q;
    PushMaterial(*m);
    return q;
}

void SceneMirror::PushMaterial(const Material& m) {
    auto it = _materials.find(&m);
    if (it == _materials.end()) return;  // made when a renderer first uses it
    QObject* q = it->second;
    if (!q) return;
    const Color c = m.BaseColor();
    // Alpha travels through opacity alone, so it is not applied twice: alpha 0.4 gives an opaque
    // base colour, opacity 0.4 and Blend.
    Set(q, "baseColor", Q(c.WithAlpha(1.0f)));
    Set(q, "opacity", std::clamp(c.a, 0.0f, 1.0f));
    SetEnum(q, "alphaMode", c.a < 1.0f ? "Blend" : "Opaque");
    SetEnum(q, "lighting", m.Lit() ? "FragmentLighting" : "NoLighting");
    SetEnum(q, "cullMode", m.DoubleSided() ? "NoCulling" : "BackFaceCulling");
    // Roughness is the inverse of smoothness: 0.8 becomes 0.2. A material without the value gets
    // 0.5.
    Set(q, "roughness", m.HasFloat("_Smoothness") ? 1.0f - std::clamp(m.GetFloat("_Smoothness"), 0.0f, 1.0f) : 0.5f);
    Set(q, "metalness", std::clamp(m.GetFloat("_Metallic"), 0.0f, 1.0f));
    if (m.HasFloat("_OcclusionStrength")) Set(q, "occlusionAmount", m.GetFloat("_OcclusionStrength"));
    if (m.HasColor("_Emission")) {
        const Color e = m.GetColor("_Emission");
        Set(q, "emissiveFactor", QVector3D(e.r, e.g, e.b));
    }
}

void SceneMirror::PushMesh(Entry& e) {
    MeshRenderer* r = e.Source->GetMeshRenderer();
    if (!r || !r->GetMesh()) {
        // Hidden and kept, so that a mesh set later can reuse the model.
        if (e.Model) Set(e.Model, "visible", false);
        return;
    }
    if (!e.Model) {
        e.Model = qobject_cast<QQuick3DObject*>(Create(_modelComponent, e.QNode));
        if (!e.Model) return;
        e.Model->setParentItem(e.QNode);
        e.Geometry = new MeshGeometry(e.Model);
        SetObject(e.Model, "geometry", e.Geometry);
    }
    e.Geometry->SetMesh(*r->GetMesh());
    QQmlListReference list(e.Model, "materials");
    QObject* mat = MaterialFor(r->GetMaterial());
    // The list is rewritten only when it differs from the wanted state: exactly this material, or
    // empty when there is none.
    if (list.count() != (mat ? 1 : 0) || (mat && list.at(0) != mat)) {
        list.clear();
        if (mat) list.append(mat);
    }
    Show(e.Model, r->Enabled());
}

void SceneMirror::PushSprite(Entry& e) {
    SpriteRenderer* s = e.Source->GetSpriteRenderer();
    if (!s) {
        if (e.SpriteModel) Set(e.SpriteModel, "visible", false);
        return;
    }
    if (!e.SpriteModel) {
        e.SpriteModel = qobject_cast<QQuick3DObject*>(Create(_modelComponent, e.QNode));
        if (!e.SpriteModel) return;
        e.SpriteModel->setParentItem(e.QNode);
        e.SpriteGeometry = new MeshGeometry(e.SpriteModel);
        SetObject(e.SpriteModel, "geometry", e.SpriteGeometry);
        // Each sprite has its own material, because colour and picture are set per sprite.
        e.SpriteMaterial = Create(_materialComponent, e.SpriteModel);
        SetEnum(e.SpriteMaterial, "lighting", "NoLighting");
        SetEnum(e.SpriteMaterial, "alphaMode", "Blend");
        SetEnum(e.SpriteMaterial, "cullMode", "NoCulling");
        QQmlListReference(e.SpriteModel, "materials").append(e.SpriteMaterial);
    }
    e.SpriteGeometry->SetSprite(s->GetSprite(), s->DrawMode(), s->Size());
    const QString source = QString::fromStdString(s->GetSprite().Image);
    // SpriteSource starts empty, so a sprite without a picture makes no texture and shows its
    // plain colour. A texture once made is kept when the picture is removed and only unlinked from
    // the material.
    if (source != e.SpriteSource) {
        e.SpriteSource = source;
        if (source.isEmpty()) {
            SetObject(e.SpriteMaterial, "baseColorMap", nullptr);
        } else {
            if (!e.SpriteTexture) {
                e.SpriteTexture = Create(_textureComponent, e.SpriteModel);
                // Tiled sprites use texture coordinates beyond 1, which need a repeating texture.
                SetEnum(e.SpriteTexture, "tilingModeHorizontal", "Repeat");
                SetEnum(e.SpriteTexture, "tilingModeVertical", "Repeat");
            }
            e.SpriteTexture->setProperty("source", ImageUrl(s->GetSprite().Image));
            SetObject(e.SpriteMaterial, "baseColorMap", e.SpriteTexture);
        }
    }
    Set(e.SpriteMaterial, "baseColor", Q(s->GetColor()));
    // Quick 3D draws a label's text after the opaque pass and before the blended one, writing
    // depth over the text's whole box: a blended plate behind the text would then be cut away
    // around the glyphs. A label's opaque plate is alpha-tested instead, so it is drawn first.
    SetEnum(e.SpriteMaterial, "alphaMode", s->GetColor().a >= 1.0f && BacksLabel(*e.Source) ? "Mask" : "Blend");
    const int group = _scene.SortingLayerIndex(s->SortingLayerName());
    // The offset sits on the model and not on the node, so the node's position and its children
    // stay put. Layer index 2 with order 3 gives 131 steps, or 0.00655. Orders 0 to 63 stay within
    // their layer's range; order 64 lands on order 0 of the next layer.
    Set(e.SpriteModel, "z", SORTING_STEP * static_cast<float>(group * 64 + s->SortingOrder()));
    Show(e.SpriteModel, s->Enabled());
}

void SceneMirror::PushText(Entry& e) {
    TextLabel* t = e.Source->GetTextLabel();
    if (!t) {
        if (e.LabelNode) Set(e.LabelNode, "visible", false);
        return;
    }
    if (!e.LabelNode) {
        QObject* o = Create(_labelComponent, e.QNode);
        e.LabelNode = qobject_cast<QQuick3DObject*>(o);
        if (!e.LabelNode) return;
        e.LabelNode->setParentItem(e.QNode);
        e.Label = e.LabelNode;
        // Reached once per entry, when the label is made, so FaceLabels finds each label once and
        // with its Qt node present.
        _labels.push_back(&e);
    }
    Set(e.LabelNode, "text", QString::fromStdString(t->Text()));
    Set(e.LabelNode, "color", Q(t->GetColor()));
    Set(e.LabelNode, "bold", t->Bold());
    Set(e.LabelNode, "align", static_cast<int>(t->Alignment()));
    // A text change during the label's warm-up turn must not bring it to full size. Otherwise size
    // 0.32 gives a scale of 0.005.
    const float k = e.LabelNode == _warming ? 0.0f : t->Size() / LABEL_FONT_PX;
    Set(e.LabelNode, "scale", QVector3D(k, k, k));
    Show(e.LabelNode, t->Enabled());
    // Undoes a turn left from when the label faced the camera; labels that still face it are
    // turned by FaceLabels.
    if (!t->FaceCamera()) Set(e.LabelNode, "rotation", QQuaternion());
}

void SceneMirror::PushLight(Entry& e) {
    scene3d::Light* l = e.Source->GetLight();
    if (!l) return;
    if (!e.Light) {
        e.Light = qobject_cast<QQuick3DObject*>(Create(_lightComponent, e.QNode));
        if (!e.Light) return;
        e.Light->setParentItem(e.QNode);
    }
    Set(e.Light, "color", Q(l->GetColor()));
    Set(e.Light, "brightness", l->Brightness());
    // Set directly and not through Show, so lights stay on while the mirror is held.
    Set(e.Light, "visible", l->Enabled());
}

// Labels take on the camera's rotation, lying parallel to the picture plane, and are not aimed at
// the camera's position. With neither an override nor a main camera they keep their last rotation.
void SceneMirror::FaceLabels() {
    if (_labels.empty()) return;
    Quat cam;
    if (_cameraOverride) cam = _cameraOverride->Rotation;
    else if (Camera* c = _scene.MainCamera()) cam = c->GetNode().WorldRotation();
    else return;
    for (Entry* e : _labels) {
        TextLabel* t = e->Source->GetTextLabel();
        if (!t || !t->FaceCamera() || !e->Source->ActiveInHierarchy()) continue;
        // The label hangs under its node, so the node's world rotation is taken out first. With
        // the node turned 90 degrees about Y and the camera 30, the label gets -60, and the two
        // add up to the camera's 30.
        const Quat local = (e->Source->WorldRotation().Inverse() * cam).Normalized();
        Set(e->LabelNode, "rotation", Q(local));
    }
}

// An empty pose returns to the scene's main camera; if there is none, the last pose stays.
void SceneMirror::SetCameraOverride(std::optional<CameraPose> pose) {
    _cameraOverride = std::move(pose);
    PushCamera();
    FaceLabels();
}

void SceneMirror::PushCamera() {
    if (!_camera) return;
    CameraPose pose;
    if (_cameraOverride) {
        pose = *_cameraOverride;
    } else if (Camera* c = _scene.MainCamera()) {
        pose = {c->GetNode().WorldPosition(), c->GetNode().WorldRotation(), c->GetLens()};
    } else {
        return;
    }
    Set(_camera, "position", Q(pose.Position));
    Set(_camera, "rotation", Q(pose.Rotation));
    Set(_camera, "fieldOfView", pose.CameraLens.FieldOfView);
    Set(_camera, "clipNear", pose.CameraLens.NearClip);
    Set(_camera, "clipFar", pose.CameraLens.FarClip);
}

void SceneMirror::PushSceneSettings() {
    if (_environment) Set(_environment, "clearColor", Q(_scene.ClearColor()));
    if (_frame) Set(_frame, "defaultLights", _scene.LightCount() == 0);
    // Draw-order groups may have been reordered.
    for (auto& [id, e] : _entries) {
        // A sprite's depth offset depends on its layer's index: moving a layer from index 1 to 3
        // shifts its order 0 from 0.0032 to 0.0096.
        if (e.SpriteModel) PushSprite(e);
    }
}

}  // namespace platform::view3d
