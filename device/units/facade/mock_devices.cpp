#include "device/units/facade/mock_devices.h"

#include <cmath>
#include <limits>

#include "alignment/math/arvix_optic_algorithms.h"
#include "device/units/device.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

using DeviceLink::CommandStatus;
using DeviceLink::IntermediateMeasureData;
using DeviceLink::MeasureData;
using DeviceLink::ParsedResponse;

namespace {
constexpr double PI = 3.14159265358979323846;
}

MockDevices::MockDevices(MockDevice aom, MockDevice aos, std::optional<uint32_t> seed)
    : _aos(aos),
      _aom(aom),
      _random(seed ? *seed : std::random_device{}()),
      _randContinuous(seed ? *seed + 1 : std::random_device{}()) {}

MockDevices::~MockDevices() {
    if (_frameSubscription) _frameSubscription();
}

MockDevice& MockDevices::Unit(const Models::Device& device) { return device.Type() == AoDeviceType::Aom ? _aom : _aos; }

std::vector<SingleMeasureData>& MockDevices::UnitSamples(const Models::Device& device) {
    return device.Type() == AoDeviceType::Aom ? _mData : _sData;
}

double MockDevices::Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(_random); }

platform::Task<MockDevices::MeasureResult> MockDevices::Measure(Models::Device& device, bool, bool) {
    co_await platform::Delay(REPLY_DELAY_MS);
    MockDevice& unit = Unit(device);
    const double theta = ArvixOpticAlgorithms::NormalizeAngle(unit.rotation);
    const double u1 = Uniform();
    const double u2 = Uniform();

    const double noise = u1 * unit.rndAmplitudeFactor * 2.0 - unit.rndAmplitudeFactor;
    const float amplitude = unit.amplitude + static_cast<float>(noise);
    const double laser = std::sin((theta + unit.phase) * PI / 180.0) * amplitude + unit.laserValue;

    const double jitter = u2 * unit.rndPhaseFactor * 2.0 - unit.rndPhaseFactor;
    const double angle = ArvixOpticAlgorithms::NormalizeAngle(unit.rotation + static_cast<float>(jitter));

    MeasureData reading = MeasureData::FromMock(device.ToAODevice(), laser, angle);
    co_return std::tuple<ParsedResponse<MeasureData>, uint32_t, bool>{
        ParsedResponse<MeasureData>(CommandStatus::MockStatus(), reading), 0u, false};
}

platform::Task<MockDevices::P<double>> MockDevices::GetAngle(Models::Device& device, bool) {
    co_await platform::Delay(REPLY_DELAY_MS);
    MockDevice& unit = Unit(device);
    device.OrthogonalAxesCorrection = unit.orthogonalCorrection;
    device.AxesShift = unit.inclinometerCorrection;
    const double jitter = Uniform() * unit.rndPhaseFactor * 2.0 - unit.rndPhaseFactor;
    const double angle = ArvixOpticAlgorithms::NormalizeAngle(unit.rotation + static_cast<float>(jitter));
    co_return ParsedResponse<double>(CommandStatus::MockStatus(), angle);
}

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

platform::Task<Libraries::AOResult<CommandStatus>> MockDevices::StartMeasureContinuous(Models::Device&, uint32_t, uint16_t,
                                                                                      int16_t, uint8_t) {
    _mData.clear();
    _sData.clear();
    co_return CommandStatus::MockStatus();
}

platform::Task<MockDevices::P<IntermediateMeasureData>> MockDevices::GetMeasureState(Models::Device& device) {
    auto measured = co_await Measure(device);
    const int n = std::uniform_int_distribution<int>(100, 109)(_randContinuous);
    std::tuple<ParsedResponse<MeasureData>, uint32_t, bool> value;
    Libraries::FailurePtr error;
    if (!measured.TryPick(value, error)) co_return error;

    const auto& reply = std::get<0>(value);
    const ArvixOpticDevice descriptor = device.ToAODevice();
    auto& samples = UnitSamples(device);
    IntermediateMeasureData state;
    for (int i = 0; i < n; ++i) {
        state = IntermediateMeasureData::FromMock(descriptor, reply.Data.Center, reply.Data.Angle(descriptor),
                                                  static_cast<int16_t>(samples.size()));
        samples.push_back(state.LastMeasure);
    }
    co_return ParsedResponse<IntermediateMeasureData>(reply.Status, state);
}

platform::Task<MockDevices::P<IntermediateMeasureData>> MockDevices::StopMeasureContinuous(Models::Device& device) {
    co_return co_await GetMeasureState(device);
}

platform::Task<MockDevices::P<FinalMeasureDataPackage>> MockDevices::GetMeasureData(Models::Device& device, uint8_t blockId) {
    const auto& samples = UnitSamples(device);
    const size_t n = samples.size();
    const size_t start = static_cast<size_t>(blockId) * FinalMeasureDataPackage::MAX_DATA_COUNT;
    const size_t count = n < start + FinalMeasureDataPackage::MAX_DATA_COUNT
                             ? n % FinalMeasureDataPackage::MAX_DATA_COUNT
                             : FinalMeasureDataPackage::MAX_DATA_COUNT;
    FinalMeasureDataPackage block;
    block.PackageId = blockId;
    block.DataCount = static_cast<uint8_t>(count);
    if (n >= start) block.Data.assign(samples.begin() + start, samples.begin() + start + count);
    co_return ParsedResponse<FinalMeasureDataPackage>(CommandStatus::MockStatus(), std::move(block));
}

platform::Task<MockDevices::P<uint16_t>> MockDevices::SetDataFilter(Models::Device& device, uint8_t) {
    co_return ParsedResponse<uint16_t>(CommandStatus::MockStatus(), static_cast<uint16_t>(UnitSamples(device).size()));
}

void MockDevices::Enable() {
    FindHeadsAndAddColliders();
    if (_active) return;
    _active = true;
    _frameSubscription = platform::FrameLoop::Current().OnFrame([this] { Update(); });
}

void MockDevices::Disable() {
    if (_frameSubscription) {
        _frameSubscription();
        _frameSubscription = nullptr;
    }
    _active = false;
    if (_heads) _heads->RemoveColliders();
}

void MockDevices::FindHeadsAndAddColliders() {
    if (!_heads || _disableRotation) return;
    _heads->FindHeads();
    _heads->AddColliders();
}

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
        if (_active) _heads->AddColliders();
    } else {
        _heads->RemoveColliders();
    }
}

int MockDevices::TouchAngle(ScreenPoint pivot, ScreenPoint pointer) {
    const float degrees = std::atan2(pivot.y - pointer.y, pivot.x - pointer.x) * -57.29578f;
    return static_cast<int>(degrees) - 90;
}

void MockDevices::Update() {
    if (_disableRotation) return;
    if (_rotations != _previousRotations) {
        _aom.rotation = _rotations;
        _aos.rotation = _rotations;
        _previousRotations = _rotations;
    }
    _aom.distance = _distance;
    _aos.distance = _distance;
    TouchRotation();
}

void MockDevices::TouchRotation() {
    if (!_heads || !_heads->HasPointer()) return;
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
        SetRotations(static_cast<float>(TouchAngle(_heads->PivotScreenPosition(_currentPivot), _heads->PointerPosition())));
    }
    if (_heads->WasReleasedThisFrame()) _currentDevice = nullptr;
}

}  // namespace DeviceUnits
