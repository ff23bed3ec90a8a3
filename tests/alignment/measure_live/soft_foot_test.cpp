/*
 * Tests the soft-foot model's four readings from the start of a foot's run to the saved file. A
 * fake run replaces the real one: selecting a foot starts a call, the test raises values through
 * it, and clearing or changing the foot fires the stop event that ends it with an answer. The
 * model shows values as they arrive but saves after the run ends, on a worker thread, so file
 * checks wait for the expected content. An empty reading is stored as 0 and read back as empty.
 */
#include "alignment/measure_live/soft_foot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/fake_clock.h"

namespace {

using Models::SoftFoot;
using Result = Libraries::AOResult<float>;

// The unit operations' run, played by hand: each call waits for its stop event and answers the
// last value it raised (or the failure it is given).
class FakeRun {
public:
    // One started run. It is held by shared pointer because both the list of calls and the stop
    // subscription refer to it. The values event belongs to the caller, so raising is valid only
    // while that event exists.
    struct Call {
        platform::Event<float>* Values = nullptr;
        platform::TaskCompletionSource<Result> Done;
        // Read at the moment the run finishes, so a test has to set it before it stops the foot.
        // Left empty, the run answers with the last raised value.
        std::optional<Result> Answer;
        float Last = 0.0f;
        bool Stopped = false;

        void Raise(float v) {
            Last = v;
            Values->Invoke(v);
        }
        // A stop and a test can both end the same call, hence the attempt to set the result
        // instead of a plain set.
        void Finish() { Done.TrySetResult(Answer ? *Answer : Result(Last)); }
    };

    FakeRun() {
        // The run is static, so the earlier one is kept here and put back in the destructor.
        _previous = SoftFoot::SetSoftFootRun([this](platform::Event<float>* values, platform::Event<>* stop) {
            auto call = std::make_shared<Call>();
            call->Values = values;
            stop->SubscribeOnce([call] {
                call->Stopped = true;
                call->Finish();
            });
            Calls.push_back(call);
            return call->Done.Task();
        });
    }
    ~FakeRun() { SoftFoot::SetSoftFootRun(std::move(_previous)); }

