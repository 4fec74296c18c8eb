// CharsetDetector: names the character set of a text file from a sample of
// its first bytes: a byte-order mark, then well-formed UTF-8, then a charset
// declared in HTML or XML markup, then uchardet's statistical guess, and
// finally Windows-1252, the most common legacy 8-bit set. Stateless; any
// thread.
#pragma once

#include <string>
#include <string_view>

class CharsetDetector {
  public:
    // The charset name for CharsetConverter, or "UTF-8".
    static std::string Detect(std::string_view sample, bool markup);

    // "UTF-16LE" or "UTF-16BE" for a sample that reads as UTF-16 text of that
    // byte order without a byte-order mark, "" otherwise. Every code unit
    // must be a character a text holds (binary data with NUL bytes has NUL
    // or control units, or broken surrogate pairs). Text that is not mostly
    // ASCII must also show the byte pattern of a script: some ASCII units,
    // and high bytes that take far fewer values than the low bytes.
    static std::string Utf16WithoutMark(std::string_view sample);

    // The length of a byte-order mark at the start of text (0 when none).
    static std::size_t ByteOrderMarkLength(std::string_view text);

  private:
    static std::string DeclaredInMarkup(std::string_view sample);
    static std::string Guess(std::string_view sample);
};
