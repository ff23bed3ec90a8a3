// The unit facade over the real transport and two emulated units: the firmware gates, the
// bindings of every reply into the unit model, and the simulated path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/vocab/unit_angle.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
// The unit model's owner is ::Devices; the facade built on it is this one.
using Facade = DeviceUnits::Devices;
using namespace UnitsTest;
using DeviceLink::CommandStatus;
using Emulator::UnitFault;
using Libraries::FailurePtr;

namespace {

namespace Op {
// Exercises one facade call at a time on linked units. A test sets an emulated unit's State or
// injects a fault, awaits the call, usually through Value, and then compares three things: the
// returned value, the unit model and the frames that went out. Several tests switch to manual mode
// at the end and repeat the calls, which then have to answer from the simulation. The model, the
// settings and the emulators keep their state within a test, so later steps often build on earlier
// ones and their order matters.
constexpr uint8_t XYZ = 10;
constexpr uint8_t BATTERY_WORD = 13;
constexpr uint8_t AXES_SHIFT = 19;
constexpr uint8_t ORTHOGONALITY = 21;
constexpr uint8_t FIRMWARE = 27;
constexpr uint8_t MEASURE = 36;
constexpr uint8_t ID = 38;
constexpr uint8_t CONTINUOUS = 41;
constexpr uint8_t GYROSCOPE = 42;
constexpr uint8_t BATTERY_PERCENT = 43;
constexpr uint8_t LDM = 45;
constexpr uint8_t DISTANCE = 254;
}  // namespace Op

size_t FrameCount(const Emulator::UnitEmulator& unit) { return unit.ReceivedFrames().size(); }

// Reduces results of different types to one pointer, so that operations with unlike return types
// fit into a single table. Null stands for success.
template <class T>
FailurePtr ErrorOf(const Libraries::AOResult<UnitReturn<T>>& result) {
    return result.IsOk() ? nullptr : result.AsError();
}

// Only links the units and starts no command loop, so the frames counted in a test come from the
// calls it makes itself.
class FacadeTest : public UnitsFixture {
public:
    void SetUp() override { LinkBoth(); }

    template <class T>
    T Value(const platform::Task<Facade::Result<T>>& task, AoDeviceType unit = AoDeviceType::Aom) {
        // Checks success and the side of the unit, then unwraps the value. On failure it records
        // the error and hands back a default T, so the test goes on. The expected side defaults to
        // AOM; calls for the other unit have to name it.
        auto result = Await(task);
        EXPECT_TRUE(result.IsOk()) << result.AsError()->ToString();
        if (!result.IsOk()) return T{};
        EXPECT_EQ(result.Unwrap().UnitType, unit);
        return result.Unwrap().Return;
    }
};

}  // namespace

