/*
 * Exercises DString, a byte string with an explicit capacity, through gtest: its constructors, its
 * three growth rules, wrapping a caller's array, editing, searching, conversion from UTF-16,
 * reading lines from a file and failed allocation. Capacity counts bytes of text without the
 * closing NUL, so "hello" gets 5 and an 8-byte array gets 7. Each test builds its own strings and
 * shares no state. The capacity checks pin exact numbers, so any change to a growth rule must
 * update them here.
 */
#include "foundation/DString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// A text constructor sizes the capacity to the text's length. A copy takes the source's length,
// not its capacity, so copying a 100-byte string that holds "abc" gives capacity 3.
TEST(DStringTest, ConstructionSetsCapacityAndLength) {
    DString byDefault;
    EXPECT_EQ(byDefault.Capacity(), 1024);
    EXPECT_EQ(byDefault.Length(), 0);
    EXPECT_TRUE(byDefault.OwnsBuffer());

    DString sized(static_cast<int32_t>(10));
    EXPECT_EQ(sized.Capacity(), 10);
    EXPECT_STREQ(sized.c_str(), "");

    DString fromText("hello");
    EXPECT_EQ(fromText.Capacity(), 5);
    EXPECT_EQ(fromText.str(), "hello");

    // A null pointer gives an empty string rather than failing.
    DString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Length(), 0);
    EXPECT_STREQ(fromNull.c_str(), "");

    DString big(static_cast<int32_t>(100));
    big.Append("abc");
    DString copy(big);
    EXPECT_EQ(copy.Capacity(), 3);
    EXPECT_EQ(copy.str(), "abc");

    DString moved(std::move(copy));
    EXPECT_EQ(moved.str(), "abc");
    EXPECT_STREQ(copy.c_str(), "");  // NOLINT: a moved-from string reads as empty
}

// Appending text grows to capacity + length + n once length + n reaches the capacity. Appending
// one char grows to twice the capacity plus one. Reserve sets exactly the asked capacity and never
// shrinks it.
TEST(DStringTest, GrowthIsExactOnReserveAdditiveOnAppendDoublingForChars) {
    DString s(static_cast<int32_t>(4));
    const char* before = s.c_str();
    s.Append("abc");  // 3 < 4: fits, no allocation
    EXPECT_EQ(s.c_str(), before);
    EXPECT_EQ(s.Capacity(), 4);

    s.Append("de");  // 3 + 2 >= 4: capacity + length + n = 4 + 3 + 2
    EXPECT_EQ(s.Capacity(), 9);
    EXPECT_EQ(s.str(), "abcde");

    s.Reserve(20);
    EXPECT_EQ(s.Capacity(), 20);
    s.Reserve(5);  // smaller: nothing
    EXPECT_EQ(s.Capacity(), 20);

    DString c(static_cast<int32_t>(2));
    c.Append('x');
    c.Append('y');
    EXPECT_EQ(c.Capacity(), 2);
    c.Append('z');  // length 2 >= capacity 2: 2 * 2 + 1
    EXPECT_EQ(c.Capacity(), 5);
    EXPECT_EQ(c.str(), "xyz");

    // The capacity starts at 0, the text's length, so the char rule gives 2 * 0 + 1 = 1 byte for
    // 'q'.
    DString e("");
    e.Append('q');
    EXPECT_EQ(e.str(), "q");
}

// The last argument says whether the array already holds text. With false the array is emptied
// first; with true its text is kept, so "hello" has length 5. The first growth copies the text to
// an owned block and the array is left as it stood.
TEST(DStringTest, WrappedBufferMovesToOwnedOnFirstGrowthAndIsNeverFreed) {
    char caller[8] = "junk";
    {
        DString s(caller, sizeof caller, false);
        EXPECT_FALSE(s.OwnsBuffer());
        EXPECT_EQ(s.Capacity(), 7);
        EXPECT_STREQ(caller, "");  // emptied
        // 3 bytes fit in the 7 available, so the text is written straight into the caller's array.
        s.Append("abc");
        EXPECT_EQ(s.c_str(), caller);
        // 3 + 8 exceeds 7, so the text moves to an owned block; the caller's array keeps "abc".
        s.Append("defghijk");
        EXPECT_TRUE(s.OwnsBuffer());
        EXPECT_NE(s.c_str(), caller);
        EXPECT_EQ(s.str(), "abcdefghijk");
    }  // a free of the caller's stack buffer would be caught by the sanitizer
    EXPECT_STREQ(caller, "abc");

    char holding[16] = "hello";
    DString held(holding, sizeof holding, true);
    EXPECT_EQ(held.Length(), 5);
    EXPECT_EQ(held.Capacity(), 15);
    EXPECT_EQ(held.str(), "hello");

    char sized0[] = "text";
    // A size of 0 takes the capacity from the text itself (4), so the first Append must move to an
    // owned block, leaving the array untouched.
    DString noSize(sized0, 0, true);
    EXPECT_EQ(noSize.Capacity(), 4);
    noSize.Append('!');
    EXPECT_EQ(noSize.str(), "text!");
    EXPECT_STREQ(sized0, "text");

    // A null array ignores the given size and falls back to an owned block of 512.
    DString none(nullptr, 100, false);
    EXPECT_TRUE(none.OwnsBuffer());
    EXPECT_EQ(none.Capacity(), 512);
}

