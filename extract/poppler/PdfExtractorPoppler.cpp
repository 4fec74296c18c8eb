// The Poppler half of PdfExtractor: opening the document and reading its
// pages. CMake builds it where Poppler is there to link.
//
// It drives Poppler's own document and text output classes rather than its
// C++ wrapper, for one reason: Poppler builds every font of a page's
// resources afresh for each page it draws, and for a font carried in the
// file that means inflating the whole font program again, page after page.
// On a typeset manual that was over half of the time spent. Here each font
// program and Unicode map a page names is inflated once per document and
// handed back to Poppler from memory for every later page; the text that
// comes out is the same.
#include <Error.h>
#include <GlobalParams.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <UTF.h>
#include <XRef.h>
#include <goo/GooString.h>
#include <goo/gmem.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "extract/PdfExtractor.h"
#include "extract/TextDecoder.h"
#include "platform/FileSystem.h"
#include "platform/Utf8.h"

namespace {

// Poppler reports every syntax problem of a damaged file; the indexer
// reports the outcome per file itself.
void Quiet(ErrorCategory, Goffset, const char*) {}

// Poppler's settings are one object for the process, made before the first
// document and kept until the process ends.
void KeepPopplerSettings() {
    static GlobalParamsIniter settings(Quiet);
}

// Poppler reads a file it opens by name through a buffer of a few hundred
// bytes, one system call each; a document handed over in memory is taken
// apart about a tenth faster. The bytes held that way, the file's and its
// inflated fonts', are bounded per file and across every thread, so many
// large PDFs at once cannot push the indexer past its memory; beyond the
// bounds Poppler reads the file itself and inflates fonts as it goes.
constexpr int64_t kMemoryBytesPerFile = 32 * 1024 * 1024;
constexpr int64_t kFontBytesPerFile = 16 * 1024 * 1024;
constexpr int64_t kMemoryBytesInAll = 128 * 1024 * 1024;
std::atomic<int64_t> memoryBytesHeld{0};

// Claims on the shared bound, given back when the document is gone.
class MemoryClaim {
  public:
    MemoryClaim() = default;
    MemoryClaim(const MemoryClaim&) = delete;
    MemoryClaim& operator=(const MemoryClaim&) = delete;
    ~MemoryClaim() { memoryBytesHeld -= bytes_; }

    bool Take(int64_t bytes) {
        int64_t held = memoryBytesHeld.load();
        do {
            if (held + bytes > kMemoryBytesInAll) return false;
        } while (!memoryBytesHeld.compare_exchange_weak(held, held + bytes));
        bytes_ += bytes;
        return true;
    }