// Runs each operation in both modes and with four firmware versions. New needs major version 5 or
// later and Pro needs 6 or later: 4 is refused by all operations, 5 only by the Pro ones, 6 and 7
// by none.
TEST_F(FacadeTest, FirmwareGatesRefuseWithOneSharedWarningBeforeAnythingIsSentInEitherMode) {
    enum Gate { New, Pro };
    using Call = std::function<platform::Task<FailurePtr>(Facade&, Models::Device&)>;
    struct Operation {
        const char* Name;
        Gate Needs;
        Call Run;
    };
    // Captureless coroutine lambdas: nothing of the closure is used after the call.
    const std::vector<Operation> operations = {
        {"StartMeasureContinuous", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.StartMeasureContinuous(u, 1, 10, false)); }},
        {"GetMeasureContinuousState", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.GetMeasureContinuousState(u)); }},
        {"MeasureContinuousStop", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.MeasureContinuousStop(u)); }},
        {"GetMeasureContinuousData", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.GetMeasureContinuousData(u, 0, 604)); }},
        {"SetDataFilter", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.SetDataFilter(u, 1)); }},
        {"GyroscopeStart", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.GyroscopeStart(u)); }},
        {"GyroscopeStop", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.GyroscopeStop(u)); }},
        {"GetGyroscopeData", New,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.GetGyroscopeData(u)); }},
        {"LDMPowerSwitch", Pro,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.LDMPowerSwitch(u, true)); }},
        {"GetDistance", Pro,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.GetDistance(u, true, true)); }},
        {"SetLCDConfig", Pro,
         [](Facade& d, Models::Device& u) -> platform::Task<FailurePtr> { co_return ErrorOf(co_await d.SetLCDConfig(u, {})); }},
    };
    EXPECT_EQ(devices.NewFeatureError()->Name, "NotSupportedFeature");
    EXPECT_EQ(devices.NewFeatureError()->Message, "This feature is only available for new units (major version 5 and 6)");
    EXPECT_EQ(devices.NewFeatureError()->Type, Libraries::FailureType::Warning);
    EXPECT_EQ(devices.ProFeatureError()->Message, "This feature is only available for pro units");
    EXPECT_EQ(devices.ProFeatureError()->Type, Libraries::FailureType::Warning);

    // 6 is what a unit reads before its information has come in: everything passes.
    EXPECT_EQ(AOM().FirmwareMajor(), 6);
    // The simulated pass shows that the gate is asked before the mode is, so a simulated unit with
    // old firmware is refused as well.
    for (bool simulated : {false, true}) {
        if (simulated) devices.StartManualMode();
        for (int major : {4, 5, 6, 7}) {
            AOM().SetFirmwareMajor(major);
            for (const auto& op : operations) {
                SCOPED_TRACE(std::string(op.Name) + " major " + std::to_string(major) + (simulated ? " simulated" : ""));
                const bool refused = op.Needs == New ? major < 5 : major < 6;
                // Read just before the call, as the units have already received frames from
                // earlier operations in the table.
                const size_t framesBefore = FrameCount(aomUnit);
                const double angleBefore = AOM().Angle();
                FailurePtr error = Await(op.Run(devices, AOM()));
                if (refused) {
                    const auto& shared = op.Needs == New ? devices.NewFeatureError() : devices.ProFeatureError();
                    // Compares pointers and not texts: a new record with the same message would
                    // fail here.
                    EXPECT_EQ(error.get(), shared.get()) << "every refusal is the one shared record";
                    EXPECT_EQ(FrameCount(aomUnit), framesBefore) << "nothing is sent";
                    EXPECT_EQ(AOM().Angle(), angleBefore);
                } else {
                    // Passing the gate does not mean success. The unit may still answer with a
                    // failure of its own, so only the two gate errors are ruled out; null passes
                    // too.
                    EXPECT_NE(error.get(), devices.NewFeatureError().get());
                    EXPECT_NE(error.get(), devices.ProFeatureError().get());
                }
            }
        }
        if (simulated) devices.StopManualMode();
    }
    // The record is handed out by every refusal, so this last look shows that the calls in between
    // did not change it.
    EXPECT_EQ(devices.NewFeatureError()->Message, "This feature is only available for new units (major version 5 and 6)");
}

// The level comes from the settings, here 3, or is 0 so that the reading is taken unfiltered.
// Averaging over a real turn would make the shown angle lag behind the unit.
TEST_F(FacadeTest, VibrationLevelFollowsTheSettingsUnlessTheUnitIsTurnedOrItsRotationIsNotValid) {
    settings.SetVibrationFilterLevel(3);
    bool valid = true;
    // The callback reads the local flag by reference, so each case can switch the validity without
    // registering again.
    devices.SetRotationValidity([&valid](AoDeviceType) { return valid; });
    struct Case {
        double OldAngle, NewAngle;
        bool RotationValid;
        uint32_t Level;
    };
    // Thresholds are tested from both sides with some distance, since the angle passes through a
    // cosine and sine pair and comes back slightly rounded. From 100 degrees, 129.5 is a turn of
    // 29.5 and keeps the level, while 130.5 gives 0. Zero is approached from both sides as well:
    // 356 is 4 degrees away and keeps the level, 354 is 6 away and does not.
    const std::vector<Case> cases = {
        {100, 140, true, 0},    // a turn of more than 30 degrees
        {100, 130.5, true, 0},  //
        {100, 129.5, true, 3},  // up to 30 keeps the level
        {200, 100, true, 0},    // either way round
        {2, 100, true, 3},      // within 5 degrees of 0 the jump counts as vibration
        {100, 356, true, 3},
        {100, 354, true, 0},
        {4.5, 100, true, 3},
        {100, 110, false, 0},
        {100, 140, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.OldAngle) + " -> " + std::to_string(c.NewAngle));
        valid = c.RotationValid;
        for (Models::Device* unit : {&AOM(), &AOS()}) {
            unit->SetAngle(static_cast<float>(c.OldAngle));
            // The call takes the incoming pair, not an angle, so the new angle is first turned
            // into the pair this side of the device would report.
            const auto [cos, sin] = ArvixOpticAlgorithms::ConvertDegreesToCosSin(unit->ToAODevice(), c.NewAngle);
            EXPECT_EQ(devices.VibrationFilterLevelFor(*unit, cos, sin), c.Level);
        }
    }
    Models::Device placeholder(nullptr, AoDeviceType::Both);
    EXPECT_EQ(devices.VibrationFilterLevelFor(placeholder, 0, 1000), 0u) << "a unit of no side is never valid";
}

