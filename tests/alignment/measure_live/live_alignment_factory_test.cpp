/*
 * Checks how live alignment is set up: which plane it starts in for a given angle, and what a
 * newly created calculator contains. The first test needs no state; the second builds a calculator
 * from a pair of sines and a job's setup and reads it back before any movement.
 */
#include "alignment/measure_live/live_alignment_factory.h"

#include <gtest/gtest.h>

#include "alignment/models/measurement_setup.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/fake_clock.h"

namespace {

using ArvixOpticAlgorithms::LiveAlignment;
using Mode = LiveAlignment::LiveAlignmentMode;

TEST(LiveAlignmentFactory, StartsHorizontalNearThreeAndNineOClock) {
    const struct {
        double angle;
        // Both horizontal ranges include their ends: 45 to 135 and 225 to 315. The values a tenth
        // of a degree outside pin down each limit.
        Mode mode;
    } cases[] = {{44.9, Mode::Vertical},   {45.0, Mode::Horizontal}, {90.0, Mode::Horizontal}, {135.0, Mode::Horizontal},
                 {135.1, Mode::Vertical},  {180.0, Mode::Vertical},  {225.0, Mode::Horizontal}, {315.0, Mode::Horizontal},
                 {315.1, Mode::Vertical},  {0.0, Mode::Vertical}};
    for (const auto& c : cases) EXPECT_EQ(LiveAlignmentFactory::StartMode(c.angle), c.mode) << c.angle;
}

TEST(LiveAlignmentFactory, CalculatorStartsFromTheResultSinesAndTheJob) {
    Libraries::ScopedDataFolder folder;
    platform::FakeClock clock;
    MeasurementSetup setup;
    setup.Initialize();
    const ArvixOpticAlgorithms::VectorPair vectors{MeasurementVector(0.4, 0.7, 0.1), MeasurementVector(0.25, -1.1, -0.05)};
    auto live = LiveAlignmentFactory::Create(vectors, setup, ArvixOpticAlgorithms::Units::Mm);
    ASSERT_TRUE(live);
    // With nothing moved, the projections of the sines come back unchanged in clock order.
    EXPECT_EQ(live->RecalulateProjections({0, 0}, {0, 0}, Mode::Vertical),
              ArvixOpticAlgorithms::ConvertVectorsToProjections(vectors.first, vectors.second));
    // No plane has been left yet, so there is no fixed shift to carry over.
    EXPECT_EQ(live->FixedShiftX(), (LiveAlignment::ShiftPair{0, 0}));
}

}  // namespace
