/*
 * Lets tests drive the setup controls against real job models while a fake answers for the
 * screens. The fake serves queries from public fields that a test fills beforehand, logs requests
 * as text in Calls, and raises FieldChanged from SetActiveField. The fixture runs the base set-up
 * first, then installs the texts, then initializes the settings, the measurement setup and the
 * tolerances in that order. NextActiveField reads the field list through
 * MeasurementSetup::Instance(), so it needs a measurement setup in place.
 */
#pragma once
// The job models that the setup controls write, in a fresh data folder, with the texts they
// show, and a stand-in for the setup screens that records what the controls ask of them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "tests/platform/qt/ui_fixture.h"
#include "screens/setup/i_setup_screens.h"

namespace ui_test {

class FakeSetupScreens : public ISetupScreens {
public:
    SetupScreenKind Current = SetupScreenKind::None;
    DimensionsFields Active = DimensionsFields::BetweenUnits;
    // What the 3D stand shows per field; a field missing here has no 3D field.
    std::map<DimensionsFields, QString> Shown;
    std::vector<std::string> Calls;
    // The fake hands this event out but never raises it; a test has to invoke it.
    platform::Event<bool> Entered;
    platform::Event<DimensionsFields> FieldChanged;

    SetupScreenKind CurrentScreen() const override { return Current; }
    platform::Event<bool>& IsEntered() override { return Entered; }
    platform::Event<DimensionsFields>& ActiveFieldChanged() override { return FieldChanged; }
    DimensionsFields ActiveFieldName() const override { return Active; }
    std::optional<QString> ActiveFieldText() const override { return DimensionFieldText(Active); }
    std::optional<QString> DimensionFieldText(DimensionsFields field) const override {
        auto it = Shown.find(field);
        if (it == Shown.end()) return std::nullopt;
        return it->second;
    }
    // As the dimensions screen does: the name changes only when the stand has the field.
    void SetActiveField(DimensionsFields field) override {
        Calls.push_back("SetActiveField " + std::to_string(static_cast<int>(field)));
        if (Shown.count(field)) Active = field;
        // The event carries the requested field even when the stand lacks it, so a listener can be
        // told of a field that differs from Active.
        FieldChanged.Invoke(field);
    }
    void NextActiveField() override {
        Calls.push_back("NextActiveField");
        const auto& fields = MeasurementSetup::Instance()->Dimensions().GetAvailableFields();
        const auto index = MeasurementSetup::Instance()->Dimensions().GetFieldIndex(Active) + 1;
        // The modulo wraps past the end: with five fields, index 4 gives 5 % 5 = 0, the first one.
        // Going through SetActiveField adds a second entry to Calls, and Active stays put when
        // Shown lacks the next field.
        SetActiveField(fields[static_cast<size_t>(index) % fields.size()]);
    }
    void HandleRpmTextValueChanged() override { Calls.push_back("Rpm"); }
    void HandleCouplingTextValueChanged() override { Calls.push_back("Coupling"); }
};

struct SetupScreensFixture : UiFixture {
    // Declared before the models, so the folder exists when they are constructed and outlives
    // them.
    Libraries::ScopedDataFolder data;
    Models::Settings settings;
    MeasurementSetup setup;
    Models::Tolerances tolerances;
    FakeSetupScreens screens;

    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1280, 800);
        // The loader hands back an empty JSON object for whatever it is asked, so the texts the
        // tests rely on are the ones assigned below, after the install.
        Internationalization::I18n::Install({[] { return std::string("English"); },
                                             [](const std::string&) { return std::optional<std::string>("{}"); }, {}});
        auto& t = Internationalization::I18n::Current();
        t.settings.units.Mm = "mm";
        t.settings.units.Inch = "in";
        t.settings.units.Mils = "mils";
        t.Rpm = "rpm";
        t.coupling.MetricFissureStandart = "mm/100 mm";
        t.coupling.ImperialFissureStandart = "mils/1 in";
        t.coupling.MetricFissureCustom = "mm/";
        t.coupling.ImperialFissureCustom = "mils/";
        t.setup.sideBarSetup.RpmBtn = "Speed\n(rpm)";
        t.tolerances.addToleranceDialog.Label = "New tolerance";
        t.tolerances.addToleranceDialog.Placeholder = "Tolerance name";
        t.tolerances.addToleranceDialog.OffsetLbl = "Offset";
        t.tolerances.addToleranceDialog.FissureLbl = "Angularity";
        settings.Initialize();
        setup.Initialize();
        tolerances.Initialize();
    }
};

}  // namespace ui_test
