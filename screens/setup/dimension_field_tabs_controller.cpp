/*
 * Keeps a row of dimension tabs in step with the state of the dimensions entry. Entering adds the
 * row to the root and fades it in; leaving fades it out and then removes it. A chosen tab only
 * asks for a new active field, and the highlight follows when ActiveFieldChanged comes back.
 * Initialize has to run first, as it subscribes to both events and builds the row.
 */
#include "screens/setup/dimension_field_tabs_controller.h"

#include "alignment/models/measurement_setup.h"
#include "platform/core/awaitables.h"

DimensionFieldTabsController::DimensionFieldTabsController(ISetupScreens* dimensionsState, platform::ui::Element* root)
    : _dimensionsState(dimensionsState), _root(root) {}

DimensionFieldTabsController::~DimensionFieldTabsController() {
    // Unsubscribing comes first so that no event reaches a controller whose rows are going.
    for (auto& undo : _subscriptions) undo();
    for (auto& row : _rows) row.ResetUnlessAttached();
    // Another controller may have taken the slot in its own Initialize, and then it keeps it.
    if (_instance == this) _instance = nullptr;
}

void DimensionFieldTabsController::Initialize() {
    _instance = this;
    if (_dimensionsState) {
        _subscriptions.push_back(_dimensionsState->IsEntered().Subscribe([this](bool entered) { HandleVisibility(entered); }));
        _subscriptions.push_back(
            _dimensionsState->ActiveFieldChanged().Subscribe([this](DimensionsFields f) { HandleTabChange(f); }));
    }
    CreateUI();
}

std::vector<double> DimensionFieldTabsController::CurrentValues() {
    auto* setup = MeasurementSetup::Instance();
    return setup ? setup->Dimensions().GetDimensions() : std::vector<double>();
}

int DimensionFieldTabsController::IndexOf(DimensionsFields field) {
    auto* setup = MeasurementSetup::Instance();
    return setup ? setup->Dimensions().GetFieldIndex(field) : -1;
}

void DimensionFieldTabsController::CreateUI() {
    const auto values = CurrentValues();
    // A row is kept while the count fits, even if the values differ; UpdateTabs brings those in.
    if (_dimensionFieldTabs && _dimensionFieldTabs->Tabs.size() == values.size()) return;
    _dimensionFieldTabs = new DimensionFieldTabs(values, [this](int i) { SwitchTab(i); });
    _rows.emplace_back(_dimensionFieldTabs.data());
}

void DimensionFieldTabsController::SwitchTab(int index) {
    auto* setup = MeasurementSetup::Instance();
    if (!setup || !_dimensionsState) return;
    // The row may have been built for more fields than the model has now; such an index is
    // dropped.
    if (index < 0 || index >= static_cast<int>(setup->Dimensions().GetAvailableFields().size())) return;
    _dimensionsState->SetActiveField(setup->Dimensions().GetFieldAtIndex(index));
}

void DimensionFieldTabsController::HandleTabChange(DimensionsFields field) {
    if (_dimensionFieldTabs) _dimensionFieldTabs->UpdateTabs(CurrentValues(), IndexOf(field));
}

void DimensionFieldTabsController::HandleVisibility(bool isEntered) {
    if (!_dimensionFieldTabs) return;
    if (isEntered) {
        if (_root) _root->Add(_dimensionFieldTabs);
        _dimensionFieldTabs->UpdateTabs(CurrentValues(), _dimensionsState ? IndexOf(_dimensionsState->ActiveFieldName()) : -1);
        platform::Forget(_dimensionFieldTabs->FadeIn(), "DimensionFieldTabs.FadeIn");
        return;
    }
    auto fade = _dimensionFieldTabs->FadeOut();
    platform::Forget(platform::Spawn([this, fade, alive = std::weak_ptr<int>(_alive)]() -> platform::Task<void> {
        co_await fade;
        // The fade can outlast the controller. _alive goes with it, so this is tested before any
        // member is used.
        if (alive.expired()) co_return;
        // The controller's current row, which may be newer than the row that faded.
        if (_dimensionFieldTabs && _dimensionFieldTabs->Parent()) _dimensionFieldTabs->RemoveFromHierarchy();
    }),
                     "DimensionFieldTabs.FadeOut");
}
