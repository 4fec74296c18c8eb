// The Poppler half of PdfExtractor: opening the document and reading its
// pages. CMake builds it where Poppler is there to link.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "extract/PdfExtractor.h"
#include "extract/TextDecoder.h"
#include "platform/FileSystem.h"

namespace {

std::string ToUtf8(const poppler::ustring& text) {
    poppler::byte_array bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

// Poppler reports every syntax problem of a damaged file on standard error;
// the indexer reports the outcome per file itself.
void Quiet(const std::string&, void*) {}

// Poppler reads a file it opens by name through a buffer of a few hundred
// bytes, one system call each; a document handed over in memory is taken
// apart about a tenth faster. The bytes held that way are bounded per file
// and across every thread, so many large PDFs at once cannot push the
// indexer past its memory; beyond the bounds Poppler reads the file itself.
constexpr int64_t kMemoryBytesPerFile = 32 * 1024 * 1024;
constexpr int64_t kMemoryBytesInAll = 128 * 1024 * 1024;
std::atomic<int64_t> memoryBytesHeld{0};

// A claim on the shared bound, given back when the document is gone.
class MemoryClaim {
  public:
    bool Take(int64_t bytes) {
        int64_t held = memoryBytesHeld.load();
        do {
            if (held + bytes > kMemoryBytesInAll) return false;
        } while (!memoryBytesHeld.compare_exchange_weak(held, held + bytes));
        bytes_ = bytes;
        return true;
    }
    ~MemoryClaim() { memoryBytesHeld -= bytes_; }

  private:
    int64_t bytes_ = 0;
};

// The whole file in data when it fits the bounds and reads cleanly; false
// leaves Poppler to read the file by name.
bool ReadIntoMemory(const std::string& path, MemoryClaim& claim, poppler::byte_array& data) {
    FileSystem::OpenOptions options;
    options.read = true;
    FileSystem::Handle handle = FileSystem::Open(path.c_str(), options);
    if (handle == FileSystem::kInvalidHandle) return false;
    FileSystem::Status status;
    bool read = false;
    if (FileSystem::StatHandle(handle, status) == 0 && status.size > 0 &&
        status.size <= kMemoryBytesPerFile && claim.Take(status.size)) {
        data.resize(static_cast<std::size_t>(status.size));
        // A file that shrank or grew since its size was taken is read by
        // name, as it is now.
        read = FileSystem::ReadAt(handle, data.data(), status.size, 0) == status.size;
    }
    FileSystem::Close(handle);
    return read;
}

}  // namespace

bool PdfExtractor::IsBuiltIn() {
    return true;
}

PdfExtractor::PdfExtractor() {
    poppler::set_debug_error_function(Quiet, nullptr);
}

ExtractResult PdfExtractor::Extract(const std::string& path, TextSink& sink) {
    MemoryClaim claim;
    poppler::byte_array data;
    // The document keeps the bytes it was handed (load_from_data swaps them
    // in) until it is destroyed, before the claim is given back.
    std::unique_ptr<poppler::document> document(
        ReadIntoMemory(path, claim, data) ? poppler::document::load_from_data(&data)
                                          : poppler::document::load_from_file(path));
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
