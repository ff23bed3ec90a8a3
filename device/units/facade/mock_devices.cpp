/*
 * Stands in for the two units by answering their operations from two parameter sets, picked by the
 * device's type. Measuring queries turn a rotation into a laser value and an angle through
 * Reading, with noise drawn from _random. Update, run by the frame loop after Enable, carries the
 * shared rotation and the pointer drag into both sets and lets Follow extend the trail of a
 * running recording. A continuous measurement goes StartMeasureContinuous, GetMeasureState,
 * StopMeasureContinuous, then GetMeasureData block by block; GetMeasureState uses up the trail and
 * appends the samples that the blocks are cut from.
 */
#include "device/units/facade/mock_devices.h"

#include <cmath>
#include <limits>

#include "device/units/device.h"
#include "device/vocab/unit_angle.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

using DeviceLink::CommandStatus;
using DeviceLink::IntermediateMeasureData;
using DeviceLink::MeasureData;
using DeviceLink::ParsedResponse;

namespace {
constexpr double PI = 3.14159265358979323846;
}

// A seed of 7 gives the generators 7 and 8. The sample count has a generator of its own, so
// drawing it does not move the noise stream on.
MockDevices::MockDevices(MockDevice aom, MockDevice aos, std::optional<uint32_t> seed)
    : _aos(aos),
      _aom(aom),
      _random(seed ? *seed : std::random_device{}()),
      _randContinuous(seed ? *seed + 1 : std::random_device{}()) {}

// The frame callback captures this, so it must be unsubscribed before the members go.
MockDevices::~MockDevices() {
    if (_frameSubscription) _frameSubscription();
}

MockDevice& MockDevices::Unit(const Models::Device& device) { return device.Type() == AoDeviceType::Aom ? _aom : _aos; }

std::vector<SingleMeasureData>& MockDevices::UnitSamples(const Models::Device& device) {
    return device.Type() == AoDeviceType::Aom ? _mData : _sData;
}

MockDevices::Recording& MockDevices::UnitRecording(const Models::Device& device) {
    return device.Type() == AoDeviceType::Aom ? _mRecording : _sRecording;
}

double MockDevices::Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(_random); }

MockDevices::Noise MockDevices::DrawNoise() {
    Noise noise;
    noise.Amplitude = Uniform();
    noise.Angle = Uniform();
    return noise;
}

MeasureData MockDevices::Reading(const ArvixOpticDevice& descriptor, const MockDevice& unit, float rotation,
                                 const Noise& noise) {
    const double theta = ArvixOpticAlgorithms::NormalizeAngle(rotation);
    // Stretches a draw of 0 to 1 to plus or minus the factor: 0.75 with a factor of 0.2 gives 0.75
    // * 0.2 * 2 - 0.2 = 0.1 mm.
    const double amplitudeNoise = noise.Amplitude * unit.rndAmplitudeFactor * 2.0 - unit.rndAmplitudeFactor;
    const float amplitude = unit.amplitude + static_cast<float>(amplitudeNoise);
    // With theta 90, phase 0, amplitude 2 and laserValue 1.25 the result is 3.25. The jitter is
    // left out of theta, so it disturbs the reported angle but not the laser value.
    const double laser = std::sin((theta + unit.phase) * PI / 180.0) * amplitude + unit.laserValue;

    const double jitter = noise.Angle * unit.rndPhaseFactor * 2.0 - unit.rndPhaseFactor;
    const double angle = ArvixOpticAlgorithms::NormalizeAngle(rotation + static_cast<float>(jitter));
    return MeasureData::FromMock(descriptor, laser, angle);
}

platform::Task<MockDevices::MeasureResult> MockDevices::Measure(Models::Device& device, bool, bool) {
    co_await platform::Delay(REPLY_DELAY_MS);
    MockDevice& unit = Unit(device);
    const Noise noise = DrawNoise();
    MeasureData reading = Reading(device.ToAODevice(), unit, unit.rotation, noise);
    co_return std::tuple<ParsedResponse<MeasureData>, uint32_t, bool>{
        ParsedResponse<MeasureData>(CommandStatus::MockStatus(), reading), 0u, false};
}

