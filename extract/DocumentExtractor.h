// DocumentExtractor: reads one file and delivers its title and text to a
// TextSink, choosing the reader by the file's content (ContentSniffer): plain
// text in any charset (CharsetDetector, TextDecoder), HTML and XML
// (MarkupTextExtractor), PDF (PdfExtractor), zipped office documents
// (ZipOfficeExtractor), and for anything else the runs of printable
// characters. Files are read in pieces of a fixed size, so memory stays
// bounded whatever their size. A file that cannot be read or parsed gives a
// skip result with the reason. Owned by the indexer run; one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/TextCheckpoints.h"
#include "extract/ContentSniffer.h"
#include "extract/PdfExtractor.h"
#include "extract/TextSink.h"
#include "extract/ZipOfficeExtractor.h"

class DocumentExtractor {
  public:
    DocumentExtractor();

    // Extracts the file at path. typeName receives the IndexSchema type name
    // of what the file turned out to be.
    ExtractResult Extract(const std::string& path, TextSink& sink, std::string& typeName);
    // Extracts the text of the file from a checkpoint on: from page `at` of
    // a PDF (unit Page) or byte `at` of a plain text file (unit Byte), as
    // the sink was told them when the file was read whole. A file that is
    // not of the kind the unit names is skipped.
    ExtractResult ExtractFrom(const std::string& path, TextCheckpoints::Unit unit, uint64_t at,
                              TextSink& sink, std::string& typeName);

    // Called with the bytes of the file read so far after each piece that
    // the extractor reads itself, so progress can move within a large file.
    void SetProgress(std::function<void(int64_t)> bytesRead) { progress_ = std::move(bytesRead); }

    static constexpr std::size_t kPieceBytes = 1024 * 1024;

  private:
    // Reads the rest of an open file after the head already read.
    ExtractResult ReadMarkupOrText(int handle, std::size_t headBytes, DocumentKind kind,
                                   TextSink& sink, uint64_t startAt);
    ExtractResult ReadPrintableRuns(int handle, std::size_t headBytes, TextSink& sink);

    PdfExtractor pdf_;
    ZipOfficeExtractor zip_;
    std::unique_ptr<char[]> buffer_;
    std::function<void(int64_t)> progress_;
};
