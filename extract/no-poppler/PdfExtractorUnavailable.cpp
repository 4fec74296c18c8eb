// PdfExtractor where the program is built without Poppler: every PDF is
// skipped, and the indexer's report says why.
#include "extract/PdfExtractor.h"

PdfExtractor::PdfExtractor() = default;

bool PdfExtractor::IsBuiltIn() {
    return false;
}

ExtractResult PdfExtractor::Extract(const std::string&, TextSink&, int) {
    return ExtractResult::Skip(kNotBuiltInReason);
}
