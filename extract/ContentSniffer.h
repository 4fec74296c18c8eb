// ContentSniffer: decides what kind of document a file is from its first
// bytes, falling back on the file name's extension only where the bytes do
// not tell (a text file is HTML, XML or plain text). So a PDF named .txt is
// read as a PDF, and a text file named .pdf as text. Stateless; any thread.
#pragma once

#include <string_view>

enum class DocumentKind { Text, Html, Xml, Pdf, Zip, Binary };

class ContentSniffer {
  public:
    // head: the first bytes of the file (the more the better, 8 KiB suffice).
    static DocumentKind Sniff(std::string_view head, std::string_view fileName);

    // The lower-case extension of a file name without its dot, or "".
    static std::string_view Extension(std::string_view fileName, char* buffer, std::size_t size);

  private:
    static bool LooksBinary(std::string_view head);
    static DocumentKind SniffMarkup(std::string_view text, std::string_view extension);
};
