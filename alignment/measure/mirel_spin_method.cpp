/*
 * Runs a recording in two awaited steps and reports progress from two numbers, the point count and
 * the arc angle. FindAccumulationTime gets a pair of accumulation times by running a measure
 * command, and PerformMeasurement takes such a pair to start the continuous recording. The job's
 * setup holds on to the first pair it is given, so later recordings can run with the same times.
 */
#include "alignment/measure/mirel_spin_method.h"

#include <algorithm>

#include "alignment/models/measurement_setup.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"

MirelSpinMethod::MirelSpinMethod() : MeasurementMethod(10, 4096, false) { _isContinuous = true; }

void MirelSpinMethod::SetEstimatedPointsCount(int16_t value) {
    _measuredPoints = value;
    MeasurementInfoChanged.Invoke();
}

void MirelSpinMethod::Clear() {
    ArcAngle = 0.0;
    _measuredPoints = 0;
    MeasurementInfoChanged.Invoke();
}

MeasurementInfo MirelSpinMethod::GetMeasurementInfo() const {
    MeasurementInfo info;
    info.Type = MeasurementMethodType::MirelSpin;
    info.PointsCount = static_cast<float>(_measuredPoints);
    info.Quality = 0.0f;
    info.ArcAngle = static_cast<float>(ArcAngle);
    return info;
}

MeasurementInfo MirelSpinMethod::GetNormalizedMeasurementInfo() const {
    const MeasurementInfo info = GetMeasurementInfo();
    MeasurementInfo normalized;
    normalized.Type = info.Type;
    normalized.PointsCount = std::min(info.PointsCount / 5000.0f, 1.0f);
    // 2500 points over 180 degrees give a PointsCount of 0.5 and a Quality of (0.5 + 0.5) / 2 =
    // 0.5. The cap at 1 applies to the average, not to its two shares.
    normalized.Quality = std::min((info.PointsCount / 5000.0f + info.ArcAngle / 360.0f) / 2.0f, 1.0f);
    normalized.ArcAngle = 0.0f;
    return normalized;
}

platform::Task<MirelSpinMethod::AccumulationTimes> MirelSpinMethod::FindAccumulationTime() {
    auto command = std::make_shared<DeviceUnits::DevicesService::MeasureCommand>(0, true);
    auto& loop = DeviceLink::CommandsExecutionLoop::Instance();
    // The same command object is queued on each attempt, and an attempt counts only when the loop
    // hands that very object back. The times are read from the command itself, not from the loop's
    // answer.
    for (int attempt = 0; attempt < FIND_ACCUMULATION_TIME_ATTEMPTS; ++attempt) {
        auto queued = loop.AddOneTimeCallCommand(command);
        auto handedBack = co_await queued;
        DeviceLink::CommandsExecutionLoop::CommandPtr executed;
        if (handedBack.TryPick(executed) && executed == command) break;
    }
    co_return command->accumulationTime;
}

platform::Task<Libraries::AOResult<MirelSpinMethod::Samples>> MirelSpinMethod::PerformMeasurement(
    std::function<void(double)> gettingDataComplition, platform::Event<>* stopMeasurement, AccumulationTimes accTime,
    bool useLDM) {
    AccumulationTimes times = accTime;
    if (auto* setup = MeasurementSetup::Instance()) {
        // While the flag is set, accTime is ignored and the stored pair is used. Without a setup
        // the caller's pair goes through unchanged.
        if (!setup->IsRecalculated()) {
            setup->SetAccumulationTime(accTime);
            setup->SetIsRecalculated(true);
        }
        times = setup->AccumulationTime();
    }
    auto recording =
        DeviceUnits::DevicesService::RunMeasureContinuous(std::move(gettingDataComplition), stopMeasurement, times, useLDM);
    auto outcome = co_await recording;
    co_return outcome;
}
