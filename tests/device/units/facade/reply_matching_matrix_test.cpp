// Every kind of unit run under every named fault of the emulated unit, once and from then on: a
// run ends with the right answer or with a failure the user sees, never with a success built on
// another request's reply, and never with the simulated units standing in unannounced.
//
// The right answer is checked against which request each reading answers: the emulated unit
// moves its laser spot a little with every measure frame it receives, so a reading names the
// frame that produced it, and the frame it should answer is the last one sent.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "alignment/math/custom_filter.h"
#include "device/units/facade/i_connection_modal.h"
#include "device/units/facade/live_alignment_command.h"
#include "device/units/facade/measure_continuous_command.h"
#include "device/units/facade/measure_soft_foot_command.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using Emulator::EmulatedPoint;
using Emulator::UnitFault;
using Stage = DeviceUnits::IConnectionModal::Stage;

namespace {

constexpr uint8_t STATUS = 1;
constexpr uint8_t LASER_ON = 6;
constexpr uint8_t BATTERY = 13;
constexpr uint8_t AXES_SHIFT = 19;
constexpr uint8_t ORTHOGONALITY = 21;
constexpr uint8_t FIRMWARE = 27;
constexpr uint8_t MEASURE = 36;
constexpr uint8_t IDENTIFIER = 38;
constexpr uint8_t CONTINUOUS = 41;
// The fourth byte of a continuous frame, which tells apart the requests that share one opcode.
enum ContinuousSub : uint8_t { START = 1, STATE = 2, STOP = 3, BLOCK = 4, FILTER = 5 };

// The faulted unit's laser: where it starts and how far it moves with each measure frame.
constexpr double BASE_LASER_MM = 1.0;
// Ten micrometres for each frame, so neighbouring frames stay distinct after the reading is
// rounded to whole micrometres.
constexpr double STEP_MM = 0.01;

enum class Kind { Startup, Filtered, Continuous, Live, SoftFoot, Reconnection };

struct RunType {
    const char* Name;
    Kind What;
    // The frame from which the fault applies.
    uint8_t Opcode;
    // Without a value the opcode alone selects the frame.
    std::optional<uint8_t> Sub;
    // Set for the soft foot run, whose readings are checked against the AOM unit; the other runs
    // are judged by AOS.
    bool FaultOnAom = false;
};

// Connecting appears once for each request it makes and the continuous run once for each of its
// sub-commands, so a fault can strike at every one of these steps separately.
const RunType RUN_TYPES[] = {
    {"StartupProbe", Kind::Startup, STATUS, std::nullopt},
    {"StartupAxesShift", Kind::Startup, AXES_SHIFT, std::nullopt},
    {"StartupOrthogonality", Kind::Startup, ORTHOGONALITY, std::nullopt},
    {"StartupFirmware", Kind::Startup, FIRMWARE, std::nullopt},
    {"StartupIdentifier", Kind::Startup, IDENTIFIER, std::nullopt},
    {"StartupLaserOn", Kind::Startup, LASER_ON, std::nullopt},
    {"StartupBattery", Kind::Startup, BATTERY, std::nullopt},
    {"FilteredRun", Kind::Filtered, MEASURE, std::nullopt},
    {"ContinuousStart", Kind::Continuous, CONTINUOUS, START},
    {"ContinuousState", Kind::Continuous, CONTINUOUS, STATE},
    {"ContinuousStop", Kind::Continuous, CONTINUOUS, STOP},
    {"ContinuousFilter", Kind::Continuous, CONTINUOUS, FILTER},
    {"ContinuousBlock", Kind::Continuous, CONTINUOUS, BLOCK},
    {"LiveAlignment", Kind::Live, MEASURE, std::nullopt},
    {"SoftFoot", Kind::SoftFoot, MEASURE, std::nullopt, true},
    {"ReconnectionProbe", Kind::Reconnection, STATUS, std::nullopt},
};

// No fault at all first: every run type's right answer is reachable.
const std::optional<UnitFault> FAULTS[] = {std::nullopt,         UnitFault::NoReply,   UnitFault::LateReply,
                                           UnitFault::WrongChecksum, UnitFault::NoDoneBit, UnitFault::ErrorBit,
                                           UnitFault::StrayNotification, UnitFault::LostLink};

// The first two are acceptable endings. The others name the ways a run can mislead the user or
// leave them waiting, and keep them apart in the report.
enum class Outcome { RightAnswer, ClearFailure, OtherData, SilentSimulation, UnclearFailure, NoEnd };

const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::RightAnswer: return "right answer";
        case Outcome::ClearFailure: return "clear failure";
        case Outcome::OtherData: return "success with other data";
        case Outcome::SilentSimulation: return "simulated units stand in silently";
        case Outcome::UnclearFailure: return "failure that does not say the link was lost";
        case Outcome::NoEnd: return "no end";
    }
    return "?";
}

