#pragma once
// The one entry through which every unit command passes. Each operation refuses what the unit's
// firmware lacks, answers from the simulated units in simulated mode and from the unit itself
// otherwise, writes the reply into that unit's model, and hands back the unit's type with the
// value, or a failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/ao_result.h"
#include "core/failure.h"
#include "device/link/command_status.h"
#include "device/link/device_commands.h"
#include "device/link/gyroscope_data.h"
#include "device/link/intermediate_measure_data.h"
#include "device/link/lcd_config.h"
#include "device/link/measure_data.h"
#include "device/link/parsed_response.h"
#include "device/units/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/unit_return.h"
#include "device/vocab/ao_device_type.h"
#include "device/vocab/final_measure_data_package.h"
#include "platform/core/cancellation.h"
#include "platform/core/task.h"

namespace DeviceUnits {

class MockDevices;

// The measurement in progress, as far as the facade writes into it: the points count of the
// continuous method. The measurement model provides it.
class IContinuousMeasurementInfo {
public:
    virtual ~IContinuousMeasurementInfo() = default;
    virtual int16_t EstimatedPointsCount() const = 0;
    // Raises the method's information-changed event.
    virtual void SetEstimatedPointsCount(int16_t count) = 0;
};

// The unit operations on top of the owner of the two unit models; the app creates this one, and
// the owner's Instance is then this facade.
class Devices : public ::Devices {
public:
    template <class T>
    using Result = UnitResult<T>;
    using MeasureValue = ::DeviceUnits::MeasureValue;
    // Whether a unit stands where the current measurement step wants it.
    using RotationValidity = std::function<bool(AoDeviceType)>;

    static constexpr int MEASURE_CONTINUOUS_STATE_DELAY_MS = 1000;
    // The angle difference above which a reading is taken as a turn, not as vibration.
    static constexpr double FILTER_RESET_ANGLE_DIFFERENCE = 30.0;
    static constexpr double FILTER_RESET_ZERO_ZONE = 5.0;

    Devices();
    ~Devices() override;

    // The initialised facade, or null.
    static Devices* Instance() { return dynamic_cast<Devices*>(::Devices::Instance()); }
    // The one unit in use when only one unit was connected; null when both are in use.
    Models::Device* CurrentDevice = nullptr;
    platform::CancellationTokenSource CancelConnectionSource;
    void RenewCancellationSource() { CancelConnectionSource = platform::CancellationTokenSource(); }

    // The ADC scale word the start-up sequence may write.
    static constexpr uint16_t STARTUP_ADC_SCALE = 52000;
    // Connects the chosen units (either address may be absent), probes their link and runs the
    // start-up sequence: true when all of that succeeded. Without Bluetooth the simulated units
    // take over and the answer is false.
    platform::Task<bool> ConnectToExistingDevices(std::optional<std::string> aosAddress,
                                                  std::optional<std::string> aomAddress, bool useBluetooth);
    // Corrections, firmware and identifier, lasers on (direct form only), battery and link
    // quality of both units; never fails as a whole.
    platform::Task<void> RunStartupCommands(bool useExecutionLoop, bool setAdc);
    // The direct start-up sequence after a connection: false at the first step that a unit of
    // the connection did not answer itself.
    platform::Task<bool> RunConnectedStartup();

    bool IsManual() const { return _isManual; }
    ::DeviceUnits::MockDevices* MockDevices() const { return _mockDevices; }
    void SetMock(::DeviceUnits::MockDevices* mockDevices) { _mockDevices = mockDevices; }
    int MeasureContinuousStateDelay() const { return MEASURE_CONTINUOUS_STATE_DELAY_MS; }
    // One LED command per unit (AOM, AOS), made with the facade.
    const std::pair<std::shared_ptr<DevicesService::SwitchLEDCommand>, std::shared_ptr<DevicesService::SwitchLEDCommand>>&
    SwitchLEDs() const {
        return _switchLEDs;
    }

    // What the scene gives: the side bar's way home, the rotation validator, the continuous
    // method, the application's version text.
    void SetGoToHomeScreen(std::function<void()> goHome) { _goToHomeScreen = std::move(goHome); }
    const std::function<void()>& GoToHomeScreen() const { return _goToHomeScreen; }
    // Without a validator every rotation counts as valid.
    void SetRotationValidity(RotationValidity validity) { _rotationValidity = std::move(validity); }
    void SetContinuousMeasurementInfo(IContinuousMeasurementInfo* info) { _continuousInfo = info; }
    void SetApplicationVersion(std::string version) { _applicationVersion = std::move(version); }
    const std::string& ApplicationVersion() const { return _applicationVersion; }

