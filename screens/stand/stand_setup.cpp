/*
 * Fills the stand's setup labels from the saved measurement setup and arranges the couplings and
 * spacer shaft to match the coupling type. Initialize caches the fields, label texts and coupling
 * positions that the other methods use, so it comes first. Activate then writes the values and
 * subscribes to dimension changes, which repeat the same fill until Deactivate. Switching the
 * base-bound fields or the coupling type ends with a redraw of the dimension lines, because the
 * shown fields or the couplings may have changed. The head labels fade separately, on one tween
 * sequence shared by showing and hiding.
 */
#include "screens/stand/stand_setup.h"

#include <cstdio>

#include "alignment/models/measurement_setup.h"
#include "platform/qt/view3d/tween3d.h"
#include "screens/stand/stand_displacement.h"

namespace tween3d = platform::view3d::tween3d;
using platform::scene3d::Sprite;
using platform::scene3d::Vec3;
using platform::scene3d::Node;

namespace {
// The text sits on a child node named "Text"; a missing label, child or text component gives null,
// which the setters test before writing.
platform::scene3d::TextLabel* TextOf(Node* label) {
    if (!label) return nullptr;
    Node* text = label->Find("Text");
    return text ? text->GetTextLabel() : nullptr;
}

// A float in the general number format: up to seven significant digits, no trailing zeros.
std::string General(float value) {
    // Seven significant digits with sign, point and exponent fit well within 32 characters. For
    // example, 1500.0f gives "1500" and 0.5f gives "0.5".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

// The shaft's centre sits as high above the lower edge as the machines' shafts in their pictures.
std::optional<Sprite> SpacerSprite(const char* name, int height) {
    return Sprite{std::string(":/images/stand/") + name + ".svg", 256, height, 0, 0, 0, 0, 1000.0f};
}
}  // namespace

MeasuringStandView::Setup::~Setup() {
    // The subscribed callback captures this object, so the subscription has to end before the
    // object does. The stored function is itself the unsubscribe call.
    if (_dimensionsSubscription) _dimensionsSubscription();
    if (_headLabelsSequence.IsActive()) _headLabelsSequence.Kill();
}

Node* MeasuringStandView::Setup::RpmField() const { return _view.Content().RpmField; }
Node* MeasuringStandView::Setup::CouplingField() const { return _view.Content().CouplingField; }
Node* MeasuringStandView::Setup::UiSetup() const { return _view.Content().UiSetup; }
Node* MeasuringStandView::Setup::SpacerShaft() const { return _view.Content().SpacerShaft; }
Modules::DimensionField::DimensionFieldLinesRenderer& MeasuringStandView::Setup::DimensionFieldsLineRenderer() const {
    return _view.Content().Lines;
}

void MeasuringStandView::Setup::Initialize(Node* couplingS, Node* couplingM) {
    auto& content = _view.Content();
    // Linear search by field name; a field the content does not have comes back as null and is
    // kept as null.
    auto find = [&content](DimensionsFields name) -> Modules::DimensionField* {
        for (auto& field : content.Fields) {
            if (field->FieldName() == name) return field.get();
        }
        return nullptr;
    };
    _betweenUnitsField = find(DimensionsFields::BetweenUnits);
    _couplingToAOMField = find(DimensionsFields::CouplingToAOM);
    _spacerShaftField = find(DimensionsFields::SpacerShaft);
    _couplingToFirstFootMField = find(DimensionsFields::CouplingToFirstFootM);
    _betweenFeetMField = find(DimensionsFields::BetweenFeetM);
    _couplingToFirstFootSField = find(DimensionsFields::CouplingToFirstFootS);
    _betweenFeetSField = find(DimensionsFields::BetweenFeetS);
    _rpmField = TextOf(content.RpmField);
    _couplingField = TextOf(content.CouplingField);

    _dimensionFieldsByName.clear();
    const std::pair<DimensionsFields, Modules::DimensionField*> pairs[] = {
        {DimensionsFields::BetweenUnits, _betweenUnitsField},
        {DimensionsFields::CouplingToAOM, _couplingToAOMField},
        {DimensionsFields::SpacerShaft, _spacerShaftField},
        {DimensionsFields::CouplingToFirstFootM, _couplingToFirstFootMField},
        {DimensionsFields::BetweenFeetM, _betweenFeetMField},
        {DimensionsFields::CouplingToFirstFootS, _couplingToFirstFootSField},
        {DimensionsFields::BetweenFeetS, _betweenFeetSField},
    };
    // Absent fields are entered with a null pointer, so GetDimensionFieldByName answers null both
    // for them and for a name outside this table.
    for (const auto& [name, field] : pairs) _dimensionFieldsByName[name] = field;
    _listField = {_betweenUnitsField,        _couplingToAOMField, _couplingToFirstFootMField, _betweenFeetMField,
                  _spacerShaftField,         _couplingToFirstFootSField, _betweenFeetSField};

    _couplingS = couplingS;
    _couplingM = couplingM;
    // These are the rest positions: ChangeCouplingType measures the gap between the couplings from
    // them and returns the couplings to them when the spacer shaft goes. Initialize must therefore
    // run while neither coupling has been shifted.
    if (_couplingS) _couplingSPosition = _couplingS->WorldPosition();
    if (_couplingM) _couplingMPosition = _couplingM->WorldPosition();
    if (Node* spacer = SpacerShaft()) {
        _spacerShaftTransform = spacer;
        _spacerShaftRightCouplingTransform = spacer->Child(1);
    }
    DrawDimensionFieldsLineRenderer();
}

void MeasuringStandView::Setup::Activate() {
    SetSavedSetupFields();
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    // Hands the setup its own stored flag, so the foot fields are brought in line with the saved
    // state.
    ToggleCustomizationBaseBound(setup->BaseBound().CustomizationEnabled);
    // Activate may be called again without Deactivate; ending the earlier subscription keeps one
    // change from refilling the fields twice.
    if (_dimensionsSubscription) _dimensionsSubscription();
    _dimensionsSubscription = setup->Dimensions().OnDimensionsChanged.Subscribe([this] { SetSavedSetupFields(); });
}

void MeasuringStandView::Setup::Deactivate() {
    if (_dimensionsSubscription) _dimensionsSubscription();
    // Clearing the function keeps a second Deactivate, a later Activate or the destructor from
    // unsubscribing again.
    _dimensionsSubscription = nullptr;
}

void MeasuringStandView::Setup::SetSavedSetupFields() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    const auto& dimensions = setup->Dimensions();
    // The two foot fields of the stationary machine are not in this list;
    // ToggleCustomizationBaseBound writes their values when customisation is on.
    const std::pair<Modules::DimensionField*, DimensionsFields> shown[] = {
        {_betweenUnitsField, DimensionsFields::BetweenUnits},
        {_couplingToAOMField, DimensionsFields::CouplingToAOM},
        {_couplingToFirstFootMField, DimensionsFields::CouplingToFirstFootM},
        {_betweenFeetMField, DimensionsFields::BetweenFeetM},
        {_spacerShaftField, DimensionsFields::SpacerShaft},
    };
    for (const auto& [field, name] : shown) {
        if (field) field->SetValue(dimensions.FormatField(name));
    }
    SetRpmText(General(setup->Rpm()));
    SetCouplingText(setup->FormatCoupling());
}