// Follows one filter window through several readings, so the steps depend on each other. Level 1
// averages three pairs.
TEST_F(FacadeTest, MeasureBindsThroughTheUnitsFilterAndRefillsItFromThePreviousPairOnALevelChange) {
    settings.SetVibrationFilterLevel(1);
    aomUnit.State.AngleDeg = 100;
    aomUnit.State.LaserMm = 2.5;
    aomUnit.State.CentralZoneMm = 1.0;
    DeviceLink::MeasureSettings measureSettings;

    // Level 0 -> 1: the window of three is filled with the model's previous pair (at 90 degrees),
    // not with the incoming one, which then enters through the average.
    AOM().SetAngle(90);
    // Saved now because the first Measure overwrites the model's pair, and the expected averages
    // need the old one.
    const int16_t previousCos = AOM().Cos();
    const int16_t previousSin = AOM().Sin();
    auto first = Value(devices.Measure(AOM(), measureSettings, 1, false, false, true));
    const auto raw = aomUnit.InclinometerPair(100);
    EXPECT_EQ(AOM().SinCosFilter.FilterLevel(), 1u);
    // After the refill the window holds the old pair three times. The new pair pushes one out,
    // which leaves two old and one new. The sum is divided as integers, so the fraction is dropped
    // just as in the bound value.
    EXPECT_EQ(AOM().Cos(), static_cast<int16_t>((2 * previousCos + raw.first) / 3));
    EXPECT_EQ(AOM().Sin(), static_cast<int16_t>((2 * previousSin + raw.second) / 3));
    const auto& data = std::get<0>(first);
    EXPECT_EQ(data.X(), AOM().Cos()) << "the reading handed back carries the bound pair";
    EXPECT_EQ(data.Y(), AOM().Sin());
    EXPECT_EQ(data.MLevel, 170);
    EXPECT_NEAR(AOM().LaserValue(), 2.5, 1e-9);
    // 2.5 mm lies outside the 1.0 mm central zone set above.
    EXPECT_EQ(AOM().LaserQuality(), MeasurementQuality::Caution) << "read normally, outside the central zone";
    EXPECT_EQ(std::get<1>(first), 1u);
    EXPECT_FALSE(std::get<2>(first));
    EXPECT_TRUE(std::get<3>(first).IsDone);

    // Same level: the window goes on, and is full of readings at 100 degrees after two more.
    Value(devices.Measure(AOM(), measureSettings, 1, false, false, true));
    EXPECT_EQ(AOM().Cos(), static_cast<int16_t>((previousCos + 2 * raw.first) / 3));
    Value(devices.Measure(AOM(), measureSettings, 1, false, false, true));
    EXPECT_EQ(AOM().Cos(), raw.first);
    EXPECT_EQ(AOM().Sin(), raw.second);

    // Without the standard filter the raw pair is written and the filter is neither changed nor fed.
    aomUnit.State.AngleDeg = 110;
    // The setting now differs from the filter's level, so a filter that was touched would show
    // level 2 below.
    settings.SetVibrationFilterLevel(2);
    Value(devices.Measure(AOM(), measureSettings, 1, false, false, false));
    const auto raw110 = aomUnit.InclinometerPair(110);
    EXPECT_EQ(AOM().Cos(), raw110.first);
    EXPECT_EQ(AOM().Sin(), raw110.second);
    EXPECT_EQ(AOM().SinCosFilter.FilterLevel(), 1u);
    // The window still holds three readings at 100 degrees: one reading at 110 moves the mean by a third.
    auto next = AOM().SinCosFilter.AddAndFilter(raw110.first, raw110.second);
    EXPECT_EQ(next.first, static_cast<int16_t>((2 * raw.first + raw110.first) / 3));

    // Laser qualities by the reply's status.
    aomUnit.State.LaserMm = 0.2;
    Value(devices.Measure(AOM(), measureSettings, 1, false, false, false));
    // 0.2 mm is inside the central zone of 1.0 mm.
    EXPECT_EQ(AOM().LaserQuality(), MeasurementQuality::Normal);
    aomUnit.State.MarkerFound = false;
    Value(devices.Measure(AOM(), measureSettings, 1, false, false, false));
    // The laser value is still 0.2 here; the missing marker alone lowers the quality.
    EXPECT_EQ(AOM().LaserQuality(), MeasurementQuality::Unreliable);

    // A spot far off the detector that the unit still calls normal: the value keeps its side and
    // the reading is not trusted.
    aomUnit.State.MarkerFound = true;
    aomUnit.State.MarkerFoundOffTheDetector = true;
    aomUnit.State.CentralZoneMm = 100.0;
    // With the zone widened to 100 mm, -60 counts as central for the unit, so the lower quality
    // has to come from the host's own judgement.
    aomUnit.State.LaserMm = -60.0;
    Value(devices.Measure(AOM(), measureSettings, 1, false, false, false));
    // The sign is what matters: a spot lost on the negative side must not turn up at zero or on
    // the positive side.
    EXPECT_LT(AOM().LaserValue(), -14.0);
    EXPECT_EQ(AOM().LaserQuality(), MeasurementQuality::Unreliable);
}

