/*
 * Builds two sections of two tappable value fields and one shared keypad, and keeps them in step
 * with the thermal growth record. A tap goes to SetActiveField, which marks the field and loads
 * its value and unit into the pad; a confirmed pad value goes to OnPadValueConfirmed, which writes
 * only to the record. Texts and pad are refreshed from the record's change event by
 * UpdateFromModel. That subscription lasts from attach to detach. Show and Hide move the sections
 * and switch the keypad but leave the subscription alone.
 */
#include "screens/setup_screens/thermal_growth_ui.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "platform/core/awaitables.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/digital_pad.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;

namespace {

void LoadSheet(Element* e, const char* name) {
    if (auto sheet = platform::ui::StyleSheet::Load(name)) e->AddStyleSheet(sheet);
}

// Rounded to 4 decimals, halves away from zero, in double precision: 0.1 is stored as the double
// nearest to 0.1, not as the widened single-precision value.
double RoundEntry(float value) { return std::round(static_cast<double>(value) * 10000.0) / 10000.0; }

}  // namespace

ThermalGrowthUI::ThermalGrowthUI() {
    LoadSheet(this, "ResultsUI");
    LoadSheet(this, "ResultsKitUI");
    LoadSheet(this, StyleResource);
    AddToClassList("results");
    AddToClassList("screen-content");
    AddToClassList("thermal-growth");
    SetPickingMode(platform::ui::PickingMode::Ignore);
    // The record is looked up once, here. Without a measurement setup the pointer stays null: the
    // fields then keep "0.00", and confirmed values are ignored.
    if (auto* setup = MeasurementSetup::Instance()) _thermalGrowth = &setup->ThermalGrowth();
    _vertical = MakeSection(AxisType::Vertical);
    _horizontal = MakeSection(AxisType::Horizontal);
    _horizontal.Root->Style().SetMarginTop(Length::Px(8));
    HierarchyAdd(_vertical.Root);
    HierarchyAdd(_horizontal.Root);
    _digitalPad = new DigitalPad([this](float value) { OnPadValueConfirmed(value); }, "NumPadStyle");
    _digitalPad->AddToClassList("thermal-growth__pad");
    _digitalPad->RemoveFromClassList(StyleKeypadEnabled);
    HierarchyAdd(_digitalPad);
    // Both sections wait out of place, shifted by 200 percent, until Show moves them back to zero.
    for (auto* root : {_vertical.Root, _horizontal.Root}) root->Style().SetTranslate({Length::Px(0), Length::Percent(200)});
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) { OnAttach(); });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](platform::ui::DetachFromPanelEvent&) { OnDetach(); });
}

ThermalGrowthUI::~ThermalGrowthUI() { OnDetach(); }

ThermalGrowthUI::AxisSection ThermalGrowthUI::MakeSection(AxisType axis) {
    AxisSection section;
    section.Axis = axis;
    section.Root = new Element();
    section.Root->AddToClassList("results__values");
    auto makeField = [&](bool offset) {
        auto* field = new Element();
        field->AddToClassList(StyleResultField);
        field->AddToClassList(offset ? "thermal-growth__result-field--offset" : "thermal-growth__result-field--angle");
        auto* text = new Label("0.00");
        text->AddToClassList("thermal-growth__value");
        field->HierarchyAdd(text);
        // The handler keeps the axis and picks the member section at click time, because the local
        // section is returned by value and a reference to it could dangle.
        field->RegisterCallback<platform::ui::ClickEvent>([this, axis, offset](platform::ui::ClickEvent& e) {
            e.StopPropagation();
            SetActiveField(axis == AxisType::Vertical ? _vertical : _horizontal, offset);
        });
        section.Root->HierarchyAdd(field);
        (offset ? section.OffsetField : section.AngleField) = field;
        (offset ? section.OffsetText : section.AngleText) = text;
    };
    makeField(true);
    makeField(false);
    return section;
}

void ThermalGrowthUI::OnAttach() {
    // A second attach without a detach in between changes nothing, so the panel never holds two
    // subscriptions.
    if (!_thermalGrowth || _modelSubscription) return;
    _modelSubscription = _thermalGrowth->OnChanged.Subscribe([this] { UpdateFromModel(); });
    UpdateFromModel();
    // The panel may be destroyed before the delay ends, so the scheduled step checks a QPointer
    // instead of using this.
    QPointer<ThermalGrowthUI> self(this);
    Schedule()
        .Execute([self] {
            if (self) self->SetActiveField(self->_vertical, true);
        })
        ->StartingIn(ActivateDelayMs);
}

void ThermalGrowthUI::OnDetach() {
    if (!_modelSubscription) return;
    // The member is emptied before the undo runs, so a repeated call, such as the destructor after
    // a detach, returns at the test above.
    auto undo = std::move(_modelSubscription);
    _modelSubscription = nullptr;
    undo();
}

