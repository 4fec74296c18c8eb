/*
 * Holds one index task and moves it to and from XML. Write emits each field as a child element.
 * Read clears every field first, then fills the fields present in the range, splitting the three
 * lists on blanks with double quotes grouping. AddAction and HasAction treat Actions as a
 * blank-separated word list, compared without regard to case.
 */
#include "indexing/CIndexTaskItem.h"

#include <cctype>
#include <string_view>

namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A plain scan of every start position. An empty word matches at position 0 of any text.
bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && Lower(text[i + k]) == Lower(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

void ReadList(const DXmlReader& reader, DXmlReader::Range range, const char* name,
              DStringList& list) {
    list.Clear();
    DString value;
    if (reader.GetValue(range, name, value) != 0) return;
    list.SplitQuoted(value.c_str(), " ", '"');
}

}  // namespace

CIndexTaskItem::CIndexTaskItem()
    : IndexName(1024), IndexPath(1024), FileListName(1024), Actions(1024) {}

void CIndexTaskItem::AddAction(const char* word) {
    std::string_view w(word ? word : "");
    // An empty Actions contains nothing, not even an empty word.
    if (!Actions.IsEmpty() && ContainsNoCase(Actions.view(), w)) return;
    Actions.Append(w);
    Actions.Append(' ');
}

bool CIndexTaskItem::HasAction(const char* word) const {
    std::string_view w(word ? word : "");
    std::string_view actions = Actions.view();
    std::size_t i = 0;
    while (i < actions.size()) {
        std::size_t end = actions.find_first_of(" \t\r\n", i);
        if (end == std::string_view::npos) end = actions.size();
        std::string_view token = actions.substr(i, end - i);
        // Equal length plus a case-free match at position 0 makes this a case-insensitive equality
        // test.
        if (!token.empty() && token.size() == w.size() && ContainsNoCase(token, w)) return true;
        // Neighbouring separators produce empty tokens, and the test above skips them.
        i = end + 1;
    }
    return false;
}

void CIndexTaskItem::Write(DXmlWriter& writer) const {
    writer.WriteElement("IndexName", IndexName);
    writer.WriteElement("IndexPath", IndexPath);
    writer.WriteElement("Actions", Actions);
    writer.WriteElement("FileListName", FileListName);
    writer.WriteElement("IncludeFilters", IncludeFilters);
    writer.WriteElement("ExcludeFilters", ExcludeFilters);
    writer.WriteElement("WhatToIndex", WhatToIndex);
}

int32_t CIndexTaskItem::Read(const DXmlReader& reader, DXmlReader::Range range) {
    IndexName.Clear();
    IndexPath.Clear();
    FileListName.Clear();
    Actions.Clear();
    IncludeFilters.Clear();
    ExcludeFilters.Clear();
    WhatToIndex.Clear();
    // The fields are cleared before this test, so a failed Read leaves an empty item.
    if (range.IsEmpty()) return -1;
    reader.GetValue(range, "IndexName", IndexName);
    reader.GetValue(range, "IndexPath", IndexPath);
    reader.GetValue(range, "Actions", Actions);
    reader.GetValue(range, "FileListName", FileListName);
    ReadList(reader, range, "IncludeFilters", IncludeFilters);
    ReadList(reader, range, "ExcludeFilters", ExcludeFilters);
    ReadList(reader, range, "WhatToIndex", WhatToIndex);
    return 0;
}
