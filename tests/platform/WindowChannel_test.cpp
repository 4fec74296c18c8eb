/*
 * Checks WindowChannel, which writes window titles as lines to the descriptor named by the
 * WENDRAKE_WINDOW_FD variable. ChannelVariable sets that variable for one scope and then puts back
 * whatever was there, so each case sees only its own value. One test gives values that must leave
 * no channel. The other points the variable at a temp file's descriptor and reads back what
 * SetTitle wrote.
 */
#include "platform/WindowChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Points the channel variable at `value` for one test and restores it.
class ChannelVariable {
  public:
    // Copies the old value before setenv overwrites the variable, so the destructor can restore it
    // exactly.
    explicit ChannelVariable(const std::string& value) {
        const char* old = std::getenv("WENDRAKE_WINDOW_FD");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("WENDRAKE_WINDOW_FD", value.c_str(), 1);
    }
    // An absent variable is unset again rather than restored as an empty string, since an empty
    // value is a different case for the channel.
    ~ChannelVariable() {
        if (hadOld_) {
            setenv("WENDRAKE_WINDOW_FD", old_.c_str(), 1);
        } else {
            unsetenv("WENDRAKE_WINDOW_FD");
        }
    }

  private:
    bool hadOld_ = false;
    std::string old_;
};

TEST(WindowChannelTest, WithoutAChannelNothingIsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "every Windows program can make its own window; there is no channel to lack";
#endif
    // Each value is empty, not a number, a number with trailing text, negative, too large, or a
    // number for a descriptor the test did not open. Each must read as no channel, and SetTitle
    // must then report failure.
    for (const char* value : {"", "three", "3x", "-1", "99999999999", "1000"}) {
        ChannelVariable variable(value);
        EXPECT_FALSE(WindowChannel::IsAvailable()) << value;
        EXPECT_FALSE(WindowChannel::SetTitle("title")) << value;
    }
}

TEST(WindowChannelTest, WritesOneLinePerTitleCutTo259Characters) {
#ifdef _WIN32
    GTEST_SKIP() << "the title is a window's text on Windows, not a line written to a descriptor; "
                    "ProcessTest reads it back from the window";
#endif
    TempDir dir;
    const std::string path = dir.file("channel");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::string longTitle;
    for (int i = 0; i < 300; ++i) longTitle += "\xe2\x82\xac";  // €, three bytes each
    {
        ChannelVariable variable(std::to_string(fileno(file)));
        EXPECT_TRUE(WindowChannel::IsAvailable());
        EXPECT_TRUE(WindowChannel::SetTitle("wdIndexerW - case7003_index (45%)"));
        EXPECT_TRUE(WindowChannel::SetTitle("two\r\nlines"));
        EXPECT_TRUE(WindowChannel::SetTitle(""));
        EXPECT_TRUE(WindowChannel::SetTitle(longTitle));
    }
    std::fclose(file);
    std::string cut;
    // 259 of the three-byte characters make 777 bytes, so the cut counts characters and ends on a
    // whole one.
    for (int i = 0; i < 259; ++i) cut += "\xe2\x82\xac";
    // The CR LF pair comes back as two spaces and the empty title as an empty line, so each call
    // adds exactly one line.
    EXPECT_EQ(TempDir::read(path),
              "wdIndexerW - case7003_index (45%)\ntwo  lines\n\n" + cut + "\n");
}

}  // namespace
