// The checkpoints a segment keeps lead a search to the text of every word:
// for each word at position q of a segment, the point before q is at or
// before the word's place in the file, and the first point at or after q
// beyond it; also across the cut between segments, whose overlap repeats
// text from before the cut, and when a checkpoint falls inside a word.
#include <gtest/gtest.h>
#include <xapian.h>

#include <map>
#include <string>
#include <vector>

#include "engine/IndexSchema.h"
#include "engine/TextCheckpoints.h"
#include "indexer/DocumentBuilder.h"

namespace {

struct Piece {
    uint64_t place;  // the checkpoint before it: its page, or its byte offset
    std::string text;
};

struct CheckpointCase {
    const char* name;
    const char* type;
    bool pages;                   // one piece a page; otherwise bytes of a text file
    std::size_t segmentTextBytes;
};

class DocumentCheckpointsTest : public ::testing::TestWithParam<CheckpointCase> {};

TEST_P(DocumentCheckpointsTest, EveryWordLiesWhereItsCheckpointsSay) {
    const CheckpointCase& c = GetParam();
    // Words "w0", "w1"... each once, so its position tells which it is.
    std::map<std::string, uint64_t> placeOf;  // where each word starts
    std::vector<Piece> pieces;
    std::string text;
    const int words = 30000;
    if (c.pages) {
        for (int page = 0, k = 0; k < words; ++page) {
            Piece piece{static_cast<uint64_t>(page), ""};
            // Pages of differing length, some without text.
            const int onPage = page % 7 == 3 ? 0 : 50 + (page * 37) % 400;
            for (int i = 0; i < onPage && k < words; ++i, ++k) {
                const std::string word = "w" + std::to_string(k);
                placeOf[word] = piece.place;
                piece.text += word + (i % 12 == 11 ? "\n" : " ");
            }
            piece.text += "\n";
            pieces.push_back(piece);
        }
    } else {
        for (int k = 0; k < words; ++k) {
            const std::string word = "w" + std::to_string(k);
            placeOf[word] = text.size();
            text += word + (k % 12 == 11 ? "\n" : " ");
        }
        // Steps of differing length, most of them cut inside a word.
        for (std::size_t at = 0, step = 3001; at < text.size(); at += step, step += 977) {
            if (step > 20000) step -= 17000;
            pieces.push_back({at, text.substr(at, step)});
        }
    }

    IndexerOptions options;
    options.segmentTextBytes = c.segmentTextBytes;
    std::vector<Xapian::Document> segments;
    DocumentBuilder builder(options, [] { return false; },
                            [&](DocumentBuilder::Segment&& s) { segments.push_back(s.document); });
    builder.BeginFile("/corpus/long.file", 1, 1);
    builder.Type(c.type);
    builder.Title("Zanzibar");
    for (const Piece& piece : pieces) {
        if (piece.place > 0) builder.Checkpoint(piece.place);
        builder.Text(piece.text);
    }
    const int count = builder.Finish();
    ASSERT_EQ(static_cast<int>(segments.size()), count);
    ASSERT_EQ(count > 1, c.segmentTextBytes < 100000);

    std::size_t checked = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        TextCheckpoints checkpoints;
        ASSERT_TRUE(TextCheckpoints::Decode(
            segments[s].get_value(IndexSchema::kValueCheckpoints), checkpoints));
        EXPECT_EQ(checkpoints.unit,
                  c.pages ? TextCheckpoints::Unit::Page : TextCheckpoints::Unit::Byte);
        // Points often enough that a search reads little before its word
        // (the last segment may be short).
        if (s + 1 < segments.size()) {
            EXPECT_GT(checkpoints.points.size(), c.pages ? 10u : 2u) << "segment " << s;
        }
        for (auto term = segments[s].termlist_begin(); term != segments[s].termlist_end();
             ++term) {
            auto place = placeOf.find(*term);
            if (place == placeOf.end()) continue;
            for (auto pos = term.positionlist_begin(); pos != term.positionlist_end(); ++pos) {
                const TextCheckpoints::Point* before = checkpoints.Before(*pos);
                const TextCheckpoints::Point* after = checkpoints.NotBefore(*pos);
                ASSERT_TRUE(before != nullptr || s == 0) << *term << " in segment " << s;
                const uint64_t start = before ? before->resume : 0;
                EXPECT_LE(start, place->second) << *term << " in segment " << s;
                if (after) {
                    EXPECT_LT(place->second, after->resume) << *term << " in segment " << s;
                }
                EXPECT_LE(*pos, checkpoints.textEnd);
                ++checked;
            }
        }
        // The title follows the text.
        auto title = segments[s].termlist_begin();
        title.skip_to("zanzibar");
        ASSERT_EQ(*title, "zanzibar");
        ASSERT_NE(title.positionlist_begin(), title.positionlist_end());
        EXPECT_GT(*title.positionlist_begin(), checkpoints.textEnd);
    }
    // Every word, and those of the overlaps again.
    EXPECT_GE(checked, static_cast<std::size_t>(words));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentCheckpointsTest,
    ::testing::Values(CheckpointCase{"TextOneSegment", IndexSchema::kTypeText, false, 1 << 24},
                      CheckpointCase{"TextSegments", IndexSchema::kTypeText, false, 50000},
                      CheckpointCase{"PdfOneSegment", IndexSchema::kTypePdf, true, 1 << 24},
                      CheckpointCase{"PdfSegments", IndexSchema::kTypePdf, true, 50000}),
    [](const ::testing::TestParamInfo<CheckpointCase>& info) { return info.param.name; });

// Markup cannot be read from the middle: its segments keep no points.
TEST(DocumentCheckpointsOtherTest, MarkupKeepsOnlyTheEndOfItsText) {
    IndexerOptions options;
    std::vector<Xapian::Document> segments;
    DocumentBuilder builder(options, [] { return false; },
                            [&](DocumentBuilder::Segment&& s) { segments.push_back(s.document); });
    builder.BeginFile("/corpus/page.html", 1, 1);
    builder.Type(IndexSchema::kTypeHtml);
    builder.Checkpoint(5);
    builder.Text("one two three\n");
    ASSERT_EQ(builder.Finish(), 1);
    TextCheckpoints checkpoints;
    ASSERT_TRUE(TextCheckpoints::Decode(segments[0].get_value(IndexSchema::kValueCheckpoints),
                                        checkpoints));
    TextCheckpoints expected;
    expected.textEnd = 3;
    EXPECT_EQ(checkpoints, expected);
}

}  // namespace
