#pragma once
// Failure kinds of the radio link. Callers tell them apart by class: a connection error ends
// command retries and measurement runs at once.
#include <string>

#include "core/failure.h"
#include "device/vocab/ao_device_type.h"

namespace DeviceLink {

class BluetoothError : public Libraries::Failure {
public:
    static constexpr const char* NAME = "BluetoothService";
    BluetoothError(std::string message, Libraries::FailureType type, std::string name = NAME)
        : Failure(std::move(name), std::move(message), type) {}
};

class BluetoothConnectionError : public BluetoothError {
public:
    static constexpr const char* NAME = "BluetoothService:ConnectionError";
    BluetoothConnectionError(std::string message, Libraries::FailureType type, AoDeviceType device)
        : BluetoothError(std::move(message), type, NAME), DeviceCausedError(device) {}

    // The unit whose link failed.
    AoDeviceType DeviceCausedError;
};

class BluetoothConnectionCanceled : public BluetoothError {
public:
    static constexpr const char* NAME = "BluetoothService:ConnectionCanceled";
    BluetoothConnectionCanceled(std::string message, Libraries::FailureType type)
        : BluetoothError(std::move(message), type, NAME) {}
};

// Whether a failure is a lost or unusable link (which no retry can mend).
inline bool IsConnectionError(const Libraries::FailurePtr& failure) {
    return dynamic_cast<const BluetoothConnectionError*>(failure.get()) != nullptr;
}

}  // namespace DeviceLink
