/*
 * Checks the static text formatters of ProgressDisplay against fixed expectations: byte counts
 * scaled to a unit, hour-minute-second times, tenths of a percent and whole percents.
 */
#include "indexing/ProgressDisplay.h"

#include <gtest/gtest.h>

// Counts up to 100000 stay unscaled, while one more is divided by a thousand; scaling stops after
// three steps at GB.
TEST(ProgressDisplay, BytesScaleByThousandsWithTheirUnit) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 "},
        {100000, "100000 "},
        {100001, "100  k"},
        {250000000, "250  MB"},
        {250000000000ull, "250  GB"},
        {250000000000000ull, "250000  GB"},  // three steps at most
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressDisplay::BytesText(c.bytes), c.text) << c.bytes;
}

TEST(ProgressDisplay, TimesAndPercentages) {
    // Zero seconds gives empty text rather than 0:00:00.
    EXPECT_EQ(ProgressDisplay::TimeText(0), "");
    EXPECT_EQ(ProgressDisplay::TimeText(59), "0:00:59");
    EXPECT_EQ(ProgressDisplay::TimeText(3600), "1:00:00");
    EXPECT_EQ(ProgressDisplay::TimeText(90000), "25:00:00");
    EXPECT_EQ(ProgressDisplay::PerMilleText(45), " 4.5%");
    EXPECT_EQ(ProgressDisplay::PerMilleText(1000), "100.0%");
    EXPECT_EQ(ProgressDisplay::PercentText(18), "18%");
    EXPECT_EQ(ProgressDisplay::PercentText(-3), " 0%");
}
