/*
 * Builds an XML document as text in output_, starting with a UTF-8 declaration. StartElement and
 * EndElement are called in matching pairs, and depth_ sets the tab indentation between them; the
 * first element started becomes rootName_. WriteElement writes one element with a value, first
 * turning numbers, wide strings and lists into UTF-8 text in numberScratch_.
 */
#include "foundation/DXmlWriter.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/PathUtils.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

bool EndsWithLineFeed(const DString& text) {
    return text.Length() > 0 && text[text.Length() - 1] == '\n';
}

}  // namespace

DXmlWriter::DXmlWriter()
    : rootName_(int32_t{1024}), output_(int32_t{1024}), numberScratch_(int32_t{1024}) {
    output_.Append(kDeclaration);
}

// Also drops the declaration; rootName_ is kept.
void DXmlWriter::Reset() {
    output_.Clear();
    depth_ = 0;
}

void DXmlWriter::AppendIndentation(int32_t depth) {
    for (int32_t i = 0; i < depth; ++i) output_.Append('\t');
}

// An element starts on a new line unless the output already ends with one.
void DXmlWriter::StartElement(const char* name) {
    if (name == nullptr) name = "";
    if (!EndsWithLineFeed(output_)) output_.Append("\r\n", 2);
    AppendIndentation(depth_);
    output_.Append('<');
    output_.Append(name);
    output_.Append('>');
    ++depth_;
    if (rootName_.IsBlank()) rootName_.Assign(name);
}

void DXmlWriter::EndElement(const char* name) {
    if (name == nullptr) name = "";
    // An unbalanced EndElement must not drive the indentation negative.
    if (depth_ > 0) --depth_;
    // An end tag after a value stays on the value's line; after a child's end tag it gets its own
    // indented line. Example: StartElement a, WriteElement b with x, then EndElement a yields <a>,
    // then a tab and <b>x</b>, then </a>, each line ending in CRLF.
    if (EndsWithLineFeed(output_)) AppendIndentation(depth_);
    output_.Append("</", 2);
    output_.Append(name);
    output_.Append(">\r\n", 3);
}

void DXmlWriter::WriteValue(const char* text) {
    // Null or empty text leaves the element empty, as <name></name>.
    if (text == nullptr || *text == '\0') return;
    std::string_view value(text);
    bool multiLine = value.find_first_of("\r\n") != std::string_view::npos;
    // A value holding "]]>" cannot sit inside CDATA, so it is escaped instead,
    // line breaks and all.
    if (multiLine && value.find("]]>") == std::string_view::npos) {
        // The CDATA block ends with a line break, so the end tag that follows gets its own
        // indented line.
        output_.Append("<![CDATA[\r\n");
        output_.Append(value);
        output_.Append("]]>\r\n");
        return;
    }
    // Copies the text in runs between the characters that need escaping; quotes are written as
    // they are.
    size_t runStart = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char* entity = nullptr;
        switch (value[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            default:
                continue;
        }
        output_.Append(value.substr(runStart, i - runStart));
        output_.Append(entity);
        runStart = i + 1;
    }
    output_.Append(value.substr(runStart));
}

void DXmlWriter::WriteElement(const char* name, const char* text) {
    StartElement(name);
    WriteValue(text);
    EndElement(name);
}

void DXmlWriter::WriteElement(const char* name, const DString& text) {
    WriteElement(name, text.c_str());
}

void DXmlWriter::WriteElement(const char* name, int32_t value) {
    numberScratch_.Clear();
    numberScratch_.AppendInt(value);
    WriteElement(name, numberScratch_.c_str());
}

void DXmlWriter::WriteElement(const char* name, int64_t value) {
    numberScratch_.Clear();
    // std::to_string gives the decimal form of the full 64-bit value.
    numberScratch_.Append(std::to_string(value));
    WriteElement(name, numberScratch_.c_str());
}

void DXmlWriter::WriteElement(const char* name, const char16_t* text) {
    numberScratch_.Clear();
    // A null wide text writes an empty element.
    if (text != nullptr) numberScratch_.AssignFromWideUtf8(text);
    WriteElement(name, numberScratch_.c_str());
}

void DXmlWriter::WriteElement(const char* name, const DWString& text) {
    numberScratch_.AssignFromWideUtf8(text.c_str(), static_cast<int32_t>(text.Length()));
    WriteElement(name, numberScratch_.c_str());
}

void DXmlWriter::WriteElement(const char* name, const DStringList& list) {
    numberScratch_.Clear();
    // Items are joined by spaces, and an item holding a space is wrapped in double quotes.
    list.JoinQuoteWhenNeeded(numberScratch_, ' ', '"');
    WriteElement(name, numberScratch_.c_str());
}

// The path is stored relative to the target file's folder. A blank path, or a target that is not
// known, is written unchanged.
void DXmlWriter::WritePathElement(const char* name, const char* path) {
    if (IsBlank(path) || targetFile_.IsBlank()) {
        WriteElement(name, path);
        return;
    }
    DString folder(targetFile_.c_str(), static_cast<int32_t>(targetFile_.Length()));
    RemoveLastComponent(folder);
    DString relative(path);
    MakeRelative(relative, folder.c_str());
    WriteElement(name, relative.c_str());
}