// A good reading first gives the model known values. The emulator is then moved to another angle
// and laser value, so anything bound from the failed reply would change the model. The fault is
// persistent to outlast the repeated attempts.
TEST_F(FacadeTest, AFailedReplyBindsNothing) {
    Value(devices.Measure(AOM(), {}, 1, false, false, false));
    const int16_t cos = AOM().Cos();
    const double laser = AOM().LaserValue();
    aomUnit.State.AngleDeg = 200;
    aomUnit.State.LaserMm = 5;
    aomUnit.SetPersistentFault(UnitFault::ErrorBit);
    auto failed = Await(devices.Measure(AOM(), {}, 1, false, false, true));
    ASSERT_FALSE(failed.IsOk());
    EXPECT_EQ(AOM().Cos(), cos);
    EXPECT_EQ(AOM().LaserValue(), laser);
}

// The angle query has its own opcode and does not go through the measuring command. The emulated
// angle is met only within a tolerance because it travels as a rounded pair, but the answer has to
// equal the model's angle exactly.
TEST_F(FacadeTest, AngleQueriesAlwaysRunTheFilterAndAnswerTheBoundAngle) {
    settings.SetVibrationFilterLevel(0);
    aosUnit.State.AngleDeg = 45;
    const double angle = Value(devices.GetDeviceAngle(AOS(), true), AoDeviceType::Aos);
    EXPECT_NEAR(angle, 45.0, 0.2);
    EXPECT_EQ(angle, AOS().Angle());
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(Op::XYZ), 1);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(Op::MEASURE), 0);
}

// Firmware below 5 is asked for a battery word and later firmware for a percentage. The call
// returns the raw reply, while the model keeps a level between 0 and 1.
TEST_F(FacadeTest, BatteryByFirmwareAndLinkQualityEvenWhenTheBatteryReplyFails) {
    struct Case {
        int Major;
        uint16_t Word, Percent;
        float Reply, Level;
        uint8_t Opcode;
    };
    // The reply is handed back uncut even where the level is capped: 1000 percent returns 1000 and
    // gives the level 1.0. A word of 0 still gives 0.1. The last row leaves 0.35 in the model,
    // which the failure check after the loop relies on.
    const std::vector<Case> cases = {
        {4, 51000, 0, 51000.0f, 0.75f, Op::BATTERY_WORD},
        {4, 51243, 0, 51243.0f, 1.0f, Op::BATTERY_WORD},
        {4, 0, 0, 0.0f, 0.1f, Op::BATTERY_WORD},
        {5, 0, 80, 80.0f, 0.8f, Op::BATTERY_PERCENT},
        // More than 100 % is a full battery.
        {5, 0, 101, 101.0f, 1.0f, Op::BATTERY_PERCENT},
        {6, 0, 1000, 1000.0f, 1.0f, Op::BATTERY_PERCENT},
        {7, 0, 65535, 65535.0f, 1.0f, Op::BATTERY_PERCENT},
        {6, 0, 35, 35.0f, 0.35f, Op::BATTERY_PERCENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Major);
        AOM().SetFirmwareMajor(c.Major);
        aomUnit.State.BatteryWord = c.Word;
        aomUnit.State.BatteryPercent = c.Percent;
        // Counted per opcode, so the check also shows that the request fitting the firmware was
        // the one sent.
        const int before = aomUnit.CountFramesWithOpcode(c.Opcode);
        EXPECT_FLOAT_EQ(Value(devices.GetBatteryCharge(AOM())), c.Reply);
        EXPECT_FLOAT_EQ(AOM().Battery(), c.Level);
        EXPECT_EQ(aomUnit.CountFramesWithOpcode(c.Opcode), before + 1);
        EXPECT_NE(AOM().ConnectionQuality(), DeviceLink::BluetoothConnectionQulaity::None);
    }

    // Put back to None so that a quality written during the failing call can be seen.
    AOM().SetConnectionQuality(DeviceLink::BluetoothConnectionQulaity::None);
    aomUnit.SetPersistentFault(UnitFault::ErrorBit);
    auto failed = Await(devices.GetBatteryCharge(AOM()));
    EXPECT_FALSE(failed.IsOk());
    EXPECT_FLOAT_EQ(AOM().Battery(), 0.35f) << "the level stays";
    EXPECT_NE(AOM().ConnectionQuality(), DeviceLink::BluetoothConnectionQulaity::None) << "the link quality is written";
}

