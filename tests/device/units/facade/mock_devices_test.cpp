// The simulated units, read through the unit facade in simulated mode as the screens read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using DeviceLink::CommandStatus;

namespace {

// The 3D view as the simulation sees it: two heads with pivots, and a pointer.
class FakeHeadsScene : public IMockHeadsScene {
public:
    void FindHeads() override { ++Finds; }
    void AddColliders() override { Colliders = true; }
    void RemoveColliders() override { Colliders = false; }
    bool HasPointer() const override { return Pointer; }
    bool WasPressedThisFrame() const override { return Pressed; }
    bool WasReleasedThisFrame() const override { return Released; }
    ScreenPoint PointerPosition() const override { return At; }
    // Ignores the point and answers with whatever the test put into Hit, so the test decides which
    // head is touched independently of where the pointer is.
    std::optional<std::string> CastHeadRay(ScreenPoint, float maxLength) override {
        RayLength = maxLength;
        return Hit;
    }
    // Both pivots lie at the same height, 400 apart, so one pointer position generally gives a
    // different angle about each of them.
    ScreenPoint PivotScreenPosition(AoDeviceType head) const override {
        return head == AoDeviceType::Aos ? ScreenPoint{100, 100} : ScreenPoint{500, 100};
    }

    int Finds = 0;
    bool Colliders = false;
    bool Pointer = true;
    bool Pressed = false;
    bool Released = false;
    ScreenPoint At;
    std::optional<std::string> Hit;
    float RayLength = 0;
};

// The shorter way round the circle. For 359.9 and 0.1 the difference is 359.8 and the result 0.2;
// for 270 and -90 it is 360, which fmod turns into 0.
double AngleDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

class MockDevicesTest : public UnitsFixture {
public:
    // Switches the facade to the simulated units before a query is made, so these tests need
    // neither links nor the command loop.
    void SetUp() override { devices.StartManualMode(); }

    // Measures and then reads the unit's model, so a test also covers the step that stores the
    // reply there. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    double MeasuredLaser(Models::Device& unit) {
        auto result = Await(devices.Measure(unit, {}, 1, false, false, false));
        EXPECT_TRUE(result.IsOk());
        return unit.LaserValue();
    }
};

}  // namespace

TEST_F(MockDevicesTest, TheLaserReadingFollowsASineOfTheSharedRotation) {
    struct Case {
        float Amplitude, Phase, LaserValue, Rotation;
        double Expected;
    };
    // The reading is laserValue + amplitude * sin(rotation + phase). With 1.25, 2 and 90 degrees
    // that is 1.25 + 2 = 3.25, and at 270 degrees 1.25 - 2 = -0.75. A phase of 90 at rotation 0
    // gives the full amplitude, 1. Zero amplitude leaves the base value at both rotations.
    const std::vector<Case> cases = {
        {0, 0, 1.25f, 0, 1.25},   {0, 0, 1.25f, 200, 1.25}, {2, 0, 1.25f, 90, 3.25},
        {2, 0, 1.25f, 270, -0.75}, {1, 90, 0, 0, 1.0},       {1, 0, 0, -90, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rotation);
        mocks.Aom().amplitude = c.Amplitude;
        mocks.Aom().phase = c.Phase;
        mocks.Aom().laserValue = c.LaserValue;
        mocks.SetRotations(c.Rotation);
        // Shown in whole micrometres, as the unit's detector reports it.
        EXPECT_NEAR(MeasuredLaser(AOM()), c.Expected, 0.0011);
        // Compared round the circle, because a rotation set as -90 is kept as 270.
        EXPECT_LT(AngleDistance(AOM().Angle(), c.Rotation), 0.2);
    }
    // The time 77 is asked for on purpose: the 0 that comes back below cannot be an echo of the
    // request.
    auto reply = Await(devices.Measure(AOS(), {}, 77, true, true, false)).Unwrap().Return;
    EXPECT_EQ(std::get<0>(reply).MLevel, 170);
    EXPECT_EQ(std::get<1>(reply), 0u) << "simulated replies carry the time 0";
    EXPECT_FALSE(std::get<2>(reply));
    EXPECT_EQ(std::get<3>(reply), CommandStatus::MockStatus());
    EXPECT_EQ(AOS().LaserQuality(), MeasurementQuality::Normal);
}

