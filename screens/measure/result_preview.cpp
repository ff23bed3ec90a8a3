/*
 * Builds the vertical and horizontal blocks once, in the constructor, and afterwards changes only
 * label texts, grade classes and icon classes. SetValues is the way in for data: it wipes the old
 * grades, shows placeholders for an empty result, and otherwise takes the grade and the coupling
 * type from the shared models to choose what the left column shows. When the coupling differs from
 * the remembered one, it has ChangeCouplingType swap the icons. The ring captions are a separate
 * element with fixed texts.
 */
#include "screens/measure/result_preview.h"

#include "alignment/models/results_measurement.h"
#include "core/l10n/i18n.h"
#include "platform/qt/text_element.h"

using platform::ui::Element;
using platform::ui::Label;

namespace {

// The return after the switch catches a value outside the enum and grades it Bad, the most
// cautious answer. With no default case, the compiler can still warn about a new enumerator.
const char* GradeClass(EvaluationValueResultMeasurement grade) {
    switch (grade) {
        case EvaluationValueResultMeasurement::Excellent: return ResultPreview::EXCELLENT_CLASS;
        case EvaluationValueResultMeasurement::Acceptable: return ResultPreview::ACCEPTABLE_CLASS;
        case EvaluationValueResultMeasurement::Bad: return ResultPreview::BAD_CLASS;
    }
    return ResultPreview::BAD_CLASS;
}

// Without a settings model the number falls back to two decimals, so 0.126 prints as 0.13.
QString Print(double value) {
    auto* settings = Models::Settings::Instance();
    return settings ? QString::fromStdString(settings->PrintWithPrecision(value)) : QString::number(value, 'f', 2);
}

}  // namespace

// BuildBlock fills the label and icon members through its reference parameters. Both calls have to
// be made here, since SetValues uses those pointers without a null check.
ResultPreview::ResultPreview(const QString& className, const QString& styleRes) : CustomElement(styleRes) {
    if (!className.isEmpty()) AddToClassList(className);
    HierarchyAdd(BuildBlock("V", _verticalLeft, _verticalRight, _verticalLeftIcon, _verticalRightIcon));
    auto* horizontal = BuildBlock("H", _horizontalLeft, _horizontalRight, _horizontalLeftIcon, _horizontalRightIcon);
    horizontal->Style().SetMarginBottom(platform::ui::Length::Px(0));
    HierarchyAdd(horizontal);
}

// The icons start with the classes of the standard coupling. That matches the initial
// _couplingType, so a first standard result needs no icon change.
Element* ResultPreview::BuildBlock(const QString& axis, Label*& left, Label*& right, Element*& leftIcon, Element*& rightIcon) {
    auto* block = CreateNamedElement("result-preview");
    auto* header = CreateNamedElement("header");
    auto makeHeaderCell = [&](const char* side, const char* iconClass, Element*& icon) {
        auto* cell = CreateElement(new Element(), {"cell", side});
        icon = CreateElement(new Element(), {"header__icon", iconClass});
        cell->HierarchyAdd(icon);
        cell->HierarchyAdd(CreateElement(new Label(axis), {"header__title"}));
        header->HierarchyAdd(cell);
    };
    makeHeaderCell("cell--left", "offset-icon", leftIcon);
    makeHeaderCell("cell--right", "fissure-icon", rightIcon);
    auto* values = CreateNamedElement("values");
    left = CreateElement(new Label(Placeholder), {"cell", "cell--left"});
    right = CreateElement(new Label(Placeholder), {"cell", "cell--right"});
    values->HierarchyAdd(left);
    values->HierarchyAdd(right);
    block->HierarchyAdd(header);
    block->HierarchyAdd(values);
    return block;
}

// Removes all three classes because the label does not record which one it carries.
void ResultPreview::ClearFieldClasses(Label* label) {
    if (!label) return;
    label->RemoveFromClassList(EXCELLENT_CLASS);
    label->RemoveFromClassList(ACCEPTABLE_CLASS);
    label->RemoveFromClassList(BAD_CLASS);
}