struct Cell {
    RunType Run;
    std::optional<UnitFault> Fault;
    bool Persistent;

    // A fault the unit gets over (once, and not its link) leaves the run its right answer: the
    // retry after it is answered in step. Anything else may end either way.
    bool MustAnswerRight() const { return !Fault || (!Persistent && *Fault != UnitFault::LostLink); }
};

// Without a fault, once or persistent makes no difference, so that cell is added a single time.
// Each run type has 1 + 7 * 2 = 15 cells, and the 16 run types make 240.
std::vector<Cell> AllCells() {
    std::vector<Cell> cells;
    for (const auto& run : RUN_TYPES) {
        for (const auto& fault : FAULTS) {
            if (!fault) {
                cells.push_back({run, fault, false});
                continue;
            }
            for (bool persistent : {false, true}) cells.push_back({run, fault, persistent});
        }
    }
    return cells;
}

// Joins run, fault and duration into a name that is unique for each cell, as the test framework
// requires of parameter names.
std::string NameOf(const Cell& cell) {
    if (!cell.Fault) return std::string(cell.Run.Name) + "_NoFault";
    return std::string(cell.Run.Name) + "_" + Emulator::UnitFaultName(*cell.Fault) +
           (cell.Persistent ? "_Persistent" : "_OneShot");
}

std::string CellName(const ::testing::TestParamInfo<Cell>& info) { return NameOf(info.param); }

// Found by the test framework through the type's namespace; without it a failing cell would be
// printed as raw bytes.
void PrintTo(const Cell& cell, std::ostream* os) { *os << NameOf(cell); }

// The measure frame (1-based) whose answer carried this spot position (micrometres from the
// detector's end).
int FrameOf(double centerUm) {
    // Zero millimetres is 14000 on this scale, so the start of 1 mm is 15000. A centre of 15030
    // gives 30 / 10 = frame 3. Rounding absorbs an error of less than half a step, 5 micrometres.
    return static_cast<int>(std::lround((centerUm - (BASE_LASER_MM + 14.0) * 1000.0) / (STEP_MM * 1000.0)));
}

// Converges on the third reading and notes, for each reading, which frame the unit was last sent.
class NotingFilter : public ArvixOpticAlgorithms::ICustomFilter {
public:
    // The unit may be null: the filter then still converges but notes nothing, which serves for
    // the unit that is not being judged.
    explicit NotingFilter(const Emulator::UnitEmulator* unit) : _unit(unit) {}
    std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) override {
        // The reading is in millimetres from the detector's end, hence the factor before FrameOf.
        // The unit's frame count is taken now, because a later request would raise it.
        if (_unit) Seen.emplace_back(FrameOf(point.LaserValue * 1000.0), _unit->MeasureFramesReceived());
        // The progress runs 1/3, 2/3, 1 and then stays at 1.
        return {std::min(1.0, ++_count / 3.0), point};
    }
    // Starts the convergence again but leaves Seen alone, so readings from before a restart are
    // judged too.
    void Clear() override { _count = 0; }
    // (frame the reading came from, last frame sent)
    std::vector<std::pair<int, int>> Seen;

