#pragma once
// Where the laser spot falls on one unit's detector: an aim whose horizontal line moves with the
// value, the unit's letter, the value in mm with two decimals, and a quality modifier class.
// `Lasers` is the pair (stationary left, movable right) that can slide away and fade out.
#include <QString>
#include <utility>

#include "device/units/measurement_quality.h"
#include "device/vocab/ao_device_type.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class LaserPosition : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "LaserPosition";
    static constexpr const char* QUALITY_CLASS_PREFIX = "laser-position--quality-";
    static constexpr std::pair<float, float> VerticalBoundaryAim{-21.0f, 21.0f};

    LaserPosition() : LaserPosition(0.0f, AoDeviceType::Aom, {}, false) {}
    LaserPosition(float value, AoDeviceType type, const QString& className, bool preloadStyles);

    float Value() const { return _value; }
    // Shows the value (exact comparison with the stored one).
    void SetValue(float value);
    MeasurementQuality Quality() const { return _quality; }
    // Swaps the modifier class; the text and the aim follow at the next change of the value.
    void SetQuality(MeasurementQuality quality);
    AoDeviceType Type() const { return _type; }

    // Linear map of value from one range onto the other, clamped to the target range.
    // Throws std::invalid_argument when the target's minimum exceeds its maximum.
    static float ConvertWithinRange(float value, std::pair<float, float> from, std::pair<float, float> to);
    static QString QualityName(MeasurementQuality quality);

    platform::ui::Element* LineVertical() const { return _lineVertical; }
    platform::ui::Element* LineHorizontal() const { return _lineHorizontal; }
    platform::ui::Label* ValueLabel() const { return _valueLabel; }

    static void RegisterMarkup();

private:
    void UpdateValue();
    void UpdateQuality(MeasurementQuality old, MeasurementQuality next);

    platform::ui::Element* _lineVertical = nullptr;
    platform::ui::Element* _lineHorizontal = nullptr;
    platform::ui::Label* _valueLabel = nullptr;
    AoDeviceType _type;
    float _value;
    MeasurementQuality _quality = MeasurementQuality::Normal;
};

class Lasers : public platform::ui::Element {
public:
    Lasers() : Lasers({}, false) {}
    Lasers(const QString& className, bool hidden);

    LaserPosition* S() const { return _s; }
    void SetS(LaserPosition* s) { _s = s; }
    LaserPosition* M() const { return _m; }
    void SetM(LaserPosition* m) { _m = m; }

    void Show();
    // Moves up by 220 px and fades out; the sheet's transitions animate it.
    void Hide();

    static void RegisterMarkup();

private:
    LaserPosition* _s = nullptr;
    LaserPosition* _m = nullptr;
};
