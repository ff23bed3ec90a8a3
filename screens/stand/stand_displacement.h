#pragma once
// A misalignment result shown on the 3D stand: the movable machine shifts and tilts in
// proportion to the result, the stationary one too when the base bound lets it move, the spacer
// shaft tilts with its own angle, and the two axis lines take the evaluation colour. One plane at
// a time: vertical (seen from the side) or horizontal (from above).
#include <utility>

#include "alignment/math/measurement_result.h"
#include "alignment/models/result_measurement.h"
#include "platform/core/task.h"
#include "screens/stand/measuring_stand_view.h"

class MeasuringStandView::Displacement {
    using Node = platform::scene3d::Node;

public:
    enum class Position : int { Horizontal = 0, Vertical = 1 };
    using MachineViewResult = std::pair<MeasurementResult, MeasurementResult>;

    static constexpr float MIN_DELAY = 0.0001f;
    static constexpr float SPACER_DISPLACED_END_Z = 0.066f;

    struct LineTransform {
        static constexpr float OffsetPosition = 0.01f;
        static platform::scene3d::Quat HorizontalRotation() { return platform::scene3d::Quat::FromEuler(90, 90, -90); }
        static platform::scene3d::Quat VerticalRotation() { return platform::scene3d::Quat::FromEuler(0, 90, -90); }
        platform::scene3d::Vec3 HorizontalPosition;
        platform::scene3d::Vec3 VerticalPosition;
        platform::scene3d::Vec3 RotatedVerticalPosition;
    };

    // The pose and colour one result asks for.
    struct Target {
        platform::scene3d::Vec3 Position;
        platform::scene3d::Quat Rotation;
    };

    Displacement() = default;
    ~Displacement();
    Displacement(const Displacement&) = delete;
    Displacement& operator=(const Displacement&) = delete;

    void Initialize(MeasuringStandView& measuringStandView, Node* sPart, Node* mPart,
                    platform::scene3d::MeshRenderer* rendererS, platform::scene3d::MeshRenderer* rendererM, Node* couplingS,
                    Node* couplingM);

    platform::Task<void> ShowDisplacement(EvaluationValueResultMeasurement evaluation, MachineViewResult machineViewResult,
                                          float delay, Position position, bool disableMovementStand, bool spacerShaft,
                                          bool isMovableS);
    platform::tween::Sequence ShowLiveDisplacement(EvaluationValueResultMeasurement evaluation,
                                                   MachineViewResult machineViewResult, float duration, Position position);
    void HideDisplacement();
    void ChangePositionLines(Position position, bool rotated, bool force);
    void CalcAxisLineTransforms();
    Position CurrentPosition() const { return _currentPosition; }

    // The pose of a machine at rest at p for an offset factor and an angularity factor.
    Target TargetOf(platform::scene3d::Vec3 rest, double offset, double fissure, Position position) const;
    const LineTransform& LineS() const { return _lineTransformS; }
    const LineTransform& LineM() const { return _lineTransformM; }
    // How many tweens the last live update added.
    int LastLiveTweens() const { return _lastLiveTweens; }

    // Scene values.
    float _limitDistanceOffset = 0.02f;
    float _limitAngleFissure = 5.0f;
    float _durationDisplacement = 2.0f;

private:
    platform::scene3d::SpriteRenderer* LineRenderer(Node* line) const { return line ? line->GetSpriteRenderer() : nullptr; }

    MeasuringStandView* _measuringStandView = nullptr;
    Node* _partS = nullptr;
    Node* _partM = nullptr;
    platform::scene3d::MeshRenderer* _rendererS = nullptr;
    platform::scene3d::MeshRenderer* _rendererM = nullptr;
    Node* _couplingS = nullptr;
    Node* _couplingM = nullptr;
    Node* _mLine = nullptr;
    Node* _sLine = nullptr;
    LineTransform _lineTransformS;
    LineTransform _lineTransformM;
    platform::scene3d::Vec3 _mPartStartPosition;
    platform::scene3d::Vec3 _sPartStartPosition;
    Position _currentPosition = Position::Horizontal;
    platform::tween::Sequence _resultDisplacementSequence;
    bool _isMovableS = false;
    bool _isSpacerShaft = false;
    int _lastLiveTweens = 0;
};
