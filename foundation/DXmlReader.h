// DXmlReader: reads the XML files the system writes (and that people and
// other programs may have edited) by cutting out one named top-level
// element and flattening it into a table of items, one per element in
// document order, each with its name, trimmed text, nesting level (1 for
// the top-level element) and span (the item count of its subtree, 1 for a
// leaf). Callers look fields up by name within ranges of items. Any bytes
// at all give a partial or empty table, never a failure. The owner keeps
// it on the stack; one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/DArrayAsVector.h"
#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"

class DXmlReader {
  public:
    // An inclusive pair of item numbers; (0, -1) is no range.
    struct Range {
        int32_t first = 0;
        int32_t last = -1;
        bool IsEmpty() const { return last < first; }
        bool operator==(const Range&) const = default;
    };

    DXmlReader();

    // Empties the text and the item table; the source file stays.
    void Reset();

    // Reset, then parse the element named tableName (found ignoring case)
    // through its end tag, or to the end of the text when the end tag is
    // missing. A missing start tag leaves the table empty. A null, blank
    // or over-long (120 bytes or more) table name parses the whole text.
    // Parsing stops at the first NUL byte. Returns Count().
    int32_t LoadText(std::string_view text, const char* tableName);
    int32_t LoadText(const char* text, const char* tableName) {
        return LoadText(std::string_view(text ? text : ""), tableName);
    }
    int32_t LoadText(const DString& text, const char* tableName) {
        return LoadText(text.view(), tableName);
    }
    // Reset, then LoadText of the whole file when it can be read and is not
    // blank; the file then becomes the source file that GetPathValue
    // resolves relative paths against. Returns Count().
    int32_t LoadFile(const DWString& fileName, const char* tableName);
    int32_t LoadFile(const char* utf8FileName, const char* tableName);

    int32_t Count() const { return static_cast<int32_t>(levels_.size()); }
    // "" outside the table; an element without text reads as " ".
    const char* Name(int32_t i) const { return names_.Get(i); }
    const char* Value(int32_t i) const { return values_.Get(i); }
    // 0 outside the table.
    int32_t Level(int32_t i) const;
    int32_t Span(int32_t i) const;
    // The item with its descendants, or (0, -1) outside the table.
    Range ItemRange(int32_t i) const;
    Range All() const { return Range{0, Count() - 1}; }

    // First item in the range whose name equals name ignoring ASCII case,
    // or -1. A range reaching past the table is cut to it.
    int32_t FindItem(const char* name, Range range) const;
    int32_t FindItem(const char* name) const { return FindItem(name, All()); }
    // Every such item number, in order.
    DArrayAsVector<int32_t> FindAll(const char* name, Range range) const;
    DArrayAsVector<int32_t> FindAll(const char* name) const { return FindAll(name, All()); }
    // The first such item with its descendants, or (0, -1).
    Range FindRange(const char* name, Range range) const;
    Range FindRange(const char* name) const { return FindRange(name, All()); }
    // The k-th listed item with its descendants, or (0, -1) when k is
    // outside the list.
    Range ChildRange(const DArrayAsVector<int32_t>& items, int32_t k) const;

    // 0 and the item's value in out (emptied when blank), or -1 when no
    // item of that name is in the range (out untouched).
    int32_t GetValue(Range range, const char* name, DString& out) const;
    // 0 and the value made absolute against the source file's folder when
    // the item exists, is not blank and a source file is known; otherwise
    // out is emptied and the result is -1.
    int32_t GetPathValue(Range range, const char* name, DString& out) const;

    const DWString& SourceFile() const { return sourceFile_; }

  private:
    void Parse(std::string_view text);
    void StoreItem(const DString& name, const DString& value, int32_t level);

    DString text_;
    DString valueScratch_;
    std::vector<int32_t> levels_;
    std::vector<int32_t> spans_;
    DStringList names_;
    DStringList values_;
    DWString sourceFile_;
};
