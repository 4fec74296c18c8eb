#include "extract/DocumentExtractor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "engine/IndexSchema.h"
#include "extract/CharsetDetector.h"
#include "extract/MarkupTextExtractor.h"
#include "extract/TextDecoder.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

namespace {

// Enough for the sniffer and for a fair charset guess.
constexpr std::size_t kHeadBytes = 64 * 1024;
// Shorter runs of printable bytes in a binary file are mostly noise.
constexpr std::size_t kMinRunBytes = 4;

class HandleCloser {
  public:
    explicit HandleCloser(FileSystem::Handle handle) : handle_(handle) {}
    ~HandleCloser() { FileSystem::Close(handle_); }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;

  private:
    FileSystem::Handle handle_;
};

// what, followed by the cause of the platform call that has just failed.
std::string WithLastCause(const char* what) {
    return std::string(what) + ": " + SystemError::Last().Text();
}

// The name the PDF and zip libraries open the file by: they call the system
// themselves, so a network path becomes the path of the mount that serves it
// (the file was just opened through it, so one serves it).
std::string SystemPathOf(const std::string& path) {
    std::string name;
    return FileSystem::SystemPath(path.c_str(), name) == 0 ? name : path;
}

}  // namespace

DocumentExtractor::DocumentExtractor() : buffer_(new char[kPieceBytes]) {}

ExtractResult DocumentExtractor::Extract(const std::string& path, TextSink& sink,
                                         std::string& typeName) {
    return ExtractFrom(path, TextCheckpoints::Unit::None, 0, sink, typeName);
}

ExtractResult DocumentExtractor::ExtractFrom(const std::string& path, TextCheckpoints::Unit unit,
                                             uint64_t at, TextSink& sink, std::string& typeName) {
    typeName = IndexSchema::kTypeBinary;
    FileSystem::OpenOptions options;
    options.read = true;
    options.sequential = true;
    FileSystem::Handle handle = FileSystem::Open(path.c_str(), options);
    if (handle == FileSystem::kInvalidHandle)
        return ExtractResult::Skip(WithLastCause("cannot open"));
    HandleCloser closer(handle);
    int64_t head = FileSystem::ReadAt(handle, buffer_.get(), kHeadBytes, 0);
    if (head < 0) return ExtractResult::Skip(WithLastCause("cannot read"));
    std::string_view headText(buffer_.get(), static_cast<std::size_t>(head));
    DocumentKind kind = ContentSniffer::Sniff(headText, path);
    if (unit == TextCheckpoints::Unit::Page && kind != DocumentKind::Pdf)
        return ExtractResult::Skip("no longer a PDF document");
    if (unit == TextCheckpoints::Unit::Byte && kind != DocumentKind::Text)
        return ExtractResult::Skip("no longer a plain text file");
    if (unit == TextCheckpoints::Unit::None) at = 0;
    switch (kind) {
        case DocumentKind::Pdf:
            typeName = IndexSchema::kTypePdf;
            sink.Type(typeName);
            return pdf_.Extract(SystemPathOf(path), sink,
                                at > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(at));
        case DocumentKind::Zip: {
            ZipOfficeExtractor::Format format;
            ExtractResult result = zip_.Extract(SystemPathOf(path), sink, format);
            if (format == ZipOfficeExtractor::Format::OfficeOpenXml) {
                typeName = IndexSchema::kTypeOoxml;
                return result;
            }
            if (format == ZipOfficeExtractor::Format::OpenDocument) {
                typeName = IndexSchema::kTypeOpenDocument;
                return result;
            }
            if (!result.ok) return result;
            sink.Type(typeName);
            // A zip of something else: its names and comments are all the
            // text there is.
            return ReadPrintableRuns(handle, static_cast<std::size_t>(head), sink);
        }
        case DocumentKind::Binary:
            sink.Type(typeName);
            return ReadPrintableRuns(handle, static_cast<std::size_t>(head), sink);
        case DocumentKind::Html:
            typeName = IndexSchema::kTypeHtml;
            break;
        case DocumentKind::Xml:
            typeName = IndexSchema::kTypeXml;
            break;
        case DocumentKind::Text:
            typeName = IndexSchema::kTypeText;
            break;
    }
    sink.Type(typeName);
    return ReadMarkupOrText(handle, static_cast<std::size_t>(head), kind, sink, at);
}