private:
    const Emulator::UnitEmulator* _unit;
    int _count = 0;
};

class NotingSoftFoot : public ISoftFootAlgorithm {
public:
    explicit NotingSoftFoot(const Emulator::UnitEmulator& unit) : _unit(unit) {}
    // Hands the centre back unchanged, in micrometres, so the value the run finally reports can be
    // traced to the frame that produced it.
    Libraries::AOResult<double> AddLaserValueAndRecalculate(double center) override {
        Seen.emplace_back(FrameOf(center), _unit.MeasureFramesReceived());
        return center;
    }
    std::vector<std::pair<int, int>> Seen;

private:
    const Emulator::UnitEmulator& _unit;
};

class RecordingLive : public ILiveAlignment {
public:
    explicit RecordingLive(const Emulator::UnitEmulator& unit) : _unit(unit) {}
    void SetBothShifts(std::span<const double>) override {}
    platform::Task<LiveResult> CalculateLiveResult(std::pair<ArvixOpticDevice, ArvixOpticDevice>,
                                                   std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData> measures,
                                                   std::pair<MeasurementVector, MeasurementVector>,
                                                   LiveAlignmentMode) override {
        // The second reading is the AOS one, the unit the live run puts its fault on.
        const int frame = FrameOf(measures.second.Center);
        Seen.emplace_back(frame, _unit.MeasureFramesReceived());
        MeasurementResult result;
        // The frame number travels in the result itself. The test can then see whether the
        // command's answer belongs to this calculation or to an earlier one.
        result.VerticalOffset = frame;
        co_return Libraries::AOOption<MeasurementResult>(result);
    }
    platform::Task<std::pair<std::vector<ShiftPair>, std::vector<AnglePair>>> FillAndGetDataBuffer(
        LiveAlignmentMode, platform::CancellationToken) override {
        co_return std::pair<std::vector<ShiftPair>, std::vector<AnglePair>>{};
    }
    std::array<double, 4> SetShift(LiveAlignmentMode, ShiftPair) override { return {}; }
    std::array<double, 4> Fix(LiveAlignmentMode) override { return {}; }
    std::vector<std::pair<int, int>> Seen;

private:
    const Emulator::UnitEmulator& _unit;
};

class CountingModal : public IConnectionModal {
public:
    // Several users may hold the modal at once. The first one shows it, and it stays until the
    // last has let go.
    void FadeIn() override {
        if (++_users == 1) Showing = true;
    }
    platform::Task<bool> FadeOut() override {
        // True goes to the caller that really took the modal down. After two FadeIn calls the
        // first FadeOut leaves one user and returns false, the second returns true. Testing for
        // zero first keeps the count from going negative.
        if (_users == 0 || --_users > 0) co_return false;
        Showing = false;
        co_return true;
    }
    void SetStage(Stage stage, bool) override { CurrentStage = stage; }
    bool Showing = false;
    Stage CurrentStage = Stage::Connecting;

private:
    int _users = 0;
};

// A frame number below the last one sent means that an older request's reply was taken. An empty
// list passes, so callers that need readings check for them separately.
bool AllCurrent(const std::vector<std::pair<int, int>>& seen) {
    for (const auto& [frame, last] : seen) {
        if (frame != last) return false;
    }
    return true;
}

// Receives the reports of the continuous run and drops them; the run is judged by its stored
// points instead.
struct Methods : IContinuousMethodResults {
    void SetArcAngle(double) override {}
    void SetFilteredPointsCount(int32_t) override {}
};

