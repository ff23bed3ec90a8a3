// The live-alignment command on the real command loop and transport over two emulated units, with
// a recording stand-in for the live calculator.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/l10n/i18n.h"
#include "device/link/bluetooth_error.h"
#include "device/units/facade/live_alignment_command.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using Emulator::UnitFault;
using Mode = ILiveAlignment::LiveAlignmentMode;
using Command = DevicesService::LiveAlignmentCommand;

namespace {

constexpr uint8_t MEASURE_OPCODE = 36;

// Picks out the measure frames and joins bytes 3 and 4, low byte first, into the accumulation time
// the frame asked for: bytes 44 and 1 give 44 + 256 = 300. The length test comes first, so a short
// frame is skipped before its bytes are read.
std::vector<uint16_t> MeasureTimes(const Emulator::UnitEmulator& unit) {
    std::vector<uint16_t> times;
    for (const auto& frame : unit.ReceivedFrames()) {
        if (frame.size() >= 6 && frame[1] == MEASURE_OPCODE) times.push_back(static_cast<uint16_t>(frame[3] | frame[4] << 8));
    }
    return times;
}

// Stands in for the calculator: it keeps what the command passes in and hands back what the test
// put into Next and Buffers. No alignment arithmetic happens here, so the tests below see the
// command's own decisions.
class FakeLive : public ILiveAlignment {
public:
    void SetBothShifts(std::span<const double> shifts) override { BothShifts.assign(shifts.begin(), shifts.end()); }
    platform::Task<LiveResult> CalculateLiveResult(std::pair<ArvixOpticDevice, ArvixOpticDevice>,
                                                   std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData> measures,
                                                   std::pair<MeasurementVector, MeasurementVector> vectors,
                                                   LiveAlignmentMode mode) override {
        Modes.push_back(mode);
        Readings.push_back(measures);
        // Overwritten by each call, while Modes and Readings grow, so those two also tell how many
        // calculations were made.
        Vectors = vectors;
        co_return Next;
    }
    platform::Task<std::pair<std::vector<ShiftPair>, std::vector<AnglePair>>> FillAndGetDataBuffer(
        LiveAlignmentMode nextPosition, platform::CancellationToken token) override {
        // Noted before the wait, so the requested plane is known even when the wait is cancelled.
        FilledFor = nextPosition;
        // Three seconds of collecting under the caller's token. The cancellation test times its
        // two cases around this length.
        co_await platform::Delay(3000, token);
        co_return Buffers;
    }
    std::array<double, 4> SetShift(LiveAlignmentMode nextPosition, ShiftPair newShift) override {
        SetShifts.emplace_back(nextPosition, newShift);
        // Zeros in the second half set this answer apart from the four nines of Fix, so a test can
        // tell which of the two calls produced the shifts it receives.
        return {newShift.first, newShift.second, 0.0, 0.0};
    }
    std::array<double, 4> Fix(LiveAlignmentMode) override {
        ++Fixes;
        return {9.0, 9.0, 9.0, 9.0};
    }

    std::vector<double> BothShifts;
    std::vector<LiveAlignmentMode> Modes;
    std::vector<std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData>> Readings;
    std::pair<MeasurementVector, MeasurementVector> Vectors{};
    // A success by default, so a test that cares only about modes, times or warnings need not
    // prepare a result.
    LiveResult Next = Libraries::AOOption<MeasurementResult>(MeasurementResult{});
    std::optional<LiveAlignmentMode> FilledFor;
    std::pair<std::vector<ShiftPair>, std::vector<AnglePair>> Buffers;
    std::vector<std::pair<LiveAlignmentMode, ShiftPair>> SetShifts;
    int Fixes = 0;
};

MeasurementResult ResultWithOffset(double verticalOffset) {
    MeasurementResult r;
    r.VerticalOffset = verticalOffset;
    return r;
}

class LiveAlignmentCommandTest : public UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        StartLoop();
        // The callback is registered on the class, not on one command, and it captures this
        // fixture. TearDown has to replace it with an empty one, or it would outlive the object it
        // points to.
        Command::SetSelectedResultPresent([this] { return selected; });
        live = std::make_shared<FakeLive>();
        const std::vector<double> shifts{0.1, 0.2, 0.3, 0.4};
        command = std::make_shared<Command>(live, Mode::Horizontal, std::pair<uint32_t, uint32_t>{0, 0}, shifts);
    }
    void TearDown() override { Command::SetSelectedResultPresent({}); }

    // Queues the command for one execution and waits until the loop hands it back. An ASSERT
    // inside a helper leaves only the helper, so after a failure here the calling test still runs
    // on.
    void RunOnce() {
        auto handedBack = Await(loop.AddOneTimeCallCommand(command), 60000);
        DeviceLink::CommandsExecutionLoop::CommandPtr executed;
        ASSERT_TRUE(handedBack.TryPick(executed)) << "the loop ran the command";
    }

    // Public like the other members, because the failure cases change them through a plain fixture
    // reference, which protected access would not allow from a test body.
    bool selected = true;
    std::shared_ptr<FakeLive> live;
    std::shared_ptr<Command> command;
};

}  // namespace

