/*
 * Passes the setup screens' requests on to the scene's measuring stand, which is looked up again
 * on each call so that no pointer to it is kept across a scene reload. Current chooses between an
 * installed replacement and one static scene-backed stand. Showing the labels combines two
 * sources: the machine setup says which dimensions apply and how they read, the view holds the
 * fields that display them. Calls that address a single field share one lookup by name.
 */
#include "screens/setup/setup_stand.h"

#include <algorithm>

#include "alignment/models/measurement_setup.h"
#include "screens/stand/dimension_field.h"
#include "screens/stand/stand_setup.h"

namespace {

// The pointer lives in a function-local static, so it is ready whenever Install or Current is
// first called. Null stands for the scene's own stand.
SetupStand*& Installed() {
    static SetupStand* stand = nullptr;
    return stand;
}

platform::scene3d::TextLabel* LabelText(platform::scene3d::Node* label) {
    if (!label) return nullptr;
    auto* text = label->Find("Text");
    return text ? text->GetTextLabel() : nullptr;
}

}  // namespace

SetupStand& SetupStand::Current() {
    // Lives until the program ends, so its pointer source survives a replacement being installed
    // and removed again.
    static StandViewSetup sceneStand;
    auto* stand = Installed();
    return stand ? *stand : sceneStand;
}

// Takes no ownership: the installed stand must stay alive until it is replaced. Passing the
// returned pointer back in restores the earlier state, including null for the scene's own stand.
SetupStand* SetupStand::Install(SetupStand* stand) {
    auto* previous = Installed();
    Installed() = stand;
    return previous;
}

bool StandViewSetup::FeetAvailable() const {
    auto* view = MeasuringStandView::FindInstance();
    return view && !view->Content().Bolts.empty();
}

void StandViewSetup::ToggleCustomizationBaseBound(bool value) {
    if (auto* setup = MeasurementSetup::Instance()) setup->ToggleCustomizationBaseBound(value);
    auto* view = MeasuringStandView::FindInstance();
    // Switching off leaves the camera where it is, while the dimension lines are redrawn in both
    // cases.
    if (view && value) view->CameraControl().RotateToSideView(false);
    if (view) view->DrawDimensionLines();
}

void StandViewSetup::ShowUI() {
    auto* view = MeasuringStandView::FindInstance();
    auto* setup = MeasurementSetup::Instance();
    if (!view || !setup) return;
    // The measurement and live screens hide the whole label group.
    view->SetupControl().ShowUI();
    const auto& available = setup->Dimensions().GetAvailableFields();
    for (auto& field : view->Content().Fields) {
        const bool shown = std::find(available.begin(), available.end(), field->FieldName()) != available.end();
        if (shown) {
            // The text is set before the field appears, so it does not show up with an outdated
            // value.
            field->SetValue(setup->Dimensions().FormatField(field->FieldName()));
            field->Show();
        } else {
            field->Hide();
        }
    }
    // Drawn once after the loop, when the visibility of every field is settled.
    view->DrawDimensionLines();
}

void StandViewSetup::HideUI() {
    auto* view = MeasuringStandView::FindInstance();
    if (!view) return;
    // Goes in the reverse order of ShowUI: fields first, then the lines, and the whole label group
    // last.
    for (auto& field : view->Content().Fields) field->Hide();
    view->DrawDimensionLines();
    view->SetupControl().HideUI();
}

// The view keeps ownership of the returned field, so use it within the call and do not store it.
Modules::DimensionField* StandViewSetup::Field(DimensionsFields name) const {
    auto* view = MeasuringStandView::FindInstance();
    if (!view) return nullptr;
    for (auto& field : view->Content().Fields) {
        if (field->FieldName() == name) return field.get();
    }
    return nullptr;
}

bool StandViewSetup::HasDimensionField(DimensionsFields field) const { return Field(field) != nullptr; }

void StandViewSetup::SetFieldActive(DimensionsFields name, bool active) {
    if (auto* field = Field(name)) field->SetActiveField(active);
}

void StandViewSetup::SetFieldText(DimensionsFields name, const std::string& text) {
    if (auto* field = Field(name)) field->SetValue(text);
}

std::optional<std::string> StandViewSetup::FieldText(DimensionsFields name) const {
    if (auto* field = Field(name)) return field->Value();
    // No value means that there is no such field, which differs from a field whose text is empty.
    return std::nullopt;
}

void StandViewSetup::SetRpmText(const std::string& text) {
    _rpmText = text;
    auto* view = MeasuringStandView::FindInstance();
    if (auto* label = LabelText(view ? view->Content().RpmField : nullptr)) label->SetText(text);
}

void StandViewSetup::SetCouplingText(const std::string& text) {
    _couplingText = text;
    // The stand's own setter also moves the label: down to the coupling as a "+" without a
    // diameter, up beside the speed with one.
    if (auto* view = MeasuringStandView::FindInstance()) view->SetupControl().SetCouplingText(text);
}

void StandViewSetup::SetActiveCamera(CameraType camera, bool disableAnimation) {
    if (auto* view = MeasuringStandView::FindInstance()) view->CameraControl().SetActiveCamera(camera, disableAnimation);
}

void StandViewSetup::RotateByControls() {
    auto* view = MeasuringStandView::FindInstance();
    // Calling an empty std::function would throw, so the camera stays still until SetInput has
    // supplied a pointer.
    if (!view || !_pointer) return;
    view->CameraControl().RotateByControls(_pointer());
}
