#pragma once
// The one-time command of the continuous recording: a state machine that moves one step each time
// the command loop runs it (start, poll, stop, filter, download).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "alignment/math/both_units_measurements_soa.h"
#include "core/ao_result.h"
#include "device/link/intermediate_measure_data.h"
#include "device/link/transport/i_command_with_result.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/vocab/arvix_optic_device.h"

namespace DeviceUnits {

enum class MeasureContinuousState : int32_t {
    None = 0,
    Started = 1,
    NeedToStop = 2,
    CalculateBlocksCount = 3,
    GettingData = 4,
    Stopped = 5,
};

// What the run writes into the continuous method of the measurement in progress; the measurement
// model provides it.
class IContinuousMethodResults {
public:
    virtual ~IContinuousMethodResults() = default;
    virtual void SetArcAngle(double degrees) = 0;
    // Stored without a change notification.
    virtual void SetFilteredPointsCount(int32_t count) = 0;
};

// The developer overlay's four lines that the download step fills.
enum class DevLogLine { AomStatus, AomParameter, AosStatus, AosParameter };
using DevLogWriter = std::function<void(DevLogLine, const std::string&)>;

class DevicesService::MeasureContinuousCommand
    : public DeviceLink::IExecutableCommand,
      public DeviceLink::ICommandWithResult<std::pair<MeasureContinuousState, DevicesService::ContinuousStore>> {
public:
    using Value = std::pair<MeasureContinuousState, ContinuousStore>;
    using CommandStart = std::function<platform::Task<UnitResult<bool>>(Models::Device&, uint32_t, int16_t, bool)>;
    using CommandGetState = std::function<platform::Task<UnitResult<DeviceLink::IntermediateMeasureData>>(Models::Device&)>;
    using CommandStop = CommandGetState;
    using CommandGetData =
        std::function<platform::Task<UnitResult<FinalMeasureDataPackage>>(Models::Device&, uint8_t, int32_t)>;
    using CommandSetFilter = std::function<platform::Task<UnitResult<uint16_t>>(Models::Device&, uint8_t)>;

    static constexpr int16_t POINTS_LIMIT = 5000;
    static constexpr int32_t MIN_POINTS = 3;
    // Requests of the data filter or of one block that may fail in a row before the download
    // gives up: a unit that never answers must not keep the run going for ever.
    static constexpr int32_t MAX_FAILED_DATA_REQUESTS = 5;

    MeasureContinuousCommand(double startAngle, bool useLDM);

    platform::Task<void> Execute() override;
    Libraries::AOResult<Value> GetCommandResult() override;

    // Stored as given: a zero stays zero.
    void SetAccumulationTime(std::pair<uint32_t, uint32_t> accumulationTime) { _accumulationTime = accumulationTime; }
    const std::pair<uint32_t, uint32_t>& AccumulationTime() const { return _accumulationTime; }
    MeasureContinuousState State() const { return _currentState; }
    // A stop request takes effect before the recording has ended; during the download only after
    // a failed request, and then it ends the run with the incomplete-recording failure.
    void Stop();
    Libraries::AOResult<std::pair<DeviceLink::IntermediateMeasureData, DeviceLink::IntermediateMeasureData>>
    GetIntermediateData() const;
    void Clear();

    MeasureContinuousState StoppedCause() const { return _stoppedCause; }
    double GettingDataProgress = 0.0;
    double ArcLength = 0.0;

    // The continuous method of the measurement in progress and the developer overlay; none by default.
    static void SetMethodResults(IContinuousMethodResults* results);
    static IContinuousMethodResults* MethodResults();
    static void SetDevLog(DevLogWriter writer);

private:
    platform::Task<void> StartStep(Devices& devices);
    platform::Task<void> PollStep(Devices& devices);
    platform::Task<void> StopStep(Devices& devices);
    platform::Task<void> FilterStep(Devices& devices);
    platform::Task<void> DownloadStep(Devices& devices);
    // Degrees turned over the last pair of polls, 0 on the first poll of a pair.
    float CalculateArcAngle(double last);
    // Counts a failed filter or block request; the download gives up after too many in a row.
    void DataRequestFailed();
    // A lost link ends the recording at once, saying so; true when it did.
    bool EndedByLostLink(const Libraries::FailurePtr& loss);

    MeasureContinuousState _currentState = MeasureContinuousState::None;
    std::optional<std::pair<DeviceLink::IntermediateMeasureData, DeviceLink::IntermediateMeasureData>> _intermediateData;
    ContinuousStore _measurementResult;
    Libraries::FailurePtr _failure;
    MeasureContinuousState _stoppedCause = MeasureContinuousState::None;
    std::pair<uint32_t, uint32_t> _accumulationTime{1, 1};
    bool _useLDM;
    std::optional<std::pair<uint16_t, uint16_t>> _filteredCount;
    int32_t _failedDataRequests = 0;
    uint8_t _mBlockId = 0;
    int32_t _mBlocksMaxIdx = 0;
    uint8_t _sBlockId = 0;
    int32_t _sBlocksMaxIdx = 0;
    double _startAngle;
    double _midAngle;
    ArvixOpticDevice _device{};
};

}  // namespace DeviceUnits
