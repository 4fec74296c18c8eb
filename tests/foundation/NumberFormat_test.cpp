/*
 * Checks that AppendWithThousands appends a signed 32-bit number to existing text, grouping digits
 * in threes with the given separator and using "," when none is passed.
 */
#include "foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(NumberFormatTest, AppendWithThousands) {
    struct Case {
        int32_t n;
        const char* separator;
        std::string expected;
    };
    // The int32_t minimum shows the most negative value is formatted without overflow; the last
    // case shows a multi-byte separator is inserted whole.
    const Case cases[] = {
        {0, ",", "0"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {1234567, ",", "1,234,567"},
        {1000000123, ",", "1,000,000,123"},
        {-5000, ",", "-5,000"},
        {std::numeric_limits<int32_t>::max(), ",", "2,147,483,647"},
        {std::numeric_limits<int32_t>::min(), ",", "-2,147,483,648"},
        {1234567, ".", "1.234.567"},
        {1234567, "\xc2\xa0",
         "1\xc2\xa0"
         "234\xc2\xa0"
         "567"},
    };
    for (const Case& c : cases) {
        // Starting from "n=" proves the number is appended, not written over the text.
        DString text("n=");
        AppendWithThousands(text, c.n, c.separator);
        EXPECT_EQ(text.str(), "n=" + c.expected) << c.n;
    }
    DString text;
    AppendWithThousands(text, 1234);
    EXPECT_EQ(text.str(), "1,234");
}

}  // namespace
