// ZipOfficeExtractor: reads the zipped office formats through libzip: Office
// Open XML (docx, xlsx, pptx: the document with its headers, footers,
// footnotes, endnotes and comments; the shared strings, sheet names and the
// inline strings of each sheet and the workbook's comments; the slides, their
// notes and comments; charts and diagrams; the title, subject, description
// and keywords in docProps/core.xml)
// and OpenDocument (odt, ods, odp: content.xml with its notes, annotations
// and a spreadsheet's sheet names, the headers and footers in styles.xml,
// the text of embedded objects such as charts, and the title, subject,
// description and keywords in meta.xml). The XML parts stream
// through MarkupTextExtractor, so memory stays bounded whatever they unpack to. What the parts may
// unpack to in all is bounded too (kMinUnpackBytes, or kMaxUnpackRatio times the archive's size
// when that is more): a small archive whose entries share one hugely compressed stream would
// otherwise keep the indexer busy for days; such a document is skipped. A zip archive that is
// neither reports NotOffice, and the caller reads it another way. One per thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extract/TextSink.h"

class ZipOfficeExtractor {
  public:
    enum class Format { NotOffice, OfficeOpenXml, OpenDocument };

    // Reads the file; sets format to what the archive turned out to be. When
    // it is NotOffice nothing was given to the sink.
    ExtractResult Extract(const std::string& path, TextSink& sink, Format& format);

    static constexpr uint64_t kMinUnpackBytes = 64ull * 1024 * 1024;
    static constexpr uint64_t kMaxUnpackRatio = 200;

  private:
    // Streams one part of the archive through an office-mode extractor,
    // taking what it unpacks from budget. Returns false when the part cannot
    // be read or the budget runs out (then overBudget is set).
    // onlyWithin: see MarkupTextExtractor::SetOnlyWithin. sheetNames: the
    // names of OpenDocument tables are text too.
    bool ReadPart(void* archive, long long index, TextSink& sink, bool bodyText,
                  const char* titleElement, uint64_t& budget, bool& overBudget,
                  const char* onlyWithin = nullptr, bool sheetNames = false);
    // Gives the sink the subject, description and keywords of a document's
    // properties part (docProps/core.xml or meta.xml) as body text. False
    // only when the budget ran out.
    bool ReadProperties(void* archive, long long index, TextSink& sink, uint64_t& budget,
                        bool& overBudget);
    // The first maxBytes bytes of a part (the mimetype of an OpenDocument,
    // a properties part), or "" when it cannot be read.
    static std::string ReadSmallPart(void* archive, long long index, std::size_t maxBytes);
    // Gives the sink the names of the sheets that a workbook part lists (they
    // are attributes, which the markup extractor passes over). Same result.
    bool ReadSheetNames(void* archive, long long index, TextSink& sink, uint64_t& budget,
                        bool& overBudget);
    // Sets the text of a part apart from the part before it: each part's
    // extractor drops white space at its ends, which would join the last
    // word of one part to the first of the next.
    void SeparatePart(TextSink& sink);

    bool bodyGiven_ = false;  // some part's body text went to the sink
};
