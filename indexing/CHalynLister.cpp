/*
 * Splits the walk's accepted files into numbered list files and writes the left-out report. OnFile
 * gathers each UTF-8 path in pending_ and flushes it in large pieces. It starts the next list when
 * a file would push BytesInList past BytesPerIndex. OnLeftOut writes one escaped line per omission
 * at once. A failure to open or write either file goes through RecordError, which keeps the first
 * message in ListError and sets Cancel so the walk stops.
 */
#include "indexing/CHalynLister.h"

#include <cstdio>
#include <cstring>

#include "foundation/DDebugLog.h"
#include "platform/SystemError.h"

namespace {
// Lines are written in pieces of about this size: one write per line would
// cost as much as the walk itself.
constexpr int32_t kListBufferBytes = 256 * 1024;
// Why a write came up short: the file's error, or a full device when the
// system reported none.
SystemError WriteCause(const DFile& file) {
    return file.GetLastError() != 0 ? SystemError::FromCode(file.GetLastError())
                                    : SystemError::Of(SystemError::Cause::NoSpace);
}

}  // namespace

CHalynLister::CHalynLister()
    : ListNameTemplate(static_cast<int32_t>(1024)),
      pending_(static_cast<int32_t>(kListBufferBytes + 8192)),
      line_(static_cast<int32_t>(1024)),
      openListName_(static_cast<int32_t>(1024)) {}

CHalynLister::~CHalynLister() {
    CloseList();
    CloseReport();
}

// Only the first "%3.3d" is replaced: the template "list%3.3d.txt" gives "list007.txt" for n 7 and
// "list1234.txt" for n 1234. A template without the marker gives the same name for every n.
DWString CHalynLister::ListName(const DWString& nameTemplate, int32_t n) {
    DWString name(static_cast<int32_t>(nameTemplate.Length() + 16));
    std::u16string_view text = nameTemplate.view();
    size_t at = text.find(u"%3.3d");
    if (at == std::u16string_view::npos) {
        name.Assign(nameTemplate.c_str());
        return name;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(n));
    name.Append(text.data(), static_cast<int32_t>(at));
    for (const char* d = digits; *d; ++d) name.Append(static_cast<char16_t>(*d));
    name.Append(text.data() + at + 5, static_cast<int32_t>(text.size() - at - 5));
    return name;
}

void CHalynLister::OnFile(const DWString& path, uint64_t size, int64_t modified) {
    CFileListerInThread::OnFile(path, size, modified);
    // A list that is still empty takes the next file whatever its size. With BytesPerIndex 100 and
    // files of 60, 50 and 150 bytes, the 60 stays in the current list, the 50 starts a new list,
    // and the 150 starts its own list.
    if (BytesInList > 0 &&
        BytesInList + static_cast<int64_t>(size) > static_cast<int64_t>(BytesPerIndex)) {
        StartNewList();
    }
    // The walker's own UTF-8 bytes are used when they are available, so the line matches the file
    // system byte for byte. The wide path is converted only as a fallback.
    if (const std::string* utf8 = CurrentUtf8Path()) {
        pending_.Append(*utf8);
    } else {
        line_.AssignFromWideUtf8(path.c_str(), static_cast<int32_t>(path.Length()));
        pending_.Append(line_);
    }
    pending_.Append("\r\n", 2);
    // pending_ can pass the threshold by at most one line before it is written.
    if (pending_.Length() >= kListBufferBytes) FlushList();
    BytesInList += static_cast<int64_t>(size);
}

void CHalynLister::StartNewList() {
    // The name uses the count before it is raised, so the first call writes list 000.
    DWString name = ListName(ListNameTemplate, ListCount);
    ListCount += 1;
    // Lines still buffered for the previous list are flushed into that list before the new one is
    // opened.
    CloseList();
    DString utf8Name(name.c_str(), static_cast<int32_t>(name.Length()));
    openListName_.Assign(utf8Name);
    // When the open fails, the name is still added to ListNames. FlushList skips the unopened
    // file, and RecordListError cancels the walk.
    if (ListFile.Open(utf8Name, DFile::kModeFileList) != 0) {
        RecordListError(utf8Name, SystemError::FromCode(ListFile.GetLastError()));
    }
    ListNames.Add(name);
    BytesInList = 0;
}

