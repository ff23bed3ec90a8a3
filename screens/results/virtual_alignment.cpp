/*
 * Puts a layer of labels over the unlocked correction fields of both planes, through which a shift
 * can be typed for each of those feet. A click on a label makes it the active field and opens the
 * one keypad that all labels share. Confirming a number there hands it to the change callback,
 * writes it into the label and closes the keypad. _activeField, a foot index and a plane flag,
 * ties these steps together, with index -1 standing for none. The rest finds a spot where the
 * keypad covers neither the labels nor the widgets named through KeepInSight.
 */
#include "screens/results/virtual_alignment.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "alignment/models/measurement_setup.h"
#include "ui/kit/digital_pad.h"

using platform::ui::Length;

VirtualAlignment::VirtualAlignment(const std::vector<CorrectionField*>& vertical,
                                   const std::vector<CorrectionField*>& horizontal, FieldChanged onFieldChanged,
                                   bool isTurnedAround)
    : CustomElement(StyleResource), _isTurnedAround(isTurnedAround), _onFieldChanged(std::move(onFieldChanged)) {
    AddToClassList("virtual-alignment");
    // Both pairs keep one slot per foot, so an index means the same foot here, in _targets and in
    // the callback. Slots of locked or missing fields stay null.
    _fields = {std::vector<platform::ui::Label*>(vertical.size(), nullptr),
               std::vector<platform::ui::Label*>(horizontal.size(), nullptr)};
    _targets = {std::vector<CorrectionField*>(vertical.size(), nullptr),
                std::vector<CorrectionField*>(horizontal.size(), nullptr)};
    for (size_t i = 0; i < vertical.size(); ++i)
        if (vertical[i] && !vertical[i]->IsLocked()) CreateField(vertical[i], int(i), true);
    for (size_t i = 0; i < horizontal.size(); ++i)
        if (horizontal[i] && !horizontal[i]->IsLocked()) CreateField(horizontal[i], int(i), false);

    QPointer<VirtualAlignment> self(this);
    Schedule()
        .Execute([self] {
            if (!self) return;
            // The labels get their positions before the class that reveals them, from where the
            // targets stand at this moment.
            self->PlaceFields();
            self->AddToClassList("visible-fields");
        })
        ->StartingIn(RevealDelayMs);

    _digitalPad = new DigitalPad([self](float value) {
        if (self) self->Confirm(value);
    }, "styles/NumPadStyle");
    _digitalPad->AddToClassList("virtual-alignment__keypad");
    // The shifts are typed in the job's length unit, the one the correction fields show.
    if (auto* setup = MeasurementSetup::Instance()) _digitalPad->UnitsLabel->SetText(QString::fromStdString(setup->FormatUnits()));
    HierarchyAdd(_digitalPad);

    RegisterCallback<platform::ui::ClickEvent>([self](platform::ui::ClickEvent& e) {
        // Reacts only to clicks on the bare layer, not to those passed up from a child such as the
        // keypad.
        if (!self || e.Target != self.data()) return;
        if (self->_digitalPad->ClassListContains("active")) self->CloseKeypad();
    });
}

QString VirtualAlignment::FormatShift(double value) {
    const double rounded = std::round(value * 10000.0) / 10000.0;  // half away from zero
    // Four decimals, then trailing zeros and a bare point go: 0.25 becomes "0.2500", then "0.25";
    // 10 ends as "10", since the loop stops once the point is gone. A tiny negative such as
    // -0.00001 ends as "0".
    QString text = QString::number(rounded, 'f', 4);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
    if (text == "-0") text = "0";
    return text;
}

void VirtualAlignment::CreateField(CorrectionField* correctionField, int index, bool isVertical) {
    auto* field = new platform::ui::Label("0");
    field->AddToClassList("virtual-alignment__field");
    field->AddToClassList("results-correction-field");
    field->Style().SetPosition(platform::ui::Position::Absolute);
    (isVertical ? _fields.first : _fields.second)[size_t(index)] = field;
    (isVertical ? _targets.first : _targets.second)[size_t(index)] = correctionField;
    QPointer<VirtualAlignment> self(this);
    field->RegisterCallback<platform::ui::ClickEvent>([self, index, isVertical](platform::ui::ClickEvent& e) {
        e.StopPropagation();
        if (self) self->OnFieldClicked(index, isVertical);
    });
    HierarchyAdd(field);
}

void VirtualAlignment::PlaceFields() {
    for (int plane = 0; plane < 2; ++plane) {
        const auto& fields = plane == 0 ? _fields.first : _fields.second;
        const auto& targets = plane == 0 ? _targets.first : _targets.second;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i] || !targets[i]) continue;
            // The detour through global coordinates works whatever parents the target has. The
            // result is a snapshot: a target that moves later leaves its label behind.
            const QPoint corner = targets[i]->mapToGlobal(QPoint(0, 0));
            const QPoint local = mapFromGlobal(corner);
            fields[i]->Style().SetLeft(Length::Px(float(local.x())));
            fields[i]->Style().SetTop(Length::Px(float(local.y())));
        }
    }
}

platform::ui::Label* VirtualAlignment::GetField(int index, bool isVertical) const {
    const auto& fields = isVertical ? _fields.first : _fields.second;
    // An index of -1 gives null, so callers can pass _activeField without checking it first.
    if (index < 0 || size_t(index) >= fields.size()) return nullptr;
    return fields[size_t(index)];
}

