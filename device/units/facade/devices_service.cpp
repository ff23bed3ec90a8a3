/*
 * Supports unit commands with failures tagged by unit, a replaceable millisecond clock and failure
 * logging. The clock is one slot shared by the whole process.
 */
#include "device/units/facade/devices_service.h"

#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/link/device_service_error.h"
#include "device/link/unit_error.h"
#include "platform/core/frame_loop.h"

namespace DeviceUnits {

namespace {

DevicesService::Clock& ClockSlot() {
    static DevicesService::Clock clock;
    return clock;
}

// The cast also matches classes derived from Kind, and the copy is then cut down to Kind; hence
// the order of the calls matters.
template <class Kind>
bool TryCopy(const Libraries::FailurePtr& failure, Libraries::FailurePtr& copy) {
    if (auto* kind = dynamic_cast<const Kind*>(failure.get())) {
        copy = std::make_shared<Kind>(*kind);
        return true;
    }
    return false;
}

}  // namespace

// Tags a copy because failure objects can be shared: appending in place would pile up suffixes, as
// in "x AOM AOS". Null passes through.
Libraries::FailurePtr DevicesService::WithUnitTag(const Libraries::FailurePtr& failure, AoDeviceType unit) {
    if (!failure) return failure;
    using namespace DeviceLink;
    Libraries::FailurePtr copy;
    // Most derived kinds first, so that callers can still tell a lost link by its class.
    if (!TryCopy<BluetoothConnectionError>(failure, copy) && !TryCopy<BluetoothConnectionCanceled>(failure, copy) &&
        !TryCopy<BluetoothError>(failure, copy) && !TryCopy<UnitError>(failure, copy) &&
        !TryCopy<DeviceServiceError>(failure, copy)) {
        copy = std::make_shared<Libraries::Failure>(*failure);
    }
    // Any unit other than Aom is tagged AOS.
    copy->Message += unit == AoDeviceType::Aom ? " AOM" : " AOS";
    return copy;
}

// Returns the replaced clock so the caller can put it back; an empty one restores frame loop time.
DevicesService::Clock DevicesService::SetClock(Clock clock) {
    auto previous = std::move(ClockSlot());
    ClockSlot() = std::move(clock);
    return previous;
}

int64_t DevicesService::Now() {
    if (auto& clock = ClockSlot()) return clock();
    return platform::FrameLoop::Current().NowMs();
}

void DevicesService::LogFailure(const Libraries::FailurePtr& failure, int line) {
    Libraries::Log::Info(LOG_CATEGORY, Libraries::Failure::ToFailureString(failure, line, "Execute"));
}

}  // namespace DeviceUnits
