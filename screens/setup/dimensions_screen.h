#pragma once
// The walk through the dimension fields of the machine train with the keypad: the active field is
// highlighted on the 3D stand, each confirmed value moves on to the next field, and once the last
// field is confirmed with every dimension filled the walk returns to the setup slot. Also holds
// the side-bar menu shared by the dimension, coupling, speed, tolerances and thermal screens.
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "alignment/models/dimensions.h"
#include "platform/core/event.h"
#include "platform/qt/owned_element.h"
#include "screens/flow/screen.h"
#include "ui/kit/action_button.h"
#include "ui/kit/update_mirel_distance_btn.h"

namespace BasicAlignment {

class DimensionsScreen : public Screen {
public:
    explicit DimensionsScreen(ScreenManager* ctx);
    ~DimensionsScreen() override;

    // Back to the setup slot, tolerances, coupling, then the thermal screen's button when one is
    // registered. The buttons are this screen's; the other entry screens show the same list.
    const std::vector<ActionButton*>& SidebarMenu();
    // The thermal screen registers its own button as the menu's last entry.
    void SetThermalButton(ActionButton* button);
    // Leaving the setup screen for one of these keeps the 3D setup labels on.
    bool KeepsSetupLabels(const Screen* next) const;
    // The dimension, speed and coupling screens share the keypad: leaving one of them for another
    // keeps it up, leaving for any other screen hides it.
    void LeaveKeypad(const Screen* leaving) const;
    // One reading of both units' distance meters, for the distance button; the command writes the
    // distance into the dimensions.
    static void RequestUnitsDistance();

    // Scene references.
    void SetTolerancesState(Screen* screen) { _tolerancesState = screen; }
    void SetCouplingState(Screen* screen) { _couplingState = screen; }
    void SetRpmState(Screen* screen) { _rpmState = screen; }
    Screen* TolerancesState() const { return _tolerancesState; }
    Screen* CouplingState() const { return _couplingState; }
    Screen* RpmState() const { return _rpmState; }

    platform::Task<void> EnterState() override;
    void ExitState() override;

    void SetActiveField(DimensionsFields field);
    void NextActiveField();
    void PrevField();
    void SetFirstUnFilledField();
    // A distance of the machine train is above 0: a refused value is not stored, the user is told
    // why and the field stays active.
    bool AcceptFieldValue(float value);
    // Where the refusal is told; a dialog over the screen unless replaced.
    void SetRefusalNotice(std::function<void(const std::string&)> notice) { _notice = std::move(notice); }

    platform::Event<DimensionsFields> ActiveFieldChanged;
    DimensionsFields ActiveFieldName() const { return _activeFieldName; }
    // The highlighted field, or none.
    std::optional<DimensionsFields> ActiveField() const { return _activeField; }
    UpdateMirelDistanceBtn* DistanceButton() const { return _updateMirelDistanceBtn; }

private:
    void RefreshActiveFieldText();
    platform::Task<void> RemoveDistanceButton(UpdateMirelDistanceBtn* button);

    std::vector<platform::ui::OwnedElement<ActionButton>> _menuButtons;
    QPointer<ActionButton> _thermalButton;
    std::vector<ActionButton*> _menu;
    DimensionsFields _activeFieldName = DimensionsFields::BetweenUnits;
    std::optional<DimensionsFields> _activeField;
    int _fieldCount = 0;
    Screen* _tolerancesState = nullptr;
    Screen* _couplingState = nullptr;
    Screen* _rpmState = nullptr;
    platform::ui::OwnedElement<UpdateMirelDistanceBtn> _updateMirelDistanceBtn;
    std::function<void(const std::string&)> _notice;
};

// The dimensions screen as the other entry screens (speed, coupling, tolerances, thermal) use it:
// its side-bar menu and the keypad rule. Reads as none once that screen is gone.
class EntryScreensLink {
public:
    void Set(DimensionsScreen* screen) { _screen = screen; }
    DimensionsScreen* Get() const { return _screen.Get(); }
    // Empty without a dimensions screen.
    std::vector<ActionButton*> SidebarMenu() const;
    // Hides the keypad unless the next screen shares it (always without a dimensions screen).
    void LeaveKeypad(const Screen* leaving) const;

private:
    LiveRef<DimensionsScreen> _screen;
};

}  // namespace BasicAlignment
