/*
 * Records a continuous measurement on both units and downloads it, as a state machine that takes
 * one step per execution. Execute goes from starting to polling and then, when the units finish or
 * Stop is called, through setting the data filter to fetching the blocks, and ends in Stopped. A
 * lost link or repeated failed requests also lead to Stopped, with _failure set, and
 * GetCommandResult reports that before anything else. RunMeasureContinuous drives the command
 * through the loop, applies stop requests after a pass, and returns the store only when the
 * command reached Stopped without a failure.
 */
#include "device/units/facade/measure_continuous_command.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/device.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

using DeviceLink::IntermediateMeasureData;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {

FailurePtr TooFewPoints() {
    return MakeFailure("MesureContinuousCommand", "Received less then 3 points from one of units", FailureType::Warning);
}

FailurePtr RecordingIncomplete(const std::string& why) {
    return MakeFailure("MesureContinuousCommand", "Recording incomplete: " + why, FailureType::Warning);
}

// Throws instead of returning null, so callers can use the reference without a check.
Devices& TheDevices() {
    auto* devices = Devices::Instance();
    if (devices == nullptr) throw std::logic_error("The unit facade is not initialised");
    return *devices;
}

// Last block index: the number of 50-record blocks minus one.
int32_t LastBlockIndex(uint16_t count) {
    // With 50 records a block, 120 records give 120 / 50 = 2 (blocks 0, 1 and 2), and 100 give 2 -
    // 1 = 1, since the last block is exactly full. A count of 0 would give -1; FilterStep turns
    // small counts away before calling this.
    const int32_t perBlock = FinalMeasureDataPackage::MAX_DATA_COUNT;
    return count / perBlock - (count % perBlock == 0 ? 1 : 0);
}

// Returns a reference to the pointer so that SetMethodResults can replace it. The object is not
// owned here: it must stay alive until the pointer is replaced, and users test it for null.
IContinuousMethodResults*& MethodResultsSlot() {
    static IContinuousMethodResults* results = nullptr;
    return results;
}

DevLogWriter& DevLogSlot() {
    // Empty until SetDevLog fills it. FilterStep tests it first, because calling an empty
    // std::function throws.
    static DevLogWriter writer;
    return writer;
}

FailurePtr LinkLost(const FailurePtr& loss) {
    auto error = std::dynamic_pointer_cast<DeviceLink::BluetoothConnectionError>(loss);
    // The unit can be named only when the failure is a BluetoothConnectionError; for another type
    // the cast gives null and the general wording is used.
    const std::string unit = error ? AoDeviceTypeName(error->DeviceCausedError) : "a unit";
    return MakeFailure("MesureContinuousCommand", "Recording incomplete: the link to " + unit + " was lost",
                       FailureType::Warning);
}

// The first lost link among the two answers, or none.
template <class T>
FailurePtr LostLinkOf(const std::pair<Libraries::AOResult<T>, Libraries::AOResult<T>>& pair) {
    // AOM is looked at first, so when both links are lost its failure is the one returned.
    // Failures of other kinds are passed over and left to the calling step.
    for (const auto* answer : {&pair.first, &pair.second}) {
        if (!answer->IsOk() && DeviceLink::IsConnectionError(answer->AsError())) return answer->AsError();
    }
    return nullptr;
}

template <class T>
bool BothOk(const std::pair<Libraries::AOResult<T>, Libraries::AOResult<T>>& pair, T& aom, T& aos) {
    FailurePtr aomError;
    FailurePtr aosError;
    // Both values are picked before the flags are joined, so one output may be filled even when
    // this returns false. Callers use the outputs only on true.
    const bool aomOk = pair.first.TryPick(aom, aomError);
    const bool aosOk = pair.second.TryPick(aos, aosError);
    return aomOk && aosOk;
}

}  // namespace

void DevicesService::MeasureContinuousCommand::SetMethodResults(IContinuousMethodResults* results) {
    MethodResultsSlot() = results;
}
IContinuousMethodResults* DevicesService::MeasureContinuousCommand::MethodResults() { return MethodResultsSlot(); }
void DevicesService::MeasureContinuousCommand::SetDevLog(DevLogWriter writer) { DevLogSlot() = std::move(writer); }

// Equal start and middle angles tell CalculateArcAngle that no middle reading has been taken yet.
DevicesService::MeasureContinuousCommand::MeasureContinuousCommand(double startAngle, bool useLDM)
    : _measurementResult(std::make_shared<BothUnitsMeasurementsSoA>()),
      _useLDM(useLDM),
      _startAngle(startAngle),
      _midAngle(startAngle) {}