TEST_F(MockDevicesTest, NoiseStaysWithinItsHalfWidthsAndTheReplyComesAfterTenMs) {
    // At 90 degrees the sine is 1, so the amplitude noise shows in full: 1.25 + 2, give or take
    // 0.5, is 2.75 to 3.75.
    mocks.Aom().amplitude = 2;
    mocks.Aom().rndAmplitudeFactor = 0.5f;
    mocks.Aom().rndPhaseFactor = 2;
    mocks.SetRotations(90);
    // The limits start the wrong way round, so the first reading replaces both of them.
    double lo = 1e9, hi = -1e9, angleLo = 1e9, angleHi = -1e9;
    for (int i = 0; i < 200; ++i) {
        const int64_t before = clock.NowMs();
        const double laser = MeasuredLaser(AOM());
        // Read from the test clock around the whole query, so it is simulated time that passes,
        // not real waiting.
        EXPECT_GE(clock.NowMs() - before, 10);
        lo = std::min(lo, laser);
        hi = std::max(hi, laser);
        angleLo = std::min(angleLo, AOM().Angle());
        angleHi = std::max(angleHi, AOM().Angle());
    }
    // The sine uses the rotation without the angle jitter.
    EXPECT_GE(lo, 1.25 + 1.5 - 0.0011);
    EXPECT_LE(hi, 1.25 + 2.5 + 0.0011);
    // The bounds above would also hold without noise. Half of the possible width of 1.0 must be
    // seen over the 200 readings, and below likewise 2 of the possible 4 degrees.
    EXPECT_GT(hi - lo, 0.5);
    EXPECT_GE(angleLo, 88.0 - 0.1);
    EXPECT_LE(angleHi, 92.0 + 0.1);
    EXPECT_GT(angleHi - angleLo, 2.0);
}

TEST_F(MockDevicesTest, AngleQueriesHandTheUnitsCorrectionsToTheModel) {
    settings.SetVibrationFilterLevel(0);
    mocks.Aos().inclinometerCorrection = 15;
    mocks.Aos().orthogonalCorrection = -3;
    mocks.SetRotations(123);
    ASSERT_TRUE(Await(devices.GetDeviceAngle(AOS(), true)).IsOk());
    EXPECT_FLOAT_EQ(AOS().AxesShift, 15.0f);
    EXPECT_FLOAT_EQ(AOS().OrthogonalAxesCorrection, -3.0f);

    // The pair is made with the corrections it is then read with.
    mocks.Aos().inclinometerCorrection = 0;
    // The correction has just gone from 15 to 0. If the reply were built with one value and
    // decoded with the other, the angle would not come back as 123.
    auto angle = Await(devices.GetDeviceAngle(AOS(), true));
    ASSERT_TRUE(angle.IsOk());
    EXPECT_NEAR(angle.Unwrap().Return, 123.0, 0.2);
    // The reply and the model must hold the same number, since screens may read either.
    EXPECT_EQ(angle.Unwrap().Return, AOS().Angle());
}

TEST_F(MockDevicesTest, BatteryLinkQualityAndDistanceAreTheUnitsFixedValues) {
    mocks.Aos().battery = 40;
    mocks.Aos().connectionQaulity = DeviceLink::BluetoothConnectionQulaity::Fair;
    auto battery = Await(devices.GetBatteryCharge(AOS()));
    ASSERT_TRUE(battery.IsOk());
    // The reply carries the charge in percent, the model a fraction: 40 becomes 0.4.
    EXPECT_FLOAT_EQ(battery.Unwrap().Return, 40.0f);
    EXPECT_FLOAT_EQ(AOS().Battery(), 0.4f);
    EXPECT_EQ(AOS().ConnectionQuality(), DeviceLink::BluetoothConnectionQulaity::Fair);
    // AOM was not asked, so its model still has the value for an unknown charge.
    EXPECT_FLOAT_EQ(AOM().Battery(), -1.0f);

    // The per-frame update hands the scene's distance to both units.
    mocks.SetDistance(640);
    clock.Tick();
    EXPECT_EQ(Await(devices.GetDistance(AOS(), false, false)).Unwrap().Return, 640.0);
}

