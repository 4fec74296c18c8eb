// CMultiSelectFileDialog: the open-file dialog set up so that the user can
// choose several files at once ("Add file..." of the what-to-index list).
// The choice is kept in one name buffer of kBufferSize UTF-16 code units as
// NUL-terminated strings ended by an empty one: a single file as its full
// path alone; several files as their common folder followed by each file's
// name below it. GetCount and GetPath turn that buffer into a count and a
// full path per file. Built, run once and read by its caller on the
// user-interface thread.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/DWString.h"

class DialogServices;
class QWidget;

class CMultiSelectFileDialog {
  public:
    static constexpr int32_t kBufferSize = 8192;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    CMultiSelectFileDialog(QWidget* owner, DialogServices& services);
    CMultiSelectFileDialog(const CMultiSelectFileDialog&) = delete;
    CMultiSelectFileDialog& operator=(const CMultiSelectFileDialog&) = delete;

    // Runs the file chooser. kOk with the buffer filled when the user
    // confirmed a choice that fits the buffer; kCancel otherwise, with the
    // buffer left empty.
    int DoModal();

    // Fills the buffer from full file paths, in the chooser's order. False
    // (and an empty buffer) when there are none or they do not fit.
    bool FillBuffer(const QStringList& files);

    // The number of chosen files; counted once from the buffer.
    int32_t GetCount();
    // The full path of the i-th chosen file (from 0), or "" when there is
    // no such file.
    DWString GetPath(int32_t i);

    // The raw buffer: strings separated by NUL, ended by an empty one.
    const char16_t* NameBuffer() const { return buffer_.data(); }

  private:
    QWidget* owner_;
    DialogServices& services_;
    std::vector<char16_t> buffer_;
    std::vector<const char16_t*> files_;  // one pointer per string of the buffer
    int32_t count_ = -1;
};
