/*
 * Tests the life of a model that stores itself: it claims the single instance slot, loads its
 * record, and from then on saves whenever an observed value changes. SettingsModel is a small
 * model built for this, and PlainModel stands for one that overrides nothing but Initialize. The
 * tests change observables and compare the text of the settings file, which shows both that a save
 * happened and that none did. The instance slot is static and outlives a test, so the fixture
 * clears it before each one.
 */
#include "core/model/reactive_model_behaviour.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/model/i_reloadable.h"
#include "core/storage/fields.h"
#include "core/storage/persistent_memory_repository.h"
#include "core/storage/scoped_data_folder.h"

using namespace Libraries;
namespace fs = std::filesystem;

// A record of the file table, as the settings model has it.
struct SettingsDto : IPersistentMemoryDto {
    // These defaults serve twice: as the fallback of the first load and as the values shown in
    // demo mode. The order in AO_FIELDS is the order of the keys in the file.
    int level = 1;
    std::string name = "default";
    AO_FIELDS(level, name)
    bool operator==(const SettingsDto&) const = default;
};

namespace {

// A persistent model that follows the pattern of the job models: guard, instance, slot, load,
// save-on-change reaction bound to its lifetime.
class SettingsModel : public ReactiveModelBehaviour, public IReloadable {
public:
    static ModelInstance<SettingsModel> Instance;

    platform::Observable<int> Level{1};
    platform::Observable<std::string> Name{std::string("default")};
    platform::Observable<bool> Unsaved{false};  // not part of the record
    // Counts runs of the saving reaction, so a test can tell that no save ran even where the
    // file's text would be the same.
    int Saves = 0;

    void Initialize() override {
        // A refused model returns before it has a repository or a reaction, so Reload and
        // SetModelMode must not be called on it.
        if (!GuardSingleton(Instance)) return;
        Instance.Set(this);
        _repository.emplace(SettingsDto{}, ModelMode::Normal);
        // Loading comes before the reaction, whose run would otherwise save the initial values
        // over the stored ones before they were read.
        LoadDataFromFile();
        // The reaction depends on what ToDto reads with Get, which is Level and Name. A new stored
        // field must be read there as well, or changing it will not cause a save.
        platform::Autorun(Lifetime(), [this] {
            ++Saves;
            _repository->Save(ToDto());
        });
    }

    bool ClearAndReload() override { return true; }

    void SetModelMode(ModelMode mode) override {
        // The mode has to change first: setting the defaults triggers the saving reaction, and in
        // Normal mode that would overwrite the stored record.
        _repository->Mode = mode;
        if (mode == ModelMode::Demo) SetDataFromDto(SettingsDto{});
    }

    void Reload() override { LoadDataFromFile(); }

private:
    void LoadDataFromFile() { SetDataFromDto(_repository->Load(SettingsDto{})); }
    void SetDataFromDto(const SettingsDto& dto) {
        // Both values change as one step, so the reaction does not save a new level together with
        // an old name.
        platform::Batch([&] {
            Level.Set(dto.level);
            Name.Set(dto.name);
        });
    }
    SettingsDto ToDto() const {
        SettingsDto dto;
        dto.level = Level.Get();
        dto.name = Name.Get();
        return dto;
    }

    std::optional<PersistentMemoryRepository<SettingsDto>> _repository;
};

ModelInstance<SettingsModel> SettingsModel::Instance;

// A model without a file; it keeps the base's defaults.
class PlainModel : public ReactiveModelBehaviour {
public:
    void Initialize() override {}
};

// A file that cannot be opened reads as an empty text, so a missing file shows up as a failed
// comparison.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Models : public ::testing::Test {
protected:
    void SetUp() override { SettingsModel::Instance.Clear(); }
    std::string Stored() const { return ReadAll(_folder.Data() / "settings.txt"); }
    ScopedDataFolder _folder;
};

}  // namespace