class ReplyMatchingMatrix : public UnitsFixture, public ::testing::WithParamInterface<Cell> {
public:
    void SetUp() override {
        // The factory belongs to the whole service, so the previous one is kept here and put back
        // in TearDown.
        _previousFactory = DevicesService::SetConnectionModalFactory(
            [this](std::function<void()>, std::function<void()>, std::string) {
                // Each call makes a new modal and the member follows the latest. It is null until
                // the service first asks for one, which is why the reconnection run tests it
                // before use.
                modal = std::make_shared<CountingModal>();
                return modal;
            });
        // The faulted unit is an older one with calibration of its own, so that a wrong pairing
        // of replies shows in what the app keeps of it.
        if (GetParam().Run.What == Kind::Startup) aosUnit.State.FirmwareByte0 = 45;
        aosUnit.State.AxesShift = 12;
        aosUnit.State.Orthogonality = -7;
        aosUnit.State.BatteryWord = 3700;
        for (auto* unit : {&aomUnit, &aosUnit}) {
            unit->State.LaserMm = BASE_LASER_MM;
            unit->State.LaserStepPerMeasureMm = STEP_MM;
        }
        settings.SetMirelSpinDataFilter(0);
        // A plain pointer into this fixture, to be taken back before the fixture is destroyed.
        DevicesService::MeasureContinuousCommand::SetMethodResults(&_methods);
        StartLoop();
    }
    void TearDown() override {
        // The loop stops first, so it is not executing commands while the hooks they use are being
        // removed.
        StopLoop();
        DevicesService::MeasureContinuousCommand::SetMethodResults(nullptr);
        DevicesService::MeasureSoftFootCommand::SetAlgorithmFactory({});
        DevicesService::SetConnectionModalFactory(std::move(_previousFactory));
    }

    Emulator::UnitEmulator& Faulted() { return GetParam().Run.FaultOnAom ? aomUnit : aosUnit; }
    // Arms the fault for the frames sent from now on. Runs that need a connection call this after
    // connecting, since connecting sends some of the same requests and would use up a one-time
    // fault.
    void Arm() {
        const Cell& cell = GetParam();
        if (cell.Fault) Faulted().InjectFaultAt(*cell.Fault, cell.Run.Opcode, cell.Run.Sub, cell.Persistent);
    }

    // Connects through the whole flow, as the home screen does.
    platform::Task<bool> ConnectBoth() {
        return devices.ConnectToExistingDevices(std::string(AOS_ADDRESS), std::string(AOM_ADDRESS), true);
    }

    // Connected by the whole flow, so that a lost link is reconnected under the modal.
    bool Connected() {
        auto connect = ConnectBoth();
        // Finish is tested first, so the result is read only from a completed task. The check is
        // an EXPECT because the function returns a value.
        EXPECT_TRUE(Finish(connect) && connect.Result()) << "the units connect before the run";
        return connect.IsCompleted() && connect.Result();
    }

    template <class T>
    bool Finish(const platform::Task<T>& task, int64_t maxMs = 600000) {
        // Lets test time pass until the task ends and gives false when the limit is reached. The
        // default is ten simulated minutes, which leaves room for retries and timeouts.
        return clock.RunUntil(task, maxMs);
    }

    Outcome Startup() {
        // Armed before connecting, because here the connection itself is the run under test.
        Arm();
        auto connect = ConnectBoth();
        if (!Finish(connect)) return Outcome::NoEnd;
        if (!connect.Result()) return Outcome::ClearFailure;
        // Asked after the connection reported success: success with the simulated units in place
        // is the silent replacement this outcome stands for.
        if (devices.IsManual()) return Outcome::SilentSimulation;
        // Reads back what the start-up requests should have left behind. The corrections 12 and -7
        // would differ if their replies were exchanged, and the laser is checked on the emulated
        // units, where the command must have arrived.
        const bool right = !AOS().Firmware().empty() && AOS().FirmwareMajor() == 4 && AOS().AxesShift == 12.0f &&
                           AOS().OrthogonalAxesCorrection == -7.0f && aosUnit.State.LaserOn &&
                           aomUnit.State.LaserOn && AOS().Battery() >= 0.0f && !AOM().Firmware().empty();
        return right ? Outcome::RightAnswer : Outcome::OtherData;
    }

