// The hive document: parsing the registry-export text, finding, setting and
// deleting values in it and writing it back out. No system calls here; the
// platform's Registry file reads, locks and replaces the hive.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Utf8.h"

namespace {

// Folds only the ASCII letters A to Z; every byte of a multi-byte UTF-8 character is 0x80 or above
// and passes through unchanged, so non-ASCII letters compare by their exact bytes.
char FoldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = FoldChar(c);
    return out;
}

// The first check stops a start past the end, or too little room left, from reading beyond the
// text: for text "dw" and prefix "dword:" the result is false at once.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (at > text.size() || text.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (FoldChar(text[at + i]) != FoldChar(prefix[i])) return false;
    }
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Carriage returns are stripped with the spaces, so a CR left at the end of a line never counts as
// data.
std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (IsSpace(text[end - 1]) || text[end - 1] == '\r')) --end;
    return text.substr(0, end);
}

size_t SkipSpaces(const std::string& text, size_t at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at;
}

// Only bytes below 0x20 and DEL count; UTF-8 bytes of 0x80 and above do not, so non-ASCII text is
// still written between quotes.
bool HasControl(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// A key as compared: ASCII case folded, without the root name that an
// exported file puts in front and without separators at either end.
std::string FoldKey(const std::string& key) {
    std::string k = Fold(key);
    static const char* const kRoots[] = {"hkey_current_user\\", "hkey_local_machine\\", "hkcu\\",
                                         "hklm\\"};
    // Only one root is removed, and only when a backslash follows it:
    // "HKEY_CURRENT_USER\Software\X\" folds to "software\x", while "hkcu" alone is kept as a key
    // name.
    for (const char* root : kRoots) {
        if (k.rfind(root, 0) == 0) {
            k.erase(0, std::strlen(root));
            break;
        }
    }
    // Separators are trimmed after the root is gone, so "\\a\" gives "a"; a key made only of
    // backslashes folds to "", which the callers treat as unusable.
    size_t begin = 0;
    while (begin < k.size() && k[begin] == '\\') ++begin;
    size_t end = k.size();
    while (end > begin && k[end - 1] == '\\') --end;
    return k.substr(begin, end - begin);
}

// Reads a quoted text starting at text[at] == '"', undoing the \\ and \"
// escapes. Returns the position after the closing quote, or npos.
size_t ParseQuoted(const std::string& text, size_t at, std::string& out) {
    // A backslash before any character other than "\" or a quote is kept as it is, so C:\dir reads
    // unchanged; on a missing closing quote `out` holds the partial text and npos comes back.
    out.clear();
    for (size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return i + 1;
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out.push_back(text[++i]);
        } else {
            out.push_back(c);
        }
    }
    return std::string::npos;
}

// The inverse of ParseQuoted: only backslash and quote get escaped, so ParseQuoted of Quote(t)
// gives back t.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = FoldChar(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of a "hex(n):" value spread over continuation lines; false
// when anything but hexadecimal pairs, commas and line breaks is found.
bool ParseHexBytes(const std::vector<std::string>& lines, size_t firstAt,
                   std::vector<unsigned char>& bytes) {
    // Each pair must be two adjacent hex digits: "0a,00,00,00" gives bytes 0a 00 00 00, while
    // "a,bc" fails because "," is not a digit.
    bytes.clear();
    for (size_t l = 0; l < lines.size(); ++l) {
        std::string line = TrimRight(lines[l]);
        size_t i = (l == 0) ? firstAt : 0;
        bool continued = !line.empty() && line.back() == '\\';
        if (continued) line.pop_back();
        while (i < line.size()) {
            i = SkipSpaces(line, i);
            if (i >= line.size()) break;
            if (line[i] == ',') {
                ++i;
                continue;
            }
            if (i + 1 >= line.size()) return false;
            int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
            i += 2;
        }
        // Every line but the last must end in a backslash, the same rule Parse used to gather the
        // continuation lines.
        if (!continued && l + 1 < lines.size()) return false;
    }
    return true;
}

