/*
 * Creates the option buttons and the indicator, and moves the options between a folded and a
 * fanned-out place by setting their translation. Sizes are measured by a scheduled step after
 * construction, and the arc positions derived from them are computed at an opening and then kept.
 * A tap on the indicator toggles SetActive; a tap on an option goes to Select, which moves the
 * mark, calls back and later changes the indicator's icon. The option list and the button list
 * share their indices.
 */
#include "ui/kit/radial_selector.h"

#include <QPointer>
#include <cmath>

#include "core/log.h"

using platform::ui::Length;

RadialSelector::RadialSelector(const QString& label, std::vector<Option> options, std::function<void(int)> onChange,
                               int selected, const QString& className, bool isActive, int optionAngularSpacing,
                               const QString& styleRes)
    : CustomElement(styleRes), _options(std::move(options)), _onChange(std::move(onChange)), _selected(selected) {
    // The option buttons and the indicator are round buttons: this is their container.
    AddStyleSheet(QString("RoundButton"));
    AddToClassList(StyleRadialSelector);
    if (!className.isEmpty()) AddToClassList(className);

    _optionsContainer = new platform::ui::Element();
    _optionsContainer->AddToClassList("radial-selector__options");
    for (size_t i = 0; i < _options.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* button = new RoundButton([this, index] { Select(index); }, _options[i].Label, StyleOption,
                                       RoundButton::Color::Green, RoundButton::Size::S, !_options[i].Disabled, _options[i].Icon);
        // The delay grows by 80 ms per option, so the buttons move one after another: the third
        // (index 2) starts at 160 ms and arrives at 460 ms.
        button->Style().SetTransitions({{"translate", 300, 80 * index, QEasingCurve::OutCubic},
                                        {"opacity", 200, 80 * index, QEasingCurve::OutCubic}});
        _optionsContainer->HierarchyAdd(button);
        _optionButtons.push_back(button);
    }
    // An index outside the options, such as -1, means that nothing is selected: no button is
    // marked and the indicator starts without an icon.
    const bool hasSelected = _selected >= 0 && _selected < static_cast<int>(_options.size());
    if (hasSelected) _optionButtons[static_cast<size_t>(_selected)]->AddToClassList(StyleOptionSelected);
    HierarchyAdd(_optionsContainer);

    // Without options there is nothing to indicate: the selector shows no indicator.
    if (!_options.empty()) {
        _indicator = new RoundButton([this] { SetActive(!_isActive); }, label, {}, RoundButton::Color::Blue, RoundButton::Size::M,
                                     true, hasSelected ? _options[static_cast<size_t>(_selected)].Icon : QString());
        _indicator->AddToClassList(StyleIndicator);
        HierarchyAdd(_indicator);
    }
    QPointer<RadialSelector> self(this);
    // Sizes are read after a delay because the new elements have not been laid out yet; until then
    // both are 0. The last option's size stands for all options.
    Schedule()
        .Execute([self] {
            if (!self) return;
            if (!self->_optionButtons.empty()) {
                const auto r = self->_optionButtons.back()->Resolved();
                self->_optionSize = {r.LayoutWidth(), r.LayoutHeight()};
            }
            if (self->_indicator) {
                const auto r = self->_indicator->Resolved();
                self->_indicatorSize = {r.LayoutWidth(), r.LayoutHeight()};
            }
        })
        ->StartingIn(MeasureDelayMs);
    // Must precede SetActive, which may compute the positions from it.
    _optionAngularSpacing = optionAngularSpacing;
    SetActive(isActive);
}

RadialSelector::RadialSelector()
    : RadialSelector("", {}, [](int) { Libraries::Log::Info("ui.kit.radial_selector", "onChange"); }, 0, {}, false, -1) {}

// The 144 degree arc is divided by spacing, which counts the gaps and not the buttons. A spacing
// of 4 gives steps of 36: -133, -97, -61, -25 and 11. As y grows downwards, negative angles lie
// above the centre.
float RadialSelector::OptionAngleDegrees(int index, int spacing) {
    // A lone option (or a spacing of 0) stands at the start of the arc.
    const float step = spacing > 0 ? 144.0f / static_cast<float>(spacing) : 0.0f;
    return step * static_cast<float>(index) - 133.0f;
}

