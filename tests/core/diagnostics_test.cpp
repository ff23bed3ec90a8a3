/*
 * Checks the log file, the throttle and the timing line of the diagnostics code. The logger is
 * static state, so its fixture points the data folder at a temporary directory and resets the
 * logger around each test. The throttle runs on a fake clock and the timing line is read from a
 * log capture, so neither waits for real time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/app_paths.h"
#include "core/diagnostics/file_logger.h"
#include "core/diagnostics/measure_time.h"
#include "platform/core/fake_clock.h"
#include "platform/core/log.h"

using namespace Libraries;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class FileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        _dir = fs::temp_directory_path() / ("ao-logger-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        AppPaths::SetDataFolder(_dir);
        FileLogger::Reset();
        FileLogger::SetEnabled(true);
    }
    void TearDown() override {
        FileLogger::Reset();
        fs::remove_all(_dir);
    }
    fs::path _dir;
};

TEST_F(FileLoggerTest, FirstLogCreatesDatedFileWithStartLine) {
    FileLogger::Log("hello");
    auto path = FileLogger::LogFilePath();
    EXPECT_EQ(path.parent_path(), _dir / "Logs");
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(log_\d{8}_\d{6}\.txt)")));
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}[+-]\d\d:\d\d)";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("--- Log started " + time + " ---"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[INFO\] )" + time + " hello"))) << lines[1];
}

TEST_F(FileLoggerTest, SetFileAppendsOrStartsAfreshAndDisabledWritesNothing) {
    FileLogger::SetFile("a.txt", true);
    FileLogger::Log(MakeFailure("N", "M"), 12, "Execute");
    FileLogger::Log(FailurePtr{});
    FileLogger::SetFile("a.txt", true);
    // The start line, the failure, the null failure and a second start line from reopening in
    // append mode make 4.
    EXPECT_EQ(ReadLines(_dir / "Logs" / "a.txt").size(), 4u);
    EXPECT_NE(ReadLines(_dir / "Logs" / "a.txt")[1].find("[Error] N: M + (caller: Execute, line: 12)"), std::string::npos);
    EXPECT_NE(ReadLines(_dir / "Logs" / "a.txt")[2].find("Failure: <null>"), std::string::npos);
    FileLogger::SetFile("a.txt", false);
    // Opening without append drops the earlier four lines and leaves a new start line.
    EXPECT_EQ(ReadLines(_dir / "Logs" / "a.txt").size(), 1u);

    FileLogger::Reset();
    FileLogger::SetEnabled(false);
    FileLogger::Log("nothing");
    EXPECT_TRUE(FileLogger::LogFilePath().empty());
    // The switch is static and outlives this test, so it is turned on again.
    FileLogger::SetEnabled(true);
}

TEST(ThrottleTest, RunsAboutOncePerIntervalAndNotBeforeTheFirst) {
    platform::FakeClock clock;
    int runs = 0;
    auto throttled = ThrottleDebounce::Throttle([&] { ++runs; }, 1.0f);
    clock.Advance(500);
    throttled();
    EXPECT_EQ(runs, 0);
    for (int i = 0; i < 200; ++i) {  // 3.2 s of frames from 0.5 s
        clock.Tick();
        throttled();
    }
    // The frames end near 3.7 s, when three whole intervals of 1 s have passed since the throttle
    // was made and a fourth has not.
    EXPECT_EQ(runs, 3);
}

TEST(MeasureTimeTest, LogsTookLine) {
    platform::Log::ScopedCapture log;
    MeasureTime::Start("fit")();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(std::regex_match(log.Lines()[0].Text, std::regex(R"(fit took [0-9.e-]+ ms)"))) << log.Lines()[0].Text;
}

}  // namespace
