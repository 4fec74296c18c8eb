/*
 * Copies a running job's counters into a plain ProgressSnapshot, then formats snapshot fields as
 * label text with snprintf. The caller reads the job once per refresh and formats without touching
 * it again.
 */
#include "indexing/ProgressDisplay.h"

#include <algorithm>
#include <cstdio>

#include "foundation/DString.h"
#include "foundation/NumberFormat.h"
#include "indexing/CZerivozaRedaded.h"
#include "environment/SystemUtilities.h"

namespace ProgressDisplay {

ProgressSnapshot Take(CZerivozaRedaded& job) {
    ProgressSnapshot s;
    job.Walker.GetCounts(s.files, s.folders, s.bytes);
    // Both percentages are clamped to 0..100 here, while perMilleDone is copied unclamped.
    s.percentDone = std::clamp(job.GetPercentDone(), 0, 100);
    s.perMilleDone = job.GetPerMilleDone();
    s.currentIndex = std::clamp(job.GetCurrentIndexPercent(), 0, 100);
    s.elapsedSeconds = job.GetElapsedSeconds();
    s.remainingSeconds = job.GetRemainingSeconds();
    s.nextIndex = job.NextIndex;
    s.indexCount = job.IndexCount;
    s.walking = job.Walking != 0;
    s.building = job.Building != 0;
    return s;
}

std::string BytesText(uint64_t bytes) {
    static const char* const kUnits[] = {" k", " MB", " GB"};
    const char* unit = "";
    // Example: 2,500,000,000 bytes becomes 2,500,000 " k" and then 2500 " MB", where the loop
    // stops. That gives "2500  MB", with two blanks because each unit begins with one.
    for (int step = 0; step < 3 && bytes > 100000; ++step) {
        bytes /= 1000;
        unit = kUnits[step];
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(static_cast<int32_t>(bytes)), unit);
    return text;
}

std::string TimeText(int32_t seconds) {
    if (seconds == 0) return "";
    char text[64];
    // 3725 seconds gives "1:02:05".
    std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d", static_cast<int>(seconds / 3600),
                  static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string PerMilleText(int32_t perMille) {
    char text[32];
    // 1000 per mille gives "100.0%".
    std::snprintf(text, sizeof text, "%2d.%d%%", static_cast<int>(perMille / 10),
                  static_cast<int>(perMille % 10));
    return text;
}

std::string PercentText(int32_t percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%2d%%", static_cast<int>(std::max(percent, 0)));
    return text;
}

std::string CountText(int32_t count) {
    DString text;
    AppendWithThousands(text, count, SystemUtilities::ThousandsSeparator().c_str());
    return text.str();
}

}  // namespace ProgressDisplay
