#pragma once
// The observable state of one measuring unit: what the app knows of it, its last readings, the
// corrections and filter its readings pass through, and its gyroscope integration. Readers track
// the getters; a write of an equal value notifies no one.
//
// Also the value rules by which replies become model values, so that every writer and reader
// agrees on what each value means.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alignment/math/angle_vibration_filter_sin_cos.h"
#include "core/storage/fields.h"
#include "device/link/bluetooth_connection_qulaity.h"
#include "device/link/command_status.h"
#include "device/link/i_unit_device.h"
#include "device/units/measurement_quality.h"
#include "device/vocab/ao_device_type.h"
#include "device/vocab/arvix_optic_device.h"
#include "platform/core/reactive.h"

namespace Models {

class Device : public DeviceLink::IUnitDevice {
public:
    static constexpr int32_t GYROSCOPE_BUFFER_CAPACITY = 6;

    // lifetime: the owner's (the unit facade's); absent for a stand-alone placeholder.
    Device(platform::Lifetime* lifetime, AoDeviceType type);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    platform::Lifetime* Lifetime() const { return _lifetime; }

    AoDeviceType Type() const override { return _type; }
    void SetType(AoDeviceType type) { _type = type; }

    // Bluetooth address; absent when the connection flow was given none.
    std::optional<std::string> Address() const override { return _address.Get(); }
    void SetAddress(std::optional<std::string> address) { _address.Set(std::move(address)); }
    // Three decimal numbers joined by dots.
    const std::string& Firmware() const { return _firmware.Get(); }
    void SetFirmware(std::string firmware) { _firmware.Set(std::move(firmware)); }
    // 6 until the unit information has been read, so that every firmware gate passes before.
    int32_t FirmwareMajor() const { return _firmwareMajor; }
    void SetFirmwareMajor(int32_t major) { _firmwareMajor = major; }
    const std::string& FormattedIDAndFirmware() const { return _formattedIDAndFirmware.Get(); }
    void SetFormattedIDAndFirmware(std::string text) { _formattedIDAndFirmware.Set(std::move(text)); }
    bool IsConnected() const { return _isConnected.Get(); }
    void SetIsConnected(bool connected) { _isConnected.Set(connected); }
    // -1 until read, else a fraction from 0.1 to 1.
    float Battery() const { return _battery.Get(); }
    void SetBattery(float battery) { _battery.Set(battery); }
    DeviceLink::BluetoothConnectionQulaity ConnectionQuality() const { return _connectionQuality.Get(); }
    void SetConnectionQuality(DeviceLink::BluetoothConnectionQulaity q) { _connectionQuality.Set(q); }
    // Inclinometer pair scaled by 1000, after the vibration filter.
    int16_t Cos() const { return _cos.Get(); }
    void SetCos(int16_t cos) { _cos.Set(cos); }
    int16_t Sin() const { return _sin.Get(); }
    void SetSin(int16_t sin) { _sin.Set(sin); }
    // Where the other unit's laser spot falls on this unit's detector, mm.
    double LaserValue() const { return _laserValue.Get(); }
    void SetLaserValue(double value) { _laserValue.Set(value); }
    MeasurementQuality LaserQuality() const { return _laserQuality.Get(); }
    void SetLaserQuality(MeasurementQuality quality) { _laserQuality.Set(quality); }

    // The rotation in degrees [0, 360), recomputed when Cos or Sin change; corrections written
    // meanwhile are picked up at the next recomputation.
    double Angle() const { return _angle.Get(); }
    bool IsNewUnit() const override { return _firmwareMajor > 4; }
    // Major version 6 exactly: later units have no distance check.
    bool HasDistanceCheck() const { return _firmwareMajor == 6; }
    // "AOM", "AOS" ("BOTH" for Both).
    std::string FormattedType() const;
    // The address without its first two characters and without colons; "" when there is none.
    std::string FormattedAddress() const;

