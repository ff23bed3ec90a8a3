#pragma once
// One graded result value (an offset or an angularity) with its unit box and a small icon that
// leans or shifts with the grade and the value's sign. A value too long for its box is drawn
// smaller, down to the smallest size of a result value, then with fewer decimals.
#include <QString>

#include "alignment/models/result_measurement.h"
#include "platform/qt/text_element.h"

class ResultField : public platform::ui::Label {
public:
    enum class Type : int { Offset = 0, Fissure = 1, SpacerShaft = 2, ReverseSpacerShaft = 3 };
    using Grade = EvaluationValueResultMeasurement;

    ResultField(Grade status, float value, Type type, bool hasThermalGrowth);

    // The value goes through the settings' precision; a value that prints as the text already
    // shown changes nothing, its status neither.
    void SetValue(Grade status, float value, bool inverted);
    void ChangeType(Type newType);

    static QString StatusClass(Grade status);
    // The settings' precision (two decimals without settings).
    static QString Print(float value);

    Type GetType() const { return _type; }
    Grade Status() const { return _status; }
    float Value() const { return _value; }
    const QString& ValueStr() const { return _valueStr; }
    platform::ui::Element* RightIcon() const { return _rightIcon; }
    platform::ui::Element* LeftIcon() const { return _leftIcon; }
    platform::ui::Label* UnitLabel() const { return _unitLabel; }

    // The smallest size a result value is drawn at before it loses decimals.
    static constexpr float MinFontPx = 40.0f;
    // Between the value's glyphs and the unit box or the shaft ends.
    static constexpr float GapPx = 4.0f;

protected:
    void LayoutChildren() override;

private:
    // The font size and text that fit the value beside the unit box and the shaft ends.
    void FitValue();
    float Room(float fontPx) const;
    float Need(const QString& text, float fontPx) const;

    void SetStatus(Grade status);
    void ApplyTypeClasses();
    void MoveRightIcon();

    Type _type;
    platform::ui::Element* _backgroundIcon = nullptr;
    platform::ui::Element* _leftIcon = nullptr;
    platform::ui::Element* _rightIcon = nullptr;
    platform::ui::Element* _unit = nullptr;
    platform::ui::Label* _unitLabel = nullptr;
    QString _valueStr;
    // The sheets' font size, kept while a smaller one is set inline; 0 while none is.
    float _sheetFontPx = 0;
    float _value = 0;
    Grade _status = Grade::Excellent;
};