TEST_F(LiveAlignmentCommandTest, EachExecutionMeasuresBothUnitsOnceAndHandsThePairToTheCalculator) {
    EXPECT_EQ(live->BothShifts, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(command->AccumulationTime(), (std::pair<uint32_t, uint32_t>{1, 1})) << "zero members become 1";
    // Before the first execution the command already holds a result, and it is a failure, so a
    // reader of the result needs no separate "not run yet" state.
    EXPECT_EQ(command->GetCommandResult().AsError()->Message, "Empty Error");
    // Different positions for the two units make a swapped pair visible. The spot is counted in
    // micrometres from 14 mm below zero: (2 + 14) * 1000 = 16000 for AOM and (-1 + 14) * 1000 =
    // 13000 for AOS.
    aomUnit.State.LaserMm = 2.0;
    aosUnit.State.LaserMm = -1.0;
    MeasurementVector aomVector;
    aomVector.Amplitude = 0.5;
    // Only the AOM half has an amplitude, so the check further down also proves the order of the
    // pair.
    command->AddMeasurementVectors({aomVector, MeasurementVector{}});
    live->Next = Libraries::AOOption<MeasurementResult>(ResultWithOffset(0.07));
    RunOnce();
    auto result = command->GetCommandResult();
    ASSERT_TRUE(result.IsOk()) << result.AsError()->ToString();
    EXPECT_EQ(result.Unwrap().VerticalOffset, 0.07);
    // One entry per unit means one measure frame each, and its time is the 1 that replaced the
    // zero given to the constructor.
    EXPECT_EQ(MeasureTimes(aomUnit), (std::vector<uint16_t>{1}));
    EXPECT_EQ(MeasureTimes(aosUnit), (std::vector<uint16_t>{1}));
    ASSERT_EQ(live->Readings.size(), 1u);
    EXPECT_NEAR(live->Readings[0].first.Center, 16000, 2);
    EXPECT_NEAR(live->Readings[0].second.Center, 13000, 2);
    EXPECT_EQ(live->Vectors.first.Amplitude, 0.5);
    EXPECT_EQ(command->WarningType(), LiveAlignmentCommandWarnings::None);
}

TEST_F(LiveAlignmentCommandTest, TheFirstExecutionAfterAChangeOfPlaneStillCalculatesInThePlaneBeingLeft) {
    RunOnce();
    // IsVertical answers with the new plane at once, but the next execution still passes
    // Horizontal. It takes a third run to see Vertical reach the calculator.
    command->ChangePosition(Mode::Vertical);
    EXPECT_TRUE(command->IsVertical());
    RunOnce();
    RunOnce();
    EXPECT_EQ(live->Modes, (std::vector<Mode>{Mode::Horizontal, Mode::Horizontal, Mode::Vertical}));
}

TEST_F(LiveAlignmentCommandTest, FailuresBecomeTheResultAndAUnitFailureNamesItsUnit) {
    struct Case {
        const char* Name;
        // Changes one condition on the running fixture just before the command is executed.
        std::function<void(LiveAlignmentCommandTest&)> Arrange;
        std::string FailureName;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"no selected result", [](LiveAlignmentCommandTest& t) { t.selected = false; }, "AlgorithmError",
         "Selected result is empty. Please select result to do live alignment."},
        {"no result at this angle",
         [](LiveAlignmentCommandTest& t) { t.live->Next = Libraries::AOOption<MeasurementResult>::None(); },
         "AlgorithmError", "Wronge angle for this algorithm"},
        {"the calculator's own failure",
         [](LiveAlignmentCommandTest& t) {
             t.live->Next = Libraries::MakeFailure("LiveAlignment", "not finite", Libraries::FailureType::Warning);
         },
         "LiveAlignment", "not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The selection and the calculator's answer go back to their good values before each case;
        // otherwise the "no selected result" case would also decide the outcome of those after it.
        selected = true;
        live->Next = Libraries::AOOption<MeasurementResult>(MeasurementResult{});
        c.Arrange(*this);
        RunOnce();
        auto result = command->GetCommandResult();
        ASSERT_FALSE(result.IsOk());
        EXPECT_EQ(result.AsError()->Name, c.FailureName);
        EXPECT_EQ(result.AsError()->Message, c.Message);
    }

    // A unit's failure carries its unit; AOM's goes first when both fail.
    selected = true;
    // The fault stays on for both passes. A command that added its tag to an already tagged error
    // would show it on the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        aosUnit.SetPersistentFault(UnitFault::ErrorBit);
        RunOnce();
        auto aos = command->GetCommandResult();
        ASSERT_FALSE(aos.IsOk());
        const std::string& message = aos.AsError()->Message;
        // Guards the subtraction below: with a shorter message size() - 4 would wrap around and
        // substr would throw.
        ASSERT_GE(message.size(), 4u);
        EXPECT_EQ(message.substr(message.size() - 4), " AOS") << message;
        // The first place where the tag is found must also be the last four characters, which
        // rules out a second tag earlier in the text.
        EXPECT_EQ(message.find(" AOS"), message.size() - 4) << "one tag, however often it fails: " << message;
    }
    // AOS is still faulted from the loop above, so this execution meets two failing units and has
    // to choose which one to name.
    aomUnit.SetPersistentFault(UnitFault::ErrorBit);
    RunOnce();
    // Both faults are lifted before the assertions, which may leave the test early.
    aomUnit.SetPersistentFault(std::nullopt);
    aosUnit.SetPersistentFault(std::nullopt);
    auto both = command->GetCommandResult();
    ASSERT_FALSE(both.IsOk());
    EXPECT_EQ(both.AsError()->Message.substr(both.AsError()->Message.size() - 4), " AOM");
}