void VirtualAlignment::CloseKeypad() {
    if (auto* active = GetField(_activeField.first, _activeField.second)) active->RemoveFromClassList("active");
    _digitalPad->RemoveFromClassList("active");
    _activeField = {-1, true};
}

void VirtualAlignment::OnFieldClicked(int index, bool isVertical) {
    platform::ui::Label* field = GetField(index, isVertical);
    if (!field) return;
    if (_activeField == std::pair<int, bool>{index, isVertical}) {
        CloseKeypad();
        return;
    }
    // Going straight to another field leaves the keypad open and reports nothing for the previous
    // one.
    if (auto* previous = GetField(_activeField.first, _activeField.second)) previous->RemoveFromClassList("active");
    field->AddToClassList("active");
    _activeField = {index, isVertical};
    _digitalPad->AddToClassList("active");
    const auto* setup = MeasurementSetup::Instance();
    const int lengthS = setup ? setup->Dimensions().LengthS() : 0;
    // With lengthS 2 and no turn, index 0 prefers the right side and index 2 the left; a turned
    // machine swaps them. Without a setup lengthS is 0, so every index counts as beyond it.
    PlaceKeypad((index < lengthS) == _isTurnedAround);
    _digitalPad->SetValue(field->Text());
}

void VirtualAlignment::KeepInSight(std::vector<QWidget*> widgets) {
    _inSight.assign(widgets.begin(), widgets.end());
}

namespace {

// The keypad's left edge on each side: right of the values in sight, or at the area's right edge.
int SideX(QRect area, QSize pad, bool left, const std::vector<QRect>& inSight) {
    // QRect::right() is the last pixel inside, hence the + 1 here and below.
    if (!left) return area.right() + 1 - VirtualAlignment::KeypadMarginPx - pad.width();
    int x = area.left() + VirtualAlignment::KeypadMarginPx;
    for (const QRect& r : inSight) x = std::max(x, r.right() + 1 + VirtualAlignment::KeypadGapPx);
    return x;
}

}  // namespace

// Tries the preferred side, then the other, and returns none if neither box fits wholly inside the
// area and clears all rectangles.
std::optional<QRect> VirtualAlignment::KeypadBox(QRect area, QSize pad, bool left, const std::vector<QRect>& inSight,
                                                 const std::vector<QRect>& fields) {
    for (const bool side : {left, !left}) {
        const QRect box(QPoint(SideX(area, pad, side, inSight), area.top()), pad);
        if (!area.contains(box)) continue;
        // Growing each rectangle by the gap still admits a box exactly one gap away: with right()
        // at 99, the grown edge is 99 + gap and SideX starts at 100 + gap.
        auto clear = [&](const QRect& r) { return !box.intersects(r.adjusted(-KeypadGapPx, -KeypadGapPx, KeypadGapPx, KeypadGapPx)); };
        if (std::all_of(inSight.begin(), inSight.end(), clear) && std::all_of(fields.begin(), fields.end(), clear)) return box;
    }
    return std::nullopt;
}

void VirtualAlignment::PlaceKeypad(bool left) {
    std::vector<QRect> inSight;
    for (const auto& w : _inSight) {
        if (w && w->isVisible()) inSight.emplace_back(mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size());
    }
    std::vector<QRect> fields;
    for (const auto* plane : {&_fields.first, &_fields.second}) {
        for (auto* f : *plane) {
            if (f) fields.push_back(f->geometry());
        }
    }
    constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();
    // Measuring also switches the keypad's style, so the variant measured last is the one that
    // stays on.
    auto measure = [&](bool narrow) {
        _digitalPad->EnableInClassList(StyleKeypadNarrow, narrow);
        return _digitalPad->Measure(QSizeF(unbounded, unbounded)).toSize();
    };
    auto place = [&](QPoint at) {
        _digitalPad->Style().SetLeft(Length::Px(float(at.x())));
        _digitalPad->Style().SetTop(Length::Px(float(at.y())));
    };
    // The full keypad where a side is clear of the values and the fields, else the narrow one;
    // where neither is, the full one on its side.
    for (const bool narrow : {false, true}) {
        if (auto box = KeypadBox(rect(), measure(narrow), left, inSight, fields)) return place(box->topLeft());
    }
    // Measuring the full size again also takes off the narrow style left by the loop. This
    // position may cover values or fields.
    place(QPoint(SideX(rect(), measure(false), left, inSight), 0));
}

void VirtualAlignment::Confirm(float value) {
    platform::ui::Label* field = GetField(_activeField.first, _activeField.second);
    if (!field) return;
    // A copy, so the index and plane stay fixed whatever the callback does.
    const auto [index, isVertical] = _activeField;
    if (_onFieldChanged) _onFieldChanged(index, isVertical, double(value));
    // The label shows the rounded number while the callback received the unrounded one.
    field->SetText(FormatShift(double(value)));
    CloseKeypad();
}

// Takes off classes only; the labels and their texts remain.
void VirtualAlignment::Hide() {
    _digitalPad->RemoveFromClassList("active");
    RemoveFromClassList("visible-fields");
}