void DevicesService::MeasureContinuousCommand::Stop() {
    // Before the download a stop is only noted here; the next execution sends it to the units in
    // StopStep.
    if (_currentState == MeasureContinuousState::None || _currentState == MeasureContinuousState::Started ||
        _currentState == MeasureContinuousState::NeedToStop) {
        _currentState = MeasureContinuousState::NeedToStop;
        return;
    }
    // A healthy download runs to its end; one that is failing is given up at the user's word.
    const bool downloading = _currentState == MeasureContinuousState::CalculateBlocksCount ||
                             _currentState == MeasureContinuousState::GettingData;
    if (downloading && _failedDataRequests > 0) {
        _failure = RecordingIncomplete("stopped while the units did not hand over their data");
        _currentState = MeasureContinuousState::Stopped;
    }
}

void DevicesService::MeasureContinuousCommand::DataRequestFailed() {
    // Counts failures in a row, since FilterStep and DownloadStep both set the counter back to 0
    // on success. With a limit of 3, for example, two failures would be retried and the third
    // would end the command.
    if (++_failedDataRequests < MAX_FAILED_DATA_REQUESTS) return;
    _failure = RecordingIncomplete("the units did not hand over their data");
    _currentState = MeasureContinuousState::Stopped;
}

bool DevicesService::MeasureContinuousCommand::EndedByLostLink(const FailurePtr& loss) {
    // A null loss means that no link was lost and the caller goes on. After true the state is
    // already final, so the caller must return without changing it.
    if (!loss) return false;
    _failure = LinkLost(loss);
    _currentState = MeasureContinuousState::Stopped;
    return true;
}

Libraries::AOResult<std::pair<IntermediateMeasureData, IntermediateMeasureData>>
DevicesService::MeasureContinuousCommand::GetIntermediateData() const {
    // Absent until a poll or a stop gets an answer from both units; the caller then receives a
    // failure instead of default values.
    if (_intermediateData) return *_intermediateData;
    return MakeFailure("NoIntermediateData", "Command didn't receive data", FailureType::Warning);
}

// The store is replaced and not emptied, so a result handed out earlier keeps its points.
void DevicesService::MeasureContinuousCommand::Clear() {
    _currentState = MeasureContinuousState::None;
    _mBlockId = 0;
    _sBlockId = 0;
    _failedDataRequests = 0;
    _failure.reset();
    _accumulationTime = {0, 0};
    // A fresh, unallocated store rather than none: a result always carries a store to read.
    _measurementResult = std::make_shared<BothUnitsMeasurementsSoA>();
    _intermediateData.reset();
    _startAngle = 0.0;
    _midAngle = 0.0;
}

Libraries::AOResult<DevicesService::MeasureContinuousCommand::Value>
DevicesService::MeasureContinuousCommand::GetCommandResult() {
    // The failure comes first because a command ended by a lost link is in Stopped too and may
    // already hold enough points to look complete. The point count is tested only in Stopped;
    // before that, a partly filled store is a normal answer.
    if (_failure) return _failure;
    if (_currentState == MeasureContinuousState::Stopped && _measurementResult->MinCount() < MIN_POINTS) {
        return TooFewPoints();
    }
    return Value{_currentState, _measurementResult};
}

platform::Task<void> DevicesService::MeasureContinuousCommand::Execute() {
    Devices& devices = TheDevices();
    switch (_currentState) {
        case MeasureContinuousState::None: co_await StartStep(devices); break;
        case MeasureContinuousState::Started: co_await PollStep(devices); break;
        case MeasureContinuousState::NeedToStop: co_await StopStep(devices); break;
        case MeasureContinuousState::CalculateBlocksCount: co_await FilterStep(devices); break;
        case MeasureContinuousState::GettingData: co_await DownloadStep(devices); break;
        // Stopped lands here, so an extra execution after the end leaves the result as it is.
        default: break;
    }
}

platform::Task<void> DevicesService::MeasureContinuousCommand::StartStep(Devices& devices) {
    _currentState = MeasureContinuousState::Started;
    // This step can run more than once, as a failed start puts the state back to None, so the
    // store is prepared afresh each time.
    _measurementResult->Clear(0);
    _measurementResult->EstimatedLength = POINTS_LIMIT;

    CommandStart start = [&devices](Models::Device& d, uint32_t t, int16_t n, bool ldm) {
        return devices.StartMeasureContinuous(d, t, n, ldm);
    };
    auto aom = start(devices.AOM(), _accumulationTime.first, POINTS_LIMIT, _useLDM);
    auto aos = start(devices.AOS(), _accumulationTime.second, POINTS_LIMIT, _useLDM);
    auto pair = co_await WaitForBothUnitsResponse<bool>(aom, aos);
    _device = devices.AOM().ToAODevice();
    if (EndedByLostLink(LostLinkOf(pair))) co_return;

    bool aomStarted = false;
    bool aosStarted = false;
    if (!BothOk(pair, aomStarted, aosStarted)) {
        // Started again by the next execution.
        _currentState = MeasureContinuousState::None;
        co_return;
    }
    // Reached only when both units have answered the start. The first poll then follows within the
    // same execution.
    _measurementResult->Allocate();
    co_await PollStep(devices);
}

