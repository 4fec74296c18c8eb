/*
 * Tests DXmlReader, which parses XML text into a flat table of elements in document order. Each
 * item has a level, a span (the item plus all items under it), a name (the tag with any
 * attributes) and a value (its text, or a single space when it has none). LoadText and LoadFile
 * keep only the first element whose name matches the table name, ignoring case, and return the
 * item count. Range lookups then work on indexes into that table. The tests read back DXmlWriter
 * output, pin edge cases in a parameterised suite, and feed random and cut input to check that
 * every table stays well formed.
 */
#include "foundation/DXmlReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/DFile.h"
#include "foundation/DXmlWriter.h"
#include "tests/support/ScopedCurrentFolder.h"
#include "tests/support/TempDir.h"

namespace {

// The whole table, one item a line: level, span, name, "=", value.
std::string Dump(const DXmlReader& reader) {
    // One line per item, so an expectation shows the whole table at once. An item without text
    // prints as "= ".
    std::string out;
    for (int32_t i = 0; i < reader.Count(); ++i) {
        out += std::to_string(reader.Level(i)) + " " + std::to_string(reader.Span(i)) + " " +
               reader.Name(i) + "=" + reader.Value(i) + "\n";
    }
    return out;
}

TEST(DXmlReader, ReadsBackWhatTheWriterWrote) {
    DStringList filters;
    filters.Add("*.tmp");
    filters.Add("a b.doc");
    DXmlWriter writer;
    writer.StartElement("WendrakeIndexLibrary");
    writer.WriteElement("Name", "R&D <2024> \"x\" 'y'");
    writer.WriteElement("Notes", "  first line\r\n\tsecond & <last>  \n");
    writer.WriteElement("Marker", "a\r\n]]> b");
    writer.WriteElement("Empty", "");
    writer.WriteElement("Size", int64_t{-5000000000});
    writer.WriteElement("Filters", filters);
    writer.StartElement("Indexes");
    writer.WriteElement("Index", "case7_001_index");
    writer.WriteElement("Index", "caf\xC3\xA9_002_index");
    writer.EndElement("Indexes");
    writer.EndElement("WendrakeIndexLibrary");

    DXmlReader reader;
    // 10 is the root plus nine items, and the root's span covers all of them. Escaped markup comes
    // back unchanged, and the list of filters is written separated by spaces, with quotes around
    // an item that holds a space.
    EXPECT_EQ(reader.LoadText(writer.Output(), "WendrakeIndexLibrary"), 10);
    // CDATA values lose the writer's outer line breaks and any white space
    // at their ends; inner line breaks stay.
    EXPECT_EQ(Dump(reader),
              "1 10 WendrakeIndexLibrary= \n"
              "2 1 Name=R&D <2024> \"x\" 'y'\n"
              "2 1 Notes=first line\r\n\tsecond & <last>\n"
              "2 1 Marker=a\r\n]]> b\n"
              "2 1 Empty= \n"
              "2 1 Size=-5000000000\n"
              "2 1 Filters=*.tmp \"a b.doc\"\n"
              "2 3 Indexes= \n"
              "3 1 Index=case7_001_index\n"
              "3 1 Index=caf\xC3\xA9_002_index\n");
}

struct ParseCase {
    const char* label;
    std::string text;
    const char* table;
    const char* expected;  // Dump of the table
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.label;
}

class DXmlReaderParse : public testing::TestWithParam<ParseCase> {};

// The count returned by LoadText is not checked here; only the table is.
TEST_P(DXmlReaderParse, GivesTheTable) {
    DXmlReader reader;
    reader.LoadText(std::string_view(GetParam().text), GetParam().table);
    EXPECT_EQ(Dump(reader), GetParam().expected);
}

// Only &amp;, &lt;, &gt; and &quot; are decoded, and only in lower case; &apos; and hex references
// stay literal. Decimal references become UTF-8 up to U+10FFFF, and invalid ones become the
// replacement character. A self-closing element is not stored, but an empty pair is. CDATA is kept
// literally and joined to the text after it. Stray end tags before the first item put it at level
// 0. Surplus end tags and a NUL stop parsing, while a blank, null or 120-byte table name parses
// everything.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DXmlReaderParse,
    testing::Values(
        ParseCase{"RootWithTwoChildren", "<r><a>1</a><b>2</b></r>", "r",
                  "1 3 r= \n2 1 a=1\n2 1 b=2\n"},
        ParseCase{"NamedEntitiesAreCaseSensitive",
                  "<r><a>&amp;&lt;&gt;&quot;&apos;&AMP;&#x41;</a></r>", "r",
                  "1 2 r= \n2 1 a=&<>\"&apos;&AMP;&#x41;\n"},
        ParseCase{"DecimalReferences", "<r><a>&#233;&#8364;&#65;</a></r>", "r",
                  "1 2 r= \n2 1 a=\xC3\xA9\xE2\x82\xAC"
                  "A\n"},
        ParseCase{"ReferenceAboveSixteenBitsKeepsTheWholeCharacter",
                  "<r><a>&#128512;&#1114111;</a></r>", "r",
                  "1 2 r= \n2 1 a=\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\n"},
        ParseCase{"ReferencesToNoCharacterGiveReplacement",
                  "<r><a>x&#0;&#55296;&#1114112;&#9999999;y</a></r>", "r",
                  "1 2 r= \n2 1 a=x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy\n"},
        ParseCase{"AmpersandWithoutSemicolonNearbyIsLiteral",
                  "<r><a>a & b &amp c &verylongname; d</a></r>", "r",
                  "1 2 r= \n2 1 a=a & b &amp c &verylongname; d\n"},
        ParseCase{"SelfClosingStoresNothing", "<r><a/><b></b><c /></r>", "r", "1 2 r= \n2 1 b= \n"},
        ParseCase{"CommentsInstructionsAndCdata",
                  "<?xml version=\"1.0\"?><r><!-- <a>no</a> --><?pi <b>?><c>"
                  "<![CDATA[ <x> &amp; ]]>tail</c></r>",
                  "r", "1 2 r= \n2 1 c=<x> &amp; tail\n"},
        ParseCase{"WhiteSpaceTrimmedAtBothEnds", "<r>\r\n\t<a> \t x  y \r\n</a>\r\n</r>", "r",
                  "1 2 r= \n2 1 a=x  y\n"},
        ParseCase{"AttributesStayInTheName", "<r><a x=\"1\">v</a></r>", "r",
                  "1 2 r= \n2 1 a x=\"1\"=v\n"},
        ParseCase{"ParentTextIsTheTextBeforeItsFirstChild", "<r>head<a>1</a>after</r>", "r",
                  "1 2 r=head\n2 1 a=1\n"},
        ParseCase{"TableFoundIgnoringCase", "<x><a>0</a></x><R><a>1</a></R><r><a>2</a></r>", "r",
                  "1 2 R= \n2 1 a=1\n"},
        ParseCase{"MissingTableGivesNothing", "<x><a>1</a></x>", "r", ""},
        ParseCase{"MissingEndTagParsesToTheEnd", "<r><a>1</a><b>2</b>", "r",
                  "1 1 r= \n2 1 a=1\n2 1 b=2\n"},
        ParseCase{"BlankTableNameParsesEverything", "<x><a>1</a></x><y>2</y>", "",
                  "1 2 x= \n2 1 a=1\n1 1 y=2\n"},
        ParseCase{"NullTableNameParsesEverything", "<x>1</x>", nullptr, "1 1 x=1\n"},
        ParseCase{"TableNameOf120BytesParsesEverything", "<x>1</x>",
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                  "1 1 x=1\n"},
        ParseCase{"UnterminatedCommentKeepsWhatCameBefore", "<r><a>1</a><!-- <b>2</b>", nullptr,
                  "1 1 r= \n2 1 a=1\n"},
        ParseCase{"UnterminatedInstruction", "<r><a>1</a><? <b>2</b>", nullptr,
                  "1 1 r= \n2 1 a=1\n"},
        ParseCase{"UnterminatedTag", "<r><a>1</a><b", nullptr, "1 1 r= \n2 1 a=1\n"},
        ParseCase{"UnterminatedCdataRunsToTheEnd", "<r><a>1</a><b><![CDATA[x</b></r>", nullptr,
                  "1 1 r= \n2 1 a=1\n"},
        ParseCase{"TextAfterTheLastTagIsNotStored", "<r><a>1</a><b>2", nullptr,
                  "1 1 r= \n2 1 a=1\n"},
        ParseCase{"EntityCutByTheEndOfTheText", "<r><a>1</a><b>&#12", nullptr,
                  "1 1 r= \n2 1 a=1\n"},
        ParseCase{"StrayEndTagsBeforeAnyItem", "</x><r><a>1</a></r>", nullptr,
                  "0 2 r= \n1 1 a=1\n"},
        ParseCase{"TooManyEndTagsStop", "<a>1</a></b></c><d>2</d>", nullptr, "1 1 a=1\n"},
        ParseCase{"NulEndsTheText", std::string("<r><a>1</a>\0<b>2</b></r>", 24), nullptr,
                  "1 1 r= \n2 1 a=1\n"},
        ParseCase{"EmptyText", "", "r", ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.label; });

// Of 150 nested elements only the first 99 are stored, at levels 1 to 99, each with span 1, and
// the text is dropped.
TEST(DXmlReader, NestingStopsAtOneHundredLevels) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "<e" + std::to_string(i) + ">";
    text += "deep";
    DXmlReader reader;
    reader.LoadText(std::string_view(text), nullptr);
    std::string expected;
    for (int i = 0; i < 99; ++i)
        expected += std::to_string(i + 1) + " 1 e" + std::to_string(i) + "= \n";
    EXPECT_EQ(Dump(reader), expected);
}

