// Measure queries of both units polled through the command loop, as on the measurement screen
// (battery every 30000 ms, measure every 100 ms), over the in-process central at a phone's 15 ms
// connection interval, for 60 simulated seconds.
//
// Reported per unit: readings per second, and their ratio to the best the loop's schedule allows.
// The schedule moves a query's next time on by its period plus its own run time, so at best one
// reading per (period + mean run time); the battery queries take their share out of that too.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "device/link/device_commands.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "tests/support/ble/addressed_unit.h"
#include "tests/support/ble/emulated_ble_central.h"

using namespace DeviceLink;
using platform::Task;

namespace {

constexpr const char* AOM_ADDRESS = "C4:4F:33:7A:00:01";
constexpr const char* AOS_ADDRESS = "C4:4F:33:7A:00:02";
constexpr int MEASURE_PERIOD_MS = 100;
constexpr int BATTERY_PERIOD_MS = 30000;
constexpr int SIMULATED_MS = 60000;

using BenchUnit = BleEmulation::AddressedUnit;

// The scheduling rule of the app's repeated commands.
class Periodic : public IRepeatableCommand {
public:
    explicit Periodic(int period) : _period(period), _next(period) {}
    Libraries::AOOption<int> NextExecutionTime() override { return _next; }
    Libraries::AOOption<int> ExecutionFrequency() override { return _period; }
    void RecaculateNextExecutionTime(int lessFrequentCommandTime, int delay) override {
        RunMs += delay;
        ++Runs;
        _next += _period + delay;
        if (_next >= lessFrequentCommandTime) {
            _next = _period;
            _executed = true;
        }
    }
    bool IsExecuted() override { return _executed; }
    void Refresh() override { _executed = false; }

    int64_t RunMs = 0;
    int Runs = 0;

private:
    int _period;
    int _next;
    bool _executed = false;
};

class MeasureBoth : public Periodic {
public:
    MeasureBoth(const BenchUnit& aom, const BenchUnit& aos) : Periodic(MEASURE_PERIOD_MS), _aom(aom), _aos(aos) {}
    Task<void> Execute() override {
        MeasureSettings settings;
        settings.CalibrateValues = true;
        auto first = DeviceCommands::Measure(_aom, settings, _aomTime, true, false);
        auto second = DeviceCommands::Measure(_aos, settings, _aosTime, true, false);
        auto a = co_await first;
        auto b = co_await second;
        if (a.IsOk()) {
            ++AomReadings;
            _aomTime = std::get<1>(a.Unwrap());
        }
        if (b.IsOk()) {
            ++AosReadings;
            _aosTime = std::get<1>(b.Unwrap());
        }
    }
    int AomReadings = 0;
    int AosReadings = 0;

private:
    const BenchUnit& _aom;
    const BenchUnit& _aos;
    // Accumulation times the emulated units accept at once, so that every query is one exchange
    // per unit, as in a settled measurement; the search for them is not what is timed here.
    uint32_t _aomTime = 1000;
    uint32_t _aosTime = 1000;
};

class BatteryBoth : public Periodic {
public:
    BatteryBoth(const BenchUnit& aom, const BenchUnit& aos) : Periodic(BATTERY_PERIOD_MS), _aom(aom), _aos(aos) {}
    Task<void> Execute() override {
        auto first = DeviceCommands::GetBattery(_aom);
        auto second = DeviceCommands::GetBattery(_aos);
        co_await first;
        co_await second;
    }

private:
    const BenchUnit& _aom;
    const BenchUnit& _aos;
};

template <class T>
void RunUntil(platform::FakeClock& clock, const Task<T>& task) {
    if (!clock.RunUntil(task, 60000)) throw std::runtime_error("link set-up did not complete");
}

void BM_MeasurePollingBothUnits(benchmark::State& state) {
    double aomPerSecond = 0, aosPerSecond = 0, best = 0, meanRunMs = 0;
    for (auto _ : state) {
        platform::FakeClock clock;
        BleEmulation::CentralOptions options;
        options.ConnectionIntervalMs = 15;
        auto central = std::make_shared<BleEmulation::EmulatedBleCentral>(options);
        central->AddUnit(AOM_ADDRESS, "AOM 7731", Emulator::EmulatedUnitType::Aom);
        central->AddUnit(AOS_ADDRESS, "AOS 7730", Emulator::EmulatedUnitType::Aos);
        BluetoothService transport(central);
        auto* previousTransport = BluetoothService::SetInstance(&transport);
        ConnectionService connection;
        ScopedConnectionService installed(connection);

        RunUntil(clock, connection.InitializeConnection(false));
        for (auto [type, address] : {std::pair{AoDeviceType::Aom, AOM_ADDRESS}, std::pair{AoDeviceType::Aos, AOS_ADDRESS}}) {
            RunUntil(clock, connection.Connect(address, type));
            RunUntil(clock, connection.SubscribeToCurrentService(type, address));
        }

        BenchUnit aom(AoDeviceType::Aom, AOM_ADDRESS);
        BenchUnit aos(AoDeviceType::Aos, AOS_ADDRESS);
        auto battery = std::make_shared<BatteryBoth>(aom, aos);
        auto measure = std::make_shared<MeasureBoth>(aom, aos);
        CommandsExecutionLoop loop;
        RunUntil(clock, loop.ReplaceMainCommandsWith({battery, measure}));
        auto running = loop.Execute();
        clock.Advance(SIMULATED_MS);
        platform::Forget(loop.Stop());
        clock.Advance(1000);

        const double seconds = SIMULATED_MS / 1000.0;
        aomPerSecond = measure->AomReadings / seconds;
        aosPerSecond = measure->AosReadings / seconds;
        meanRunMs = measure->Runs > 0 ? static_cast<double>(measure->RunMs) / measure->Runs : 0.0;
        best = 1000.0 / (MEASURE_PERIOD_MS + meanRunMs);
        BluetoothService::SetInstance(previousTransport);
    }
    state.counters["aom_readings_per_s"] = aomPerSecond;
    state.counters["aos_readings_per_s"] = aosPerSecond;
    state.counters["mean_query_ms"] = meanRunMs;
    state.counters["schedule_best_per_s"] = best;
    state.counters["aom_ratio_to_best"] = best > 0 ? aomPerSecond / best : 0.0;
    state.counters["aos_ratio_to_best"] = best > 0 ? aosPerSecond / best : 0.0;
}

BENCHMARK(BM_MeasurePollingBothUnits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
