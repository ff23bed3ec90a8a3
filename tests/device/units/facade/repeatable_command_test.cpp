/*
 * Checks how a repeated command moves its due time through the cycle of the loop. Each run adds
 * the period and the time the run took; when the sum reaches the cycle length, the due time
 * returns to the period and the command is marked as executed. Refresh takes that mark away so
 * that the next cycle can begin.
 */
#include "device/units/facade/repeatable_command.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DeviceUnits;

namespace {

class Periodic : public RepeatableCommand {
public:
    using RepeatableCommand::RepeatableCommand;
    platform::Task<void> Execute() override { co_return; }
};

// Gives -1 when the command has no due time, which no expected value here equals.
int Next(Periodic& c) {
    int next = -1;
    c.NextExecutionTime().TryPick(next);
    return next;
}

}  // namespace

TEST(RepeatableCommand, StartsDueAtItsPeriodAndMovesOnByPeriodPlusRunTimeUntilTheCycleEnds) {
    struct Step {
        int Delay;
        int ExpectedNext;
        bool ExpectedMarked;
    };
    struct Case {
        const char* Name;
        int Period;
        int Cycle;
        std::vector<Step> Steps;
    };
    // First case: 100 + 100 + 150 = 350, then 350 + 100 + 120 = 570. In the third, 300 + 100 + 0
    // equals the cycle of 400, and reaching it already counts as the end.
    const std::vector<Case> cases = {
        {"100 ms in a 30000 ms cycle", 100, 30000, {{150, 350, false}, {120, 570, false}, {150, 820, false}}},
        // A period equal to the cycle runs once per cycle.
        {"the longest period of the list", 30000, 30000, {{0, 30000, true}, {25, 30000, true}}},
        {"ends exactly on the cycle length", 100, 400, {{100, 300, false}, {0, 100, true}}},
        {"a run longer than the cycle", 100, 30000, {{40000, 100, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Periodic command(c.Period);
        EXPECT_EQ(Next(command), c.Period);
        int frequency = -1;
        EXPECT_TRUE(command.ExecutionFrequency().TryPick(frequency));
        EXPECT_EQ(frequency, c.Period);
        EXPECT_FALSE(command.IsExecuted());
        for (const auto& step : c.Steps) {
            command.RecaculateNextExecutionTime(c.Cycle, step.Delay);
            EXPECT_EQ(Next(command), step.ExpectedNext);
            EXPECT_EQ(command.IsExecuted(), step.ExpectedMarked);
            if (command.IsExecuted()) command.Refresh();
            EXPECT_FALSE(command.IsExecuted());
        }
    }
}

TEST(RepeatableCommand, OneHundredMsRunsOf150msWalkThroughTheWholeCycleAndWrapOnce) {
    Periodic command(100);
    std::vector<int> dueTimes{Next(command)};
    while (!command.IsExecuted()) {
        command.RecaculateNextExecutionTime(30000, 150);
        dueTimes.push_back(Next(command));
    }
    // 100, 350, 600, ... each 250 later, until the sum reaches 30000.
    ASSERT_GE(dueTimes.size(), 3u);
    // The last entry is left out because it is the wrapped one. Before it comes 100 + 119 * 250 =
    // 29850; another 250 would pass 30000.
    for (size_t i = 1; i + 1 < dueTimes.size(); ++i) EXPECT_EQ(dueTimes[i], 100 + 250 * static_cast<int>(i));
    EXPECT_LT(dueTimes[dueTimes.size() - 2], 30000);
    EXPECT_GE(dueTimes[dueTimes.size() - 2] + 250, 30000);
    EXPECT_EQ(dueTimes.back(), 100);
}