void MeasuringStandView::Setup::SetRpmText(const std::string& text) {
    if (_rpmField) _rpmField->SetText(text);
}

void MeasuringStandView::Setup::SetCouplingText(const std::string& text) {
    Node* label = CouplingField();
    if (!_couplingField || !label) return;
    Vec3 p = label->LocalPosition();
    // The test is on the exact formatted string "0". Any other text, such as "80", also takes the
    // speed label's local height, which undoes the raised position left by an earlier plus.
    if (text == "0") {
        _couplingField->SetText(COUPLING_PLUS);
        p.y = COUPLING_PLUS_HEIGHT;
    } else {
        _couplingField->SetText(text);
        if (RpmField()) p.y = RpmField()->LocalPosition().y;
    }
    label->SetLocalPosition(p);
}

void MeasuringStandView::Setup::ToggleCustomizationBaseBound(std::optional<bool> enabled) {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    // The setup settles the resulting state and returns it; the fields follow that answer, not the
    // optional argument, which may be empty.
    const bool on = setup->ToggleCustomizationBaseBound(enabled);
    const auto& dimensions = setup->Dimensions();
    if (on) {
        if (_betweenFeetSField) _betweenFeetSField->Show();
        if (_couplingToFirstFootSField) {
            _couplingToFirstFootSField->Show();
            _couplingToFirstFootSField->SetValue(dimensions.FormatField(DimensionsFields::CouplingToFirstFootS));
        }
        if (_betweenFeetSField) _betweenFeetSField->SetValue(dimensions.FormatField(DimensionsFields::BetweenFeetS));
        // Runs whenever the result is on, so Activate with a saved customisation turns the camera
        // too.
        _view.CameraControl().RotateToSideView(false);
    } else {
        if (_betweenFeetSField) _betweenFeetSField->Hide();
        if (_couplingToFirstFootSField) _couplingToFirstFootSField->Hide();
    }
    DrawDimensionFieldsLineRenderer();
}

Modules::DimensionField* MeasuringStandView::Setup::GetDimensionFieldByName(DimensionsFields name) const {
    auto it = _dimensionFieldsByName.find(name);
    return it == _dimensionFieldsByName.end() ? nullptr : it->second;
}

void MeasuringStandView::Setup::ShowUI() {
    if (Node* ui = UiSetup()) ui->SetActive(true);
    if (Node* lines = DimensionFieldsLineRenderer()._renderedParent) lines->SetActive(true);
    // Lines drawn while the labels were hidden left out every field.
    _view.DrawDimensionLines();
}

// The dimension lines hang beside the label group (they are not mirrored with it), so they go
// with it here.
void MeasuringStandView::Setup::HideUI() {
    if (Node* ui = UiSetup()) ui->SetActive(false);
    if (Node* lines = DimensionFieldsLineRenderer()._renderedParent) lines->SetActive(false);
}

