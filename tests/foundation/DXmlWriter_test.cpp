/*
 * Checks the text DXmlWriter produces: a UTF-8 declaration, CRLF line ends, one tab per open
 * element, markup escaping, CDATA for values with line breaks, and the effects of Reset,
 * WriteValue and an unmatched EndElement. Each test drives one writer through StartElement,
 * WriteElement and EndElement calls and compares the whole Output() string at once.
 */
#include "foundation/DXmlWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A fresh writer's output begins with this declaration; after Reset it is not written again.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

// One document that passes every kind of value WriteElement accepts: narrow text, DString, null
// pointers, 32- and 64-bit integers, UTF-16 text and string lists.
TEST(DXmlWriter, NestedDocumentWithEveryKindOfValue) {
    DStringList filters;
    filters.Add("*.tmp");
    filters.Add("a b.doc");
    filters.Add("*.bak");

    DXmlWriter writer;
    writer.StartElement("WendrakeIndexTask");
    writer.StartElement("Item");
    writer.WriteElement("IndexName", "case7_001_index");
    writer.WriteElement("Actions", DString("Create Add "));
    writer.WriteElement("Empty", "");
    // A null pointer is expected to give an empty element, exactly as "" does.
    writer.WriteElement("Null", static_cast<const char*>(nullptr));
    writer.WriteElement("Count", int32_t{-42});
    // 5000000000 is beyond the int32_t range, so this shows the 64-bit value is printed without
    // truncation.
    writer.WriteElement("Size", int64_t{5000000000});
    // UTF-16 input is written as UTF-8, so the two non-ASCII characters come out as the two- and
    // three-byte sequences in the expected text.
    writer.WriteElement("Wide", u"caf\u00e9 \u20ac");
    writer.WriteElement("WideNull", static_cast<const char16_t*>(nullptr));
    // List items are joined by single spaces, and an item containing a space is wrapped in double
    // quotes; an empty list gives an empty element.
    writer.WriteElement("ExcludeFilters", filters);
    writer.WriteElement("IncludeFilters", DStringList());
    writer.EndElement("Item");
    writer.StartElement("Item");
    writer.WriteElement("IndexName", "case7_002_index");
    writer.EndElement("Item");
    writer.EndElement("WendrakeIndexTask");

    EXPECT_EQ(writer.Output().str(),
              kDeclaration +
                  "<WendrakeIndexTask>\r\n"
                  "\t<Item>\r\n"
                  "\t\t<IndexName>case7_001_index</IndexName>\r\n"
                  "\t\t<Actions>Create Add </Actions>\r\n"
                  "\t\t<Empty></Empty>\r\n"
                  "\t\t<Null></Null>\r\n"
                  "\t\t<Count>-42</Count>\r\n"
                  "\t\t<Size>5000000000</Size>\r\n"
                  "\t\t<Wide>caf\xC3\xA9 \xE2\x82\xAC</Wide>\r\n"
                  "\t\t<WideNull></WideNull>\r\n"
                  "\t\t<ExcludeFilters>*.tmp \"a b.doc\" *.bak</ExcludeFilters>\r\n"
                  "\t\t<IncludeFilters></IncludeFilters>\r\n"
                  "\t</Item>\r\n"
                  "\t<Item>\r\n"
                  "\t\t<IndexName>case7_002_index</IndexName>\r\n"
                  "\t</Item>\r\n"
                  "</WendrakeIndexTask>\r\n");
    // RootName still reports the first element opened, and Depth is back to 0 once every start tag
    // has its end tag.
    EXPECT_EQ(writer.RootName().str(), "WendrakeIndexTask");
    EXPECT_EQ(writer.Depth(), 0);
}

// One value to write and the exact lines it should produce inside the root element.
struct ValueCase {
    const char* label;
    const char* value;
    const char* expected;  // the lines between the root's start and end tags
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.label;
}

class DXmlWriterValue : public testing::TestWithParam<ValueCase> {};

