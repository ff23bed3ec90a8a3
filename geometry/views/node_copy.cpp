/*
 * Duplicates a node with its whole subtree under another parent, creating each node first and then
 * filling in its local pose, layer and components.
 */
#include "geometry/views/node_copy.h"

namespace Geometry {

namespace s3 = platform::scene3d;

namespace {

// Works depth first and ends at nodes without children. Each component is added only if the source
// has it, and its enabled state is set after the other properties.
void CopyParts(const s3::Node& from, s3::Node& to) {
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    to.SetLayer(from.Layer());
    if (const s3::MeshRenderer* m = from.GetMeshRenderer()) {
        s3::MeshRenderer& r = to.AddMeshRenderer(m->GetMesh(), m->GetMaterial());
        r.SetEnabled(m->Enabled());
    }
    if (const s3::SpriteRenderer* s = from.GetSpriteRenderer()) {
        s3::SpriteRenderer& r = to.AddSpriteRenderer();
        r.SetSprite(s->GetSprite());
        r.SetDrawMode(s->DrawMode());
        r.SetSize(s->Size());
        r.SetColor(s->GetColor());
        r.SetSortingLayerName(s->SortingLayerName());
        r.SetSortingOrder(s->SortingOrder());
        r.SetEnabled(s->Enabled());
    }
    if (const s3::TextLabel* t = from.GetTextLabel()) {
        s3::TextLabel& r = to.AddTextLabel();
        r.SetText(t->Text());
        r.SetColor(t->GetColor());
        r.SetSize(t->Size());
        r.SetFaceCamera(t->FaceCamera());
        r.SetBold(t->Bold());
        r.SetAlignment(t->Alignment());
        r.SetEnabled(t->Enabled());
    }
    if (const s3::Collider* c = from.GetCollider()) {
        // Any shape other than Box is copied as a sphere, so a further collider shape would need
        // its own branch here.
        s3::Collider& r = c->Shape == s3::ColliderShape::Box ? to.AddBoxCollider(c->Size, c->Center)
                                                              : to.AddSphereCollider(c->Radius, c->Center);
        r.SetEnabled(c->Enabled());
    }
    if (const s3::VirtualCamera* v = from.GetVirtualCamera()) {
        s3::VirtualCamera& r = to.AddVirtualCamera(v->Priority());
        r.SetLens(v->GetLens());
    }
    // ActiveSelf carries over the child's own flag, so a child under an inactive parent is not
    // itself marked inactive.
    for (const auto& child : from.Children()) {
        s3::Node& c = to.CreateChild(child->Name(), child->ActiveSelf());
        CopyParts(*child, c);
    }
}

}  // namespace

// The parent must lie outside the source's subtree: the copy is attached before the children are
// walked, so it would otherwise meet itself among them.
s3::Node& CopyNode(const s3::Node& source, s3::Node& parent) {
    s3::Node& copy = parent.CreateChild(source.Name(), source.ActiveSelf());
    CopyParts(source, copy);
    return copy;
}

}  // namespace Geometry
