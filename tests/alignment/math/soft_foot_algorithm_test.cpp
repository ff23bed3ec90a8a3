/*
 * Feeds laser readings one by one into an algorithm built from machine dimensions and checks the
 * scaled spread it returns. The algorithm remembers its readings between calls, so the order
 * within a test matters. Dimensions are checked twice: too few throw on construction, unusable
 * ones give a warning with each reading.
 */
#include "alignment/math/soft_foot_algorithm.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using ArvixOpticAlgorithms::SoftFootAlgorithm;

EquipmentParameters Train(std::vector<double> base, std::vector<double> feet) {
    EquipmentParameters e;
    e.Dimensions = {std::move(base), std::move(feet), {}};
    return e;
}

double Value(const Libraries::AOResult<double>& result) {
    double value = 0;
    Libraries::FailurePtr error;
    EXPECT_TRUE(result.TryPick(value, error)) << (error ? error->ToString() : "");
    return value;
}

TEST(SoftFootAlgorithm, CoefficientScalesTheLastFootToItsPlaceBehindTheUnit) {
    SoftFootAlgorithm algorithm(Train({300, 50, 0}, {200, 400}));
    // The numbers fit last foot / (last foot - second base distance): 400 / (400 - 50).
    EXPECT_EQ(algorithm.Coefficient(), 400.0 / 350.0);
}

TEST(SoftFootAlgorithm, ValueIsTheSpreadSoFarAndNeverDecreases) {
    SoftFootAlgorithm algorithm(Train({300, 50, 0}, {200, 400}));
    const double c = algorithm.Coefficient();
    const struct {
        double reading, expected;
    } steps[] = {{100, 0}, {130, 30 * c}, {90, 40 * c}, {110, 40 * c}};
    // One algorithm lives through all steps: 130 - 100 = 30, then 130 - 90 = 40, and 110 lies
    // inside 90..130, so 40 stays.
    for (const auto& s : steps) EXPECT_EQ(Value(algorithm.AddLaserValueAndRecalculate(s.reading)), s.expected) << s.reading;
}

TEST(SoftFootAlgorithm, MissingDimensionsAreABrokenPrecondition) {
    EXPECT_THROW(SoftFootAlgorithm(Train({300, 50}, {})), std::invalid_argument);
    EXPECT_THROW(SoftFootAlgorithm(Train({300}, {200, 400})), std::invalid_argument);
    // Two base distances and one foot are the least that is accepted.
    EXPECT_NO_THROW(SoftFootAlgorithm(Train({300, 50}, {400})));
}

TEST(SoftFootAlgorithm, DimensionsWithoutAFiniteCoefficientGiveAWarningInsteadOfAValue) {
    // A fresh job (all zero) gives 0 / 0; a foot right under the unit gives x / 0.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> trains{{{0, 0, 0}, {0, 0}},
                                                                                  {{300, 200}, {100, 200}}};
    // The second train gives 200 / (200 - 200).
    for (const auto& [base, feet] : trains) {
        SoftFootAlgorithm algorithm(Train(base, feet));
        for (double reading : {100.0, 120.0}) {
            const auto result = algorithm.AddLaserValueAndRecalculate(reading);
            ASSERT_FALSE(result.IsOk());
            EXPECT_EQ(result.AsError()->Name, "SoftFootAlgorithm");
            EXPECT_EQ(result.AsError()->Type, Libraries::FailureType::Warning);
        }
    }
}

}  // namespace