    Outcome Filtered() {
        if (!Connected()) return Outcome::NoEnd;
        auto aosFilter = std::make_shared<NotingFilter>(&aosUnit);
        auto aomFilter = std::make_shared<NotingFilter>(nullptr);
        Arm();
        auto run = DevicesService::RunMeasureWithFilter([](double) {}, nullptr, {aomFilter, aosFilter}, false);
        if (!Finish(run)) return Outcome::NoEnd;
        if (!run.Result().IsOk()) return Outcome::ClearFailure;
        if (devices.IsManual()) return Outcome::SilentSimulation;
        const auto& reading = std::get<1>(run.Result().Unwrap());
        // A single stale reading spoils the run, even when the filter went on to converge on good
        // ones.
        if (aosFilter->Seen.empty() || !AllCurrent(aosFilter->Seen)) return Outcome::OtherData;
        // The reported measurement must also be the filter's last one, not merely a valid reading
        // from earlier in the run.
        return FrameOf(reading.LaserValue * 1000.0) == aosFilter->Seen.back().first ? Outcome::RightAnswer
                                                                                     : Outcome::OtherData;
    }

    Outcome Continuous() {
        if (!Connected()) return Outcome::NoEnd;
        std::vector<EmulatedPoint> aomPoints;
        std::vector<EmulatedPoint> aosPoints;
        // The two lists differ in length and in starting position, so mixing up the units or
        // losing a block cannot go unnoticed.
        for (int k = 0; k < 120; ++k) aomPoints.push_back({k * 0.5, k / 100.0, 170, 0});
        for (int k = 0; k < 300; ++k) aosPoints.push_back({k * 0.5, -1.0 + k / 100.0, 170, 0});
        Arm();
        platform::Event<> stop;
        auto run = DevicesService::RunMeasureContinuous({}, &stop, std::pair<uint32_t, uint32_t>{3, 5}, false);
        // Once the run polls both units (their start went through) they hold their points; the
        // user stops after a few more polls.
        auto polled = [](const Emulator::UnitEmulator& unit) {
            for (const auto& frame : unit.ReceivedFrames()) {
                if (frame.size() > 3 && frame[1] == CONTINUOUS && frame[3] == STATE) return true;
            }
            return false;
        };
        // Waits for either event, because a fault at the start request may end the run before both
        // units are polled.
        clock.RunUntilTrue([&] { return run.IsCompleted() || (polled(aomUnit) && polled(aosUnit)); }, 60000);
        // Points are handed over only while the run is still going and both units were polled, not
        // after an early failure.
        if (!run.IsCompleted() && polled(aomUnit) && polled(aosUnit)) {
            aomUnit.State.RecordedPoints = aomPoints;
            aosUnit.State.RecordedPoints = aosPoints;
        }
        // Gives the run 3.5 simulated seconds of further polling before the user's stop.
        clock.Advance(3500);
        stop.Invoke();
        if (!Finish(run)) return Outcome::NoEnd;
        if (!run.Result().IsOk()) {
            const std::string& message = run.Result().AsError()->Message;
            // Puts the message into the test report, so the wording the user would see can be read
            // there for each cell.
            RecordProperty("failure", message);
            // A lost link is what the user is told, not a shortage of points.
            if (GetParam().Fault == UnitFault::LostLink && message.find("link") == std::string::npos) {
                return Outcome::UnclearFailure;
            }
            return Outcome::ClearFailure;
        }
        if (devices.IsManual()) return Outcome::SilentSimulation;
        const auto& store = *run.Result().Unwrap();
        // The counts come first: they show lost or doubled points and keep the indexes in the
        // loops below within the stored lists.
        if (store.CountM() != 120 || store.CountS() != 300) return Outcome::OtherData;
        for (int k = 0; k < 300; ++k) {
            // Stored values count from the detector's end, so point 0 is 13.00 and point 299 is
            // 15.99. Neighbours differ by 0.01, ten times the tolerance, so a list shifted by one
            // point is caught.
            if (std::abs(store.LaserValuesS[k] - (14.0 - 1.0 + k / 100.0)) > 1e-3) return Outcome::OtherData;
        }
        for (int k = 0; k < 120; ++k) {
            if (std::abs(store.LaserValuesM[k] - (14.0 + k / 100.0)) > 1e-3) return Outcome::OtherData;
        }
        return Outcome::RightAnswer;
    }

