#pragma once
// The setup screens as the keypad and the dimension tabs see them: the app installs this into
// NumPadController and DimensionFieldTabsController.
#include "screens/flow/screen.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/setup/i_setup_screens.h"

namespace BasicAlignment {
class ScreenManager;
class DimensionsScreen;
}  // namespace BasicAlignment
class RpmScreen;
class CouplingScreen;

// The entry screens of a scene; any of them may be missing.
struct EntryScreens {
    BasicAlignment::DimensionsScreen* Dimensions = nullptr;
    RpmScreen* Rpm = nullptr;
    CouplingScreen* Coupling = nullptr;
};

class SetupScreensPort : public ISetupScreens {
public:
    SetupScreensPort(BasicAlignment::ScreenManager* manager, const EntryScreens& screens);

    SetupScreenKind CurrentScreen() const override;
    platform::Event<bool>& IsEntered() override;
    platform::Event<DimensionsFields>& ActiveFieldChanged() override;
    DimensionsFields ActiveFieldName() const override;
    std::optional<QString> ActiveFieldText() const override;
    std::optional<QString> DimensionFieldText(DimensionsFields field) const override;
    void SetActiveField(DimensionsFields field) override;
    void NextActiveField() override;
    bool AcceptDimensionValue(float value) override;
    void HandleRpmTextValueChanged() override;
    void HandleCouplingTextValueChanged() override;

private:
    BasicAlignment::ScreenManager* Manager() const;

    BasicAlignment::ScreenManager* _manager;
    // The port may outlive the screens of a scene that reloads: they read as none then.
    BasicAlignment::LiveRef<BasicAlignment::DimensionsScreen> _dimensions;
    BasicAlignment::LiveRef<RpmScreen> _rpm;
    BasicAlignment::LiveRef<CouplingScreen> _coupling;
    // Stand-ins while the scene has no dimensions screen.
    platform::Event<bool> _noEntered;
    platform::Event<DimensionsFields> _noFieldChanged;
};

// Where a tap on the 3D stand leads while the setup screen or one of the entry screens is current:
// a dimension field to the dimensions screen with that field active, the speed and coupling labels
// to their screens. The app hands it to MeasuringStandView::SetTapRoutes.
MeasuringStandView::TapRoutes SetupScreensTapRoutes(const EntryScreens& screens);
