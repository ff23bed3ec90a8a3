#pragma once
// The tolerance choice of the job and the tolerance in force that results are graded against.
// Kept in the file "tolerance"; a new job keeps the user's own tolerances and resets the choice.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alignment/models/tolerance.h"
#include "alignment/models/tolerance_gost.h"
#include "alignment/models/tolerances_dto.h"
#include "core/model/i_reloadable.h"
#include "core/model/reactive_model_behaviour.h"
#include "core/storage/persistent_memory_repository.h"
#include "platform/core/reactive.h"

namespace Models {

class Tolerances : public Libraries::ReactiveModelBehaviour, public Libraries::IReloadable {
public:
    using ToleranceType = ::Models::ToleranceType;
    // The user's own tolerances in the order they were added; ids are unique. A change publishes
    // a new list, so observers of the reference see it.
    using PersonalizedList = std::vector<Tolerance>;
    using PersonalizedPtr = std::shared_ptr<const PersonalizedList>;

    static const std::vector<Tolerance>& STANDARDS();
    static const std::map<std::string, Tolerance>& STANDARDS_DICTIONARY();

    Tolerances();
    ~Tolerances() override;

    static Tolerances* Instance() { return _instance.Get(); }

    void Initialize() override;
    bool ClearAndReload() override;
    void SetModelMode(Libraries::ModelMode mode) override;
    void Reload() override { LoadDataFromFile(); }

    void Save();
    void LoadDataFromFile();

    ToleranceType SelectedToleranceType() const { return _selectedToleranceType.Get(); }
    const std::string& SelectedToleranceId() const { return _selectedToleranceId.Get(); }
    ToleranceGOST::Accuracy SelectedAccuracyGOST() const { return _selectedAccuracyGOST.Get(); }
    PersonalizedPtr Personalized() const { return _personalized.Get(); }
    std::optional<Tolerance> FindPersonalized(const std::string& id) const;

    // The tolerance in force; none while the calculated kind has no valid speed to work from.
    const std::optional<Tolerance>& SelectedTolerance() const { return _selectedTolerance.Get(); }

    void SelectToleranceType(ToleranceType type) { _selectedToleranceType.Set(type); }
    void SelectAccuracyGOST(ToleranceGOST::Accuracy accuracy) { _selectedAccuracyGOST.Set(accuracy); }
    // Only an id of an own or a built-in tolerance is taken.
    void SelectStandardTolerance(const std::string& id);
    // Adds, or replaces the own tolerance of that id in its place.
    void Add(const Tolerance& tolerance);
    void Remove(const std::string& id);

    // A built-in tolerance of that id, whatever the speed; else the band holding rpm; else one
    // derived from the last band.
    static Tolerance FindStandardTolerance(int32_t rpm, const std::string& id);

private:
    std::optional<Tolerance> ComputeSelected() const;
    TolerancesDto ToDto() const;

    static Libraries::ModelInstance<Tolerances> _instance;

    Libraries::PersistentMemoryRepository<TolerancesDto> _repository{TolerancesDto{}, Libraries::ModelMode::Normal};
    platform::Observable<ToleranceType> _selectedToleranceType{ToleranceType::GOST};
    platform::Observable<PersonalizedPtr> _personalized;
    platform::Observable<std::string> _selectedToleranceId{std::string()};
    platform::Observable<ToleranceGOST::Accuracy> _selectedAccuracyGOST{ToleranceGOST::DEFAULT_ACCURACY};
    platform::Computed<std::optional<Tolerance>> _selectedTolerance;
};

}  // namespace Models