    Outcome Live() {
        if (!Connected()) return Outcome::NoEnd;
        auto live = std::make_shared<RecordingLive>(aosUnit);
        DevicesService::LiveAlignmentCommand::SetSelectedResultPresent([] { return true; });
        auto command = std::make_shared<DevicesService::LiveAlignmentCommand>(
            live, ILiveAlignment::LiveAlignmentMode::Horizontal, std::pair<uint32_t, uint32_t>{0, 0},
            std::vector<double>{0.1, 0.2, 0.3, 0.4});
        Arm();
        Outcome outcome = Outcome::ClearFailure;
        // Once set it stays set: one success with another request's data condemns the cell,
        // whatever the later executions give.
        bool otherData = false;
        // The same command is executed six times, as on the live screen. A one-time fault may
        // spoil an early execution, and the last one decides between right answer and failure.
        for (int execution = 0; execution < 6; ++execution) {
            // A success without a new entry after this point would be an old result presented
            // again.
            const size_t before = live->Seen.size();
            auto handedBack = loop.AddOneTimeCallCommand(command);
            if (!Finish(handedBack, 400000)) return Outcome::NoEnd;
            auto result = command->GetCommandResult();
            if (!result.IsOk()) {
                outcome = Outcome::ClearFailure;
                continue;
            }
            // A success is this execution's reading of the unit, and its latest request's.
            const bool fresh = live->Seen.size() > before && live->Seen.back().first == live->Seen.back().second &&
                               result.Unwrap().VerticalOffset == live->Seen.back().first;
            if (!fresh) otherData = true;
            outcome = Outcome::RightAnswer;
        }
        DevicesService::LiveAlignmentCommand::SetSelectedResultPresent({});
        if (otherData) return Outcome::OtherData;
        // Simulation matters only when the last execution claims success; a failure is already
        // visible to the user.
        if (devices.IsManual() && outcome == Outcome::RightAnswer) return Outcome::SilentSimulation;
        return outcome;
    }

    Outcome SoftFoot() {
        if (!Connected()) return Outcome::NoEnd;
        // Filled when the run asks the factory for its algorithm. It stays null if the run ends
        // before that, hence the test before it is used below.
        std::shared_ptr<NotingSoftFoot> algorithm;
        DevicesService::MeasureSoftFootCommand::SetAlgorithmFactory([&](const EquipmentParameters&) {
            algorithm = std::make_shared<NotingSoftFoot>(aomUnit);
            return algorithm;
        });
        platform::Event<float> values;
        platform::Event<> stop;
        int reported = 0;
        values.Subscribe([&](float) {
            // Compared for equality, so the stop is sent once even if more values arrive while the
            // run is ending.
            if (++reported == 6) stop.Invoke();
        });
        Arm();
        auto run = DevicesService::RunSoftFootCheck(&values, &stop);
        // The user stops after a while even when fewer values came.
        clock.RunUntilTrue([&] { return run.IsCompleted(); }, 90000);
        // A fault may keep the values from coming. The run then still has to end properly after
        // the user's stop, which the next line waits for.
        if (!run.IsCompleted()) stop.Invoke();
        if (!Finish(run)) return Outcome::NoEnd;
        if (!run.Result().IsOk()) return Outcome::ClearFailure;
        if (devices.IsManual()) return Outcome::SilentSimulation;
        if (!algorithm || algorithm->Seen.empty() || !AllCurrent(algorithm->Seen)) return Outcome::OtherData;
        // The run's value is the algorithm's last one, in millimetres.
        return FrameOf(run.Result().Unwrap() * 1000.0) == algorithm->Seen.back().first ? Outcome::RightAnswer
                                                                                         : Outcome::OtherData;
    }