// The firmware is read first because the length of the identifier request depends on it.
TEST_F(FacadeTest, UnitInformationIsReadWithTheIdentifierLengthOfTheFirmware) {
    struct Case {
        uint8_t B0, B1;
        std::string Firmware;
        int Major;
    };
    // Below 100 the first byte splits into tens and units: 65 and 3 give 6.5.3. From 100 on it
    // splits after the hundreds: 123 and 0 give 1.23.0, major 1. The values 39 and 40 sit on
    // either side of the change in identifier length.
    const std::vector<Case> cases = {{65, 3, "6.5.3", 6}, {40, 0, "4.0.0", 4}, {39, 1, "3.9.1", 3}, {123, 0, "1.23.0", 1}};
    // The expected text shows the conversion: the first two bytes are dropped, the byte 10 becomes
    // the digit A, the small b becomes a capital, and ten characters are kept. These end at the
    // twelfth byte, so the two extra bytes of the longer answer do not change the text.
    aomUnit.State.Identifier = {'A', 'O', '1', '2', '3', 10, 'b', '4', '5', '6', '7', '8', '9', '0'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Firmware);
        aomUnit.State.FirmwareByte0 = c.B0;
        aomUnit.State.FirmwareByte1 = c.B1;
        // Gives each case the same starting value, so a major version left over from the case
        // before cannot pass for a newly read one.
        AOM().SetFirmwareMajor(6);
        // The unit answers 14 identifier bytes below 40 and from 100 on, else 12: a request with
        // the wrong length fails its reply check.
        auto [id, firmware] = Value(devices.GetUnitsInfo(AOM()));
        EXPECT_EQ(id, "123AB45678");
        EXPECT_EQ(firmware, c.Firmware);
        EXPECT_EQ(AOM().Firmware(), c.Firmware);
        EXPECT_EQ(AOM().FirmwareMajor(), c.Major);
        EXPECT_EQ(AOM().FormattedIDAndFirmware(), id + " (ver. " + c.Firmware + ")");
        EXPECT_EQ(AOM().Address(), std::optional<std::string>(AOM_ADDRESS)) << "a known address stays";
    }
    // The identifier request goes out only after the firmware reply, and not on its failure.
    aomUnit.InjectFault(UnitFault::ErrorBit, 3);
    const int ids = aomUnit.CountFramesWithOpcode(Op::ID);
    EXPECT_FALSE(Await(devices.GetUnitsInfo(AOM())).IsOk());
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::ID), ids);

    devices.StartManualMode();
    // An old version is set on purpose, to show that the simulated answer raises it to 6.
    AOS().SetFirmwareMajor(4);
    auto [demoId, demoFirmware] = Value(devices.GetUnitsInfo(AOS()), AoDeviceType::Aos);
    EXPECT_EQ(demoId, "Aos_demo_unit");
    EXPECT_EQ(demoFirmware, devices.ApplicationVersion() + "-demo");
    EXPECT_FALSE(devices.ApplicationVersion().empty());
    EXPECT_EQ(AOS().FirmwareMajor(), 6) << "simulated units count as pro units";
    EXPECT_EQ(AOS().Firmware(), "") << "and write no texts";
}

