// SystemInfo: facts about the machine and the user that the system asks the
// platform for: where the running program lies, the user's data, settings
// and temporary folders, the host name, the clock, the locale's thousands
// separator, and the debugger output channel. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace SystemInfo {

// The running executable's full path; empty when it cannot be read.
std::string ExecutablePath();

// Folders end in "/". Data: $XDG_DATA_HOME or ~/.local/share. Config:
// $XDG_CONFIG_HOME or ~/.config (relative XDG values are ignored, as the
// XDG rules say). Temp: $TMPDIR or /tmp.
std::string DataFolder();
std::string ConfigFolder();
std::string TempFolder();

// The user's home folder without a trailing "/"; empty when unknown.
std::string HomeFolder();

// The machine's host name; empty when it cannot be read.
std::string HostName();

// The user's locale (LC_NUMERIC) thousands separator, "," when it has none.
std::string ThousandsSeparator();

// Writes text to standard error while WENDRAKE_DEBUG_OUTPUT is set in the
// environment; does nothing otherwise.
void DebugOutput(const char* utf8);

struct CalendarTime {
    int32_t year = 0;
    int32_t month = 0;  // 1..12
    int32_t day = 0;    // 1..31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t weekday = 0;  // 0 = Sunday
};

// Milliseconds since 1970-01-01 UTC.
int64_t CurrentTimeMs();
// Breaks a time (milliseconds since 1970 UTC) into UTC or local calendar form.
CalendarTime UtcCalendar(int64_t ms);
CalendarTime LocalCalendar(int64_t ms);

}  // namespace SystemInfo
