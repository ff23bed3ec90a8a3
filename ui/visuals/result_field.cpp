/*
 * Builds the field from nested elements and keeps its text, grade class and icon pose in step with
 * the value. SetValue prints the value, compares it with the last print, and on a change updates
 * the text, then the class, then the right icon. Each layout pass ends in FitValue, which measures
 * the text against the free width and shrinks the font or drops decimals. _valueStr keeps the full
 * print throughout, while the label's own text may be a shorter one.
 */
#include "ui/visuals/result_field.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/utils/string_utils.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::Translate;

namespace {

// The look's smallest text: a value too long even as a whole number shrinks no further.
constexpr float SMALLEST_TEXT_PX = 12.0f;

// Counts the characters after the first point: "12.345" gives 6 - 2 - 1 = 3, a whole number gives
// 0.
int Decimals(const QString& text) {
    const qsizetype point = text.indexOf('.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// QFont takes whole pixel sizes above zero, so 39.6 is measured as 40 and anything smaller than 1
// as 1.
QFont SizedFont(QFont font, float px) {
    font.setPixelSize(std::max(1, int(std::lround(px))));
    return font;
}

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
    // _status still has its default here; SetStatus later removes exactly this class if the given
    // grade needs another.
    AddToClassList(StatusClass(_status));
    _backgroundIcon = Piece("results-field__background-icon");
    _leftIcon = Piece("results-field__icon");
    _rightIcon = Piece("results-field__icon");
    _rightIcon->AddToClassList("results-field__icon--right");
    _backgroundIcon->HierarchyAdd(_leftIcon);
    _backgroundIcon->HierarchyAdd(_rightIcon);
    ApplyTypeClasses();

    // Comes after the icons are built, because SetValue ends in MoveRightIcon, which uses
    // _rightIcon unchecked.
    SetValue(status, value, false);

    _unit = Piece("results-field__unit-text");
    _unit->HierarchyAdd(Piece("results-field__unit-text-left-corner"));
    _unitLabel = new platform::ui::Label();
    _unitLabel->AddToClassList("results-field__unit-label");
    _unitLabel->SetPickingMode(platform::ui::PickingMode::Ignore);
    // Without a setup the label stays empty but the unit box is still added. Without settings an
    // angular field falls back to Mm.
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
        // Any grade other than Bad and Acceptable ends up here.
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
    // Compares classes, not grades, since several grades may share one class. The new grade is
    // already stored by then.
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
    // Value and grade must both be stored before MoveRightIcon, which reads them. The stored value
    // has the sign that is shown, after any inversion.
    _value = v;
    SetStatus(status);
    MoveRightIcon();
}

// Works the pose out afresh from type, grade and sign, so nothing of an earlier pose remains. A
// bad offset of 0.3 moves the icon to Y -5.5 and one of -0.3 to +5.5; an acceptable angularity of
// -0.3 turns it by 8 degrees and shifts it 2 px. An excellent grade gives zero for both.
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
    // An unset style counts as zero, and a pose already in place is not written again.
    if (style.Rotate().value_or(0.0f) != rotation) style.SetRotate(rotation);
    const Translate current = style.GetTranslate().value_or(Translate{Length::Px(0), Length::Px(0)});
    if (!(current == translate)) style.SetTranslate(translate);
}

// Only adds classes, so a change of type has to remove the old ones first, as ChangeType does.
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

void ResultField::LayoutChildren() {
    // The base class goes first: FitValue reads the rectangles of the laid-out children.
    Label::LayoutChildren();
    FitValue();
}

// The width the value's line may take at this size: the content box, short of the unit box and
// the shaft ends where they share the line's rows.
float ResultField::Room(float fontPx) const {
    const QRectF content = ContentRect();
    const qreal line = QFontMetricsF(SizedFont(font(), fontPx)).height();
    const qreal top = content.center().y() - line / 2;
    const qreal bottom = top + line;
    qreal right = content.right();
    for (const Element* part : {_unit, _backgroundIcon}) {
        if (!part) continue;
        const QRectF box = part->LayoutRect();
        // A box limits the width only if it shares rows with the centred line. With the centre at
        // 50 and a line height of 40 the line spans 30 to 70, so a box ending at 30 is passed
        // over. A smaller font has a lower line and may therefore gain room.
        if (box.isEmpty() || box.bottom() <= top || box.top() >= bottom) continue;
        right = std::min(right, box.left() - GapPx);
    }
    return float(right - content.left());
}

float ResultField::Need(const QString& text, float fontPx) const {
    const QFontMetricsF fm(SizedFont(font(), fontPx));
    // The huge rectangle keeps the text from being confined, and rounding up keeps a fraction of a
    // pixel from being lost.
    return float(std::ceil(fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft, text).width()));
}

// Starts from the full print and the sheet size on every pass, so a field that grows wider gets
// its decimals and size back. Three stages follow, each stopping once the text fits: shrink to
// MinFontPx, drop decimals, shrink to SMALLEST_TEXT_PX.
void ResultField::FitValue() {
    if (_valueStr.isEmpty() || ContentRect().isEmpty()) return;
    // Read only while no size is remembered: once a smaller inline size is set, font() may report
    // that one instead. A font without a pixel size reports -1 and ends the pass.
    if (_sheetFontPx <= 0) _sheetFontPx = float(font().pixelSize());
    if (_sheetFontPx <= 0) return;
    const auto fits = [&](const QString& text, float px) { return Need(text, px) <= Room(px); };
    float px = _sheetFontPx;
    QString text = _valueStr;
    while (!fits(text, px) && px > MinFontPx) px = std::max(MinFontPx, px - 1.0f);
    // A print with 3 decimals tries 2, 1 and 0; a whole number starts at -1 and skips the loop.
    // Each try formats _value again instead of cutting the text.
    for (int decimals = Decimals(_valueStr) - 1; decimals >= 0 && !fits(text, px); --decimals) {
        text = QString::fromStdString(Libraries::StringUtils::FormatFixed(double(_value), decimals));
    }
    while (!fits(text, px) && px > SMALLEST_TEXT_PX) px = std::max(SMALLEST_TEXT_PX, px - 1.0f);
    if (text != Text()) SetText(text);
    if (px < _sheetFontPx) {
        Style().SetFontSize(px);
    } else if (Style().FontSize()) {
        // The full size fits again, so the inline size goes, and the zero makes the next pass read
        // the sheet's size anew.
        Style().Clear(platform::ui::StyleProp::FontSize);
        _sheetFontPx = 0;
    }
}