// The two corrections come from two separate requests but are written to the model together or not
// at all.
TEST_F(FacadeTest, CorrectionsAreBoundOnlyWhenBothRepliesCameAndTheFirstFailureComesFirst) {
    aomUnit.State.AxesShift = -12;
    aomUnit.State.Orthogonality = 7;
    auto [shift, orthogonality] = Value(devices.GetUnitCorrections(AOM()));
    EXPECT_FLOAT_EQ(shift, -12.0f);
    EXPECT_FLOAT_EQ(orthogonality, 7.0f);
    EXPECT_FLOAT_EQ(AOM().AxesShift, -12.0f);
    EXPECT_FLOAT_EQ(AOM().OrthogonalAxesCorrection, 7.0f);

    // Three refused attempts of the first request: its failure, though the second is sent and answers.
    aomUnit.State.AxesShift = 3;
    aomUnit.InjectFault(UnitFault::ErrorBit, 3);
    const int orthRequests = aomUnit.CountFramesWithOpcode(Op::ORTHOGONALITY);
    auto failed = Await(devices.GetUnitCorrections(AOM()));
    ASSERT_FALSE(failed.IsOk());
    // The second request goes out although the first has failed; only the binding and the result
    // depend on both.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::ORTHOGONALITY), orthRequests + 1);
    EXPECT_FLOAT_EQ(AOM().AxesShift, -12.0f) << "nothing bound";

    devices.StartManualMode();
    auto simulated = Value(devices.GetUnitCorrections(AOM()));
    // The simulated answer is a pair of zeros, and the model keeps the corrections read from the
    // unit.
    EXPECT_EQ(simulated, (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(AOM().AxesShift, -12.0f);
}

// The power request goes out when the caller asks for it or when the settings say the meter is
// off. The first case needs neither, the second asks although the meter is on, and the third does
// not ask but finds it off.
TEST_F(FacadeTest, DistanceSwitchesTheMeterOnAsAskedAndWritesTheDimensions) {
    struct Case {
        bool TurnOnLDM;
        bool MeterOn;
        int32_t Distance;
        bool SetFields;
        int ExpectedLdmRequests;
    };
    const std::vector<Case> cases = {
        {false, true, 10000, true, 0},
        {true, true, -1, false, 1},
        {false, false, 250, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Distance);
        settings.SetIsLDMTurnedOn(c.MeterOn);
        aomUnit.State.Distance = c.Distance;
        // The coupling distance may not exceed half the distance between the units: start from none.
        setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 0);
        // Taken before each call, so the check sees only the requests of the current case.
        const int ldm = aomUnit.CountFramesWithOpcode(Op::LDM);
        EXPECT_EQ(Value(devices.GetDistance(AOM(), c.SetFields, c.TurnOnLDM)), static_cast<double>(c.Distance));
        EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::LDM), ldm + c.ExpectedLdmRequests);
        if (c.ExpectedLdmRequests > 0) {
            EXPECT_TRUE(aomUnit.State.LdmOn);
            EXPECT_TRUE(settings.IsLDMTurnedOn()) << "a Done reply records the switched-on meter";
        }
        if (c.SetFields) {
            // The distance between the units is written as measured and the coupling distance as
            // half of it: 250 gives 125. The first case leaves 5000 as the coupling distance, far
            // above that half, which is why it is set to 0 beforehand.
            EXPECT_DOUBLE_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), c.Distance);
            EXPECT_DOUBLE_EQ(setup.Dimensions().GetField(DimensionsFields::CouplingToAOM), c.Distance * 0.5);
        }
    }
    // A meter error code comes back as the failure; the power command's failure comes first.
    aomUnit.State.DistanceResultCode = 3;
    EXPECT_FALSE(Await(devices.GetDistance(AOM(), false, false)).IsOk());
    // This call does ask for the switch, so the three refusals fall on the power request and
    // exhaust its attempts.
    aomUnit.InjectFault(UnitFault::ErrorBit, 3);
    const int distances = aomUnit.CountFramesWithOpcode(Op::DISTANCE);
    EXPECT_FALSE(Await(devices.GetDistance(AOM(), false, true)).IsOk());
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::DISTANCE), distances) << "no distance request after a failed switch";

    devices.StartManualMode();
    // The value and its half have exact binary forms, so they can be compared without a tolerance.
    mocks.Aom().distance = 812.25f;
    EXPECT_EQ(Value(devices.GetDistance(AOM(), true, true)), 812.25);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 0);
    EXPECT_EQ(Value(devices.GetDistance(AOM(), true, true)), 812.25);
    EXPECT_DOUBLE_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 812.25);
    EXPECT_DOUBLE_EQ(setup.Dimensions().GetField(DimensionsFields::CouplingToAOM), 406.125);
}

