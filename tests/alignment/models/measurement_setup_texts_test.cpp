/*
 * Checks the unit labels of MeasurementSetup against a small in-memory language document, so the
 * expected texts do not depend on real translations. The language is installed and initialised
 * before settings and setup, and the tests then vary unit and coupling.
 */
#include <gtest/gtest.h>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "model_files.h"

namespace {

using Internationalization::I18n;
using Units = ArvixOpticAlgorithms::Units;

// A language document with only the texts these labels use.
const char* const DOCUMENT =
    R"({"settings":{"units":{"Mm":"mm","Inch":"inch","Mils":"mils"}},)"
    R"("coupling":{"MetricFissureStandart":"mm/100 mm","MetricFissureCustom":"mm/","ImperialFissureStandart":"mils/1 in",)"
    R"("ImperialFissureCustom":"mils/"}})";

class MeasurementSetupTexts : public ::testing::Test {
protected:
    void SetUp() override {
        I18n::Platform platform;
        // Any other resource name yields nothing, so the labels can come from this document alone.
        platform.Resources = [](const std::string& name) -> std::optional<std::string> {
            if (name == "locales/aob_en") return DOCUMENT;
            return std::nullopt;
        };
        I18n::Install(platform);
        I18n::Initialize();
        settings.Initialize();
        setup.Initialize();
    }

    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
};

TEST_F(MeasurementSetupTexts, UnitLabels) {
    EXPECT_EQ(setup.FormatUnits(), "mm");
    settings.SetUnitType(Units::Inch);
    EXPECT_EQ(setup.FormatUnits(), "mils");

    EXPECT_EQ(setup.FormatFissureUnits(Units::Mm), "mm/100 mm");
    EXPECT_EQ(setup.FormatFissureUnits(Units::Inch), "mils/1 in");
    // With a coupling entered, the label changes from the fixed standard text to the custom prefix
    // plus the formatted diameter.
    setup.SetCoupling(8.5);
    EXPECT_EQ(setup.FormatFissureUnits(Units::Inch), "mils/8.5");
    setup.SetCoupling(200);
    EXPECT_EQ(setup.FormatFissureUnits(Units::Mm), "mm/200");
    EXPECT_THROW(setup.FormatFissureUnits(static_cast<Units>(2)), std::logic_error);
}

}  // namespace
