#pragma once
// The storage slot embedded in every persistent model: the model's file, chosen from its record
// type, and the mode. In Demo the slot is inert: Load hands back the default it is given and no
// write happens, so the file is found as it was when the demo ends.
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/model/model_mode.h"
#include "core/storage/i_persistent_memory_dto.h"
#include "core/storage/save_system.h"
#include "platform/core/task.h"

// The records of the job models; each has its own file. A record of one of these types, or of a
// type derived from one, takes that row (tested in this order).
struct SetupDto;
struct SettingsDto;
struct TolerancesDto;
struct SoftFootDto;
struct ResultMeasurementsDto;
struct AgreementDto;

namespace Libraries {

// The file of a record type, or "" for a type outside the table.
template <class T>
std::string SaveFileNameOf() {
    if constexpr (std::is_base_of_v<SetupDto, T>) {
        return "measurement_setup";
    } else if constexpr (std::is_base_of_v<SettingsDto, T>) {
        return "settings";
    } else if constexpr (std::is_base_of_v<TolerancesDto, T>) {
        return "tolerance";
    } else if constexpr (std::is_base_of_v<SoftFootDto, T>) {
        return "soft_foot";
    } else if constexpr (std::is_base_of_v<ResultMeasurementsDto, T>) {
        return "results";
    } else if constexpr (std::is_base_of_v<AgreementDto, T>) {
        return "user_agreement";
    } else {
        return "";
    }
}

template <class T>
class PersistentMemoryRepository {
    static_assert(std::is_base_of_v<IPersistentMemoryDto, T>, "a stored record implements IPersistentMemoryDto");
    static_assert(std::is_default_constructible_v<T>, "a stored record has a parameterless constructor");

public:
    // The record only tells the type. A type outside the file table is a broken precondition.
    PersistentMemoryRepository(const T& dto, ModelMode mode) : _saveFileName(SaveFileNameOf<T>()), Mode(mode) {
        if (_saveFileName.empty()) throw std::runtime_error("Save repository exception");
    }

    const std::string& SaveFileName() const { return _saveFileName; }

    // The stored record; with no file (a first launch, or a bad file set aside) the default is
    // written and returned. In Demo the default comes back and nothing is touched.
    T Load(const T& baseValue) {
        if (IsDemo()) return baseValue;
        SaveSystem::Initialize();
        T stored{};
        if (SaveSystem::Load<T>(_saveFileName).TryPick(stored)) return stored;
        Save(baseValue);
        return baseValue;
    }

    // A write that fails is logged, not thrown: the model goes on from memory.
    void Save(const T& setup) {
        if (IsDemo()) return;
        SaveSystem::TrySave(setup, _saveFileName);
    }

    platform::Task<void> SaveAsync(const T& setup) {
        if (IsDemo()) return platform::CompletedTask();
        return SaveSystem::TrySaveAsync(setup, _saveFileName);
    }

    void Clear() { Save(T{}); }
    void Clear(const T& value) { Save(value); }

private:
    bool IsDemo() const { return Mode == ModelMode::Demo; }

    std::string _saveFileName;

public:
    ModelMode Mode;
};

}  // namespace Libraries
