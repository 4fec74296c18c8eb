/*
 * Checks that a task table holding one item is written as an exact expected XML document, both to
 * text and to a file, then read back from that file and written again. JobItem fills the item the
 * way the job does, Document builds the expected bytes, and each TaskCase pairs the inputs with
 * that text. After the read, the item's actions and exclude filters are compared with the item
 * first written. Separate tests cover how actions are appended, and a file that lacks the table or
 * does not exist.
 */
#include "indexing/CIndexTaskTable.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "tests/support/TempDir.h"

namespace {

// The item as the job fills it for one index.
CIndexTaskItem JobItem(const std::string& folder, const std::string& collection,
                       const char* excludeText) {
    CIndexTaskItem item;
    // The index name is the collection followed by "012_index", so "case7" gives "case7012_index",
    // the IndexName every expected document carries.
    std::string name = collection + "012_index";
    item.IndexName = name.c_str();
    // IndexPath joins the folder and the name with "/", so the "/R&D <x>" case yields a path whose
    // '&', '<' and '>' all need escaping in the output.
    item.IndexPath = (folder + "/" + name).c_str();
    item.AddAction("Create");
    item.AddAction("Add");
    item.FileListName = (folder + "/" + collection + "_list012.txt").c_str();
    // The exclude text is lower-cased before the split, which is why "*.TMP; *.bak" is expected to
    // come out as "*.tmp *.bak".
    DString lowered(excludeText);
    lowered.ToLower();
    // Patterns are split on kFilterDelimiters, with '"' as the quote character, so a quoted
    // pattern holding a blank stays one entry and keeps its quotes.
    item.ExcludeFilters.SplitQuoted(lowered.c_str(), kFilterDelimiters, '"');
    return item;
}

std::string Document(const std::string& name, const std::string& path, const std::string& list,
                     const std::string& exclude) {
    // The expected bytes use CRLF line ends and tab indents, and Actions keeps the trailing blank
    // that AddAction leaves. The arguments are pasted in unchanged, so callers pass text that is
    // already escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
           "<WendrakeIndexTask>\r\n"
           "\t<Item>\r\n"
           "\t\t<IndexName>" +
           name +
           "</IndexName>\r\n"
           "\t\t<IndexPath>" +
           path +
           "</IndexPath>\r\n"
           "\t\t<Actions>Create Add </Actions>\r\n"
           "\t\t<FileListName>" +
           list +
           "</FileListName>\r\n"
           "\t\t<IncludeFilters></IncludeFilters>\r\n"
           "\t\t<ExcludeFilters>" +
           exclude +
           "</ExcludeFilters>\r\n"
           "\t\t<WhatToIndex></WhatToIndex>\r\n"
           "\t</Item>\r\n"
           "</WendrakeIndexTask>\r\n";
}

struct TaskCase {
    const char* name;
    std::string folder;
    std::string collection;
    const char* excludeText;
    std::string expected;
};

// Lets gtest show a failing case by its name rather than dumping the whole struct.
void PrintTo(const TaskCase& c, std::ostream* out) {
    *out << c.name;
}

class CIndexTaskTableTest : public ::testing::TestWithParam<TaskCase> {};

// The same table is written three ways: to a string, to a file, and, after a read from that file,
// to a second string.
TEST_P(CIndexTaskTableTest, WritesTheTaskFileByteForByteAndReadsItBack) {
    const TaskCase& c = GetParam();
    CIndexTaskTable table;
    table.Items.Add(JobItem(c.folder, c.collection, c.excludeText));
    DString text;
    table.Write(text);
    EXPECT_EQ(text.str(), c.expected);

    TempDir dir;
    std::string file = dir.file("case7_list012.WendrakeTask");
    ASSERT_EQ(table.WriteToFile(file.c_str()), 0);
    EXPECT_EQ(TempDir::read(file), c.expected);

    CIndexTaskTable back;
    ASSERT_EQ(back.ReadFromFile(file.c_str()), 1);
    // The reader trims values, so only the trailing blank of Actions is lost.
    std::string reread = c.expected;
    std::string actions = "Create Add </Actions>";
    // Only the first match is replaced, and Document writes exactly one Actions element.
    reread.replace(reread.find(actions), actions.size(), "Create Add</Actions>");
    DString again;
    back.Write(again);
    EXPECT_EQ(again.str(), reread);
    const CIndexTaskItem& item = back.Items[0];
    // HasAction ignores case but matches whole words only: "create" and "ADD" are found, while the
    // prefix "Cre" is not.
    EXPECT_TRUE(item.HasAction("create"));
    EXPECT_TRUE(item.HasAction("ADD"));
    EXPECT_FALSE(item.HasAction("Cre"));
    // The filters must survive the round trip as the same entries in the same order, quoted ones
    // included.
    EXPECT_EQ(item.ExcludeFilters.Count(), table.Items[0].ExcludeFilters.Count());
    for (int32_t i = 0; i < item.ExcludeFilters.Count(); ++i)
        EXPECT_STREQ(item.ExcludeFilters.Get(i), table.Items[0].ExcludeFilters.Get(i));
}

// The lambda names each case from TaskCase::name, so names must stay valid gtest identifiers
// (letters and digits only).
INSTANTIATE_TEST_SUITE_P(
    Cases, CIndexTaskTableTest,
    ::testing::Values(TaskCase{"PatternsLowerCasedAndJoined", "/out", "case7", "*.TMP; *.bak",
                               Document("case7012_index", "/out/case7012_index",
                                        "/out/case7_list012.txt", "*.tmp *.bak")},
                      TaskCase{"QuotedPatternWithABlankStaysQuoted", "/out", "case7",
                               "\"old files\\*.doc\",*.Log",
                               Document("case7012_index", "/out/case7012_index",
                                        "/out/case7_list012.txt", "\"old files\\*.doc\" *.log")},
                      TaskCase{"EmptyExcludeTextGivesAnEmptyElement", "/out", "case7", "",
                               Document("case7012_index", "/out/case7012_index",
                                        "/out/case7_list012.txt", "")},
                      TaskCase{"AmpersandIsEscapedInNamesAndPaths", "/R&D <x>", "a&b", "",
                               Document("a&amp;b012_index", "/R&amp;D &lt;x&gt;/a&amp;b012_index",
                                        "/R&amp;D &lt;x&gt;/a&amp;b_list012.txt", "")}),
    [](const ::testing::TestParamInfo<TaskCase>& info) { return info.param.name; });

// AddAction compares without regard to case and skips a word that Actions already contains, even
// as part of another word. So "add" and "reATE" add nothing, and each appended word ends with a
// blank.
TEST(CIndexTaskItemTest, AddActionAppendsAWordOnlyOnce) {
    CIndexTaskItem item;
    item.AddAction("Create");
    item.AddAction("Add");
    item.AddAction("add");
    item.AddAction("reATE");  // already there as part of "Create"
    EXPECT_STREQ(item.Actions.c_str(), "Create Add ");
}

// A well-formed file whose root is a different element, and a path that does not exist, both read
// as -1 and leave Items empty.
TEST(CIndexTaskTableTest, AFileWithoutTheTableReadsAsNone) {
    TempDir dir;
    std::string file =
        dir.write("other.xml", "<?xml version=\"1.0\"?>\r\n<Other><Item/></Other>\r\n");
    CIndexTaskTable table;
    EXPECT_EQ(table.ReadFromFile(file.c_str()), -1);
    EXPECT_EQ(table.ReadFromFile(dir.file("missing.WendrakeTask").c_str()), -1);
    EXPECT_EQ(table.Items.Count(), 0);
}

}  // namespace