// The replies are sums over several samples. The first six only prepare the bias and answer with
// empty data; the seventh is the first whose data is handed back and added to the angles.
TEST_F(FacadeTest, GyroscopeFindsItsBiasFromRepliesTwoToSixAndThenIntegrates) {
    aomUnit.State.GyroSamplesPerReply = 10;
    EXPECT_TRUE(Value(devices.GyroscopeStart(AOM())).IsDone);
    EXPECT_EQ(aomUnit.State.GyroOdr, 1);
    EXPECT_EQ(aomUnit.State.GyroRange, 0);
    // The first reply comes while the unit settles and is left out of the bias.
    const std::vector<int32_t> rates = {1000, 100, 110, 90, 100, 100};
    for (int32_t rate : rates) {
        // Each axis gets its own sign or size, so mixed-up axes would show in the corrections:
        // 100, -100 and 200.
        aomUnit.State.GyroRateX = rate;
        aomUnit.State.GyroRateY = -rate;
        aomUnit.State.GyroRateZ = 2 * rate;
        EXPECT_EQ(Value(devices.GetGyroscopeData(AOM())), DeviceLink::GyroscopeData{});
        EXPECT_EQ(AOM().Xgyro, 0.0);
        EXPECT_FALSE(AOM().IsGyroscopeCorrectionSet);
    }
    aomUnit.State.GyroRateX = 130;
    aomUnit.State.GyroRateY = -70;
    aomUnit.State.GyroRateZ = 200;
    auto seventh = Value(devices.GetGyroscopeData(AOM()));
    // Ten samples of 130. Less ten times the bias this leaves 300, which is 10 x 300 / 12.5 x 8.75
    // / 1000 = 2.1 degrees.
    EXPECT_EQ(seventh.Xsum, 1300);
    EXPECT_EQ(seventh.DataCount, 10);
    EXPECT_TRUE(AOM().IsGyroscopeCorrectionSet);
    EXPECT_EQ(AOM().Xcorrection, 100);
    EXPECT_EQ(AOM().Ycorrection, -100);
    EXPECT_EQ(AOM().Zcorrection, 200);
    // n (sum - n bias) / 12.5 x 8.75 / 1000 degrees: 10 x 300 -> 2.1; 10 x 300 -> 2.1; 0.
    EXPECT_NEAR(AOM().Xgyro, 2.1, 1e-9);
    EXPECT_NEAR(AOM().Ygyro, 2.1, 1e-9);
    EXPECT_NEAR(AOM().Zgyro, 0.0, 1e-9);
    // 70 is as far below the bias as 130 was above it, so one reply takes the 2.1 degrees back to
    // 0, and the next goes to -2.1, which is kept as 357.9.
    aomUnit.State.GyroRateX = 70;
    Value(devices.GetGyroscopeData(AOM()));
    EXPECT_NEAR(AOM().Xgyro, 0.0, 1e-9);
    Value(devices.GetGyroscopeData(AOM()));
    EXPECT_NEAR(AOM().Xgyro, 357.9, 1e-9) << "angles stay in [0, 360)";

    // A new start forgets the bias.
    Value(devices.GyroscopeStart(AOM()));
    // The bias, its buffer and the angle are all cleared, so the next replies have to settle again
    // before anything is integrated.
    EXPECT_FALSE(AOM().IsGyroscopeCorrectionSet);
    EXPECT_TRUE(AOM().XCorrectionsBuffer.empty());
    EXPECT_EQ(AOM().Xgyro, 0.0);

    devices.StartManualMode();
    const int frames = aomUnit.CountFramesWithOpcode(Op::GYROSCOPE);
    EXPECT_EQ(Value(devices.GyroscopeStart(AOM())).status, 0);
    EXPECT_FALSE(Value(devices.GyroscopeStart(AOM())).IsDone);
    EXPECT_EQ(Value(devices.GetGyroscopeData(AOM())), DeviceLink::GyroscopeData{});
    // The simulated calls leave the frame count alone. Their start answers with status 0 and is
    // not marked as done.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::GYROSCOPE), frames);
}