TEST_F(MockDevicesTest, ContinuousRecordingAddsAHundredOddSamplesPerStateQueryAndReadsThemInBlocksOf50) {
    ASSERT_TRUE(Await(devices.StartMeasureContinuous(AOM(), 1000, 100, false)).IsOk());
    mocks.SetRotations(45);
    auto first = Await(devices.GetMeasureContinuousState(AOM())).Unwrap().Return;
    auto second = Await(devices.GetMeasureContinuousState(AOM())).Unwrap().Return;
    // Two queries of 100 to 109 samples each explain the limits of 200 and 218.
    const size_t n = mocks.Samples(AoDeviceType::Aom).size();
    EXPECT_GE(n, 200u);
    EXPECT_LE(n, 218u);
    // PointsCount is the index of the newest sample, one less than their number, whereas the
    // filter reply below gives the full number.
    EXPECT_EQ(static_cast<size_t>(second.PointsCount), n - 1);
    EXPECT_GE(first.PointsCount, 99);
    EXPECT_TRUE(mocks.Samples(AoDeviceType::Aos).empty()) << "only the asked unit records";
    EXPECT_EQ(Await(devices.SetDataFilter(AOM(), 3)).Unwrap().Return, n);

    // With 208 samples, blocks 0 to 3 are full and block 4 holds samples 200 to 207. Block 5 would
    // start at 250, past the end: its DataCount still says 208 % 50 = 8, but its data is empty. A
    // reader therefore has to go by the size of the data.
    for (uint8_t block = 0; block <= 5; ++block) {
        SCOPED_TRACE(block);
        auto data = Await(devices.GetMeasureContinuousData(AOM(), block, 604)).Unwrap().Return;
        const size_t start = block * 50u;
        const size_t count = n < start + 50 ? n % 50 : 50;
        EXPECT_EQ(data.PackageId, block);
        EXPECT_EQ(data.DataCount, count);
        ASSERT_EQ(data.Data.size(), n >= start ? count : 0u);
        // With exactly 200 samples block 4 is empty as well, so front() needs this test.
        if (!data.Data.empty()) {
            EXPECT_EQ(data.Data.front(), mocks.Samples(AoDeviceType::Aom)[start]);
        }
    }
    // A new start empties both lists, whichever unit is asked.
    ASSERT_TRUE(Await(devices.StartMeasureContinuous(AOS(), 1000, 100, false)).IsOk());
    EXPECT_TRUE(mocks.Samples(AoDeviceType::Aom).empty());
}

