/*
 * Checks how the job's settings and setup become the input of the measurement calculation. The
 * models are not passed in: the builder picks up the initialised ones by itself and falls back to
 * defaults when there are none. Synthetic samples of both units then go through the calculation,
 * and its result is compared with a direct call to the algorithm on the same parameters.
 */
#include "alignment/models/measurement_calculation_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "model_files.h"

namespace {

using F = DimensionsFields;
using Units = ArvixOpticAlgorithms::Units;

const ArvixOpticDevice AOM{AoDeviceType::Aom, 0, 0};
const ArvixOpticDevice AOS{AoDeviceType::Aos, 0, 0};

// Raw inclinometer pair of a unit at the unit angle t (radians), untruncated.
std::pair<double, double> Raw(const ArvixOpticDevice& device, double t) {
    // The two units turn in opposite senses: at t = 0 the first device type gives (0, -1000) and
    // the other (0, 1000).
    const double a = device.Type == AoDeviceType::Aom ? -(t + M_PI / 2) : t + M_PI / 2;
    return {1000 * std::cos(a), 1000 * std::sin(a)};
}

// Both units on sines (AOM amplitude 0.3 at phase 0, AOS 0.1 at phase pi) over a full turn.
std::shared_ptr<BothUnitsMeasurementsSoA> Samples() {
    auto store = std::make_shared<BothUnitsMeasurementsSoA>();
    // The length is set before allocating, and 64 leaves room for the 24 steps below.
    store->EstimatedLength = 64;
    store->Allocate();
    for (int i = 0; i < 24; ++i) {
        // The steps are 15 degrees apart, starting at 0.1 rad. The last one lies 345 degrees after
        // the first, so no angle is sampled twice.
        const double t = 0.1 + 2 * M_PI * i / 24;
        const auto m = Raw(AOM, t);
        const auto s = Raw(AOS, t);
        // The arguments are grouped by component, not by unit: both cosines first, then both
        // sines. The displacements swing against each other, since cos(t - pi) is -cos(t); at t =
        // 0 they would be 0.7 and -0.3.
        store->AddMeasurementStep(m.first, s.first, m.second, s.second, 0.4 + 0.3 * std::cos(t),
                                  -0.2 + 0.1 * std::cos(t - M_PI), MeasureStatus(), MeasureStatus(), 0, 0);
    }
    return store;
}

class MeasurementCalculationInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        auto& d = setup.Dimensions();
        d.SetFieldValue(F::CouplingToAOM, 133.3f);
        d.SetFieldValue(F::BetweenUnits, 412.5f);
        d.SetFieldValue(F::CouplingToFirstFootM, 150);
        d.SetFieldValue(F::BetweenFeetM, 400);
        d.SetFieldValue(F::SpacerShaft, 250);  // not in the standard layout: must not reach the maths
        setup.SetCoupling(87.5);
        setup.ThermalGrowth().SetVerticalOffset(0.011);
    }

    // Declared first, so the folder exists before the models initialise and outlasts them.
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
};

TEST_F(MeasurementCalculationInputTest, TakesTheGeometryUnitsAndPrecisionOfTheJob) {
    settings.SetUnitType(Units::Inch);
    settings.SetValuesPrecision(ValuePrecision::Three);
    const auto input = Models::MakeMeasurementCalculationInput(Samples(), AOM, AOS, true);
    EXPECT_EQ(input.ValuesPrecision, 3);
    EXPECT_EQ(input.Parameters.units, Units::Inch);
    EXPECT_TRUE(input.Parameters.HasDistanceCheck);
    const auto& e = input.Parameters.equipment;
    // The stored spacer of 250 arrives as 0 under the standard coupling. The field was written as
    // a float, and 133.3f widened to double differs from 133.3, hence the cast in the expected
    // value.
    EXPECT_EQ(std::get<0>(e.Dimensions), (std::vector<double>{412.5, static_cast<double>(133.3f), 0}));
    EXPECT_EQ(e.Coupling, 87.5);
    EXPECT_EQ(std::get<0>(e.Thermal), 0.011);
}

TEST_F(MeasurementCalculationInputTest, TheResultIsRoundedToTheSettingsPrecision) {
    const auto store = Samples();
    std::vector<MeasurementResult> results;
    for (auto precision : {ValuePrecision::One, ValuePrecision::Three}) {
        settings.SetValuesPrecision(precision);
        const auto input = Models::MakeMeasurementCalculationInput(store, AOM, AOS, false);
        const auto result = std::get<0>(Models::CalculateMeasurementResult(input).Unwrap());
        const auto byHand = ArvixOpticAlgorithms::CalculateMeasurementResult(input.Parameters, static_cast<int>(precision));
        EXPECT_EQ(result, std::get<0>(byHand.Unwrap())) << static_cast<int>(precision);
        results.push_back(result);
    }
    // If both precisions rounded to the same offset, the comparison in the loop could pass even
    // with the setting ignored. The nonzero check below keeps an empty result from passing.
    EXPECT_NE(results[0].VerticalOffset, results[1].VerticalOffset) << "the precision reached the rounding";
    EXPECT_NE(results[1].VerticalOffset, 0.0);
}

// Runs without the fixture, so no settings or setup exist. Null samples are accepted at this
// stage, and the dimensions come out empty rather than as zeros.
TEST(MeasurementCalculationInputAlone, WithoutModelsTheDefaultsApply) {
    const auto input = Models::MakeMeasurementCalculationInput(nullptr, AOM, AOS, false);
    EXPECT_EQ(input.ValuesPrecision, 2);
    EXPECT_EQ(input.Parameters.units, Units::Mm);
    EXPECT_TRUE(std::get<0>(input.Parameters.equipment.Dimensions).empty());
}

}  // namespace
