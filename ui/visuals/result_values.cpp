/*
 * Assembles a title row and two graded fields for one axis. Axis and coupling type are handled
 * separately: ChangeAxis sets the title and icon, while FieldTypes decides what the two fields
 * show, both at construction and in ChangeCouplingType. Values and grades are passed on once, at
 * construction; later ones go straight to the fields through FieldTop and FieldBottom.
 */
#include "ui/visuals/result_values.h"

#include "core/l10n/i18n.h"
#include "platform/qt/resources.h"

using platform::ui::Length;

ResultValues::ResultValues(float topValue, Grade topStatus, float bottomValue, Grade bottomStatus,
                           bool /*iconMobileDisabled: the desktop layout always shows the icon*/,
                           Models::CouplingType type, Axis axis, bool hasThermalGrowth) {
    AddToClassList("result-values");
    auto* top = new platform::ui::Element();
    top->AddToClassList("result-values__top");
    _icon = new platform::ui::Image();
    _icon->AddToClassList("result-values__icon");
    _icon->Style().Set(platform::ui::StyleProp::BackgroundImageTint, QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f));
    _icon->Style().SetWidth(Length::Px(40));
    _icon->Style().SetHeight(Length::Px(40));
    _icon->Style().Set(platform::ui::StyleProp::FlexShrink, 0.0f);
    top->HierarchyAdd(_icon);
    _title = new platform::ui::Label();
    _title->AddToClassList("result-values__title");
    top->HierarchyAdd(_title);
    // Needs the title and the icon to exist already, as it writes to both.
    ChangeAxis(axis);

    const auto [topType, bottomType] = FieldTypes(type);
    _fieldTop = new ResultField(topStatus, topValue, topType, hasThermalGrowth);
    _fieldBottom = new ResultField(bottomStatus, bottomValue, bottomType, hasThermalGrowth);
    _fieldBottom->Style().SetMarginTop(Length::Px(44));
    HierarchyAdd(top);
    HierarchyAdd(_fieldTop);
    HierarchyAdd(_fieldBottom);
}

// The first of the pair is for the top field. Every coupling type other than SpacerShaft gets an
// offset above an angularity.
std::pair<ResultField::Type, ResultField::Type> ResultValues::FieldTypes(Models::CouplingType type) {
    if (type == Models::CouplingType::SpacerShaft)
        return {ResultField::Type::SpacerShaft, ResultField::Type::ReverseSpacerShaft};
    return {ResultField::Type::Offset, ResultField::Type::Fissure};
}

void ResultValues::ChangeAxis(Axis axis) {
    _axis = axis;
    // The texts are looked up on each call and an unchanged axis is not skipped, so a repeated
    // call picks up the current language.
    const auto& texts = Internationalization::I18n::Current().result;
    _title->SetText(QString::fromStdString(axis == Axis::Vertical ? texts.VerticalLbl : texts.HorizontalLbl));
    if (_icon)
        _icon->SetTexture(platform::ui::Resources::LoadTexture(axis == Axis::Vertical
                                                                   ? "results/change-position-vertical"
                                                                   : "results/change-position-horizontal"));
}

// Values and grades stay as they are; each field moves its icon to suit its new type, or does
// nothing if the type is the same.
void ResultValues::ChangeCouplingType(Models::CouplingType type) {
    const auto [topType, bottomType] = FieldTypes(type);
    _fieldTop->ChangeType(topType);
    _fieldBottom->ChangeType(bottomType);
}
