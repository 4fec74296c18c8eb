// The job's naming, progress arithmetic and state file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "indexing/CZerivozaRedaded.h"
#include "tests/support/TempDir.h"

namespace {

// Converts a job's wide path to a narrow std::string by way of DString, so the expectations can
// compare against plain literals.
std::string Utf8(const DWString& w) {
    return DString(w.c_str(), static_cast<int32_t>(w.Length())).str();
}

// Points a job at an output folder and a collection name; every output path these tests check is
// built from just these two fields.
void Aim(CZerivozaRedaded& job, const std::string& folder, const char16_t* collection) {
    job.IndexFolder.AssignFromUtf8(folder.c_str());
    job.CollectionName.Assign(collection);
}

}  // namespace

TEST(CZerivozaRedaded, NamesOutputFilesAndIndexes) {
    CZerivozaRedaded job;
    Aim(job, "/data/out", u"case7");
    // An output path is the folder, one separator, the collection name and then the suffix:
    // "/data/out" + "/" + "case7" + "_state.xml".
    EXPECT_EQ(Utf8(job.MakeOutputPath(u"_state.xml")), "/data/out/case7_state.xml");
    DString name, path;
    // Index 12 is padded to three digits, 012, and appended straight to the collection name, so
    // "case7" gives "case7012_index"; the name is the path without its folder.
    job.GetIndexNameAndPath(12, name, path);
    EXPECT_EQ(path.str(), "/data/out/case7012_index");
    EXPECT_EQ(name.str(), "case7012_index");
    // A folder already ending in a separator, or a name starting with one,
    // gets none added; a Windows-style folder keeps its own separator.
    Aim(job, "/data/out/", u"c");
    EXPECT_EQ(Utf8(job.MakeOutputPath(u"_lib.ilb")), "/data/out/c_lib.ilb");
    Aim(job, "/data/out", u"/c");
    EXPECT_EQ(Utf8(job.MakeOutputPath(u"_lib.ilb")), "/data/out/c_lib.ilb");
    Aim(job, "C:\\out", u"case7");
    // An index past 999 keeps all its digits: 1000 gives "case71000", not a three-digit cut.
    job.GetIndexNameAndPath(1000, name, path);
    EXPECT_EQ(path.str(), "C:\\out\\case71000_index");
    EXPECT_EQ(name.str(), "case71000_index");
}