platform::Task<void> DevicesService::MeasureContinuousCommand::PollStep(Devices& devices) {
    co_await platform::Delay(devices.MeasureContinuousStateDelay());
    auto* settings = Models::Settings::Instance();
    // Skipping leaves the state at Started: the end of the recording on the units is not noticed,
    // and a call of Stop is what moves the command on. The arc length is not summed either.
    if (settings != nullptr && settings->SkipMirelSpinState()) co_return;

    CommandGetState getState = [&devices](Models::Device& d) { return devices.GetMeasureContinuousState(d); };
    auto aom = getState(devices.AOM());
    auto aos = getState(devices.AOS());
    auto pair = co_await WaitForBothUnitsResponse<IntermediateMeasureData>(aom, aos);
    if (EndedByLostLink(LostLinkOf(pair))) co_return;
    IntermediateMeasureData m;
    IntermediateMeasureData s;
    if (!BothOk(pair, m, s)) {
        _intermediateData.reset();
        co_return;
    }
    _intermediateData = std::pair{m, s};
    // The arc is summed from the AOM angle alone.
    ArcLength += CalculateArcAngle(m.LastMeasure.Angle(_device));
    const auto& ms = m.LastMeasure.Status;
    const auto& ss = s.LastMeasure.Status;
    // Both units must report the same reason for ending; while only one of them does, polling goes
    // on.
    if ((ms.IsMaxPoints && ss.IsMaxPoints) || (ms.IsTimeout && ss.IsTimeout)) {
        _currentState = MeasureContinuousState::CalculateBlocksCount;
    }
}

platform::Task<void> DevicesService::MeasureContinuousCommand::StopStep(Devices& devices) {
    CommandStop stop = [&devices](Models::Device& d) { return devices.MeasureContinuousStop(d); };
    auto aom = stop(devices.AOM());
    auto aos = stop(devices.AOS());
    auto pair = co_await WaitForBothUnitsResponse<IntermediateMeasureData>(aom, aos);
    if (EndedByLostLink(LostLinkOf(pair))) co_return;
    IntermediateMeasureData m;
    IntermediateMeasureData s;
    if (BothOk(pair, m, s)) {
        _intermediateData = std::pair{m, s};
        _stoppedCause = MeasureContinuousState::NeedToStop;
        _currentState = MeasureContinuousState::CalculateBlocksCount;
        co_return;
    }
    // A failed stop is not sent again: the command ends here with the same failure as a recording
    // with too few points.
    _intermediateData.reset();
    _currentState = MeasureContinuousState::Stopped;
    _failure = TooFewPoints();
}

platform::Task<void> DevicesService::MeasureContinuousCommand::FilterStep(Devices& devices) {
    auto* settings = Models::Settings::Instance();
    // Without a settings object the filter level is 1.
    const uint8_t level = settings != nullptr ? settings->MirelSpinDataFilter() : 1;
    CommandSetFilter setFilter = [&devices](Models::Device& d, uint8_t l) { return devices.SetDataFilter(d, l); };
    auto aom = setFilter(devices.AOM(), level);
    auto aos = setFilter(devices.AOS(), level);
    auto pair = co_await WaitForBothUnitsResponse<uint16_t>(aom, aos);
    if (EndedByLostLink(LostLinkOf(pair))) co_return;
    uint16_t m = 0;
    uint16_t s = 0;
    if (BothOk(pair, m, s)) {
        _filteredCount = std::pair{m, s};
    } else {
        _filteredCount.reset();
    }

    // Written before the retry check below, so attempts that got no count appear in the log as
    // well.
    if (settings != nullptr && settings->UseDevLog() && DevLogSlot()) {
        auto& log = DevLogSlot();
        const std::string aosStatus = _intermediateData ? _intermediateData->second.LastMeasure.Status.ToString() : "";
        const std::string aomStatus = _intermediateData ? _intermediateData->first.LastMeasure.Status.ToString() : "";
        log(DevLogLine::AosStatus, aosStatus);
        log(DevLogLine::AosParameter, _filteredCount ? "filterd count: " + std::to_string(_filteredCount->second)
                                                     : std::string("filter didn't work, trying again..."));
        log(DevLogLine::AomStatus, aomStatus);
        log(DevLogLine::AomParameter, "filterd count: " + std::to_string(_filteredCount ? _filteredCount->first : 0));
    }

    // Sent again by the next execution, a bounded number of times.
    if (!_filteredCount) {
        DataRequestFailed();
        co_return;
    }
    _failedDataRequests = 0;
    // The two units may keep different numbers of points; the larger one is reported.
    if (auto* method = MethodResultsSlot()) method->SetFilteredPointsCount(std::max(m, s));
    // Ends without setting _failure. No block has been fetched, so GetCommandResult finds the
    // store short of points and reports that.
    if (m < MIN_POINTS || s < MIN_POINTS) {
        _currentState = MeasureContinuousState::Stopped;
        co_return;
    }
    _mBlocksMaxIdx = LastBlockIndex(m);
    _sBlocksMaxIdx = LastBlockIndex(s);
    _currentState = MeasureContinuousState::GettingData;
}

