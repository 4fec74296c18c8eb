/*
 * Checks CIndexLibrary, a named list of index items with an action and a base folder that is kept
 * in a file. write emits a fixed XML form with CRLF line ends and escaped text, and stores the
 * base folder relative to the file's folder. read accepts that form and an older line-based text
 * form, and resolves relative paths against the folder of the file it reads. addIndex keeps names
 * unique by adding a " #n" suffix and refuses a path already listed, comparing both without case.
 * A file that is no library makes read return -1 and empty the object.
 */
#include "environment/CIndexLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScopedCurrentFolder.h"
#include "tests/support/TempDir.h"

namespace {

DWString W(const std::string& utf8) {
    return DWString(utf8.c_str());
}
std::string U(const DWString& wide) {
    return wide.ToUtf8().str();
}

// Sets only the name and path, so the server fields and search form stay empty.
CIndexLibraryItem Item(const std::string& name, const std::string& path) {
    CIndexLibraryItem item;
    item.indexName = W(name);
    item.indexPath = W(path);
    return item;
}

// "name -> path" per item, in order: the whole content at a glance.
std::vector<std::string> Listing(const CIndexLibrary& library) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < library.getCount(); ++i) {
        const CIndexLibraryItem& item = library.getItem(i);
        std::string line = U(item.indexName) + " -> " + U(item.indexPath);
        // Server fields and the search form are appended only when set, so plain items show as a
        // bare "name -> path".
        if (!item.serverUrl.IsEmpty()) line += " [" + U(item.serverUrl) + "]";
        if (!item.serverPath.IsEmpty()) line += " [" + U(item.serverPath) + "]";
        if (!item.searchForm.IsEmpty()) line += " {" + U(item.searchForm) + "}";
        out.push_back(line);
    }
    return out;
}

// A library with no name set is written as "Library", and the action's ampersand and angle
// brackets are escaped. The base folder inside the file's folder is stored as "base". The server
// item is written without its index path.
TEST(CIndexLibrary, WritesTheXmlFormByteForByteAndReadsItBack) {
    TempDir dir;
    std::string file = dir.file("out/case7_lib.ilb");
    std::filesystem::create_directories(dir.file("out"));

    CIndexLibrary library;
    library.setAction(DString("Search & <find>"));
    library.setBaseFolder(DString(dir.file("out/base").c_str()));
    EXPECT_EQ(library.addIndex(Item("case7000_index", "/data/case7000_index")), 0);
    CIndexLibraryItem server;
    server.indexName = W("Remote");
    server.indexPath = W("ignored");
    server.serverUrl = W("http://search.example:8080");
    server.serverPath = W("/srv/idx");
    server.searchForm = W("form.htm");
    EXPECT_EQ(library.addIndex(server), 0);
    EXPECT_EQ(library.write(W(file)), 0);
    // write records the file name it wrote to.
    EXPECT_EQ(U(library.getFileName()), file);

    EXPECT_EQ(TempDir::read(file),
              "\r\n"
              "<WendrakeIndexLibrary>\r\n"
              "\t<Name>Library</Name>\r\n"
              "\t<Action>Search &amp; &lt;find&gt;</Action>\r\n"
              "\t<BaseFolder>base</BaseFolder>\r\n"
              "\t<Item>\r\n"
              "\t\t<IndexName>case7000_index</IndexName>\r\n"
              "\t\t<IndexPath>/data/case7000_index</IndexPath>\r\n"
              "\t</Item>\r\n"
              "\t<Item>\r\n"
              "\t\t<IndexName>Remote</IndexName>\r\n"
              "\t\t<SearchForm>form.htm</SearchForm>\r\n"
              "\t\t<ServerUrl>http://search.example:8080</ServerUrl>\r\n"
              "\t\t<ServerPath>/srv/idx</ServerPath>\r\n"
              "\t</Item>\r\n"
              "</WendrakeIndexLibrary>\r\n");

    // Reading back unescapes the action and makes the base folder absolute again. It rebuilds the
    // server item's path as the URL, then "?index=", then the server path.
    CIndexLibrary again;
    ASSERT_EQ(again.read(W(file)), 0);
    EXPECT_EQ(again.getName(), "Library");
    EXPECT_EQ(again.getAction(), "Search & <find>");
    EXPECT_EQ(again.getBaseFolder(), dir.file("out/base").c_str());
    EXPECT_EQ(U(again.getFileName()), file);
    EXPECT_EQ(Listing(again), (std::vector<std::string>{
                                  "case7000_index -> /data/case7000_index",
                                  "Remote -> http://search.example:8080?index=/srv/idx "
                                  "[http://search.example:8080] [/srv/idx] {form.htm}",
                              }));
}

