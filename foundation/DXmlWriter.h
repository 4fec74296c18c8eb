// DXmlWriter: builds one XML document in memory in the one syntax every XML
// file of the system uses (the task file, the job state file, the index
// library file): a declaration line, one element per line indented by tabs,
// CR LF line ends, text values escaped or put in a CDATA section, no
// attributes. The owner creates it on the stack, writes the elements, then
// takes Output() and saves it whole. Not thread-safe: one document, one
// thread.
#pragma once

#include <cstdint>

#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"

class DXmlWriter {
  public:
    // The output starts as the XML declaration line.
    DXmlWriter();

    // Empties the output completely (the declaration is not put back) and
    // returns to depth 0. The root name and the target file stay.
    void Reset();

    // A new line when the output does not end with one, one tab per open
    // element, then "<name>". The first element started becomes the root.
    void StartElement(const char* name);
    // Closes the innermost element: indentation only when the output ends
    // with a line feed (the element had children or a CDATA value), then
    // "</name>" and CR LF.
    void EndElement(const char* name);
    // Writes element text: nothing for null or empty; a CDATA section for a
    // multi-line value without "]]>"; otherwise the bytes with "&", "<" and
    // ">" escaped.
    void WriteValue(const char* text);

    void WriteElement(const char* name, const char* text);
    void WriteElement(const char* name, const DString& text);
    void WriteElement(const char* name, int32_t value);
    void WriteElement(const char* name, int64_t value);
    // Wide text is written as UTF-8; a null text gives an empty element.
    void WriteElement(const char* name, const char16_t* text);
    void WriteElement(const char* name, const DWString& text);
    // The items joined by one space; an item holding a space is quoted.
    void WriteElement(const char* name, const DStringList& list);
    // A non-blank path is written relative to the target file's folder when
    // a target file is set, so the document can move with what it names.
    void WritePathElement(const char* name, const char* path);
    void WritePathElement(const char* name, const DString& path) {
        WritePathElement(name, path.c_str());
    }

    // The file the document will be saved as; only path values use it.
    void SetTargetFile(const DWString& file) { targetFile_ = file; }
    void SetTargetFile(const char* utf8File) {
        targetFile_.AssignFromUtf8(utf8File ? utf8File : "");
    }
    const DWString& TargetFile() const { return targetFile_; }

    const DString& Output() const { return output_; }
    const DString& RootName() const { return rootName_; }
    int32_t Depth() const { return depth_; }

  private:
    void AppendIndentation(int32_t depth);

    DString rootName_;
    DString output_;
    DString numberScratch_;
    DWString wideScratch_;
    int32_t depth_ = 0;
    DWString targetFile_;
};
