/*
 * Shows a signed correction as text and marks its direction with the arrow group that flashes.
 * SetValue sets the text and _isDown together, and a repeating task calls Flash, which reads
 * _isDown at each tick, so a new direction takes effect without restarting the task. Locking or
 * disabling the field pauses that task.
 */
#include "screens/results/correction_field.h"

#include <QPointer>
#include <cmath>

#include "alignment/models/measurement_setup.h"

using platform::ui::Element;

namespace {

Element* Piece(const QString& cls) {
    auto* e = new Element();
    e->AddToClassList(cls);
    // Decorations take no pointer events, so that clicks reach the field beneath them.
    e->SetPickingMode(platform::ui::PickingMode::Ignore);
    return e;
}

Element* Arrows(bool down) {
    Element* group = Piece("direction-arrows");
    if (down) group->AddToClassList("direction-arrows--down");
    group->HierarchyAdd(Piece("direction-arrows__arrow"));
    Element* second = Piece("direction-arrows__arrow");
    second->AddToClassList("second");
    group->HierarchyAdd(second);
    return group;
}

}  // namespace

CorrectionField::CorrectionField(float value, std::optional<bool> locked) {
    AddToClassList("results-correction-field");
    AddToClassList("correction-field");
    SetName("CorrectionField");
    _directionArrowsUp = Arrows(false);
    _directionArrowsDown = Arrows(true);
    HierarchyAdd(_directionArrowsUp);
    HierarchyAdd(_directionArrowsDown);
    SetText(QString::number(double(value), 'f', 2));

    auto* unit = new platform::ui::Label();
    unit->AddToClassList("results-field__unit-text");
    unit->SetPickingMode(platform::ui::PickingMode::Ignore);
    if (auto* setup = MeasurementSetup::Instance()) unit->SetText(QString::fromStdString(setup->FormatUnits()));
    unit->HierarchyAdd(Piece("results-field__unit-text-left-corner"));
    unit->HierarchyAdd(Piece("results-field__unit-text-right-corner"));
    SetValue(value, false);
    HierarchyAdd(unit);

    QPointer<CorrectionField> self(this);
    // The guarded pointer makes a tick that comes after the field is gone do nothing.
    _arrowFlashScheduler = Schedule().Execute([self] {
        if (self) self->Flash();
    });
    _arrowFlashScheduler->StartingIn(FlashIntervalMs).Every(FlashIntervalMs);
    if (locked) SetLocked(*locked);
}

QString CorrectionField::Format(double value) {
    // The sign is written apart from the magnitude so that positive values show a plus: -1.237
    // gives "-1.24", and zero counts as positive, "+0.00".
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::fabs(value), 'f', 2);
}

void CorrectionField::SetValue(double value, bool inverted) {
    // Text and arrows both use the flipped value: 0.3 with inverted set shows "-0.30" and selects
    // the down group.
    const double v = inverted ? -value : value;
    SetText(Format(v));
    _isDown = v < 0;
}

void CorrectionField::Flash() {
    Element* current = _isDown ? _directionArrowsDown : _directionArrowsUp;
    Element* other = _isDown ? _directionArrowsUp : _directionArrowsDown;
    current->ToggleInClassList("direction-arrows--filled");
    // Clears the group not in use on every tick; otherwise it could stay filled after the sign
    // changes.
    other->RemoveFromClassList("direction-arrows--filled");
}

void CorrectionField::PauseFlashing() {
    _flashing = false;
    if (_arrowFlashScheduler) _arrowFlashScheduler->Pause();
}

void CorrectionField::ResumeFlashing() {
    _flashing = true;
    if (_arrowFlashScheduler) _arrowFlashScheduler->Resume();
}

void CorrectionField::SetLocked(bool locked) {
    if (locked == _isLocked) return;
    _isLocked = locked;
    EnableInClassList("locked", locked);
    if (locked) {
        PauseFlashing();
    } else {
        ResumeFlashing();
    }
}

void CorrectionField::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    EnableInClassList("disabled", !enabled);
    if (enabled) {
        ResumeFlashing();
    } else {
        PauseFlashing();
    }
}