ExtractResult DocumentExtractor::ReadMarkupOrText(int handle, std::size_t headBytes,
                                                  DocumentKind kind, TextSink& sink,
                                                  uint64_t startAt) {
    bool markup = kind == DocumentKind::Html || kind == DocumentKind::Xml;
    TextDecoder decoder;
    const std::string charset =
        decoder.Open(CharsetDetector::Detect(std::string_view(buffer_.get(), headBytes), markup));
    // Markup cannot be read from the middle: a tag, comment or script may
    // be open there.
    const bool checkpoints = !markup && TextDecoder::CanStartMidText(charset);
    std::optional<MarkupTextExtractor> extractor;
    if (markup)
        extractor.emplace(kind == DocumentKind::Html ? MarkupTextExtractor::Mode::Html
                                                     : MarkupTextExtractor::Mode::Xml,
                          sink);
    std::string text;
    text.reserve(kPieceBytes + 16);
    auto deliver = [&]() {
        if (text.empty()) return;
        if (extractor)
            extractor->Feed(text);
        else
            sink.Text(text);
        text.clear();
    };
    int64_t offset = 0;
    std::size_t count = headBytes;
    // Read from a checkpoint, the text sought lies within a step or two.
    const std::size_t pieceBytes =
        startAt > 0 ? std::min(kPieceBytes, 2 * IndexSchema::kCheckpointBytes) : kPieceBytes;
    // The head served to tell the charset; the text is read from startAt.
    if (startAt > 0) {
        if (!checkpoints) return ExtractResult::Skip("cannot be read from the middle");
        offset = static_cast<int64_t>(startAt);
        int64_t n = FileSystem::ReadAt(handle, buffer_.get(), pieceBytes, offset);
        if (n < 0) return ExtractResult::Skip(WithLastCause("read error"));
        count = static_cast<std::size_t>(n);
    }
    bool stopped = false;
    for (;;) {
        // A piece is decoded in steps, each after a checkpoint, so a search
        // that reads the file again from one has little to read before the
        // word it looks for.
        for (std::size_t done = 0; done < count && !stopped;) {
            const int64_t at = offset + static_cast<int64_t>(done);
            if (checkpoints && at > 0) {
                sink.Checkpoint(static_cast<uint64_t>(at) - decoder.HeldBytes());
                if (sink.Stopped()) {
                    stopped = true;
                    break;
                }
            }
            std::size_t step = std::min(IndexSchema::kCheckpointBytes, count - done);
            decoder.Decode(buffer_.get() + done, step, text);
            deliver();
            done += step;
        }
        if (count > 0) {
            offset += static_cast<int64_t>(count);
            if (progress_) progress_(offset);
        }
        if (count == 0 || stopped || sink.Stopped()) break;
        int64_t n = FileSystem::ReadAt(handle, buffer_.get(), pieceBytes, offset);
        if (n < 0) return ExtractResult::Skip(WithLastCause("read error"));
        count = static_cast<std::size_t>(n);
    }
    decoder.Finish(text);
    deliver();
    if (extractor) extractor->Finish();
    return ExtractResult::Ok();
}

ExtractResult DocumentExtractor::ReadPrintableRuns(int handle, std::size_t headBytes,
                                                   TextSink& sink) {
    std::string out;
    std::string run;
    bool longRun = false;  // part of the current run was delivered already
    int64_t offset = 0;
    std::size_t count = headBytes;
    for (;;) {
        for (std::size_t i = 0; i < count; ++i) {
            auto c = static_cast<unsigned char>(buffer_[i]);
            if ((c >= 0x20 && c < 0x7F) || c == '\t') {
                run.push_back(static_cast<char>(c));
                if (run.size() >= kPieceBytes / 16) {
                    out.append(run);
                    run.clear();
                    longRun = true;
                }
                continue;
            }
            if (longRun || run.size() >= kMinRunBytes) {
                out.append(run);
                out.push_back('\n');
            }
            run.clear();
            longRun = false;
        }
        if (!out.empty()) sink.Text(out);
        out.clear();
        offset += static_cast<int64_t>(count);
        if (progress_ && count > 0) progress_(offset);
        if (count == 0 || sink.Stopped()) break;
        int64_t n = FileSystem::ReadAt(handle, buffer_.get(), kPieceBytes, offset);
        if (n < 0) return ExtractResult::Skip(WithLastCause("read error"));
        count = static_cast<std::size_t>(n);
    }
    if (longRun || run.size() >= kMinRunBytes) sink.Text(run);
    return ExtractResult::Ok();
}