TEST(CZerivozaRedaded, SavesTheStateByteForByteAndReadsItBack) {
    TempDir out;
    CZerivozaRedaded job;
    Aim(job, out.path(), u"case7");
    job.NextIndex = 3;
    job.IndexCount = 10;
    job.Elapsed = 600;
    // 6000000000 is past 32 bits, so the Bytes element checks that the byte counter is written as
    // a 64-bit number.
    job.Walker.SetCounts(1234, 56, 6000000000ull);
    ASSERT_EQ(job.SaveState(), 0);
    // The file is compared byte for byte, so CRLF line ends, tab indents and the element order
    // NextIndex, IndexCount, FileCount, FolderCount, Bytes, Elapsed are all fixed.
    EXPECT_EQ(TempDir::read(out.file("case7_state.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
              "<ZerivozaRedadedState>\r\n"
              "\t<NextIndex>3</NextIndex>\r\n"
              "\t<IndexCount>10</IndexCount>\r\n"
              "\t<FileCount>1234</FileCount>\r\n"
              "\t<FolderCount>56</FolderCount>\r\n"
              "\t<Bytes>6000000000</Bytes>\r\n"
              "\t<Elapsed>600</Elapsed>\r\n"
              "</ZerivozaRedadedState>\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()),
                            std::filesystem::directory_iterator()),
              1);

    // A second job with the same folder and collection reads the file back, so the values below
    // can only come from what SaveState wrote.
    CZerivozaRedaded fresh;
    Aim(fresh, out.path(), u"case7");
    ASSERT_EQ(fresh.ReadState(), 0);
    EXPECT_EQ(fresh.NextIndex.load(), 3);
    EXPECT_EQ(fresh.IndexCount.load(), 10);
    EXPECT_EQ(fresh.Elapsed.load(), 600);
    int32_t files = 0, folders = 0;
    uint64_t bytes = 0;
    fresh.Walker.GetCounts(files, folders, bytes);
    EXPECT_EQ(files, 1234);
    EXPECT_EQ(folders, 56);
    EXPECT_EQ(bytes, 6000000000ull);
    // ReadState rebuilds one list file name per index: IndexCount 10 gives case7_list000.txt
    // through case7_list009.txt.
    ASSERT_EQ(fresh.ListFileNames.Count(), 10);
    EXPECT_EQ(DString(fresh.ListFileNames.Get(0)).str(), out.file("case7_list000.txt"));
    EXPECT_EQ(DString(fresh.ListFileNames.Get(9)).str(), out.file("case7_list009.txt"));
    // 3 of 10 indexes done: 3 × 100 / 10 = 30 percent and 3 × 1000 / 10 = 300 per mille.
    EXPECT_EQ(fresh.GetPercentDone(), 30);
    EXPECT_EQ(fresh.GetPerMilleDone(), 300);
    // The elapsed time carried over shows at once and keeps running from 600.
    EXPECT_EQ(fresh.GetElapsedSeconds(), 600);
}

TEST(CZerivozaRedaded, ReadStateOfMissingOrBrokenFilesGivesAFreshJob) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        int32_t next, count;
    };
    // NextIndex -1 and IndexCount 0 are a fresh job's values. A non-numeric element reads as 0,
    // and leading blanks and trailing junk keep the digits, so "x" gives 0 and " 7z" gives 7.
    const Case cases[] = {
        {"no file", nullptr, -1, 0},
        {"empty file", "", -1, 0},
        {"garbage", "\x01\x02<<<>>>&&&", -1, 0},
        {"not numbers",
         "<ZerivozaRedadedState><NextIndex>x</NextIndex><IndexCount> 7z</IndexCount>"
         "</ZerivozaRedadedState>",
         0, 7},
        {"missing elements keep the reset values",
         "<ZerivozaRedadedState><IndexCount>4</IndexCount></ZerivozaRedadedState>", -1, 4},
        {"truncated mid-way",
         "<?xml version=\"1.0\" ?>\r\n<ZerivozaRedadedState>\r\n\t<NextIndex>2</Ne", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        if (c.text != nullptr) out.write("c_state.xml", c.text);
        CZerivozaRedaded job;
        Aim(job, out.path(), u"c");
        job.NextIndex = 5;  // ReadState must reset first
        // The return value is not checked here; only the fields are.
        job.ReadState();
        EXPECT_EQ(job.NextIndex.load(), c.next);
        EXPECT_EQ(job.IndexCount.load(), c.count);
    }
}

TEST(CZerivozaRedaded, ProgressArithmetic) {
    CZerivozaRedaded job;
    int64_t now = 1000;
    // Clock replaces the time source, so while running the elapsed time is now minus StartTime:
    // 1000 − 900 = 100.
    job.Clock = [&now] { return now; };
    EXPECT_EQ(job.GetPercentDone(), 0);  // fresh
    EXPECT_EQ(job.GetRemainingSeconds(), 0);
    job.IndexCount = 4;
    job.NextIndex = 1;
    // 1 of 4 indexes: 25 percent and 250 per mille.
    EXPECT_EQ(job.GetPercentDone(), 25);
    EXPECT_EQ(job.GetPerMilleDone(), 250);
    // Running for 100 s at 250 per mille: 300 s remain.
    job.Running = 1;
    job.StartTime = 900;
    EXPECT_EQ(job.GetElapsedSeconds(), 100);
    // The remaining time scales the elapsed time by what is left over what is done: 100 × (1000 −
    // 250) / 250 = 300.
    EXPECT_EQ(job.GetRemainingSeconds(), 300);
    // Below 2 per mille nothing can be estimated.
    job.IndexCount = 1000;
    job.NextIndex = 0;
    // 0 of 1000 is 0 per mille, under the 2 per mille floor, so the estimate is 0.
    EXPECT_EQ(job.GetRemainingSeconds(), 0);
    // Stopped: the elapsed time stays as last computed.
    job.Running = 0;
    now = 5000;
    EXPECT_EQ(job.GetElapsedSeconds(), 100);
}

