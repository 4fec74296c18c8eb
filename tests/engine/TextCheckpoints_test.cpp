// The checkpoints value: what Encode writes Decode reads back unchanged,
// anything else is refused whole, and the lookups pick the right points.
#include "engine/TextCheckpoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using Unit = TextCheckpoints::Unit;
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();

// Sets the fields directly instead of going through Add, so each case holds exactly the points
// written, such as the "huge offsets" pair at the 32- and 64-bit limits.
TextCheckpoints Make(Unit unit, uint32_t textEnd, std::vector<TextCheckpoints::Point> points) {
    TextCheckpoints c;
    c.unit = unit;
    c.textEnd = textEnd;
    c.points = std::move(points);
    return c;
}

// Each value is encoded, then decoded into a fresh object, and must compare equal. The cases cover
// no unit, no points, one point, a large jump in the second field, a thousand rising pages and
// values at the top of both ranges.
TEST(TextCheckpointsTest, DecodesWhatItEncoded) {
    const struct {
        const char* name;
        TextCheckpoints value;
    } cases[] = {
        {"empty", Make(Unit::None, 0, {})},
        {"no points", Make(Unit::Byte, 77, {})},
        {"one page", Make(Unit::Page, 500, {{120, 1}})},
        {"a later segment's first point", Make(Unit::Byte, 9, {{0, 0}, {5, 131072}})},
        {"many pages", Make(Unit::Page, 100000, [] {
             std::vector<TextCheckpoints::Point> points;
             // Point i sits at termpos i*90 with second field i. The last termpos, 90000, stays
             // below the text end of 100000, and both fields rise by even steps.
             for (uint32_t i = 1; i <= 1000; ++i) points.push_back({i * 90, i});
             return points;
         }())},
        {"huge offsets", Make(Unit::Byte, kMax32, {{1, 1ull << 40}, {kMax32, kMax64}})},
    };
    for (const auto& c : cases) {
        TextCheckpoints read;
        // ASSERT ends the test at the first value that fails to decode, since comparing the
        // half-read result would tell nothing.
        ASSERT_TRUE(TextCheckpoints::Decode(c.value.Encode(), read)) << c.name;
        EXPECT_EQ(read, c.value) << c.name;
    }
    // Deltas keep a page list small: about two bytes a page.
    EXPECT_LT(cases[4].value.Encode().size(), 2 * 1000 + 10);
}

// Every damaged input must make Decode return false and leave its target exactly as it was, so a
// failed read never leaves a half-filled value behind.
TEST(TextCheckpointsTest, RefusesADamagedValueAndKeepsWhatItHad) {
    // The damaged cases are cut from this valid encoding. The "unknown unit" and "unit alone"
    // cases rely on its first byte holding the unit.
    const std::string good = Make(Unit::Byte, 300, {{10, 5000}, {200, 9000}}).Encode();
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"empty", ""},
        {"unknown unit", "x" + good.substr(1)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"unit alone", good.substr(0, 1)},
        {"bytes after the end", good + '\0'},
        {"varint that never ends", std::string("b") + std::string(11, '\x80')},
        {"varint past 64 bits", std::string("b\x01\x01\x01") + std::string(9, '\xFF') + '\x7F'},
        {"text end past 32 bits", Make(Unit::Byte, 0, {}).Encode().substr(0, 1) +
                                      std::string("\x80\x80\x80\x80\x10\x00", 6)},
        {"count beyond the bytes", std::string("b\x05\x7F\x01\x01", 5)},
        {"points without a unit", std::string("-\x05\x01\x01\x01", 5)},
        {"termpos past the text end", Make(Unit::Page, 3, {}).Encode().substr(0, 2) +
                                          std::string("\x01\x04\x01", 3)},
        {"resume that does not rise", std::string("p\x09\x02\x01\x01\x01\x00", 7)},
        {"termpos that does not rise", std::string("p\x09\x02\x01\x01\x00\x01", 7)},
    };
    for (const auto& c : cases) {
        // The target starts with content of its own, so any reset or partial write by a failing
        // Decode shows up in the comparison below.
        TextCheckpoints kept = Make(Unit::Page, 42, {{7, 3}});
        EXPECT_FALSE(TextCheckpoints::Decode(c.value, kept)) << c.name;
        EXPECT_EQ(kept, Make(Unit::Page, 42, {{7, 3}})) << c.name;
    }
}

// An equal termpos replaces the last point, so (10,1) then (10,2) keeps (10,2). A termpos that
// falls back is ignored, and so is a second field that does not pass the last one, as (20,2) after
// (10,2) is. That leaves three points.
TEST(TextCheckpointsTest, AddKeepsTermposRisingAndTheLaterOfTwoAtOnePosition) {
    TextCheckpoints c;
    c.Add(0, 0);
    c.Add(10, 1);
    c.Add(10, 2);  // an empty page: the later page reads less
    c.Add(9, 3);   // falls back: ignored
    c.Add(20, 2);  // does not move on: ignored
    c.Add(30, 4);
    EXPECT_EQ(c.points, (std::vector<TextCheckpoints::Point>{{0, 0}, {10, 2}, {30, 4}}));
}

// Before gives the last point with termpos strictly below the one asked, and NotBefore gives the
// first point at or above it. At 10, that is index 0 (termpos 0) and index 1 (termpos 10). At 31,
// every point lies below, so NotBefore is null.
TEST(TextCheckpointsTest, FindsThePointsAroundATermPosition) {
    const TextCheckpoints c = Make(Unit::Page, 100, {{0, 0}, {10, 2}, {30, 4}});
    const struct {
        uint32_t termpos;
        int before;    // index of the point, -1 for none
        int notBefore;
    } cases[] = {{0, -1, 0}, {1, 0, 1}, {10, 0, 1}, {11, 1, 2}, {30, 1, 2}, {31, 2, -1},
                 {100, 2, -1}};
    for (const auto& k : cases) {
        const TextCheckpoints::Point* before = c.Before(k.termpos);
        const TextCheckpoints::Point* notBefore = c.NotBefore(k.termpos);
        // Each pointer becomes an index into points so the table can name it, with -1 for a null
        // result.
        EXPECT_EQ(before ? before - c.points.data() : -1, k.before) << k.termpos;
        EXPECT_EQ(notBefore ? notBefore - c.points.data() : -1, k.notBefore) << k.termpos;
    }
    EXPECT_EQ(TextCheckpoints().Before(5), nullptr);
}

}  // namespace