TEST(DXmlReader, LookupsByNameWithinRanges) {
    DXmlReader reader;
    reader.LoadText(
        "<State><IndexName>top</IndexName>"
        "<List><Entry><IndexName>one</IndexName><Size>1</Size></Entry>"
        "<Entry><INDEXNAME>two</INDEXNAME><Size> </Size></Entry></List></State>",
        "state");
    // Items in order: State, IndexName, List, Entry, IndexName, Size, Entry, INDEXNAME, Size.
    ASSERT_EQ(reader.Count(), 9);
    EXPECT_EQ(reader.FindItem("indexname"), 1);
    EXPECT_EQ(reader.FindItem("missing"), -1);
    // FindRange gives {first, last} with last inclusive: List sits at 2 with span 7, so {2, 8}. A
    // missing name gives the empty {0, -1}.
    EXPECT_EQ(reader.FindRange("list"), (DXmlReader::Range{2, 8}));
    EXPECT_EQ(reader.FindRange("missing"), (DXmlReader::Range{0, -1}));

    DArrayAsVector<int32_t> entries = reader.FindAll("Entry", reader.FindRange("List"));
    ASSERT_EQ(entries.Count(), 2);
    EXPECT_EQ(entries[0], 3);
    EXPECT_EQ(entries[1], 6);
    // ChildRange gives the k-th found item's subtree. A k outside the list gives the empty range.
    EXPECT_EQ(reader.ChildRange(entries, 1), (DXmlReader::Range{6, 8}));
    EXPECT_EQ(reader.ChildRange(entries, 2), (DXmlReader::Range{0, -1}));
    EXPECT_EQ(reader.ChildRange(entries, -1), (DXmlReader::Range{0, -1}));

    std::string found;
    for (int32_t k = 0; k < entries.Count(); ++k) {
        DString name("unchanged");
        DString size("unchanged");
        // GetValue returns 0 and fills out when found. A value that was only a space comes back
        // empty, so the second Size reads "".
        EXPECT_EQ(reader.GetValue(reader.ChildRange(entries, k), "IndexName", name), 0);
        EXPECT_EQ(reader.GetValue(reader.ChildRange(entries, k), "size", size), 0);
        found += name.str() + "[" + size.str() + "] ";
    }
    EXPECT_EQ(found, "one[1] two[] ");

    DString out("unchanged");
    // State lies outside the entry's range, so the call returns -1 and out keeps its text.
    EXPECT_EQ(reader.GetValue(reader.ChildRange(entries, 0), "State", out), -1);
    EXPECT_EQ(out.str(), "unchanged");
    // Ranges reaching outside the table are cut to it.
    EXPECT_EQ(reader.FindItem("Size", DXmlReader::Range{-5, 100}), 5);
    // The range is cut to items 8..8, which holds one Size.
    EXPECT_EQ(reader.FindAll("Size", DXmlReader::Range{8, 100}).Count(), 1);
    EXPECT_EQ(reader.FindItem("Size", DXmlReader::Range{0, -1}), -1);
    // Accessors given an index outside the table return "" or 0.
    EXPECT_STREQ(reader.Name(9), "");
    EXPECT_STREQ(reader.Value(-1), "");
    EXPECT_EQ(reader.Span(9), 0);
    EXPECT_EQ(reader.Level(-1), 0);
}

