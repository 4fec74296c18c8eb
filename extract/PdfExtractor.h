// PdfExtractor: reads the text of a PDF page by page through Poppler, and its
// title from the document information. A file Poppler cannot open, or one
// locked by a password, is skipped with the reason. One per thread.
#pragma once

#include <string>

#include "extract/TextSink.h"

class PdfExtractor {
  public:
    PdfExtractor();
    // Delivers the text of the pages from firstPage on (the first is 0),
    // each after a checkpoint but the first page's; a firstPage beyond the
    // last page delivers nothing.
    ExtractResult Extract(const std::string& path, TextSink& sink, int firstPage = 0);

    // False where the program is built without Poppler: Extract then skips
    // every PDF with kNotBuiltInReason.
    static bool IsBuiltIn();
    static constexpr const char* kNotBuiltInReason =
        "PDF text extraction is not built into this program (no Poppler)";

    // A page's text with each word broken by a hyphen at a line end
    // ("Diplom-\narbeit") joined into one ("Diplomarbeit"), where the next
    // line goes on in a lower-case letter; the halves follow on a line of
    // their own at the end, so either half is still found too.
    static std::string JoinLineEndHyphens(const std::string& text);
};