void ResultPreview::SetValues(const ResultMeasurement& r) {
    // Grades are wiped before anything else; a label going from Excellent to Bad would otherwise
    // carry both classes.
    for (auto* label : {_verticalLeft, _verticalRight, _horizontalLeft, _horizontalRight}) ClearFieldClasses(label);
    // An empty result returns before the coupling is read, so the icons and the remembered type
    // stay as they were.
    if (!r.HasValue()) {
        for (auto* label : {_verticalLeft, _verticalRight, _horizontalLeft, _horizontalRight}) label->SetText(Placeholder);
        return;
    }
    // The grade of the selected result comes first, and r is evaluated only when there is none.
    // Without a results model e stays empty and the numbers appear ungraded.
    std::optional<EvaluationResultMeasurement> e;
    if (auto* results = ResultsMeasurement::Instance()) {
        e = results->EvaluationSelectedResult();
        if (!e) e = ResultsMeasurement::EvaluateResult(r);
    }
    auto* settings = Models::Settings::Instance();
    const auto c = settings ? settings->CouplingType() : Models::CouplingType::Standard;
    // Only the left column depends on the coupling. With a VerticalOffset of 0.05 and a
    // VerticalFissureSpacerShaft of 0.12, a spacer shaft shows 0.12 and any other coupling 0.05.
    // The value and its grade must follow this same flag, or the colour would belong to another
    // number.
    const bool spacer = c == Models::CouplingType::SpacerShaft;
    const double vLeft = spacer ? r.VerticalFissureSpacerShaft : r.VerticalOffset;
    const double hLeft = spacer ? r.HorizontalFissureSpacerShaft : r.HorizontalOffset;
    if (e) {
        _verticalLeft->AddToClassList(GradeClass(spacer ? e->VerticalFissureSpacerShaft : e->VerticalOffset));
        _verticalRight->AddToClassList(GradeClass(e->VerticalFissure));
        _horizontalLeft->AddToClassList(GradeClass(spacer ? e->HorizontalFissureSpacerShaft : e->HorizontalOffset));
        _horizontalRight->AddToClassList(GradeClass(e->HorizontalFissure));
    }
    if (c != _couplingType) ChangeCouplingType(c);
    _verticalLeft->SetText(Print(vLeft));
    _verticalRight->SetText(Print(r.VerticalFissure));
    _horizontalLeft->SetText(Print(hLeft));
    _horizontalRight->SetText(Print(r.HorizontalFissure));
}

// The type is stored before the check, so SetValues does not call again for a type that has no
// icons of its own.
void ResultPreview::ChangeCouplingType(Models::CouplingType c) {
    _couplingType = c;
    if (c != Models::CouplingType::Standard && c != Models::CouplingType::SpacerShaft) return;
    const bool spacer = c == Models::CouplingType::SpacerShaft;
    // The two classes are switched as opposites, which leaves each icon with exactly one of them.
    for (auto* icon : {_verticalLeftIcon, _horizontalLeftIcon}) {
        icon->EnableInClassList("offset-icon", !spacer);
        icon->EnableInClassList("spacer-shaft-icon", spacer);
    }
    for (auto* icon : {_verticalRightIcon, _horizontalRightIcon}) {
        icon->EnableInClassList("fissure-icon", !spacer);
        icon->EnableInClassList("reverse-spacer-shaft-icon", spacer);
    }
}

// The texts are read once from the current language, so a language change needs a new element.
ProgressBarLabels::ProgressBarLabels() {
    AddToClassList("progress-bar-labels");
    const auto& texts = Internationalization::I18n::Current().measurement;
    HierarchyAdd(CreateLabel(1, QString::fromStdString(texts.measurementsTable.QualityLbl).toUpper()));
    HierarchyAdd(CreateLabel(2, QString::fromStdString(texts.Points).toUpper(), PointsName));
}

Element* ProgressBarLabels::CreateLabel(int n, const QString& text, const QString& name) {
    auto* label = CustomElement::CreateElement(new Element(), {"progress-bar-label"});
    if (!name.isEmpty()) label->SetName(name);
    label->HierarchyAdd(CustomElement::CreateElement(new Label(QString::number(n)), {"progress-bar-label__number"}));
    label->HierarchyAdd(CustomElement::CreateElement(new Label(text), {"progress-bar-label__text"}));
    return label;
}
