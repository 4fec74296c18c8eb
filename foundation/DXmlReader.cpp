/*
 * Flattens an XML text into parallel tables of names, trimmed values, levels and spans, which
 * Parse fills in document order through StoreItem. LoadText and LoadFile reset the tables, cut out
 * the named element and keep the text in text_ before parsing. An item is stored only when the
 * next tag after its start tag is reached, so its value is the text between those two tags, and
 * its span is set when its end tag arrives. Lookups work on inclusive item ranges clipped to the
 * table and match names with ASCII case ignored.
 */
#include "foundation/DXmlReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/CodePoint.h"
#include "foundation/DFile.h"
#include "foundation/PathUtils.h"

namespace {

// Nesting beyond this ends parsing; the table keeps what was read so far.
constexpr int32_t kMaxDepth = 100;
// Table names this long or longer are not used to cut the text.
constexpr size_t kMaxTableName = 120;
// How many bytes after "&" may hold the ";" of an entity.
constexpr size_t kEntityWindow = 9;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Position of needle in text at or after from, ignoring ASCII case; npos
// when absent.
size_t FindNoCaseIn(std::string_view text, std::string_view needle, size_t from) {
    if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (EqualNoCase(text.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

// Decodes the entity starting at text[at] == '&' into out. Returns the
// position after it, or at + 1 with a literal "&" appended when the bytes
// are not a known entity.
size_t DecodeEntity(std::string_view text, size_t at, DString& out) {
    // Example: "&#233;" has the name "#233", appends the UTF-8 bytes of code point 233 and returns
    // at + 6. Only decimal references are decoded. "&#x41;" and any name other than amp, quot, gt
    // or lt leave a literal '&', and the bytes after it are read as text.
    std::string_view window = text.substr(at + 1, kEntityWindow);
    size_t semicolon = window.find(';');
    if (semicolon != std::string_view::npos) {
        std::string_view name = window.substr(0, semicolon);
        size_t next = at + 1 + semicolon + 1;
        if (name.size() >= 2 && name[0] == '#' && name[1] >= '0' && name[1] <= '9') {
            // The window holds at most eight digits, so this cannot overflow.
            uint32_t cp = 0;
            for (size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
                cp = cp * 10 + static_cast<uint32_t>(name[i] - '0');
            }
            // The whole range up to U+10FFFF is kept: cutting a reference to
            // 16 bits would turn one character into another.
            std::string bytes;
            CodePoint::AppendUtf8(bytes, cp);
            out.Append(bytes);
            return next;
        }
        const char* replacement = nullptr;
        if (name == "amp") replacement = "&";
        if (name == "quot") replacement = "\"";
        if (name == "gt") replacement = ">";
        if (name == "lt") replacement = "<";
        if (replacement != nullptr) {
            out.Append(replacement);
            return next;
        }
    }
    out.Append('&');
    return at + 1;
}

// A null name compares as an empty string.
bool Matches(const char* itemName, const char* name) {
    return EqualNoCase(std::string_view(itemName), std::string_view(name ? name : ""));
}

}  // namespace

DXmlReader::DXmlReader() : text_(int32_t{1024}), valueScratch_(int32_t{1024}) {}

void DXmlReader::Reset() {
    text_.Clear();
    levels_.clear();
    spans_.clear();
    names_.Clear();
    values_.Clear();
}

int32_t DXmlReader::LoadText(std::string_view text, const char* tableName) {
    Reset();
    // The system's texts are NUL-terminated; a NUL ends the document.
    text = text.substr(0, text.find('\0'));
    std::string_view table(tableName ? tableName : "");
    // Example: table "Settings" keeps the text from the first "<settings>" in any case through the
    // first "</settings>" after it. A start tag with attributes does not match.
    if (!IsBlank(tableName) && table.size() < kMaxTableName) {
        // Appended piece by piece: GCC 12 takes "<" + std::string(...) at -O2
        // for an overlapping copy (-Wrestrict) that cannot happen.
        std::string start = std::string("<").append(table).append(">");
        std::string end = std::string("</").append(table).append(">");
        size_t from = FindNoCaseIn(text, start, 0);
        if (from == std::string_view::npos) return 0;
        size_t to = FindNoCaseIn(text, end, from + start.size());
        text = text.substr(
            from, to == std::string_view::npos ? std::string_view::npos : to + end.size() - from);
    }
    // What gets parsed is the copy held in text_, not the caller's bytes.
    text_.Assign(text.data(), static_cast<int32_t>(text.size()));
    Parse(text_.view());
    return Count();
}

int32_t DXmlReader::LoadFile(const DWString& fileName, const char* tableName) {
    // The UTF-8 form serves only to test whether the name is blank.
    DString utf8(int32_t{1024});
    utf8.AssignFromWideUtf8(fileName.c_str(), static_cast<int32_t>(fileName.Length()));
    Reset();
    // Cleared before reading, so a failed load leaves no source file and GetPathValue then returns
    // -1.
    sourceFile_.Clear();
    if (utf8.IsBlank()) return 0;
    DString bytes(int32_t{1024});
    if (ReadFile(bytes, fileName) != 0 || bytes.IsBlank()) return 0;
    LoadText(bytes.view(), tableName);
    // Set even when the table was not found and Count() is 0.
    sourceFile_ = fileName;
    return Count();
}

int32_t DXmlReader::LoadFile(const char* utf8FileName, const char* tableName) {
    return LoadFile(DWString(utf8FileName ? utf8FileName : ""), tableName);
}

// Each item appends once to all four tables, which keeps them the same length for Count(). Its
// span starts at 1 and is widened when its end tag arrives.
void DXmlReader::StoreItem(const DString& name, const DString& value, int32_t level) {
    valueScratch_.Assign(value);
    valueScratch_.Trim();
    names_.Add(name);
    values_.Add(valueScratch_);
    levels_.push_back(level);
    spans_.push_back(1);
}

// Example: "<a><b>x</b></a>" stores a (level 1, empty value) when <b> is reached and b (level 2,
// value x) at </b>. It then sets b's span to 1 and a's span to 2. The stored name is every byte
// between '<' and '>', attributes included.
void DXmlReader::Parse(std::string_view text) {
    DString tagName(int32_t{1024});
    DString value(int32_t{1024});
    int32_t depth = 0;
    // opened[d] holds the item number of the element open at depth d; an end tag at that depth
    // reads it to set that item's span.
    int32_t opened[kMaxDepth] = {};
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        char c = text[i];
        if (c == '<') {
            std::string_view rest = text.substr(i);
            // An unterminated comment or processing instruction ends parsing.
            if (rest.starts_with("<!--")) {
                size_t end = text.find("-->", i + 4);
                if (end == std::string_view::npos) return;
                i = end + 3;
                continue;
            }
            if (rest.starts_with("<?")) {
                size_t end = text.find("?>", i + 2);
                if (end == std::string_view::npos) return;
                i = end + 2;
                continue;
            }
            // CDATA text joins the value as is, with no entity decoding and no dropping of leading
            // space. Without "]]>" it runs to the end of the text.
            if (rest.starts_with("<![CDATA[")) {
                size_t start = i + 9;
                size_t end = text.find("]]>", start);
                size_t stop = end == std::string_view::npos ? n : end;
                value.Append(text.data() + start, static_cast<int32_t>(stop - start));
                i = end == std::string_view::npos ? n : end + 3;
                continue;
            }
            // A pending start tag is stored now, with the text gathered since it and the depth it
            // opened at.
            if (!tagName.IsBlank()) {
                opened[depth] = Count();
                StoreItem(tagName, value, depth);
            }
            tagName.Clear();
            value.Clear();
            size_t close = text.find('>', i + 1);
            if (close == std::string_view::npos) return;
            if (text[i + 1] == '/') {
                // One unmatched end tag leaves depth at -1; a second would index opened[-1], so
                // parsing stops.
                if (depth < 0) return;
                int32_t item = opened[depth];
                // A stray end tag before any item has nothing to close.
                if (item < Count()) spans_[static_cast<size_t>(item)] = Count() - item;
                --depth;
            } else if (text[close - 1] == '/') {
                // A self-closing element carries no text and stores no item.
            } else {
                tagName.Assign(text.data() + i + 1, static_cast<int32_t>(close - i - 1));
                // At most 99 elements can be open. The next start tag ends parsing before its item
                // is stored.
                if (++depth >= kMaxDepth) return;
            }
            i = close + 1;
            continue;
        }
        if (c == '&') {
            i = DecodeEntity(text, i, value);
            continue;
        }
        // Whitespace is skipped only before the value's first character.
        if (!(IsSpace(c) && value.IsEmpty())) value.Append(c);
        ++i;
    }
}

int32_t DXmlReader::Level(int32_t i) const {
    return (i >= 0 && i < Count()) ? levels_[static_cast<size_t>(i)] : 0;
}

int32_t DXmlReader::Span(int32_t i) const {
    return (i >= 0 && i < Count()) ? spans_[static_cast<size_t>(i)] : 0;
}

DXmlReader::Range DXmlReader::ItemRange(int32_t i) const {
    if (i < 0 || i >= Count()) return Range{};
    // Example: item 3 with span 4 covers items 3 to 6, cut to the last item when the table is
    // shorter.
    return Range{i, std::min(Count() - 1, i + Span(i) - 1)};
}

// The empty range (0, -1) finds nothing.
int32_t DXmlReader::FindItem(const char* name, Range range) const {
    int32_t last = std::min(range.last, Count() - 1);
    for (int32_t i = std::max(range.first, 0); i <= last; ++i) {
        if (Matches(names_.Get(i), name)) return i;
    }
    return -1;
}

DArrayAsVector<int32_t> DXmlReader::FindAll(const char* name, Range range) const {
    DArrayAsVector<int32_t> found;
    int32_t last = std::min(range.last, Count() - 1);
    for (int32_t i = std::max(range.first, 0); i <= last; ++i) {
        if (Matches(names_.Get(i), name)) found.Add(i);
    }
    return found;
}

DXmlReader::Range DXmlReader::FindRange(const char* name, Range range) const {
    return ItemRange(FindItem(name, range));
}

DXmlReader::Range DXmlReader::ChildRange(const DArrayAsVector<int32_t>& items, int32_t k) const {
    if (k < 0 || k >= items.Count()) return Range{};
    return ItemRange(items[k]);
}

int32_t DXmlReader::GetValue(Range range, const char* name, DString& out) const {
    int32_t i = FindItem(name, range);
    if (i < 0) return -1;
    const char* value = values_.Get(i);
    // A blank value, including the " " stored for an element without text, comes back as an empty
    // string.
    if (IsBlank(value)) {
        out.Clear();
    } else {
        out.Assign(value);
    }
    return 0;
}

int32_t DXmlReader::GetPathValue(Range range, const char* name, DString& out) const {
    int32_t i = FindItem(name, range);
    if (i < 0 || IsBlank(values_.Get(i)) || sourceFile_.IsBlank()) {
        out.Clear();
        return -1;
    }
    // The source file name is copied into a DString so RemoveLastComponent can strip the file
    // part.
    DString file(sourceFile_.c_str(), static_cast<int32_t>(sourceFile_.Length()));
    DString folder(file);
    RemoveLastComponent(folder);
    // A file named without a folder lies in the current folder.
    if (folder == file) folder.Clear();
    out.Assign(values_.Get(i));
    // The stored value is made absolute against that folder by MakeAbsolute.
    MakeAbsolute(out, folder.c_str());
    return 0;
}
