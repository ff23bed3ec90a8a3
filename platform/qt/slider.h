#pragma once
// A horizontal slider of float values between two bounds. A press or drag along it moves the
// value to the pointer; every change by the user or by SetValue raises ChangeEvent<float>,
// SetValueWithoutNotify does not. The thumb is the child "dragger" (class "slider__dragger"),
// kept inside the box: its left edge at the value's fraction of the width less its own; its look
// comes from the sheets.
#include "platform/qt/element.h"

namespace platform::ui {

class Slider : public Element {
public:
    static constexpr const char* USS_CLASS_NAME = "slider";
    static constexpr const char* DraggerClass = "slider__dragger";

    Slider(float lowValue = 0, float highValue = 1);

    float LowValue() const { return _low; }
    float HighValue() const { return _high; }
    void SetLowValue(float v);
    void SetHighValue(float v);
    float Value() const { return _value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    Element* Dragger() const { return _dragger; }

    void LayoutChildren() override;

private:
    void DragTo(QPointF world);
    float Clamp(float v) const;

    float _low;
    float _high;
    float _value;
    bool _dragging = false;
    Element* _dragger;
};

}  // namespace platform::ui
