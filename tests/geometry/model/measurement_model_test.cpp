/*
 * Checks how a single reading travels through the measurement model: started for the current
 * point, reported as progress, then stored and announced, or dropped with the model ready for the
 * next one. Most tests use Measuring, which installs a reading the test completes by hand and
 * records the announced points. They set a point, call Measure, change something while the reading
 * is pending, finish it and look at the cells, progress, events and log. No frame is ticked
 * anywhere, so outcomes are expected to arrive inside the call that finishes the reading.
 */
#include "geometry/model/measurement_model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "tests/geometry/model/geometry_models_fixture.h"

using Geometry::GridPoint;
using GeometryTesting::FakeUnitReading;
using GeometryTesting::GeometryModels;
using GeometryTesting::Reading;

namespace {

// Starts from a 4 x 3 grid with nothing measured. The unit function and the subscription both
// capture addresses inside this object, so it must stay where it was built.
struct Measuring : GeometryModels {
    FakeUnitReading unit;
    std::vector<std::tuple<int, int, std::optional<float>>> events;
    platform::Unsubscribe unsubscribe;

    Measuring() {
        Grid(4, 3);
        measurement.SetSingleUnitMeasurement(unit.Function());
        unsubscribe = measurement.OnPointMeasured.Subscribe(
            [this](int column, int row, std::optional<float> value) { events.emplace_back(column, row, value); });
    }
    // Rows come first in the stored array. The lookup goes by array position and not by grid size,
    // so cells outside the current grid can be read too.
    std::optional<float> At(int column, int row) const { return measurement.MeasurementPoints()[row][column]; }
};

}  // namespace

TEST(MeasurementModel, ReadingIsStoredWithProgressOnTheWay) {
    Measuring m;
    EXPECT_EQ(m.measurement.CurrentMeasurementPoint(), (GridPoint{-1, -1}));
    EXPECT_EQ(m.measurement.MeasuringProgress(), 0.0f);
    m.measurement.SetCurrentPoint({2, 1});

    auto task = m.measurement.Measure();
    EXPECT_FALSE(task.IsCompleted());
    // Progress jumps to 0.01 as soon as the reading starts, which tells a running reading without
    // a report from an idle model at 0.
    EXPECT_EQ(m.measurement.MeasuringProgress(), 0.01f);
    m.unit.Progress(0.0f);  // a filter without a point yet moves nothing
    EXPECT_EQ(m.measurement.MeasuringProgress(), 0.01f);
    m.unit.Progress(0.6f);
    EXPECT_FLOAT_EQ(m.measurement.MeasuringProgress(), 0.6f);

    m.unit.Finish(Reading(1.25));
    ASSERT_TRUE(task.IsCompleted());
    // 1.25 is exact in 32 bits, so the narrowed reading can be compared for equality.
    EXPECT_EQ(m.At(2, 1), 1.25f);
    EXPECT_EQ(m.measurement.MeasuringProgress(), 0.0f);
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0], std::make_tuple(2, 1, std::optional<float>(1.25f)));
    EXPECT_EQ(m.unit.Calls(), 1);
}

TEST(MeasurementModel, SecondMeasureWhileOneRunsStartsNothing) {
    Measuring m;
    m.measurement.SetCurrentPoint({0, 0});
    auto first = m.measurement.Measure();
    auto second = m.measurement.Measure();
    // The refused call hands back a task that is already complete instead of one that follows the
    // first reading.
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_EQ(m.unit.Calls(), 1);
    m.unit.Finish(Reading(0.5));
    EXPECT_TRUE(first.IsCompleted());
    // One event shows that the refused call did not queue a second reading behind the first.
    EXPECT_EQ(m.events.size(), 1u);
}

// A tap or a measure-all run that moves the current point during a reading must not move the reading.
TEST(MeasurementModel, ReadingLandsOnThePointCurrentWhenItStarted) {
    Measuring m;
    m.measurement.SetCurrentPoint({1, 0});
    auto task = m.measurement.Measure();
    m.measurement.SetCurrentPoint({3, 2});
    m.unit.Finish(Reading(-0.75));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(m.At(1, 0), -0.75f);
    EXPECT_FALSE(m.At(3, 2).has_value());
    EXPECT_EQ(m.measurement.CurrentMeasurementPoint(), (GridPoint{3, 2}));
}

