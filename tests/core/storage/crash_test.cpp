#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "core/log.h"
#include "core/storage/scoped_data_folder.h"
#include "tests/core/storage/crash_records.h"

extern char** environ;

using namespace Libraries;
namespace fs = std::filesystem;

namespace {

pid_t SpawnSaver(const fs::path& dataFolder, int firstVariant, int& readEnd) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string exe = SAVE_CRASH_CHILD;
    std::string folder = dataFolder.string();
    std::string first = std::to_string(firstVariant);
    char* argv[] = {exe.data(), folder.data(), first.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    readEnd = fds[0];
    return pid;
}

bool HasTemporary(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().filename().string().find(".tmp-") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// A process killed at a random moment of a save leaves either the old or the new file, whole.
TEST(SaveCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
    ScopedDataFolder folder;
    Log::ScopedCapture quiet;
    SaveSystem::Initialize();
    const ResultMeasurementsDto contents[2] = {CrashRecord(0), CrashRecord(1)};
    SaveSystem::Save(contents[0], "results");

    std::mt19937 random(20240601);
    int interrupted = 0;
    int seen[2] = {0, 0};
    const int runs = 80;
    for (int run = 0; run < runs; ++run) {
        int readEnd = -1;
        pid_t pid = SpawnSaver(folder.Root(), run % 2, readEnd);
        ASSERT_GT(pid, 0);
        // Wait (blocking read, no sleep) until it has finished a save, so it is saving steadily.
        char byte;
        ASSERT_EQ(::read(readEnd, &byte, 1), 1);
        // Most runs aim at the write itself: watch for the temporary file, then kill it after a
        // random amount of busy work; the others kill it anywhere in a save.
        if (random() % 4 != 0) {
            for (int polls = 0; polls < 200000 && !HasTemporary(folder.Data()); ++polls) {
            }
        }
        volatile unsigned spin = 0;
        unsigned work = random() % 400000;
        for (unsigned i = 0; i < work; ++i) spin = spin + 1;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(readEnd);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;
        interrupted += HasTemporary(folder.Data()) ? 1 : 0;

        ResultMeasurementsDto stored;
        ASSERT_TRUE(SaveSystem::Load<ResultMeasurementsDto>("results").TryPick(stored)) << "run " << run;
        ASSERT_TRUE(stored == contents[0] || stored == contents[1]) << "run " << run;
        ++seen[stored == contents[0] ? 0 : 1];
        // The next start clears what the killed save left behind.
        SaveSystem::SetDataFolder(folder.Root());
        SaveSystem::Initialize();
    }
    // Proof that kills did land in the middle of saves.
    EXPECT_GT(interrupted, 0);
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    RecordProperty("interrupted_saves", interrupted);
}