    // In starting order: index 0 is the first run and back() the latest.
    std::vector<std::shared_ptr<Call>> Calls;

private:
    SoftFoot::SoftFootRun _previous;
};

class SoftFootModel : public ::testing::Test {
protected:
    std::filesystem::path File() const { return _folder.Data() / "soft_foot.txt"; }
    void Write(const std::string& text) const {
        std::filesystem::create_directories(_folder.Data());
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
    }
    std::string Read() const {
        // Returns the exact text, so tests can tell an empty list from four zeros. A missing file
        // reads as an empty string.
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // What the file holds as numbers; empty without a readable file.
    std::vector<float> Stored() const {
        SoftFootDto dto;
        Libraries::AOOption<SoftFootDto> loaded = Libraries::SaveSystem::Load<SoftFootDto>("soft_foot");
        if (!loaded.TryPick(dto)) return {};
        return dto.Feet;
    }
    // Ticks until the save written on the worker thread shows, and answers what the file holds.
    // The worker is given real time (up to a minute): on a loaded machine it may not have run
    // at all while many fake frames pass.
    std::vector<float> SavedAs(const std::vector<float>& expected) {
        // 6000 waits of 10 ms make up the minute. After a timeout the loop ends and the actual
        // content is returned, so the failed comparison shows what was stored.
        for (int i = 0; i < 6000 && Stored() != expected; ++i) {
            clock.Loop().WaitForPosted(std::chrono::milliseconds(10));
            clock.RunFrames(1);
        }
        return Stored();
    }
    // For tests where there is no new file content to wait for.
    void Settle() { clock.Advance(500); }

    Libraries::ScopedDataFolder _folder;
    platform::FakeClock clock;
    FakeRun run;
};

std::vector<std::optional<float>> Feet(const SoftFoot& model) { return *model.Feet(); }

TEST_F(SoftFootModel, StoredZeroReadsAsNotMeasuredAndCompletedNeedsAllFour) {
    Write(R"({"Feet":[0.12,0,0.05,0.3]})");
    SoftFoot model;
    model.Initialize();
    EXPECT_EQ(SoftFoot::Instance(), &model);
    EXPECT_EQ(Feet(model), (std::vector<std::optional<float>>{0.12f, std::nullopt, 0.05f, 0.3f}));
    // Three feet have readings, and the stored 0 counts as missing.
    EXPECT_FALSE(model.Completed());
}

TEST_F(SoftFootModel, ShortOrMissingListsLoadAsFourEmptyReadings) {
    for (const char* text : {R"({"Feet":[0.1,0.2,0.3]})", R"({})", R"({"Feet":[]})"}) {
        Write(text);
        // A list of the wrong length is dropped as a whole: the three values 0.1, 0.2 and 0.3 are
        // not padded with an empty fourth.
        SoftFoot model;
        model.Initialize();
        EXPECT_EQ(Feet(model), SoftFoot::DEFAULT_FEET) << text;
    }
    // A value written as null (not a number) is no reading either.
    Write(R"({"Feet":[null,0.2,0.3,0.4]})");
    SoftFoot model;
    model.Initialize();
    EXPECT_EQ(Feet(model), (std::vector<std::optional<float>>{std::nullopt, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(SoftFoot::DEFAULT_FEET, (std::vector<std::optional<float>>(4)));
}

TEST_F(SoftFootModel, FirstStartWritesAnEmptyRecord) {
    SoftFoot model;
    model.Initialize();
    EXPECT_EQ(Feet(model), SoftFoot::DEFAULT_FEET);
    EXPECT_EQ(Read(), R"({"Feet":[]})");
}

TEST_F(SoftFootModel, EveryValueOfARunIsPublishedAndTheLastIsSaved) {
    SoftFoot model;
    model.Initialize();
    int publications = 0;
    platform::Lifetime lifetime;
    platform::Autorun(lifetime, [&] {
        model.Feet();
        ++publications;
    });
    // The autorun has already run once on creation to register its dependency on the readings; the
    // count starts after that.
    publications = 0;

    model.SetActiveFoot(2);
    ASSERT_EQ(run.Calls.size(), 1u);
    EXPECT_EQ(model.ActiveFoot(), 2);
    // A foot shows 0 as soon as its run starts, before any value arrives. Only in the file does 0
    // mean not measured.
    EXPECT_EQ(Feet(model)[2], 0.0f);
    // The repeated 0.03 must be published too, so an unchanged value still notifies observers.
    for (float v : {0.01f, 0.03f, 0.03f}) {
        const int before = publications;
        run.Calls[0]->Raise(v);
        EXPECT_EQ(publications, before + 1);
        EXPECT_EQ(Feet(model)[2], v);
    }
    EXPECT_EQ(Read(), R"({"Feet":[]})");

    model.SetActiveFoot(std::nullopt);
    EXPECT_TRUE(run.Calls[0]->Stopped);
    EXPECT_EQ(model.ActiveFoot(), std::nullopt);
    
    EXPECT_EQ(SavedAs((std::vector<float>{0, 0, 0.03f, 0})), (std::vector<float>{0, 0, 0.03f, 0}));
    lifetime.Dispose();
}

TEST_F(SoftFootModel, SameFootAgainChangesNothingAnotherFootStopsTheFirst) {
    SoftFoot model;
    model.Initialize();
    model.SetActiveFoot(2);
    run.Calls[0]->Raise(0.02f);
    model.SetActiveFoot(2);
    EXPECT_EQ(run.Calls.size(), 1u);
    EXPECT_FALSE(run.Calls[0]->Stopped);

    // Changing the foot ends the first run before the second starts, and foot 2 keeps its last
    // value of 0.02.
    model.SetActiveFoot(3);
    EXPECT_TRUE(run.Calls[0]->Stopped);
    ASSERT_EQ(run.Calls.size(), 2u);
    EXPECT_FALSE(run.Calls[1]->Stopped);
    EXPECT_EQ(model.ActiveFoot(), 3);
    run.Calls[1]->Raise(0.07f);
    EXPECT_EQ(Feet(model), (std::vector<std::optional<float>>{std::nullopt, std::nullopt, 0.02f, 0.07f}));
    model.SetActiveFoot(std::nullopt);
    
    EXPECT_EQ(SavedAs((std::vector<float>{0, 0, 0.02f, 0.07f})), (std::vector<float>{0, 0, 0.02f, 0.07f}));
    // Valid feet are 0 to 3.
    EXPECT_THROW(model.SetActiveFoot(4), std::out_of_range);
    EXPECT_THROW(model.SetActiveFoot(-1), std::out_of_range);
}

TEST_F(SoftFootModel, CompletedOnceFourReadingsArePresentAndNoFootIsActive) {
    SoftFoot model;
    model.Initialize();
    for (int foot = 0; foot < 4; ++foot) {
        model.SetActiveFoot(foot);
        run.Calls.back()->Raise(0.01f * static_cast<float>(foot + 1));
    }
    // All four readings are present here, but foot 3 is still running.
    EXPECT_FALSE(model.Completed());
    model.SetActiveFoot(std::nullopt);
    EXPECT_TRUE(model.Completed());
    
    EXPECT_EQ(SavedAs((std::vector<float>{0.01f, 0.02f, 0.03f, 0.04f})), (std::vector<float>{0.01f, 0.02f, 0.03f, 0.04f}));
}

TEST_F(SoftFootModel, AFailedRunLeavesTheFootUnmeasured) {
    platform::Log::ScopedCapture log;
    {
        // This scope ends the first model before another one is created to load the file.
        SoftFoot model;
        model.Initialize();
        model.SetActiveFoot(1);
        run.Calls[0]->Raise(0.05f);
        run.Calls[0]->Answer = Result(Libraries::MakeFailure("BluetoothService:ConnectionError", "lost",
                                                             Libraries::FailureType::Error));
        model.SetActiveFoot(std::nullopt);
        // The 0.05 shown during the run is discarded, because the failed answer decides the
        // outcome.
        EXPECT_EQ(Feet(model)[1], std::nullopt) << "never a reading of 0";
        
        EXPECT_EQ(SavedAs((std::vector<float>{0, 0, 0, 0})), (std::vector<float>{0, 0, 0, 0}));
        EXPECT_TRUE(log.Contains("lost"));
    }
    SoftFoot reloaded;
    reloaded.Initialize();
    EXPECT_EQ(Feet(reloaded), SoftFoot::DEFAULT_FEET);
}

TEST_F(SoftFootModel, ValuesThatAreNotFiniteAreNeitherShownNorStored) {
    platform::Log::ScopedCapture log;
    SoftFoot model;
    model.Initialize();
    model.SetActiveFoot(0);
    run.Calls[0]->Raise(0.04f);
    run.Calls[0]->Raise(std::numeric_limits<float>::infinity());
    // The infinite value is skipped and the last finite one stays visible.
    EXPECT_EQ(Feet(model)[0], 0.04f);
    // A final answer that is not a number empties the foot, even though 0.04 had been shown.
    run.Calls[0]->Answer = Result(std::numeric_limits<float>::quiet_NaN());
    model.SetActiveFoot(std::nullopt);
    EXPECT_EQ(Feet(model)[0], std::nullopt);
    
    EXPECT_EQ(SavedAs((std::vector<float>{0, 0, 0, 0})), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(log.Contains("not a finite number"));
}

TEST_F(SoftFootModel, WithoutARunTheFootStaysUnmeasured) {
    platform::Log::ScopedCapture log;
    // Takes out the fake run, which is kept so it can be put back at the end.
    auto previous = SoftFoot::SetSoftFootRun(nullptr);
    SoftFoot model;
    model.Initialize();
    model.SetActiveFoot(3);
    Settle();
    EXPECT_EQ(Feet(model)[3], std::nullopt);
    EXPECT_EQ(SavedAs(std::vector<float>{0, 0, 0, 0}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(log.Contains("No soft-foot run"));
    SoftFoot::SetSoftFootRun(std::move(previous));
}

TEST_F(SoftFootModel, NewJobEmptiesTheReadingsOfAnEarlierJob) {
    SoftFoot model;
    model.Initialize();
    model.SetActiveFoot(0);
    run.Calls[0]->Raise(0.2f);
    model.SetActiveFoot(std::nullopt);
    
    // Waits for the save to reach the file first, so that clearing has an earlier record to
    // replace and no write is still on its way.
    ASSERT_EQ(SavedAs((std::vector<float>{0.2f, 0, 0, 0})), (std::vector<float>{0.2f, 0, 0, 0}));
    EXPECT_TRUE(model.ClearAndReload());
    EXPECT_EQ(Feet(model), SoftFoot::DEFAULT_FEET);
    EXPECT_EQ(Read(), R"({"Feet":[]})");
}

TEST_F(SoftFootModel, DemoReadingsLiveInMemoryOnly) {
    Write(R"({"Feet":[0.1,0.2,0.3,0.4]})");
    SoftFoot model;
    model.Initialize();
    model.SetModelMode(Libraries::ModelMode::Demo);
    // Entering demo mode empties the readings in memory at once and leaves the stored ones alone.
    EXPECT_EQ(Feet(model), SoftFoot::DEFAULT_FEET);
    model.SetActiveFoot(1);
    run.Calls[0]->Raise(0.5f);
    model.SetActiveFoot(std::nullopt);
    Settle();
    EXPECT_EQ(Feet(model)[1], 0.5f);
    model.ClearAndReload();
    EXPECT_EQ(Read(), R"({"Feet":[0.1,0.2,0.3,0.4]})");

    // The mode is switched back before reloading, so that the stored values replace the demo ones.
    model.SetModelMode(Libraries::ModelMode::Normal);
    model.Reload();
    EXPECT_EQ(Feet(model), (std::vector<std::optional<float>>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(SoftFootModel, SecondInstanceDestroysItselfAndADestroyedModelIgnoresItsRun) {
    SoftFoot first;
    first.Initialize();
    SoftFoot second;
    second.Initialize();
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_EQ(SoftFoot::Instance(), &first);

    {
        SoftFoot gone;
        // Not the instance, but its run still must not outlive it unsafely.
        first.Destroy();
        gone.Initialize();
        gone.SetActiveFoot(0);
        ASSERT_EQ(run.Calls.size(), 1u);
        // Destroyed while its run is still open. The late value and finish come inside this scope,
        // while the object's storage still exists, and neither may reach the file.
        gone.Destroy();
        run.Calls[0]->Raise(0.3f);
        run.Calls[0]->Finish();
        Settle();
    }
    EXPECT_EQ(Read(), R"({"Feet":[]})");
}

}  // namespace
