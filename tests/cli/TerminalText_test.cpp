// Text printed on a terminal cannot drive it: control characters and bytes
// that are not UTF-8 are shown escaped.
#include "cli/TerminalText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TerminalText, EscapesControlsAndBytesThatAreNotUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/data/plain name.txt", "/data/plain name.txt"},
        {"\x1b]0;owned\x07.txt", "\\x1B]0;owned\\x07.txt"},
        {"line\nbreak\rand\ttab", "line\\x0Abreak\\x0Dand\\x09tab"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\xC2\\x9B2J"},
        {"bad\xff.txt", "bad\\xFF.txt"},
        {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"cut \xe6\x97", "cut \\xE6\\x97"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(TerminalText::Escape(text), shown) << text;
    }
}

}  // namespace
