/*
 * Tests how job settings join their entries into one quoted string and split them back. They also
 * save to and load from an application profile whose user and machine hives are files named by
 * environment variables. Last, they check how the IndexerThreads cap combines with the core count.
 * debugLogging and indexerThreads set before Save do not come back from Load.
 */
#include "indexing/JobSettings.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

TEST(JobSettings, EntriesSurviveTheSavedFormAndHandWrittenListsSplit) {
    // The entries hold a space, a comma and angle-bracket suffixes; joining quotes each one, so
    // the comma in "/data/a,b" does not split it.
    const std::vector<std::string> entries = {"/home/me/My Documents<+>", "/data/a,b", "/x<2>"};
    EXPECT_EQ(JobSettings::JoinEntries(entries),
              "\"/home/me/My Documents<+>\", \"/data/a,b\", \"/x<2>\"");
    EXPECT_EQ(JobSettings::SplitEntries(JobSettings::JoinEntries(entries)), entries);
    // An unquoted hand-written list splits on commas and drops the blanks around each entry;
    // blanks and separators alone give no entries.
    EXPECT_EQ(JobSettings::SplitEntries("C:\\A<+>, D:\\B"),
              (std::vector<std::string>{"C:\\A<+>", "D:\\B"}));
    EXPECT_TRUE(JobSettings::SplitEntries(" ,; ").empty());
}

TEST(JobSettings, SaveAndLoadThroughTheProfileKeepingDebugLoggingReadOnly) {
    TempDir dir;
    // Both hive variables point into the temporary folder, so the profile reads and writes files
    // there.
    setenv("WENDRAKE_USER_HIVE", dir.file("user.reg").c_str(), 1);
    setenv("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg").c_str(), 1);
    AppProfile profile(u"Wendrake Corp.", u"ZerivozaRedaded");
    JobSettings fresh = JobSettings::Load(profile);
    // An empty profile loads the defaults: 1024 megabytes per index and no entries.
    EXPECT_EQ(fresh.megabytesPerIndex, 1024u);
    EXPECT_TRUE(fresh.entries.empty());

    JobSettings s;
    s.entries = {"/data/case 7<+>", "/mail"};
    s.filenameFilters = "*.doc *.txt";
    s.excludeFilters = "*old*";
    s.outputPath = "/out";
    s.collectionName = "case7";
    s.megabytesPerIndex = 4000;
    s.debugLogging = 1;
    ASSERT_TRUE(s.Save(profile));
    JobSettings back = JobSettings::Load(profile);
    EXPECT_EQ(back.entries, s.entries);
    EXPECT_EQ(back.filenameFilters, s.filenameFilters);
    EXPECT_EQ(back.excludeFilters, s.excludeFilters);
    EXPECT_EQ(back.outputPath, s.outputPath);
    EXPECT_EQ(back.collectionName, s.collectionName);
    EXPECT_EQ(back.megabytesPerIndex, 4000u);
    // debugLogging was 1 when saved but loads as 0.
    EXPECT_EQ(back.debugLogging, 0);
    EXPECT_EQ(back.indexerThreads, 0u);
    // The settings land in the user hive under a Software key built from the company and
    // application names.
    const std::string hive = TempDir::read(dir.file("user.reg"));
    EXPECT_NE(hive.find("[Software\\Wendrake Corp.\\ZerivozaRedaded\\ZerivozaRedaded]"),
              std::string::npos)
        << hive;
}

TEST(JobSettings, IndexerThreadsCapsTheCoresAndIsOnlyRead) {
    TempDir dir;
    setenv("WENDRAKE_USER_HIVE", dir.file("user.reg").c_str(), 1);
    setenv("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg").c_str(), 1);
    AppProfile profile(u"Wendrake Corp.", u"ZerivozaRedaded");
    // IndexerThreads is written straight through the profile: Save does not store it, so saving 5
    // still loads 3.
    ASSERT_TRUE(profile.WriteProfileInt(kJobSettingsSection, u"IndexerThreads", 3));
    JobSettings s = JobSettings::Load(profile);
    EXPECT_EQ(s.indexerThreads, 3u);
    s.indexerThreads = 5;
    ASSERT_TRUE(s.Save(profile));
    EXPECT_EQ(JobSettings::Load(profile).indexerThreads, 3u);

    struct Case {
        uint32_t cap;
        uint32_t cores;
        uint32_t threads;
    };
    // The cap applies, or every core when the cap is 0. The count goes no higher than the cores or
    // kMaxIndexerThreads, and 0 cores count as one.
    const Case cases[] = {
        {0, 16, 16},   // no cap: every core
        {0, 0, 1},     // a machine that cannot say: one
        {1, 16, 1},    // today's single thread
        {4, 16, 4},    // the cap
        {32, 16, 16},  // no more than the cores
        {0, 1000, JobSettings::kMaxIndexerThreads},
    };
    for (const Case& c : cases) {
        JobSettings settings;
        settings.indexerThreads = c.cap;
        EXPECT_EQ(settings.ThreadsForIndexer(c.cores), c.threads) << c.cap << " " << c.cores;
    }
}
