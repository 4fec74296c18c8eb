/*
 * Checks SystemInfo's folder lookups from XDG variables, TMPDIR and HOME, its executable path,
 * thousands separator, debug output switch, UTC calendar conversion and host name. A local
 * ScopedEnv sets or clears one variable per scope and restores it afterwards, so each loop case
 * sees only its own values on top of a fixed HOME.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value is copied into old_ before setenv can invalidate getenv's pointer; a null
    // value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_;
    // Empty when the variable was unset, so the destructor removes it instead of setting it to an
    // empty string.
    std::optional<std::string> old_;
};

TEST(SystemInfoTest, UserFoldersFollowXdgRulesWithTrailingSlash) {
    struct Case {
        const char* dataHome;
        const char* configHome;
        const char* tmpdir;
        std::string data, config, temp;
    };
    // From these cases, absolute values get a trailing slash if they lack one; empty or relative
    // XDG values fall back to HOME-based defaults, and an empty TMPDIR falls back to /tmp/.
    const Case cases[] = {
        {"/x/data", "/x/conf/", "/x/tmp", "/x/data/", "/x/conf/", "/x/tmp/"},
        {nullptr, nullptr, nullptr, "/home/u/.local/share/", "/home/u/.config/", "/tmp/"},
        // Relative XDG values are ignored.
        {"rel/data", "", "", "/home/u/.local/share/", "/home/u/.config/", "/tmp/"},
    };
    ScopedEnv home("HOME", "/home/u");
    for (const Case& c : cases) {
        // Rebuilt each pass and restored at its end, so no case leaks into the next.
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv tmp("TMPDIR", c.tmpdir);
        EXPECT_EQ(SystemInfo::DataFolder(), c.data);
        EXPECT_EQ(SystemInfo::ConfigFolder(), c.config);
        EXPECT_EQ(SystemInfo::TempFolder(), c.temp);
    }
}

TEST(SystemInfoTest, ExecutablePathIsThisProgram) {
    std::string path = SystemInfo::ExecutablePath();
    // The test binary is built under the name test_platform.
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(SystemInfoTest, ThousandsSeparatorFallsBackToComma) {
    // Under the C locale the result is a comma.
    ScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(SystemInfo::ThousandsSeparator(), ",");
}

TEST(SystemInfoTest, DebugOutputOnlyWhileSwitchedOn) {
    {
        ScopedEnv off("WENDRAKE_DEBUG_OUTPUT", nullptr);
        testing::internal::CaptureStderr();
        // With the switch unset nothing reaches stderr; once on, the text is passed through
        // exactly, CR LF included.
        SystemInfo::DebugOutput("hidden\r\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    ScopedEnv on("WENDRAKE_DEBUG_OUTPUT", "1");
    testing::internal::CaptureStderr();
    SystemInfo::DebugOutput("ListFolder\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ListFolder\r\n");
}

TEST(SystemInfoTest, CalendarConversion) {
    // 2021-03-04 05:06:07.089 UTC, a Thursday.
    SystemInfo::CalendarTime t = SystemInfo::UtcCalendar(int64_t{1614834367} * 1000 + 89);
    EXPECT_EQ(std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) +
                  " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                  std::to_string(t.second) + "." + std::to_string(t.millisecond) + " w" +
                  std::to_string(t.weekday),
              "2021-3-4 5:6:7.89 w4");
    int64_t now = SystemInfo::CurrentTimeMs();
    EXPECT_GT(now, int64_t{1600000000} * 1000);
    // -1 ms falls before the epoch and rounds down to 1969 with 999 milliseconds, not up to 1970.
    EXPECT_EQ(SystemInfo::UtcCalendar(-1).year, 1969);  // before the epoch rounds down
    EXPECT_EQ(SystemInfo::UtcCalendar(-1).millisecond, 999);
}

TEST(SystemInfoTest, HostNameMatchesSystem) {
    char name[256] = {};
    // Passing one byte less than the buffer leaves a zero byte at its end even if the name is cut.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(SystemInfo::HostName(), name);
}

}  // namespace
