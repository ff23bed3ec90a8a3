/*
 * Builds the gauge elements in code and turns a unit's reading into a label text, a line offset
 * and a style class. The setters store the new value or quality, return early when nothing
 * changed, and otherwise pass on to the private update methods that touch the elements. A value
 * goes through ConvertWithinRange to become a pixel offset, whose sign depends on the device type.
 * Lasers owns no readings of its own: it creates one gauge per unit and only moves or fades the
 * pair through inline styles.
 */
#include "ui/visuals/laser_position.h"

#include <algorithm>
#include <stdexcept>

#include "alignment/measure/measurement.h"
#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"
#include "ui/visuals/device_measurement_data_ui.h"

using namespace platform::ui;

// With preloadStyles false the caller must supply the style sheet, as Lasers does once for both of
// its gauges. The label and lines have to exist before UpdateValue runs, because it uses them
// without null checks.
LaserPosition::LaserPosition(float value, AoDeviceType type, const QString& className, bool preloadStyles)
    : _type(type), _value(value) {
    if (preloadStyles) AddStyleSheet(StyleSheet::Load(StyleResource));
    AddToClassList("laser-position");
    if (!className.isEmpty()) AddToClassList(className);
    if (type == AoDeviceType::Aom) {
        Style().Set(StyleProp::BorderLeftWidth, 1.0f);
        Style().SetBorderRadius(0, 0, 20, 0);
    } else if (type == AoDeviceType::Aos) {
        Style().SetBorderRadius(0, 0, 0, 20);
    }
    auto* letter = DeviceMeasurementDataUI::CreateDeviceLabel(type);
    auto* aim = new Element();
    aim->AddToClassList("laser-position-aim");
    _lineVertical = new Element();
    _lineVertical->AddToClassList("laser-position-aim__line-vertical");
    _lineHorizontal = new Element();
    _lineHorizontal->AddToClassList("laser-position-aim__line-horizontal");
    auto* unreliable = new Element();
    unreliable->AddToClassList("laser-position-aim__line-vertical--unreliable");
    aim->Add(_lineVertical);
    aim->Add(_lineHorizontal);
    aim->Add(unreliable);
    _valueLabel = new Label();
    _valueLabel->AddToClassList("laser-position__value");
    Add(aim);
    Add(letter);
    Add(_valueLabel);
    // The starting class is added directly, since SetQuality returns early when asked for the
    // quality already stored. From here on exactly one quality class is present, which
    // UpdateQuality relies on when it removes the old one.
    AddToClassList(QUALITY_CLASS_PREFIX + QualityName(_quality));
    UpdateValue();
}

void LaserPosition::SetValue(float value) {
    if (value == _value) return;
    _value = value;
    UpdateValue();
}

void LaserPosition::SetQuality(MeasurementQuality quality) {
    if (quality == _quality) return;
    const MeasurementQuality old = _quality;
    _quality = quality;
    UpdateQuality(old, quality);
}

void LaserPosition::UpdateQuality(MeasurementQuality old, MeasurementQuality next) {
    RemoveFromClassList(QUALITY_CLASS_PREFIX + QualityName(old));
    AddToClassList(QUALITY_CLASS_PREFIX + QualityName(next));
}

void LaserPosition::UpdateValue() {
    if (_quality == MeasurementQuality::Unreliable) {
        _valueLabel->SetText("?");
        return;
    }
    _valueLabel->SetText(QString::number(static_cast<double>(_value), 'f', 2));
    // The result lies within -21 to 21 px. A shift of 10.5 moves the Aos line to +10.5, down the
    // screen, and the line of another type to -10.5, up.
    const float shift = ConvertWithinRange(_value, Models::Measurement::LASER_VALUE_BOUNDARY, VerticalBoundaryAim);
    // Screen y grows downwards: a positive value moves the movable unit's line up.
    const float y = _type == AoDeviceType::Aos ? shift : -shift;
    _lineHorizontal->Style().SetTranslate(Translate{Length::Px(0), Length::Px(y)});
}

float LaserPosition::ConvertWithinRange(float value, std::pair<float, float> from, std::pair<float, float> to) {
    if (to.first > to.second) throw std::invalid_argument("to");
    const float span = from.second - from.first;
    // An empty source range would divide by zero, so every value maps to the target's minimum.
    if (span == 0.0f) return to.first;
    // Mapping 5 from -10..10 onto -21..21 gives -21 + 15/20 * 42 = 10.5. A value of 12 gives 25.2,
    // which the clamp brings back to 21.
    const float mapped = to.first + (value - from.first) / span * (to.second - to.first);
    return std::clamp(mapped, to.first, to.second);
}

QString LaserPosition::QualityName(MeasurementQuality quality) {
    switch (quality) {
        case MeasurementQuality::Normal: return "Normal";
        case MeasurementQuality::Caution: return "Caution";
        case MeasurementQuality::Alert: return "Alert";
        case MeasurementQuality::Unreliable: return "Unreliable";
    }
    // A value outside the named ones yields its number, so the class added for it can still be
    // removed by the same name.
    return QString::number(static_cast<int32_t>(quality));
}

void LaserPosition::RegisterMarkup() { Markup::Register<LaserPosition>("LaserPosition"); }

Lasers::Lasers(const QString& className, bool hidden) {
    AddStyleSheet(StyleSheet::Load(LaserPosition::StyleResource));
    AddToClassList("lasers");
    if (!className.isEmpty()) AddToClassList(className);
    SetPickingMode(PickingMode::Ignore);
    _s = new LaserPosition(0.0f, AoDeviceType::Aos, {}, false);
    _m = new LaserPosition(0.0f, AoDeviceType::Aom, {}, false);
    _s->SetValue(0.0f);
    _m->SetValue(0.0f);
    Add(_s);
    Add(_m);
    if (hidden) Hide();
}

// Undoes both inline styles set by Hide, so calling it on a visible pair changes nothing.
void Lasers::Show() {
    Style().SetOpacity(1.0f);
    Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
}

void Lasers::Hide() {
    Style().SetOpacity(0.0f);
    Style().SetTranslate(Translate{Length::Px(0), Length::Px(-220)});
}

void Lasers::RegisterMarkup() { Markup::Register<Lasers>("Lasers"); }