TEST_F(LiveAlignmentCommandTest, ALinkLostMidwayIsTaggedAndKeepsItsKind) {
    central->DropLink(AOS_ADDRESS);
    RunOnce();
    auto result = command->GetCommandResult();
    ASSERT_FALSE(result.IsOk());
    // Adding the unit's name must not turn the error into another kind, since IsConnectionError
    // still has to recognise it.
    EXPECT_TRUE(DeviceLink::IsConnectionError(result.AsError())) << result.AsError()->ToString();
    EXPECT_NE(result.AsError()->Message.find(" AOS"), std::string::npos);
}

TEST_F(LiveAlignmentCommandTest, AUnitMeasuringWithAnotherTimeRaisesTheWarningUntilTheScreenClearsIt) {
    // A level below the window at time 1 makes the unit retune the time it measures with.
    aosUnit.State.LevelPerAccumulationTime = 60.0;
    RunOnce();
    // The warning travels beside the result: the reading is still a success although the unit
    // changed its time.
    EXPECT_TRUE(command->GetCommandResult().IsOk());
    EXPECT_EQ(command->WarningType(), LiveAlignmentCommandWarnings::UnexpectedAccumulationTimeChange);
    RunOnce();
    EXPECT_EQ(command->WarningType(), LiveAlignmentCommandWarnings::UnexpectedAccumulationTimeChange)
        << "stays until cleared";
    // Marks where the frames sent after the clearing begin, so the index below picks the first of
    // them.
    const size_t framesBefore = MeasureTimes(aosUnit).size();
    // The level has to be good again before the warning is cleared, or the next execution would
    // meet the same retuning and raise it once more.
    aosUnit.State.LevelPerAccumulationTime = 170.0;
    command->ClearWarning();
    RunOnce();
    EXPECT_EQ(command->WarningType(), LiveAlignmentCommandWarnings::None);
    ASSERT_GT(MeasureTimes(aosUnit).size(), framesBefore);
    EXPECT_EQ(MeasureTimes(aosUnit)[framesBefore], 1) << "the command keeps measuring with its own times";
}

