/*
 * Builds the overlay shown while the machine is being moved: a block with two values, up to two
 * pairs of foot fields and two buttons that ask for a change of plane. The constructor makes the
 * whole tree once and records the foot fields by foot index in one vector. A click on a lockable
 * field changes the base bound first, and Update() then copies the lock state from there back onto
 * the fields. ShowValues() and Hide() just switch style classes, so the overlay can be shown again
 * without being rebuilt.
 */
#include "screens/results/live_ui.h"

#include <QPointer>

#include "alignment/models/measurement_setup.h"
#include "core/l10n/i18n.h"
#include "core/log.h"

using platform::ui::Element;
using platform::ui::Length;

ChangePositionButton::ChangePositionButton(std::function<void()> onClick, const QString& text, const QString& iconPath)
    : ActionButton(std::move(onClick), text, Color::Green, true, "change-position-button", iconPath, "results/") {}

StartLiveButton::StartLiveButton(std::function<void()> onClick)
    : RoundButton(std::move(onClick), QString::fromStdString(Internationalization::I18n::Current().live.NextBtn),
                  "start-live-button", Color::Green, Size::M, true, "start-icon-btn") {}

// Replaces the button and deletes the previous one at once, so a pointer taken earlier from
// StartLiveBtn() goes stale. Passing the current button returns early; without that check it would
// be deleted and then added again. Null just removes the current one.
void LiveUI::SetStartLiveBtn(StartLiveButton* button) {
    if (_startLiveBtn == button) return;
    if (_startLiveBtn) delete _startLiveBtn;
    _startLiveBtn = button;
    if (button) Add(button);
}

LiveUI::LiveUI(std::function<void(Mode)> onChangePosition, Mode mode, Grade offsetStatus, Grade fissureStatus,
               Models::CouplingType couplingType, const QString& styleRes, ResultValues::Axis axis, float topValue,
               float bottomValue, bool turnArounded, bool hasThermalGrowth, bool hasFootBolts)
    : CustomElement(styleRes) {
    auto* setup = MeasurementSetup::Instance();
    // Locking needs all three: foot bolts, a setup and the customisation flag. The flag is read
    // here once, so turning it on later does not make an existing overlay lockable.
    const bool enableLocking = hasFootBolts && setup && setup->BaseBound().CustomizationEnabled;
    AddStyleSheet(QString("ResultsKitUI"));
    // The plane buttons are icon buttons; no side bar lends them its sheet here.
    AddStyleSheet(QString("ActionButton"));
    // One slot per foot, but two pairs at most get a field. With eight feet, four of them in
    // LengthS(), the fields go to slots 0, 1, 4 and 5 and the others stay null, so a reader must
    // check for null. Without a setup the vector is empty.
    _correctionFields.assign(setup ? size_t(std::max(0, int(setup->Dimensions().GetTotalFeet()))) : 0, nullptr);
    SetPickingMode(platform::ui::PickingMode::Ignore);
    AddToClassList("live");

    _values = new Element();
    _values->SetPickingMode(platform::ui::PickingMode::Ignore);
    _values->AddToClassList("live__values");
    if (turnArounded) _values->AddToClassList("live__values--turn-arounded");

    _resultValues = new ResultValues(topValue, offsetStatus, bottomValue, fissureStatus, false, couplingType, axis,
                                     hasThermalGrowth);
    _resultValues->Title()->Style().SetMarginTop(Length::Px(0));
    _resultValues->Title()->Style().SetMarginBottom(Length::Px(0));
    if (_resultValues->Icon()) _resultValues->Icon()->Style().SetMarginRight(Length::Px(15));
    _resultValues->FieldTop()->Style().SetMarginTop(Length::Px(22));
    _resultValues->FieldBottom()->Style().SetMarginTop(Length::Px(64));
    _resultValues->FieldTop()->Style().SetMarginBottom(Length::Px(0));
    _resultValues->FieldBottom()->Style().SetMarginBottom(Length::Px(0));
    auto* rule = new Element();
    rule->AddToClassList("live__rule");
    // Absolute placement keeps the line between the two values out of the block's flow, so it does
    // not shift the fields.
    rule->Style().SetPosition(platform::ui::Position::Absolute);
    rule->Style().SetWidth(Length::Percent(100));
    rule->Style().SetBottom(Length::Px(127));
    rule->Style().SetHeight(Length::Px(1.5f));
    rule->Style().SetBackgroundColor(QColor::fromRgbF(0.31f, 0.31f, 0.31f, 1));
    _resultValues->HierarchyAdd(rule);
    _values->HierarchyAdd(_resultValues);

    const int lengthS = setup ? setup->Dimensions().LengthS() : 0;
    // The first pair has a purpose here just for locking, so it is left out when locking is off.
    // Turning the view around swaps the sides of the two pairs: this one moves from 11 % to 64 %,
    // the other from 64 % to 11 %.
    if (enableLocking && lengthS >= 2) {
        _correctionFieldsS = CreateCorrectionFields(turnArounded, 0, true);
        _correctionFieldsS->Style().SetLeft(Length::Percent(turnArounded ? RIGHT_CORRECTION_FIELD : LEFT_CORRECTION_FIELD));
        _values->HierarchyAdd(_correctionFieldsS);
    }
    // The second pair starts at foot lengthS and needs two slots from there. Four feet with
    // lengthS 2 give 4 >= 4 and feet 2 and 3; three feet give 3 >= 4 and no pair.
    if (int(_correctionFields.size()) >= lengthS + 2) {
        _correctionFieldsM = CreateCorrectionFields(turnArounded, lengthS, enableLocking);
        _correctionFieldsM->Style().SetLeft(Length::Percent(turnArounded ? LEFT_CORRECTION_FIELD : RIGHT_CORRECTION_FIELD));
        _values->HierarchyAdd(_correctionFieldsM);
    }
    HierarchyAdd(_values);

    const auto& texts = Internationalization::I18n::Current().result;
    // The buttons' handlers outlive this constructor, so they hold a guarded pointer and do
    // nothing once the overlay is gone.
    QPointer<LiveUI> self(this);
    auto handler = [self, onChangePosition](Mode requested) {
        return [self, onChangePosition, requested] {
            if (!self) return;
            if (onChangePosition) onChangePosition(requested);
        };
    };
    _verticalBtn = new ChangePositionButton(handler(Mode::Vertical), QString::fromStdString(texts.VerticalLbl),
                                            "change-position-vertical");
    _horizontalBtn = new ChangePositionButton(handler(Mode::Horizontal), QString::fromStdString(texts.HorizontalLbl),
                                              "change-position-horizontal");
    HierarchyAdd(_verticalBtn);
    HierarchyAdd(_horizontalBtn);
    _mode = mode;
    if (enableLocking) Update();
}

