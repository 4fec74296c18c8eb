// MarkupTextExtractor: pulls the readable text out of HTML or XML as it
// streams past, a piece at a time, and hands it to a TextSink. Tags, comments,
// processing instructions and declarations are dropped; CDATA is kept as
// text; entities are decoded (the HTML set in HTML mode, the five XML ones
// and character references everywhere); the contents of HTML script and
// style elements are dropped; the title element's text goes to the sink as
// the title, not as body text. Element boundaries that separate words in the
// rendered document (HTML blocks, paragraphs of office documents, every XML
// element) become white space, runs of which are collapsed. Works on any
// division of the input into pieces, so memory stays bounded. One owner, one
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "extract/TextSink.h"

class MarkupTextExtractor {
  public:
    enum class Mode {
        Html,    // HTML pages: block elements break words, inline ones do not
        Xml,     // data XML: every element boundary breaks words
        Office,  // the XML parts of office documents: only paragraph and tab
                 // elements break words (a word may span several runs)
    };

    MarkupTextExtractor(Mode mode, TextSink& sink);

    // The element whose text is the title: "title" in HTML mode, none
    // otherwise ("dc:title" for office metadata). Names are lower case.
    void SetTitleElement(std::string name) { titleElement_ = std::move(name); }
    // When off, only the title is delivered (office metadata parts).
    void SetBodyText(bool on) { bodyText_ = on; }
    // When set (a lower-case element name), only the text inside elements of
    // that name is body text, each one set apart from the next: a sheet part
    // gives its inline strings, not the numbers and formulas around them.
    void SetOnlyWithin(std::string name) { onlyWithin_ = std::move(name); }

    // The value of attribute (lower case, with its prefix) of every start tag
    // of element is text too, a line of its own: the sheet names of a
    // spreadsheet are attributes of its tables.
    void SetAttributeText(std::string element, std::string attribute) {
        attributeElement_ = std::move(element);
        attribute_ = std::move(attribute);
    }

    // The next piece of the document, well-formed UTF-8.
    void Feed(std::string_view utf8);
    // The end of the document: delivers what is still held.
    void Finish();

  private:
    enum class State {
        Text,
        Entity,
        TagOpen,
        Tag,
        Bang,
        Comment,
        CData,
        Declaration,
        Instruction,
        RawText
    };

    void Step(char c);
    void OnTagEnd();
    void OnEntityEnd();
    // The text an entity or character reference (name without & and ;)
    // stands for; none when it is not one.
    std::optional<std::string> Resolve(const std::string& name) const;
    void EmitAttributeText();
    void Emit(char c);
    void Emit(std::string_view text);
    void Break(char kind);
    void Flush();

    Mode mode_;
    TextSink& sink_;
    std::string titleElement_;
    bool bodyText_ = true;
    std::string onlyWithin_;
    int withinDepth_ = 0;
    std::string attributeElement_;
    std::string attribute_;
    std::string tagRest_;  // what follows the name in a tag of attributeElement_

    std::unordered_set<std::string> lineElements_;
    std::unordered_set<std::string> spaceElements_;
    std::unordered_set<std::string> skipElements_;

    State state_ = State::Text;
    std::string tagName_;
    bool closing_ = false;
    bool nameDone_ = false;
    char quote_ = 0;
    char lastTagChar_ = 0;
    std::string bang_;
    int run_ = 0;  // dashes, brackets or question marks just seen
    std::string entity_;
    std::string rawEnd_;  // "</script" while inside a script element
    std::size_t rawMatched_ = 0;

    bool inTitle_ = false;
    std::string title_;
    int skipDepth_ = 0;
    bool started_ = false;   // body text has been written
    char pendingSpace_ = 0;  // ' ' or '\n' to write before the next text
    std::string out_;
};
