#pragma once
// The two simulated units of demo mode and of the time the units are off the link. Both share one
// rotation; each reading is built from its unit's parameters with random noise, and has the same
// record type as a real reply. The unit facade binds the replies exactly as real ones.
#include <cstdint>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ao_result.h"
#include "device/link/bluetooth_connection_qulaity.h"
#include "device/link/command_status.h"
#include "device/link/intermediate_measure_data.h"
#include "device/link/measure_data.h"
#include "device/link/parsed_response.h"
#include "device/units/facade/i_mock_heads_scene.h"
#include "device/units/facade/mock_device.h"
#include "device/vocab/final_measure_data_package.h"
#include "device/vocab/single_measure_data.h"
#include "platform/core/frame_loop.h"
#include "platform/core/task.h"

namespace Models {
class Device;
}

namespace DeviceUnits {

class MockDevices {
public:
    template <class T>
    using P = Libraries::AOResult<DeviceLink::ParsedResponse<T>>;
    using MeasureResult = Libraries::AOResult<std::tuple<DeviceLink::ParsedResponse<DeviceLink::MeasureData>, uint32_t, bool>>;

    static constexpr int REPLY_DELAY_MS = 10;
    static constexpr float TOUCH_RAY_LENGTH = 70.0f;
    // The AOS head's model object; any other hit object is the AOM head.
    static constexpr const char* AOS_HEAD_NAME = "head_S";

    // The scene's parameter sets; seed fixes the noise (tests).
    MockDevices(MockDevice aom = {}, MockDevice aos = {}, std::optional<uint32_t> seed = {});
    ~MockDevices();
    MockDevices(const MockDevices&) = delete;
    MockDevices& operator=(const MockDevices&) = delete;

    // Unit operations: the unit is chosen by the device's type (Aom, else Aos).
    platform::Task<MeasureResult> Measure(Models::Device& device, bool = false, bool = false);
    platform::Task<P<double>> GetAngle(Models::Device& device, bool = false);
    platform::Task<P<std::tuple<int16_t, int16_t, int16_t>>> GetXYZ(Models::Device& device, bool = false);
    platform::Task<P<float>> GetBattery(Models::Device& device);
    DeviceLink::BluetoothConnectionQulaity GetConnectionQuality(Models::Device& device);
    platform::Task<DeviceLink::ParsedResponse<double>> GetDistance(Models::Device& device);
    platform::Task<Libraries::AOResult<DeviceLink::CommandStatus>> StartMeasureContinuous(
        Models::Device& device, uint32_t accumulationTime, uint16_t timeout, int16_t pointsCount, uint8_t minStep);
    platform::Task<P<DeviceLink::IntermediateMeasureData>> GetMeasureState(Models::Device& device);
    platform::Task<P<DeviceLink::IntermediateMeasureData>> StopMeasureContinuous(Models::Device& device);
    platform::Task<P<FinalMeasureDataPackage>> GetMeasureData(Models::Device& device, uint8_t blockId);
    platform::Task<P<uint16_t>> SetDataFilter(Models::Device& device, uint8_t filterLevel);

    // Control.
    void Enable();
    void Disable();
    bool IsEnabled() const { return _active; }
    std::pair<MockDevice*, MockDevice*> InitializeBaseMockData() { return {&_aom, &_aos}; }
    void SetRotations(float rotation);
    void SetRandomLaserValue(AoDeviceType device, float min, float max);
    void EnableRotation() { SetRotationEnabled(true); }
    void DisableRotation() { SetRotationEnabled(false); }
    void SetRotationEnabled(bool enabled);
    bool IsRotationEnabled() const { return !_disableRotation; }

    // The scene gives these.
    void SetHeadsScene(IMockHeadsScene* scene) { _heads = scene; }
    void SetDistance(float distance) { _distance = distance; }
    float Rotations() const { return _rotations; }
    MockDevice& Aom() { return _aom; }
    MockDevice& Aos() { return _aos; }
    const std::vector<SingleMeasureData>& Samples(AoDeviceType device) const {
        return device == AoDeviceType::Aom ? _mData : _sData;
    }

    // The rotation a drag asks for, from the held head's pivot and the pointer (screen pixels,
    // y upward): clockwise on the screen, 0 straight above the pivot.
    static int TouchAngle(ScreenPoint pivot, ScreenPoint pointer);

    // One frame of the simulation (run by the frame loop while enabled).
    void Update();

private:
    // One draw per reading: the same noise for every sample a query hands over.
    struct Noise {
        double Amplitude = 0.0;
        double Angle = 0.0;
    };
    // The rotations the heads went through, frame by frame, since the unit was last asked.
    struct Recording {
        bool Active = false;
        std::vector<float> Trail;
    };
    static constexpr size_t TRAIL_RESERVE = 256;
    static constexpr size_t MAX_TRAIL = 1u << 15;

    MockDevice& Unit(const Models::Device& device);
    std::vector<SingleMeasureData>& UnitSamples(const Models::Device& device);
    Recording& UnitRecording(const Models::Device& device);
    double Uniform();
    Noise DrawNoise();
    static DeviceLink::MeasureData Reading(const ArvixOpticDevice& descriptor, const MockDevice& unit, float rotation,
                                           const Noise& noise);
    static void Follow(Recording& recording, float rotation);
    void FindHeadsAndAddColliders();
    void TouchRotation();

    float _rotations = 0.0f;
    float _distance = 100.0f;
    bool _disableRotation = false;
    float _previousRotations = 0.0f;
    MockDevice _aos;
    MockDevice _aom;
    IMockHeadsScene* _heads = nullptr;
    MockDevice* _currentDevice = nullptr;
    AoDeviceType _currentPivot = AoDeviceType::Aom;
    std::mt19937 _random;
    std::mt19937 _randContinuous;
    std::vector<SingleMeasureData> _mData;
    std::vector<SingleMeasureData> _sData;
    Recording _mRecording;
    Recording _sRecording;
    bool _active = false;
    platform::FrameLoop::Unsubscribe _frameSubscription;
};

}  // namespace DeviceUnits
