#include "ui/visuals/result_field.h"

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::Translate;

namespace {

Element* Piece(const char* cls) {
    auto* e = new Element();
    e->AddToClassList(cls);
    e->SetPickingMode(platform::ui::PickingMode::Ignore);
    return e;
}

}  // namespace

ResultField::ResultField(Grade status, float value, Type type, bool hasThermalGrowth) : _type(type) {
    AddToClassList("results-field");
    AddToClassList("results-correction-field");
    AddToClassList(StatusClass(_status));
    _backgroundIcon = Piece("results-field__background-icon");
    _leftIcon = Piece("results-field__icon");
    _rightIcon = Piece("results-field__icon");
    _rightIcon->AddToClassList("results-field__icon--right");
    _backgroundIcon->HierarchyAdd(_leftIcon);
    _backgroundIcon->HierarchyAdd(_rightIcon);
    ApplyTypeClasses();

    SetValue(status, value, false);

    _unit = Piece("results-field__unit-text");
    _unit->HierarchyAdd(Piece("results-field__unit-text-left-corner"));
    _unitLabel = new platform::ui::Label();
    _unitLabel->AddToClassList("results-field__unit-label");
    _unitLabel->SetPickingMode(platform::ui::PickingMode::Ignore);
    if (auto* setup = MeasurementSetup::Instance()) {
        const auto* settings = Models::Settings::Instance();
        const std::string unit = type == Type::Offset
                                     ? setup->FormatUnits()
                                     : setup->FormatFissureUnits(settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm);
        _unitLabel->SetText(QString::fromStdString(unit));
    }
    _unit->HierarchyAdd(_unitLabel);
    _unit->HierarchyAdd(Piece("results-field__unit-text-right-corner"));
    HierarchyAdd(_unit);
    AddToClassList("results-field__text--with-unit");

    if (hasThermalGrowth) {
        AddToClassList("results-field--growth");
        HierarchyAdd(Piece("result-field__growth-icon"));
    }
    HierarchyAdd(_backgroundIcon);
}

QString ResultField::StatusClass(Grade status) {
    switch (status) {
        case Grade::Bad: return "results-field--bad";
        case Grade::Acceptable: return "results-field--acceptable";
        default: return "results-field--excellent";
    }
}

QString ResultField::Print(float value) {
    if (const auto* settings = Models::Settings::Instance())
        return QString::fromStdString(settings->PrintWithPrecision(value));
    return QString::number(double(value), 'f', 2);
}

void ResultField::SetStatus(Grade status) {
    const QString oldClass = StatusClass(_status);
    const QString newClass = StatusClass(status);
    _status = status;
    if (oldClass == newClass) return;
    RemoveFromClassList(oldClass);
    AddToClassList(newClass);
}

void ResultField::SetValue(Grade status, float value, bool inverted) {
    const float v = inverted ? -value : value;
    const QString text = Print(v);
    if (text == _valueStr) return;
    _valueStr = text;
    SetText(text);
    _value = v;
    SetStatus(status);
    MoveRightIcon();
}

void ResultField::MoveRightIcon() {
    float rotation = 0;
    Translate translate{Length::Px(0), Length::Px(0)};
    if (_type == Type::Offset) {
        const float step = _status == Grade::Bad ? 5.5f : _status == Grade::Acceptable ? 3.5f : 0.0f;
        if (step != 0) translate.Y = Length::Px(_value > 0 ? -step : step);
    } else if (_status == Grade::Bad) {
        rotation = _value < 0 ? 15.0f : -15.0f;
        translate.X = Length::Px(3);
    } else if (_status == Grade::Acceptable) {
        rotation = _value < 0 ? 8.0f : -8.0f;
        translate.X = Length::Px(2);
    }
    auto& style = _rightIcon->Style();
    if (style.Rotate().value_or(0.0f) != rotation) style.SetRotate(rotation);
    const Translate current = style.GetTranslate().value_or(Translate{Length::Px(0), Length::Px(0)});
    if (!(current == translate)) style.SetTranslate(translate);
}

void ResultField::ApplyTypeClasses() {
    if (_type == Type::SpacerShaft) {
        AddToClassList("results-field--reverse");
        _rightIcon->AddToClassList("results-field__icon--spacer-shaft");
    } else if (_type == Type::ReverseSpacerShaft) {
        _leftIcon->AddToClassList("results-field__icon--spacer-shaft");
    }
}

void ResultField::ChangeType(Type newType) {
    if (newType == _type) return;
    RemoveFromClassList("results-field--reverse");
    _leftIcon->RemoveFromClassList("results-field__icon--spacer-shaft");
    _rightIcon->RemoveFromClassList("results-field__icon--spacer-shaft");
    _type = newType;
    ApplyTypeClasses();
    MoveRightIcon();
}