// WritePathElement stores a path relative to the target file's folder: "." for that folder,
// "idx/..." below it and "../other/idx" beside it. A path with nothing in common, a URL and a
// blank are written as given. GetPathValue turns relative values back into full paths against the
// loaded file's folder.
TEST(DXmlReader, PathValuesTravelRelativeToTheirFile) {
    TempDir dir;
    std::string file = dir.file("out/case7_lib.ilb");
    std::string folder = dir.file("out");
    std::filesystem::create_directories(folder);
    DXmlWriter writer;
    writer.SetTargetFile(file.c_str());
    writer.StartElement("WendrakeIndexLibrary");
    writer.WritePathElement("Same", folder.c_str());
    writer.WritePathElement("Below", (folder + "/idx/case7_001_index").c_str());
    writer.WritePathElement("Beside", dir.file("other/idx").c_str());
    writer.WritePathElement("Elsewhere", "/definitely-elsewhere/x");
    writer.WritePathElement("Web", "https://example.org/docs");
    writer.WritePathElement("Blank", "");
    writer.EndElement("WendrakeIndexLibrary");
    ASSERT_EQ(WriteFile(writer.Output(), file.c_str(), false), 0);
    EXPECT_EQ(TempDir::read(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
              "<WendrakeIndexLibrary>\r\n"
              "\t<Same>.</Same>\r\n"
              "\t<Below>idx/case7_001_index</Below>\r\n"
              "\t<Beside>../other/idx</Beside>\r\n"
              "\t<Elsewhere>/definitely-elsewhere/x</Elsewhere>\r\n"
              "\t<Web>https://example.org/docs</Web>\r\n"
              "\t<Blank></Blank>\r\n"
              "</WendrakeIndexLibrary>\r\n");

    DXmlReader reader;
    // 7 is the root plus its six path elements.
    ASSERT_EQ(reader.LoadFile(file.c_str(), "WendrakeIndexLibrary"), 7);
    EXPECT_EQ(reader.SourceFile().ToUtf8().str(), file);
    std::string values;
    for (const char* name : {"Same", "Below", "Beside", "Elsewhere", "Web"}) {
        DString out;
        EXPECT_EQ(reader.GetPathValue(reader.All(), name, out), 0) << name;
        values += out.str() + "\n";
    }
    EXPECT_EQ(values, folder + "\n" + folder + "/idx/case7_001_index\n" + dir.file("other/idx") +
                          "\n/definitely-elsewhere/x\nhttps://example.org/docs\n");
    DString out("unchanged");
    // A blank or missing element returns -1 and empties out.
    EXPECT_EQ(reader.GetPathValue(reader.All(), "Blank", out), -1);
    EXPECT_EQ(out.str(), "");
    out.Assign("unchanged");
    EXPECT_EQ(reader.GetPathValue(reader.All(), "Missing", out), -1);
    EXPECT_EQ(out.str(), "");

    // LoadText keeps the source file of the last LoadFile.
    reader.LoadText("<r><p>idx</p></r>", "r");
    out.Assign("unchanged");
    EXPECT_EQ(reader.GetPathValue(reader.All(), "p", out), 0);
    EXPECT_EQ(out.str(), dir.file("out/idx"));
}

// With the current folder set to the file's folder and the file named without a folder, relative
// values come back as stored, not made absolute.
TEST(DXmlReader, PathValuesOfAFileNamedWithoutAFolderStayInTheCurrentFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("out/idx"));
    dir.write("out/case7_lib.ilb", "<r><p>idx</p><q>../other</q></r>");
    ScopedCurrentFolder inside(dir.file("out"));
    DXmlReader reader;
    ASSERT_EQ(reader.LoadFile("case7_lib.ilb", "r"), 3);
    DString out;
    EXPECT_EQ(reader.GetPathValue(reader.All(), "p", out), 0);
    EXPECT_EQ(out.str(), "idx");
    EXPECT_EQ(reader.GetPathValue(reader.All(), "q", out), 0);
    EXPECT_EQ(out.str(), "../other");
}