// The start, state and stop replies update three places: the unit model, the estimated points
// count held by info and, on the stop only, the filter window.
TEST_F(FacadeTest, ContinuousRepliesBindTheLastPointAndTheStopRefillsTheFilter) {
    struct Info : IContinuousMeasurementInfo {
        int16_t EstimatedPointsCount() const override { return Count; }
        void SetEstimatedPointsCount(int16_t count) override {
            Count = count;
            ++Changes;
        }
        int16_t Count = 0;
        // Counts the calls and not the changes in value, so a write of the same number is noticed
        // too.
        int Changes = 0;
    } info;
    devices.SetContinuousMeasurementInfo(&info);
    info.Count = 500;
    aomUnit.State.AngleDeg = 33;
    aomUnit.State.LaserMm = -3.25;
    ASSERT_TRUE(Value(devices.StartMeasureContinuous(AOM(), 1000, 300, false)));
    EXPECT_EQ(aomUnit.State.RecordingTimeout, 0);
    EXPECT_EQ(aomUnit.State.RecordingMinStep, 2);
    aomUnit.State.RecordedPoints.assign(42, Emulator::EmulatedPoint{33.0, -3.25, 170, 0});
    // Fills the window with zeros. This known content makes it visible later whether a pair from a
    // reply has entered it.
    AOM().SinCosFilter.ChangeFilterLevel(1, 0, 0);

    auto state = Value(devices.GetMeasureContinuousState(AOM()));
    EXPECT_EQ(info.Changes, 1);
    // The unit holds 42 points and the estimate was 500, so the estimate stays, though the setter
    // is still called once.
    EXPECT_EQ(info.Count, 500) << "the larger of the two counts";
    const auto raw = aomUnit.InclinometerPair(33);
    EXPECT_EQ(AOM().Cos(), raw.first) << "unfiltered";
    EXPECT_EQ(AOM().Sin(), raw.second);
    EXPECT_NEAR(AOM().LaserValue(), -3.25, 1e-9);
    EXPECT_EQ(state.LastMeasure.X, raw.first);
    // With zeros in the window one more zero averages to 0. Had the state query fed its pair,
    // about a third of it would show here.
    EXPECT_EQ(AOM().SinCosFilter.AddAndFilter(0, 0).first, 0) << "the state query leaves the filter as it was";

    // Lowered below the unit's count, so this time the count from the stop reply has to win.
    info.Count = 10;
    auto stopped = Value(devices.MeasureContinuousStop(AOM()));
    EXPECT_EQ(info.Count, stopped.PointsCount);
    // The window holds the final pair three times: one more final pair averages to it.
    EXPECT_EQ(AOM().SinCosFilter.AddAndFilter(raw.first, raw.second).first, raw.first);
    // One frame each for the start, the state query and the stop.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::CONTINUOUS), 3);
}

// The calls here judge failure differently: the scale setting succeeds even when refused, while
// the turn-off forgives a lost link and nothing else.
TEST_F(FacadeTest, SwitchesAndTurnOffCountALostLinkOfTheTurnOffAsSuccess) {
    EXPECT_TRUE(Value(devices.SetLaserState(AOM(), true)));
    EXPECT_TRUE(aomUnit.State.LaserOn);
    EXPECT_TRUE(Value(devices.SwitchLED(AOM(), DeviceLink::UnitLED::Green)));
    EXPECT_EQ(aomUnit.State.Led, 1);
    // Every attempt refused: the answer is not examined.
    aomUnit.InjectFault(UnitFault::ErrorBit, 3);
    EXPECT_TRUE(Value(devices.SetAdcScale(AOM(), 52000)));
    // All three attempts were sent and refused, so the success above does not come from an
    // accepted request.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(9), 3);

    aomUnit.InjectFault(UnitFault::LostLink);
    EXPECT_TRUE(Value(devices.TurnOff(AOM()))) << "the reply was lost because the link dropped";
    aosUnit.InjectFault(UnitFault::ErrorBit);
    EXPECT_FALSE(Await(devices.TurnOff(AOS())).IsOk()) << "other failures are returned";

    devices.StartManualMode();
    // The simulated answers differ from call to call: the scale setting reports false and the
    // turn-off true.
    EXPECT_FALSE(Value(devices.SetAdcScale(AOM(), 1)));
    EXPECT_TRUE(Value(devices.TurnOff(AOM())));
    EXPECT_EQ(Value(devices.SetAngleFilter(AOM(), DeviceLink::AngleFilterLevelInner::ODR10)), CommandStatus::MockStatus());
}

// Entering manual mode takes the starting angles from the simulation, so that the shown position
// fits the simulated readings that follow.
TEST_F(FacadeTest, ManualModeSeedsTheUnitsFromTheSimulationAndWithoutOneOnlyLogs) {
    mocks.SetRotations(-30);
    devices.StartManualMode();
    EXPECT_TRUE(devices.IsManual());
    EXPECT_TRUE(mocks.IsEnabled());
    // A rotation of -30 is the same as 330 in the model, which keeps its angles from 0 up to 360.
    EXPECT_NEAR(AOM().Angle(), 330.0, 0.2);
    EXPECT_NEAR(AOS().Angle(), 330.0, 0.2);
    devices.StopManualMode();
    EXPECT_FALSE(devices.IsManual());
    EXPECT_FALSE(mocks.IsEnabled());

    // Without a simulation the mode still switches on, but the units keep the angle they had.
    devices.SetMock(nullptr);
    AOM().SetAngle(10);
    // The capture has to exist before the mode is switched, or the message would be written before
    // anyone records it.
    Libraries::Log::ScopedCapture log;
    devices.StartManualMode();
    EXPECT_TRUE(devices.IsManual());
    EXPECT_TRUE(log.Contains("Null reference to mock devices!"));
    EXPECT_NEAR(AOM().Angle(), 10.0, 0.2);
}
