// SnippetText: turns a snippet that Xapian's MSet::snippet made (HTML-escaped
// text with markers) into plain text carrying the caller's own markers.
// Stateless; any thread may call it.
//
// LibrarySearch asks Xapian for the markers kStart, kEnd and kOmit. Xapian
// escapes every "<" of the document text, so a "<" in its output always
// begins one of these markers, whatever the caller's markers or the document
// hold.
#pragma once

#include <string>

class SnippetText {
  public:
    static constexpr const char* kStart = "<b>";
    static constexpr const char* kEnd = "</b>";
    static constexpr const char* kOmit = "<o>";

    // Replaces the markers by start, end and omission, and the character
    // references (&amp; &lt; &gt; &quot; &apos; &#N; &#xN;) by their text.
    static std::string ToPlain(const std::string& escaped, const std::string& start,
                               const std::string& end, const std::string& omission);
};
