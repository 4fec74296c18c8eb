// A plain text file read again from any checkpoint its whole read reported
// gives exactly the text that followed that checkpoint, whatever the
// charset: the checkpoint falls at a character's start even where a step of
// the file cuts a character.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/IndexSchema.h"
#include "extract/DocumentExtractor.h"
#include "tests/support/TempDir.h"

namespace {

// Records the text and, at each checkpoint, how much text came before it.
class CheckpointSink : public TextSink {
  public:
    void Type(std::string_view) override {}
    void Title(std::string_view) override {}
    void Text(std::string_view utf8) override { text.append(utf8); }
    bool Stopped() const override { return false; }
    void Checkpoint(uint64_t at) override { marks.emplace_back(at, text.size()); }

    std::string text;
    std::vector<std::pair<uint64_t, std::size_t>> marks;
};

// Lines of words with a two-byte and a three-byte character in UTF-8, so the
// steps of the file cut characters; about bytes long.
std::string Lines(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "caf\xC3\xA9 number " + std::to_string(i) + " \xE2\x82\xAC price\n";
    return text;
}

// The UTF-8 text in UTF-16LE after a byte-order mark (characters of the
// basic plane only).
std::string Utf16Le(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0xE0) {
            code = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            length = 3;
        } else if (c >= 0xC0) {
            code = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        }
        out.push_back(static_cast<char>(code & 0xFF));
        out.push_back(static_cast<char>(code >> 8));
        i += length;
    }
    return out;
}

// The text in Latin-1, its euro signs as "E".
std::string Latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8.compare(i, 2, "\xC3\xA9") == 0) {
            out.push_back('\xE9');
            ++i;
        } else if (utf8.compare(i, 3, "\xE2\x82\xAC") == 0) {
            out.push_back('E');
            i += 2;
        } else {
            out.push_back(utf8[i]);
        }
    }
    return out;
}

TEST(ExtractFromCheckpointTest, ReadsOnExactlyAsTheWholeReadDid) {
    const std::string text = Lines(400000);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf-8", text},
        {"utf-8 with a byte-order mark", "\xEF\xBB\xBF" + text},
        {"utf-16le", Utf16Le(text)},
        {"latin-1", Latin1(text)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("file.txt", c.bytes);
        DocumentExtractor extractor;
        CheckpointSink whole;
        std::string type;
        ASSERT_TRUE(extractor.Extract(path, whole, type).ok) << c.name;
        EXPECT_EQ(type, "text");
        // A checkpoint about every kCheckpointBytes of the file.
        EXPECT_GE(whole.marks.size(), c.bytes.size() / IndexSchema::kCheckpointBytes - 1)
            << c.name;
        for (std::size_t i = 1; i < whole.marks.size(); ++i)
            ASSERT_LT(whole.marks[i - 1].first, whole.marks[i].first) << c.name;
        for (const auto& [at, before] : whole.marks) {
            CheckpointSink part;
            ASSERT_TRUE(
                extractor.ExtractFrom(path, TextCheckpoints::Unit::Byte, at, part, type).ok)
                << c.name << " from " << at;
            ASSERT_EQ(part.text, whole.text.substr(before)) << c.name << " from " << at;
        }
    }
}

TEST(ExtractFromCheckpointTest, SkipsAFileNoLongerOfTheKindTheCheckpointsName) {
    TempDir dir;
    const std::string path = dir.write("page.html", "<html><body><p>" + Lines(100000) + "</p>");
    DocumentExtractor extractor;
    CheckpointSink sink;
    std::string type;
    EXPECT_FALSE(extractor.ExtractFrom(path, TextCheckpoints::Unit::Byte, 70000, sink, type).ok);
    EXPECT_FALSE(extractor.ExtractFrom(path, TextCheckpoints::Unit::Page, 2, sink, type).ok);
    // Markup is read whole, without checkpoints.
    ASSERT_TRUE(extractor.Extract(path, sink, type).ok);
    EXPECT_TRUE(sink.marks.empty());
    EXPECT_NE(sink.text.find("number 99"), std::string::npos);
}

}  // namespace
