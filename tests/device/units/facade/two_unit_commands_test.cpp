// The two-unit command objects, run by the real command loop over two emulated units.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "device/units/facade/two_unit_commands.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using Emulator::UnitFault;

namespace {

// Drives the two-unit command objects through the real command loop and compares three views of
// the outcome: what the emulated units received, what the device models hold, and what was logged.
// The fixture links both units and starts the loop before each test body; a command is then either
// queued once and awaited, or installed as a repeating main command while the fake clock is moved
// by hand. Time passes only through that clock, so intervals and frame counts can be checked
// against exact bounds.
constexpr uint8_t MEASURE_OPCODE = 36;
constexpr uint8_t BATTERY_PERCENT_OPCODE = 43;

class TwoUnitCommandsTest : public UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        StartLoop();
    }

    // Queues the command as a one-time command and waits until the loop hands it back.
    void RunOnce(std::shared_ptr<DeviceLink::IExecutableCommand> command) {
        // Await moves the fake clock for up to 60 s and throws if the task is still open, so a
        // stuck loop ends the test instead of hanging it.
        auto handedBack = Await(loop.AddOneTimeCallCommand(std::move(command)), 60000);
        DeviceLink::CommandsExecutionLoop::CommandPtr executed;
        ASSERT_TRUE(handedBack.TryPick(executed)) << "the loop ran the command";
    }

    std::vector<std::string> FailureLines(const Libraries::Log::ScopedCapture& log) {
        std::vector<std::string> lines;
        for (const auto& line : log.Lines()) {
            // Other categories are skipped, so the counts and the order that tests rely on cover
            // only what the command service logged.
            if (line.Category == DevicesService::LOG_CATEGORY) lines.push_back(line.Text);
        }
        return lines;
    }
};

}  // namespace