platform::Task<void> DevicesService::MeasureContinuousCommand::DownloadStep(Devices& devices) {
    CommandGetData getData = [&devices](Models::Device& d, uint8_t block, int32_t bytes) {
        return devices.GetMeasureContinuousData(d, block, bytes);
    };
    // Both units are asked in each pass, so the one with fewer blocks is asked for its last block
    // again while the other goes on. With last indexes 1 and 3, the passes ask for blocks 0 and 0,
    // 1 and 1, 1 and 2, 1 and 3.
    const auto mBlock = static_cast<uint8_t>(std::min<int32_t>(_mBlocksMaxIdx, _mBlockId));
    const auto sBlock = static_cast<uint8_t>(std::min<int32_t>(_sBlocksMaxIdx, _sBlockId));
    auto aom = getData(devices.AOM(), mBlock, FinalMeasureDataPackage::SIZE_OF);
    auto aos = getData(devices.AOS(), sBlock, FinalMeasureDataPackage::SIZE_OF);
    auto pair = co_await WaitForBothUnitsResponse<FinalMeasureDataPackage>(aom, aos);
    if (EndedByLostLink(LostLinkOf(pair))) co_return;
    FinalMeasureDataPackage m;
    FinalMeasureDataPackage s;
    // The same blocks are asked again next time, a bounded number of times.
    if (!BothOk(pair, m, s)) {
        DataRequestFailed();
        co_return;
    }
    _failedDataRequests = 0;

    const int32_t perBlock = FinalMeasureDataPackage::MAX_DATA_COUNT;
    auto recordsOf = [perBlock](const FinalMeasureDataPackage& pack, uint8_t block, int32_t last, uint16_t count) {
        // The last block may be partly filled, so its size is worked out from the filtered count.
        // Of 120 records, block 2 holds 120 % 50 = 20; of 100, the remainder is 0 and block 1
        // holds all 50.
        if (block != last) return static_cast<int32_t>(pack.DataCount);
        const int32_t rest = count % perBlock;
        return rest == 0 ? perBlock : rest;
    };
    const auto counts = _filteredCount.value_or(std::pair<uint16_t, uint16_t>{0, 0});
    _measurementResult->AddFinalMeasureDataPackage(
        m, s, {recordsOf(m, _mBlockId, _mBlocksMaxIdx, counts.first), recordsOf(s, _sBlockId, _sBlocksMaxIdx, counts.second)});

    // An id stops one past its last index. That value marks the unit as complete and is what the
    // end test below looks for.
    if (_mBlocksMaxIdx >= _mBlockId) ++_mBlockId;
    if (_sBlocksMaxIdx >= _sBlockId) ++_sBlockId;
    // A unit whose last index is 0 counts as complete (its quotient is infinite).
    const float mPart = static_cast<float>(_mBlockId) / static_cast<float>(_mBlocksMaxIdx);
    const float sPart = static_cast<float>(_sBlockId) / static_cast<float>(_sBlocksMaxIdx);
    // The cap is needed because the ids end one past the last index: with both last indexes at 2,
    // the final pass gives 3 / 2 = 1.5.
    GettingDataProgress = std::min((mPart + sPart) * 0.5f, 1.0f);
    if (_mBlockId > _mBlocksMaxIdx && _sBlockId > _sBlocksMaxIdx) _currentState = MeasureContinuousState::Stopped;
}

