#pragma once
// The evaluation colours of the result views: excellent, acceptable and bad.
#include <stdexcept>

#include "alignment/models/result_measurement.h"
#include "platform/scene3d/math3d.h"

struct ResultsViewConfig {
    platform::scene3d::Color excellentColor = platform::scene3d::Color::FromRgba8(0x99, 0xFF, 0x5A);
    platform::scene3d::Color acceptableColor = platform::scene3d::Color::FromRgba8(0xFF, 0xB2, 0x3F);
    platform::scene3d::Color badColor = platform::scene3d::Color::FromRgba8(0xFF, 0x4D, 0x4D);

    // Throws std::out_of_range("evaluation") for a value outside the three grades.
    platform::scene3d::Color GetColor(EvaluationValueResultMeasurement evaluation) const {
        switch (evaluation) {
            case EvaluationValueResultMeasurement::Excellent: return excellentColor;
            case EvaluationValueResultMeasurement::Acceptable: return acceptableColor;
            case EvaluationValueResultMeasurement::Bad: return badColor;
        }
        throw std::out_of_range("evaluation");
    }
};