// Besides answering, this writes the unit's corrections into the device. It takes one draw where
// DrawNoise takes two, so under a fixed seed the order of calls decides which noise a reading
// gets.
platform::Task<MockDevices::P<double>> MockDevices::GetAngle(Models::Device& device, bool) {
    co_await platform::Delay(REPLY_DELAY_MS);
    MockDevice& unit = Unit(device);
    device.OrthogonalAxesCorrection = unit.orthogonalCorrection;
    device.AxesShift = unit.inclinometerCorrection;
    const double jitter = Uniform() * unit.rndPhaseFactor * 2.0 - unit.rndPhaseFactor;
    const double angle = ArvixOpticAlgorithms::NormalizeAngle(unit.rotation + static_cast<float>(jitter));
    co_return ParsedResponse<double>(CommandStatus::MockStatus(), angle);
}

// Built on GetAngle, so it shares that method's delay, jitter and writes to the device. The third
// component is fixed at 0.
platform::Task<MockDevices::P<std::tuple<int16_t, int16_t, int16_t>>> MockDevices::GetXYZ(Models::Device& device, bool) {
    auto angle = co_await GetAngle(device);
    ParsedResponse<double> reply;
    Libraries::FailurePtr error;
    if (!angle.TryPick(reply, error)) co_return error;
    const auto [x, y] = ArvixOpticAlgorithms::ConvertDegreesToCosSin(device.ToAODevice(), reply.Data);
    co_return ParsedResponse<std::tuple<int16_t, int16_t, int16_t>>(CommandStatus::MockStatus(),
                                                                    {x, y, static_cast<int16_t>(0)});
}

platform::Task<MockDevices::P<float>> MockDevices::GetBattery(Models::Device& device) {
    co_await platform::Delay(REPLY_DELAY_MS);
    co_return ParsedResponse<float>(CommandStatus::MockStatus(), Unit(device).battery);
}

DeviceLink::BluetoothConnectionQulaity MockDevices::GetConnectionQuality(Models::Device& device) {
    return Unit(device).connectionQaulity;
}

platform::Task<ParsedResponse<double>> MockDevices::GetDistance(Models::Device& device) {
    co_return ParsedResponse<double>(CommandStatus::MockStatus(), Unit(device).distance);
}

// Resets both units whichever device is passed: a start for one also drops the samples and trail
// of the other. The measurement settings have no effect on the simulation.
platform::Task<Libraries::AOResult<CommandStatus>> MockDevices::StartMeasureContinuous(Models::Device&, uint32_t, uint16_t,
                                                                                      int16_t, uint8_t) {
    _mData.clear();
    _sData.clear();
    for (Recording* recording : {&_mRecording, &_sRecording}) {
        recording->Active = true;
        recording->Trail.clear();
        recording->Trail.reserve(TRAIL_RESERVE);
    }
    co_return CommandStatus::MockStatus();
}

