#pragma once
// The movable machine's foot bolts and shim plates on the 3D stand: a bolt rises and turns out
// to be loosened (with a highlighted outline), loops while its foot is measured, and the timed
// shim-plate presentation turns the motor see-through, loosens the bolts and shows a plate label
// at each foot.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/cancellation.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/plate_correction.h"

class MeasuringStandView::Feet {
public:
    static constexpr int BOLT_MS = 1500;
    static constexpr int OUTLINE_MS = 500;
    static constexpr float OUTLINE_SHOWN = 0.0025f;
    static constexpr int LOOP_WAIT_MS = 2000;
    static constexpr int BEFORE_BOLTS_MS = 1500;
    static constexpr int BEFORE_PLATES_MS = 1300;

    Feet() = default;
    ~Feet();
    Feet(const Feet&) = delete;
    Feet& operator=(const Feet&) = delete;

    void Initialize(MeasuringStandView& measuringStandView);
    bool IsAvailable() const { return _available; }
    bool IsPlateInstalling() const { return _installingPlatesRoutine != nullptr; }

    platform::tween::Sequence ShowUnBolting(int bolteIndex, bool outline);
    platform::tween::Sequence HideUnbolting(int bolteIndex, bool outline);
    void ShowUnBolting();
    void HideUnBolting();
    void ShowLoopingBolting(int bolteIndex);
    void HideLoopingBolting(int bolteIndex);
    void ShowInstallingPlates(const std::array<std::optional<float>, 4>& correctionValues, float delay, bool disableFields);
    void ShowInstallingPlates(float leftCorrection, float rightCorrection);
    void HideInstallingPlates();

    // Scene values.
    float _unBoltingPositionY = 0.0136f;
    float _unBoltingRotationY = -360.0f;
    std::string _boltOutlineThickness = "_Outline_Thikness";

    PlateCorrection* Plate(int index) const { return _plates[static_cast<size_t>(index)].get(); }
    platform::scene3d::Node* Bolt(int index) const { return _bolts[static_cast<size_t>(index)]; }
    platform::scene3d::Material* OutlineMaterial(int index) const { return _outlineBoltsMaterial[static_cast<size_t>(index)]; }
    bool IsLooping(int index) const { return _looping[static_cast<size_t>(index)]; }

private:
    platform::Task<void> InstallingPlates(std::array<std::optional<float>, 4> values, float delay, bool disableFields,
                                          platform::CancellationToken token);
    // A turn from one yaw to another about the vertical axis, through every angle between.
    platform::tween::Tween Turn(platform::scene3d::Node* bolt, float fromYaw, float toYaw, int ms);

    std::array<platform::scene3d::Node*, 4> _bolts{};
    std::array<platform::scene3d::Node*, 4> _outlineBolts{};
    std::array<platform::scene3d::Material*, 4> _outlineBoltsMaterial{};
    std::array<platform::tween::Sequence, 4> _unBoltingSequence;
    std::array<platform::tween::Sequence, 4> _loopingUnBoltingSequence;
    std::array<bool, 4> _looping{};
    std::array<std::shared_ptr<std::function<void()>>, 4> _loopPasses;
    std::array<std::unique_ptr<PlateCorrection>, 4> _plates;
    std::unique_ptr<platform::CancellationTokenSource> _installingPlatesRoutine;
    MeasuringStandView* _measuringStandView = nullptr;
    bool _available = false;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
