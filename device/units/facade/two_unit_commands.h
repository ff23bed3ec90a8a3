#pragma once
// The simple two-unit command objects: each applies one facade operation to the AOM and the AOS
// unit at the same time and joins the two answers. The facade has already written every answer
// into the unit model, so most of them keep nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "device/link/device_commands.h"
#include "device/link/lcd_config.h"
#include "device/link/measure_data.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/repeatable_command.h"

namespace DeviceUnits {

class DevicesService::GetAngleCommand : public RepeatableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<double>>(Models::Device&, bool)>;
    explicit GetAngleCommand(int frequency) : RepeatableCommand(frequency) {}
    platform::Task<void> Execute() override;
};

class DevicesService::MeasureCommand : public RepeatableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<MeasureValue>>(
        Models::Device&, DeviceLink::MeasureSettings, uint32_t, bool, bool, bool)>;
    MeasureCommand(int frequency, bool strict) : RepeatableCommand(frequency), _strict(strict) {}
    platform::Task<void> Execute() override;

    // (AOM, AOS): the time each unit measures with next.
    std::pair<uint32_t, uint32_t> accumulationTime{1, 1};

private:
    bool _strict;
};

class DevicesService::GetBatteryChargeCommand : public RepeatableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<float>>(Models::Device&)>;
    explicit GetBatteryChargeCommand(int frequency) : RepeatableCommand(frequency) {}
    platform::Task<void> Execute() override;
    // Whether each unit (AOM, AOS) answered the last execution.
    std::pair<bool, bool> Answered{false, false};
};

class DevicesService::GetUnitCorrectionsCommand : public RepeatableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<std::pair<float, float>>>(Models::Device&)>;
    explicit GetUnitCorrectionsCommand(int frequency) : RepeatableCommand(frequency) {}
    platform::Task<void> Execute() override;
    // Whether each unit (AOM, AOS) answered the last execution.
    std::pair<bool, bool> Answered{false, false};
};

class DevicesService::SetAdcScaleCommand : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<bool>>(Models::Device&, uint16_t)>;
    explicit SetAdcScaleCommand(uint16_t adc) : _adcScale(adc) {}
    platform::Task<void> Execute() override;

private:
    uint16_t _adcScale;
};

class DevicesService::SetAngleFilter : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<DeviceLink::CommandStatus>>(
        Models::Device&, DeviceLink::AngleFilterLevelInner)>;
    explicit SetAngleFilter(DeviceLink::AngleFilterLevelInner filter) : _filter(filter) {}
    platform::Task<void> Execute() override;

private:
    DeviceLink::AngleFilterLevelInner _filter;
};

class DevicesService::SetLCDConfigCommand : public DeviceLink::IExecutableCommand {
public:
    explicit SetLCDConfigCommand(DeviceLink::LCDConfig config) : _config(std::move(config)) {}
    void SetConfig(DeviceLink::LCDConfig config) { _config = std::move(config); }
    platform::Task<void> Execute() override;

private:
    DeviceLink::LCDConfig _config;
};

class DevicesService::GetUnitsInfoCommand : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<std::pair<std::string, std::string>>>(Models::Device&)>;
    platform::Task<void> Execute() override;
    // Whether each unit (AOM, AOS) answered the last execution.
    std::pair<bool, bool> Answered{false, false};
};

class DevicesService::SwitchLaserCommand : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<bool>>(Models::Device&, bool)>;
    explicit SwitchLaserCommand(bool on) : _on(on) {}
    platform::Task<void> Execute() override;
    // Whether each unit (AOM, AOS) answered the last execution.
    std::pair<bool, bool> Answered{false, false};

private:
    bool _on;
};

class DevicesService::TurnOffUnitsCommand : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<bool>>(Models::Device&)>;
    platform::Task<void> Execute() override;
};

class DevicesService::SwitchLEDCommand : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<bool>>(Models::Device&, DeviceLink::UnitLED)>;
    explicit SwitchLEDCommand(AoDeviceType device) : _type(device) {}
    platform::Task<void> Execute() override;
    void ClearCommandData() {
        GreenLED = false;
        RedLED = false;
    }

    DeviceLink::UnitLED CurrentLED = DeviceLink::UnitLED::Red;
    bool GreenLED = false;
    bool RedLED = false;

private:
    AoDeviceType _type;
};

// A command with a call period of its own; nothing schedules by it.
template <class C>
class DevicesService::CommandCallInterface {
public:
    CommandCallInterface(C command, int callFrequenceMs)
        : Command(std::move(command)), _nextCallTime(callFrequenceMs), _callFrequenceMs(callFrequenceMs) {}

    int NextCallTime() const { return _nextCallTime; }
    int CallFrequenceMs() const { return _callFrequenceMs; }
    // Keeps the next time's distance from the end of the current period.
    void SetCallFrequenceMs(int value) {
        _nextCallTime = value + _nextCallTime - _callFrequenceMs;
        _callFrequenceMs = value;
    }
    void RecalulateNextCallTime() { _nextCallTime += _callFrequenceMs; }

    C Command;

private:
    int _nextCallTime;
    int _callFrequenceMs;
};

}  // namespace DeviceUnits