void MeasuringStandView::Setup::DrawDimensionFieldsLineRenderer() {
    std::vector<Modules::DimensionField*> fields;
    for (auto* field : _listField) {
        // Only absent fields are dropped here; a hidden field is still handed to the renderer.
        if (field) fields.push_back(field);
    }
    DimensionFieldsLineRenderer().Draw(fields);
}

void MeasuringStandView::Setup::ClearDimensionFieldsLineRenderer() { DimensionFieldsLineRenderer().Clear(); }

void MeasuringStandView::Setup::ChangeCouplingType(Models::CouplingType couplingType) {
    // The type starts as Standard, so a first call with Standard neither clears nor redraws
    // anything.
    if (couplingType == _couplingType) return;
    ClearDimensionFieldsLineRenderer();
    Node* spacer = SpacerShaft();
    // Leaving the spacer shaft clears both sprites, hides the spacer and its field, and puts the
    // couplings back at their rest positions. The spacer keeps the parent it was given on entry.
    if (_couplingType == Models::CouplingType::SpacerShaft) {
        _view.HorizontalSpacerShaftSprite.reset();
        _view.VerticalSpacerShaftSprite.reset();
        if (spacer) spacer->SetActive(false);
        if (_spacerShaftField) _spacerShaftField->Hide();
        if (_couplingS) _couplingS->SetWorldPosition(_couplingSPosition);
        if (_couplingM) _couplingM->SetWorldPosition(_couplingMPosition);
    }
    _couplingType = couplingType;
    if (couplingType == Models::CouplingType::SpacerShaft) {
        _view.HorizontalSpacerShaftSprite = SpacerSprite(HORIZONTAL_SPACER_SHAFT, 232);
        _view.VerticalSpacerShaftSprite = SpacerSprite(VERTICAL_SPACER_SHAFT, 212);
        if (spacer) {
            spacer->SetActive(true);
            if (_spacerShaftField) _spacerShaftField->Show();
            // The parent is changed before the world positions of the spacer's children are read
            // below, because a new parent can move them.
            spacer->SetParent(_view.Content().StandFrame, false);
            // Each coupling is set one rest gap beyond its end of the spacer, moving along z only.
            // With rest positions S at -0.1 and M at 0.1 the gap is 0.2; spacer ends at -0.5 and
            // 0.5 then put S at -0.7 and M at 0.7. The gap is signed, so the shifts reverse if M
            // rests at the lower z.
            const float gap = _couplingMPosition.z - _couplingSPosition.z;
            if (_couplingS && spacer->Child(0)) {
                _couplingS->SetWorldPosition({_couplingSPosition.x, _couplingSPosition.y, spacer->Child(0)->WorldPosition().z - gap});
            }
            if (_couplingM && spacer->Child(1)) {
                _couplingM->SetWorldPosition({_couplingMPosition.x, _couplingMPosition.y, spacer->Child(1)->WorldPosition().z + gap});
            }
        }
    }
    // Comes after the couplings have reached their final places for the new type, whether shifted
    // or restored.
    _view.DisplacementControl().CalcAxisLineTransforms();
    DrawDimensionFieldsLineRenderer();
}

void MeasuringStandView::Setup::ShowLabelHeads() {
    auto& content = _view.Content();
    Node* m = content.HeadLabelM;
    if (!m || m->ActiveSelf()) return;
    if (_headLabelsSequence.IsActive()) _headLabelsSequence.Kill();
    _headLabelsSequence = platform::tween::Sequence();
    for (Node* label : {content.HeadLabelS, content.HeadLabelM}) {
        if (!label || !label->GetTextLabel()) continue;
        // An inactive label would not show the fade, so it is switched on before its colour starts
        // to change.
        label->SetActive(true);
        auto* text = label->GetTextLabel();
        // Both tweens are inserted at time 0 and so run together. The target is the text's present
        // colour with full alpha, which leaves the hue alone.
        _headLabelsSequence.Insert(0, tween3d::TextColor(*text, text->GetColor().WithAlpha(1), HEAD_LABELS_FADE_MS));
    }
}

void MeasuringStandView::Setup::HideLabelHeads() {
    auto& content = _view.Content();
    Node* m = content.HeadLabelM;
    if (!m || !m->ActiveSelf()) return;
    if (_headLabelsSequence.IsActive()) _headLabelsSequence.Kill();
    _headLabelsSequence = platform::tween::Sequence();
    Node* s = content.HeadLabelS;
    for (Node* label : {s, m}) {
        if (!label || !label->GetTextLabel()) continue;
        auto* text = label->GetTextLabel();
        _headLabelsSequence.Insert(0, tween3d::TextColor(*text, text->GetColor().WithAlpha(0), HEAD_LABELS_FADE_MS));
    }
    // The labels stay active while they fade and are switched off only at the end, or the fade
    // would not be seen. S may be null here, while M was checked on entry.
    _headLabelsSequence.OnComplete([s, m] {
        if (s) s->SetActive(false);
        m->SetActive(false);
    });
}
