/*
 * Builds the tolerance table once, in the constructor, from the speed, units and coupling type in
 * force at that moment; a later change of these does not reach the texts of an existing table. A
 * click on a row changes nothing here directly: it hands the level to the tolerances model. The
 * highlight and the stars move when SetAccuracy is called, which relies on the rows the
 * constructor stored.
 */
#include "screens/setup/gost_tolerances.h"

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/text_element.h"
#include "platform/qt/ui_events.h"
#include "screens/setup/tolerance_elements.h"
#include "ui/kit/accuracy_stars.h"

using platform::ui::Element;
using platform::ui::Label;

using ToleranceElements::General;
using ToleranceElements::Make;
using ToleranceElements::MakeLabel;

namespace {

// The three cells of a row.
std::array<Element*, 3> MakeCells(Element* row) {
    auto* left = Make("gost-cell", row);
    left->AddToClassList("gost-cell--small");
    auto* middle = Make("gost-cell", row);
    middle->AddToClassList("gost-cell--right-no-radius");
    auto* right = Make("gost-cell", row);
    right->AddToClassList("gost-cell--left-no-radius");
    return {left, middle, right};
}

// Icon, caption and unit all follow the one flag, so they cannot disagree within a cell. Without a
// setup the unit label is still added, but empty; without settings the angular unit falls back to
// millimetres.
void MetricCell(Element* cell, bool offset) {
    const auto& dialog = Internationalization::I18n::Current().tolerances.addToleranceDialog;
    Make(offset ? "gost-cell__offset-icon" : "gost-cell__fissure-icon", cell);
    MakeLabel(QString::fromStdString(offset ? dialog.OffsetLbl : dialog.FissureLbl), "gost-cell__title", cell);
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    QString unit;
    if (setup) {
        unit = QString::fromStdString(offset ? setup->FormatUnits()
                                             : setup->FormatFissureUnits(settings ? settings->UnitType()
                                                                                  : ArvixOpticAlgorithms::Units::Mm));
    }
    MakeLabel(unit, "gost-cell__unit", cell);
}

}  // namespace

GOST::GOST() {
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    AddToClassList("gost");
    const auto& i18n = Internationalization::I18n::Current();
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    // Missing models do not stop the table from being built: the speed then counts as 0, the
    // coupling as one without a spacer shaft and the units as millimetres.
    const float rpm = setup ? setup->Rpm() : 0.0f;
    const bool spacer = settings && settings->CouplingType() == Models::CouplingType::SpacerShaft;
    const auto units = settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;

    auto* header = Make("gost-header", this);
    MakeLabel(QString::fromStdString(i18n.tolerances.GostName), "gost-header__title", header);
    _accuracyStars = new AccuracyStars(3, 0, AccuracyStars::Type::Filled);
    header->HierarchyAdd(_accuracyStars);
    auto* rpmLabel = MakeLabel(ToleranceElements::SpeedCaption(General(rpm)), "gost-header__rpm", header);
    rpmLabel->SetEnableRichText(true);

    auto* tableHeader = Make("gost-row", this);
    auto headerCells = MakeCells(tableHeader);
    MakeLabel(QString::fromStdString(i18n.tolerances.AccuracyLbl), "gost-cell__title", headerCells[0]);
    // With a spacer shaft both columns are angular limits; otherwise the middle one is the offset.
    // The value rows below make the same choice and must stay in step with it.
    MetricCell(headerCells[1], !spacer);
    MetricCell(headerCells[2], false);

    // The number behind a level serves as the index into _rows and _limits and, plus one, as its
    // star count: the level with value 0 gets one star, the one with value 2 gets three. The
    // enumerators must therefore stay within 0 to 2.
    for (auto accuracy : {ToleranceGOST::Accuracy::Minimal, ToleranceGOST::Accuracy::Standard,
                          ToleranceGOST::Accuracy::High}) {
        auto* row = Make("gost-row", this);
        row->AddToClassList("gost-row--values");
        auto cells = MakeCells(row);
        auto* stars = new AccuracyStars(static_cast<int>(accuracy) + 1, 0, AccuracyStars::Type::Outline);
        stars->AddToClassList("gost-cell--star");
        cells[0]->HierarchyAdd(stars);
        // No tolerance may come back for this speed; the row then shows "--" in both columns but
        // is still built and can still be clicked.
        const auto tolerance = ToleranceGOST::CreateTolerance(accuracy, rpm, units, spacer);
        const QString middle = tolerance ? General(spacer ? tolerance->ExcellentFissure() : tolerance->ExcellentOffset)
                                         : QString("--");
        const QString right = tolerance ? General(tolerance->ExcellentFissure()) : QString("--");
        MakeLabel(middle, nullptr, cells[1]);
        MakeLabel(right, nullptr, cells[2]);
        _rows[Index(accuracy)] = {row, stars};
        _limits[Index(accuracy)] = {middle, right};
        // The handler captures the level alone and looks the model up at click time, so it depends
        // neither on this element nor on a model that existed when the table was built.
        row->RegisterCallback<platform::ui::ClickEvent>([accuracy](platform::ui::ClickEvent&) {
            if (auto* model = Models::Tolerances::Instance()) model->SelectAccuracyGOST(accuracy);
        });
    }
}

void GOST::SetAccuracy(ToleranceGOST::Accuracy accuracy) {
    _accuracyStars->SetActiveStars(static_cast<int>(accuracy) + 1);
    // The old row is cleared before the new one is marked. In the reverse order, choosing the
    // level that is already active would end with its row unmarked and its stars at 0.
    if (_currentAccuracy) {
        auto [row, stars] = _rows[Index(*_currentAccuracy)];
        row->RemoveFromClassList(StyleRowActive);
        stars->SetActiveStars(0);
    }
    auto [row, stars] = _rows[Index(accuracy)];
    row->AddToClassList(StyleRowActive);
    stars->SetActiveStars(static_cast<int>(accuracy) + 1);
    _currentAccuracy = accuracy;
}