// Returns an arc on every second reading. The first reading is kept as the middle angle and gives
// 0; the second closes the arc and becomes the start of the next one. The middle angle is there to
// tell the direction of the turn.
float DevicesService::MeasureContinuousCommand::CalculateArcAngle(double last) {
    if (_startAngle == _midAngle) {
        _midAngle = last;
        return 0.0f;
    }
    // From 350 by 355 to 5, this is 5, below 180, so the angle is growing and the arc is 5 - 350 +
    // 360 = 15. From 30 by 20 to 10, it is 350, so the difference is taken the other way round, 30
    // - 10 = 20.
    const double a = std::fmod(_midAngle - _startAngle + 360.0, 360.0);
    double d = a < 180.0 ? last - _startAngle : _startAngle - last;
    d += 360.0;
    _startAngle = last;
    _midAngle = last;
    // The cast drops the fraction of a degree, and the modulo takes off the 360 where the
    // difference was not negative.
    return static_cast<float>(static_cast<int32_t>(d) % 360);
}

// The accumulation times come from accTime if given, else from the measurement setup, else they
// are 1 and 1. A null stopMeasurement means that no stop request can arrive, and the recording
// ends when the units finish or a step fails.
platform::Task<Libraries::AOResult<DevicesService::ContinuousStore>> DevicesService::RunMeasureContinuous(
    std::function<void(double)> gettingDataComplition, platform::Event<>* stopMeasurement,
    std::optional<std::pair<uint32_t, uint32_t>> accTime, bool useLDM) {
    Devices& devices = TheDevices();
    auto command = std::make_shared<MeasureContinuousCommand>(devices.AOM().Angle(), useLDM);
    auto stopRequested = std::make_shared<bool>(false);
    // The event only raises a flag, and the pass handler calls Stop, so a request does not change
    // the state in the middle of a step. The flag is shared so that it lives as long as the
    // subscriber holding it.
    if (stopMeasurement != nullptr) stopMeasurement->Subscribe([stopRequested] { *stopRequested = true; });
    if (accTime) {
        command->SetAccumulationTime(*accTime);
    } else {
        auto* setup = MeasurementSetup::Instance();
        command->SetAccumulationTime(setup ? setup->AccumulationTime() : std::pair<uint32_t, uint32_t>{1, 1});
    }

    // The stop requests end with the run, however it ends.
    struct ForgetStopRequests {
        platform::Event<>* Event;
        ~ForgetStopRequests() {
            if (Event != nullptr) Event->Clear();
        }
    } forgetStopRequests{stopMeasurement};
    DeviceLink::CommandsExecutionLoop::PassRunOptions options;
    // The recording's own passes follow each other without a frame between them.
    options.NextFrameAfterEachPass = false;
    options.ClearQueuesAtEnd = true;
    // Named, not temporaries of the awaiting expression: GCC 12 destroys those twice.
    DeviceLink::CommandsExecutionLoop::PassHandler onPass =
        [gettingDataComplition, stopRequested](DeviceLink::IExecutableCommand& executed) {
        auto* continuous = dynamic_cast<MeasureContinuousCommand*>(&executed);
        // Passes of other commands have no say in whether the recording goes on.
        if (continuous == nullptr) return true;
        auto result = continuous->GetCommandResult();
        if (!result.IsOk()) return false;
        bool proceed = true;
        const MeasureContinuousState state = result.Unwrap().first;
        if (state == MeasureContinuousState::Stopped) proceed = false;
        if (state == MeasureContinuousState::GettingData && gettingDataComplition) {
            gettingDataComplition(continuous->GettingDataProgress);
        }
        // If this Stop gives up a failing download, proceed is still true. The failure is then
        // seen when the handler next gets this command, and the run is ended there.
        if (*stopRequested) {
            continuous->Stop();
            *stopRequested = false;
        }
        return proceed;
    };
    auto run = DeviceLink::CommandsExecutionLoop::Instance().RunCommandPasses(command, onPass, options);
    co_await run;

    auto result = command->GetCommandResult();
    if (!result.IsOk()) co_return result.AsError();
    // Ended before the units stopped and handed over everything (the loop stopped, a link was
    // lost): what was gathered is not a recording to file.
    if (result.Unwrap().first != MeasureContinuousState::Stopped) {
        co_return RecordingIncomplete("the recording was cut short before the units handed over their data");
    }
    // Reached only by a complete recording, so one that failed or was cut short does not change
    // the stored arc angle.
    if (auto* method = MeasureContinuousCommand::MethodResults()) method->SetArcAngle(command->ArcLength);
    co_return result.Unwrap().second;
}

}  // namespace DeviceUnits
