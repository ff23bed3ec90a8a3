#pragma once
// A flat side or top picture of the machine train for one plane: the stationary machine on the
// left, the movable one on the right, a spacer shaft between them when the coupling has one, and
// an axis line across each machine in the colour of the plane's grade. Normalised misalignment
// factors (-1 .. 1) tilt the pictures and shift them up or down; the style transition animates
// the change after a short delay.
#include <QColor>
#include <optional>

#include "alignment/models/result_measurement.h"
#include "platform/qt/element.h"
#include "platform/qt/image.h"
#include "platform/qt/resources.h"
#include "ui/kit/custom_element.h"

class MeasuringStandDisplacementUI : public CustomElement {
public:
    using Grade = EvaluationValueResultMeasurement;

    static constexpr const char* StyleResource = "MeasuringStandDisplacementUI";
    static constexpr int DisplacementDelayMs = 50;
    static constexpr int TransitionMs = 1000;
    static constexpr int TransitionDelayMs = 800;
    static constexpr float DefaultVerticalLineTopPercent = 47.0f;

    // Pictures are textures; maxWidth and maxHeight in px; anchorAxis is the axis line's top in
    // percent of the picture's height (0: none given).
    MeasuringStandDisplacementUI(platform::ui::TexturePtr leftPicture, platform::ui::TexturePtr rightPicture,
                                 float maxWidth, float maxHeight, float anchorAxis, bool isVertical, Grade evaluation,
                                 bool disableLines);
    MeasuringStandDisplacementUI();

    // Moves the movable machine; without an offset factor only its rotation changes.
    void ApplyDisplacement(float fissureFactor, std::optional<float> offsetFactor, bool angleCompensation,
                           bool isVertical, bool isSpacerShaft, float limitDistanceOffset, float limitAngleFissure);
    void ApplyDisplacementToStandS(float fissureFactor, std::optional<float> offsetFactor, float limitDistanceOffset,
                                   float limitAngleFissure);
    void ApplyDisplacementToSpacerShaft(float fissureFactor, std::optional<float> offsetFactor,
                                        float limitDistanceOffset, float limitAngleFissure);
    void UpdateEvaluationLinesColor(Grade evaluation);

    static QColor GetEvaluationColor(Grade evaluation);
    // Degrees for a fissure factor: a rise tilts fully, a drop by three quarters.
    static float Rotation(float fissureFactor, float limitAngleFissure);
    static float CalculateAngleCompensation(float fissureFactor, float limitDistanceOffset, bool isVertical,
                                            bool isSpacerShaft);
    // The largest size within both limits that keeps the picture's aspect.
    static QSizeF FitSize(QSizeF natural, float maxWidth, float maxHeight);

    platform::ui::Element* StandS() const { return _standS; }
    platform::ui::Element* StandM() const { return _standM; }
    platform::ui::Element* SpacerShaft() const { return _spacerShaft; }
    platform::ui::Element* LineS() const { return _lineS; }
    platform::ui::Element* LineM() const { return _lineM; }

private:
    struct Picture {
        platform::ui::Element* Container = nullptr;
        platform::ui::Element* Line = nullptr;
    };
    Picture CreatePictureCorrection(const platform::ui::TexturePtr& sprite, float maxWidth, float maxHeight,
                                    float anchorAxis, bool isVertical, Grade evaluation, bool disableLine);
    void Move(platform::ui::Element* part, float fissureFactor, std::optional<float> offsetFactor, float x,
              float limitDistanceOffset, float limitAngleFissure);

    platform::ui::Element* _standS = nullptr;
    platform::ui::Element* _standM = nullptr;
    platform::ui::Element* _spacerShaft = nullptr;
    platform::ui::Element* _lineS = nullptr;
    platform::ui::Element* _lineM = nullptr;
};