TEST_F(TwoUnitCommandsTest, EachCommandReachesBothUnits) {
    struct Case {
        const char* Name;
        // Called when the case's turn comes, so each command is built just before its run.
        std::function<std::shared_ptr<DeviceLink::IExecutableCommand>()> Make;
        // Called twice after one run, first with the AOM unit and its model, then with the AOS
        // pair; a command that reached a single unit fails one of the two calls.
        std::function<void(TwoUnitCommandsTest&, const Emulator::UnitEmulator&, Models::Device&)> Check;
    };
    for (auto* unit : {&aomUnit, &aosUnit}) {
        unit->State.AngleDeg = 200;
        unit->State.AxesShift = 4;
        unit->State.Orthogonality = -2;
        unit->State.BatteryPercent = 55;
    }
    DeviceLink::LCDConfig config;
    config.ScreenType = DeviceLink::LCDScreenType::Result;
    config.VerticalOffset = 0.25f;
    // The cases run in order against the same units and models, with nothing reset between them.
    const std::vector<Case> cases = {
        {"laser on", [] { return std::make_shared<DevicesService::SwitchLaserCommand>(true); },
         [](auto&, const auto& unit, auto&) { EXPECT_TRUE(unit.State.LaserOn); }},
        {"corrections", [] { return std::make_shared<DevicesService::GetUnitCorrectionsCommand>(0); },
         [](auto&, const auto&, Models::Device& model) {
             EXPECT_FLOAT_EQ(model.AxesShift, 4.0f);
             EXPECT_FLOAT_EQ(model.OrthogonalAxesCorrection, -2.0f);
         }},
        {"angle", [] { return std::make_shared<DevicesService::GetAngleCommand>(100); },
         [](auto&, const auto&, Models::Device& model) { EXPECT_NEAR(model.Angle(), 200.0, 0.3); }},
        {"battery", [] { return std::make_shared<DevicesService::GetBatteryChargeCommand>(0); },
         [](auto&, const auto&, Models::Device& model) {
             // The unit reports whole percent and the model holds a fraction: 55 becomes 0.55.
             EXPECT_FLOAT_EQ(model.Battery(), 0.55f);
             EXPECT_NE(model.ConnectionQuality(), DeviceLink::BluetoothConnectionQulaity::None);
         }},
        {"display", [config] { return std::make_shared<DevicesService::SetLCDConfigCommand>(config); },
         [config](auto&, const auto& unit, auto&) { EXPECT_EQ(unit.State.LcdPayload, config.AsBytes()); }},
        {"ADC scale", [] { return std::make_shared<DevicesService::SetAdcScaleCommand>(52000); },
         [](auto&, const auto& unit, auto&) { EXPECT_EQ(unit.State.AdcScale, 52000); }},
        {"angle filter", [] { return std::make_shared<DevicesService::SetAngleFilter>(DeviceLink::AngleFilterLevelInner::ODR20); },
         [](auto&, const auto& unit, auto&) { EXPECT_EQ(unit.State.AngleFilter, 2); }},
        {"information", [] { return std::make_shared<DevicesService::GetUnitsInfoCommand>(); },
         [](auto&, const auto&, Models::Device& model) { EXPECT_EQ(model.Firmware(), "6.5.3"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RunOnce(c.Make());
        c.Check(*this, aomUnit, AOM());
        c.Check(*this, aosUnit, AOS());
    }
}

TEST_F(TwoUnitCommandsTest, MeasureCommandKeepsTheTimesOfAPassOnlyWhenBothUnitsAnswered) {
    // The AOM unit starts too dark and finds 23; the AOS unit is right at 1.
    aomUnit.State.QueuedLevels = {50};
    // At time 23 the level is 23 × 170/23 = 170, the same as the fixture's 170.0 gives the AOS
    // unit at time 1.
    aomUnit.State.LevelPerAccumulationTime = 170.0 / 23.0;
    auto command = std::make_shared<DevicesService::MeasureCommand>(100, false);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(command->accumulationTime, (std::pair<uint32_t, uint32_t>{1, 1}));
    RunOnce(command);
    EXPECT_EQ(command->accumulationTime, (std::pair<uint32_t, uint32_t>{23, 1}));

    // AOM answers, AOS fails: both stay.
    aomUnit.State.QueuedLevels = {50};
    // A search that succeeded would now end at 55 rather than 23, so an unchanged 23 shows that
    // the AOM result was dropped and not merely found again.
    aomUnit.State.LevelPerAccumulationTime = 170.0 / 55.0;
    // The fault stays until it is cleared with nullopt, which must happen before the next pass.
    aosUnit.SetPersistentFault(UnitFault::ErrorBit);
    RunOnce(command);
    EXPECT_EQ(command->accumulationTime, (std::pair<uint32_t, uint32_t>{23, 1}));
    aosUnit.SetPersistentFault(std::nullopt);

    // The next pass starts from the times kept.
    const size_t aomFrames = aomUnit.ReceivedFrames().size();
    const size_t aosFrames = aosUnit.ReceivedFrames().size();
    RunOnce(command);
    const auto firstTime = [](const Emulator::UnitEmulator& unit, size_t from) {
        const auto& frame = unit.ReceivedFrames().at(from);
        EXPECT_EQ(frame[1], MEASURE_OPCODE);
        // The time travels low byte first: 23 arrives as 23, 0 and gives 23 | 0 << 8 = 23.
        return frame[3] | frame[4] << 8;
    };
    EXPECT_EQ(firstTime(aomUnit, aomFrames), 23);
    EXPECT_EQ(firstTime(aosUnit, aosFrames), 1);
}

TEST_F(TwoUnitCommandsTest, BatteryAndMeasureRepeatOnTheLoopsCycle) {
    AOM().SetFirmwareMajor(6);
    auto battery = std::make_shared<DevicesService::GetBatteryChargeCommand>(30000);
    auto measure = std::make_shared<DevicesService::MeasureCommand>(100, false);
    Await(loop.ReplaceMainCommandsWith({battery, measure}));
    const int64_t start = clock.NowMs();
    clock.Advance(29000);
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(BATTERY_PERCENT_OPCODE), 0) << "due only at the end of the 30 s cycle";
    const int measuresIn29s = aomUnit.CountFramesWithOpcode(MEASURE_OPCODE);
    // Each run moves the next time on by 100 ms and the run's own duration.
    EXPECT_GT(measuresIn29s, 100);
    // 29000 / 100 = 290 would need runs that take no time at all.
    EXPECT_LT(measuresIn29s, 290);
    clock.Advance(2000);
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(BATTERY_PERCENT_OPCODE), 1);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(BATTERY_PERCENT_OPCODE), 1);
    EXPECT_FLOAT_EQ(AOM().Battery(), 0.8f);
    // Lands 61.5 s after the start however far the clock has already moved: after 31 s this
    // advances 30.5 s, past the second due time at 60 s but short of a third.
    clock.Advance(60000 - (clock.NowMs() - start) + 1500);
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(BATTERY_PERCENT_OPCODE), 2) << "once per cycle";
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), aosUnit.CountFramesWithOpcode(MEASURE_OPCODE))
        << "both units each time";
    // 61.5 s is a little over twice 29 s, so the count should at least double; 20 runs are allowed
    // as slack.
    EXPECT_GT(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), 2 * measuresIn29s - 20) << "measuring goes on in the new cycle";
}

