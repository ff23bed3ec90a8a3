// Saves two contents of one file in turn (the one named by the second argument first), forever, and reports each finished save with one byte on
// stdout, until it is killed.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/storage/save_system.h"
#include "tests/core/storage/crash_records.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Libraries::SaveSystem::SetDataFolder(argv[1]);
    Libraries::SaveSystem::Initialize();
    const ResultMeasurementsDto records[2] = {CrashRecord(0), CrashRecord(1)};
    unsigned first = argc > 2 && argv[2][0] == '1' ? 1 : 0;
    for (unsigned n = first;; ++n) {
        Libraries::SaveSystem::Save(records[n % 2], "results");
        char done = 'x';
        if (::write(1, &done, 1) != 1) return 3;
    }
}