LiveUI::LiveUI()
    : LiveUI([](Mode m) { Libraries::Log::Info("live", "Change position to " + std::string(m == Mode::Vertical ? "Vertical" : "Horizontal")); },
             Mode::Horizontal, Grade::Excellent, Grade::Excellent, Models::CouplingType::Standard, StyleResource,
             ResultValues::Axis::Vertical, 0, 0, false, false) {}

// Makes the fields of feet startIndex and startIndex + 1 with a separator between them. A turned
// view reverses the row, so the first foot then stands on the right; that is why the flag for the
// rounded corner is passed as !turnArounded for the first and turnArounded for the second.
Element* LiveUI::CreateCorrectionFields(bool turnArounded, int startIndex, bool enableLocking) {
    auto* outer = new Element();
    outer->AddToClassList("live__correction-fields");
    outer->Style().SetPosition(platform::ui::Position::Absolute);
    if (turnArounded) outer->Style().SetFlexDirection(platform::ui::FlexDirection::RowReverse);
    auto container = [&](int slot, bool outerIsLeft) {
        auto* c = new Element();
        c->AddToClassList("live__container-correction-fields");
        auto* field = new CorrectionField(0.0f);
        if (size_t(slot) < _correctionFields.size()) _correctionFields[size_t(slot)] = field;
        c->HierarchyAdd(field);
        // The outer top corner rounded, the inner one square.
        c->Style().SetBorderRadius(outerIsLeft ? 20 : 0, outerIsLeft ? 0 : 20, 0, 0);
        if (enableLocking) {
            QPointer<CorrectionField> f(field);
            QPointer<LiveUI> self(this);
            field->RegisterCallback<platform::ui::ClickEvent>([self, f, slot](platform::ui::ClickEvent&) {
                // The setup is looked up on the click, not kept from construction. The fields are
                // redrawn if SetLockedFoot() returns true; otherwise they keep their present
                // state.
                auto* setup = MeasurementSetup::Instance();
                if (!self || !f || !setup) return;
                if (setup->BaseBound().SetLockedFoot(slot, !f->IsLocked())) self->Update();
            });
        } else {
            field->SetPickingMode(platform::ui::PickingMode::Ignore);
        }
        return c;
    };
    auto* separator = new Element();
    separator->AddToClassList("live__separator-fields");
    for (const char* cls : {"live__separator-fields-left-corner", "live__separator-fields-right-corner"}) {
        auto* corner = new Element();
        corner->AddToClassList(cls);
        separator->HierarchyAdd(corner);
    }
    outer->HierarchyAdd(container(startIndex, !turnArounded));
    outer->HierarchyAdd(separator);
    outer->HierarchyAdd(container(startIndex + 1, turnArounded));
    return outer;
}

void LiveUI::Update() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    const auto [first, second] = setup->BaseBound().GetLockedFeet();
    for (size_t i = 0; i < _correctionFields.size(); ++i) {
        CorrectionField* field = _correctionFields[i];
        if (!field) continue;
        const bool locked = (first && *first == int32_t(i)) || (second && *second == int32_t(i));
        field->SetLocked(locked);
        // With two locked feet every field is enabled. With just foot 1 locked, field 1 alone
        // stays enabled until a second foot is locked.
        field->SetEnabled((first && second) || locked);
    }
}

// Picks the button by _mode, so SetMode() has to come first: in Vertical mode the horizontal
// button appears. Changing the mode while the overlay is shown swaps the buttons at the next call
// of this method.
void LiveUI::ShowValues() {
    _values->AddToClassList("live__values--active");
    if (_mode == Mode::Vertical) {
        _verticalBtn->Hide();
        _horizontalBtn->Show();
    } else {
        _horizontalBtn->Hide();
        _verticalBtn->Show();
    }
}

// Leaves _mode and the start button as they are.
void LiveUI::Hide() {
    _verticalBtn->Hide();
    _horizontalBtn->Hide();
    _values->RemoveFromClassList("live__values--active");
}