    // Makes the unit read the given rotation (the filter is not touched).
    void SetAngle(float angle);
    ArvixOpticDevice ToAODevice() const override { return {_type, OrthogonalAxesCorrection, AxesShift}; }

    // Value rules.
    // Spot position in mm from the detector's Center word (micrometres from one end).
    static double LaserValueFromCenter(int16_t center) { return center / 1000.0 - 14.0; }
    static MeasurementQuality LaserQualityFromStatus(const DeviceLink::CommandStatus& status);
    // The status's quality, but Unreliable for a Center beyond either end of the detector, which
    // no reading can have, whatever the unit said of it.
    static MeasurementQuality LaserQualityOf(const DeviceLink::CommandStatus& status, int16_t center);
    // Level from a battery reply: the battery word of units below major 5, else a percentage
    // (kept within 0 to 1: a unit may report more than 100).
    static float BatteryLevel(float reply, int32_t firmwareMajor);
    // Identifier bytes to text: 10 to 15 become A to F, the first two characters are dropped,
    // ten are kept, upper case.
    static std::string IdentifierText(const std::vector<uint8_t>& identifier);
    struct FirmwareVersion {
        int32_t Major = 0;
        int32_t Minor = 0;
        int32_t Patch = 0;
        std::string Text;
    };
    static FirmwareVersion ParseFirmware(uint8_t b0, uint8_t b1);

    // Writes the unit information read from the unit: firmware text, major version, caption,
    // and the firmware text as the address when the address is empty (not absent). Returns
    // (identifier text, firmware text).
    std::pair<std::string, std::string> BindUnitInfo(std::pair<uint8_t, uint8_t> firmware,
                                                     const std::vector<uint8_t>& identifier);
    // Writes Battery from a battery reply by this unit's firmware.
    void BindBattery(float reply) { SetBattery(BatteryLevel(reply, _firmwareMajor)); }

    // Gyroscope integration (driven by the unit facade).
    double Xgyro = 0, Ygyro = 0, Zgyro = 0;
    int16_t Xcorrection = 0, Ycorrection = 0, Zcorrection = 0;
    std::vector<int32_t> XCorrectionsBuffer, YCorrectionsBuffer, ZCorrectionsBuffer;
    bool IsGyroscopeCorrectionSet = false;

    ArvixOpticAlgorithms::AngleVibrationFilterSinCos SinCosFilter{0};

    // As read from the unit (signed bytes).
    float OrthogonalAxesCorrection = 0.0f;
    // Tenths of a degree.
    float AxesShift = 0.0f;

private:
    platform::Lifetime* _lifetime;
    AoDeviceType _type;
    platform::Observable<std::optional<std::string>> _address{std::string()};
    platform::Observable<std::string> _firmware{std::string()};
    int32_t _firmwareMajor = 6;
    platform::Observable<std::string> _formattedIDAndFirmware{std::string()};
    platform::Observable<bool> _isConnected{false};
    platform::Observable<float> _battery{-1.0f};
    platform::Observable<DeviceLink::BluetoothConnectionQulaity> _connectionQuality{
        DeviceLink::BluetoothConnectionQulaity::None};
    platform::Observable<int16_t> _cos{0};
    platform::Observable<int16_t> _sin{0};
    platform::Observable<double> _laserValue{0.0};
    platform::Observable<MeasurementQuality> _laserQuality{MeasurementQuality::Normal};
    platform::Computed<double> _angle;

public:
    // The observable state by name, for bindings.
    AO_NAMED_FIELDS((Address, _address), (Firmware, _firmware), (FormattedIDAndFirmware, _formattedIDAndFirmware),
                    (IsConnected, _isConnected), (Battery, _battery), (ConnectionQuality, _connectionQuality),
                    (Cos, _cos), (Sin, _sin), (LaserValue, _laserValue), (LaserQuality, _laserQuality),
                    (Angle, _angle))
};

}  // namespace Models
