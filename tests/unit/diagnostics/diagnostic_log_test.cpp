#include "diagnostics/diagnostic_log.h"

#include "base/unique_any.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring tempLogPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name;
    ::DeleteFileW(path.c_str());
    return path;
}

std::vector<std::string> linesOf(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(DiagnosticLog, LinesOfSeveralThreadsArriveWholeInUtf8WithTimeAndThread) {
    const std::wstring path = tempLogPath(L"diagnostic_log_test.log");
    ASSERT_TRUE(diagnostics::openLog(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                diagnostics::log(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i) + L" \x00E9\x20AC");
        });
    for (std::thread& thread : threads) thread.join();
    diagnostics::log(L"fetching http://user:secret@host/x");
    diagnostics::closeLog();
    EXPECT_FALSE(diagnostics::logging());
    diagnostics::log(L"after the close");

    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 801u);
    for (const std::string& line : lines) {
        // "<ms> ms  [<thread>]  <text>\r"
        ASSERT_NE(line.find(" ms  ["), std::string::npos) << line;
        ASSERT_EQ(line.back(), '\r') << line;
    }
    EXPECT_NE(lines[0].find("\xC3\xA9\xE2\x82\xAC\r"), std::string::npos) << "UTF-8 of e-acute and the euro sign";
    EXPECT_NE(lines.back().find("  fetching http://host/x"), std::string::npos) << lines.back();
    ::DeleteFileW(path.c_str());
}

TEST(DiagnosticLog, AFileThatCannotBeCreatedLeavesLoggingOffAndTheEarlierLogClosed) {
    const std::wstring earlier = tempLogPath(L"earlier.log");
    ASSERT_TRUE(diagnostics::openLog(earlier));
    diagnostics::log(L"first run");
    EXPECT_FALSE(diagnostics::openLog(tempLogPath(L"no such folder\\run.log")));
    EXPECT_FALSE(diagnostics::logging());
    EXPECT_EQ(diagnostics::nextInstallerLogPath(), L"");
    diagnostics::log(L"nowhere to go");
    const std::vector<std::string> lines = linesOf(earlier);
    ASSERT_EQ(lines.size(), 1u) << "a line after the failed open went to the earlier log";
    EXPECT_NE(lines[0].find("first run"), std::string::npos);
    ::DeleteFileW(earlier.c_str());
}

// ".msiexec-<n>.log" beside the log: the number following the last one taken,
// past every name that already exists (an earlier run's installer logs).
TEST(DiagnosticLog, InstallerLogsAreNumberedBesideTheLogPastExistingFiles) {
    const std::wstring path = tempLogPath(L"numbered.log");
    const std::wstring stem = path + L".msiexec-";
    ASSERT_TRUE(diagnostics::openLog(path));
    const std::wstring first = diagnostics::nextInstallerLogPath();
    ASSERT_EQ(first.substr(0, stem.size()), stem);
    ASSERT_EQ(first.substr(first.size() - 4), L".log");
    const int n = std::stoi(first.substr(stem.size()));
    EXPECT_EQ(diagnostics::nextInstallerLogPath(), stem + std::to_wstring(n + 1) + L".log");
    for (int taken : {n + 2, n + 3}) {
        const std::wstring name = stem + std::to_wstring(taken) + L".log";
        const base::unique_file made(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(made);
    }
    const std::wstring third = diagnostics::nextInstallerLogPath();
    diagnostics::closeLog();
    EXPECT_EQ(third, stem + std::to_wstring(n + 4) + L".log") << "an earlier run's installer logs are kept";
    EXPECT_NE(::GetFileAttributesW(third.c_str()), INVALID_FILE_ATTRIBUTES) << "the name is held by its file";
    for (int i = n; i <= n + 4; ++i) ::DeleteFileW((stem + std::to_wstring(i) + L".log").c_str());
    ::DeleteFileW(path.c_str());
}
