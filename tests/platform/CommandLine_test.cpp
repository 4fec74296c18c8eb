/*
 * Tests CommandLine::Split against a table of lines and the arguments they give, and checks that
 * Quote turns any argument into text that Split gives back as that same single argument. The
 * arguments include quotes, backslashes, tabs, shell characters and non-ASCII bytes.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

// Backslashes are literal unless a quote follows. An even run is halved and the quote opens or
// closes quoting. An odd run is halved and leaves a literal quote. A doubled quote inside quotes
// gives one literal quote, and quoting goes on.
TEST(CommandLineTest, SplitsByTheRuntimeQuotingRules) {
    const SplitCase cases[] = {
        {"", {}},
        {" \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a  ", {"prog", "a"}},
        {"prog \"abc\" d e", {"prog", "abc", "d", "e"}},
        {"prog a\\\\b d\"e f\"g h", {"prog", "a\\\\b", "de fg", "h"}},
        {"prog a\\\\\\\"b c d", {"prog", "a\\\"b", "c", "d"}},
        {"prog a\\\\\\\\\"b c\" d e", {"prog", "a\\\\b c", "d", "e"}},
        {"prog a\"b\"\" c d", {"prog", "ab\" c d"}},
        {"prog \"\"", {"prog", ""}},
        {"prog \"a b\"\tc", {"prog", "a b", "c"}},
        {"prog \"unterminated arg", {"prog", "unterminated arg"}},
        {"prog trailing\\", {"prog", "trailing\\"}},
        // The program name takes no backslash escapes: a Windows folder path
        // ending in a separator stays whole.
        {"\"C:\\Program Files\\\" next", {"C:\\Program Files\\", "next"}},
        {"\"/opt/my tools/wdIndexerW\" /t \"/data/out dir/c_list000.WendrakeTask\"",
         {"/opt/my tools/wdIndexerW", "/t", "/data/out dir/c_list000.WendrakeTask"}},
        {"prog $HOME `id` ;rm|x&y>z", {"prog", "$HOME", "`id`", ";rm|x&y>z"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(CommandLine::Split(c.line), c.expected) << "line: " << c.line;
    }
}

TEST(CommandLineTest, QuotedArgumentComesBackUnchanged) {
    const std::string arguments[] = {
        "",
        "plain",
        "/data/out dir/c_list000.WendrakeTask",
        "/data/my \"col\" & x/c_list000.WendrakeTask",
        "ends in backslash\\",
        "two\\\\",
        "slash before quote\\\"x",
        "\"",
        "\"\"",
        "tab\there",
        "$(touch pwned) `id` ; | > <",
        "caf\xc3\xa9 \xf0\x9f\x93\x81",
    };
    // The quoted text follows the program name, where backslash escapes apply, so this round trip
    // tests Quote under those rules.
    for (const std::string& a : arguments) {
        EXPECT_EQ(CommandLine::Split("prog /t " + CommandLine::Quote(a)), (Args{"prog", "/t", a}))
            << "argument: " << a << " quoted: " << CommandLine::Quote(a);
    }
}

// Inner quotes get a backslash before them, and a trailing backslash is doubled so it cannot
// escape the closing quote.
TEST(CommandLineTest, QuoteOnlyEnclosesTextWithoutQuotesOrTrailingBackslashes) {
    EXPECT_EQ(CommandLine::Quote("/data/out dir/c.WendrakeTask"),
              "\"/data/out dir/c.WendrakeTask\"");
    EXPECT_EQ(CommandLine::Quote("a\\b"), "\"a\\b\"");
    EXPECT_EQ(CommandLine::Quote("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(CommandLine::Quote("dir\\"), "\"dir\\\\\"");
}

}  // namespace
