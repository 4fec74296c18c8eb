#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/CharsetConverter.h"
#include "platform/windows/Wide.h"

// Text in a code page goes through MultiByteToWideChar; UTF-16 is taken
// apart here, since the wide calls know it only in the machine's order.

namespace {

enum class Kind { CodePage, Utf16Le, Utf16Be, Utf16Bom };

struct Converter {
    Kind kind = Kind::CodePage;
    UINT codePage = 0;
    UINT maxCharBytes = 1;
};

struct Name {
    const char* name;
    UINT codePage;
};

constexpr Name kNames[] = {
    {"UTF-8", CP_UTF8},          {"UTF8", CP_UTF8},         {"US-ASCII", 20127},
    {"ASCII", 20127},            {"ANSI_X3.4-1968", 20127}, {"ISO-8859-1", 28591},
    {"LATIN1", 28591},           {"ISO-8859-2", 28592},     {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},       {"ISO-8859-5", 28595},     {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},       {"ISO-8859-8", 28598},     {"ISO-8859-9", 28599},
    {"ISO-8859-11", 874},        {"ISO-8859-13", 28603},    {"ISO-8859-15", 28605},
    {"KOI8-R", 20866},           {"KOI8-U", 21866},         {"SHIFT_JIS", 932},
    {"SJIS", 932},               {"EUC-JP", 20932},         {"ISO-2022-JP", 50220},
    {"GB18030", 54936},          {"GB2312", 936},           {"EUC-CN", 936},
    {"GBK", 936},                {"BIG5", 950},             {"EUC-KR", 949},
    {"UHC", 949},                {"IBM855", 855},           {"IBM866", 866},
    {"MAC-CYRILLIC", 10007},     {"MACCYRILLIC", 10007},    {"TIS-620", 874},
    {"ISO-2022-KR", 50225},      {"ISO-2022-CN", 50227},    {"HZ-GB-2312", 52936},
};

bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The code page of a charset name: WINDOWS-nnnn, CPnnnn, IBMnnn and the
// names above; 0 when none fits.
UINT CodePageOf(const std::string& name) {
    for (const Name& n : kNames) {
        if (SameName(name, n.name)) return n.codePage;
    }
    for (const char* prefix : {"WINDOWS-", "CP", "IBM"}) {
        const size_t length = std::strlen(prefix);
        if (name.size() > length && SameName(name.substr(0, length), prefix)) {
            char* end = nullptr;
            unsigned long number = std::strtoul(name.c_str() + length, &end, 10);
            if (end != nullptr && *end == '\0' && number > 0 && number < 65536) {
                return static_cast<UINT>(number);
            }
        }
    }
    return 0;
}

Converter* Of(void* handle) {
    return static_cast<Converter*>(handle);
}

// Decodes UTF-16 units, keeping a cut unit or a high surrogate waiting for
// its partner; a lone surrogate becomes a blank.
size_t DecodeUtf16(const std::string& bytes, bool bigEndian, std::string& out) {
    std::wstring units;
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[i]);
        const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        const wchar_t unit = static_cast<wchar_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size()) break;  // its partner is still to come
            const unsigned char c = static_cast<unsigned char>(bytes[i + 2]);
            const unsigned char d = static_cast<unsigned char>(bytes[i + 3]);
            const wchar_t low = static_cast<wchar_t>(bigEndian ? (c << 8) | d : (d << 8) | c);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                units.push_back(unit);
                units.push_back(low);
                i += 2;
                continue;
            }
            units.push_back(L' ');
            continue;
        }
        units.push_back(unit >= 0xDC00 && unit <= 0xDFFF ? L' ' : unit);
    }
    out += Wide::ToUtf8(units);
    return i;
}

// Decodes as much of bytes as the code page can, up to a sequence cut by
// the end; returns the bytes used. Bytes the page cannot decode become a
// blank each.
size_t DecodeCodePage(const Converter& c, const std::string& bytes, std::string& out) {
    size_t end = bytes.size();
    // A multi-byte page may have a sequence cut by the end of the piece:
    // try shorter prefixes first.
    for (UINT cut = 0; cut < c.maxCharBytes && cut < bytes.size(); ++cut) {
        const int n = static_cast<int>(bytes.size() - cut);
        const int wide =
            MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
        if (wide > 0) {
            std::wstring text(static_cast<size_t>(wide), L'\0');
            MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, text.data(),
                                wide);
            out += Wide::ToUtf8(text);
            return static_cast<size_t>(n);
        }
    }
    // Something in it cannot be decoded: one character at a time, each
    // failing byte a blank.
    size_t i = 0;
    while (i < end) {
        bool done = false;
        for (UINT len = 1; len <= c.maxCharBytes && i + len <= end; ++len) {
            wchar_t unit[4];
            const int wide = MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, bytes.data() + i,
                                                 static_cast<int>(len), unit, 4);
            if (wide > 0) {
                out += Wide::ToUtf8(std::wstring_view(unit, static_cast<size_t>(wide)));
                i += len;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (end - i < c.maxCharBytes) break;  // perhaps cut: wait for more
        out.push_back(' ');
        ++i;
    }
    return i;
}

}  // namespace

CharsetConverter::~CharsetConverter() {
    delete Of(handle_);
}

bool CharsetConverter::Open(const char* charset) {
    delete Of(handle_);
    handle_ = nullptr;
    pending_.clear();
    const std::string name = charset != nullptr ? charset : "";
    auto converter = new Converter;
    if (SameName(name, "UTF-16LE")) {
        converter->kind = Kind::Utf16Le;
    } else if (SameName(name, "UTF-16BE")) {
        converter->kind = Kind::Utf16Be;
    } else if (SameName(name, "UTF-16")) {
        converter->kind = Kind::Utf16Bom;
    } else {
        converter->codePage = CodePageOf(name);
        CPINFO info;
        if (converter->codePage == 0 || !IsValidCodePage(converter->codePage) ||
            !GetCPInfo(converter->codePage, &info)) {
            delete converter;
            return false;
        }
        converter->maxCharBytes = converter->codePage == CP_UTF8 ? 4 : info.MaxCharSize;
        if (converter->maxCharBytes < 1) converter->maxCharBytes = 1;
    }
    handle_ = converter;
    return true;
}

void CharsetConverter::Convert(const char* bytes, std::size_t count, std::string& out) {
    if (handle_ == nullptr) return;
    Converter& c = *Of(handle_);
    pending_.append(bytes, count);
    if (c.kind == Kind::Utf16Bom) {
        if (pending_.size() < 2) return;
        // A byte-order mark says which; without one the text is big-endian.
        const unsigned char a = static_cast<unsigned char>(pending_[0]);
        const unsigned char b = static_cast<unsigned char>(pending_[1]);
        c.kind = (a == 0xFF && b == 0xFE) ? Kind::Utf16Le : Kind::Utf16Be;
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) pending_.erase(0, 2);
    }
    size_t used = c.kind == Kind::CodePage ? DecodeCodePage(c, pending_, out)
                                           : DecodeUtf16(pending_, c.kind == Kind::Utf16Be, out);
    pending_.erase(0, used);
}

void CharsetConverter::Finish(std::string& out) {
    if (handle_ == nullptr) return;
    if (!pending_.empty()) out.push_back(' ');
    pending_.clear();
}
