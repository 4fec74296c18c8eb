/*
 * Checks the path helpers on narrow, UTF-16 and DString paths: classifying drive, share, URL and
 * relative forms; cutting and joining components; roots and DPathComponents splitting; Normalise;
 * round trips through MakeRelative and MakeAbsolute; TempPath from TMPDIR; argument quoting;
 * trailing separators and extension changes. Most tests run a table of cases and print the input
 * path on failure.
 */
#include "foundation/PathUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/DPathComponents.h"
#include "platform/FileSystem.h"

namespace {

// Applies an in-place editing helper to a copy of the path and returns the result as std::string,
// so each table row is a single comparison.
std::string Edited(void (*edit)(DString&), const char* path) {
    DString text(path);
    edit(text);
    return text.str();
}

TEST(PathUtilsTest, Classification) {
    struct Case {
        const char* text;
        bool driveRooted, unc, http, relative;
    };
    const Case cases[] = {
        {"", false, false, false, true},
        {"c:\\docs", true, false, false, false},
        {"C:/docs", true, false, false, false},
        {"c:", false, false, false, true},
        {"c:docs", false, false, false, true},
        {"1:\\x", false, false, false, true},
        {"\\\\server\\share", false, true, false, false},
        {"\\\\server\\share\\docs", false, true, false, false},
        {"\\\\\\name\\x", false, false, false, false},   // three backslashes
        {"\\\\server", false, false, false, false},      // no further backslash
        {"//server/share", false, false, false, false},  // "/" does not make a share
        {"/data/x", false, false, false, false},
        {"docs/a.txt", false, false, false, true},
        {"HTTPS://example.com", false, false, true, false},
        {"http://", false, false, false, false},  // seven characters alone
        {"https://", false, false, true, false},
        {"ftp://host/x", false, false, false, false},
    };
    for (const Case& c : cases) {
        // Widens by copying each byte into a char16_t, which keeps the text only because every
        // case is ASCII.
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(IsDriveRooted(c.text), c.driveRooted) << c.text;
        EXPECT_EQ(IsDriveRooted(wide.c_str()), c.driveRooted) << c.text;
        EXPECT_EQ(IsUnc(c.text), c.unc) << c.text;
        EXPECT_EQ(IsUnc(wide.c_str()), c.unc) << c.text;
        EXPECT_EQ(IsHttpUrl(c.text), c.http) << c.text;
        EXPECT_EQ(IsHttpUrl(wide.c_str()), c.http) << c.text;
        EXPECT_EQ(IsRelative(wide.c_str()), c.relative) << c.text;
        EXPECT_EQ(IsRelative(c.text), c.relative) << c.text;
    }
    // A null path is neither a share nor a URL, but counts as relative.
    EXPECT_FALSE(IsUnc(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsHttpUrl(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(IsRelative(static_cast<const char16_t*>(nullptr)));
    EXPECT_TRUE(IsSeparator('/') && IsSeparator('\\') && IsSeparator(u'/') && IsSeparator(u'\\'));
    EXPECT_FALSE(IsSeparator(':') || IsSeparator(u'a'));
}

TEST(PathUtilsTest, CuttingAndJoining) {
    struct Case {
        const char* path;
        std::string removeLast, keepLast;
    };
    // A trailing separator leaves an empty last component, and a path without separators is left
    // whole by both helpers.
    const Case cases[] = {
        {"c:\\docs\\a.txt", "c:\\docs", "a.txt"},
        {"/data/idx/", "/data/idx", ""},
        {"mixed\\a/b", "mixed\\a", "b"},
        {"name", "name", "name"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Edited(RemoveLastComponent, c.path), c.removeLast) << c.path;
        EXPECT_EQ(Edited(KeepLastComponent, c.path), c.keepLast) << c.path;
        // Seeded with "stale" to show FileNamePart replaces the output rather than appending to
        // it.
        DString out("stale");
        FileNamePart(c.path, out);
        EXPECT_EQ(out.str(), c.keepLast) << c.path;
    }

    struct Join {
        const char* path;
        const char* component;
        std::string expected;
    };
    // "/" is added unless the path is empty or already ends in either separator, even after a
    // drive path; a component that starts with a separator is joined without adding one, so
    // "/data" + "/abs" gives "/data/abs".
    const Join joins[] = {
        {"c:\\", "docs", "c:\\docs"},
        {"/data", "docs", "/data/docs"},
        {"/data/", "docs", "/data/docs"},
        {"c:\\data", "docs", "c:\\data/docs"},
        {"http://host\\x", "page.html", "http://host\\x/page.html"},
        {"", "docs", "docs"},
        {"/data", "/abs", "/data/abs"},
        {"/data", "\\abs", "/data\\abs"},
    };
    for (const Join& j : joins) {
        DString path(j.path);
        AppendComponent(path, j.component);
        EXPECT_EQ(path.str(), j.expected) << j.path << " + " << j.component;
    }

    // The std::string join adds this platform's separator unless one ends
    // the folder.
    const Join paths[] = {
        {"/data", "x.txt", "/data/x.txt"},
        {"/data/", "x.txt", "/data/x.txt"},
        {"\\\\server\\share\\", "x.txt", "\\\\server\\share\\x.txt"},
        {"", "x.txt", "x.txt"},
        {"/data", "", "/data/"},
    };
    // An empty file name still gets the separator, so "/data" + "" gives "/data/".
    for (const Join& j : paths) {
        EXPECT_EQ(JoinPath(j.path, j.component), j.expected) << j.path << " + " << j.component;
    }

    DString path("c:\\a/b\\c");
    // Both separator kinds are turned into the given character.
    ReplaceSeparators(path, '/');
    EXPECT_EQ(path.str(), "c:/a/b/c");
}

// A drive root gains a separator ("c:" gives "c:\"), while "c:docs" has none. A share root is the
// server and share without a trailing separator, and counts as one component. A leading "/" or "\"
// sets Rooted() to 1 and adds no component, whereas a drive stays the first component with
// Rooted() 0. Empty parts are dropped, "." is kept.
TEST(PathUtilsTest, RootAndComponents) {
    struct Case {
        const char* path;
        std::string root;
        std::string items;  // joined by "|"
        int32_t rooted;
    };
    const Case cases[] = {
        {"c:\\docs\\a", "c:\\", "c:|docs|a", 0},
        {"C:/docs//a/", "C:/", "C:|docs|a", 0},
        {"c:", "c:\\", "c:", 0},
        {"c:docs", "", "c:docs", 0},
        {"\\\\server\\share\\docs", "\\\\server\\share", "\\\\server\\share|docs", 0},
        {"\\\\server\\share", "\\\\server\\share", "\\\\server\\share", 0},
        {"\\\\server\\share/docs", "\\\\server\\share", "\\\\server\\share|docs", 0},
        {"/data/idx/a", "/", "data|idx|a", 1},
        {"\\data", "\\", "data", 1},
        {"docs/./a", "", "docs|.|a", 0},
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        DString root("stale");
        Root(c.path, root);
        EXPECT_EQ(root.str(), c.root) << c.path;
        DPathComponents components(c.path);
        std::string items;
        for (int32_t i = 0; i < components.Count(); ++i) {
            // Joins the components with "|" so a whole row compares as one string.
            items += std::string(i ? "|" : "") + components.Get(i);
        }
        EXPECT_EQ(items, c.items) << c.path;
        EXPECT_EQ(components.Rooted(), c.rooted) << c.path;
    }
}

// The result uses "/" after the root, keeps a share's backslashes, drops empty parts and trailing
// separators, and never climbs above a drive, share or "/" root.
TEST(PathUtilsTest, Normalise) {
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"c:\\a\\.\\b\\..\\c", "c:/a/c"},
        {"c:\\..\\a", "c:/a"},                          // ".." right after a drive root is ignored
        {"\\\\srv\\share\\..\\x", "\\\\srv\\share/x"},  // nor does it leave a share
        {"/data/out/../idx/./a", "/data/idx/a"},
        {"/a/../b", "/b"},  // stays rooted
        {"/../..", "/"},
        {"a/b/../../c", "c"},
        {"../x/../y", "../y"},  // a relative path keeps the ".." it cannot resolve
        {"a//b/", "a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Edited(Normalise, c.path), c.expected) << c.path;
}

// path relative to base, and back again to the normalised path.
TEST(PathUtilsTest, MakeRelativeThenMakeAbsoluteGivesTheNormalisedPath) {
    // Both paths are normalised first. "/data/idx/a" against "/data/out" shares "/data", gets one
    // ".." for "out", then "idx/a". A path equal to the base gives ".". A different first folder,
    // drive, share or a URL leaves the path unchanged. Drive paths compare without case, "/" paths
    // with case. MakeAbsolute rebuilds with the base's spelling, hence "c:/data/idx/a" from
    // "C:\DATA\idx\a".
    struct Case {
        const char* path;
        const char* base;
        std::string relative;
        std::string absolute;
    };
    const Case cases[] = {
        {"/data/idx/a", "/data/out", "../idx/a", "/data/idx/a"},
        {"/data/out", "/data/out", ".", "/data/out"},
        {"/data/out/sub/f.txt", "/data/out/", "sub/f.txt", "/data/out/sub/f.txt"},
        {"/data/x/../idx/a", "/data/./out", "../idx/a", "/data/idx/a"},
        {"/other/a", "/data/out", "/other/a", "/other/a"},
        {"/Data/a", "/data/out", "/Data/a", "/Data/a"},  // case counts under "/"
        {"c:\\data\\idx\\a", "c:\\data\\out", "../idx/a", "c:/data/idx/a"},
        {"C:\\DATA\\idx\\a", "c:\\data\\out", "../idx/a", "c:/data/idx/a"},
        {"c:\\x\\y", "c:\\a\\b", "../../x/y", "c:/x/y"},
        {"c:\\data", "c:\\", "data", "c:/data"},
        {"d:\\x", "c:\\y", "d:\\x", "d:\\x"},
        {"\\\\srv\\share\\docs\\a", "\\\\srv\\share\\out", "../docs/a", "\\\\srv\\share/docs/a"},
        {"\\\\srv\\share\\a", "\\\\other\\share\\a", "\\\\srv\\share\\a", "\\\\srv\\share\\a"},
        {"http://host/a", "http://host", "http://host/a", "http://host/a"},
    };
    for (const Case& c : cases) {
        DString path(c.path);
        MakeRelative(path, c.base);
        EXPECT_EQ(path.str(), c.relative) << c.path << " against " << c.base;
        MakeAbsolute(path, c.base);
        EXPECT_EQ(path.str(), c.absolute) << c.path << " against " << c.base;
    }
    // A base that is only the root separator just loses the path's first one.
    DString path("/data/a");
    MakeRelative(path, "/");
    EXPECT_EQ(path.str(), "data/a");
}

TEST(PathUtilsTest, TempPath) {
    // Copied because a later setenv may overwrite the string getenv returned.
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    // An absolute folder in this system's form: where a drive starts a
    // path, the system would make a bare "/scratch/t" a path on the current
    // drive.
    const std::string folder = FileSystem::IsRooted("C:/") ? "C:/scratch/t" : "/scratch/t";
    setenv("TMPDIR", folder.c_str(), 1);
    DString out;
    TempPath(out, "job.txt");
    // The name is joined to TMPDIR with "/"; a name of only spaces gives just the folder and its
    // separator.
    EXPECT_EQ(out.str(), folder + "/job.txt");
    TempPath(out, "  ");
    EXPECT_EQ(out.str(), folder + "/");
    // Puts TMPDIR back as it was, so later tests see the original environment.
    if (old) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

// The text is always wrapped in double quotes. Inner quotes get a backslash, and backslashes right
// before a quote, including the closing one, are doubled. So a\"b becomes "a\\\"b", while
// backslashes elsewhere stay single.
TEST(PathUtilsTest, QuoteMakesOneArgument) {
    struct Case {
        const char* text;
        std::string quoted;
    };
    const Case cases[] = {
        {"/out/case7_list012.WendrakeTask", "\"/out/case7_list012.WendrakeTask\""},
        {"C:\\Program Files\\x", "\"C:\\Program Files\\x\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"c:\\dir\\", "\"c:\\dir\\\\\""},  // a closing backslash is doubled
        {"a\\\"b", "\"a\\\\\\\"b\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quote(c.text).str(), c.quoted) << c.text;
        // The UTF-16 overload must give the same bytes once converted to UTF-8.
        EXPECT_EQ(Quote(DWString(c.text)).ToUtf8().str(), c.quoted) << c.text;
    }
}

TEST(PathUtilsTest, AddTrailingSeparatorAndChangeExtension) {
    struct Trail {
        const char* path;
        std::string expected;
    };
    // Empty stays empty. The separator added matches the last one in the path ("\" for "c:\data",
    // "/" for "c:\data/sub") and is "/" when there is none.
    const Trail trails[] = {
        {"", ""},
        {"/data", "/data/"},
        {"/data/", "/data/"},
        {"c:\\data", "c:\\data\\"},
        {"c:\\data/sub", "c:\\data/sub/"},
        {"data", "data/"},
    };
    for (const Trail& t : trails) {
        DWString wide(t.path);
        AddTrailingSeparator(wide);
        EXPECT_EQ(wide.ToUtf8().str(), t.expected) << t.path;
        DString narrow(t.path);
        AddTrailingSeparator(narrow);
        EXPECT_EQ(narrow.str(), t.expected) << t.path;
    }

    struct Ext {
        const char* path;
        const char* extension;
        std::string expected;
    };
    // The leading dot is optional. A name without an extension gets one, a dot in a folder name is
    // not an extension, and only the last extension is replaced ("a.b.c" gives "a.b.d").
    const Ext exts[] = {
        {"/out/case7_list012.txt", "WendrakeTask", "/out/case7_list012.WendrakeTask"},
        {"C:\\out\\case7_list012.txt", ".WendrakeTask", "C:\\out\\case7_list012.WendrakeTask"},
        {"wdIndexerW", "exe", "wdIndexerW.exe"},
        {"/my.dir/prog", "exe", "/my.dir/prog.exe"},
        {"a.b.c", "d", "a.b.d"},
    };
    for (const Ext& e : exts) {
        DWString wide(e.path);
        std::u16string ext(e.extension, e.extension + std::char_traits<char>::length(e.extension));
        ChangeExtension(wide, ext.c_str());
        EXPECT_EQ(wide.ToUtf8().str(), e.expected) << e.path;
        DString narrow(e.path);
        ChangeExtension(narrow, e.extension);
        EXPECT_EQ(narrow.str(), e.expected) << e.path;
    }
}

}  // namespace