TEST(CZerivozaRedaded, AStateOutOfBoundsIsNotUsed) {
    struct Case {
        const char* name;
        const char* next;
        const char* count;
    };
    // Each case has a NextIndex or IndexCount the state cannot hold. -1 is allowed as fresh but -2
    // is not; a count of 2000000000 has no list files on disk.
    const Case cases[] = {
        {"negative next", "-9", "9"},
        {"next beyond the count", "10", "9"},
        {"next below -1", "-2", "5"},
        {"negative count", "0", "-3"},
        {"a count no lists back", "1", "2000000000"},
        {"a count past 32 bits", "1", "99999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        out.write("c_state.xml", std::string("<ZerivozaRedadedState><NextIndex>") + c.next +
                                     "</NextIndex><IndexCount>" + c.count +
                                     "</IndexCount><FileCount>-5</FileCount>"
                                     "</ZerivozaRedadedState>");
        CZerivozaRedaded job;
        Aim(job, out.path(), u"c");
        // The whole read is rejected, not only the bad field: ReadState returns -1, NextIndex goes
        // back to -1, IndexCount to 0, the list names are emptied, and progress reads 0.
        EXPECT_EQ(job.ReadState(), -1);
        EXPECT_EQ(job.NextIndex.load(), -1);
        EXPECT_EQ(job.IndexCount.load(), 0);
        EXPECT_EQ(job.ListFileNames.Count(), 0);
        EXPECT_EQ(job.GetPercentDone(), 0);
        EXPECT_EQ(job.GetPerMilleDone(), 0);
    }
    // Counters and time that cannot be are read as none.
    TempDir out;
    // The indexes here are valid, so the read succeeds, but each negative counter and the negative
    // elapsed time becomes 0.
    out.write("c_state.xml",
              "<ZerivozaRedadedState><NextIndex>1</NextIndex><IndexCount>2</IndexCount>"
              "<FileCount>-5</FileCount><Bytes>-7</Bytes><Elapsed>-600</Elapsed>"
              "</ZerivozaRedadedState>");
    CZerivozaRedaded job;
    Aim(job, out.path(), u"c");
    EXPECT_EQ(job.ReadState(), 0);
    // Seeded with 1 so that the zeros show GetCounts overwrote them.
    int32_t files = 1, folders = 1;
    uint64_t bytes = 1;
    job.Walker.GetCounts(files, folders, bytes);
    EXPECT_EQ(files, 0);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(job.Elapsed.load(), 0);
}

TEST(CZerivozaRedaded, MoreIndexesThanTheThreeDigitNamesNeedTheirListsOnDisk) {
    TempDir out;
    out.write("c_state.xml",
              "<ZerivozaRedadedState><NextIndex>5</NextIndex><IndexCount>1002</IndexCount>"
              "</ZerivozaRedadedState>");
    CZerivozaRedaded job;
    Aim(job, out.path(), u"c");
    // IndexCount 1002 runs up to index 1001. Lists 000 to 999 are never written here, so only the
    // four-digit lists are required, and neither exists yet.
    EXPECT_EQ(job.ReadState(), -1);
    EXPECT_EQ(job.IndexCount.load(), 0);
    out.write("c_list1000.txt", "/a\r\n");
    EXPECT_EQ(job.ReadState(), -1);
    out.write("c_list1001.txt", "/b\r\n");
    // Once both c_list1000.txt and c_list1001.txt exist, the read succeeds and all 1002 names are
    // rebuilt.
    EXPECT_EQ(job.ReadState(), 0);
    EXPECT_EQ(job.NextIndex.load(), 5);
    EXPECT_EQ(job.IndexCount.load(), 1002);
    ASSERT_EQ(job.ListFileNames.Count(), 1002);
    EXPECT_EQ(DString(job.ListFileNames.Get(1001)).str(), out.file("c_list1001.txt"));
}