    // The shared refusals: every refused call hands back the same object.
    const Libraries::FailurePtr& ProFeatureError() const { return _proFeatureError; }
    const Libraries::FailurePtr& NewFeatureError() const { return _newFeatureError; }

    void StartManualMode();
    void StopManualMode();

    // Unit operations.
    platform::Task<Result<MeasureValue>> Measure(Models::Device& device, DeviceLink::MeasureSettings settings,
                                                 uint32_t accumulationTime, bool recalculateAccTime, bool strict,
                                                 bool useStandradAngleFilter);
    platform::Task<Result<double>> GetDeviceAngle(Models::Device& device, bool isCorrected);
    platform::Task<Result<float>> GetBatteryCharge(Models::Device& device);
    platform::Task<Result<bool>> SetAdcScale(Models::Device& device, uint16_t adc);
    platform::Task<Result<std::pair<float, float>>> GetUnitCorrections(Models::Device& device);
    platform::Task<Result<DeviceLink::CommandStatus>> SetAngleFilter(Models::Device& device,
                                                                     DeviceLink::AngleFilterLevelInner filter);
    platform::Task<Result<DeviceLink::CommandStatus>> LDMPowerSwitch(Models::Device& device, bool turnOn);
    platform::Task<Result<double>> GetDistance(Models::Device& device, bool setFieldsValues, bool TurnOnLDM);
    platform::Task<Result<std::pair<std::string, std::string>>> GetUnitsInfo(Models::Device& device);
    platform::Task<Result<bool>> SwitchLED(Models::Device& device, DeviceLink::UnitLED led);
    platform::Task<Result<bool>> SetLaserState(Models::Device& device, bool on);
    platform::Task<Result<bool>> TurnOff(Models::Device& device);
    platform::Task<Result<bool>> StartMeasureContinuous(Models::Device& device, uint32_t accumulationTime,
                                                        int16_t pointsCount, bool useLDM);
    platform::Task<Result<DeviceLink::IntermediateMeasureData>> GetMeasureContinuousState(Models::Device& device);
    platform::Task<Result<DeviceLink::IntermediateMeasureData>> MeasureContinuousStop(Models::Device& device);
    platform::Task<Result<FinalMeasureDataPackage>> GetMeasureContinuousData(Models::Device& device, uint8_t blockId,
                                                                            int32_t blockDataCount);
    platform::Task<Result<uint16_t>> SetDataFilter(Models::Device& device, uint8_t filterLevel);
    platform::Task<Result<DeviceLink::CommandStatus>> GyroscopeStart(Models::Device& device);
    platform::Task<Result<DeviceLink::CommandStatus>> GyroscopeStop(Models::Device& device);
    platform::Task<Result<DeviceLink::GyroscopeData>> GetGyroscopeData(Models::Device& device);
    platform::Task<Result<DeviceLink::CommandStatus>> SetLCDConfig(Models::Device& device, DeviceLink::LCDConfig config);

    // The filter level a reading of this unit gets: the settings' level, or 0 while the unit's
    // rotation is not valid or while it is being turned (a jump of more than 30 degrees).
    uint32_t VibrationFilterLevelFor(const Models::Device& device, int16_t cos, int16_t sin) const;

private:
    bool Simulated() const { return _isManual && _mockDevices != nullptr; }
    void BindMeasurement(Models::Device& device, const DeviceLink::CommandStatus& status, int16_t& cos, int16_t& sin,
                         int16_t center, bool useStandradAngleFilter);
    void BindContinuous(Models::Device& device, const DeviceLink::ParsedResponse<DeviceLink::IntermediateMeasureData>& reply,
                        bool stopped);
    void BindGyroscope(Models::Device& device, const DeviceLink::GyroscopeData& data, DeviceLink::GyroscopeData& returned);

    ::DeviceUnits::MockDevices* _mockDevices = nullptr;
    bool _isManual = false;
    std::function<void()> _goToHomeScreen;
    RotationValidity _rotationValidity;
    IContinuousMeasurementInfo* _continuousInfo = nullptr;
    std::string _applicationVersion;
    Libraries::FailurePtr _proFeatureError;
    Libraries::FailurePtr _newFeatureError;
    std::pair<std::shared_ptr<DevicesService::SwitchLEDCommand>, std::shared_ptr<DevicesService::SwitchLEDCommand>> _switchLEDs;
    uint8_t _odrGyro = 1;
    uint8_t _filterGyro = 0;
    uint8_t _diapGyro = 0;
};

}  // namespace DeviceUnits