// Understands the data of a named entry. `lines` holds the entry's lines, the
// data starting at dataAt of the first.
Registry::Value ParseData(const std::vector<std::string>& lines, size_t dataAt) {
    // Starting as Other means every early return below leaves a value that is kept in the file but
    // not understood.
    Registry::Value v;
    v.type = Registry::Type::Other;
    const std::string& first = lines.front();
    // A quoted string is understood only on one line with nothing but spaces after the closing
    // quote; "\"a\" x" stays Other.
    if (dataAt < first.size() && first[dataAt] == '"') {
        std::string text;
        size_t after = ParseQuoted(first, dataAt, text);
        if (after != std::string::npos && lines.size() == 1 &&
            SkipSpaces(TrimRight(first), after) == TrimRight(first).size()) {
            v.type = Registry::Type::String;
            v.text = std::move(text);
        }
        return v;
    }
    // One to eight hex digits right after "dword:": "dword:0000000a" gives 10; nine digits, a
    // space or any other character leaves Other.
    if (StartsWithNoCase(first, dataAt, "dword:")) {
        std::string digits = TrimRight(first.substr(dataAt + 6));
        if (lines.size() == 1 && !digits.empty() && digits.size() <= 8) {
            uint32_t n = 0;
            for (char c : digits) {
                int d = HexDigit(c);
                if (d < 0) return v;
                n = n * 16 + static_cast<uint32_t>(d);
            }
            v.type = Registry::Type::Dword;
            v.number = n;
        }
        return v;
    }
    bool isString = StartsWithNoCase(first, dataAt, "hex(1):");
    bool isDword = StartsWithNoCase(first, dataAt, "hex(4):");
    if (isString || isDword) {
        std::vector<unsigned char> bytes;
        if (!ParseHexBytes(lines, dataAt + 7, bytes)) return v;
        if (isDword) {
            if (bytes.size() == 4) {
                v.type = Registry::Type::Dword;
                // The four bytes are little-endian: 0a,00,00,00 gives 10; any other count leaves
                // Other.
                v.number = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                           (static_cast<uint32_t>(bytes[3]) << 24);
            }
            return v;
        }
        // The bytes are UTF-16 units, low byte first; trailing zero units are dropped, so
        // 61,00,00,00 reads as "a".
        if (bytes.size() % 2 != 0) return v;
        std::u16string units;
        for (size_t i = 0; i < bytes.size(); i += 2) {
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
        while (!units.empty() && units.back() == 0) units.pop_back();
        v.type = Registry::Type::String;
        v.text = Utf8::FromUtf16(units);
    }
    return v;
}

// A string value whose text cannot stand between quotes on one line (line
// breaks would start new keys and values) is written as its UTF-16 bytes.
std::string StringData(const std::string& text) {
    // Control characters force the hex(1) form, with a zero unit added at the end: "a\n" becomes
    // hex(1):61,00,0a,00,00,00, which ParseData reads back as "a\n".
    if (!HasControl(text)) return Quote(text);
    static const char kHex[] = "0123456789abcdef";
    std::string out = "hex(1):";
    std::u16string units = Utf8::ToUtf16(text);
    units.push_back(0);
    bool first = true;
    for (char16_t u : units) {
        for (unsigned char b :
             {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)}) {
            if (!first) out.push_back(',');
            first = false;
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

// An empty name is written as "@"; a Dword gets eight lowercase hex digits (10 becomes
// dword:0000000a) and any other type is written from its text.
std::string ValueLine(const std::string& name, const Registry::Value& value) {
    std::string line = name.empty() ? std::string("@") : Quote(name);
    line.push_back('=');
    if (value.type == Registry::Type::Dword) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", value.number);
        line += digits;
    } else {
        line += StringData(value.text);
    }
    return line;
}

bool IsBlankLine(const std::string& line) {
    return TrimRight(line).empty();
}

}  // namespace

// Parse resets the document and the changed flag; it does not touch loaded_ or loadFailed_, which
// belong to Load.
void Registry::Parse(const std::string& input) {
    sections_.clear();
    bom_ = false;
    changed_ = false;
    std::string text;
    // FF FE starts a UTF-16 export: the text is converted and bom_ stays false, so Save writes
    // plain UTF-8; an EF BB BF mark is dropped here and remembered so that Text puts it back.
    if (input.size() >= 2 && (static_cast<unsigned char>(input[0]) == 0xFF &&
                              static_cast<unsigned char>(input[1]) == 0xFE)) {
        // A UTF-16 export: worked on as UTF-8 and saved as UTF-8.
        std::u16string units;
        // Units are taken two bytes at a time after the mark; an odd final byte is dropped.
        for (size_t i = 2; i + 1 < input.size(); i += 2) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(input[i]) |
                                                  (static_cast<unsigned char>(input[i + 1]) << 8)));
        }
        text = Utf8::FromUtf16(units);
    } else if (input.rfind("\xEF\xBB\xBF", 0) == 0) {
        bom_ = true;
        text = input.substr(3);
    } else {
        text = input;
    }

    // This first section has isKey false, so Text writes its lines, such as the export's heading
    // line, with no key line before them.
    sections_.emplace_back();  // the lines before the first key
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = (nl == std::string::npos) ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // The continuation check comes before the key-line check, so a continued hex line that
        // happens to start with "[" stays data.
        Section& current = sections_.back();
        if (!current.entries.empty()) {
            Entry& last = current.entries.back();
            std::string lastLine = TrimRight(last.lines.back());
            // Only hexadecimal data runs on over lines ending in a backslash.
            if (last.named && StartsWithNoCase(last.lines.front(), last.dataAt, "hex") &&
                !lastLine.empty() && lastLine.back() == '\\') {
                last.lines.push_back(line);
                continue;
            }
        }

        size_t lead = SkipSpaces(line, 0);
        std::string trimmed = TrimRight(line);
        // A key line starts with "[" and ends with "]" once spaces are skipped; "[-Key]" deletion
        // lines and "[]" get no folded key, so lookups skip them while Text still writes them.
        if (lead < trimmed.size() && trimmed[lead] == '[' && trimmed.back() == ']') {
            Section section;
            section.isKey = true;
            section.header = line;
            std::string key = trimmed.substr(lead + 1, trimmed.size() - lead - 2);
            if (!key.empty() && key[0] != '-') section.keyFolded = FoldKey(key);
            sections_.push_back(std::move(section));
            continue;
        }

        // Every other line becomes an entry; only @= and "name"= (spaces allowed before and after
        // "=") become named. Comments, blank lines and anything malformed stay unnamed lines with
        // type Missing.
        Entry entry;
        entry.lines.push_back(line);
        entry.value.type = Type::Other;
        size_t dataAt = std::string::npos;
        if (lead < line.size() && line[lead] == '@') {
            entry.named = true;
            dataAt = lead + 1;
        } else if (lead < line.size() && line[lead] == '"') {
            size_t after = ParseQuoted(line, lead, entry.name);
            if (after != std::string::npos) {
                entry.named = true;
                dataAt = after;
            }
        }
        if (entry.named) {
            dataAt = SkipSpaces(line, dataAt);
            if (dataAt < line.size() && line[dataAt] == '=') {
                dataAt = SkipSpaces(line, dataAt + 1);
            } else {
                entry.named = false;
                entry.name.clear();
            }
        }
        if (!entry.named) entry.value.type = Type::Missing;  // kept as it stands
        entry.dataAt = entry.named ? dataAt : 0;
        sections_.back().entries.push_back(std::move(entry));
    }
    // Values are understood once their continuation lines are all known.
    for (Section& section : sections_) {
        // Data is parsed only after the loop because continuation lines join an entry after it was
        // created.
        for (Entry& entry : section.entries) {
            if (entry.named) entry.value = ParseData(entry.lines, entry.dataAt);
        }
    }
}

