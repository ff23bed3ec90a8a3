/*
 * Measures one or both units in passes and smooths each unit's readings through a filter of its
 * own until the filters report convergence. Execute picks the single or the both-units path; each
 * path calls MeasureWithCustomFilter, which measures, adds the point to the filter and returns the
 * filtered reading with its convergence. The command keeps the accumulation times between passes,
 * so they are found once and then reused. RunMeasureWithFilter drives the both-units form through
 * the execution loop and ends it on convergence, a lost link or the time limit.
 */
#include "device/units/facade/measure_with_custom_filter_command.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "alignment/math/custom_filter.h"
#include "alignment/math/mirel_filter.h"
#include "alignment/models/measurement_setup.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"
#include "platform/core/awaitables.h"

namespace DeviceUnits {

using DeviceLink::CommandStatus;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {

// Compared with whole seconds after an integer division, so 14999 / 1000 gives 14 and the run goes
// on; it ends at the first finished pass from 15000 on.
constexpr int TIME_LIMIT_WHOLE_SECONDS = 14;

FailurePtr EmptyError() { return MakeFailure("MeasureCommandForFiltering", "Empty error", FailureType::Warning); }

Devices& TheDevices() {
    auto* devices = Devices::Instance();
    if (devices == nullptr) throw std::logic_error("The unit facade is not initialised");
    return *devices;
}

DevicesService::MeasureCommandForFiltering BindMeasure(Devices& devices) {
    return [&devices](Models::Device& device, DeviceLink::MeasureSettings settings, uint32_t time, bool recalculate,
                      bool strict, bool standardFilter) {
        return devices.Measure(device, settings, time, recalculate, strict, standardFilter);
    };
}

}  // namespace

// A null device selects the mode for both units. The pairs here hold AOM first and AOS second, and
// each unit has its own filter so that their points do not mix.
DevicesService::MeasureWithCustomFilterCommand::MeasureWithCustomFilterCommand(Models::Device* device,
                                                                               bool useStandardAngleFilter)
    : filtrationAlgorithms(std::make_shared<ArvixOpticAlgorithms::MirelFilter>(2),
                           std::make_shared<ArvixOpticAlgorithms::MirelFilter>(2)),
      _commandResult(EmptyError()),
      _commandResultSingle(EmptyError()),
      _device(device),
      _useStandardAngleFilter(useStandardAngleFilter) {}

// Turns a zero into 1, so {0, 40} is stored as {1, 40}. Having a stored pair also switches off
// recalculation in the passes that follow.
void DevicesService::MeasureWithCustomFilterCommand::SetAccumulationTime(std::pair<uint32_t, uint32_t> accumulationTime) {
    _accumulationTime = std::pair<uint32_t, uint32_t>{accumulationTime.first == 0 ? 1u : accumulationTime.first,
                                                      accumulationTime.second == 0 ? 1u : accumulationTime.second};
}

// Refuses in single-unit mode, where Execute fills the other result and this one would still hold
// its initial failure.
DevicesService::FilteredMeasurementResult DevicesService::MeasureWithCustomFilterCommand::GetCommandResult() {
    if (_device != nullptr) {
        return MakeFailure("TryingGetWrongResult", "For single unit use `GetCommandResultSingle`", FailureType::Error);
    }
    return _commandResult;
}

DevicesService::MeasureWithCustomFilterCommand::SingleResult
DevicesService::MeasureWithCustomFilterCommand::GetCommandResultSingle() {
    if (_device == nullptr) {
        return MakeFailure("TryingGetWrongResult", "For multiple unit use `GetCommandResult`", FailureType::Error);
    }
    return _commandResultSingle;
}

platform::Task<void> DevicesService::MeasureWithCustomFilterCommand::Execute() {
    if (_device == nullptr) {
        co_await ExecuteBoth();
    } else {
        co_await ExecuteSingle();
    }
}

platform::Task<void> DevicesService::MeasureWithCustomFilterCommand::ExecuteBoth() {
    Devices& devices = TheDevices();
    MeasureCommandForFiltering measure = BindMeasure(devices);
    std::optional<uint32_t> aomTime;
    std::optional<uint32_t> aosTime;
    if (_accumulationTime) {
        aomTime = _accumulationTime->first;
        aosTime = _accumulationTime->second;
    }
    auto aom = MeasureWithCustomFilter(devices.AOM(), aomTime, measure, filtrationAlgorithms.first, _useStandardAngleFilter);
    auto aos = MeasureWithCustomFilter(devices.AOS(), aosTime, measure, filtrationAlgorithms.second, _useStandardAngleFilter);
    auto pair = co_await WaitForBothUnitsResponse<FilteredUnitValue>(aom, aos);

    FilteredUnitValue m;
    FilteredUnitValue s;
    FailurePtr aomError;
    FailurePtr aosError;
    // Both answers are unpacked before either is judged, because choosing the error to report
    // needs the two together.
    const bool aomOk = pair.first.TryPick(m, aomError);
    const bool aosOk = pair.second.TryPick(s, aosError);
    // Both failed: a lost AOS link goes before the AOM unit's other failure, so the run ends on it.
    if (!aomOk && !aosOk && !DeviceLink::IsConnectionError(aomError) && DeviceLink::IsConnectionError(aosError)) {
        _commandResult = FilteredMeasurementResult::Err(std::move(aosError));
        co_return;
    }
    // If both units failed and the case above did not apply, the AOM error is the one reported. A
    // failed pass leaves the stored times and the coefficient as they were.
    if (!aomOk) {
        _commandResult = FilteredMeasurementResult::Err(std::move(aomError));
        co_return;
    }
    if (!aosOk) {
        _commandResult = FilteredMeasurementResult::Err(std::move(aosError));
        co_return;
    }
    // Found by the first pass in which both units answered; later passes measure with them.
    if (!_accumulationTime) _accumulationTime = std::pair<uint32_t, uint32_t>{std::get<2>(m), std::get<2>(s)};
    // The mean of the two units: 1.0 and 0.6 give 0.8, which keeps RunMeasureWithFilter going, as
    // it ends at 1.0.
    ConvergenceCoefficient = (std::get<1>(m) + std::get<1>(s)) * 0.5;
    _commandResult = FilteredMeasurement{std::get<0>(m), std::get<0>(s),
                                         std::tuple<uint32_t, uint32_t, bool>{std::get<2>(m), std::get<2>(s),
                                                                              std::get<3>(m) || std::get<3>(s)},
                                         std::pair<CommandStatus, CommandStatus>{std::get<4>(m), std::get<4>(s)}};
}

platform::Task<void> DevicesService::MeasureWithCustomFilterCommand::ExecuteSingle() {
    Devices& devices = TheDevices();
    const bool isAom = _device->Type() == AoDeviceType::Aom;
    std::optional<uint32_t> time;
    if (_accumulationTime) time = isAom ? _accumulationTime->first : _accumulationTime->second;
    FilterPtr filter = isAom ? filtrationAlgorithms.first : filtrationAlgorithms.second;
    auto answer = co_await MeasureWithCustomFilter(*_device, time, BindMeasure(devices), filter, _useStandardAngleFilter);
    UnitReturn<FilteredUnitValue> value;
    FailurePtr error;
    if (!answer.TryPick(value, error)) {
        _commandResultSingle = SingleResult::Err(std::move(error));
        co_return;
    }
    const uint32_t t = std::get<2>(value.Return);
    // Only one unit answered, so its time fills both halves and either choice above finds it.
    if (!_accumulationTime) _accumulationTime = std::pair<uint32_t, uint32_t>{t, t};
    ConvergenceCoefficient = std::get<1>(value.Return);
    _commandResultSingle = SingleValue{std::get<0>(value.Return), t, std::get<4>(value.Return)};
}

platform::Task<Devices::Result<DevicesService::FilteredUnitValue>> DevicesService::MeasureWithCustomFilter(
    Models::Device& device, std::optional<uint32_t> accumulationTime, MeasureCommandForFiltering measureCommand,
    FilterPtr filter, bool useStandardAngleFilter) {
    DeviceLink::MeasureSettings settings;
    settings.CalibrateValues = true;
    settings.AverageAngle = true;
    settings.AverageLaserValue = true;
    const uint32_t time = accumulationTime ? *accumulationTime : 1u;
    // Without a stored time the unit gets 1 with recalculation on; once a time such as 40 is
    // stored, it is sent with recalculation off.
    auto answer = co_await measureCommand(device, settings, time, !accumulationTime, true, useStandardAngleFilter);
    UnitReturn<Devices::MeasureValue> reply;
    FailurePtr error;
    // Returned before the filter is touched, so a failed measurement adds no point.
    if (!answer.TryPick(reply, error)) co_return error;
    co_await platform::NextFrame();

    const auto& [data, usedTime, recalculated, status] = reply.Return;
    auto [convergence, filtered] = filter->AddNewPoint(data.ToUnitMeasurement(device.ToAODevice()));
    UnitMeasurement reading;
    // Having no filtered value does not fail the pass: the convergence and the time used are still
    // returned.
    filtered.TryPick(reading);
    co_return UnitReturn<FilteredUnitValue>(device.Type(),
                                            FilteredUnitValue{reading, convergence, usedTime, recalculated, status});
}

platform::Task<DevicesService::FilteredMeasurementResult> DevicesService::RunMeasureWithFilter(
    std::function<void(double)> filterComplition, platform::Event<>* stopMeasurement, FilterPair filters,
    bool recalculateAccTime) {
    (void)stopMeasurement;
    if (!filters.first || !filters.second) throw std::invalid_argument("A filtered run needs a filter for each unit");
    auto command = std::make_shared<MeasureWithCustomFilterCommand>(nullptr, true);
    command->filtrationAlgorithms = filters;
    // The filters come from the caller and may hold points of an earlier run, which would
    // otherwise count towards this run's convergence.
    filters.first->Clear();
    filters.second->Clear();
    // With recalculation wanted, the times stay empty and the first pass in which both units
    // answer sets them. Otherwise the setup's times are used, or 1 for each unit when there is no
    // setup.
    if (!recalculateAccTime) {
        auto* setup = MeasurementSetup::Instance();
        command->SetAccumulationTime(setup ? setup->AccumulationTime() : std::pair<uint32_t, uint32_t>{1, 1});
    }

    const int64_t start = Now();
    // Named, not temporaries of the awaiting expression: GCC 12 destroys those twice.
    DeviceLink::CommandsExecutionLoop::PassHandler onPass =
        [command, filterComplition, start](DeviceLink::IExecutableCommand& executed) {
        bool proceed = true;
        if (auto* measured = dynamic_cast<MeasureWithCustomFilterCommand*>(&executed)) {
            if (filterComplition) filterComplition(measured->ConvergenceCoefficient);
            auto result = measured->GetCommandResult();
            // Failures other than a lost link let the passes go on, up to the time limit.
            if (!result.IsOk() && DeviceLink::IsConnectionError(result.AsError())) proceed = false;
            if (measured->ConvergenceCoefficient >= 1.0) proceed = false;
            if ((Now() - start) / 1000 > TIME_LIMIT_WHOLE_SECONDS) proceed = false;
        }
        // Execute sets the coefficient only when it succeeds, so a later failed pass reports what
        // was left here and not the previous pass's convergence.
        command->ClearCoefficient();
        return proceed;
    };
    auto run = DeviceLink::CommandsExecutionLoop::Instance().RunCommandPasses(command, onPass);
    co_await run;
    // The result of the last pass, so a run that hits the time limit returns its latest outcome
    // even if the filters have not converged.
    co_return command->GetCommandResult();
}

}  // namespace DeviceUnits