// A unit records while it turns, not only when asked: a query's samples run along the rotations
// the heads went through since the last one, and end where the heads are.
TEST_F(MockDevicesTest, AStateQueryHandsOverTheWayTheHeadsTurnedSinceTheLastOne) {
    const ArvixOpticDevice aom = AOM().ToAODevice();
    // A reference to the growing list, not a copy. Each query below makes it longer, so the test
    // saves sizes to separate the new samples from the old.
    const auto& samples = mocks.Samples(AoDeviceType::Aom);
    mocks.Aom().amplitude = 2;
    // With the base value at zero the laser is simply 2 * sin(angle), which lets the loop below
    // check each sample against its own angle.
    mocks.Aom().laserValue = 0;
    ASSERT_TRUE(Await(devices.StartMeasureContinuous(AOM(), 1000, 100, false)).IsOk());
    mocks.SetRotations(10);
    // This tick lets the unit see rotation 10 before the turning begins, so the path starts there.
    clock.Tick();
    // Sixty frames of 2 degrees take the heads from 10 to 130 with no query in between.
    for (int frame = 1; frame <= 60; ++frame) {
        mocks.SetRotations(10.0f + 2.0f * static_cast<float>(frame));
        clock.Tick();
    }
    ASSERT_TRUE(Await(devices.GetMeasureContinuousState(AOM())).IsOk());
    ASSERT_GE(samples.size(), 100u);
    EXPECT_NEAR(samples.front().Angle(aom), 10.0, 0.2);
    EXPECT_NEAR(samples.back().Angle(aom), 130.0, 0.2);
    // Counts different whole degrees, so samples crowded at the two ends of the turn would not
    // pass, although they are in order.
    std::set<int> degrees;
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].Angle(aom), samples[i - 1].Angle(aom) - 0.2) << i;
        degrees.insert(static_cast<int>(std::lround(samples[i].Angle(aom))));
        // Each sample's laser reading belongs to its own angle.
        const double laser = samples[i].Center / 1000.0 - 14.0;
        EXPECT_NEAR(laser, 2.0 * std::sin(samples[i].Angle(aom) * std::numbers::pi / 180.0), 0.01) << i;
    }
    EXPECT_GE(degrees.size(), 55u);

    // Held still: the next query's samples are all where the heads are.
    const size_t first = samples.size();
    ASSERT_TRUE(Await(devices.GetMeasureContinuousState(AOM())).IsOk());
    ASSERT_GT(samples.size(), first);
    // Exact equality is possible here because no noise is set and the heads did not move.
    for (size_t i = first; i < samples.size(); ++i) EXPECT_EQ(samples[i], samples.back()) << i;
    EXPECT_NEAR(samples.back().Angle(aom), 130.0, 0.2);

    // After the stop the heads turn on unrecorded: a late query starts where they are.
    ASSERT_TRUE(Await(devices.MeasureContinuousStop(AOM())).IsOk());
    // The jump from 130 to 300 happens with recording stopped. If it were still recorded, the next
    // query would contain angles in between.
    mocks.SetRotations(300);
    clock.Tick();
    const size_t stopped = samples.size();
    ASSERT_TRUE(Await(devices.GetMeasureContinuousState(AOM())).IsOk());
    for (size_t i = stopped; i < samples.size(); ++i) EXPECT_NEAR(samples[i].Angle(aom), 300.0, 0.2) << i;
}

TEST_F(MockDevicesTest, RotationAndLaserControls) {
    // Rotations are kept within one turn: -30 + 360 = 330, and 725 - 720 = 5.
    mocks.SetRotations(-30);
    EXPECT_FLOAT_EQ(mocks.Rotations(), 330.0f);
    EXPECT_FLOAT_EQ(mocks.Aom().rotation, 330.0f);
    EXPECT_FLOAT_EQ(mocks.Aos().rotation, 330.0f);
    mocks.SetRotations(725);
    EXPECT_FLOAT_EQ(mocks.Aos().rotation, 5.0f);

    mocks.Aos().laserValue = 0.5f;
    for (int i = 0; i < 50; ++i) {
        mocks.SetRandomLaserValue(AoDeviceType::Aom, -3, 3);
        EXPECT_GE(mocks.Aom().laserValue, -3.0f);
        EXPECT_LE(mocks.Aom().laserValue, 3.0f);
    }
    EXPECT_FLOAT_EQ(mocks.Aos().laserValue, 0.5f);
    // Equal limits leave one possible value, so the random draw can be checked exactly.
    mocks.SetRandomLaserValue(AoDeviceType::Both, 2, 2);
    EXPECT_FLOAT_EQ(mocks.Aos().laserValue, 2.0f) << "any type but Aom is the AOS unit";
}