// A negative n removes -n bytes from the end, down to empty. A positive n keeps the first n bytes,
// at most the length, and 0 empties the string. Trim strips space, tab, CR, LF and form feed, but
// not vertical tab.
TEST(DStringTest, TruncateTrimAndCase) {
    struct Case {
        const char* text;
        int32_t n;
        const char* expected;
    };
    const Case truncations[] = {
        {"abcdef", -3, "abc"}, {"abc", -10, ""},   {"abc", -3, ""},
        {"abcdef", 2, "ab"},   {"abc", 10, "abc"}, {"abc", 0, ""},
    };
    for (const Case& c : truncations) {
        DString s(c.text);
        s.Truncate(c.n);
        EXPECT_EQ(s.str(), c.expected) << c.text << " " << c.n;
    }

    const std::pair<const char*, const char*> trims[] = {
        {" \t\r\n\fab c\f\n ", "ab c"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\vx", "\vx"}};
    for (const auto& [text, expected] : trims) {
        DString s(text);
        s.Trim();
        EXPECT_EQ(s.str(), expected) << text;
    }

    DString mixed("Ab\xC3\x89z");  // the UTF-8 bytes of U+00C9 stay as they are
    mixed.ToUpper();
    EXPECT_EQ(mixed.str(), "AB\xC3\x89Z");
    mixed.ToLower();
    EXPECT_EQ(mixed.str(), "ab\xC3\x89z");
}

TEST(DStringTest, AssignAppendInsertAndSearch) {
    DString s("hello world");
    s.Assign(s.c_str());  // own buffer: nothing
    EXPECT_EQ(s.str(), "hello world");
    // The source points into the string's own buffer, so Assign must cope with overlapping text.
    s.Assign(s.c_str() + 6);  // a part of itself
    EXPECT_EQ(s.str(), "world");

    DString tight("abc");
    tight.Append(tight.c_str());  // grows while reading its own text
    EXPECT_EQ(tight.str(), "abcabc");

    DString ins("held");
    // Text is inserted before index 2. An index past the end appends, and empty text changes
    // nothing.
    ins.Insert("llo wor", 2);
    EXPECT_EQ(ins.str(), "hello world");
    ins.Insert("!", 100);
    EXPECT_EQ(ins.str(), "hello world!");
    ins.Insert("", 0);
    ins.Insert(">", 0);
    EXPECT_EQ(ins.str(), ">hello world!");

    // Capacity 2 forces growth, and the most negative int32 prints all eleven characters.
    DString num(static_cast<int32_t>(2));
    num.AppendInt(INT32_MIN);
    num.Append(' ');
    num.AppendInt(42);
    EXPECT_EQ(num.str(), "-2147483648 42");

    // FindChar gives the first index or -1, and searching for NUL gives -1, not the terminator's
    // position.
    EXPECT_EQ(DString("abcb").FindChar('b'), 1);
    EXPECT_EQ(DString("abc").FindChar('z'), -1);
    EXPECT_EQ(DString("abc").FindChar('\0'), -1);

    // FindNoCase returns a pointer into the haystack at the match, ignoring ASCII case. An empty
    // needle or a null haystack gives nullptr.
    const char* hay = "Some Text HERE";
    EXPECT_EQ(FindNoCase(hay, "text"), hay + 5);
    EXPECT_EQ(FindNoCase(hay, "here"), hay + 10);
    EXPECT_EQ(FindNoCase(hay, "there"), nullptr);
    EXPECT_EQ(FindNoCase(hay, ""), nullptr);
    EXPECT_EQ(FindNoCase(nullptr, "a"), nullptr);

    // At most size - 1 bytes are copied, plus a NUL, so a 4-byte array receives "abc". A null
    // source leaves it empty.
    char small[4] = "xyz";
    CopyBounded(small, "abcdef", sizeof small);
    EXPECT_STREQ(small, "abc");
    CopyBounded(small, nullptr, sizeof small);
    EXPECT_STREQ(small, "");
}

// Null, empty and text made only of space, tab, CR, LF or form feed count as blank; byte 0xA0 and
// vertical tab do not. The free function and the member must agree on every row. With a length,
// IsAscii checks only that many bytes, so 0 accepts anything.
TEST(DStringTest, BlankAndAscii) {
    const std::pair<const char*, bool> blanks[] = {
        {nullptr, true}, {"", true},     {"\t \r\n", true}, {"\f", true},
        {"\xA0", false}, {" a ", false}, {"\v", false},
    };
    for (const auto& [text, blank] : blanks) {
        EXPECT_EQ(IsBlank(text), blank) << (text ? text : "(null)");
        EXPECT_EQ(DString(text).IsBlank(), blank) << (text ? text : "(null)");
    }
    EXPECT_TRUE(IsAscii("plain text"));
    EXPECT_FALSE(IsAscii("caf\xC3\xA9"));
    EXPECT_TRUE(IsAscii("caf\xC3\xA9", 3));
    EXPECT_TRUE(IsAscii("\xFF", 0));
}

// Units up to U+00FF become one byte each and any other character becomes '$'. A surrogate pair
// counts as one character and gives one '$'.
TEST(DStringTest, AnsiIsLatin1WithDollarForTheRest) {
    DString s(static_cast<int32_t>(1));
    s.AssignFromWideAnsi(u"a\u00E9\u20AC\U0001F600z");
    EXPECT_EQ(s.str(), "a\xE9$$z");  // the emoji's surrogate pair is one character

    char caller[4];
    // The array is not owned, so it never grows: 4 bytes leave room for 3 characters.
    DString wrapped(caller, sizeof caller, false);
    wrapped.AssignFromWideAnsi(u"abcdef");  // not owned: cut at the capacity
    EXPECT_EQ(wrapped.str(), "abc");

    s.AssignFromWideAnsi(nullptr);
    EXPECT_EQ(s.str(), "");
}

// Each call returns at most capacity - 1 bytes. It trims trailing white space, CR included, and
// keeps leading spaces. A long line comes back in pieces, and a last line without a newline still
// counts. ReadLine returns false only after the text runs out.
TEST(DStringTest, ReadLineTrimsTrailingSpaceAndStopsAtCapacity) {
    TempDir dir;
    std::string path = dir.file("lines.txt");
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("first line  \r\n\n  indented\t\nabcdefghij\nlast", out);
    std::fclose(out);

    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    DString line(static_cast<int32_t>(8));
    std::string read;
    while (line.ReadLine(in)) read += std::string("[") + line.str() + "]";
    std::fclose(in);
    // Capacity 8 reads at most 7 bytes at a time.
    EXPECT_EQ(read, "[first l][ine][][  inden][ted][abcdefg][hij][last]");
}

// An impossible Reserve or a negative Allocate throws DOutOfMemory and leaves the text as it was.
TEST(DStringTest, FailedGrowthThrowsAndKeepsTheText) {
    DString s("keep me");
    try {
        s.Reserve(INT32_MAX);
        FAIL() << "no exception";
    } catch (const DOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "Out of memory");
    }
    EXPECT_EQ(s.str(), "keep me");
    EXPECT_THROW(s.Allocate(-5), DOutOfMemory);
    EXPECT_EQ(s.str(), "keep me");

    // The constructor does not throw for -1. It leaves a null buffer, yet c_str still reads "" and
    // a later Append allocates normally.
    DString failed(static_cast<int32_t>(-1));  // cannot be allocated: empty, no buffer
    EXPECT_EQ(failed.Buffer(), nullptr);
    EXPECT_STREQ(failed.c_str(), "");
    EXPECT_TRUE(failed.IsBlank());
    failed.Append("back");
    EXPECT_EQ(failed.str(), "back");
}

}  // namespace
