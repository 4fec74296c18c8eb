/*
 * Checks a list of strings kept as one multi-string buffer, where each item ends in a NUL and one
 * more NUL closes the list, so Text() and TextUsed() expose the raw layout. The cases cover adding
 * items, with an empty or null item stored as one space, and growing the buffer, even when the
 * added item lives in that buffer. They also cover copying and assigning, including from the list
 * itself, case-sensitive and case-insensitive search, joining with separators and quotes, and
 * three tokenisers that all append to the list.
 */
#include "foundation/DStringList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The items joined with "|", so that a whole list is one expected text.
std::string Items(const DStringList& list) {
    std::string out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (i > 0) out += "|";
        out += list.Get(i);
    }
    return out;
}

// Takes TextUsed bytes from the raw buffer, the embedded NULs and the closing one included.
std::string MultiString(const DStringList& list) {
    return std::string(list.Text(), static_cast<size_t>(list.TextUsed()));
}

TEST(DStringListTest, AddKeepsTheMultiStringLayout) {
    DStringList list;
    EXPECT_EQ(MultiString(list), std::string(1, '\0'));
    EXPECT_EQ(list.Add("one"), 1);
    EXPECT_EQ(list.Add(""), 2);  // an empty item is one space
    EXPECT_EQ(list.Add(nullptr), 3);
    // The length argument keeps only the first five characters.
    EXPECT_EQ(list.Add("three-and-more", 5), 4);
    EXPECT_EQ(list.Add(std::string_view("a\0b", 3)), 5);  // stops at a NUL
    // 4 + 2 + 2 + 6 + 2 bytes for the items with their NULs, plus the closing NUL, gives 17.
    EXPECT_EQ(MultiString(list), std::string("one\0 \0 \0three\0a\0\0", 17));
    EXPECT_EQ(Items(list), "one| | |three|a");
    // Indexes out of range return an empty string instead of failing.
    EXPECT_STREQ(list.Get(-1), "");
    EXPECT_STREQ(list.Get(list.Count()), "");

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(MultiString(list), std::string(1, '\0'));
}

TEST(DStringListTest, OutgrowingTheTextBufferKeepsEveryItem) {
    DStringList list;
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        std::string item = "folder/" + std::to_string(i);
        list.Add(item.c_str());
        expected += (i ? "|" : "") + item;
    }
    EXPECT_EQ(list.Count(), 400);
    EXPECT_EQ(Items(list), expected);
    EXPECT_GT(list.TextUsed(), 1024);

    // Adding one of its own items while the buffer has to grow again.
    DStringList self;
    std::string big(1000, 'x');
    self.Add(big.c_str());
    // Get(0) points into the list's own buffer, which this Add has to grow, and the item must
    // still be copied whole.
    self.Add(self.Get(0));
    EXPECT_EQ(Items(self), big + "|" + big);
}

TEST(DStringListTest, AssignCopyAndSearch) {
    DStringList list;
    // Items are read up to the empty item that the double NUL marks, so "ignored" is left out; the
    // stated length only bounds the read.
    list.AssignMultiString("alpha\0Beta\0gamma\0\0ignored\0", 4000);
    EXPECT_EQ(Items(list), "alpha|Beta|gamma");

    DStringList copy(list);
    EXPECT_EQ(Items(copy), "alpha|Beta|gamma");
    // Assigning a list to itself, and from its own Text(), must leave its items unchanged.
    copy.Assign(copy);
    EXPECT_EQ(Items(copy), "alpha|Beta|gamma");
    copy.AssignMultiString(copy.Text());
    EXPECT_EQ(Items(copy), "alpha|Beta|gamma");
    DStringList other;
    other.Add("z");
    other = list;
    EXPECT_EQ(Items(other), "alpha|Beta|gamma");

    EXPECT_EQ(list.IndexOf("Beta"), 1);
    EXPECT_EQ(list.IndexOf("beta"), -1);
    EXPECT_EQ(list.IndexOfNoCase("BETA"), 1);
    EXPECT_EQ(list.IndexOfNoCase("delta"), -1);
}

TEST(DStringListTest, Join) {
    DStringList list;
    list.Add("a b");
    list.Add("c");
    DString out(static_cast<int32_t>(1));
    // With no other arguments Join separates the items with ", " and adds no quotes.
    list.Join(out);
    EXPECT_EQ(out.str(), "a b, c");
    out.Clear();
    list.Join(out, ";", '"');
    EXPECT_EQ(out.str(), "\"a b\";\"c\"");
    out.Assign("> ");
    // JoinQuoteWhenNeeded appends to what the output already holds, separates with a space and
    // quotes only the item containing a space.
    list.JoinQuoteWhenNeeded(out);
    EXPECT_EQ(out.str(), "> \"a b\" c");
    out.Clear();
    DStringList().Join(out);
    EXPECT_EQ(out.str(), "");
}

TEST(DStringListTest, Tokenisers) {
    enum Kind { kAtChar, kAnyOf, kQuoted };
    struct Case {
        Kind kind;
        const char* text;
        const char* set;  // for kAtChar its first character
        bool keepEmpty;
        const char* expected;
    };
    // With keepEmpty on, an empty token becomes a one-space item and a trailing delimiter adds
    // none; with it off, a token of only spaces is carried onto the next one, as in " b".
    const Case cases[] = {
        {kAtChar, "a,b,,c", ",", false, "a|b|c"},
        {kAtChar, "a,b,,c,", ",", true, "a|b| |c"},
        {kAtChar, ",a", ",", true, " |a"},
        {kAtChar, "a, ,b", ",", false, "a| b"},  // a blank token stays and runs on
        {kAtChar, "a,  ,b", ",", true, "a| |b"},
        {kAnyOf, "x;y z\tw", kFilterDelimiters, false, "x|y|z|w"},
        {kAnyOf, "line one\r\nline two\n", kLineDelimiters, false, "line one|line two"},
        {kAnyOf, "line one\r\n\nend", kLineDelimiters, true, "line one| | |end"},
        {kAnyOf, "", ",", true, ""},
        {kQuoted, "\"c:\\my docs\\a b\", *.txt;;x", kFilterDelimiters, false,
         "c:\\my docs\\a b|*.txt|x"},
        {kQuoted, " ,;\t\r\n ", kFilterDelimiters, false, ""},
        {kQuoted, "a\"b c\"d e", " ", false, "ab cd|e"},
        {kQuoted, "\"\" x", " ", false, "x"},
        {kQuoted, "\"open quote, runs on", kFilterDelimiters, false, "open quote, runs on"},
        {kQuoted, "one, two", kCommaListDelimiters, false, "one|two"},
    };
    for (const Case& c : cases) {
        DStringList list;
        list.Add("before");
        switch (c.kind) {
            case kAtChar:
                list.SplitAtChar(c.text, c.set[0], c.keepEmpty);
                break;
            case kAnyOf:
                list.SplitAtAnyOf(c.text, c.set, c.keepEmpty);
                break;
            case kQuoted:
                // SplitQuoted drops the quote marks, joins quoted text with the unquoted text next
                // to it, skips empty tokens including an empty quoted pair, and lets an unclosed
                // quote run to the end.
                list.SplitQuoted(c.text, c.set, '"');
                break;
        }
        // Every case starts from one existing item, so the check also shows that the splitters
        // append rather than replace.
        std::string expected = std::string("before") + (*c.expected ? "|" : "") + c.expected;
        EXPECT_EQ(Items(list), expected) << c.text;
    }
}

}  // namespace