// A run over every point, the next one started by the screen while the previous is still stored.
TEST(MeasurementModel, RunOverTheGridPutsEveryReadingInItsPlace) {
    Measuring m;
    m.Grid(3, 2);
    std::vector<platform::Task<void>> tasks;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            m.measurement.SetCurrentPoint({column, row});
            tasks.push_back(m.measurement.Measure());
            m.measurement.SetCurrentPoint({0, 0});  // a stray tap during the reading
            // The value encodes its place, 12 being column 2 of row 1, so swapped indices or a
            // reading that landed on the stray (0, 0) would show.
            m.unit.Finish(Reading(column + 10.0 * row));
        }
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) EXPECT_EQ(m.At(column, row), static_cast<float>(column + 10 * row));
    }
}

// The 4 x 3 grid is cut to 2 x 2 while the reading is pending, so (3, 2) starts inside and ends
// outside. Only that loss is logged; a point that was outside from the start is dropped quietly.
TEST(MeasurementModel, ReadingsForPointsOutsideTheGridAreDropped) {
    const struct {
        const char* name;
        GridPoint point;
        bool warned;
    } cases[] = {
        {"no current point", {-1, -1}, false},
        {"beyond the 20 x 20 array", {20, 0}, false},
        {"left outside when the grid shrank during the reading", {3, 2}, true},
    };
    for (const auto& c : cases) {
        Measuring m;
        Libraries::Log::ScopedCapture log;
        m.measurement.SetCurrentPoint(c.point);
        auto task = m.measurement.Measure();
        m.Grid(2, 2);
        // Finish completes the latest pending reading and needs one to exist, so the test relies
        // on Measure starting the unit even when the point is invalid.
        m.unit.Finish(Reading(2.0));
        EXPECT_TRUE(task.IsCompleted()) << c.name;
        EXPECT_TRUE(m.events.empty()) << c.name;
        EXPECT_EQ(m.measurement.MeasuringProgress(), 0.0f) << c.name;
        EXPECT_EQ(log.Contains("Reading dropped"), c.warned) << c.name;
        // Scans the whole array rather than the 2 x 2 grid, so a value written to some other cell
        // is noticed as well.
        for (const auto& row : m.measurement.MeasurementPoints()) {
            for (const auto& cell : row) EXPECT_FALSE(cell.has_value()) << c.name;
        }
    }
}

TEST(MeasurementModel, FailedReadingStoresNothingAndTheNextStartsNormally) {
    Measuring m;
    Libraries::Log::ScopedCapture log;
    m.measurement.SetCurrentPoint({1, 1});
    auto task = m.measurement.Measure();
    // The failure arrives as a result value, not as an exception. The run still completes
    // normally, and the code and message go to the log.
    m.unit.Finish(Libraries::MakeFailure("BluetoothService:ConnectionError", "Link lost"));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(m.At(1, 1).has_value());
    EXPECT_TRUE(m.events.empty());
    EXPECT_EQ(m.measurement.MeasuringProgress(), 0.0f);
    EXPECT_TRUE(log.Contains("[Error] BluetoothService:ConnectionError: Link lost"));

    // The current point is still (1, 1), and a second unit call shows that the failed run no
    // longer counts as running.
    auto next = m.measurement.Measure();
    EXPECT_EQ(m.unit.Calls(), 2);
    m.unit.Finish(Reading(0.1));
    EXPECT_EQ(m.At(1, 1), 0.1f);
}

// Covers a unit function that throws before returning a task, a task that ends with an exception,
// and no function at all. All three use the same model, so each run also shows that the one before
// it released the model.
TEST(MeasurementModel, MissingOrThrowingReadingEndsTheRunAsAFailure) {
    Measuring m;
    Libraries::Log::ScopedCapture log;
    m.measurement.SetCurrentPoint({0, 0});
    m.measurement.SetSingleUnitMeasurement(
        [](auto) -> platform::Task<Reading> { throw std::runtime_error("unit layer broke"); });
    auto thrown = m.measurement.Measure();
    EXPECT_TRUE(thrown.IsCompleted());
    // The exception is logged and not passed on, so a caller that ignores the task loses nothing
    // but the reading.
    EXPECT_FALSE(thrown.IsFaulted());
    EXPECT_TRUE(log.Contains("unit layer broke"));

    m.measurement.SetSingleUnitMeasurement([](auto) {
        return platform::Task<Reading>::FromException(std::make_exception_ptr(std::runtime_error("run faulted")));
    });
    auto faulted = m.measurement.Measure();
    EXPECT_TRUE(faulted.IsCompleted());
    EXPECT_FALSE(faulted.IsFaulted());
    EXPECT_TRUE(log.Contains("run faulted"));

    m.measurement.SetSingleUnitMeasurement({});
    auto missing = m.measurement.Measure();
    EXPECT_TRUE(missing.IsCompleted());
    EXPECT_TRUE(log.Contains("No unit measurement is available"));
    EXPECT_EQ(m.measurement.MeasuringProgress(), 0.0f);
    EXPECT_TRUE(m.events.empty());
}

