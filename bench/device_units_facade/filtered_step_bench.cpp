// Filtered measurement steps on both units through the command loop and the transport, over the
// in-process central at a phone's 15 ms connection interval.
//
// Reported: simulated milliseconds per step, and their ratio to the least the loop's pacing
// allows, which is one hand-back wait (50 + 250 ms) per pass; a step of readings that settle at
// once takes six passes, the fast filter's minimum.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "alignment/math/fast_filter.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "tests/support/ble/emulated_ble_central.h"

using namespace DeviceLink;
using DeviceUnits::DevicesService;

namespace {

// Connects two emulated units over a simulated link, starts the command loop, then times one
// filtered measurement step of both units per benchmark iteration. Work moves forward only as the
// fake clock is run, so the counters hold simulated time, while the benchmark's own timing shows
// the real cost of computing a step. Link set-up has to finish before the loop starts, and the
// loop has to be running before the first step.
constexpr const char* AOM_ADDRESS = "C4:4F:33:7A:00:01";
constexpr const char* AOS_ADDRESS = "C4:4F:33:7A:00:02";
// Multiplied by the passes per step this gives the lower bound: 300 ms a pass, so six passes need
// at least 1800 ms.
constexpr int PASS_MINIMUM_MS = CommandsExecutionLoop::HAND_BACK_FIRST_WAIT_MS + CommandsExecutionLoop::HAND_BACK_HOLD_MS;

// Runs the clock until the task completes, and throws if it has not done so within the limit of
// 120000, so a stalled exchange ends the run instead of hanging it.
template <class T>
void RunUntil(platform::FakeClock& clock, const platform::Task<T>& task) {
    if (!clock.RunUntil(task, 120000)) throw std::runtime_error("the task did not complete");
}

// The library may call this function several times while it settles on an iteration count, so each
// call builds its own units, link and loop outside the timed part.
void BM_FilteredStepBothUnits(benchmark::State& state) {
    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    BleEmulation::CentralOptions options;
    options.ConnectionIntervalMs = 15;
    auto central = std::make_shared<BleEmulation::EmulatedBleCentral>(options);
    for (auto* unit : {&central->AddUnit(AOM_ADDRESS, "AOM 7731", Emulator::EmulatedUnitType::Aom),
                       &central->AddUnit(AOS_ADDRESS, "AOS 7730", Emulator::EmulatedUnitType::Aos)}) {
        // Accepted at the stored time of 1: one exchange per unit and pass.
        unit->State.LevelPerAccumulationTime = 170.0;
        unit->State.LaserMm = 0.5;
    }
    BluetoothService transport(central);
    auto* previousTransport = BluetoothService::SetInstance(&transport);
    ConnectionService connection;
    auto* previousConnection = ConnectionService::SetInstance(&connection);
    ScopedConnectionService installed(connection);
    CommandsExecutionLoop loop;
    auto* previousLoop = CommandsExecutionLoop::SetInstance(&loop);
    Models::Settings settings;
    settings.Initialize();
    MeasurementSetup setup;
    setup.Initialize();
    DeviceUnits::Devices devices;
    devices.Initialize();

    RunUntil(clock, connection.Initialize());
    for (auto [type, address] : {std::pair{AoDeviceType::Aom, AOM_ADDRESS}, std::pair{AoDeviceType::Aos, AOS_ADDRESS}}) {
        RunUntil(clock, connection.Connect(address, type));
        RunUntil(clock, connection.SubscribeToCurrentService(type, address));
        devices.GetDevice(type).SetAddress(std::string(address));
    }
    // Kept rather than waited for here: the loop runs alongside the steps and is waited for only
    // after Stop.
    auto running = loop.Execute();

    DevicesService::FilterPair filters{std::make_shared<ArvixOpticAlgorithms::FastFilter>(2),
                                       std::make_shared<ArvixOpticAlgorithms::FastFilter>(2)};
    int64_t simulatedMs = 0;
    int64_t passes = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        // The callback holds this counter by reference, which is sound because the step is run to
        // completion within the same iteration.
        int stepPasses = 0;
        const int64_t start = clock.NowMs();
        auto step = DevicesService::RunMeasureWithFilter([&stepPasses](double) { ++stepPasses; }, nullptr, filters, false);
        RunUntil(clock, step);
        if (!step.Result().IsOk()) state.SkipWithError("a step failed");
        simulatedMs += clock.NowMs() - start;
        passes += stepPasses;
        ++steps;
    }
    auto stop = loop.Stop();
    RunUntil(clock, stop);
    RunUntil(clock, running);

    const double perStep = steps ? static_cast<double>(simulatedMs) / steps : 0.0;
    // The cast comes first to keep fractions: 63 passes over 10 steps give 6.3 passes and a
    // minimum of 1890 ms.
    const double minimum = steps ? static_cast<double>(passes) / steps * PASS_MINIMUM_MS : 0.0;
    state.counters["sim_ms_per_step"] = perStep;
    state.counters["min_ms_per_step"] = minimum;
    state.counters["passes_per_step"] = steps ? static_cast<double>(passes) / steps : 0.0;
    state.counters["ratio_to_minimum"] = minimum > 0 ? perStep / minimum : 0.0;

    // The previous instances go back before the local ones are destroyed, in the reverse order of
    // their installation.
    CommandsExecutionLoop::SetInstance(previousLoop);
    ConnectionService::SetInstance(previousConnection);
    BluetoothService::SetInstance(previousTransport);
}

}  // namespace

BENCHMARK(BM_FilteredStepBothUnits)->Unit(benchmark::kMicrosecond);
