// ProgressDisplay: one snapshot of a running job's progress and the texts
// that show it (files grouped by thousands, bytes with their unit, the
// overall and current-index percentages, elapsed and remaining time). The
// dialog's timer and the command line's progress line both show these
// texts. Take a snapshot on the thread that watches the job.
#pragma once

#include <cstdint>
#include <string>

class CZerivozaRedaded;

struct ProgressSnapshot {
    int32_t files = 0;
    int32_t folders = 0;
    uint64_t bytes = 0;
    int32_t percentDone = 0;   // overall, clamped to 0..100
    int32_t perMilleDone = 0;  // overall, for the "%2d.%d%%" label
    int32_t currentIndex = 0;  // current index, clamped to 0..100
    int32_t elapsedSeconds = 0;
    int32_t remainingSeconds = 0;
    int32_t nextIndex = -1;
    int32_t indexCount = 0;
    bool walking = false;
    bool building = false;
};

namespace ProgressDisplay {

ProgressSnapshot Take(CZerivozaRedaded& job);

// "%d %s": divided by 1000 while above 100000, at most three times, with
// the units " k", " MB", " GB"; 100000 gives "100000 ", 100001 "100  k".
std::string BytesText(uint64_t bytes);
// "%d:%2.2d:%2.2d" with hours not wrapped at 24; 0 seconds gives "".
std::string TimeText(int32_t seconds);
// "%2d.%d%%" of a per-mille value: 45 gives " 4.5%".
std::string PerMilleText(int32_t perMille);
// "%2d%%", negative values shown as 0.
std::string PercentText(int32_t percent);
// The file count grouped by threes with the user's thousands separator.
std::string CountText(int32_t count);

}  // namespace ProgressDisplay