// Each kept line is written with CR LF; lines were split without their CR, so a file with LF
// endings comes back with CR LF.
std::string Registry::Text() const {
    std::string out;
    if (bom_) out = "\xEF\xBB\xBF";
    for (const Section& section : sections_) {
        if (section.isKey) {
            out += section.header;
            out += "\r\n";
        }
        for (const Entry& entry : section.entries) {
            for (const std::string& line : entry.lines) {
                out += line;
                out += "\r\n";
            }
        }
    }
    return out;
}

Registry::Entry* Registry::FindEntry(const std::string& key, const std::string& name) {
    // The non-const overload shares the search of the const one.
    return const_cast<Entry*>(static_cast<const Registry*>(this)->FindEntry(key, name));
}

// The match taken is the last one in file order, across every section with the same folded key.
const Registry::Entry* Registry::FindEntry(const std::string& key, const std::string& name) const {
    std::string k = FoldKey(key);
    std::string n = Fold(name);
    // A key or value given twice in a hand-edited file: the last one counts,
    // as it would when the file is imported.
    const Entry* found = nullptr;
    for (const Section& section : sections_) {
        if (!section.isKey || section.keyFolded.empty() || section.keyFolded != k) continue;
        for (const Entry& entry : section.entries) {
            if (entry.named && Fold(entry.name) == n) found = &entry;
        }
    }
    return found;
}

Registry::Value Registry::Get(const std::string& key, const std::string& name) const {
    const Entry* entry = FindEntry(key, name);
    return entry ? entry->value : Value{};
}

// A key line with no values still counts; unusable keys such as "[-Key]" never do.
bool Registry::KeyExists(const std::string& key) const {
    std::string k = FoldKey(key);
    for (const Section& section : sections_) {
        if (section.isKey && !section.keyFolded.empty() && section.keyFolded == k) return true;
    }
    return false;
}

