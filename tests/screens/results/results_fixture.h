#pragma once
// The job models of a results test in a fresh data folder, and a shown panel to attach widgets
// to (element schedulers run only in a displayed tree).
#include <gtest/gtest.h>

#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "tests/alignment/models/model_files.h"
#include "tests/ui/kit/kit_texts.h"

namespace results_test {

struct ModelsFixture : ::testing::Test {
    void SetUp() override {
        ui_test::InstallEnglishTexts();
        settings.Initialize();
        setup.Initialize();
        tolerances.Initialize();
        results.Initialize();
        panel.resize(1280, 800);
        panel.show();
    }

    // Steps the fake clock frame by frame for ms.
    void Run(int64_t ms) { clock.Advance(ms); }

    platform::FakeClock clock;
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Models::Tolerances tolerances;
    ResultsMeasurement results;
    platform::ui::Panel panel;
};

}  // namespace results_test