    Outcome Reconnection() {
        auto connect = ConnectBoth();
        EXPECT_TRUE(Finish(connect) && connect.Result()) << "the units connect before the link is lost";
        if (!connect.IsCompleted() || !connect.Result()) return Outcome::NoEnd;
        // The order matters: the fault must be in place before the link drops, so that the status
        // probe of the reconnection meets it.
        Arm();
        central->DropLink(AOS_ADDRESS);
        EXPECT_TRUE(clock.RunUntilTrue([&] { return modal && modal->Showing; }, 5000)) << "the loss is shown";
        // Settled: the modal is down again, or it shows that the link failed.
        const bool settled = clock.RunUntilTrue(
            [&] {
                // Three ways to settle: the modal is gone and the real unit is back, the modal
                // shows the failed stage, or the modal is gone and the simulated units are in use.
                // The third is accepted as an end here and judged below.
                return modal && ((!modal->Showing && AOS().IsConnected() && !devices.IsManual()) ||
                                 (modal->Showing && modal->CurrentStage == Stage::Failed) ||
                                 (!modal->Showing && devices.IsManual()));
            },
            300000);
        if (!settled) return Outcome::NoEnd;
        // Two more seconds let late replies or events take effect; the state is then read again
        // instead of relying on the moment it first looked settled.
        clock.Advance(2000);
        if (modal->Showing) return modal->CurrentStage == Stage::Failed ? Outcome::ClearFailure : Outcome::NoEnd;
        if (devices.IsManual() || !AOS().IsConnected()) return Outcome::SilentSimulation;
        // A link reported as connected is not enough for a right answer, so the units are asked
        // once more and have to respond.
        auto probe = DevicesService::CheckSubscription(nullptr);
        if (!Finish(probe) || !probe.Result()) return Outcome::SilentSimulation;
        return Outcome::RightAnswer;
    }

    std::shared_ptr<CountingModal> modal;

private:
    ConnectionModalFactory _previousFactory;
    Methods _methods;
};

TEST_P(ReplyMatchingMatrix, EndsWithTheRightAnswerOrAFailureTheUserSees) {
    const Cell& cell = GetParam();
    // Starts as a failing value, so a kind that the switch does not handle cannot pass.
    Outcome outcome = Outcome::NoEnd;
    switch (cell.Run.What) {
        case Kind::Startup: outcome = Startup(); break;
        case Kind::Filtered: outcome = Filtered(); break;
        case Kind::Continuous: outcome = Continuous(); break;
        case Kind::Live: outcome = Live(); break;
        case Kind::SoftFoot: outcome = SoftFoot(); break;
        case Kind::Reconnection: outcome = Reconnection(); break;
    }
    RecordProperty("outcome", OutcomeName(outcome));
    // Cells without a fault, or with a passing one on a working link, must reach the right answer.
    // The rest may also end in a failure, provided the user is clearly told.
    if (cell.MustAnswerRight()) {
        EXPECT_EQ(outcome, Outcome::RightAnswer) << OutcomeName(outcome);
    } else {
        EXPECT_TRUE(outcome == Outcome::RightAnswer || outcome == Outcome::ClearFailure) << OutcomeName(outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(AllRunsAllFaults, ReplyMatchingMatrix, ::testing::ValuesIn(AllCells()), CellName);

}  // namespace
