#pragma once
// The seam between the command set and the radio: send one frame to one unit and wait for its
// reply. The connection service implements it and installs itself; tests install a fake.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ao_result.h"
#include "device/link/bluetooth_error.h"
#include "device/link/command.h"
#include "device/vocab/ao_device_type.h"
#include "platform/core/task.h"

namespace DeviceLink {

// One notification of a unit as the transport raises it: its bytes exactly as received, or the
// loss of the unit's link (a BluetoothConnectionError).
using NotificationResult = Libraries::AOResult<std::vector<uint8_t>, BluetoothError>;
using NotificationHandler = std::function<void(const NotificationResult&)>;
using NotificationSource = platform::TaskCompletionSource<NotificationResult>;

class IConnectionService {
public:
    virtual ~IConnectionService() = default;

    // Writes the unit byte (0x83 AOM, 0x84 AOS) and the frame of cmd to the unit, and completes
    // with its reply:
    //   - without handler and tcs, the unit's next notification after the write, or its link loss;
    //   - with them (replies longer than one notification), handler receives every notification
    //     and link failure of the unit until it completes tcs, whose value is the reply;
    //   - after timeoutMs without a reply, a BluetoothError "Command didn't receive response";
    //   - a unit that is not Subscribed gets nothing written and a BluetoothConnectionError.
    // responseLength is the whole reply's length (status, data, sum): without a handler a
    // notification of another length is not the reply, unless it is the unit's bare refusal.
    // After a time-out the transport drops the unit's late reply before it writes again. block
    // is passed through for the transport; it need not use it.
    virtual platform::Task<Libraries::AOResult<std::vector<uint8_t>>> SendCommandWithResponse(
        AoDeviceType deviceType, Command cmd, std::string address, int responseLength, NotificationHandler handler,
        std::optional<NotificationSource> tcs, bool block, int timeoutMs) = 0;

    // The service the command set sends through; null until one is installed.
    static IConnectionService* Current();
    // Installs service (null to remove) and returns the one it replaces.
    static IConnectionService* SetCurrent(IConnectionService* service);
};

// Installs a service for the life of a scope (tests).
class ScopedConnectionService {
public:
    explicit ScopedConnectionService(IConnectionService& service) : _previous(IConnectionService::SetCurrent(&service)) {}
    ~ScopedConnectionService() { IConnectionService::SetCurrent(_previous); }
    ScopedConnectionService(const ScopedConnectionService&) = delete;
    ScopedConnectionService& operator=(const ScopedConnectionService&) = delete;

private:
    IConnectionService* _previous;
};

}  // namespace DeviceLink
