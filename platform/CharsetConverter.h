// CharsetConverter: converts text in a named character set (the names uchardet
// and HTML declarations use, e.g. "WINDOWS-1252", "ISO-8859-2", "UTF-16LE")
// to UTF-8, a piece at a time, so a file of any size streams through it. A
// byte sequence the set cannot decode becomes one blank and conversion goes
// on; a sequence cut by the end of a piece is kept for the next piece. One
// owner, one thread.
#pragma once

#include <cstddef>
#include <string>

class CharsetConverter {
  public:
    CharsetConverter() = default;
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // Prepares conversion from charset; false when the set is unknown here.
    bool Open(const char* charset);
    bool IsOpen() const { return handle_ != nullptr; }

    // Appends the UTF-8 form of bytes to out, keeping an incomplete trailing
    // sequence for the next call.
    void Convert(const char* bytes, std::size_t count, std::string& out);
    // Ends the text: a sequence still incomplete becomes one blank.
    void Finish(std::string& out);
    // The bytes of the last pieces kept for the next call: the end of the
    // input converted so far lies this many bytes before the end of the
    // input given.
    std::size_t HeldBytes() const { return pending_.size(); }

  private:
    void* handle_ = nullptr;
    std::string pending_;
};