  private:
    int64_t bytes_ = 0;
};

// The whole file in data when it fits the bounds and reads cleanly; false
// leaves Poppler to read the file by name.
bool ReadIntoMemory(const std::string& path, MemoryClaim& claim, std::string& data) {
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

// The font programs and Unicode maps of one document, inflated once each and
// put in place of their compressed objects, so that every later page that
// names them reads them from memory. Owns the bytes the document's objects
// point into: it must outlive the document.
class InflatedFonts {
  public:
    explicit InflatedFonts(MemoryClaim& claim) : claim_(claim) {}

    // Inflates what the fonts of page (from 1) of document need that no
    // earlier page named. One document for the object's whole life.
    void ForPage(PDFDoc& document, int page) {
        document_ = &document;
        Page* pageObject = document.getPage(page);
        Dict* resources = pageObject ? pageObject->getResourceDict() : nullptr;
        if (!resources) return;
        Object fonts = resources->lookup("Font");
        if (!fonts.isDict()) return;
        for (int i = 0; i < fonts.dictGetLength() && room_ > 0; ++i) {
            Object font = fonts.dictGetVal(i);
            if (font.isDict()) ForFont(font.getDict(), true);
        }
    }

  private:
    void ForFont(Dict* font, bool withDescendant) {
        Hold(font->lookupNF("ToUnicode"));
        Object descriptor = font->lookup("FontDescriptor");
        if (descriptor.isDict()) {
            for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
                Hold(descriptor.dictLookupNF(key));
        }
        // A composite font keeps its glyphs in the font it descends to.
        if (!withDescendant) return;
        Object descendants = font->lookup("DescendantFonts");
        if (descendants.isArray() && descendants.arrayGetLength() > 0) {
            Object descendant = descendants.arrayGet(0);
            if (descendant.isDict()) ForFont(descendant.getDict(), false);
        }
    }

    // Puts the inflated bytes of the stream that reference names in place of
    // the stream itself. A stream too large for the room left stays as it
    // is, and Poppler inflates it each time, as it would anyway.
    void Hold(const Object& reference) {
        if (!reference.isRef()) return;
        Ref ref = reference.getRef();
        if (!seen_.insert(ref.num).second) return;
        XRef* xref = document_->getXRef();
        Object stream = xref->fetch(ref);
        if (!stream.isStream()) return;
        auto bytes = std::make_unique<std::string>();
        Stream* source = stream.getStream();
        source->reset();
        char piece[16384];
        bool fits = true;
        for (int got; (got = source->doGetChars(sizeof piece, reinterpret_cast<unsigned char*>(piece))) > 0;) {
            if (static_cast<int64_t>(bytes->size()) + got > room_) {
                fits = false;
                break;
            }
            bytes->append(piece, static_cast<std::size_t>(got));
        }
        source->close();
        if (!fits || !claim_.Take(static_cast<int64_t>(bytes->size()))) {
            // Nothing more is held for this document once one stream did
            // not fit: what is left may be as large.
            room_ = 0;
            return;
        }
        room_ -= static_cast<int64_t>(bytes->size());
        // The same dictionary without its filters: the bytes are plain now.
        Dict* dict = stream.streamGetDict()->copy(xref);
        dict->remove("Filter");
        dict->remove("DecodeParms");
        dict->set("Length", Object(static_cast<int>(bytes->size())));
        Object inMemory(static_cast<Stream*>(
            new MemStream(bytes->data(), 0, static_cast<Goffset>(bytes->size()), Object(dict))));
        xref->setModifiedObject(&inMemory, ref);
        held_.push_back(std::move(bytes));
    }

    PDFDoc* document_ = nullptr;
    MemoryClaim& claim_;
    int64_t room_ = kFontBytesPerFile;
    std::unordered_set<int> seen_;
    std::vector<std::unique_ptr<std::string>> held_;
};

// A text string of the document (its title): UTF-16 with a byte order
// mark, or PDFDocEncoding, as UTF-8.
std::string TextStringToUtf8(const GooString& text) {
    Unicode* characters = nullptr;
    int count = TextStringToUCS4(text.toStr(), &characters);
    std::string utf8;
    for (int i = 0; i < count; ++i) {
        char32_t c = characters[i];
        if (c != 0 && c <= Utf8::kMaxCodePoint && !Utf8::IsSurrogate(c)) Utf8::Append(utf8, c);
    }
    gfree(characters);
    return utf8;
}

void AppendText(void* stream, const char* text, int length) {
    static_cast<std::string*>(stream)->append(text, static_cast<std::size_t>(length));
}

}  // namespace

bool PdfExtractor::IsBuiltIn() {
    return true;
}

PdfExtractor::PdfExtractor() {
    KeepPopplerSettings();
}

ExtractResult PdfExtractor::Extract(const std::string& path, TextSink& sink, int firstPage) {
    // Declared in this order so that the document goes first, then the
    // fonts and the file's bytes its objects point into, then the claim.
    MemoryClaim claim;
    std::string data;
    InflatedFonts fonts(claim);
    std::unique_ptr<PDFDoc> document;
    if (ReadIntoMemory(path, claim, data)) {
        document = std::make_unique<PDFDoc>(
            new MemStream(data.data(), 0, static_cast<Goffset>(data.size()), Object(objNull)));
    } else {
        document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
    }
    if (!document->isOk()) {
        return document->getErrorCode() == errEncrypted
                   ? ExtractResult::Skip("PDF document is password protected")
                   : ExtractResult::Skip("not a readable PDF document");
    }
    std::unique_ptr<GooString> title(document->getDocInfoTitle());
    if (title) {
        std::string utf8 = TextStringToUtf8(*title);
        if (!utf8.empty()) sink.Title(utf8);
    }
    int pages = document->getNumPages();
    if (pages <= 0) return ExtractResult::Skip("damaged PDF document: no pages");
    // Poppler's text is UTF-8 already; the decoder only guards against a
    // malformed sequence reaching the index.
    TextDecoder decoder;
    decoder.Open("UTF-8");
    std::string text;
    std::string clean;
    // Pages count from 1 here and from 0 in checkpoints.
    for (int page = (firstPage < 0 ? 0 : firstPage) + 1; page <= pages; ++page) {
        if (page > 1) sink.Checkpoint(static_cast<uint64_t>(page - 1));
        if (sink.Stopped()) break;
        if (!document->getPage(page)) continue;
        fonts.ForPage(*document, page);
        text.clear();
        // Reading order, as a reader follows columns and lines, rather than
        // the page's layout, which runs across columns and breaks phrases.
        TextOutputDev output(&AppendText, &text, false, 0, false, false);
        if (!output.isOk()) continue;
        document->displayPage(&output, page, 72, 72, 0, false, true, false);
        text = JoinLineEndHyphens(text);
        text.push_back('\n');
        clean.clear();
        decoder.Decode(text.data(), text.size(), clean);
        sink.Text(clean);
    }
    return ExtractResult::Ok();
}