bool Registry::SetValue(const std::string& key, const std::string& name, const Value& value) {
    std::string k = FoldKey(key);
    // The check runs on the folded key, so "HKCU\" alone folds to "" and is refused.
    if (k.empty() || k[0] == '-' || HasControl(key) || HasControl(name)) return false;
    if (Entry* entry = FindEntry(key, name)) {
        // The name keeps the spelling it already has in the file.
        std::string line = ValueLine(entry->name, value);
        // An identical line leaves changed_ false, so Update does not save; "dword:0000000A"
        // written in uppercase differs from the new line and is rewritten.
        if (entry->lines.size() == 1 && entry->lines[0] == line) return true;
        // All of the entry's lines, including hex continuation lines, are replaced by the single
        // new line.
        entry->lines.assign(1, line);
        entry->value = value;
        changed_ = true;
        return true;
    }
    Entry entry;
    entry.named = true;
    entry.name = name;
    entry.value = value;
    entry.lines.push_back(ValueLine(name, value));
    Section* target = nullptr;
    // The last section with the key is chosen, the same one FindEntry treats as the one that
    // counts.
    for (Section& section : sections_) {
        if (section.isKey && section.keyFolded == k) target = &section;
    }
    if (target == nullptr) {
        // A new key goes at the end, set off by a blank line.
        if (sections_.empty()) sections_.emplace_back();
        Section& last = sections_.back();
        // An empty last section counts as blank only when it is the lone section before any key,
        // so an empty document gets no blank line at its top.
        bool endsBlank = last.entries.empty() ? !last.isKey && sections_.size() == 1
                                              : IsBlankLine(last.entries.back().lines.back());
        if (!endsBlank) {
            Entry blank;
            blank.lines.push_back("");
            last.entries.push_back(blank);
        }
        Section section;
        section.isKey = true;
        // The key line uses the caller's spelling, including any root name; comparisons go through
        // keyFolded.
        section.header = "[" + key + "]";
        section.keyFolded = k;
        Entry blank;
        blank.lines.push_back("");
        section.entries.push_back(std::move(entry));
        section.entries.push_back(std::move(blank));
        sections_.push_back(std::move(section));
    } else {
        // Before the blank lines that close the key, so keys stay set apart.
        auto at = target->entries.end();
        // Walks back over unnamed one-line blank entries: for entries A, B, "", "" the new value
        // goes in at index 2.
        while (at != target->entries.begin()) {
            auto before = at - 1;
            if (before->named || before->lines.size() != 1 || !IsBlankLine(before->lines[0])) break;
            at = before;
        }
        target->entries.insert(at, std::move(entry));
    }
    changed_ = true;
    return true;
}

bool Registry::SetString(const std::string& key, const std::string& name, const std::string& text) {
    Value v;
    v.type = Type::String;
    v.text = text;
    return SetValue(key, name, v);
}

bool Registry::SetDword(const std::string& key, const std::string& name, uint32_t number) {
    Value v;
    v.type = Type::Dword;
    v.number = number;
    return SetValue(key, name, v);
}

// Every matching entry in every section of the key is removed, duplicates included; false when
// none was found, so Update reports false and writes nothing.
bool Registry::DeleteValue(const std::string& key, const std::string& name) {
    std::string k = FoldKey(key);
    std::string n = Fold(name);
    bool removed = false;
    for (Section& section : sections_) {
        if (!section.isKey || section.keyFolded.empty() || section.keyFolded != k) continue;
        for (auto it = section.entries.begin(); it != section.entries.end();) {
            if (it->named && Fold(it->name) == n) {
                it = section.entries.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
    if (removed) changed_ = true;
    return removed;
}

// The read-change-write cycle is the same for a hive file and for the
// system's own registry: Lock, Load and Save know which one a path names.
bool Registry::Update(const std::string& path, const std::function<bool(Registry&)>& change) {
    // `change` runs only after a successful Load, Save only when something changed, and the lock
    // is released on every path once it was taken.
    Registry document(path);
    if (!document.Lock()) return false;
    bool ok = document.Load() && change(document);
    if (ok && document.Changed()) ok = document.Save();
    document.Unlock();
    return ok;
}

bool Registry::Update(Hive hive, const std::function<bool(Registry&)>& change) {
    return Update(HivePath(hive), change);
}

bool Registry::WriteString(Hive hive, const std::string& key, const std::string& name,
                           const std::string& text) {
    // False when SetString refuses the key or name; a value already set to the same text returns
    // true with no write.
    return Update(hive, [&](Registry& r) { return r.SetString(key, name, text); });
}

bool Registry::WriteDword(Hive hive, const std::string& key, const std::string& name,
                          uint32_t number) {
    return Update(hive, [&](Registry& r) { return r.SetDword(key, name, number); });
}

bool Registry::Delete(Hive hive, const std::string& key, const std::string& name) {
    return Update(hive, [&](Registry& r) { return r.DeleteValue(key, name); });
}
