// CHalynLister: the index splitter. It derives from the counting walker and
// writes every accepted file's UTF-8 path, one line each ending in CR LF, to
// numbered file lists; a list is closed before the file that would push it
// past BytesPerIndex (a larger file stands alone). Lines are gathered in a
// buffer and written in large pieces. What the walk leaves out is written
// to the left-out report, one line each: the path with control bytes and
// "\" escaped as \xHH, a tab, the reason, CR LF. Runs on the worker thread;
// only the inherited counters are read from elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DFile.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"
#include "foundation/DWStringList.h"
#include "indexing/CFileListerInThread.h"

class SystemError;

class CHalynLister : public CFileListerInThread {
  public:
    CHalynLister();
    ~CHalynLister() override;

    void OnStart() override;
    void OnFile(const DWString& path, uint64_t size, int64_t modified) override;
    void OnEnd() override;
    void Reset() override;

    // Closes the current list and opens the next numbered one.
    void StartNewList();

    // The name of list n: the template with "%3.3d" as n, zero-padded to
    // at least three digits.
    static DWString ListName(const DWString& nameTemplate, int32_t n);

    uint64_t BytesPerIndex = 104857600;
    DWString ListNameTemplate;
    DWStringList ListNames;
    int32_t ListCount = 0;
    DFile ListFile;
    int64_t BytesInList = 0;

    // The left-out report, made afresh by every walk (empty when nothing
    // was left out); none is written while the name is empty. LeftOutCount
    // is the number of its lines.
    DWString LeftOutReportName;
    int32_t LeftOutCount = 0;

    // A path as the report writes it: every byte below 0x20, 0x7F and "\"
    // as \xHH (two hex digits), so a line holds one path whatever its bytes
    // and the path can be had back byte for byte.
    static std::string EscapeReportPath(std::string_view utf8Path);
    // The number of entries (lines) of a left-out report; 0 when the file
    // cannot be read.
    static int64_t CountReportLines(const DString& reportName);

    // Empty while every list was written in full; otherwise names the first
    // list that could not be opened or written and why. The walk is
    // cancelled at that point so no index is built from a short list.
    DString ListError;

  protected:
    void OnLeftOut(const std::string& utf8Path, const std::string& reason) override;

  private:
    void FlushList();
    void CloseList();
    void RecordListError(const DString& listName, const SystemError& error);
    // Keeps the first error only: it is the cause, later ones its echoes.
    void RecordError(const char* what, const DString& fileName, const SystemError& error);
    void CloseReport();

    DFile report_;
    DString reportName_;

    DString pending_;  // lines not yet written to ListFile
    DString line_;     // scratch for one path in UTF-8
    DString openListName_;
};
