#pragma once
// The 3D label of one foot of the movable machine in the soft-foot check: a small plate with an
// icon and the foot's reading. It fades in and out with the check, and the label of the foot being
// worked on turns and rises into its active pose, shows its frame and brings its own camera in,
// which frames that foot; the foot's bolt loops once the label has arrived.
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/tween.h"
#include "platform/scene3d/camera_rig.h"
#include "platform/scene3d/node.h"

class FeetCorrection {
public:
    static constexpr const char* EMPTY_VALUE = "???";
    static constexpr int APPEARANCE_MS = 500;
    static constexpr int POSE_MS = 1100;
    static constexpr int BORDER_MS = 2000;
    static constexpr float BORDER_ACTIVE_ALPHA = 0.8f;
    static constexpr int ACTIVE_CAMERA_PRIORITY = 2;
    // A reading is one step smaller than the "???" so that four digits fit the plate.
    static constexpr float READING_FONT_SCALE = 0.9f;

    // The scene pieces of one label. Field is the part that moves; the camera stays with the foot.
    struct Parts {
        platform::scene3d::Node* Field = nullptr;
        platform::scene3d::SpriteRenderer* FieldSprite = nullptr;
        platform::scene3d::SpriteRenderer* Icon = nullptr;
        platform::scene3d::TextLabel* Value = nullptr;
        platform::scene3d::SpriteRenderer* Border = nullptr;
        platform::scene3d::VirtualCamera* Camera = nullptr;
    };
    // What the label asks of the stand's bolt of its foot.
    struct Bolt {
        std::function<void(int foot)> StartLoop;
        std::function<void(int foot)> StopLoop;
        std::function<void(int foot)> Tighten;
    };

    // Takes the index from the first character of the field's name, remembers the default pose
    // and font size, and starts invisible.
    FeetCorrection(Parts parts, platform::scene3d::Vec3 rotationActive, platform::scene3d::Vec3 positionActive);
    ~FeetCorrection();
    FeetCorrection(const FeetCorrection&) = delete;
    FeetCorrection& operator=(const FeetCorrection&) = delete;

    void SetBolt(Bolt bolt) { _bolt = std::move(bolt); }

    // The reading with two decimals, or "???" without one.
    void SetValue(std::optional<float> reading);
    void Show();
    // An active label first tightens its foot's bolt.
    void Hide();
    // Active: to the active pose, frame shown, camera priority 2, the bolt loops once there.
    // Inactive: back to the default pose, frame gone, priority 0, the bolt's loop stops at once.
    void SetActive(bool isActive);

    int Index() const { return _index; }
    bool IsActive() const { return _isActive; }
    const Parts& GetParts() const { return _parts; }
    // The alpha of the plate, icon and value (they fade together).
    float Alpha() const;
    float BorderAlpha() const;
    platform::scene3d::Vec3 RotationActive() const { return _rotationActive; }
    platform::scene3d::Vec3 PositionActive() const { return _positionActive; }
    platform::scene3d::Vec3 RotationDefault() const { return _fieldRotationDefault; }
    platform::scene3d::Vec3 PositionDefault() const { return _fieldPositionDefault; }

private:
    void Fade(float alpha);
    void SetContentAlpha(float alpha);
    void SetBorderAlpha(float alpha);

    Parts _parts;
    Bolt _bolt;
    int _index = 0;
    bool _isActive = false;
    float _defaultFontSize = 0;
    platform::scene3d::Vec3 _rotationActive;
    platform::scene3d::Vec3 _positionActive;
    platform::scene3d::Vec3 _fieldRotationDefault;
    platform::scene3d::Vec3 _fieldPositionDefault;
    // The turn as eased Euler angles, so the label turns the way it was set up to.
    platform::scene3d::Vec3 _fieldRotation;
    platform::tween::Sequence _sequenceAnimation;
    platform::tween::Sequence _fadeAnimation;
    bool _hasSequence = false;
    bool _hasFade = false;
};
