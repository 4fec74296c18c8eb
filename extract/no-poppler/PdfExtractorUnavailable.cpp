// PdfExtractor where the program is built without Poppler: every PDF is
// skipped, and the indexer's report says why.
#include "extract/PdfExtractor.h"

PdfExtractor::PdfExtractor() = default;

ExtractResult PdfExtractor::Extract(const std::string&, TextSink&) {
    return ExtractResult::Skip("PDF text extraction is not built into this program (no Poppler)");
}
