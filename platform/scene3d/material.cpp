/*
 * Keeps a material's named values in small lists searched from the front, and tells the scene when
 * one changes. Setters compare first and call MarkDirty on a real change, so repeating a value
 * costs no update.
 */
#include "platform/scene3d/material.h"

#include "platform/scene3d/scene.h"

namespace platform::scene3d {

Material::Material(Scene& scene, std::string name, uint64_t id) : _scene(&scene), _name(std::move(name)), _id(id) {}

float Material::GetFloat(const std::string& name) const {
    for (auto& [k, v] : _floats) {
        if (k == name) return v;
    }
    return 0.0f;
}

bool Material::HasFloat(const std::string& name) const {
    for (auto& [k, v] : _floats) {
        if (k == name) return true;
    }
    return false;
}

void Material::SetFloat(const std::string& name, float value) {
    for (auto& [k, v] : _floats) {
        if (k == name) {
            if (v == value) return;
            v = value;
            MarkDirty();
            return;
        }
    }
    // A first write is stored even when the value is 0, which GetFloat also returns for a missing
    // name; HasFloat tells the two apart.
    _floats.emplace_back(name, value);
    MarkDirty();
}

Color Material::GetColor(const std::string& name) const {
    for (auto& [k, v] : _colors) {
        if (k == name) return v;
    }
    return {};
}

bool Material::HasColor(const std::string& name) const {
    for (auto& [k, v] : _colors) {
        if (k == name) return true;
    }
    return false;
}

void Material::SetColor(const std::string& name, Color value) {
    for (auto& [k, v] : _colors) {
        if (k == name) {
            if (v == value) return;
            v = value;
            MarkDirty();
            return;
        }
    }
    _colors.emplace_back(name, value);
    MarkDirty();
}

void Material::SetLit(bool lit) {
    if (lit == _lit) return;
    _lit = lit;
    MarkDirty();
}

void Material::SetDoubleSided(bool on) {
    if (on == _doubleSided) return;
    _doubleSided = on;
    MarkDirty();
}

void Material::MarkDirty() {
    // Only the step from clean to dirty notifies the scene: ten changes before the next ClearDirty
    // make one call at most.
    if (!_dirty) _scene->NoteDirty(*this);
    _dirty = true;
}

}  // namespace platform::scene3d
