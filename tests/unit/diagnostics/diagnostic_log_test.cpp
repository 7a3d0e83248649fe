#include "diagnostics/diagnostic_log.h"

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

TEST(DiagnosticLog, AFileThatCannotBeCreatedLeavesLoggingOff) {
    const std::wstring path = tempLogPath(L"no such folder\\run.log");
    EXPECT_FALSE(diagnostics::openLog(path));
    EXPECT_FALSE(diagnostics::logging());
    EXPECT_EQ(diagnostics::nextInstallerLogPath(), L"");
    diagnostics::log(L"nowhere to go");  // does nothing, and does not fail
}

TEST(DiagnosticLog, InstallerLogsAreNumberedBesideTheLog) {
    const std::wstring path = tempLogPath(L"numbered.log");
    ASSERT_TRUE(diagnostics::openLog(path));
    const std::wstring first = diagnostics::nextInstallerLogPath();
    const std::wstring second = diagnostics::nextInstallerLogPath();
    diagnostics::closeLog();
    EXPECT_EQ(second.substr(0, path.size()), path);
    EXPECT_EQ(second.substr(path.size(), 9), L".msiexec-");
    EXPECT_NE(first, second);
    ::DeleteFileW(path.c_str());
}
