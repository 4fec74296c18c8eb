// DFilenameFilter: decides from include and exclude wildcard lists whether a
// file is indexed. Patterns and names are compared after normalising: "/"
// and "\" both become "\" and, while the lower-case flag is set (the
// default), both are lower-cased (ASCII), so matching ignores case and
// separator style. A pattern holding a separator is matched against the whole
// path, any other against the name after the last separator. Accept uses an
// internal scratch string, so one filter serves one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/DString.h"
#include "foundation/DStringList.h"

class DFilenameFilter {
  public:
    DFilenameFilter();

    // Normalise text and add its tokens (SplitQuoted with kFilterDelimiters
    // and the double quote) to the include or exclude list. Lists grow; use
    // Clear to start again.
    void SetIncludeFilters(const char* text);
    void SetExcludeFilters(const char* text);
    void Clear();
    // 1 when path passes: both lists empty, or (include list empty or one
    // include pattern matches) and no exclude pattern matches. Otherwise 0.
    int32_t Accept(const char* path);

    const DStringList& IncludeFilters() const { return include_; }
    const DStringList& ExcludeFilters() const { return exclude_; }
    void SetLowerCase(bool on) { lowerCase_ = on ? 1 : 0; }

    // Wildcard match of an already normalised name against a pattern: "?" is
    // any one character, "*" any run; "\" and "/" match each other. A blank
    // name never matches a non-blank pattern, nor the other way round.
    static bool Match(const char* name, const char* pattern);

  private:
    void Normalise(const char* text);  // into scratch_

    DStringList include_;
    DStringList exclude_;
    DString scratch_{static_cast<int32_t>(1024)};
    int32_t lowerCase_ = 1;
};