TEST_F(Models, FirstLoadWritesTheDefaultsAndEverySavedChangeRewritesTheFile) {
    SettingsModel model;
    model.Initialize();
    EXPECT_EQ(Stored(), R"({"level":1,"name":"default"})");

    model.Level.Set(5);
    EXPECT_EQ(Stored(), R"({"level":5,"name":"default"})");
    int saves = model.Saves;
    model.Unsaved.Set(true);
    model.Level.Set(5);  // unchanged
    EXPECT_EQ(model.Saves, saves);

    SettingsModel next;
    // The first model is still alive and holds the slot; without this the new one would be refused
    // and would never load the 5.
    SettingsModel::Instance.Clear();
    next.Initialize();
    EXPECT_EQ(next.Level.Get(), 5);
}

TEST_F(Models, ASecondComponentDestroysItselfAndTheFirstKeepsWorking) {
    SettingsModel first;
    first.Initialize();
    SettingsModel second;
    bool sceneObjectDestroyed = false;
    // Must be set before Initialize, because the refused model destroys itself inside that call.
    second.SetDestroyHandler([&] { sceneObjectDestroyed = true; });
    second.Initialize();

    EXPECT_TRUE(sceneObjectDestroyed);
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_EQ(SettingsModel::Instance.Get(), &first);
    first.Level.Set(3);
    EXPECT_EQ(Stored(), R"({"level":3,"name":"default"})");
}

TEST_F(Models, AfterASceneReloadTheNewComponentTakesOver) {
    auto old = std::make_unique<SettingsModel>();
    old->Initialize();
    old->Level.Set(4);
    // The scene goes; nobody clears the instance.
    old.reset();
    // The slot reads as empty once its model is gone, which is what lets the next model pass the
    // guard.
    EXPECT_EQ(SettingsModel::Instance.Get(), nullptr);

    SettingsModel fresh;
    fresh.Initialize();
    EXPECT_FALSE(fresh.IsDestroyed());
    EXPECT_EQ(SettingsModel::Instance.Get(), &fresh);
    EXPECT_EQ(fresh.Level.Get(), 4);
}

TEST_F(Models, ADestroyedModelStopsSaving) {
    SettingsModel model;
    model.Initialize();
    model.Destroy();
    // The observable still takes the value, but the reaction ended with the lifetime, so the file
    // keeps the level 1 from Initialize.
    model.Level.Set(8);
    EXPECT_EQ(Stored(), R"({"level":1,"name":"default"})");
    EXPECT_EQ(SettingsModel::Instance.Get(), nullptr);
}

TEST_F(Models, ADemoLeavesTheStoredStateAsItWas) {
    SettingsModel model;
    model.Initialize();
    model.Level.Set(6);
    model.Name.Set("job");
    const std::string before = Stored();
    PlainModel plain;
    std::vector<ReactiveModelBehaviour*> models = {&plain, &model};

    SwitchModelMode(models, ModelMode::Demo);
    EXPECT_EQ(model.Level.Get(), 1);
    EXPECT_EQ(model.Name.Get(), "default");
    // Edits made during the demo still run the reaction; it is the repository's mode that keeps
    // them out of the file.
    model.Level.Set(9);
    model.Name.Set("demo");
    EXPECT_EQ(Stored(), before);

    SwitchModelMode(models, ModelMode::Normal);
    // The demo left 9 and "demo" in the observables, so 6 and "job" can only have come back from
    // the file.
    EXPECT_EQ(model.Level.Get(), 6);
    EXPECT_EQ(model.Name.Get(), "job");
    EXPECT_EQ(Stored(), before);
}

TEST_F(Models, TheBaseOperationsDoNothing) {
    PlainModel plain;
    EXPECT_FALSE(plain.ClearAndReload());
    plain.SetModelMode(ModelMode::Demo);
    int disposed = 0;
    // The second Destroy must not run the callback again. The model in the block below is never
    // destroyed by hand, so its callback runs when the scope ends and brings the count to 2.
    plain.Lifetime().Register([&] { ++disposed; });
    plain.Destroy();
    plain.Destroy();
    EXPECT_EQ(disposed, 1);

    {
        ReactiveModel model;
        EXPECT_FALSE(model.ClearAndReload());
        model.Lifetime().Register([&] { ++disposed; });
    }
    EXPECT_EQ(disposed, 2);
}
