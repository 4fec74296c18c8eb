// TextDecoder: turns the bytes of a text file, a piece at a time, into
// well-formed UTF-8. For UTF-8 input it drops a leading byte-order mark and
// replaces each malformed byte with a blank; for any other charset it
// converts through CharsetConverter. A sequence cut by the end of a piece is
// held back until the next one, so pieces may be cut anywhere. One owner,
// one thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/CharsetConverter.h"

class TextDecoder {
  public:
    // Chooses the charset; one the converter does not know is read as
    // Windows-1252. Returns the charset actually used.
    std::string Open(const std::string& charset);

    // Appends the UTF-8 form of the next bytes to out.
    void Decode(const char* bytes, std::size_t count, std::string& out);
    // Flushes what is held back at the end of the text.
    void Finish(std::string& out);
    // The bytes of input held back, not yet decoded: the text decoded so far
    // ends this many bytes before the end of the input given, at the start
    // of a character.
    std::size_t HeldBytes() const { return utf8_ ? pending_.size() : converter_.HeldBytes(); }
    // Whether text in charset can be decoded from any character's start in
    // the middle, without the bytes before it: not so for the encodings that
    // shift between sets, nor for UTF-16 and UTF-32 whose byte order comes
    // from a mark at the start.
    static bool CanStartMidText(const std::string& charset);

  private:
    bool utf8_ = true;
    bool atStart_ = true;
    std::string pending_;
    CharsetConverter converter_;
};