TEST_F(TwoUnitCommandsTest, BothUnitsFailingLogsEachUnitsOwnFailureAomFirst) {
    // AOM refuses, AOS has lost its link: the lines name different failures.
    aomUnit.SetPersistentFault(UnitFault::ErrorBit);
    central->DropLink(AOS_ADDRESS);
    // Lets the lost link be noticed before the capture below begins, so the captured lines belong
    // to the command's run.
    clock.Advance(100);
    Libraries::Log::ScopedCapture log;
    RunOnce(std::make_shared<DevicesService::GetUnitsInfoCommand>());
    auto lines = FailureLines(log);
    ASSERT_EQ(lines.size(), 2u);
    // The AOM link is still up, so its line must not blame the connection; this also pins the
    // order of the two lines.
    EXPECT_EQ(lines[0].find("ConnectionError"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("BluetoothService:ConnectionError"), std::string::npos) << lines[1];
    for (const auto& line : lines) EXPECT_NE(line.find(" + (caller: Execute, line: "), std::string::npos) << line;
    aomUnit.SetPersistentFault(std::nullopt);
}

TEST_F(TwoUnitCommandsTest, SwitchLedTogglesItsFlagEvenWhenTheUnitDoesNotAnswer) {
    auto led = std::make_shared<DevicesService::SwitchLEDCommand>(AoDeviceType::Aos);
    led->CurrentLED = DeviceLink::UnitLED::Green;
    RunOnce(led);
    EXPECT_TRUE(led->GreenLED);
    EXPECT_FALSE(led->RedLED);
    EXPECT_EQ(aosUnit.State.Led, 1);
    EXPECT_EQ(aomUnit.State.Led, std::nullopt) << "one unit only";

    central->DropLink(AOS_ADDRESS);
    clock.Advance(100);
    Libraries::Log::ScopedCapture log;
    RunOnce(led);
    // The same object runs a second time, so green flips from true back to false although the link
    // is gone: the flag follows the runs, not the unit's answers.
    EXPECT_FALSE(led->GreenLED);
    EXPECT_EQ(FailureLines(log).size(), 1u);
    led->ClearCommandData();
    EXPECT_FALSE(led->GreenLED);
    EXPECT_FALSE(led->RedLED);
}

TEST_F(TwoUnitCommandsTest, TurnOffAnnouncesBothDisconnectionsAndTakesLostLinksAsDone) {
    central->DropLink(AOM_ADDRESS);
    central->DropLink(AOS_ADDRESS);
    clock.Advance(100);
    Libraries::Log::ScopedCapture log;
    RunOnce(std::make_shared<DevicesService::TurnOffUnitsCommand>());
    // One for each unit, even though neither link was there to close.
    EXPECT_EQ(bluetooth.ManuallyDisconnectedDevicesCount(), 2u);
    EXPECT_TRUE(FailureLines(log).empty());
}

TEST(CommandCallInterface, ChangingThePeriodKeepsTheDistanceToTheNextCall) {
    DevicesService::CommandCallInterface<int> call(7, 100);
    EXPECT_EQ(call.NextCallTime(), 100);
    call.RecalulateNextCallTime();
    EXPECT_EQ(call.NextCallTime(), 200);
    // The next call moves by the change in period: 200 - 100 + 250 = 350, as if the last step from
    // 100 had used the new period.
    call.SetCallFrequenceMs(250);
    EXPECT_EQ(call.NextCallTime(), 350);
    EXPECT_EQ(call.CallFrequenceMs(), 250);
    EXPECT_EQ(call.Command, 7);
}

TEST_F(TwoUnitCommandsTest, TheFacadeHoldsOneLedCommandPerUnit) {
    const auto& [aomLed, aosLed] = devices.SwitchLEDs();
    ASSERT_TRUE(aomLed && aosLed);
    RunOnce(aomLed);
    // CurrentLED is left untouched here; red is sent as 0, where the green test above sees 1.
    EXPECT_EQ(aomUnit.State.Led, 0) << "red unless set";
    EXPECT_EQ(aosUnit.State.Led, std::nullopt);
    EXPECT_TRUE(aomLed->RedLED);
}

TEST_F(TwoUnitCommandsTest, TheBatteryQuerySleepsUntilItIsDueAndWaitsForBothAnswersWithoutFrames) {
    AOM().SetFirmwareMajor(6);
    AOS().SetFirmwareMajor(6);
    auto battery = std::make_shared<DevicesService::GetBatteryChargeCommand>(30000);
    Await(loop.ReplaceMainCommandsWith({battery}));
    clock.RunFrames(2);
    // Ticked as a sleeping host ticks: only at the times the loop asks for while nothing wants a
    // frame, and once a frame is asked for, each frame; until both units have answered.
    int frames = 0;
    std::vector<int64_t> wakeUps;
    // The limit lies past the 30 s due time; if it is reached unanswered, the loop ends and the
    // assertion after it fails.
    const int64_t end = clock.NowMs() + 40000;
    while (battery->Answered != std::pair{true, true} && clock.NowMs() < end) {
        const auto next = clock.Loop().NextTick();
        ASSERT_NE(next.kind, platform::TickDue::Kind::Never) << "asleep with the query unanswered";
        if (next.kind == platform::TickDue::Kind::Now) {
            ++frames;
            clock.Tick();
        } else {
            // Each wake-up moves time on by at least 1 ms, so a due time that is already past
            // cannot keep the loop spinning short of its limit.
            wakeUps.push_back(std::max(next.atMs, clock.NowMs() + 1));
            clock.Loop().Tick(wakeUps.back());
        }
    }
    ASSERT_EQ(battery->Answered, (std::pair{true, true}));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(BATTERY_PERCENT_OPCODE), 1);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(BATTERY_PERCENT_OPCODE), 1);
    // Written at a tick planned for its due time; then the write read by the units, their
    // answers and the signal strengths: each a tick at its time on the link.
    const int64_t writtenAt = central->Writes(AOM_ADDRESS).back().AtMs;
    // Equal write times show that the units are asked side by side, not one after the other's
    // answer.
    EXPECT_EQ(central->Writes(AOS_ADDRESS).back().AtMs, writtenAt);
    EXPECT_NE(std::find(wakeUps.begin(), wakeUps.end(), writtenAt), wakeUps.end());
    // The tick that made the write is left out; only the later ones, which bring the answers, are
    // counted.
    const auto query = std::count_if(wakeUps.begin(), wakeUps.end(), [&](int64_t t) { return t > writtenAt; });
    EXPECT_GE(query, 2);
    EXPECT_LE(query, 5);
    // With the fixture's 15 ms interval this allows 150 ms from the write to the last wake-up.
    EXPECT_LE(wakeUps.back() - writtenAt, 10 * DefaultLink().ConnectionIntervalMs);
}
