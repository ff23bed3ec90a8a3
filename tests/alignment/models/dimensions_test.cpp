/*
 * Covers the machine dimensions: which fields the layout offers, how writes are stored and
 * limited, and when the set counts as filled. Values live in three arrays, for the base, the
 * movable machine M and the stationary machine S, while the field list is derived from the
 * coupling type and the S feet count. The two are separate, so a value can be stored for a field
 * that the layout does not show. Filled checks and the first-unfilled search work over the fields
 * in use.
 */
#include "alignment/models/dimensions.h"

#include <gtest/gtest.h>

#include "alignment/models/argument_errors.h"

namespace {

using Models::CouplingType;
using Models::Dimensions;
using F = DimensionsFields;

std::vector<F> Fields(const Dimensions& d) { return d.GetAvailableFields(); }

TEST(Dimensions, LayoutFollowsCouplingAndStationaryFeet) {
    Dimensions d;
    EXPECT_EQ(Fields(d), (std::vector<F>{F::BetweenUnits, F::CouplingToAOM, F::CouplingToFirstFootM, F::BetweenFeetM}));

    d.SetCouplingType(CouplingType::SpacerShaft);
    // Each setting is applied twice to show that a repeat does not insert its fields again.
    d.SetCouplingType(CouplingType::SpacerShaft);
    EXPECT_EQ(Fields(d), (std::vector<F>{F::BetweenUnits, F::CouplingToAOM, F::SpacerShaft, F::CouplingToFirstFootM,
                                         F::BetweenFeetM}));

    d.SetFeetCount(MachineType::S, 2);
    d.SetFeetCount(MachineType::S, 2);
    EXPECT_EQ(Fields(d), (std::vector<F>{F::BetweenUnits, F::CouplingToAOM, F::SpacerShaft, F::CouplingToFirstFootM,
                                         F::BetweenFeetM, F::CouplingToFirstFootS, F::BetweenFeetS}));
    EXPECT_TRUE(d.IsActiveS());

    d.SetCouplingType(CouplingType::Standard);
    // Zero feet hides the S fields but keeps the last real count, so activity and length have to
    // be asked separately.
    d.SetFeetCount(MachineType::S, 0);
    EXPECT_EQ(Fields(d), (std::vector<F>{F::BetweenUnits, F::CouplingToAOM, F::CouplingToFirstFootM, F::BetweenFeetM}));
    EXPECT_FALSE(d.IsActiveS());
    EXPECT_EQ(d.LengthS(), 2) << "the S feet count survives switching the machine off";

    d.SetFeetCount(MachineType::S, 3);
    EXPECT_EQ(Fields(d), (std::vector<F>{F::BetweenUnits, F::CouplingToAOM, F::CouplingToFirstFootM, F::BetweenFeetM,
                                         F::CouplingToFirstFootS, F::FirstToMidS, F::BetweenFeetS}));
    d.SetFeetCount(MachineType::S, 2);
    EXPECT_EQ(d.GetFieldIndex(F::FirstToMidS), -1) << "a changed feet count replaces the S fields";
    // With the middle foot gone the S fields sit at positions 4 and 5, directly after the four
    // standard ones.
    EXPECT_EQ(d.GetFieldIndex(F::BetweenFeetS), 5);
    EXPECT_EQ(static_cast<int>(Fields(d).size()), 6);

    d.SetFeetCount(MachineType::S, 1);
    EXPECT_EQ(static_cast<int>(Fields(d).size()), 6) << "one foot changes nothing";

    d.ResetAvailableFields();
    EXPECT_EQ(Fields(d), (std::vector<F>{F::BetweenUnits, F::CouplingToAOM, F::CouplingToFirstFootM, F::BetweenFeetM}));
}

TEST(Dimensions, UnitsAreNeverCloserThanTheCouplingToTheMovableUnit) {
    // One write followed by both distances as they should read afterwards, because writing one
    // field can depend on the other or be altered by it.
    struct Step {
        F field;
        float value;
        double betweenUnits;
        double couplingToAom;
    };
    // Each row starts from the state the previous one left.
    const Step steps[] = {
        {F::CouplingToAOM, 700, 0, 700},    // BetweenUnits 0: stored unchanged
        {F::BetweenUnits, 500, 700, 700},   // raised to the coupling distance
        {F::CouplingToAOM, 250, 700, 250},
        {F::BetweenUnits, 500, 500, 250},
        {F::CouplingToAOM, 600, 500, 250},  // longer than BetweenUnits: half of it
        {F::BetweenUnits, 100, 250, 250},
        {F::CouplingToAOM, -5, 250, -5},    // no other range check
    };
    Dimensions d;
    // BetweenUnits 0 means not entered yet, so the first row is stored without a limit. In the
    // fifth row 600 exceeds the 500 between the units and becomes 500 / 2 = 250; in the sixth, 100
    // is below that 250 and is raised to it.
    for (const auto& s : steps) {
        d.SetFieldValue(s.field, s.value);
        EXPECT_EQ(d.GetField(F::BetweenUnits), s.betweenUnits);
        EXPECT_EQ(d.GetField(F::CouplingToAOM), s.couplingToAom);
    }
}

TEST(Dimensions, FieldsMapToTheirEntriesAndAbsentOnesReadMinus100) {
    Dimensions d;
    d.SetFieldValue(F::SpacerShaft, 300);
    d.SetFieldValue(F::CouplingToFirstFootM, 150);
    d.SetFieldValue(F::BetweenFeetM, 400);
    d.SetFeetCount(MachineType::S, 2);
    d.SetFieldValue(F::CouplingToFirstFootS, 120);
    d.SetFieldValue(F::BetweenFeetS, 350.5f);

    EXPECT_EQ(d.GetField(F::SpacerShaft), 300) << "stored also when the layout has no spacer field";
    // With two feet there is no middle foot, and -100 stands for the absent field. The formatted
    // text shows the same number, so a caller has to check for the field first.
    EXPECT_EQ(d.GetField(F::FirstToMidM), -100);
    EXPECT_EQ(d.GetField(F::FirstToMidS), -100);
    EXPECT_EQ(d.FormatField(F::FirstToMidS), "-100");
    EXPECT_EQ(d.FormatField(F::BetweenFeetS), "350.5");

    // Writing a middle foot that does not exist must not overwrite the last foot's distance.
    d.SetFieldValue(F::FirstToMidM, 999);
    d.SetFieldValue(F::FirstToMidS, 999);
    EXPECT_EQ(d.GetField(F::BetweenFeetM), 400);
    EXPECT_EQ(d.GetField(F::BetweenFeetS), 350.5);

    auto [base, m, s] = d.GetAllValues(false);
    // The base array holds BetweenUnits, CouplingToAOM and the spacer length, in that order.
    EXPECT_EQ(base, (std::vector<double>{0, 0, 300}));
    EXPECT_EQ(m, (std::vector<double>{150, 400}));
    EXPECT_EQ(s, (std::vector<double>{120, 350.5}));

    d.SetFeetCount(MachineType::S, 3);
    EXPECT_EQ(d.GetField(F::CouplingToFirstFootS), 120) << "entry 0 survives the enlargement";
    // The old 350.5 to the last foot is not carried over as the distance to the middle foot; both
    // distances after entry 0 start again at zero.
    EXPECT_EQ(d.GetField(F::FirstToMidS), 0);
    EXPECT_EQ(d.GetField(F::BetweenFeetS), 0);
    // The stationary machine comes first in the pair: 3 feet on S and 2 on M.
    EXPECT_EQ(d.GetMachinesFeetCount(), (std::pair<int32_t, int32_t>{3, 2}));
    EXPECT_EQ(d.GetTotalFeet(), 5);
}

TEST(Dimensions, EveryWriteRaisesTheChangeEvent) {
    Dimensions d;
    int changes = 0;
    auto undo = d.OnDimensionsChanged.Subscribe([&] { ++changes; });
    d.SetFieldValue(F::BetweenUnits, 10);
    // Writing the same value again still raises the event, so a listener cannot take an event as
    // proof of a difference.
    d.SetFieldValue(F::BetweenUnits, 10);
    EXPECT_EQ(changes, 2);
    undo();
}

struct FilledCase {
    const char* name;
    CouplingType coupling;
    int feetS;  // 0: stationary machine off
    std::vector<std::pair<F, float>> values;
    bool filled;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FilledCase& c, std::ostream* os) { *os << c.name; }

class DimensionsIsFilled : public ::testing::TestWithParam<FilledCase> {};

TEST_P(DimensionsIsFilled, FollowsTheFieldsInUse) {
    const auto& c = GetParam();
    Dimensions d;
    d.SetCouplingType(c.coupling);
    // The feet count goes in before the values, because changing it later can zero the S
    // distances.
    d.SetFeetCount(MachineType::S, c.feetS);
    for (auto [field, value] : c.values) d.SetFieldValue(field, value);
    EXPECT_EQ(d.IsFilled(), c.filled);
}

const std::vector<std::pair<F, float>> STANDARD_FILLED = {
    {F::CouplingToAOM, 100}, {F::BetweenUnits, 200}, {F::CouplingToFirstFootM, 150}, {F::BetweenFeetM, 400}};

std::vector<std::pair<F, float>> With(std::vector<std::pair<F, float>> values, std::pair<F, float> extra) {
    // The extra value is appended, so it is written last and overrides an earlier entry for the
    // same field: BetweenFeetM is first set to 400 and then to -1.
    values.push_back(extra);
    return values;
}

// Zero is what counts as missing. A negative distance still passes as filled in the base and S
// fields, but not for the movable feet, which is why two of the negative cases expect true and one
// expects false. The case names become part of the test names, so they must be unique and contain
// no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DimensionsIsFilled,
    ::testing::Values(
        FilledCase{"Empty", CouplingType::Standard, 0, {}, false},
        FilledCase{"StandardNoSpacerNeeded", CouplingType::Standard, 0, STANDARD_FILLED, true},
        FilledCase{"SpacerMissing", CouplingType::SpacerShaft, 0, STANDARD_FILLED, false},
        FilledCase{"SpacerGiven", CouplingType::SpacerShaft, 0, With(STANDARD_FILLED, {F::SpacerShaft, 50}), true},
        FilledCase{"NegativeMovableFoot", CouplingType::Standard, 0, With(STANDARD_FILLED, {F::BetweenFeetM, -1}),
                   false},
        FilledCase{"NegativeBaseCounts", CouplingType::Standard, 0,
                   {{F::CouplingToAOM, -1}, {F::BetweenUnits, -1}, {F::CouplingToFirstFootM, 150}, {F::BetweenFeetM, 4}},
                   true},
        FilledCase{"StationaryUnfilled", CouplingType::Standard, 2, STANDARD_FILLED, false},
        FilledCase{"StationaryNegativeCounts", CouplingType::Standard, 2,
                   With(With(STANDARD_FILLED, {F::CouplingToFirstFootS, -1}), {F::BetweenFeetS, -1}), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dimensions, FirstUnfilledFieldFollowsTheList) {
    Dimensions d;
    EXPECT_EQ(d.GetFirstUnfilledField(), F::BetweenUnits);
    d.SetFieldValue(F::BetweenUnits, 200);
    d.SetFieldValue(F::CouplingToAOM, 100);
    EXPECT_EQ(d.GetFirstUnfilledField(), F::CouplingToFirstFootM);
    d.SetFieldValue(F::CouplingToFirstFootM, 1);
    d.SetFieldValue(F::BetweenFeetM, 1);
    // With nothing left unfilled the answer is the same as when BetweenUnits itself is missing, so
    // only IsFilled can tell the two apart.
    EXPECT_EQ(d.GetFirstUnfilledField(), F::BetweenUnits) << "nothing unfilled";
    EXPECT_EQ(d.GetDimensions(), (std::vector<double>{200, 100, 1, 1}));
    EXPECT_EQ(d.ToString(), "200, 100, 1, 1");
}

TEST(Dimensions, FieldAtIndexOutsideTheListIsAnError) {
    Dimensions d;
    EXPECT_EQ(d.GetFieldAtIndex(3), F::BetweenFeetM);
    // The default layout has four fields, so -1 and 4 are the nearest indices outside it. The
    // failure line is reached only if no exception was thrown.
    for (int index : {-1, 4}) {
        try {
            d.GetFieldAtIndex(index);
            ADD_FAILURE() << index;
        } catch (const ArgumentOutOfRangeError& e) {
            EXPECT_EQ(e.ParamName(), "index");
            EXPECT_STREQ(e.what(), "Index is out of range.");
        }
    }
}

TEST(Dimensions, FillCopiesWhatFitsAndResetsMissingArrays) {
    Dimensions d;
    // The fourth base value and the third S value have no place and are dropped; M receives only
    // its first entry.
    d.Fill({1, 2, 3, 4}, {5}, {7, 8, 9});
    auto [base, m, s] = d.GetAllValues(true);
    EXPECT_EQ(base, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(m, (std::vector<double>{5, 0})) << "missing entries keep their values";
    EXPECT_EQ(s, (std::vector<double>{7, 8}));

    // An empty array resets its own part to zeros. The empty M array also stops the fill before S,
    // so the 7 given here is not what S shows: it still holds 7 and 8 from the first fill.
    d.Fill({}, {}, {7});
    auto [base2, m2, s2] = d.GetAllValues(true);
    EXPECT_EQ(base2, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(m2, (std::vector<double>{0, 0}));
    EXPECT_EQ(s2, (std::vector<double>{7, 8})) << "an empty M array ends the fill";

    d.Fill({1}, {2, 3}, {});
    auto [base3, m3, s3] = d.GetAllValues(true);
    EXPECT_EQ(base3, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(m3, (std::vector<double>{2, 3}));
    // An empty S array resets to three zeros, although S held two entries before.
    EXPECT_EQ(s3, (std::vector<double>{0, 0, 0}));
}

}  // namespace
