#pragma once
// A round indicator button that fans its option buttons out on an arc above itself when tapped
// and folds them back when tapped again. Choosing an option marks it, calls back with its index
// and swaps the indicator's icon for the option's after a short fade.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "ui/kit/custom_element.h"
#include "ui/kit/round_button.h"

class RadialSelector : public CustomElement {
public:
    static constexpr const char* StyleResource = "RadialSelector";
    static constexpr const char* StyleRadialSelector = "radial-selector";
    static constexpr const char* StyleIndicator = "radial-selector__indicator";
    static constexpr const char* StyleOption = "radial-selector__option";
    static constexpr const char* StyleRadialSelectorActive = "radial-selector--active";
    static constexpr const char* StyleIndicatorHidden = "radial-selector__indicator--hidden";
    static constexpr const char* StyleOptionSelected = "radial-selector__option--selected";
    static constexpr int MeasureDelayMs = 100;
    static constexpr int IconSwapDelayMs = 400;

    struct Option {
        Option(QString label, QString icon, bool disabled = false)
            : Label(std::move(label)), Icon(std::move(icon)), Disabled(disabled) {}
        QString Label;
        QString Icon;
        bool Disabled = false;
    };

    // optionAngularSpacing -1: the number of options - 1, so that they span the whole arc.
    RadialSelector(const QString& label, std::vector<Option> options, std::function<void(int)> onChange, int selected,
                   const QString& className, bool isActive, int optionAngularSpacing = -1,
                   const QString& styleRes = StyleResource);
    // For markup: no options (and so no indicator); the call-back only logs.
    RadialSelector();

    void SetActive(bool active);
    bool IsActive() const { return _isActive; }
    int Selected() const { return _selected; }

    // Fan-out angle of option i in degrees: from -133 over the top towards +11.
    static float OptionAngleDegrees(int index, int spacing);

    RoundButton* Indicator() const { return _indicator; }
    const std::vector<RoundButton*>& OptionButtons() const { return _optionButtons; }
    const std::vector<std::pair<float, float>>& Positions() const { return _circlePositionOptions; }

private:
    void Select(int index);
    void ComputePositions();

    RoundButton* _indicator = nullptr;
    platform::ui::Element* _optionsContainer = nullptr;
    std::vector<RoundButton*> _optionButtons;
    std::pair<float, float> _optionSize{0, 0};
    std::pair<float, float> _indicatorSize{0, 0};
    std::vector<Option> _options;
    std::function<void(int)> _onChange;
    int _optionAngularSpacing = -1;
    bool _isActive = false;
    int _selected = 0;
    std::vector<std::pair<float, float>> _circlePositionOptions;
};
