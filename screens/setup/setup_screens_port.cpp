/*
 * Answers the keypad, the dimension tabs and the 3D stand's taps from whichever entry screens are
 * alive at the moment of the call. The screens are held as live references, so a missing one turns
 * a command into a no-op and a query into a neutral answer. The text of a dimension field comes
 * from the stand's labels through SetupStand, not from the dimensions screen. The tap routes are
 * built separately over the same screens and need no port object.
 */
#include "screens/setup/setup_screens_port.h"

#include "screens/flow/screen_manager.h"
#include "screens/setup/coupling_screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_stand.h"

using BasicAlignment::DimensionsScreen;

SetupScreensPort::SetupScreensPort(BasicAlignment::ScreenManager* manager, const EntryScreens& screens)
    : _manager(manager), _dimensions(screens.Dimensions), _rpm(screens.Rpm), _coupling(screens.Coupling) {}

// Can still give null when no manager was passed in and no global one exists, so callers have to
// check.
BasicAlignment::ScreenManager* SetupScreensPort::Manager() const {
    return _manager ? _manager : BasicAlignment::ScreenManager::Instance();
}

SetupScreenKind SetupScreensPort::CurrentScreen() const {
    auto* manager = Manager();
    auto* current = manager ? manager->CurrentState() : nullptr;
    // Must come before the comparisons: a screen that is gone reads as null, so a null current
    // screen would match it and be reported as Dimensions.
    if (!current) return SetupScreenKind::None;
    if (current == _dimensions.Get()) return SetupScreenKind::Dimensions;
    if (current == _rpm.Get()) return SetupScreenKind::Rpm;
    if (current == _coupling.Get()) return SetupScreenKind::Coupling;
    return SetupScreenKind::Other;
}

platform::Event<bool>& SetupScreensPort::IsEntered() {
    auto* screen = _dimensions.Get();
    return screen ? screen->IsEntered : _noEntered;
}

platform::Event<DimensionsFields>& SetupScreensPort::ActiveFieldChanged() {
    auto* screen = _dimensions.Get();
    return screen ? screen->ActiveFieldChanged : _noFieldChanged;
}

DimensionsFields SetupScreensPort::ActiveFieldName() const {
    auto* screen = _dimensions.Get();
    // BetweenUnits is only the fallback here and does not prove that this field is active;
    // ActiveFieldText returns nullopt in that case.
    return screen ? screen->ActiveFieldName() : DimensionsFields::BetweenUnits;
}

std::optional<QString> SetupScreensPort::ActiveFieldText() const {
    auto* screen = _dimensions.Get();
    if (!screen || !screen->ActiveField()) return std::nullopt;
    return DimensionFieldText(*screen->ActiveField());
}

std::optional<QString> SetupScreensPort::DimensionFieldText(DimensionsFields field) const {
    auto text = SetupStand::Current().FieldText(field);
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

void SetupScreensPort::SetActiveField(DimensionsFields field) {
    if (auto* screen = _dimensions.Get()) screen->SetActiveField(field);
}

void SetupScreensPort::NextActiveField() {
    if (auto* screen = _dimensions.Get()) screen->NextActiveField();
}

bool SetupScreensPort::AcceptDimensionValue(float value) {
    auto* screen = _dimensions.Get();
    // Without a dimensions screen the value counts as accepted, so a missing screen never reads as
    // a refused entry.
    return !screen || screen->AcceptFieldValue(value);
}

void SetupScreensPort::HandleRpmTextValueChanged() {
    if (auto* screen = _rpm.Get()) screen->HandleRpmTextValueChanged();
}

void SetupScreensPort::HandleCouplingTextValueChanged() {
    if (auto* screen = _coupling.Get()) screen->HandleCouplingTextValueChanged();
}

MeasuringStandView::TapRoutes SetupScreensTapRoutes(const EntryScreens& screens) {
    MeasuringStandView::TapRoutes routes;
    BasicAlignment::LiveRef<DimensionsScreen> dimensions(screens.Dimensions);
    BasicAlignment::LiveRef<RpmScreen> rpm(screens.Rpm);
    BasicAlignment::LiveRef<CouplingScreen> coupling(screens.Coupling);
    // The live references are captured by value, so the routes do not depend on the struct passed
    // in. The null test on the current screen comes first because a vanished screen also reads as
    // null and would otherwise accept taps.
    routes.AcceptsTaps = [dimensions, rpm, coupling](const BasicAlignment::Screen* current) {
        auto* manager = BasicAlignment::ScreenManager::Instance();
        return current && ((manager && current == manager->SetupScreen()) || current == dimensions.Get() ||
                           current == rpm.Get() || current == coupling.Get());
    };
    routes.SelectField = [dimensions](DimensionsFields field) {
        if (auto* screen = dimensions.Get()) screen->SetActiveField(field);
    };
    routes.Dimensions = screens.Dimensions;
    routes.Rpm = screens.Rpm;
    routes.Coupling = screens.Coupling;
    return routes;
}
