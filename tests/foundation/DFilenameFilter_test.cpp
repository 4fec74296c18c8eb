/*
 * Checks a filter that accepts a path when it matches an include pattern, or no include patterns
 * are set, and matches no exclude pattern. Patterns without a separator are compared with the last
 * name only, while patterns with one are compared with the whole path, ignoring case and slash
 * direction. The wildcard matcher is also tested on its own, as is the way pattern lists are
 * split, normalised and added up.
 */
#include "foundation/DFilenameFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DFilenameFilterTest, AcceptTable) {
    struct Case {
        const char* include;
        const char* exclude;
        const char* path;
        int32_t accepted;
    };
    const Case cases[] = {
        // No filters: everything.
        {"", "", "/any/thing.bin", 1},
        {"", "", "", 1},
        // Include and exclude lists.
        {"*.doc", "*old*", "c:\\reports\\report.doc", 1},
        {"*.doc", "*old*", "c:\\reports\\old report.doc", 0},
        {"*.doc", "*old*", "c:\\reports\\notes.txt", 0},
        {"*.doc", "*old*", "c:\\old\\report.doc", 1},  // the folder is not the name
        {"*.txt; *.doc", "", "/data/a.txt", 1},
        {"*.txt, *.doc", "", "/data/b.doc", 1},
        {"*.txt\t*.doc\n*.pdf", "", "/data/c.pdf", 1},
        {"", "*.tmp", "/data/x.tmp", 0},
        {"", "*.tmp", "/data/x.txt", 1},
        // Names against patterns without a separator, whole paths otherwise.
        {"*.txt", "", "a.txt", 1},
        {"*.txt", "", "c:\\dir\\a.txt", 1},
        {"dir\\*.txt", "", "c:\\dir\\a.txt", 0},
        {"*\\dir\\*.txt", "", "c:\\dir\\a.txt", 1},
        {"*/dir/*.txt", "", "/home/me/dir/a.txt", 1},
        {"", "*\\cache\\*", "/home/me/cache/a.txt", 0},
        {"", "*\\cache\\*", "/home/me/cached/a.txt", 1},
        // Case and separator style do not matter.
        {"*.txt", "", "/DATA/README.TXT", 1},
        {"*\\Data\\*.TXT", "", "/data/readme.txt", 1},
        {"*\\data\\*", "", "C:/Data/x", 1},
        // Quoted patterns keep their spaces.
        {"\"my file?.txt\"", "", "/x/my file1.txt", 1},
        {"\"my file?.txt\"", "", "/x/my file12.txt", 0},
        // A name that is empty (a path ending in a separator).
        {"*", "", "/data/", 0},
        {"a*", "", "/data/a", 1},
    };
    // A fresh filter for each row, since setting filters adds to those already set.
    for (const Case& c : cases) {
        DFilenameFilter filter;
        filter.SetIncludeFilters(c.include);
        filter.SetExcludeFilters(c.exclude);
        EXPECT_EQ(filter.Accept(c.path), c.accepted)
            << "include '" << c.include << "' exclude '" << c.exclude << "' path " << c.path;
    }
}

TEST(DFilenameFilterTest, WildcardMatchTable) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // Unlike common globbing, "*" needs at least one character, so an empty or blank name never
    // matches it; the two long rows pit ten stars against a long run of a's, one failing only at
    // the last character.
    const Case cases[] = {
        {"a.txt", "*.txt", true},
        {"a.txt", "a.txt", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"a.txt", "*.doc", false},
        {"a", "a*", true},
        {"", "*", false},
        {"", "", true},
        {" ", "*", false},  // a blank name never matches a non-blank pattern
        {"abc", "a*c", true},
        {"abc", "a*b", false},
        {"abcbc", "*bc", true},
        {"a.b.c", "*.*", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"a\\b", "a/b", true},
        {"a/b", "a\\b", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*c", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DFilenameFilter::Match(c.name, c.pattern), c.matches)
            << c.name << " ~ " << c.pattern;
    }
}

TEST(DFilenameFilterTest, PatternsAreNormalisedAndAddedUp) {
    DFilenameFilter filter;
    filter.SetIncludeFilters("*.TXT, C:/Docs/*");
    filter.SetIncludeFilters("\"two words\"");
    EXPECT_EQ(filter.IncludeFilters().Count(), 3);
    DString joined(static_cast<int32_t>(64));
    filter.IncludeFilters().Join(joined, "|");
    EXPECT_EQ(joined.str(), "*.txt|c:\\docs\\*|two words");
    // Forward slashes in the path still match the stored backslash pattern.
    EXPECT_EQ(filter.Accept("c:/docs/letter.pdf"), 1);
    EXPECT_EQ(filter.Accept("/other/Two Words"), 1);
    EXPECT_EQ(filter.Accept("/other/letter.pdf"), 0);
    // After Clear no patterns remain, so every path is accepted again.
    filter.Clear();
    EXPECT_EQ(filter.Accept("/other/letter.pdf"), 1);
}

}  // namespace
