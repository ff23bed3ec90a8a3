#pragma once
// What the live screen's tests stand on: two linked emulated units lying in the horizontal plane
// with a laser reading off the centre on each, a 300 mm train of the stand's dimensions, and a
// stored result for the screen to start from.
#include <utility>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/tolerances.h"
#include "screens/stand/stand_guard_view.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/ui/kit/kit_texts.h"

namespace live_test {

class LiveUnitsFixture : public UnitsTest::UnitsFixture {
protected:
    // Links both units and puts them where the live screen finds a horizontal reading.
    void SetUpUnits() {
        ui_test::InstallEnglishTexts();
        tolerances.Initialize();
        results.Initialize();
        validator.Initialize();
        LinkBoth();
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = 90.0;
        aomUnit.State.LaserMm = 2.0;
        aosUnit.State.LaserMm = -1.0;
        using F = DimensionsFields;
        for (auto [field, value] : {std::pair{F::BetweenUnits, 300.0f}, {F::CouplingToAOM, 150.0f},
                                    {F::CouplingToFirstFootM, 150.0f}, {F::BetweenFeetM, 300.0f}})
            setup.Dimensions().SetFieldValue(field, value);
        AOM().SetAngle(90.0f);
    }

    // A result with both units' readings, as a measurement files it.
    static ResultMeasurement StoredResult() {
        ResultMeasurement r = ResultMeasurement::FromMeasurementResult(
            MeasurementResult{}, true, {MeasurementVector(0, 0, 16.0), MeasurementVector(0, 0, 13.0)}, false);
        r.Info = MeasurementInfo{};
        return r;
    }

    Models::Tolerances tolerances;
    ResultsMeasurement results;
    DevicesRotationValidator validator;
    ValidateTargetDevicesRotation guard{&StandGuardView::Scene()};
};

}  // namespace live_test
