#pragma once
// The value block of one plane: a title row with the plane's name and icon, then two graded
// result fields (offset and angularity, or with a spacer shaft its two angularities).
#include "alignment/math/coupling_type.h"
#include "alignment/models/result_measurement.h"
#include "platform/qt/image.h"
#include "platform/qt/text_element.h"
#include "ui/visuals/result_field.h"

class ResultValues : public platform::ui::Element {
public:
    enum class Axis : int { Horizontal = 0, Vertical = 1 };
    using Grade = EvaluationValueResultMeasurement;

    ResultValues(float topValue, Grade topStatus, float bottomValue, Grade bottomStatus, bool iconMobileDisabled,
                 Models::CouplingType type, Axis axis, bool hasThermalGrowth);

    void ChangeAxis(Axis axis);
    void ChangeCouplingType(Models::CouplingType type);

    platform::ui::Label* Title() const { return _title; }
    platform::ui::Image* Icon() const { return _icon; }
    ResultField* FieldTop() const { return _fieldTop; }
    ResultField* FieldBottom() const { return _fieldBottom; }
    Axis GetAxis() const { return _axis; }

    static std::pair<ResultField::Type, ResultField::Type> FieldTypes(Models::CouplingType type);

private:
    platform::ui::Label* _title = nullptr;
    platform::ui::Image* _icon = nullptr;
    ResultField* _fieldTop = nullptr;
    ResultField* _fieldBottom = nullptr;
    Axis _axis = Axis::Vertical;
};