TEST_F(LiveAlignmentCommandTest, APlaneChangeIsCheckedOverTheBufferedAnglesAndShifts) {
    // A reference into the current texts, so the short markers replace what the command will read.
    // The expected strings then depend on no language, and two markers in a row show that both
    // messages were joined.
    auto& texts = Internationalization::I18n::Current().live.ValidationErrors;
    texts.BlockAngleDeviation = "[deviation]";
    texts.BlockPositionInstability = "[instability]";
    texts.SomethingWentWrong = "[wrong]";
    using Shift = ILiveAlignment::ShiftPair;
    struct Case {
        const char* Name;
        std::vector<Shift> Shifts;
        std::vector<ILiveAlignment::AnglePair> Angles;
        std::optional<std::string> Error;
        // Empty when SetShift must not be called. An error does not exclude it: the deviation
        // cases still expect their pair to be fixed.
        std::optional<Shift> Fixed;  // the pair handed to SetShift
        bool Fix;
    };
    // The fifth case shows that the first pair is left out of the mean: (0.05 + 0.06 + 0.07) / 3 =
    // 0.06, while all four would give 0.045. Its last pair, 0.07, is 0.01 away and the mean is
    // taken. In the sixth the mean is 0.15 and the last pair 0.2 is 0.05 away, so Fix is called
    // instead. In the second each unit turns by 2 degrees, which brings no instability message;
    // the 5 degrees of the third do.
    const std::vector<Case> cases = {
        {"359 and 1 degrees are 2 apart; first and last shifts agree: the last is fixed",
         {{0.10, 0.20}, {0.11, 0.21}, {0.115, 0.205}}, {{359.0, 1.0}, {359.5, 0.5}}, std::nullopt, Shift{0.115, 0.205},
         false},
        {"units 4 degrees apart at the end", {{0.1, 0.1}, {0.2, 0.2}}, {{12.0, 12.0}, {10.0, 14.0}}, "[deviation]",
         Shift{0.2, 0.2}, false},
        {"and one unit moved 5 degrees as well", {{0.1, 0.1}, {0.2, 0.2}}, {{10.0, 9.0}, {10.0, 14.0}},
         "[deviation][instability]", Shift{0.2, 0.2}, false},
        {"no readings", {{0.1, 0.1}}, {}, "[wrong]", std::nullopt, false},
        {"the last pair near the mean of the new ones: the mean is fixed",
         {{0.0, 0.0}, {0.05, 0.05}, {0.06, 0.06}, {0.07, 0.07}}, {{90.0, 90.0}, {90.0, 90.0}}, std::nullopt,
         Shift{0.06, 0.06}, false},
        {"still moving: the calculator's current shifts are fixed", {{0.0, 0.0}, {0.1, 0.1}, {0.2, 0.2}},
         {{90.0, 90.0}, {90.0, 90.0}}, std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        live->Buffers = {c.Shifts, c.Angles};
        // The fake appends to this list and counts in Fixes, so both start afresh for the
        // single-call checks below.
        live->SetShifts.clear();
        live->Fixes = 0;
        std::optional<Command::Shifts> succeeded;
        std::optional<std::string> failed;
        auto check = command->ValidatePositionChange(
            Mode::Vertical, [&](Command::Shifts s) { succeeded = s; }, [&](std::string text) { failed = text; });
        Await(check);
        EXPECT_EQ(live->FilledFor, Mode::Vertical);
        EXPECT_EQ(succeeded.has_value(), !c.Error.has_value()) << "exactly one of the two is called";
        EXPECT_EQ(failed, c.Error);
        if (c.Fixed) {
            ASSERT_EQ(live->SetShifts.size(), 1u);
            EXPECT_EQ(live->SetShifts[0].first, Mode::Vertical);
            // A tolerance rather than equality, because an averaged pair carries floating-point
            // rounding.
            EXPECT_NEAR(live->SetShifts[0].second.first, c.Fixed->first, 1e-12);
            EXPECT_NEAR(live->SetShifts[0].second.second, c.Fixed->second, 1e-12);
        } else {
            EXPECT_TRUE(live->SetShifts.empty());
        }
        EXPECT_EQ(live->Fixes, c.Fix ? 1 : 0);
        if (c.Fix) {
            EXPECT_EQ(succeeded, (Command::Shifts{9.0, 9.0, 9.0, 9.0}));
        }
    }
}

// A check cancelled while it collects, or while it waits to fix, fixes nothing and answers nobody.
TEST_F(LiveAlignmentCommandTest, ACancelledPlaneCheckFixesNothingAndAnswersNobody) {
    struct Case {
        const char* Name;
        std::vector<ILiveAlignment::ShiftPair> Shifts;
        int CancelAfterMs;
    };
    // Collecting takes 3000 ms, so 1000 lies inside it. At 3050 the buffers have been delivered,
    // and these shifts, still changing by 0.1, make the command wait before it calls Fix.
    const std::vector<Case> cases = {
        {"while collecting", {{0.0, 0.0}, {0.0, 0.0}}, 1000},
        {"while waiting to fix a moving machine", {{0.0, 0.0}, {0.1, 0.1}, {0.2, 0.2}}, 3050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        live->Buffers = {c.Shifts, {{90.0, 90.0}, {90.0, 90.0}}};
        live->SetShifts.clear();
        live->Fixes = 0;
        int answers = 0;
        platform::CancellationTokenSource source;
        auto check = command->ValidatePositionChange(
            Mode::Vertical, [&](Command::Shifts) { ++answers; }, [&](std::string) { ++answers; }, source.Token());
        clock.Advance(c.CancelAfterMs);
        // Shows that the cancellation meets a check that is still waiting.
        ASSERT_FALSE(check.IsCompleted());
        source.Cancel();
        // In the first case only 2000 ms have passed after this, less than collecting needs, so
        // the check ends because of the cancellation and not because its time ran out.
        clock.Advance(1000);
        EXPECT_TRUE(check.IsCompleted());
        // Cancellation ends the task quietly; an awaiting caller gets no exception.
        EXPECT_FALSE(check.IsFaulted());
        EXPECT_TRUE(live->SetShifts.empty());
        EXPECT_EQ(live->Fixes, 0);
        EXPECT_EQ(answers, 0);
    }
}
