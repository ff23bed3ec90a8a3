/*
 * Runs the settings model against the "settings" file it keeps in the fixture's folder. A typical
 * test initializes a model, changes it through setters, then checks the getters and the raw text
 * or JSON on disk. Restart tests end one model and initialize another on the same folder, so what
 * the second one reports must have come from the file. One model at a time can be the current
 * instance, so the first has to be destroyed before its successor is initialized.
 */
#include "alignment/models/settings.h"

#include <gtest/gtest.h>

#include "model_files.h"

namespace {

using Libraries::ModelMode;
using Models::Settings;
using models_test::DataFolder;
using models_test::SENTINEL;
using Units = ArvixOpticAlgorithms::Units;

// googletest constructs a fresh fixture for each test, so the folder exists before any model in
// the test body and is destroyed after it.
class SettingsTest : public ::testing::Test {
protected:
    DataFolder folder;
};

TEST_F(SettingsTest, FirstStartWritesTheDefaults) {
    Settings settings;
    settings.Initialize();
    EXPECT_EQ(Settings::Instance(), &settings);
    // The comparison is on exact text, so key order, number formatting such as 1.0, and the set of
    // properties all count. Adding or reordering a saved property changes this string.
    EXPECT_EQ(folder.Read("settings"),
              R"({"unitType":0,"useDevLog":false,"filterVibrationLevel":1,"measuringType":0,"couplingType":0,)"
              R"("savedAddresses":["",""],"lastAlignmentDate":"","mirelSpinDataFilter":1,"methodSettingsMethodType":3,)"
              R"("methodSettingsPresetType":1,"methodSettingsPollingIntervalSeconds":1.0,)"
              R"("methodSettingsIsDataFilterEnabled":false,"methodSettingsIsDistanceMeterEnabled":true,"valuePrecision":2})");
    EXPECT_EQ(settings.UnitType(), Units::Mm);
    EXPECT_EQ(settings.CurrentMethodSettings(), Settings::GetDefaultMethodSettings());
    EXPECT_EQ(settings.ValuesPrecision(), ValuePrecision::Two);
    EXPECT_TRUE(settings.IsLDMTurnedOn());
    EXPECT_FALSE(settings.LastAlignmentDate().has_value());
}

// The inner scope ends the first model before the second is initialized, which stands in for
// closing and reopening the program.
TEST_F(SettingsTest, SavedPropertiesSurviveARestartAndSessionSwitchesDoNot) {
    {
        Settings settings;
        settings.Initialize();
        settings.SetUnitType(Units::Inch);
        settings.SetCouplingType(Models::CouplingType::SpacerShaft);
        settings.SetVibrationFilterLevel(7);
        settings.SetMirelSpinDataFilter(4);
        // The fields are preset, polling interval, data filter and distance meter. Custom is used
        // because a named preset would come back with its table values, not with these. 2.5 is
        // exact in binary, so it survives the trip through text unchanged.
        settings.SaveCurrentMethodSettings({MethodSettingsPresetType::Custom, 2.5f, true, false});
        // These four setters change the running model only. After the restart they read false,
        // false, false and true again, even though useDevLog has a key in the file.
        settings.SetUseDevLog(true);
        settings.SetSkipMirelSpinState(true);
        settings.SetUseLDMDuringMeasurement(true);
        settings.SetIsLDMTurnedOn(false);
    }
    EXPECT_EQ(Settings::Instance(), nullptr) << "a destroyed model is no longer the instance";
    Settings settings;
    settings.Initialize();
    EXPECT_EQ(settings.UnitType(), Units::Inch);
    EXPECT_EQ(settings.CouplingType(), Models::CouplingType::SpacerShaft);
    EXPECT_EQ(settings.VibrationFilterLevel(), 7u);
    EXPECT_EQ(settings.MirelSpinDataFilter(), 4);
    EXPECT_EQ(settings.CurrentMethodSettings(), (MethodSettings{MethodSettingsPresetType::Custom, 2.5f, true, false}));
    EXPECT_FALSE(settings.UseDevLog());
    EXPECT_FALSE(settings.SkipMirelSpinState());
    EXPECT_FALSE(settings.UseLDMDuringMeasurement());
    EXPECT_TRUE(settings.IsLDMTurnedOn());
}

TEST_F(SettingsTest, SessionSwitchesAndEqualValuesWriteNothing) {
    Settings settings;
    settings.Initialize();
    // The file is overwritten behind the model's back, so any save, even one with identical
    // content, would replace the marker and show up.
    folder.Write("settings", SENTINEL);
    settings.SetUseDevLog(true);
    settings.SetSkipMirelSpinState(true);
    settings.SetUseLDMDuringMeasurement(true);
    settings.SetIsLDMTurnedOn(false);
    // Millimetres, level 1 and the default method settings are what the model already holds, so
    // these calls must not reach the disk.
    settings.SetUnitType(Units::Mm);
    settings.SetVibrationFilterLevel(1);
    settings.SaveCurrentMethodSettings(Settings::GetDefaultMethodSettings());
    EXPECT_EQ(folder.Read("settings"), SENTINEL);
    // A real change has to write. Without this step the test would also pass if saving had stopped
    // working altogether.
    settings.SetVibrationFilterLevel(2);
    EXPECT_EQ(folder.Json("settings")["filterVibrationLevel"], 2);
}

// The stored interval and switches deliberately disagree with the preset. Preset 2 is stored with
// 2.5, false, false but loads as 0.0, true, true, because a named preset takes its values from the
// table. Preset 3, Custom, is the one that keeps what was stored.
TEST_F(SettingsTest, StoredPresetsComeBackWithTheTableValues) {
    struct Case {
        int preset;
        float interval;
        bool filter;
        bool distance;
        MethodSettings loaded;
    };
    const Case cases[] = {
        {2, 2.5f, false, false, {MethodSettingsPresetType::Expert, 0.0f, true, true}},
        {0, 9.0f, true, true, {MethodSettingsPresetType::RealTime, 0.5f, false, false}},
        {1, 3.0f, true, false, {MethodSettingsPresetType::Standard, 1.0f, false, true}},
        {3, 2.5f, false, false, {MethodSettingsPresetType::Custom, 2.5f, false, false}},
        {9, 2.5f, true, false, {MethodSettingsPresetType::Standard, 1.0f, false, true}},  // unknown preset
    };
    for (const auto& c : cases) {
        nlohmann::ordered_json file{{"methodSettingsPresetType", c.preset},
                                    {"methodSettingsPollingIntervalSeconds", c.interval},
                                    {"methodSettingsIsDataFilterEnabled", c.filter},
                                    {"methodSettingsIsDistanceMeterEnabled", c.distance}};
        // The file must be in place before Initialize, which reads it. The model is local to the
        // loop body, so it is gone before the next case starts.
        folder.Write("settings", file.dump());
        Settings settings;
        settings.Initialize();
        EXPECT_EQ(settings.CurrentMethodSettings(), c.loaded) << c.preset;
    }
}

TEST_F(SettingsTest, PresetLookups) {
    MethodSettings settings;
    EXPECT_TRUE(Settings::TryGetMethodPresetSettings(MethodSettingsPresetType::Expert, settings));
    EXPECT_EQ(settings, (MethodSettings{MethodSettingsPresetType::Expert, 0.0f, true, true}));
    // Custom has no fixed values, so the Try form reports false, while the form that returns a
    // value falls back to the defaults.
    EXPECT_FALSE(Settings::TryGetMethodPresetSettings(MethodSettingsPresetType::Custom, settings));
    EXPECT_EQ(Settings::GetMethodPresetSettings(MethodSettingsPresetType::Custom), Settings::GetDefaultMethodSettings());
    EXPECT_EQ(Settings::GetMethodPresetSettings(MethodSettingsPresetType::RealTime),
              (MethodSettings{MethodSettingsPresetType::RealTime, 0.5f, false, false}));
}

TEST_F(SettingsTest, PrecisionSavesAtOnceAndShapesTheTexts) {
    Settings settings;
    settings.Initialize();
    settings.SetValuesPrecision(ValuePrecision::Three);
    EXPECT_EQ(folder.Json("settings")["valuePrecision"], 3);
    EXPECT_EQ(settings.PrintWithPrecision(1.5), "1.500");
    EXPECT_EQ(settings.PrintWithPrecision(1.5f), "1.500");
    settings.SetValuesPrecision(ValuePrecision::One);
    // 0.25 and 0.125 are exact in binary, so these are true ties, and they go away from zero:
    // -0.25 becomes -0.3 and 0.125 becomes 0.13. Rounding ties to even would print -0.2 and 0.12.
    EXPECT_EQ(settings.PrintWithPrecision(-0.25), "-0.3");
    EXPECT_EQ(settings.PrintWithPrecision(0.12f), "0.1");
    settings.SetValuesPrecision(ValuePrecision::Two);
    EXPECT_EQ(settings.PrintWithPrecision(0.125), "0.13");
}

TEST_F(SettingsTest, DemoShowsDefaultsWritesNothingAndNormalBringsTheStoredValuesBack) {
    Settings settings;
    settings.Initialize();
    settings.SetUnitType(Units::Inch);
    settings.SetValuesPrecision(ValuePrecision::Three);
    // Taken after both changes have been saved, so it serves as the reference for what demo mode
    // must leave untouched.
    const std::string stored = folder.Read("settings");

    settings.SetModelMode(ModelMode::Demo);
    EXPECT_EQ(settings.Mode(), ModelMode::Demo);
    EXPECT_EQ(settings.UnitType(), Units::Mm);
    EXPECT_EQ(settings.ValuesPrecision(), ValuePrecision::Two);
    settings.SetUnitType(Units::Inch);
    settings.SetValuesPrecision(ValuePrecision::One);
    settings.SetNewAlignmentDate();
    EXPECT_EQ(folder.Read("settings"), stored);

    settings.SetModelMode(ModelMode::Normal);
    // Reload reads the file again. The demo edits, including the alignment date, were never
    // stored, so inches and three decimals return and the date is still empty.
    settings.Reload();
    EXPECT_EQ(settings.UnitType(), Units::Inch);
    EXPECT_EQ(settings.ValuesPrecision(), ValuePrecision::Three);
    EXPECT_FALSE(settings.LastAlignmentDate().has_value());
}

TEST_F(SettingsTest, ANewJobChangesNothingButTheDate) {
    Settings settings;
    // A fixed clock makes the date predictable, so it can be compared to the second.
    settings.SetWallClock([] { return int64_t{1735300000}; });
    settings.Initialize();
    settings.SetUnitType(Units::Inch);
    EXPECT_TRUE(settings.ClearAndReload());
    settings.SetNewAlignmentDate();
    EXPECT_EQ(settings.UnitType(), Units::Inch);
    EXPECT_EQ(settings.LastAlignmentDate(), int64_t{1735300000});
    EXPECT_EQ(folder.Json("settings")["lastAlignmentDate"], Settings::FormatDate(1735300000));

    Settings restarted;
    // Merely constructing the second model while the first is alive does no harm. The first must
    // give up its place before the second is initialized, or the second would destroy itself.
    settings.Destroy();
    restarted.Initialize();
    EXPECT_EQ(restarted.LastAlignmentDate(), int64_t{1735300000});
}

TEST_F(SettingsTest, DateTexts) {
    const int64_t t = 1735300000;
    EXPECT_EQ(Settings::ParseDate(Settings::FormatDate(t)), t);
    // Two-digit month and day, four-digit year, a space and the time add up to 10 + 1 + 8
    // characters.
    EXPECT_EQ(Settings::FormatDate(t).size(), 19u);
    // The month comes first, so 13/01 has no valid month. The others fail on an impossible day,
    // hour 24, a missing time, trailing text, or a separator other than a space or T.
    for (const char* bad : {"", "yesterday", "13/01/2024 10:00:00", "02/30/2024 10:00:00", "01/01/2024 24:00:00",
                            "01/01/2024", "01/01/2024 10:00:00 extra", "2024-01-01X10:00:00"}) {
        EXPECT_FALSE(Settings::ParseDate(bad).has_value()) << bad;
    }
    EXPECT_TRUE(Settings::ParseDate("1/2/2024 3:04:05").has_value());
    EXPECT_EQ(Settings::ParseDate("2024-01-02 03:04:05"), Settings::ParseDate("01/02/2024 03:04:05"));
    EXPECT_EQ(Settings::ParseDate("2024-01-02T03:04:05"), Settings::ParseDate("01/02/2024 03:04:05"));
}

TEST_F(SettingsTest, UnknownValuesInTheFileReadAsDefaults) {
    // Unit 5, coupling -1 and precision 0 name no known value, and each falls back on its own
    // without discarding the rest of the file.
    folder.Write("settings",
                 R"({"unitType":5,"couplingType":-1,"valuePrecision":0,"savedAddresses":["AA:BB"],)"
                 R"("lastAlignmentDate":"not a date","filterVibrationLevel":4})");
    Settings settings;
    settings.Initialize();
    EXPECT_EQ(settings.UnitType(), Units::Mm);
    EXPECT_EQ(settings.CouplingType(), Models::CouplingType::Standard);
    EXPECT_EQ(settings.ValuesPrecision(), ValuePrecision::Two);
    EXPECT_EQ(settings.SavedAddresses(), (Settings::AddressPair{"AA:BB", ""}));
    EXPECT_FALSE(settings.LastAlignmentDate().has_value());
    EXPECT_EQ(settings.VibrationFilterLevel(), 4u) << "the readable values stay";
    // Loading also writes the file back, with the single stored address padded to a pair.
    EXPECT_EQ(folder.Json("settings")["savedAddresses"], nlohmann::ordered_json::parse(R"(["AA:BB",""])"));
}

TEST_F(SettingsTest, ASecondInstanceDestroysItself) {
    Settings first;
    first.Initialize();
    Settings second;
    // Initialize finds another live instance and the newcomer gives way, leaving the first
    // registered.
    second.Initialize();
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_EQ(Settings::Instance(), &first);
}

}  // namespace
