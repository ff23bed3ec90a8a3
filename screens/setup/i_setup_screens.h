#pragma once
// The three setup screens that take a typed number (dimensions, speed, coupling) as the keypad
// and the dimension tabs see them. The screens live above the kit; they implement this and the
// app installs it into the controllers.
#include <QString>
#include <optional>

#include "alignment/models/dimensions.h"
#include "platform/core/event.h"

enum class SetupScreenKind { None, Dimensions, Rpm, Coupling, Other };

class ISetupScreens {
public:
    virtual ~ISetupScreens() = default;

    // The kind of the screen manager's current screen (None before the first entry).
    virtual SetupScreenKind CurrentScreen() const = 0;

    // The dimensions screen: true once its base entry step has finished, false first thing in its exit.
    virtual platform::Event<bool>& IsEntered() = 0;
    // Raised by SetActiveField with the requested field, also when the 3D stand has no field for it.
    virtual platform::Event<DimensionsFields>& ActiveFieldChanged() = 0;
    virtual DimensionsFields ActiveFieldName() const = 0;
    // The text the active 3D dimension field shows; none while no field is active.
    virtual std::optional<QString> ActiveFieldText() const = 0;
    // The text of the 3D dimension field registered for a value; none when the stand has none.
    virtual std::optional<QString> DimensionFieldText(DimensionsFields field) const = 0;
    virtual void SetActiveField(DimensionsFields field) = 0;
    virtual void NextActiveField() = 0;
    // Asked before a confirmed value is stored in the active field; false when the screen refused
    // it (it has told the user why).
    virtual bool AcceptDimensionValue(float value) {
        (void)value;
        return true;
    }

    // The speed and coupling screens' follow-ups of a confirmed number (each switches on, not awaited).
    virtual void HandleRpmTextValueChanged() = 0;
    virtual void HandleCouplingTextValueChanged() = 0;
};