QString ThermalGrowthUI::FormatValue(double value) {
    const QString text = QLocale::c().toString(value, 'f', 2);
    // Small values can round to a signed zero: "-0.00" for -0.004 is shown as "0.00", and 0.004
    // would otherwise get a plus sign. 0.126 becomes "+0.13" and -1.5 becomes "-1.50".
    if (text == "0.00" || text == "-0.00") return "0.00";
    return value > 0 ? "+" + text : text;
}

void ThermalGrowthUI::UpdateFromModel() {
    if (!_thermalGrowth) return;
    _vertical.OffsetText->SetText(FormatValue(_thermalGrowth->VerticalOffset()));
    _vertical.AngleText->SetText(FormatValue(_thermalGrowth->VerticalAngle()));
    _horizontal.OffsetText->SetText(FormatValue(_thermalGrowth->HorizontalOffset()));
    _horizontal.AngleText->SetText(FormatValue(_thermalGrowth->HorizontalAngle()));
    UpdatePad();
}

void ThermalGrowthUI::SetActiveField(const AxisSection& section, bool isOffset) {
    auto* target = isOffset ? section.OffsetField : section.AngleField;
    if (target == _activeField) return;
    if (_activeField) _activeField->RemoveFromClassList(StyleResultFieldActive);
    _activeField = target;
    if (_activeField) _activeField->AddToClassList(StyleResultFieldActive);
    _activeAxis = target ? section.Axis : AxisType::Vertical;
    _activeIsOffset = target ? isOffset : true;
    UpdatePad();
}

double ThermalGrowthUI::ActiveValue() const {
    if (!_thermalGrowth) return 0.0;
    if (_activeAxis == AxisType::Vertical) {
        return _activeIsOffset ? _thermalGrowth->VerticalOffset() : _thermalGrowth->VerticalAngle();
    }
    return _activeIsOffset ? _thermalGrowth->HorizontalOffset() : _thermalGrowth->HorizontalAngle();
}

void ThermalGrowthUI::UpdatePad() {
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    // Before a field is chosen the pad shows the offset unit and a plain 0.
    const bool offset = !_activeField || _activeIsOffset;
    if (setup) {
        const auto units = settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;
        _digitalPad->UnitsLabel->SetText(
            QString::fromStdString(offset ? setup->FormatUnits() : setup->FormatFissureUnits(units)));
    }
    const double value = _activeField ? ActiveValue() : 0.0;
    // An exact zero goes in as "0" rather than "0.00"; other values use the same text as the
    // fields, such as "+1.25".
    _digitalPad->SetValue(value == 0.0 ? QString("0") : FormatValue(value));
}

void ThermalGrowthUI::OnPadValueConfirmed(float value) {
    if (!_activeField || !_thermalGrowth) return;
    // Four decimals are stored although the fields show two: 0.12346 is kept as 0.1235 and shown
    // as "+0.12".
    const double stored = RoundEntry(value);
    if (_activeAxis == AxisType::Vertical) {
        if (_activeIsOffset) {
            _thermalGrowth->SetVerticalOffset(stored);
        } else {
            _thermalGrowth->SetVerticalAngle(stored);
        }
    } else if (_activeIsOffset) {
        _thermalGrowth->SetHorizontalOffset(stored);
    } else {
        _thermalGrowth->SetHorizontalAngle(stored);
    }
}

void ThermalGrowthUI::Show() {
    QPointer<ThermalGrowthUI> self(this);
    platform::Forget(platform::Spawn([self]() -> platform::Task<void> {
                         // The overlay comes up first. The panel may go away during this wait or
                         // the one-frame wait below, so self is tested again after each.
                         if (auto* overlay = BlurredOverlay::Instance()) co_await overlay->Show("ThermalGrowth");
                         if (!self) co_return;
                         for (auto* root : {self->_vertical.Root, self->_horizontal.Root}) {
                             root->Style().SetTranslate({Length::Px(0), Length::Px(0)});
                         }
                         co_await platform::NextFrame();
                         if (self) self->_digitalPad->AddToClassList(StyleKeypadEnabled);
                     }),
                     "thermal growth show");
}

// The changes are made at once, when Hide is called; the returned task only waits out HideDelay.
// That task captures nothing of the panel, so it does not need the panel to stay alive.
platform::Task<void> ThermalGrowthUI::Hide() {
    if (auto* overlay = BlurredOverlay::Instance()) platform::Forget(overlay->Hide(), "overlay hide");
    for (auto* root : {_vertical.Root, _horizontal.Root}) root->Style().SetTranslate({Length::Px(0), Length::Percent(200)});
    _digitalPad->RemoveFromClassList(StyleKeypadEnabled);
    return platform::Spawn([]() -> platform::Task<void> { co_await platform::Delay(HideDelay); });
}
