/*
 * Tests DWStringList, which keeps UTF-16 items back to back in one buffer, each ending in NUL,
 * with one more NUL closing the list. It covers adding, growth, the raw layout, copy, move,
 * lookups, joining and the three splitters. Items joins the entries with '|', so a whole list
 * compares as one string.
 */
#include "foundation/DWStringList.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/DStringList.h"

namespace {

// Reads every item through Count and Get, so it also checks that indexes stay in step with the
// buffer.
std::u16string Items(const DWStringList& list) {
    std::u16string out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (i > 0) out += u"|";
        out += list.Get(i);
    }
    return out;
}

// Add returns the new count. An empty item is stored as a single space, and Add with a length
// keeps only that many units. A Get out of range gives an empty view.
TEST(DWStringListTest, AddGrowGetAndLayout) {
    DWStringList list;
    EXPECT_EQ(list.Add(u"\u00E9t\u00E9"), 1);
    EXPECT_EQ(list.Add(u""), 2);
    EXPECT_EQ(list.Add(u"abcdef", 3), 3);
    EXPECT_EQ(std::u16string(list.Text(), static_cast<size_t>(list.TextUsed())),
              std::u16string(u"\u00E9t\u00E9\0 \0abc\0\0", 11));
    EXPECT_EQ(list.Get(-1), std::u16string_view(u""));
    EXPECT_EQ(list.Get(3), std::u16string_view(u""));

    std::u16string expected = Items(list);
    // 300 items push the text past 1024 units, so the buffer must grow and keep the earlier items.
    for (int i = 0; i < 300; ++i) {
        std::u16string item = u"\u65E5-" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        list.Add(item.c_str());
        expected += u"|" + item;
    }
    EXPECT_EQ(Items(list), expected);
    EXPECT_GT(list.TextUsed(), 1024);
    // The item added is read from the list itself, so the text must survive a growth during the
    // copy.
    list.Add(list.Get(0));
    EXPECT_EQ(list.Get(list.Count() - 1), std::u16string_view(u"\u00E9t\u00E9"));

    DWStringList copy(list);
    EXPECT_EQ(Items(copy), Items(list));
    // Clear leaves only the closing NUL, so TextUsed is 1.
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.TextUsed(), 1);
}

// A list whose buffer moved to another reads as empty, and fills again.
TEST(DWStringListTest, AMovedFromListIsEmptyAndUsable) {
    DWStringList list;
    list.Add(u"a");
    DWStringList taken(std::move(list));
    EXPECT_EQ(Items(taken), u"a");
    EXPECT_EQ(list.Count(), 0);  // NOLINT(bugprone-use-after-move)
    ASSERT_NE(list.Text(), nullptr);
    EXPECT_EQ(list.Text()[0], u'\0');
    EXPECT_EQ(list.Add(u"b"), 1);
    EXPECT_EQ(std::u16string(list.Text(), static_cast<size_t>(list.TextUsed())),
              std::u16string(u"b\0\0", 3));
}

TEST(DWStringListTest, IndexOfAndJoin) {
    DWStringList list;
    // The input is NUL-separated items ended by a double NUL. IndexOf matches exactly.
    // IndexOfNoCase folds case beyond ASCII (É to é) but does not strip accents, so "resume" is
    // not found.
    list.AssignMultiString(u"C:\\Data\0R\u00C9SUM\u00C9\0\0");
    EXPECT_EQ(list.IndexOf(u"C:\\Data"), 0);
    EXPECT_EQ(list.IndexOf(u"c:\\data"), -1);
    EXPECT_EQ(list.IndexOfNoCase(u"c:\\data"), 0);
    EXPECT_EQ(list.IndexOfNoCase(u"r\u00E9sum\u00E9"), 1);
    EXPECT_EQ(list.IndexOfNoCase(u"resume"), -1);

    DWString out(static_cast<int32_t>(1));
    // With no arguments Join separates items with ", "; the overload takes a separator and a quote
    // char put around each item.
    list.Join(out);
    EXPECT_EQ(out.u16str(), u"C:\\Data, R\u00C9SUM\u00C9");
    out.Clear();
    list.Join(out, u"+", u'\'');
    EXPECT_EQ(out.u16str(), u"'C:\\Data'+'R\u00C9SUM\u00C9'");
}

TEST(DWStringListTest, Tokenisers) {
    enum Kind { kAnyOf, kAnyOfKeep, kQuoted };
    struct Case {
        Kind kind;
        const char16_t* text;
        const char16_t* set;
        const char16_t* expected;
    };
    // SplitAtAnyOf splits at any char of the set. With false it drops empty pieces; with true it
    // keeps them, stored as a space. SplitQuoted groups delimiters inside quotes and drops the
    // quote chars. An unclosed quote runs to the end of the text.
    const Case cases[] = {
        {kAnyOf, u"one, two,three", kCommaListDelimitersW, u"one|two|three"},
        {kAnyOfKeep, u"a,,b", u",", u"a| |b"},
        {kQuoted, u"\"c:\\my dir\", *.txt;;x", u"\t\r\n ,;", u"c:\\my dir|*.txt|x"},
        // A closing quote ends the token at once, even an empty one.
        {kQuoted, u"a\"b c\"d e", u" ", u"ab c|d|e"},
        {kQuoted, u"\"\" x", u" ", u" |x"},
        {kQuoted, u" ,; ", u" ,;", u""},
        {kQuoted, u"\"open, runs on", u",", u"open, runs on"},
    };
    for (const Case& c : cases) {
        DWStringList list;
        switch (c.kind) {
            case kAnyOf:
                list.SplitAtAnyOf(c.text, c.set, false);
                break;
            case kAnyOfKeep:
                list.SplitAtAnyOf(c.text, c.set, true);
                break;
            case kQuoted:
                list.SplitQuoted(c.text, c.set, u'"');
                break;
        }
        EXPECT_EQ(Items(list), c.expected) << DString(c.text).str();
    }
    DWStringList atChar;
    // With false, the empty piece between the two slashes is dropped.
    atChar.SplitAtChar(u"x/y//z", u'/', false);
    EXPECT_EQ(Items(atChar), u"x|y|z");
}

}  // namespace
