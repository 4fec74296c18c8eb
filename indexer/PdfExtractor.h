// PdfExtractor: reads the text of a PDF page by page through Poppler, and its
// title from the document information. A file Poppler cannot open, or one
// locked by a password, is skipped with the reason. One per thread.
#pragma once

#include <string>

#include "indexer/TextSink.h"

class PdfExtractor {
  public:
    PdfExtractor();
    ExtractResult Extract(const std::string& path, TextSink& sink);
};