// The points are top left corners, hence the half option size taken off. With a 100 x 100
// indicator at (0, 0) and 40 x 40 options, the centre is (50, 50) and the radius 90, so the first
// option at -133 degrees lands at about (-31.4, -35.8).
void RadialSelector::ComputePositions() {
    const int count = static_cast<int>(_optionButtons.size());
    // Three options with -1 give a spacing of 2 and steps of 72 degrees: -133, -61 and 11. A
    // single option gives 0, which OptionAngleDegrees handles without dividing.
    const int spacing = _optionAngularSpacing == -1 ? count - 1 : _optionAngularSpacing;
    const QRectF box = _indicator ? _indicator->LayoutRect() : QRectF();
    const float cx = static_cast<float>(box.left()) + _indicatorSize.first / 2;
    const float cy = static_cast<float>(box.top()) + _indicatorSize.second / 2;
    const float radius = 0.9f * _indicatorSize.first;
    constexpr float DEG = 3.14159265f / 180.0f;
    _circlePositionOptions.clear();
    for (int i = 0; i < count; ++i) {
        const float theta = OptionAngleDegrees(i, spacing) * DEG;
        _circlePositionOptions.emplace_back(cx + radius * std::cos(theta) - _optionSize.first / 2,
                                            cy + radius * std::sin(theta) - _optionSize.second / 2);
    }
}

void RadialSelector::SetActive(bool active) {
    if (active == _isActive) return;
    if (active) {
        AddToClassList(StyleRadialSelectorActive);
        // Runs when the number of positions does not match the buttons, so later openings reuse
        // the first result. The loop below relies on one position per button.
        if (_circlePositionOptions.size() != _optionButtons.size()) ComputePositions();
        for (size_t i = 0; i < _optionButtons.size(); ++i) {
            auto* button = _optionButtons[i];
            if (button->Icon()) button->Icon()->MarkDirtyRepaint();
            if (button->Caption()) button->Caption()->MarkDirtyRepaint();
            const auto [x, y] = _circlePositionOptions[i];
            button->Style().SetTranslate({Length::Px(x), Length::Px(y)});
        }
    } else {
        RemoveFromClassList(StyleRadialSelectorActive);
        // Centred under the indicator, wherever the sheet places it in the selector's box.
        const QRectF box = _indicator ? _indicator->LayoutRect() : QRectF();
        // With a 100 wide indicator at 0 and 40 wide options, x is 50 - 20 = 30.
        const float x = static_cast<float>(box.left()) + _indicatorSize.first / 2 - _optionSize.first / 2;
        const float y = static_cast<float>(box.top()) + _indicatorSize.second / 2 - _optionSize.second / 2;
        for (auto* button : _optionButtons) button->Style().SetTranslate({Length::Px(x), Length::Px(y)});
    }
    _isActive = active;
}

void RadialSelector::Select(int index) {
    // Tapping the option that is already selected does not call back.
    if (index == _selected) return;
    // The old index can lie outside the buttons when the selector started without a selection.
    if (_selected >= 0 && _selected < static_cast<int>(_optionButtons.size())) {
        _optionButtons[static_cast<size_t>(_selected)]->RemoveFromClassList(StyleOptionSelected);
    }
    _optionButtons[static_cast<size_t>(index)]->AddToClassList(StyleOptionSelected);
    _selected = index;
    // Called after _selected has changed, so a handler that asks Selected() gets the new index.
    if (_onChange) _onChange(index);
    if (!_indicator) return;
    // The indicator is hidden first and gets its new icon 400 ms later, so the swap itself is not
    // seen.
    _indicator->AddToClassList(StyleIndicatorHidden);
    QPointer<RadialSelector> self(this);
    const QString icon = _options[static_cast<size_t>(index)].Icon;
    Schedule()
        .Execute([self, icon] {
            // The selector may have been destroyed before the delay ran out.
            if (!self || !self->_indicator) return;
            self->_indicator->ChangeIcon(icon);
            self->_indicator->RemoveFromClassList(StyleIndicatorHidden);
        })
        ->StartingIn(IconSwapDelayMs);
}
