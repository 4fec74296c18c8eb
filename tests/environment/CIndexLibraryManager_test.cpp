/*
 * Checks the manager that gathers several index library files into one merged list. setLibraries
 * reads each listed file, drops missing or unreadable ones, and records each kept path with the
 * library name read from it. getAllIndexes merges all items, gives a clashing name a numbered
 * suffix and sorts by name without regard to case. The merge is kept between calls, so a file
 * changed on disk shows only after a forced rebuild or after newLibrary or addLibrary marks a
 * change. The helpers write real library files into a temporary folder and flatten results into
 * strings.
 */
#include "environment/CIndexLibraryManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

DWString W(const std::string& utf8) {
    return DWString(utf8.c_str());
}
std::string U(const DWString& wide) {
    return wide.ToUtf8().str();
}

std::vector<std::string> Listing(const CIndexLibrary& library) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < library.getCount(); ++i) {
        out.push_back(U(library.getItem(i).indexName) + " -> " + U(library.getItem(i).indexPath));
    }
    return out;
}

// Pairs each listed path with the name at the same index, so this relies on the two lists staying
// in step.
std::vector<std::string> Paths(const CIndexLibraryManager& manager) {
    std::vector<std::string> out;
    const DWStringList& paths = manager.getLibraryPaths();
    for (int32_t i = 0; i < paths.Count(); ++i) {
        out.push_back(U(DWString(paths.Get(i))) + " = " + manager.getLibraryNames().Get(i));
    }
    return out;
}

// Writes a library file holding the given (name, path) items.
std::string WriteLibrary(const TempDir& dir, const std::string& file, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& items) {
    CIndexLibrary library;
    library.setName(DString(name.c_str()));
    for (const auto& [indexName, indexPath] : items) {
        CIndexLibraryItem item;
        item.indexName = W(indexName);
        item.indexPath = W(indexPath);
        library.addIndex(item);
    }
    std::string path = dir.file(file);
    library.write(W(path));
    return path;
}

// The unreadable and missing files are dropped. The second "Mail" becomes "Mail #2" because its
// file is listed later. Sorting ignores case, so "alpha" comes before "Mail".
TEST(CIndexLibraryManager, MergesLibrariesWithUniqueNamesSortedByName) {
    TempDir dir;
    std::string first =
        WriteLibrary(dir, "first.ilb", "First", {{"Mail", "/1/mail"}, {"zeta", "/1/z"}});
    std::string second =
        WriteLibrary(dir, "second.ilb", "Second", {{"Mail", "/2/mail"}, {"alpha", "/2/a"}});
    // Bytes that are no library file, given with their length because they hold zeros.
    std::string garbage = dir.write("garbage.ilb", std::string("\x7f"
                                                               "ELF\x02\x01\x00\x00",
                                                               8));
    DWStringList paths;
    paths.Add(W(first));
    paths.Add(W(garbage));
    paths.Add(W(dir.file("missing.ilb")));
    paths.Add(W(second));

    CIndexLibraryManager manager;
    // The second argument names the default library.
    manager.setLibraries(paths, W(second));
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{first + " = First", second + " = Second"}));
    EXPECT_EQ(U(manager.getDefaultLibrary()), second);
    // Reading the listed files does not count as a change.
    EXPECT_FALSE(manager.isChanged());

    CIndexLibrary all;
    // With no change pending, the call returns 0. It returns 1 only when a pending change made it
    // rebuild, as the next test shows.
    EXPECT_EQ(manager.getAllIndexes(all, false), 0);
    EXPECT_EQ(Listing(all), (std::vector<std::string>{"alpha -> /2/a", "Mail -> /1/mail",
                                                      "Mail #2 -> /2/mail", "zeta -> /1/z"}));
    // A forced rebuild finds the same list and names the default library.
    EXPECT_EQ(manager.getAllIndexes(all, true), 0);
    EXPECT_EQ(U(manager.getDefaultLibraryName()), "Second");
}

