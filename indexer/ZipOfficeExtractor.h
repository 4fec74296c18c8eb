// ZipOfficeExtractor: reads the zipped office formats through libzip: Office
// Open XML (docx, xlsx, pptx: the document, shared strings or slide parts and
// the title in docProps/core.xml) and OpenDocument (odt, ods, odp: content.xml
// and the title in meta.xml). The XML parts stream through
// MarkupTextExtractor, so memory stays bounded whatever they unpack to. A zip
// archive that is neither reports NotOffice, and the caller reads it another
// way. One per thread.
#pragma once

#include <string>
#include <vector>

#include "indexer/TextSink.h"

class ZipOfficeExtractor {
  public:
    enum class Format { NotOffice, OfficeOpenXml, OpenDocument };

    // Reads the file; sets format to what the archive turned out to be. When
    // it is NotOffice nothing was given to the sink.
    ExtractResult Extract(const std::string& path, TextSink& sink, Format& format);

  private:
    // Streams one part of the archive through an office-mode extractor.
    // Returns false when the part cannot be read.
    bool ReadPart(void* archive, long long index, TextSink& sink, bool bodyText,
                  const char* titleElement);
};
