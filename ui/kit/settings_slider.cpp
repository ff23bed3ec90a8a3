/*
 * Keeps a float value within two bounds and on a grid of steps, and shows it as a fill, a thumb
 * and a label. Input from code and from the inner slider takes separate paths, but both pass
 * through the same normalising, redraw and then raise the event if the value really changed. The
 * inner slider is written without notification, so a correction doesn't come back as user input.
 * Changing a bound or the step puts the current value through the same path again.
 */
#include "ui/kit/settings_slider.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;

bool SettingsSlider::ApproximatelyEqual(float a, float b) {
    // The tolerance is a millionth of the larger magnitude, about 0.0001 near 100. The tiny second
    // term matters at zero: without it, the strict comparison would call two zeros different.
    return std::fabs(b - a) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)),
                                       8.0f * std::numeric_limits<float>::denorm_min());
}

QString SettingsSlider::DefaultValueFormatter(float value) {
    QLocale culture;
    culture.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = culture.toString(static_cast<double>(value), 'f', 2);
    const QString point = culture.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith('0')) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    // A small negative such as -0.001 rounds to "-0.00" and is trimmed to "-0".
    if (text == "-0") text = "0";
    return text;
}

SettingsSlider::SettingsSlider(float lowValue, float highValue, float value, float step,
                               std::function<void(float)> onValueChanged, const QString& styleRes) {
    _onValueChanged.Subscribe([](float) {});
    if (auto sheet = platform::ui::StyleSheet::Load(styleRes)) AddStyleSheet(sheet);
    AddToClassList(StyleRoot);
    _lowValue = lowValue;
    _highValue = highValue;
    // A step of 0 means no snapping, and negative steps are treated the same.
    _step = step < 0 ? 0 : step;
    if (!(lowValue <= highValue)) std::swap(_lowValue, _highValue);
    _value = Normalise(lowValue);

    auto* area = new Element();
    area->AddToClassList(StyleControlArea);
    auto* track = new Element();
    track->AddToClassList(StyleTrack);
    _fill = new Element();
    _fill->AddToClassList(StyleTrack);
    _fill->AddToClassList(StyleFill);
    _slider = new platform::ui::Slider(_lowValue, _highValue);
    _slider->AddToClassList(StyleControl);
    _slider->SetValueWithoutNotify(_value);
    _slider->RegisterCallback<platform::ui::ChangeEvent<float>>(
        [this](platform::ui::ChangeEvent<float>& ev) { OnSliderChanged(ev.NewValue); });
    area->HierarchyAdd(track);
    area->HierarchyAdd(_fill);
    area->HierarchyAdd(_slider);
    auto* labels = new Element();
    labels->AddToClassList(StyleLabels);
    auto label = [labels](const char* modifier) {
        auto* l = new Label();
        l->AddToClassList(StyleLabel);
        l->AddToClassList(modifier);
        labels->HierarchyAdd(l);
        return l;
    };
    _minLabel = label(StyleLabelMin);
    _valueLabel = label(StyleLabelValue);
    _maxLabel = label(StyleLabelMax);
    HierarchyAdd(area);
    HierarchyAdd(labels);
    // Subscribed before the first SetValue, so the call-back can already run during construction.
    // With bounds 0 and 1, a value of 0.5 is reported, while 0 equals the starting value and is
    // not.
    if (onValueChanged) _onValueChanged.Subscribe(std::move(onValueChanged));
    SetValue(value);
}

SettingsSlider::SettingsSlider() : SettingsSlider(0, 1, 0.5f, 0, {}) {}

float SettingsSlider::Normalise(float v) const {
    const float lo = std::min(_lowValue, _highValue);
    const float hi = std::max(_lowValue, _highValue);
    float c = std::clamp(v, lo, hi);
    if (_step <= 0) return c;
    // Counts steps from the low bound, not from zero. With bounds 1 to 10 and step 4, 6 is 1.25
    // steps up, rounds to 1 and gives 5.
    const float k = (c - _lowValue) / _step;
    const double kd = static_cast<double>(k);
    float n;
    if (std::fabs(kd - std::trunc(kd)) == 0.5) {
        // Halves go to the even neighbour, as banker's rounding does.
        const double lower = std::floor(kd);
        // 2.5 steps become 2 and 3.5 become 4.
        n = static_cast<float>(std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0);
    } else {
        n = k >= 0 ? std::floor(k + 0.5f) : std::ceil(k - 0.5f);
    }
    // Rounding up can pass the high bound: from 0 to 13 in steps of 5, 13 is 2.6 steps, which
    // gives 15 and is cut back to 13.
    return std::clamp(_lowValue + _step * n, lo, hi);
}

