/*
 * Answers questions about the running user and machine from the environment, /proc and libc:
 * folders, the executable path, the host name, the thousands separator, optional debug output, and
 * calendar fields for Unix times in milliseconds. Folders other than home are returned with a
 * trailing slash through WithSlash. The time functions share Seconds and FromTm, which floor
 * negative times so the milliseconds stay within 0 to 999.
 */
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/SystemInfo.h"

namespace SystemInfo {

namespace {

// "/tmp" becomes "/tmp/"; a folder already ending in "/" is returned unchanged.
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return WithSlash(value);
    // Without a usable variable this falls back to, for example, "/home/u/.local/share/". With no
    // home folder the result is empty rather than a path from the root.
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    return WithSlash(home + "/" + fallbackBelowHome);
}

// tm counts years from 1900 and months from 0. The weekday keeps tm_wday numbering, where Sunday
// is 0.
CalendarTime FromTm(const struct tm& tm, int64_t ms) {
    CalendarTime out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    int64_t rest = ms % 1000;
    // ms = -1 gives rest -1 and millisecond 999.
    out.millisecond = static_cast<int32_t>(rest < 0 ? rest + 1000 : rest);
    return out;
}

// Floors instead of truncating: ms = -1 gives s = -1, so together with FromTm the time is
// 23:59:59.999 of the previous day.
time_t Seconds(int64_t ms) {
    int64_t s = ms / 1000;
    if (ms % 1000 < 0) --s;
    return static_cast<time_t>(s);
}

}  // namespace

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink neither adds a NUL nor reports truncation. A result that fills the buffer may
        // be cut short, so the buffer doubles (4096, 8192, and so on) and the call is retried.
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // Trailing slashes are trimmed, so "/home/u//" becomes "/home/u", while a lone "/" is kept.
    // With HOME unset or empty, the real uid's passwd entry is used instead.
    if (home != nullptr && home[0] != '\0') {
        std::string out(home);
        while (out.size() > 1 && out.back() == '/') out.pop_back();
        return out;
    }
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return std::string();
}

std::string DataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string TempFolder() {
    const char* value = std::getenv("TMPDIR");
    if (value != nullptr && value[0] != '\0') return WithSlash(value);
    return "/tmp/";
}

std::string HostName() {
    char name[256] = {};
    // The zeroed array and the size minus one keep a terminating NUL even when the name is
    // truncated.
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

std::string ThousandsSeparator() {
    // A locale object of our own: the process-wide locale may never have
    // been set from the environment, and setting it would affect everyone.
    locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return ",";
    // The text is copied before freelocale, because the returned string belongs to the locale.
    std::string separator = ::nl_langinfo_l(THOUSEP, locale);
    ::freelocale(locale);
    // "," is used when the locale cannot be built or gives an empty separator, as the C locale
    // does.
    return separator.empty() ? "," : separator;
}

void DebugOutput(const char* utf8) {
    // Writes only when the debug variable is set, whatever its value, even empty.
    if (utf8 == nullptr || std::getenv("WENDRAKE_DEBUG_OUTPUT") == nullptr) return;
    std::fputs(utf8, stderr);
    std::fflush(stderr);
}

int64_t CurrentTimeMs() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Milliseconds since the Unix epoch, with the nanoseconds truncated.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

CalendarTime UtcCalendar(int64_t ms) {
    time_t seconds = Seconds(ms);
    struct tm tm;
    // If the conversion fails, the fields stay zero because the call's result is not checked.
    std::memset(&tm, 0, sizeof tm);
    ::gmtime_r(&seconds, &tm);
    return FromTm(tm, ms);
}

CalendarTime LocalCalendar(int64_t ms) {
    time_t seconds = Seconds(ms);
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    ::localtime_r(&seconds, &tm);
    return FromTm(tm, ms);
}

}  // namespace SystemInfo
