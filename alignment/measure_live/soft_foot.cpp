/*
 * Measures the feet one at a time and publishes the readings as an immutable list. SetActiveFoot
 * raises the shared stop event for the check in progress and starts MeasureSoftFoot for the next
 * foot, which shows live values through SetFoot, awaits the installed run and then saves the list.
 * LoadDataFromFile and ToDto translate between an empty reading in memory and 0 in the file.
 */
#include "alignment/measure_live/soft_foot.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "alignment/measure_live/soft_foot_run_algorithm.h"
#include "core/failure.h"
#include "device/units/facade/devices_service.h"
#include "core/log.h"
#include "platform/core/awaitables.h"

namespace Models {

Libraries::ModelInstance<SoftFoot> SoftFoot::_instance;
// The parentheses matter: they give four empty readings, while braces would give one reading with
// the value 4.
const SoftFoot::FeetList SoftFoot::DEFAULT_FEET(SoftFoot::FEET_COUNT);

namespace {

// A function-local static is built on first use, so the run can be replaced at any moment of
// start-up.
SoftFoot::SoftFootRun& InstalledRun() {
    static SoftFoot::SoftFootRun run = &DeviceUnits::DevicesService::RunSoftFootCheck;
    return run;
}

SoftFoot::FeetPtr EmptyFeet() { return std::make_shared<const SoftFoot::FeetList>(SoftFoot::DEFAULT_FEET); }

}  // namespace

// The previous run is returned so that a caller can put it back. An empty run is accepted: checks
// then end in the "no run installed" warning.
SoftFoot::SoftFootRun SoftFoot::SetSoftFootRun(SoftFootRun run) {
    SoftFootRun previous = std::move(InstalledRun());
    InstalledRun() = std::move(run);
    return previous;
}

SoftFoot::SoftFoot()
    : _feet(EmptyFeet()), _completed([this] {
          const FeetPtr feet = _feet.Get();
          bool all = true;
          for (const auto& foot : *feet) all = all && foot.has_value();
          // A foot under measurement already holds a number, so four numbers alone prove nothing:
          // with feet 0 to 2 read and foot 3 active at 0.0, this still answers false.
          return all && !_activeFoot.Get().has_value();
      }) {}

// Disposed in the body because the members that the computed value reads are destroyed only after
// it.
SoftFoot::~SoftFoot() { Lifetime().Dispose(); }

void SoftFoot::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _instance.Set(this);
    SoftFootRunAlgorithm::InstallFactory();
    _repository = Libraries::PersistentMemoryRepository<SoftFootDto>(SoftFootDto{}, Libraries::ModelMode::Normal);
    LoadDataFromFile();
}

bool SoftFoot::ClearAndReload() {
    _repository.Clear();
    LoadDataFromFile();
    return true;
}

void SoftFoot::SetModelMode(Libraries::ModelMode mode) {
    _repository.Mode = mode;
    if (mode == Libraries::ModelMode::Demo) _feet.Set(EmptyFeet());
}

void SoftFoot::LoadDataFromFile() {
    const SoftFootDto dto = _repository.Load(SoftFootDto{});
    // A short list is dropped whole: three stored numbers give four unmeasured feet, not three
    // readings.
    if (dto.Feet.size() < FEET_COUNT) {
        _feet.Set(EmptyFeet());
        return;
    }
    auto feet = std::make_shared<FeetList>();
    for (float value : dto.Feet) {
        // A value that is not a number (written as null) is no reading either.
        if (value == 0.0f || !std::isfinite(value)) {
            feet->push_back(std::nullopt);
        } else {
            feet->push_back(value);
        }
    }
    _feet.Set(std::move(feet));
}

SoftFootDto SoftFoot::ToDto() const {
    SoftFootDto dto;
    for (const auto& foot : *_feet.Peek()) dto.Feet.push_back(foot.value_or(0.0f));
    return dto;
}

void SoftFoot::SetFoot(int footIndex, std::optional<float> value) {
    // Readers may still hold the published list, so the change goes into a copy that then replaces
    // it.
    auto feet = std::make_shared<FeetList>(*_feet.Peek());
    if (footIndex >= static_cast<int>(feet->size())) feet->resize(FEET_COUNT);
    (*feet)[footIndex] = value;
    _feet.Set(std::move(feet));
}

void SoftFoot::SetActiveFoot(std::optional<int> footIndex) {
    // Checked before anything changes, so a refused index leaves the current check running.
    if (footIndex && (*footIndex < 0 || *footIndex >= FEET_COUNT)) {
        throw std::out_of_range("SetActiveFoot: foot index " + std::to_string(*footIndex) + " is not a foot");
    }
    const std::optional<int> active = _activeFoot.Peek();
    if (active && footIndex == active) return;
    // Both checks share this one event, so it is raised before the next run is started. Going from
    // foot 1 to foot 3 stops 1, starts 3, then publishes 3; going to none only stops.
    if (active) _stopMeasuringEvent.Invoke();
    if (footIndex) platform::Forget(MeasureSoftFoot(*footIndex, &_stopMeasuringEvent), "MeasureSoftFoot");
    _activeFoot.Set(footIndex);
}

platform::Task<void> SoftFoot::MeasureSoftFoot(int footIndex, platform::Event<>* stop) {
    // The model can be destroyed while the run is awaited. After that only locals may be touched,
    // so each resumption tests this token first.
    const std::weak_ptr<const void> alive = AliveToken();
    // The old reading gives way at once. A foot at 0.15 goes to 0.0, follows the live values, say
    // 0.04 and 0.09, and ends with the run's answer or with none.
    SetFoot(footIndex, 0.0f);

    platform::Event<float> valueEvent;
    // A value that is not a finite number would be shown and stored: it is skipped.
    const auto unsubscribe = valueEvent.Subscribe([this, footIndex, alive](float value) {
        if (alive.expired()) return;
        if (!std::isfinite(value)) {
            Libraries::Log::Warning(LOG_CATEGORY, "A soft-foot value that is not a finite number was skipped.");
            return;
        }
        SetFoot(footIndex, value);
    });

    Libraries::AOResult<float> result =
        Libraries::MakeFailure("SoftFoot", "No soft-foot run is installed.", Libraries::FailureType::Warning);
    // A copy, so replacing the installed run during the await does not affect this check.
    const SoftFootRun run = InstalledRun();
    if (run) {
        // A broken precondition of the run (no unit facade, no setup) is this foot's failure.
        try {
            auto task = run(&valueEvent, stop);
            result = co_await task;
        } catch (const std::exception& e) {
            result = Libraries::MakeFailure("SoftFoot", e.what(), Libraries::FailureType::Warning);
        }
    }
    // Uses locals only, so it may come before the token test.
    unsubscribe();
    if (alive.expired()) co_return;

    // A check that brought no reading leaves the foot unmeasured: a 0 would read as a foot that
    // sits flat.
    float value = 0.0f;
    std::optional<float> reading;
    Libraries::FailurePtr error;
    if (!result.TryPick(value, error)) {
        Libraries::Log::Warning(LOG_CATEGORY, Libraries::Failure::ToFailureString(error, __LINE__, "MeasureSoftFoot"));
    } else if (!std::isfinite(value)) {
        Libraries::Log::Warning(LOG_CATEGORY, "The soft-foot reading is not a finite number; the foot stays unmeasured.");
    } else {
        reading = value;
    }
    SetFoot(footIndex, reading);

    // Reached after a failed check too, so the file then loses that foot's earlier reading as
    // well.
    auto save = _repository.SaveAsync(ToDto());
    co_await save;
}

}  // namespace Models
