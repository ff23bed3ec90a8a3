#pragma once
// A horizontal slider of float values that snaps to steps counted from its low bound, with a
// minimum, a value and a maximum label under the track. OnValueChanged is raised whenever the
// value changes, by the user or by code.
#include <QString>
#include <functional>

#include "platform/core/event.h"
#include "platform/qt/element.h"
#include "platform/qt/slider.h"
#include "platform/qt/text_element.h"

class SettingsSlider : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "SettingsSlider";
    static constexpr const char* StyleRoot = "settings-slider";
    static constexpr const char* StyleControlArea = "settings-slider__control-area";
    static constexpr const char* StyleTrack = "settings-slider__track";
    static constexpr const char* StyleFill = "settings-slider__fill";
    static constexpr const char* StyleControl = "settings-slider__control";
    static constexpr const char* StyleLabels = "settings-slider__labels";
    static constexpr const char* StyleLabel = "settings-slider__label";
    static constexpr const char* StyleLabelMin = "settings-slider__label--min";
    static constexpr const char* StyleLabelValue = "settings-slider__label--value";
    static constexpr const char* StyleLabelMax = "settings-slider__label--max";

    SettingsSlider(float lowValue, float highValue, float value, float step, std::function<void(float)> onValueChanged,
                   const QString& styleRes = StyleResource);
    // For markup: 0 to 1, value 0.5, no snapping.
    SettingsSlider();

    float LowValue() const { return _lowValue; }
    void SetLowValue(float v);
    float HighValue() const { return _highValue; }
    void SetHighValue(float v);
    float Step() const { return _step; }
    void SetStep(float v);
    float Value() const { return _value; }
    void SetValue(float v);
    QString MinLabelText() const { return _minLabel->Text(); }
    void SetMinLabelText(const QString& text) { _minLabel->SetText(text); }
    QString MaxLabelText() const { return _maxLabel->Text(); }
    void SetMaxLabelText(const QString& text) { _maxLabel->SetText(text); }

    platform::Event<float>& OnValueChanged() { return _onValueChanged; }
    // None restores the default.
    void SetValueFormatter(std::function<QString(float)> formatter);
    void SetStaticValueLabel(const QString& text);
    void SetDynamicValueLabel();
    // At most two decimals, no trailing zeros, in the current culture.
    static QString DefaultValueFormatter(float value);
    static bool ApproximatelyEqual(float a, float b);

    // For tests.
    platform::ui::Slider* Control() const { return _slider; }
    platform::ui::Element* Fill() const { return _fill; }
    platform::ui::Label* ValueLabel() const { return _valueLabel; }

    static void RegisterMarkup();

private:
    float Normalise(float v) const;
    void OnSliderChanged(float raw);
    void Redraw();

    platform::ui::Slider* _slider = nullptr;
    platform::ui::Element* _fill = nullptr;
    platform::ui::Label* _minLabel = nullptr;
    platform::ui::Label* _valueLabel = nullptr;
    platform::ui::Label* _maxLabel = nullptr;
    float _lowValue = 0;
    float _highValue = 1;
    float _step = 0;
    float _value = 0;
    bool _isValueLabelDynamic = true;
    QString _staticValueLabelText;
    std::function<QString(float)> _valueFormatter = DefaultValueFormatter;
    platform::Event<float> _onValueChanged;
};