// The merged list from setLibraries is reused until newLibrary marks a change. The next call then
// returns 1 with the rebuilt list, and a later call returns 0 once the change is consumed.
TEST(CIndexLibraryManager, ANewLibraryMakesTheNextCallRebuild) {
    TempDir dir;
    std::string first = WriteLibrary(dir, "first.ilb", "First", {{"a", "/a"}});
    DWStringList paths;
    paths.Add(W(first));
    CIndexLibraryManager manager;
    manager.setLibraries(paths, DWString());

    // The file grows behind the manager's back; only a rebuild sees it.
    WriteLibrary(dir, "first.ilb", "First", {{"a", "/a"}, {"b", "/b"}});
    CIndexLibrary all;
    EXPECT_EQ(manager.getAllIndexes(all, false), 0);
    EXPECT_EQ(Listing(all), (std::vector<std::string>{"a -> /a"}));

    std::string fresh = dir.file("fresh.ilb");
    // Writes an empty library with the given name to the path and adds that path to the list.
    manager.newLibrary(DString("Fresh"), W(fresh));
    EXPECT_TRUE(manager.isChanged());
    // The file has the same XML form CIndexLibrary writes, with empty action and base folder
    // elements.
    EXPECT_EQ(TempDir::read(fresh),
              "\r\n<WendrakeIndexLibrary>\r\n\t<Name>Fresh</Name>\r\n\t<Action></Action>\r\n"
              "\t<BaseFolder></BaseFolder>\r\n</WendrakeIndexLibrary>\r\n");
    EXPECT_EQ(manager.getAllIndexes(all, false), 1);
    EXPECT_EQ(Listing(all), (std::vector<std::string>{"a -> /a", "b -> /b"}));
    EXPECT_EQ(manager.getAllIndexes(all, false), 0);
    EXPECT_EQ(Paths(manager), (std::vector<std::string>{first + " = First", fresh + " = Fresh"}));
}

// addLibrary lists a readable file without marking a change. It refuses with -1 a path that equals
// a listed one apart from letter case. A missing file is created under the default name "Library",
// and that does mark a change.
TEST(CIndexLibraryManager, AddLibraryListsReadsOrCreates) {
    TempDir dir;
    CIndexLibraryManager manager;
    manager.setDefaultLibrary(DWString());
    EXPECT_TRUE(manager.getDefaultLibrary().IsEmpty());

    std::string existing = WriteLibrary(dir, "Existing.ilb", "Mine", {{"x", "/x"}});
    EXPECT_EQ(manager.addLibrary(W(existing)), 0);
    EXPECT_EQ(U(manager.getDefaultLibrary()), existing);  // the first one listed
    EXPECT_FALSE(manager.isChanged());                    // listed, not merged

    std::string upper = dir.path() + "/EXISTING.ILB";
    // The file does not exist under this spelling, yet it is refused, so the check compares
    // against the listed paths without case.
    EXPECT_EQ(manager.addLibrary(W(upper)), -1);

    std::string created = dir.file("new_lib.ilb");
    EXPECT_EQ(manager.addLibrary(W(created)), 0);
    EXPECT_TRUE(manager.isChanged());
    CIndexLibrary check;
    EXPECT_EQ(check.read(W(created)), 0);
    EXPECT_EQ(check.getName(), "Library");
    EXPECT_EQ(Paths(manager),
              (std::vector<std::string>{existing + " = Mine", created + " = Library"}));
    EXPECT_EQ(U(manager.getDefaultLibrary()), existing);

    manager.setDefaultLibrary(W(created));
    EXPECT_EQ(U(manager.getDefaultLibrary()), created);
    // A blank default falls back to the first library listed.
    manager.setDefaultLibrary(W("  "));
    EXPECT_EQ(U(manager.getDefaultLibrary()), existing);
}

}  // namespace
