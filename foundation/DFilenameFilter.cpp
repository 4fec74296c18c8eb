/*
 * Implements the wildcard matching and the include/exclude decision. The Set*Filters calls
 * normalise a filter text into scratch_ and split it into a list. Accept normalises the path the
 * same way, takes the text after the last backslash as the name, then asks MatchesAny of the
 * include list and then of the exclude list. Patterns are normalised when they are set, so
 * changing the lower-case flag later affects only paths, not stored patterns.
 */
#include "foundation/DFilenameFilter.h"

#include <cstring>
#include <vector>

namespace {

// A '?' in the pattern matches any character, and either separator matches the other.
bool SameChar(char p, char n) {
    return p == n || p == '?' || (p == '\\' && n == '/') || (p == '/' && n == '\\');
}

// Matching tries the rest of the pattern after a "*" at every later position
// of the name; with several stars that recursion is exponential. A failed
// (pattern, name) position pair always fails again, so it is remembered.
class WildcardMatcher {
  public:
    WildcardMatcher(const char* name, const char* pattern)
        : name_(name),
          pattern_(pattern),
          nameLength_(std::strlen(name)),
          patternLength_(std::strlen(pattern)) {}

    bool Run(size_t pi, size_t ni) {
        const char* p = pattern_ + pi;
        const char* n = name_ + ni;
        // IsBlank also counts whitespace-only text as blank, so a pattern of spaces matches only a
        // blank name.
        if (IsBlank(p) != IsBlank(n)) return false;
        while (*p && *n) {
            if (SameChar(*p, *n)) {
                ++p;
                ++n;
                continue;
            }
            if (*p != '*') return false;
            // A star that ends the pattern matches whatever is left of the name.
            if (p[1] == 0) return true;
            size_t rest = static_cast<size_t>(p + 1 - pattern_);
            // Example: "*.txt" against "a.txt" tries the rest ".txt" at "a.txt", which fails at
            // 'a', and then at ".txt", which matches.
            for (const char* from = n; *from; ++from) {
                if (RunRemembered(rest, static_cast<size_t>(from - name_))) return true;
            }
            return false;
        }
        if (*n) return false;
        return *p == 0 || std::strcmp(p, "*") == 0;
    }

  private:
    bool RunRemembered(size_t pi, size_t ni) {
        // The table is built on first use, with one byte per pair of pattern and name positions,
        // both ends included. Only failures are stored, because any success ends the whole match
        // at once.
        if (failed_.empty()) failed_.assign((patternLength_ + 1) * (nameLength_ + 1), 0);
        uint8_t& known = failed_[pi * (nameLength_ + 1) + ni];
        if (known) return false;
        if (Run(pi, ni)) return true;
        known = 1;
        return false;
    }

    const char* name_;
    const char* pattern_;
    size_t nameLength_;
    size_t patternLength_;
    std::vector<uint8_t> failed_;
};

bool MatchesAny(const DStringList& patterns, const char* path, const char* name) {
    for (int32_t i = 0; i < patterns.Count(); ++i) {
        const char* pattern = patterns.Get(i);
        // After normalising, every separator is a backslash, so one strchr decides whether the
        // pattern sees the whole path.
        const char* subject = std::strchr(pattern, '\\') ? path : name;
        if (DFilenameFilter::Match(subject, pattern)) return true;
    }
    return false;
}

}  // namespace

DFilenameFilter::DFilenameFilter() = default;

bool DFilenameFilter::Match(const char* name, const char* pattern) {
    if (name == nullptr) name = "";
    if (pattern == nullptr) pattern = "";
    return WildcardMatcher(name, pattern).Run(0, 0);
}

void DFilenameFilter::Normalise(const char* text) {
    scratch_.Assign(text);
    char* b = scratch_.Buffer();
    for (int32_t i = 0; i < scratch_.Length(); ++i) {
        if (b[i] == '/') b[i] = '\\';
    }
    if (lowerCase_) scratch_.ToLower();
}

void DFilenameFilter::SetIncludeFilters(const char* text) {
    Normalise(text);
    include_.SplitQuoted(scratch_.c_str(), kFilterDelimiters, '"');
}

void DFilenameFilter::SetExcludeFilters(const char* text) {
    Normalise(text);
    exclude_.SplitQuoted(scratch_.c_str(), kFilterDelimiters, '"');
}

void DFilenameFilter::Clear() {
    include_.Clear();
    exclude_.Clear();
}

int32_t DFilenameFilter::Accept(const char* path) {
    // With no filters at all, the path is accepted without being normalised.
    if (include_.Count() == 0 && exclude_.Count() == 0) return 1;
    Normalise(path);
    const char* whole = scratch_.c_str();
    const char* slash = std::strrchr(whole, '\\');
    const char* name = slash ? slash + 1 : whole;
    if (include_.Count() > 0 && !MatchesAny(include_, whole, name)) return 0;
    if (MatchesAny(exclude_, whole, name)) return 0;
    return 1;
}
