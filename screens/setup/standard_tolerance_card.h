/*
 * Declares a card that shows one tolerance and reports clicks through two callbacks. It holds its
 * own copy of the tolerance, and SetContent keeps that copy and the labels in step. Whether the
 * card is selected is held as a style class alone, so the owner must unmark the old card when it
 * marks another.
 */
#pragma once
// One tolerance of the standard tab: its name, speed and the four limits (excellent offset and
// angularity, acceptable offset and angularity). A click selects it; the menu button of a
// user-made card asks to delete it.
#include <QString>
#include <array>
#include <functional>

#include "alignment/models/tolerance.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class StandardToleranceCard : public platform::ui::Element {
public:
    enum class MetricType { Offset = 0, Angle = 1 };
    enum class MetricAccent { Excellent = 0, Acceptable = 1 };
    using Callback = std::function<void(const Models::Tolerance&)>;

    static constexpr const char* StyleCard = "standard-card";
    static constexpr const char* StyleSelected = "standard-card--selected";
    static constexpr const char* StyleMenu = "standard-card__menu";

    StandardToleranceCard(Models::Tolerance tolerance, bool isPersonalized, const QString& offsetUnits,
                          const QString& fissureUnits, Callback onSelected, Callback onRemove);

    void SetContent(const Models::Tolerance& tolerance, const QString& offsetUnits, const QString& fissureUnits);
    void SetSelected(bool selected) { EnableInClassList(StyleSelected, selected); }
    bool IsSelected() const { return ClassListContains(StyleSelected); }

    static QString PrintRpm(const Models::Tolerance& tolerance);
    static QString FormatValue(double value, MetricType type);

    // Handed to both callbacks. Replace it through SetContent: assigning it directly would leave
    // the labels showing the old values.
    Models::Tolerance Tolerance;
    bool IsPersonalized;

    platform::ui::Element* MenuButton() const { return _menuButton; }
    const QString& Title() const { return _titleLabel->Text(); }
    const QString& RpmText() const { return _rpmLabel->Text(); }
    // The cell must be 0 to 3: excellent offset, excellent angle, acceptable offset, acceptable
    // angle.
    QString Value(int cell) const { return _valueLabels[static_cast<size_t>(cell)]->Text(); }

private:
    platform::ui::Label* _titleLabel = nullptr;
    platform::ui::Label* _rpmLabel = nullptr;
    // Stays null on a card that is not personalized, so callers of MenuButton() have to check it.
    platform::ui::Element* _menuButton = nullptr;
    platform::ui::Element* _headerRow = nullptr;
    platform::ui::Element* _valueRow = nullptr;
    std::array<platform::ui::Label*, 4> _unitLabels{};
    std::array<platform::ui::Label*, 4> _valueLabels{};
    // Either callback may be empty; the click handlers test before they call.
    Callback _onSelected;
    Callback _onRemove;
};
