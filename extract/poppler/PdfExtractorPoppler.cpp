// The Poppler half of PdfExtractor: opening the document and reading its
// pages. CMake builds it where Poppler is there to link.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>

#include "extract/PdfExtractor.h"
#include "extract/TextDecoder.h"

namespace {

std::string ToUtf8(const poppler::ustring& text) {
    poppler::byte_array bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

// Poppler reports every syntax problem of a damaged file on standard error;
// the indexer reports the outcome per file itself.
void Quiet(const std::string&, void*) {}

}  // namespace

bool PdfExtractor::IsBuiltIn() {
    return true;
}

PdfExtractor::PdfExtractor() {
    poppler::set_debug_error_function(Quiet, nullptr);
}

ExtractResult PdfExtractor::Extract(const std::string& path, TextSink& sink) {
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    if (!document) return ExtractResult::Skip("not a readable PDF document");
    if (document->is_locked()) return ExtractResult::Skip("PDF document is password protected");
    std::string title = ToUtf8(document->get_title());
    if (!title.empty()) sink.Title(title);
    int pages = document->pages();
    if (pages <= 0) return ExtractResult::Skip("damaged PDF document: no pages");
    // Poppler's text is UTF-8 already; the decoder only guards against a
    // malformed sequence reaching the index.
    TextDecoder decoder;
    decoder.Open("UTF-8");
    std::string clean;
    for (int i = 0; i < pages && !sink.Stopped(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) continue;
        // Reading order, as a reader follows columns and lines, rather than
        // the page's layout, which runs across columns and breaks phrases.
        std::string text = JoinLineEndHyphens(
            ToUtf8(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout)));
        text.push_back('\n');
        clean.clear();
        decoder.Decode(text.data(), text.size(), clean);
        sink.Text(clean);
    }
    return ExtractResult::Ok();
}
