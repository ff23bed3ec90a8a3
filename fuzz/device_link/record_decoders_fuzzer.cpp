// Any bytes as the reply to any command: every operation of the command set decodes it through
// the real retry path (a connection that answers every attempt with these bytes).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/link/device_commands.h"
#include "device/link/intermediate_measure_data.h"
#include "device/link/measure_data.h"
#include "platform/core/frame_loop.h"

namespace {

using namespace DeviceLink;
using platform::Task;

// Answers from Reply whatever the unit or command. The tasks it returns are already complete, so
// any waiting left to the frame loop comes from the command code.
class FixedReplyConnection : public IConnectionService {
public:
    std::vector<uint8_t> Reply;
    Task<Libraries::AOResult<std::vector<uint8_t>>> SendCommandWithResponse(AoDeviceType, Command, std::string, int,
                                                                           NotificationHandler handler,
                                                                           std::optional<NotificationSource> tcs, bool,
                                                                           int) override {
        // A multi-notification exchange needs both: handler takes the bytes and tcs tells when
        // gathering has ended. With either missing, Reply goes back as one plain answer.
        if (handler && tcs) {
            // A multi-notification reply: hand the bytes over as one notification.
            handler(NotificationResult(Reply));
            // If one notification was enough, tcs is completed by now and its result can be read
            // without waiting.
            if (tcs->IsCompleted()) {
                auto gathered = tcs->Task().Result();
                std::vector<uint8_t> bytes;
                std::shared_ptr<BluetoothError> error;
                if (gathered.TryPick(bytes, error)) return Task<Libraries::AOResult<std::vector<uint8_t>>>::FromResult(bytes);
                // A failure found while gathering is passed on as it is, not replaced by the
                // missing-response error below.
                return Task<Libraries::AOResult<std::vector<uint8_t>>>::FromResult(Libraries::AOResult<std::vector<uint8_t>>(error));
            }
            // Gathering is unfinished and no second notification will come, so waiting on tcs here
            // would never end.
            return Task<Libraries::AOResult<std::vector<uint8_t>>>::FromResult(
                std::make_shared<BluetoothError>("Command didn't receive response", Libraries::FailureType::Error));
        }
        return Task<Libraries::AOResult<std::vector<uint8_t>>>::FromResult(Reply);
    }
};

struct Unit : IUnitDevice {
    AoDeviceType Type() const override { return AoDeviceType::Aos; }
    std::optional<std::string> Address() const override { return std::string("fuzz"); }
    bool IsNewUnit() const override { return true; }
    // Nonzero corrections make the angle arithmetic do real work: for a cosine of 1000, 3 adds 3 *
    // 1000 / 500 = 6 to the sine, and -5 tenths adds 0.5 degrees to the angle.
    ArvixOpticDevice ToAODevice() const override { return {AoDeviceType::Aos, 3.0f, -5.0f}; }
};

// Gives operations with different result types one signature, so a single table can hold them.
// Taking t by value keeps it alive in the coroutine frame; its value is dropped, but an exception
// passes through co_await and faults this task.
template <class T>
Task<void> Drop(Task<T> t) {
    co_await t;
}

using Op = std::function<Task<void>(const Unit&)>;

// The first input byte picks an entry by index, so inserting, removing or reordering entries
// changes which operation a stored input reaches.
const std::vector<Op>& Ops() {
    static const std::vector<Op> ops = {
        [](const Unit& u) { return Drop(DeviceCommands::GetStatus(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetBlk(u, 1, std::vector<uint16_t>(128))); },
        [](const Unit& u) { return Drop(DeviceCommands::GetAdcScale(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetXYZ(u, true)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetAngle(u, true)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetLaserPosition(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetBattery(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetCorrectionParameters(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetAxesShiftCorrection(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetOrthogonalityCorrection(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::TurnOff(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetFirmwareVersion(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::Measure(u, MeasureSettings{}, 1000, true, false)); },
        [](const Unit& u) { return Drop(DeviceCommands::Measure(u, MeasureSettings{}, 1000, false, false)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetID(u, true)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetMeasureState(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::StopMeasureContinuous(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetMeasureData(u, 0, 604)); },
        [](const Unit& u) { return Drop(DeviceCommands::SetDataFilter(u, 1)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetGyroscopeData(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetBatteryPercent(u)); },
        [](const Unit& u) { return Drop(DeviceCommands::GetDistance(u)); },
    };
    return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte is the selector. An input of that byte alone is still run, with an empty
    // reply.
    if (size < 1) return 0;
    // The record decoders on their own, on the raw tail.
    const std::vector<uint8_t> tail(data + 1, data + size);
    (void)MeasureData::FromBytes(tail);
    (void)IntermediateMeasureData::FromBytes(tail);
    (void)GyroscopeData::FromBytes(tail);
    (void)FinalMeasureDataPackage::FromBytes(tail);

    platform::FrameLoop loop;
    // The loop and the connection are installed before the operation starts. Locals are destroyed
    // in reverse order, so the task goes first, while unit, connection and loop still exist.
    platform::ScopedFrameLoop current(loop);
    FixedReplyConnection connection;
    connection.Reply = tail;
    ScopedConnectionService installed(connection);
    Unit unit;
    const auto& ops = Ops();
    // With 22 entries, a first byte of 25 picks 25 % 22 = 3, the GetXYZ entry.
    auto task = ops[data[0] % ops.size()](unit);
    // Five exchanges of three attempts, with 500 ms re-asks at the most.
    int64_t now = 0;
    // Time is simulated: each tick jumps 600 ms, enough to pass a 500 ms re-ask without sleeping.
    // The 200 frames cap a run at 120 simulated seconds.
    for (int frame = 0; frame < 200 && !task.IsCompleted(); ++frame) loop.Tick(now += 600);
    // Undecodable bytes must end in an ordinary result. A task still pending after the cap, or one
    // ended by an exception, counts as a crash.
    if (!task.IsCompleted() || task.IsFaulted()) __builtin_trap();
    return 0;
}