platform::Task<MockDevices::P<IntermediateMeasureData>> MockDevices::GetMeasureState(Models::Device& device) {
    co_await platform::Delay(REPLY_DELAY_MS);
    MockDevice& unit = Unit(device);
    const Noise noise = DrawNoise();
    const int n = std::uniform_int_distribution<int>(100, 109)(_randContinuous);
    const ArvixOpticDevice descriptor = device.ToAODevice();
    auto& samples = UnitSamples(device);
    auto& trail = UnitRecording(device).Trail;
    // A unit records all the time, not only when asked: the readings since the last query are
    // spread over the rotations the heads went through, the last one where they are now.
    const size_t path = trail.size() + 1;
    IntermediateMeasureData state;
    for (int i = 0; i < n; ++i) {
        // Maps sample i to a place on the path. With 3 trail entries (path 4) and n = 100, samples
        // 0 to 24 take entry 0, sample 25 takes entry 1, and samples 75 to 99 get index 3, one
        // past the trail, which stands for the current rotation. An empty trail puts all samples
        // there; one longer than n is thinned.
        const size_t at = (static_cast<size_t>(i + 1) * path - 1) / static_cast<size_t>(n);
        const float rotation = at < trail.size() ? trail[at] : unit.rotation;
        const MeasureData reading = Reading(descriptor, unit, rotation, noise);
        state = IntermediateMeasureData::FromMock(descriptor, reading.Center, reading.Angle(descriptor),
                                                  static_cast<int16_t>(samples.size()));
        samples.push_back(state.LastMeasure);
    }
    trail.clear();
    co_return ParsedResponse<IntermediateMeasureData>(CommandStatus::MockStatus(), state);
}

// The last query runs while the recording is still active, so the path since the previous query
// ends up in the samples. They stay in place for GetMeasureData.
platform::Task<MockDevices::P<IntermediateMeasureData>> MockDevices::StopMeasureContinuous(Models::Device& device) {
    auto state = co_await GetMeasureState(device);
    UnitRecording(device).Active = false;
    co_return state;
}

platform::Task<MockDevices::P<FinalMeasureDataPackage>> MockDevices::GetMeasureData(Models::Device& device, uint8_t blockId) {
    const auto& samples = UnitSamples(device);
    const size_t n = samples.size();
    const size_t start = static_cast<size_t>(blockId) * FinalMeasureDataPackage::MAX_DATA_COUNT;
    // The last block takes the remainder. If blocks held 10 and there were 25 samples, block 1
    // would give 10 and block 2 (start 20) 5; with exactly 20 samples block 2 would give 0.
    const size_t count = n < start + FinalMeasureDataPackage::MAX_DATA_COUNT
                             ? n % FinalMeasureDataPackage::MAX_DATA_COUNT
                             : FinalMeasureDataPackage::MAX_DATA_COUNT;
    FinalMeasureDataPackage block;
    block.PackageId = blockId;
    block.DataCount = static_cast<uint8_t>(count);
    // Past the end of the samples the iterators would be out of range, so Data then stays empty.
    if (n >= start) block.Data.assign(samples.begin() + start, samples.begin() + start + count);
    co_return ParsedResponse<FinalMeasureDataPackage>(CommandStatus::MockStatus(), std::move(block));
}

// The level is ignored and the samples stay as they are; the reply is their current number.
platform::Task<MockDevices::P<uint16_t>> MockDevices::SetDataFilter(Models::Device& device, uint8_t) {
    co_return ParsedResponse<uint16_t>(CommandStatus::MockStatus(), static_cast<uint16_t>(UnitSamples(device).size()));
}

// Heads are looked up on every call, even when already enabled, so a scene set later gets its
// colliders; the frame subscription is made once.
void MockDevices::Enable() {
    FindHeadsAndAddColliders();
    if (_active) return;
    _active = true;
    // Frames are needed only while a head is dragged or a recording follows the turn; a press on
    // a head comes as input, which wakes the loop itself.
    _frameSubscription = platform::FrameLoop::Current().OnFrame(
        [this] { Update(); }, [this] { return _currentDevice != nullptr || _mRecording.Active || _sRecording.Active; });
}

// Ends the recordings but keeps samples, trails and rotation, so recorded data can still be read.
void MockDevices::Disable() {
    if (_frameSubscription) {
        _frameSubscription();
        _frameSubscription = nullptr;
    }
    _active = false;
    _mRecording.Active = false;
    _sRecording.Active = false;
    if (_heads) _heads->RemoveColliders();
}

void MockDevices::FindHeadsAndAddColliders() {
    if (!_heads || _disableRotation) return;
    _heads->FindHeads();
    _heads->AddColliders();
}