TEST(MockDevicesTouch, TheDragAngleGrowsClockwiseFromStraightAbove) {
    struct Case {
        ScreenPoint Pointer;
        float Expected;
    };
    const ScreenPoint pivot{200, 200};
    const std::vector<Case> cases = {
        {{200, 300}, 0}, {{300, 200}, 90}, {{200, 100}, 180}, {{100, 200}, 270}, {{300, 300}, 45},
    };
    for (const auto& c : cases) {
        MockDevices mocks;
        // Passing the angle through SetRotations wraps it into one turn, so the test holds whether
        // TouchAngle gives 270 or -90 for a pointer on the left. Screen y grows upwards: (200,
        // 300) is above the pivot.
        mocks.SetRotations(static_cast<float>(MockDevices::TouchAngle(pivot, c.Pointer)));
        EXPECT_FLOAT_EQ(mocks.Rotations(), c.Expected) << c.Pointer.x << "," << c.Pointer.y;
    }
}

TEST(MockDevicesTouch, APressOnAHeadTurnsBothUnitsAboutThatHeadsPivotUntilReleased) {
    platform::FakeClock clock;
    FakeHeadsScene scene;
    MockDevices mocks;
    // The scene is set before Enable, which searches it for the heads and adds the colliders. The
    // simulation gets a plain pointer; being declared later than the scene, it is destroyed first.
    mocks.SetHeadsScene(&scene);
    mocks.Enable();
    EXPECT_EQ(scene.Finds, 1);
    EXPECT_TRUE(scene.Colliders);

    // A press that hits nothing holds nothing.
    scene.Pressed = true;
    scene.At = {500, 300};
    clock.Tick();
    EXPECT_FLOAT_EQ(mocks.Rotations(), 0.0f);

    // Straight to the right of the AOS pivot.
    scene.Hit = std::string(MockDevices::AOS_HEAD_NAME);
    scene.At = {200, 100};
    clock.Tick();
    EXPECT_FLOAT_EQ(scene.RayLength, 70.0f);
    EXPECT_FLOAT_EQ(mocks.Rotations(), 90.0f);
    EXPECT_FLOAT_EQ(mocks.Aom().rotation, 90.0f) << "both units turn, whichever head is held";

    // Held: the pointer moves below the pivot; a second press changes nothing.
    scene.Pressed = false;
    // Hit keeps its value, but no new press is reported. The turn to 180 comes from the pointer
    // alone, which is now straight below (100, 100).
    scene.At = {100, 0};
    clock.Tick();
    EXPECT_FLOAT_EQ(mocks.Rotations(), 180.0f);
    scene.Pressed = true;
    scene.Hit = std::string("head_M");
    scene.At = {0, 100};
    clock.Tick();
    EXPECT_FLOAT_EQ(mocks.Rotations(), 270.0f) << "still about the AOS pivot";

    // Released: the pointer no longer turns them.
    scene.Pressed = false;
    scene.Released = true;
    // The release is seen in this frame. Afterwards the pointer goes straight above the AOS pivot,
    // which would give 0 if the head were still held.
    clock.Tick();
    scene.Released = false;
    scene.At = {100, 300};
    clock.Tick();
    EXPECT_FLOAT_EQ(mocks.Rotations(), 270.0f);

    // The AOM head's own pivot.
    scene.Pressed = true;
    // Hit still names the AOM head. Straight above its pivot at (500, 100) the angle is 0; about
    // the AOS pivot the same point would give about 63 degrees.
    scene.At = {500, 300};
    clock.Tick();
    EXPECT_FLOAT_EQ(mocks.Rotations(), 0.0f);

    mocks.DisableRotation();
    EXPECT_FALSE(scene.Colliders);
    // The press is still reported and the pointer is to the right of the AOM pivot, so 90 would
    // appear if touch were still followed.
    scene.At = {600, 100};
    clock.Tick();
    EXPECT_FLOAT_EQ(mocks.Rotations(), 0.0f) << "no touch rotation while it is switched off";
    mocks.EnableRotation();
    EXPECT_TRUE(scene.Colliders);
    mocks.Disable();
    EXPECT_FALSE(scene.Colliders);
    EXPECT_FALSE(mocks.IsEnabled());
}