void SettingsSlider::SetValue(float v) {
    const float n = Normalise(v);
    if (ApproximatelyEqual(n, _value)) {
        // The value is unchanged, but a bound may have moved, which shifts the fill and the label.
        Redraw();
        return;
    }
    _value = n;
    _slider->SetValueWithoutNotify(n);
    Redraw();
    // Raised last, so a handler that reads the slider finds the new value and display in place.
    _onValueChanged.Invoke(n);
}

void SettingsSlider::OnSliderChanged(float raw) {
    const float n = Normalise(raw);
    // Moves the thumb back onto the grid. With step 0.5 from 0, a drag to 0.7 returns to 0.5, and
    // if the value was 0.5 already, no event follows.
    if (!ApproximatelyEqual(n, raw)) _slider->SetValueWithoutNotify(n);
    if (ApproximatelyEqual(n, _value)) {
        Redraw();
        return;
    }
    _value = n;
    Redraw();
    _onValueChanged.Invoke(n);
}

void SettingsSlider::SetLowValue(float v) {
    if (ApproximatelyEqual(v, _lowValue)) return;
    _lowValue = v;
    // Keeps the low bound at or below the high one, which Normalise and Redraw rely on. Bounds 0
    // to 1 with a new low of 5 become 1 to 5.
    if (v > _highValue) std::swap(_lowValue, _highValue);
    _slider->SetLowValue(_lowValue);
    _slider->SetHighValue(_highValue);
    SetValue(_value);
}

void SettingsSlider::SetHighValue(float v) {
    if (ApproximatelyEqual(v, _highValue)) return;
    _highValue = v;
    if (v < _lowValue) std::swap(_lowValue, _highValue);
    _slider->SetLowValue(_lowValue);
    _slider->SetHighValue(_highValue);
    SetValue(_value);
}

void SettingsSlider::SetStep(float v) {
    if (ApproximatelyEqual(v, _step)) return;
    _step = v < 0 ? 0 : v;
    // Snaps the current value to the new grid at once, which can raise the event.
    SetValue(_value);
}

void SettingsSlider::SetValueFormatter(std::function<QString(float)> formatter) {
    _valueFormatter = formatter ? std::move(formatter) : std::function<QString(float)>(DefaultValueFormatter);
    Redraw();
}

void SettingsSlider::SetStaticValueLabel(const QString& text) {
    _isValueLabelDynamic = false;
    _staticValueLabelText = text;
    Redraw();
}

void SettingsSlider::SetDynamicValueLabel() {
    _isValueLabelDynamic = true;
    Redraw();
}

void SettingsSlider::Redraw() {
    if (!_fill || !_valueLabel) return;
    const float span = _highValue - _lowValue;
    // Equal bounds would divide by zero, so they show an empty fill. For 0 to 10, a value of 2.5
    // gives 0.25, a fill of 25 percent.
    const float p = span <= 0 ? 0.0f : std::clamp((_value - _lowValue) / span, 0.0f, 1.0f);
    _fill->Style().SetWidth(Length::Percent(p * 100));
    if (_isValueLabelDynamic) {
        _valueLabel->Style().SetLeft(Length::Percent(p * 100));
        // Shifted by the same fraction of its own width, so that it never leaves the row at the ends.
        _valueLabel->Style().SetTranslate({Length::Percent(-p * 100), Length::Px(0)});
        _valueLabel->SetText(_valueFormatter(_value));
    } else {
        // A fixed text is centred and doesn't follow the thumb.
        _valueLabel->Style().SetLeft(Length::Percent(50));
        _valueLabel->Style().SetTranslate({Length::Percent(-50), Length::Px(0)});
        _valueLabel->SetText(_staticValueLabelText);
    }
}

void SettingsSlider::RegisterMarkup() {
    platform::ui::Markup::Register<SettingsSlider>("SettingsSlider", [](SettingsSlider& s, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Float("low-value")) s.SetLowValue(*v);
        if (auto v = a.Float("high-value")) s.SetHighValue(*v);
        if (auto v = a.Float("step")) s.SetStep(*v);
        // Applied after the bounds and the step, because SetValue clamps and snaps to those in
        // force at that moment.
        if (auto v = a.Float("value")) s.SetValue(*v);
        if (auto v = a.String("min-label")) s.SetMinLabelText(*v);
        if (auto v = a.String("max-label")) s.SetMaxLabelText(*v);
    });
}
