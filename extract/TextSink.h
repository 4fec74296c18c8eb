// TextSink: where an extractor delivers what it finds in one file: its title
// and its body text as a sequence of UTF-8 pieces. The extractor calls it on
// its own thread; the sink owns what it keeps. Stopped() lets an extractor
// give up early inside a long file (a stop request), in which case the sink
// discards the document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TextSink {
  public:
    virtual ~TextSink() = default;
    // What the file turned out to be (an IndexSchema type name); called once
    // before any text.
    virtual void Type(std::string_view typeName) = 0;
    // The document's title; a later non-empty title replaces an earlier one.
    virtual void Title(std::string_view utf8) = 0;
    // The next piece of body text, valid UTF-8. Pieces may end inside a word;
    // the sink joins them.
    virtual void Text(std::string_view utf8) = 0;
    // True when the extractor should stop reading.
    virtual bool Stopped() const = 0;
    // The text that follows can be read again from here without the text
    // before it: the page number of a PDF (the first page is 0), or the
    // offset in a plain text file of the bytes that follow, where the
    // decoder starts afresh. Not called for the start of the file, nor for
    // other kinds of document.
    virtual void Checkpoint(uint64_t) {}
};

// What an extraction came to: ok, or the reason the file was skipped.
struct ExtractResult {
    bool ok = true;
    std::string reason;
    static ExtractResult Ok() { return {}; }
    static ExtractResult Skip(std::string why) { return {false, std::move(why)}; }
};
