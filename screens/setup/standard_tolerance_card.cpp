/*
 * Turns one tolerance into a clickable card with a name and speed header above a four-column
 * table. The constructor builds the elements once and ends with SetContent, which writes the
 * texts; later calls of SetContent rewrite the labels and leave the elements alone. Clicks change
 * nothing here: they are passed with the current Tolerance to the callbacks given at construction,
 * so the owner decides about selection and deletion.
 */
#include "screens/setup/standard_tolerance_card.h"

#include "ui/kit/plain_text.h"

#include <QLocale>

#include "platform/qt/ui_events.h"
#include "screens/setup/tolerance_elements.h"

using platform::ui::Element;
using platform::ui::Label;

using ToleranceElements::Make;
using ToleranceElements::MakeLabel;

StandardToleranceCard::StandardToleranceCard(Models::Tolerance tolerance, bool isPersonalized, const QString& offsetUnits,
                                             const QString& fissureUnits, Callback onSelected, Callback onRemove)
    : Tolerance(std::move(tolerance)),
      IsPersonalized(isPersonalized),
      _onSelected(std::move(onSelected)),
      _onRemove(std::move(onRemove)) {
    AddToClassList(StyleCard);
    auto* header = Make("standard-card__header", this);
    _titleLabel = MakeLabel({}, "standard-card__title", header);
    auto* right = Make("standard-card__header-right", header);
    _rpmLabel = MakeLabel({}, "standard-card__rpm", right);
    _rpmLabel->SetEnableRichText(true);
    // Decided once at construction: SetContent does not add or remove the button, so a card keeps
    // its kind for life.
    if (IsPersonalized) {
        _menuButton = Make(StyleMenu, right);
        _menuButton->RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent& e) {
            // The delete request is not a selection of the card.
            e.StopPropagation();
            if (_onRemove) _onRemove(Tolerance);
        });
    }
    auto* metrics = Make("standard-card__metrics", this);
    _headerRow = Make("standard-card__table-row", metrics);
    _headerRow->AddToClassList("standard-card__table-row--header");
    _valueRow = Make("standard-card__table-row", metrics);
    _valueRow->AddToClassList("standard-card__table-row--values");
    // i < 2 picks the excellent grade and an even i the offset, so cells 0 to 3 are excellent
    // offset, excellent angle, acceptable offset, acceptable angle. SetContent fills the cells by
    // the same index, so the two orders must change together.
    for (int i = 0; i < 4; ++i) {
        const bool excellent = i < 2;
        const bool offset = i % 2 == 0;
        const char* accent = excellent ? "standard-card__table-cell--excellent" : "standard-card__table-cell--acceptable";
        auto* head = Make("standard-card__table-cell", _headerRow);
        head->AddToClassList("standard-card__table-cell--header");
        head->AddToClassList(accent);
        auto* icon = Make("standard-card__metric-icon", head);
        icon->AddToClassList(offset ? "standard-card__metric-icon--offset" : "standard-card__metric-icon--angle");
        _unitLabels[static_cast<size_t>(i)] = MakeLabel({}, "standard-card__metric-label", head);
        auto* value = Make("standard-card__table-cell", _valueRow);
        value->AddToClassList(accent);
        _valueLabels[static_cast<size_t>(i)] = MakeLabel("--", "standard-card__metric-value", value);
        for (auto* cell : {head, value}) {
            cell->AddToClassList(offset ? "no-right-border-radius" : "no-left-border-radius");
            // Cell 2 is the first acceptable one, which puts the separator between the two grades.
            if (i == 2) cell->AddToClassList("standard-card__cell--separator");
        }
    }
    // The member is read at the time of the click, so after SetContent the card reports the new
    // tolerance.
    RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent&) {
        if (_onSelected) _onSelected(Tolerance);
    });
    setCursor(Qt::PointingHandCursor);
    SetContent(Tolerance, offsetUnits, fissureUnits);
}

QString StandardToleranceCard::PrintRpm(const Models::Tolerance& tolerance) {
    // MinRpm 1000 and MaxRpm 2000 give "1000 - 2000"; with a MaxRpm of zero or less the single Rpm
    // is printed.
    if (tolerance.MaxRpm > 0) return QString("%1 - %2").arg(tolerance.MinRpm).arg(tolerance.MaxRpm);
    return ToleranceElements::General(static_cast<double>(tolerance.Rpm));
}

// Angles keep both decimals (0.5 gives "0.50"), offsets lose trailing zeros (0.50 gives "0.5",
// 2.00 gives "2"). The C locale guarantees the point that the trimming loop looks for; once the
// point is gone the loop ends, so 100.00 becomes "100" and not "1".
QString StandardToleranceCard::FormatValue(double value, MetricType type) {
    const QLocale invariant = QLocale::c();
    if (type == MetricType::Angle) return invariant.toString(value, 'f', 2);
    // Up to two decimals.
    QString text = invariant.toString(value, 'f', 2);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
    return text;
}

void StandardToleranceCard::SetContent(const Models::Tolerance& tolerance, const QString& offsetUnits,
                                       const QString& fissureUnits) {
    Tolerance = tolerance;
    // The user's name for it, shown as typed.
    PlainText::Show(_titleLabel, QString::fromStdString(tolerance.Name));
    _rpmLabel->SetText(ToleranceElements::SpeedCaption(PrintRpm(tolerance)));
    const double values[4] = {tolerance.ExcellentOffset, tolerance.ExcellentFissure(), tolerance.AcceptableOffset,
                              tolerance.AcceptableFissure()};
    for (size_t i = 0; i < 4; ++i) {
        const auto type = i % 2 == 0 ? MetricType::Offset : MetricType::Angle;
        _valueLabels[i]->SetText(FormatValue(values[i], type));
        _unitLabels[i]->SetText(type == MetricType::Offset ? offsetUnits : fissureUnits);
    }
}
