#include "screens/setup/setup_screens_port.h"

#include "screens/flow/screen_manager.h"
#include "screens/setup/coupling_screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_stand.h"

using BasicAlignment::DimensionsScreen;

BasicAlignment::ScreenManager* SetupScreensPort::Manager() const {
    return _manager ? _manager : BasicAlignment::ScreenManager::Instance();
}

SetupScreenKind SetupScreensPort::CurrentScreen() const {
    auto* manager = Manager();
    auto* current = manager ? manager->CurrentState() : nullptr;
    if (!current) return SetupScreenKind::None;
    if (current == DimensionsScreen::Instance()) return SetupScreenKind::Dimensions;
    if (current == RpmScreen::Instance()) return SetupScreenKind::Rpm;
    if (current == CouplingScreen::Instance()) return SetupScreenKind::Coupling;
    return SetupScreenKind::Other;
}

platform::Event<bool>& SetupScreensPort::IsEntered() {
    auto* screen = DimensionsScreen::Instance();
    return screen ? screen->IsEntered : _noEntered;
}

platform::Event<DimensionsFields>& SetupScreensPort::ActiveFieldChanged() {
    auto* screen = DimensionsScreen::Instance();
    return screen ? screen->ActiveFieldChanged : _noFieldChanged;
}

DimensionsFields SetupScreensPort::ActiveFieldName() const {
    auto* screen = DimensionsScreen::Instance();
    return screen ? screen->ActiveFieldName() : DimensionsFields::BetweenUnits;
}

std::optional<QString> SetupScreensPort::ActiveFieldText() const {
    auto* screen = DimensionsScreen::Instance();
    if (!screen || !screen->ActiveField()) return std::nullopt;
    return DimensionFieldText(*screen->ActiveField());
}

std::optional<QString> SetupScreensPort::DimensionFieldText(DimensionsFields field) const {
    auto text = SetupStand::Current().FieldText(field);
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

void SetupScreensPort::SetActiveField(DimensionsFields field) {
    if (auto* screen = DimensionsScreen::Instance()) screen->SetActiveField(field);
}

void SetupScreensPort::NextActiveField() {
    if (auto* screen = DimensionsScreen::Instance()) screen->NextActiveField();
}

bool SetupScreensPort::AcceptDimensionValue(float value) {
    auto* screen = DimensionsScreen::Instance();
    return !screen || screen->AcceptFieldValue(value);
}

void SetupScreensPort::HandleRpmTextValueChanged() {
    if (auto* screen = RpmScreen::Instance()) screen->HandleRpmTextValueChanged();
}

void SetupScreensPort::HandleCouplingTextValueChanged() {
    if (auto* screen = CouplingScreen::Instance()) screen->HandleCouplingTextValueChanged();
}

MeasuringStandView::TapRoutes SetupScreensTapRoutes() {
    MeasuringStandView::TapRoutes routes;
    routes.AcceptsTaps = [](const BasicAlignment::Screen* current) {
        auto* dimensions = DimensionsScreen::Instance();
        auto* manager = BasicAlignment::ScreenManager::Instance();
        return current && ((manager && current == manager->SetupScreen()) || current == dimensions ||
                           current == RpmScreen::Instance() || current == CouplingScreen::Instance());
    };
    routes.SelectField = [](DimensionsFields field) {
        if (auto* screen = DimensionsScreen::Instance()) screen->SetActiveField(field);
    };
    routes.Dimensions = DimensionsScreen::Instance();
    routes.Rpm = RpmScreen::Instance();
    routes.Coupling = CouplingScreen::Instance();
    return routes;
}
