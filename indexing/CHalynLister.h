// CHalynLister: the index splitter. It derives from the counting walker and
// writes every accepted file's UTF-8 path, one line each ending in CR LF, to
// numbered file lists; a list is closed before the file that would push it
// past BytesPerIndex (a larger file stands alone). Lines are gathered in a
// buffer and written in large pieces. Runs on the worker thread; only the
// inherited counters are read from elsewhere.
#pragma once

#include <cstdint>

#include "foundation/DFile.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"
#include "foundation/DWStringList.h"
#include "indexing/CFileListerInThread.h"

class CHalynLister : public CFileListerInThread {
  public:
    CHalynLister();
    ~CHalynLister() override;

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

    // Empty while every list was written in full; otherwise names the first
    // list that could not be opened or written and why. The walk is
    // cancelled at that point so no index is built from a short list.
    DString ListError;

  protected:
    void OnUnlistableFile(const std::string& utf8Path) override;

  private:
    void FlushList();
    void CloseList();
    void RecordListError(const DString& listName, int error);

    DString pending_;  // lines not yet written to ListFile
    DString line_;     // scratch for one path in UTF-8
    DString openListName_;
};
