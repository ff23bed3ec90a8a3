#pragma once
// A material: a base colour and named float and colour properties ("_Smoothness",
// "_OcclusionStrength", "_Color"), which tweens animate through the setters. Renderers share a
// material; a renderer that must animate alone takes a copy (Scene::CopyMaterial).
//
// What the renderer reads: "_Color" (or BaseColor()) is the base colour, its alpha the opacity
// (below 1 the material blends); "_Smoothness" (0..1) becomes roughness 1 - smoothness;
// "_Metallic" the metalness; "_OcclusionStrength" the occlusion amount; "_Emission" (colour) the
// emissive colour; Lit(false) draws the colour unshaded.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene3d/math3d.h"

namespace platform::scene3d {

class Scene;

class Material {
public:
    static constexpr const char* COLOR = "_Color";

    const std::string& Name() const { return _name; }
    uint64_t Id() const { return _id; }

    Color BaseColor() const { return GetColor(COLOR); }
    void SetBaseColor(Color c) { SetColor(COLOR, c); }
    float Alpha() const { return BaseColor().a; }
    void SetAlpha(float a) { SetColor(COLOR, BaseColor().WithAlpha(a)); }

    // Unknown names read as 0 (float) and opaque white (colour).
    float GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    bool HasFloat(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    void SetColor(const std::string& name, Color value);
    bool HasColor(const std::string& name) const;

    bool Lit() const { return _lit; }
    void SetLit(bool lit);
    // Draw both faces (flat sprites and see-through shells).
    bool DoubleSided() const { return _doubleSided; }
    void SetDoubleSided(bool on);

    // Changes since the renderer last looked (the mirror reads and clears it).
    bool IsDirty() const { return _dirty; }
    void ClearDirty() { _dirty = false; }

    const std::vector<std::pair<std::string, float>>& Floats() const { return _floats; }
    const std::vector<std::pair<std::string, Color>>& Colors() const { return _colors; }

private:
    friend class Scene;
    Material(Scene& scene, std::string name, uint64_t id);
    void MarkDirty();

    Scene* _scene;
    std::string _name;
    uint64_t _id;
    std::vector<std::pair<std::string, float>> _floats;
    std::vector<std::pair<std::string, Color>> _colors;
    bool _lit = true;
    bool _doubleSided = false;
    bool _dirty = true;
};

}  // namespace platform::scene3d