// With no items, the name, action and base folder elements are still written and read back, and
// the base folder returns absolute.
TEST(CIndexLibrary, AnEmptyLibraryKeepsItsNameActionAndBaseFolder) {
    TempDir dir;
    std::string file = dir.file("empty.ilb");
    CIndexLibrary library;
    library.setName(DString("Mine"));
    library.setAction(DString("act"));
    library.setBaseFolder(DString(dir.file("b").c_str()));
    library.write(W(file));
    EXPECT_EQ(TempDir::read(file),
              "\r\n<WendrakeIndexLibrary>\r\n\t<Name>Mine</Name>\r\n\t<Action>act</Action>\r\n"
              "\t<BaseFolder>b</BaseFolder>\r\n</WendrakeIndexLibrary>\r\n");
    CIndexLibrary again;
    ASSERT_EQ(again.read(W(file)), 0);
    EXPECT_EQ(again.getName(), "Mine");
    EXPECT_EQ(again.getAction(), "act");
    EXPECT_EQ(again.getBaseFolder(), dir.file("b").c_str());
    EXPECT_EQ(again.getCount(), 0);
}

// Relative index paths resolve against the folder of the file being read, so after the whole tree
// is renamed they point into the new place. The "./" is dropped, and a path outside stays as
// written.
TEST(CIndexLibrary, RelativeIndexPathsFollowTheLibraryWhenTheTreeMoves) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("first/case_index000"));
    std::filesystem::create_directories(dir.file("first/sub/case_index001"));
    CIndexLibrary library;
    library.addIndex(Item("a", "case_index000"));
    library.addIndex(Item("b", "./sub/case_index001"));
    library.addIndex(Item("elsewhere", "/data/x"));
    library.write(W(dir.file("first/case_lib.ilb")));

    std::filesystem::rename(dir.file("first"), dir.file("moved"));
    CIndexLibrary moved;
    ASSERT_EQ(moved.read(W(dir.file("moved/case_lib.ilb"))), 0);
    EXPECT_EQ(Listing(moved), (std::vector<std::string>{
                                  "a -> " + dir.file("moved/case_index000"),
                                  "b -> " + dir.file("moved/sub/case_index001"),
                                  "elsewhere -> /data/x",
                              }));
}

// When the library file is named without a folder, relative index paths in both forms come back as
// written, not made absolute.
TEST(CIndexLibrary, ALibraryNamedWithoutAFolderResolvesAgainstTheCurrentFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("out/case_index000"));
    CIndexLibrary library;
    library.addIndex(Item("a", "case_index000"));
    library.write(W(dir.file("out/case_lib.ilb")));
    // The older text form is a header line, a name line, then one "name path" line per item.
    dir.write("out/old.ilb", "Wendrake Index Library\r\nOld\r\nb case_index000\r\n");

    ScopedCurrentFolder inside(dir.file("out"));
    CIndexLibrary xml;
    ASSERT_EQ(xml.read(W("case_lib.ilb")), 0);
    EXPECT_EQ(Listing(xml), (std::vector<std::string>{"a -> case_index000"}));
    CIndexLibrary text;
    ASSERT_EQ(text.read(W("old.ilb")), 0);
    EXPECT_EQ(Listing(text), (std::vector<std::string>{"b -> case_index000"}));
}

// The second "Mail" becomes "Mail #2", and that name is written back into the caller's item. A
// third gets "#3". A name that already ends in " #2" gets a further suffix rather than a bumped
// number. A path equal to one listed apart from case is refused with -1.
TEST(CIndexLibrary, AddIndexKeepsNamesUniqueAndRefusesAKnownPath) {
    CIndexLibrary library;
    CIndexLibraryItem first = Item("mail", "/a/mail");
    EXPECT_EQ(library.addIndex(first), 0);
    CIndexLibraryItem second = Item("Mail", "/b/mail");
    EXPECT_EQ(library.addIndex(second), 0);
    EXPECT_EQ(U(second.indexName), "Mail #2");  // the caller sees the name given
    EXPECT_EQ(library.addIndex(Item("Mail", "/c/mail")), 0);
    EXPECT_EQ(library.addIndex(Item("other", "/A/MAIL")), -1);  // same path, other case
    EXPECT_EQ(library.addIndex(Item("MAIL #2", "/d/mail")), 0);
    EXPECT_EQ(Listing(library), (std::vector<std::string>{
                                    "mail -> /a/mail",
                                    "Mail #2 -> /b/mail",
                                    "Mail #3 -> /c/mail",
                                    "MAIL #2 #2 -> /d/mail",
                                }));
    // Both lookups ignore case and return the item's index.
    EXPECT_EQ(library.findIndexByName(W("MAIL #3")), 2);
    EXPECT_EQ(library.findIndexByPath(W("/B/Mail")), 1);
    EXPECT_EQ(library.findIndexByName(W("none")), -1);

    // Names run out after "#998".
    CIndexLibrary full;
    full.addIndex(Item("x", "/x/1"));
    // One plain "x" and then "x #2" through "x #998" fill the library with 998 items.
    for (int n = 2; n <= 998; ++n) full.addIndex(Item("x", "/x/" + std::to_string(n)));
    EXPECT_EQ(full.getCount(), 998);
    CIndexLibraryItem late = Item("x", "/x/999");
    // The 999th item is refused and the count does not change. The caller's item keeps the last
    // name tried, "x #998".
    EXPECT_EQ(full.addIndex(late), -1);
    EXPECT_EQ(U(late.indexName), "x #998");
    EXPECT_EQ(full.getCount(), 998);
}

