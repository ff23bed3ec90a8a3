#pragma once
// The soft-foot check of the job: one reading per foot of the movable machine, the foot being
// measured, and the run of the unit operations that measures it. The readings are kept in the
// file "soft_foot", written after each foot's run, and emptied by a new job.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "alignment/measure_live/soft_foot_dto.h"
#include "core/ao_result.h"
#include "core/model/i_reloadable.h"
#include "core/model/reactive_model_behaviour.h"
#include "core/storage/persistent_memory_repository.h"
#include "platform/core/event.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"

namespace Models {

class SoftFoot : public Libraries::ReactiveModelBehaviour, public Libraries::IReloadable {
public:
    static constexpr float MIN_PLATE_CORRECTION = 0.06f;
    static constexpr int FEET_COUNT = 4;
    static constexpr const char* LOG_CATEGORY = "alignment.softfoot";

    // Feet 0 to 3; none = not measured. A change publishes a new list.
    using FeetList = std::vector<std::optional<float>>;
    using FeetPtr = std::shared_ptr<const FeetList>;
    static const FeetList DEFAULT_FEET;

    // The unit operations' soft-foot run: raises each new value (mm) and answers the last one, or
    // a failure, once the stop event is raised.
    using SoftFootRun = std::function<platform::Task<Libraries::AOResult<float>>(platform::Event<float>* value,
                                                                                 platform::Event<>* stop)>;
    // Replaces the run (the unit operations' run by default); answers the one it replaced.
    static SoftFootRun SetSoftFootRun(SoftFootRun run);

    SoftFoot();
    ~SoftFoot() override;

    static SoftFoot* Instance() { return _instance.Get(); }

    // Also gives the unit operations' soft-foot run its calculator, unless one is installed.
    void Initialize() override;
    bool ClearAndReload() override;
    void SetModelMode(Libraries::ModelMode mode) override;
    void Reload() override { LoadDataFromFile(); }

    FeetPtr Feet() const { return _feet.Get(); }
    std::optional<int> ActiveFoot() const { return _activeFoot.Get(); }
    // All four readings present and no foot being measured.
    bool Completed() const { return _completed.Get(); }
    Libraries::ModelMode Mode() const { return _repository.Mode; }

    // Chooses the foot to measure (0 to 3), or none to stop; the same foot again changes nothing.
    // Throws std::out_of_range for another index.
    void SetActiveFoot(std::optional<int> footIndex);

private:
    platform::Task<void> MeasureSoftFoot(int footIndex, platform::Event<>* stop);
    void SetFoot(int footIndex, std::optional<float> value);
    void LoadDataFromFile();
    SoftFootDto ToDto() const;

    static Libraries::ModelInstance<SoftFoot> _instance;

    platform::Event<> _stopMeasuringEvent;
    Libraries::PersistentMemoryRepository<SoftFootDto> _repository{SoftFootDto{}, Libraries::ModelMode::Normal};
    platform::Observable<FeetPtr> _feet;
    platform::Observable<std::optional<int>> _activeFoot{std::nullopt};
    platform::Computed<bool> _completed;
};

}  // namespace Models