// Each value is wrapped in a single Root, so the expected text is one tab deep.
TEST_P(DXmlWriterValue, IsWrittenAsExpected) {
    DXmlWriter writer;
    writer.StartElement("Root");
    writer.WriteElement("V", GetParam().value);
    writer.EndElement("Root");
    EXPECT_EQ(writer.Output().str(),
              kDeclaration + "<Root>\r\n" + GetParam().expected + "</Root>\r\n");
}

// `&`, `<` and `>` are escaped but quotes are not, and an existing `&amp;` is escaped again. A
// value with CR or LF goes into CDATA that starts on a new line, with the end tag on its own
// indented line. A value containing `]]>` cannot be CDATA, so it is escaped instead and its line
// break is kept as is.
INSTANTIATE_TEST_SUITE_P(
    Values, DXmlWriterValue,
    testing::Values(
        ValueCase{"Plain", "plain text", "\t<V>plain text</V>\r\n"},
        ValueCase{"MarkupEscaped", "a & b <c> \"q\" 'x' &amp;",
                  "\t<V>a &amp; b &lt;c&gt; \"q\" 'x' &amp;amp;</V>\r\n"},
        ValueCase{"HighBytesPass", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
                  "\t<V>\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80</V>\r\n"},
        ValueCase{"TwoLinesInCdata", "one\r\ntwo & <three>",
                  "\t<V><![CDATA[\r\none\r\ntwo & <three>]]>\r\n\t</V>\r\n"},
        ValueCase{"CarriageReturnAloneInCdata", "one\rtwo",
                  "\t<V><![CDATA[\r\none\rtwo]]>\r\n\t</V>\r\n"},
        ValueCase{"TrailingLineFeedInCdata", "line\n", "\t<V><![CDATA[\r\nline\n]]>\r\n\t</V>\r\n"},
        ValueCase{"CdataEndMarkerEscapedInstead", "a\r\n]]> b", "\t<V>a\r\n]]&gt; b</V>\r\n"},
        ValueCase{"Empty", "", "\t<V></V>\r\n"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.label; });

// Reset empties the output and the depth but keeps RootName; the next start tag begins with a line
// break because no declaration precedes it.
TEST(DXmlWriter, ResetDropsTheDeclarationAndStartsOnANewLine) {
    DXmlWriter writer;
    writer.StartElement("First");
    writer.EndElement("First");
    writer.Reset();
    EXPECT_EQ(writer.Output().str(), "");
    EXPECT_EQ(writer.Depth(), 0);
    writer.StartElement("Second");
    writer.WriteElement("A", "1");
    writer.EndElement("Second");
    EXPECT_EQ(writer.Output().str(), "\r\n<Second>\r\n\t<A>1</A>\r\n</Second>\r\n");
    EXPECT_EQ(writer.RootName().str(), "First");
}

TEST(DXmlWriter, ValueWrittenDirectlyAfterAnElementWithChildren) {
    // A parent's own text goes on the line of its start tag; its end tag
    // follows the children at the parent's indentation.
    DXmlWriter writer;
    writer.StartElement("Root");
    // Text written right after a start tag stays on that tag's line; the child that follows starts
    // a new line.
    writer.WriteValue("head");
    writer.WriteElement("Child", "c");
    writer.EndElement("Root");
    EXPECT_EQ(writer.Output().str(),
              kDeclaration + "<Root>head\r\n\t<Child>c</Child>\r\n</Root>\r\n");
}

// An end tag with nothing open is still written, unindented, and Depth stays at 0 instead of going
// negative, so the next root is not indented.
TEST(DXmlWriter, UnbalancedEndElementKeepsIndentationAtZero) {
    DXmlWriter writer;
    writer.Reset();
    writer.EndElement("Stray");
    writer.StartElement("Root");
    // An element with no content closes on the same line as its start tag.
    writer.EndElement("Root");
    EXPECT_EQ(writer.Output().str(), "</Stray>\r\n<Root></Root>\r\n");
    EXPECT_EQ(writer.Depth(), 0);
}

}  // namespace