void CHalynLister::OnStart() {
    CFileListerInThread::OnStart();
    LeftOutCount = 0;
    CloseReport();
    reportName_.Clear();
    // Without a report name, report_ stays closed and OnLeftOut only counts.
    if (LeftOutReportName.Length() == 0) return;
    // Made afresh, so no line of an earlier walk outlives it.
    reportName_.Assign(
        DString(LeftOutReportName.c_str(), static_cast<int32_t>(LeftOutReportName.Length())));
    if (report_.Open(reportName_, DFile::kModeFileList) != 0) {
        RecordError("the report of files left out", reportName_,
                    SystemError::FromCode(report_.GetLastError()));
    }
}

void CHalynLister::OnEnd() {
    CloseList();
    CloseReport();
}

void CHalynLister::Reset() {
    BytesPerIndex = 0;
    ListNameTemplate.Clear();
    ListCount = 0;
    CloseList();
    pending_.Clear();
    BytesInList = 0;
    ListNames.Clear();
    ListError.Clear();
    CloseReport();
    LeftOutReportName.Clear();
    LeftOutCount = 0;
    CFileListerInThread::Reset();
}

void CHalynLister::OnLeftOut(const std::string& utf8Path, const std::string& reason) {
    // Every omission is logged and counted, whether or not a report is open.
    CFileLister::OnLeftOut(utf8Path, reason);
    LeftOutCount += 1;
    if (!report_.IsOpen()) return;
    // One write per line: omissions are few, and a line written is a line
    // kept should the walk be stopped.
    std::string line = EscapeReportPath(utf8Path);
    line += '\t';
    line += reason;
    line += "\r\n";
    const int64_t length = static_cast<int64_t>(line.size());
    // After a short write, the first error is kept and the report is closed, so later omissions
    // are only counted.
    if (report_.Write(line.data(), length) != length) {
        RecordError("the report of files left out", reportName_, WriteCause(report_));
        report_.Close();
    }
}

// For example, the bytes a, tab, b, backslash, c become "a\x09b\x5Cc". Bytes 0x80 and above pass
// unchanged, so UTF-8 sequences stay whole.
std::string CHalynLister::EscapeReportPath(std::string_view utf8Path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8Path.size());
    for (char c : utf8Path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Counts LF bytes, so a last line without LF is not counted. A read that fails partway returns the
// lines counted so far.
int64_t CHalynLister::CountReportLines(const DString& reportName) {
    DFile file;
    if (file.Open(reportName, DFile::kRead) != 0) return 0;
    char buffer[65536];
    int64_t lines = 0;
    for (;;) {
        const int64_t n = file.Read(buffer, sizeof buffer);
        if (n <= 0) break;
        for (int64_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
    }
    file.Close();
    return lines;
}

void CHalynLister::CloseReport() {
    if (report_.IsOpen()) report_.Close();
}

void CHalynLister::FlushList() {
    if (pending_.Length() == 0) return;
    if (ListFile.IsOpen()) {
        int64_t wrote = ListFile.Write(pending_.c_str(), pending_.Length());
        // A short write is recorded, and the buffer is emptied either way.
        if (wrote != pending_.Length()) {
            RecordListError(openListName_, WriteCause(ListFile));
        }
    }
    pending_.Clear();
}

void CHalynLister::CloseList() {
    FlushList();
    if (ListFile.IsOpen()) ListFile.Close();
}

void CHalynLister::RecordListError(const DString& listName, const SystemError& error) {
    RecordError("the file list", listName, error);
}

void CHalynLister::RecordError(const char* what, const DString& fileName,
                               const SystemError& error) {
    // A later error returns here, so ListError keeps the first one.
    if (!ListError.IsEmpty()) return;
    ListError.Assign("ERROR: Could not write ");
    ListError.Append(what);
    ListError.Append(" ");
    ListError.Append(fileName);
    ListError.Append(": ");
    // An error that reports no failure is described as a generic input/output error.
    ListError.Append(error.Failed()
                         ? error.Text().c_str()
                         : SystemError::Of(SystemError::Cause::InputOutput).Text().c_str());
    Log(ListError.c_str());
    // The walker checks Cancel before each entry and each directory entry it reads, so the walk
    // stops soon after this.
    Cancel = 1;
}