// A missing, blank or empty-named file returns 0 and clears the table left by the earlier
// LoadText.
TEST(DXmlReader, MissingOrBlankFilesGiveAnEmptyTable) {
    TempDir dir;
    std::string blank = dir.write("blank.xml", " \r\n\t");
    DXmlReader reader;
    reader.LoadText("<r><a>1</a></r>", "r");
    EXPECT_EQ(reader.LoadFile(dir.file("missing.xml").c_str(), "r"), 0);
    EXPECT_EQ(reader.Count(), 0);
    EXPECT_EQ(reader.LoadFile(blank.c_str(), "r"), 0);
    EXPECT_EQ(reader.LoadFile("", "r"), 0);
    EXPECT_EQ(reader.FindRange("r"), (DXmlReader::Range{0, -1}));
    DString out;
    EXPECT_EQ(reader.GetValue(reader.All(), "a", out), -1);
}

// Every item of any table must lie within it, with its subtree inside it.
void ExpectSoundTable(const DXmlReader& reader, const std::string& input) {
    // Each ASSERT ends only this helper call, so the caller's loop goes on to the next input. A
    // value is never empty because items without text hold a space.
    for (int32_t i = 0; i < reader.Count(); ++i) {
        ASSERT_GE(reader.Level(i), 0) << testing::PrintToString(input);
        ASSERT_LT(reader.Level(i), 100) << testing::PrintToString(input);
        ASSERT_GE(reader.Span(i), 1) << testing::PrintToString(input);
        ASSERT_LE(i + reader.Span(i), reader.Count()) << testing::PrintToString(input);
        ASSERT_FALSE(IsBlank(reader.Name(i))) << testing::PrintToString(input);
        ASSERT_NE(reader.Value(i)[0], '\0') << testing::PrintToString(input);
    }
}

