/*
 * Streams markup through a byte-at-a-time state machine: Feed passes each byte to Step, which
 * moves among text, entity, tag, comment, CDATA, declaration, processing-instruction and raw-text
 * states and calls OnTagEnd or OnEntityEnd when a construct closes. OnTagEnd turns element
 * boundaries into Break calls and tracks title, skip and only-within nesting, while Emit applies
 * the same filters and folds white space into one pending separator. Text gathers in out_ and
 * reaches the sink after a Feed once it passes kFlushBytes, and at Finish, which must come last so
 * that a cut-off entity, a lone '<' and an unclosed title are still delivered.
 */
#include "extract/MarkupTextExtractor.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "foundation/CodePoint.h"

namespace {

// Feed checks this only after a whole piece, so one large piece can leave out_ bigger than this
// before it goes to the sink.
constexpr std::size_t kFlushBytes = 64 * 1024;
// Title bytes arriving after title_ is this full are discarded.
constexpr std::size_t kMaxTitleBytes = 2048;
// Bytes of a tag name past this length are dropped, so a longer name compares as its first 64
// lower-case bytes.
constexpr std::size_t kMaxNameBytes = 64;
// An attribute whose value is text is read from this much of its tag.
constexpr std::size_t kMaxAttributeBytes = 4096;

// One entity name and its code point; the lower_bound in LookUp needs each table in ascending byte
// order of name.
struct NamedEntity {
    std::string_view name;
    char32_t code;
};

// The HTML named entities met in practice: the XML five, Latin-1, and the
// common typographic and Greek ones. Sorted by name for binary search.
constexpr NamedEntity kHtmlEntities[] = {
    {"AElig", 198},  {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},
    {"Aring", 197},  {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},
    {"Delta", 916},  {"ETH", 208},     {"Eacute", 201},  {"Ecirc", 202},   {"Egrave", 200},
    {"Euml", 203},   {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},
    {"Iuml", 207},   {"Lambda", 923},  {"Ntilde", 209},  {"OElig", 338},   {"Oacute", 211},
    {"Ocirc", 212},  {"Ograve", 210},  {"Omega", 937},   {"Oslash", 216},  {"Otilde", 213},
    {"Ouml", 214},   {"Phi", 934},     {"Pi", 928},      {"Psi", 936},     {"Scaron", 352},
    {"Sigma", 931},  {"THORN", 222},   {"Theta", 920},   {"Uacute", 218},  {"Ucirc", 219},
    {"Ugrave", 217}, {"Uuml", 220},    {"Yacute", 221},  {"Yuml", 376},    {"aacute", 225},
    {"acirc", 226},  {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alpha", 945},
    {"amp", 38},     {"apos", 39},     {"aring", 229},   {"atilde", 227},  {"auml", 228},
    {"bdquo", 8222}, {"beta", 946},    {"brvbar", 166},  {"bull", 8226},   {"ccedil", 231},
    {"cedil", 184},  {"cent", 162},    {"chi", 967},     {"circ", 710},    {"copy", 169},
    {"curren", 164}, {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},
    {"divide", 247}, {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},  {"ensp", 8194},
    {"emsp", 8195},  {"epsilon", 949}, {"eta", 951},     {"eth", 240},     {"euml", 235},
    {"euro", 8364},  {"frac12", 189},  {"frac14", 188},  {"frac34", 190},  {"gamma", 947},
    {"ge", 8805},    {"gt", 62},       {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},
    {"iexcl", 161},  {"igrave", 236},  {"infin", 8734},  {"iota", 953},    {"iquest", 191},
    {"iuml", 239},   {"kappa", 954},   {"lambda", 955},  {"laquo", 171},   {"larr", 8592},
    {"ldquo", 8220}, {"le", 8804},     {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},
    {"macr", 175},   {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},
    {"mu", 956},     {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},     {"not", 172},
    {"ntilde", 241}, {"nu", 957},      {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},
    {"ograve", 242}, {"omega", 969},   {"ordf", 170},    {"ordm", 186},    {"oslash", 248},
    {"otilde", 245}, {"ouml", 246},    {"para", 182},    {"permil", 8240}, {"phi", 966},
    {"pi", 960},     {"plusmn", 177},  {"pound", 163},   {"prime", 8242},  {"psi", 968},
    {"quot", 34},    {"raquo", 187},   {"rarr", 8594},   {"rdquo", 8221},  {"reg", 174},
    {"rho", 961},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},  {"scaron", 353},
    {"sect", 167},   {"shy", 173},     {"sigma", 963},   {"sup1", 185},    {"sup2", 178},
    {"sup3", 179},   {"szlig", 223},   {"tau", 964},     {"theta", 952},   {"thinsp", 8201},
    {"thorn", 254},  {"tilde", 732},   {"times", 215},   {"trade", 8482},  {"uacute", 250},
    {"uarr", 8593},  {"ucirc", 251},   {"ugrave", 249},  {"uml", 168},     {"upsilon", 965},
    {"uuml", 252},   {"xi", 958},      {"yacute", 253},  {"yen", 165},     {"yuml", 255},
    {"zeta", 950},
};

// Outside HTML mode only these five names resolve; every other named reference stays as written.
constexpr NamedEntity kXmlEntities[] = {
    {"amp", 38}, {"apos", 39}, {"gt", 62}, {"lt", 60}, {"quot", 34}};

// Binary search by exact name; 0 means not found, which Resolve treats as no entity, so no entry
// may map to 0.
char32_t LookUp(std::string_view name, const NamedEntity* begin, const NamedEntity* end) {
    const NamedEntity* at = std::lower_bound(
        begin, end, name, [](const NamedEntity& e, std::string_view n) { return e.name < n; });
    return at != end && at->name == name ? at->code : 0;
}

// Only these five ASCII blanks count; the UTF-8 bytes of a no-break space are ordinary text here.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Bytes of 0x80 and above start a name, so a non-ASCII element name opens a tag instead of leaving
// a literal '<'.
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Trims both ends and turns each inner run of blanks into one space: "  A \n B " gives "A B".
std::string Collapse(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (IsSpace(c)) {
            // A blank before any kept byte leaves space false, which drops leading blanks;
            // trailing ones are never written.
            space = !out.empty();
        } else {
            if (space) out.push_back(' ');
            space = false;
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// Only HTML gets a title element by default; Xml fills no set, since OnTagEnd gives a space at
// every tag there.
MarkupTextExtractor::MarkupTextExtractor(Mode mode, TextSink& sink) : mode_(mode), sink_(sink) {
    switch (mode_) {
        case Mode::Html:
            titleElement_ = "title";
            // Void elements such as br, hr, img and input break lines whether or not they are
            // written with a closing slash.
            lineElements_ = {
                "address", "article", "aside",    "blockquote", "body",       "br",     "caption",
                "dd",      "div",     "dl",       "dt",         "figcaption", "figure", "footer",
                "form",    "h1",      "h2",       "h3",         "h4",         "h5",     "h6",
                "head",    "header",  "hr",       "html",       "li",         "main",   "nav",
                "ol",      "option",  "p",        "pre",        "section",    "table",  "tbody",
                "td",      "tfoot",   "th",       "thead",      "tr",         "ul",     "img",
                "input",   "select",  "textarea", "button",     "label",      "meta",   "link"};
            skipElements_ = {};
            break;
        case Mode::Xml:
            break;
        case Mode::Office:
            // Names keep their prefix and are matched lower case, as Step lowercases tag names.
            lineElements_ = {"w:p", "w:br", "w:cr", "a:p", "a:br", "text:p", "text:h",
                             "text:line-break", "si", "table:table-cell", "text:list-item", "w:tc",
                             // Comments of presentations and workbooks, the
                             // values of charts.
                             "p:text", "author", "comment", "text", "c:v"};
            spaceElements_ = {"w:tab", "text:s", "text:tab", "a:tab"};
            // Field codes, deleted text, and the literal parts of number
            // formats that ODF keeps beside the headers in its styles.
            skipElements_ = {"w:instrtext", "w:deltext", "number:text", "number:currency-symbol"};
            break;
    }
}

// Every byte is stepped before any flush, and parser state carries over between calls, so a piece
// may end inside a tag or entity.
void MarkupTextExtractor::Feed(std::string_view utf8) {
    for (char c : utf8) Step(c);
    if (out_.size() >= kFlushBytes) Flush();
}

// An entity or '<' open at the end was plain text and is written back as read; a title never
// closed still goes to the sink, even when empty.
void MarkupTextExtractor::Finish() {
    switch (state_) {
        case State::Entity:
            Emit('&');
            Emit(entity_);
            break;
        case State::TagOpen:
            Emit('<');
            break;
        // Any other unfinished construct, such as a tag or comment cut off by the end, is dropped.
        default:
            break;
    }
    state_ = State::Text;
    if (inTitle_) {
        inTitle_ = false;
        sink_.Title(Collapse(title_));
    }
    Flush();
}

void MarkupTextExtractor::Flush() {
    if (!out_.empty()) sink_.Text(out_);
    out_.clear();
}

// Title text is kept verbatim for Collapse. Body text is dropped while bodyText_ is off, inside a
// skipped element, or outside every onlyWithin_ element. Blanks are not written at once but
// remembered as one pending separator, a newline winning over a space, and written before the next
// visible byte only once some text exists.
void MarkupTextExtractor::Emit(char c) {
    if (inTitle_) {
        if (title_.size() < kMaxTitleBytes) title_.push_back(c);
        return;
    }
    if (!bodyText_ || skipDepth_ > 0 || (!onlyWithin_.empty() && withinDepth_ == 0)) return;
    if (IsSpace(c)) {
        if (pendingSpace_ == 0) pendingSpace_ = ' ';
        if (c == '\n') pendingSpace_ = '\n';
        return;
    }
    if (pendingSpace_ != 0) {
        if (started_) out_.push_back(pendingSpace_);
        pendingSpace_ = 0;
    }
    started_ = true;
    out_.push_back(c);
}

void MarkupTextExtractor::Emit(std::string_view text) {
    for (char c : text) Emit(c);
}

// Requests a separator without writing one: '\n' replaces a pending space, but ' ' never
// downgrades a pending '\n'. The same filters as Emit apply, so breaks inside dropped parts leave
// no trace.
void MarkupTextExtractor::Break(char kind) {
    if (inTitle_ || !bodyText_ || skipDepth_ > 0 || (!onlyWithin_.empty() && withinDepth_ == 0))
        return;
    if (kind == '\n' || pendingSpace_ == 0) pendingSpace_ = kind;
}

// Each state keeps just enough (entity_, tagName_, bang_, run_, rawMatched_) to resume at any
// byte.
void MarkupTextExtractor::Step(char c) {
    switch (state_) {
        case State::Text:
            if (c == '<') {
                state_ = State::TagOpen;
            } else if (c == '&') {
                state_ = State::Entity;
                entity_.clear();
            } else {
                Emit(c);
            }
            return;

        case State::Entity:
            // Names take letters, digits and '#' up to 32 bytes; any other byte, or a 33rd,
            // abandons the entity: '&' and the gathered name become text and the byte is handled
            // again, so "AT&T rocks" stays intact.
            if (c == ';') {
                state_ = State::Text;
                OnEntityEnd();
            } else if ((std::isalnum(static_cast<unsigned char>(c)) || c == '#') &&
                       entity_.size() < 32) {
                entity_.push_back(c);
            } else {
                state_ = State::Text;
                Emit('&');
                Emit(entity_);
                Step(c);
            }
            return;

        case State::TagOpen:
            // The byte after '<' picks the construct; the per-tag fields still hold the previous
            // tag's values until reset here.
            tagName_.clear();
            tagRest_.clear();
            nameDone_ = false;
            quote_ = 0;
            lastTagChar_ = 0;
            if (c == '/') {
                closing_ = true;
                state_ = State::Tag;
            } else if (IsNameStart(c)) {
                closing_ = false;
                state_ = State::Tag;
                tagName_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
                lastTagChar_ = c;
            } else if (c == '!') {
                state_ = State::Bang;
                bang_.clear();
            } else if (c == '?') {
                state_ = State::Instruction;
                run_ = 0;
            } else {
                // A lone "<" in text, as in "a < b".
                state_ = State::Text;
                Emit('<');
                // The byte is handled again as text, so in "<<" or "<&" the second byte keeps its
                // meaning.
                Step(c);
            }
            return;

        case State::Tag:
            // For a start tag of attributeElement_ the bytes after the name are kept in tagRest_,
            // quoted '>' included, up to kMaxAttributeBytes; the closing '>' is left out.
            if (nameDone_ && !closing_ && !attributeElement_.empty() &&
                tagName_ == attributeElement_ && (c != '>' || quote_ != 0) &&
                tagRest_.size() < kMaxAttributeBytes)
                tagRest_.push_back(c);
            // Inside a quoted value only the matching quote matters, so '>' or '/' there neither
            // ends the tag nor makes it self-closing.
            if (quote_ != 0) {
                if (c == quote_) quote_ = 0;
                return;
            }
            if (c == '>') {
                state_ = State::Text;
                OnTagEnd();
                return;
            }
            // A blank before any name byte is skipped, so "</ p>" closes p.
            if (!nameDone_) {
                if (IsSpace(c) || c == '/') {
                    nameDone_ = !tagName_.empty();
                } else if (tagName_.size() < kMaxNameBytes) {
                    tagName_.push_back(
                        static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
                }
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            }
            // lastTagChar_ ends as the last non-blank byte outside quotes: "<br />" is
            // self-closing, '<a href="x/">' is not.
            if (!IsSpace(c)) lastTagChar_ = c;
            return;

        // After "<!" bytes gather while they are still a prefix of "--" or "[CDATA["; once they
        // are neither, the rest is a declaration skipped to the next '>', and "<!>" ends at once.
        case State::Bang:
            bang_.push_back(c);
            if (bang_ == "--") {
                state_ = State::Comment;
                run_ = 0;
            } else if (bang_ == "[CDATA[") {
                state_ = State::CData;
                run_ = 0;
            } else if (std::string_view("--").substr(0, bang_.size()) != bang_ &&
                       std::string_view("[CDATA[").substr(0, bang_.size()) != bang_) {
                state_ = c == '>' ? State::Text : State::Declaration;
            }
            return;

        // Ends at '>' after two or more dashes in a row, so "<!-- a -- b --->" ends only at the
        // final '>'.
        case State::Comment:
            if (c == '-') {
                ++run_;
            } else {
                if (c == '>' && run_ >= 2) state_ = State::Text;
                run_ = 0;
            }
            return;

        // Brackets are counted, not written, until the next byte shows whether they close the
        // section: in "a]]]>" the last two close it and one ']' is text; a run followed by
        // anything else is written in full.
        case State::CData:
            if (c == ']') {
                ++run_;
                return;
            }
            if (c == '>' && run_ >= 2) {
                for (int i = 2; i < run_; ++i) Emit(']');
                state_ = State::Text;
            } else {
                for (int i = 0; i < run_; ++i) Emit(']');
                Emit(c);
            }
            run_ = 0;
            return;

        // Skips to the first '>', quoted or not.
        case State::Declaration:
            if (c == '>') state_ = State::Text;
            return;

        // Ends at "?>"; run_ only records whether the previous byte was '?'.
        case State::Instruction:
            if (c == '>' && run_ > 0) {
                state_ = State::Text;
            } else {
                run_ = c == '?' ? 1 : 0;
            }
            return;

        // Bytes are matched case-insensitively against rawEnd_; a mismatching '<' restarts the
        // match at 1. On a full match parsing resumes in Tag state as if that closing name had
        // just been read, so attributes and '>' are handled as usual.
        case State::RawText: {
            char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == rawEnd_[rawMatched_]) {
                if (++rawMatched_ == rawEnd_.size()) {
                    state_ = State::Tag;
                    closing_ = true;
                    tagName_ = rawEnd_.substr(2);
                    nameDone_ = true;
                    quote_ = 0;
                    lastTagChar_ = 0;
                }
            } else {
                rawMatched_ = lower == '<' ? 1 : 0;
            }
            return;
        }
    }
}

// Checks run in a fixed order: attribute text, title, skipped elements, onlyWithin_ elements, then
// the mode's break rules; each of the middle three returns early, so a title tag never also breaks
// a line.
void MarkupTextExtractor::OnTagEnd() {
    bool selfClosing = !closing_ && lastTagChar_ == '/';
    const std::string& name = tagName_;
    if (!closing_ && !attributeElement_.empty() && name == attributeElement_) EmitAttributeText();
    // Titles do not nest: an open tag while inside and a close tag while outside are ignored, and
    // an empty collapsed title is not sent.
    if (!titleElement_.empty() && name == titleElement_) {
        if (closing_ && inTitle_) {
            inTitle_ = false;
            std::string title = Collapse(title_);
            if (!title.empty()) sink_.Title(title);
        } else if (!closing_ && !selfClosing && !inTitle_) {
            inTitle_ = true;
            title_.clear();
        }
        return;
    }
    // Self-closing forms are ignored, and a stray close tag cannot push the depth below 0.
    if (skipElements_.count(name) != 0 && !selfClosing) {
        if (closing_) {
            if (skipDepth_ > 0) --skipDepth_;
        } else {
            ++skipDepth_;
        }
        return;
    }
    // Break runs after the depth rises on open and before it falls on close, so both newlines pass
    // the outside-filter and each element stands apart.
    if (!onlyWithin_.empty() && name == onlyWithin_ && !selfClosing) {
        if (closing_) {
            Break('\n');
            if (withinDepth_ > 0) --withinDepth_;
        } else {
            ++withinDepth_;
            Break('\n');
        }
        return;
    }
    if (mode_ == Mode::Html) {
        // Raw text begins at the start tag, so a script or style body never reaches Emit.
        if (!closing_ && !selfClosing && (name == "script" || name == "style")) {
            state_ = State::RawText;
            rawEnd_ = "</" + name;
            rawMatched_ = 0;
        }
        if (lineElements_.count(name) != 0) Break('\n');
        return;
    }
    // Every tag gives a space: "<a>x</a><b>y</b>" reads "x y".
    if (mode_ == Mode::Xml) {
        Break(' ');
        return;
    }
    // Tags in neither set, such as text runs, give no break, so a word split across runs stays one
    // word.
    if (lineElements_.count(name) != 0) {
        Break('\n');
    } else if (spaceElements_.count(name) != 0) {
        Break(' ');
    }
}

// An unknown name is written back with '&' and ';', so "&foo;" stays visible.
void MarkupTextExtractor::OnEntityEnd() {
    std::optional<std::string> text = Resolve(entity_);
    if (!text) {
        Emit('&');
        Emit(entity_);
        Emit(';');
        return;
    }
    Emit(*text);
}

// Numeric references go through strtoul in base 10, or 16 after x or X, and all the rest must be
// digits; 0, surrogates and values past U+10FFFF become U+FFFD. "#x41" gives 'A', "#xD800" gives
// U+FFFD, "#12a" and "#" give none.
std::optional<std::string> MarkupTextExtractor::Resolve(const std::string& name) const {
    char32_t code = 0;
    if (!name.empty() && name[0] == '#') {
        const char* digits = name.c_str() + 1;
        int base = 10;
        if (*digits == 'x' || *digits == 'X') {
            base = 16;
            ++digits;
        }
        char* end = nullptr;
        unsigned long value = std::strtoul(digits, &end, base);
        if (end != digits && *end == '\0') {
            bool valid = value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            code = valid ? static_cast<char32_t>(value) : U'\uFFFD';
        }
    } else if (mode_ == Mode::Html) {
        code = LookUp(name, std::begin(kHtmlEntities), std::end(kHtmlEntities));
    } else {
        code = LookUp(name, std::begin(kXmlEntities), std::end(kXmlEntities));
    }
    // A numeric 0 already became U+FFFD, so 0 here only means not found.
    if (code == 0) return std::nullopt;
    // A no-break space separates words like any other.
    if (code == 0xA0 || code == 0x2002 || code == 0x2003 || code == 0x2009) code = ' ';
    if (code == 0xAD) return std::string();  // a soft hyphen is invisible inside a word
    std::string bytes;
    CodePoint::AppendUtf8(bytes, static_cast<uint32_t>(code));
    return bytes;
}

// Scans name="value" pairs: a name without '=' is passed over, and an unquoted value or missing
// closing quote ends the scan. Only the first attribute named attribute_ is emitted, on its own
// line, with '&' up to a ';' within 33 bytes tried through Resolve: "A &amp; B" gives "A & B", an
// unknown "&x;" stays.
void MarkupTextExtractor::EmitAttributeText() {
    // tagRest_ holds the attributes as written: name="value" pairs.
    std::string_view rest(tagRest_);
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && (IsSpace(rest[at]) || rest[at] == '/')) ++at;
        std::size_t nameStart = at;
        while (at < rest.size() && rest[at] != '=' && !IsSpace(rest[at])) ++at;
        std::string name(rest.substr(nameStart, at - nameStart));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (at < rest.size() && IsSpace(rest[at])) ++at;
        if (at >= rest.size() || rest[at] != '=') continue;
        ++at;
        while (at < rest.size() && IsSpace(rest[at])) ++at;
        if (at >= rest.size() || (rest[at] != '"' && rest[at] != '\'')) return;
        char quote = rest[at++];
        std::size_t close = rest.find(quote, at);
        if (close == std::string_view::npos) return;
        if (name == attribute_) {
            std::string_view value = rest.substr(at, close - at);
            Break('\n');
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::size_t semi = value[i] == '&' ? value.find(';', i) : std::string_view::npos;
                std::optional<std::string> text;
                if (semi != std::string_view::npos && semi - i <= 33)
                    text = Resolve(std::string(value.substr(i + 1, semi - i - 1)));
                if (text) {
                    Emit(*text);
                    i = semi;
                } else {
                    Emit(value[i]);
                }
            }
            Break('\n');
            return;
        }
        // Moves past the closing quote to the next pair.
        at = close + 1;
    }
}