TEST(MeasurementModel, ModelEndingDuringAReadingIgnoresItsOutcome) {
    Measuring m;
    m.measurement.SetCurrentPoint({0, 0});
    auto task = m.measurement.Measure();
    // The fake still holds the progress callback and the pending reading, so both reach a model
    // that has ended. The task must complete all the same, or whoever awaits it would hang.
    m.measurement.Destroy();
    m.unit.Progress(0.5f);
    m.unit.Finish(Reading(3.0));
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(m.events.empty());
}

TEST(MeasurementModel, FirstUnmeasuredPoint) {
    Measuring m;
    m.Grid(3, 2);
    // MeasureAt replaces the hand-completed unit function with one that completes at once. The
    // only hole left in the 3 x 2 grid is (2, 0).
    m.MeasureAt({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}});
    m.measurement.SetFirstUnMeasuredPoint();
    EXPECT_EQ(m.measurement.CurrentMeasurementPoint(), (GridPoint{2, 0}));
    m.MeasureAt({{2, 0, 1}});
    m.measurement.SetFirstUnMeasuredPoint();
    // With nothing left to measure the point goes to (0, 0), not to the (-1, -1) that stands for
    // no point.
    EXPECT_EQ(m.measurement.CurrentMeasurementPoint(), (GridPoint{0, 0}));
}

// A grid of one row needs two measured points and the later grids need three. Resizing keeps the
// stored values, so readings build up through the test and only the grid decides which of them
// count.
TEST(MeasurementModel, ResultAvailabilityCountsOnlyTheCurrentGrid) {
    Measuring m;
    m.Grid(5, 1);
    m.MeasureAt({{0, 0, 1}});
    EXPECT_FALSE(m.measurement.IsResultAvailable());
    m.MeasureAt({{3, 0, 2}});
    EXPECT_TRUE(m.measurement.IsResultAvailable());

    m.Grid(1, 2);  // flatness: needs three, a single column of two cannot have them
    // (0, 0) still holds its reading from the 5 x 1 grid, so this makes two points, one short.
    m.MeasureAt({{0, 1, 1}});
    EXPECT_FALSE(m.measurement.IsResultAvailable());

    m.Grid(5, 5);
    m.MeasureAt({{4, 4, 1}});
    EXPECT_TRUE(m.measurement.IsResultAvailable());  // (0,0), (0,1), (4,4)
    // (3, 0) and (4, 4) now lie outside, which leaves (0, 0) and (0, 1).
    m.Grid(3, 3);
    EXPECT_FALSE(m.measurement.IsResultAvailable());
    EXPECT_EQ(m.At(4, 4), 1.0f);
    // Growing the grid again brings the hidden readings back into the count without measuring
    // anew.
    m.Grid(5, 5);
    EXPECT_TRUE(m.measurement.IsResultAvailable());
}

TEST(MeasurementModel, GridIsChangedInPlaceAndReadersAreTold) {
    Measuring m;
    // Readers may keep this reference, so storing a reading must change the cells and not replace
    // the array.
    const auto* before = &m.measurement.MeasurementPoints();
    platform::Lifetime lifetime;
    int runs = 0;
    platform::Autorun(lifetime, [&] {
        // The return value is not needed: the call itself makes the autorun depend on the grid.
        m.measurement.MeasurementPoints();
        ++runs;
    });
    m.MeasureAt({{1, 2, 4.5}});
    // One run when it was set up and one for the stored reading.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(&m.measurement.MeasurementPoints(), before);
}