// The header is matched without case or surrounding blanks, and the name line is trimmed. Blank
// lines are skipped. A comma or blank separates name and path, either may be quoted, and extra
// tokens are ignored. A name with no path is dropped, and a relative path resolves against the
// file's folder.
TEST(CIndexLibrary, ReadsTheOlderTextForm) {
    TempDir dir;
    std::string file = dir.write("lib/old.ilb",
                                 "  WENDRAKE INDEX LIBRARY \r\n"
                                 "My Old Library   \r\n"
                                 "   \r\n"
                                 "Mail, \"/data/my mail/index\"\r\n"
                                 "Local relative/index extra tokens\r\n"
                                 "lonely\r\n"
                                 "\"Quoted name\",/q\r\n");
    CIndexLibrary library;
    ASSERT_EQ(library.read(W(file)), 0);
    EXPECT_EQ(library.getName(), "My Old Library");
    EXPECT_EQ(U(library.getFileName()), file);
    EXPECT_EQ(Listing(library), (std::vector<std::string>{
                                    "Mail -> /data/my mail/index",
                                    "Local -> " + dir.file("lib/relative/index"),
                                    "Quoted name -> /q",
                                }));

    // A line longer than the reader's buffer is cut and ends the reading.
    std::string longName(1100, 'n');
    // Reading stops at the over-long line, so "C /c" after it is never read.
    file = dir.write("long.ilb", "Wendrake Index Library\nL\nA /a\n" + longName + " /b\nC /c\n");
    // The same object is read again, and its earlier items are replaced rather than kept.
    ASSERT_EQ(library.read(W(file)), 0);
    EXPECT_EQ(Listing(library), (std::vector<std::string>{"A -> /a"}));
}

// Blank text, binary bytes holding the XML root tag, XML with another root, and text with another
// header each make read return -1. The library loses its stale item, name and file name.
TEST(CIndexLibrary, FilesThatAreNoLibraryLeaveItEmpty) {
    TempDir dir;
    // The length is given because the bytes hold zeros.
    std::string binary("\x00\x01\xff\xfe<WendrakeIndexLibrary>\x00\x13", 26);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"blank.ilb", " \r\n\t\r\n"},
        {"binary.ilb", binary},
        {"other.xml", "<?xml version=\"1.0\"?>\r\n<Other><Item>x</Item></Other>\r\n"},
        {"header.ilb", "Some Other Header\r\nName\r\nA /a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir.write(c.name, c.bytes);
        CIndexLibrary library;
        library.addIndex(Item("stale", "/stale"));
        library.setFileName(W("/before.ilb"));
        EXPECT_EQ(library.read(W(file)), -1);
        EXPECT_EQ(library.getCount(), 0);
        EXPECT_EQ(library.getName(), "");
        EXPECT_TRUE(library.getFileName().IsEmpty());
    }
    // A missing file fails in the same way.
    CIndexLibrary missing;
    EXPECT_EQ(missing.read(W(dir.file("missing.ilb"))), -1);
    // Writing to a folder that does not exist reports nothing and records the name.
    EXPECT_EQ(missing.write(W(dir.file("no/such/folder/x.ilb"))), 0);
    // save tells a caller that must know: a missing folder, or a folder
    // where the file should be, fails; the folder is left as it was.
    EXPECT_EQ(missing.save(W(dir.file("no/such/folder/x.ilb"))), -1);
    // A folder stands where the file should go.
    std::filesystem::create_directory(dir.file("blocked.ilb"));
    EXPECT_EQ(missing.save(W(dir.file("blocked.ilb"))), -1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("blocked.ilb")));
    // With an existing folder, save returns 0 and leaves a regular file.
    EXPECT_EQ(missing.save(W(dir.file("fine.ilb"))), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("fine.ilb")));
}

// A copy is the same as its source until the source is sorted by name without case. So isSameAs
// takes item order into account. clear removes the items but keeps the name.
TEST(CIndexLibrary, SortsComparesAndCopies) {
    CIndexLibrary library;
    library.addIndex(Item("beta", "/b"));
    library.addIndex(Item("Alpha", "/a"));
    library.addIndex(Item("gamma", "/g"));
    CIndexLibrary copy;
    copy.copyFrom(library);
    EXPECT_TRUE(copy.isSameAs(library));
    library.sortByName();
    EXPECT_EQ(Listing(library),
              (std::vector<std::string>{"Alpha -> /a", "beta -> /b", "gamma -> /g"}));
    EXPECT_FALSE(copy.isSameAs(library));

    CIndexLibrary cased;
    cased.addIndex(Item("beta", "/B"));
    cased.addIndex(Item("Alpha", "/a"));
    cased.addIndex(Item("gamma", "/g"));
    EXPECT_FALSE(cased.isSameAs(copy));  // letter case of a path counts here

    copy.setName(DString("Named"));
    copy.clear();
    EXPECT_EQ(copy.getCount(), 0);
    EXPECT_EQ(copy.getName(), "Named");
}

}  // namespace