// Writes the units directly instead of waiting for the next Update, and works with rotation
// disabled too.
void MockDevices::SetRotations(float rotation) {
    const auto normalized = static_cast<float>(ArvixOpticAlgorithms::NormalizeAngle(rotation));
    _rotations = normalized;
    _aom.rotation = normalized;
    _aos.rotation = normalized;
}

void MockDevices::SetRandomLaserValue(AoDeviceType device, float min, float max) {
    MockDevice& unit = device == AoDeviceType::Aom ? _aom : _aos;
    // Closed at both ends.
    unit.laserValue = std::uniform_real_distribution<float>(min, std::nextafter(max, std::numeric_limits<float>::max()))(_random);
}

void MockDevices::SetRotationEnabled(bool enabled) {
    _disableRotation = !enabled;
    if (!_heads) return;
    if (enabled) {
        _heads->FindHeads();
        // While the simulation is off the colliders wait for Enable, which adds them if rotation
        // is still allowed.
        if (_active) _heads->AddColliders();
    } else {
        _heads->RemoveColliders();
    }
}

int MockDevices::TouchAngle(ScreenPoint pivot, ScreenPoint pointer) {
    // The factor turns radians to degrees and flips the sense to clockwise. A pointer straight
    // above gives atan2(-d, 0) = -90 degrees, flipped to 90, less 90 = 0; one to the right gives
    // -180 - 90 = -270, the same direction as 90. SetRotations normalizes the result.
    const float degrees = std::atan2(pivot.y - pointer.y, pivot.x - pointer.x) * -57.29578f;
    return static_cast<int>(degrees) - 90;
}

void MockDevices::Update() {
    if (!_disableRotation) {
        // Copies on a change only, so a rotation written straight into one unit's parameters lasts
        // until the shared rotation next changes.
        if (_rotations != _previousRotations) {
            _aom.rotation = _rotations;
            _aos.rotation = _rotations;
            _previousRotations = _rotations;
        }
        _aom.distance = _distance;
        _aos.distance = _distance;
        TouchRotation();
    }
    // Comes after the drag, so the trail gets this frame's rotation. It also runs with rotation
    // disabled.
    Follow(_mRecording, _aom.rotation);
    Follow(_sRecording, _aos.rotation);
}

void MockDevices::Follow(Recording& recording, float rotation) {
    if (!recording.Active) return;
    // Nobody asked for a long time: every second rotation goes, the whole path stays.
    if (recording.Trail.size() >= MAX_TRAIL) {
        auto& trail = recording.Trail;
        // Reads run ahead of writes, so halving works in place: a b c d e becomes a c e, and the
        // new size is (5 + 1) / 2 = 3.
        for (size_t i = 1; 2 * i < trail.size(); ++i) trail[i] = trail[2 * i];
        trail.resize((trail.size() + 1) / 2);
    }
    recording.Trail.push_back(rotation);
}

void MockDevices::TouchRotation() {
    if (!_heads || !_heads->HasPointer()) return;
    // A press counts only while no head is held. The drag then goes on even when the pointer
    // leaves the head.
    if (_heads->WasPressedThisFrame() && _currentDevice == nullptr) {
        if (auto hit = _heads->CastHeadRay(_heads->PointerPosition(), TOUCH_RAY_LENGTH)) {
            if (*hit == AOS_HEAD_NAME) {
                _currentDevice = &_aos;
                _currentPivot = AoDeviceType::Aos;
            } else {
                _currentDevice = &_aom;
                _currentPivot = AoDeviceType::Aom;
            }
        }
    }
    if (_currentDevice != nullptr) {
        // The held head supplies just the pivot; both units turn.
        SetRotations(static_cast<float>(TouchAngle(_heads->PivotScreenPosition(_currentPivot), _heads->PointerPosition())));
    }
    // Checked last, so the pointer position in the frame of release still sets the rotation.
    if (_heads->WasReleasedThisFrame()) _currentDevice = nullptr;
}

}  // namespace DeviceUnits