// One reader is reused for every input, so each load must fully replace the table before it. The
// table name alternates between "r" and null. FindAll and FindRange run on every odd table, and
// their results are not checked.
TEST(DXmlReader, ArbitraryBytesNeverBreakTheReader) {
    // Pieces of markup that stress every branch, mixed with random bytes.
    const std::vector<std::string> pieces = {"<",         ">",
                                             "</",        "/>",
                                             "<!--",      "-->",
                                             "<?",        "?>",
                                             "<![CDATA[", "]]>",
                                             "&",         "&#",
                                             ";",         "amp",
                                             "lt",        "&#65536",
                                             "&#999999",  "a",
                                             "Item",      " ",
                                             "\r\n",      "\t",
                                             "\xC3",      "\xA9",
                                             "\xFF",      std::string(1, '\0'),
                                             "r"};
    std::mt19937 random(20240611u);
    DXmlReader reader;
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) {
            if (random() % 4 == 0) {
                input += static_cast<char>(random() % 256);
            } else {
                input += pieces[random() % pieces.size()];
            }
        }
        reader.LoadText(std::string_view(input), round % 2 ? "r" : nullptr);
        ExpectSoundTable(reader, input);
        reader.FindAll("a");
        reader.FindRange("item");
    }

    // Every cut of a real document.
    DXmlWriter writer;
    writer.StartElement("r");
    writer.WriteElement("a", "x & y");
    writer.WriteElement("b", "two\r\nlines");
    writer.StartElement("c");
    writer.WriteElement("d", "");
    writer.EndElement("c");
    writer.EndElement("r");
    // A comment, an instruction and a reference follow the root, so the cuts also land inside
    // those. Every prefix is tried, from 0 bytes to the whole text.
    std::string document = writer.Output().str() + "<!-- end --><?pi?>&#128512;";
    for (size_t cut = 0; cut <= document.size(); ++cut) {
        std::string input = document.substr(0, cut);
        reader.LoadText(std::string_view(input), "r");
        ExpectSoundTable(reader, input);
    }
}

}  // namespace
