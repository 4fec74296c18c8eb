// TextCheckpoints: the places in a file where its text can be read again
// from the middle, each with the term position the text had reached there,
// as the indexer stores them in a segment's kValueCheckpoints value. A hit
// whose stored sample lacks the query words then reads its file from the
// place just before the first position of a word, not from the start.
// A plain value; Encode and Decode are pure functions.
//
// A point {termpos, resume} says: every term of the segment's text at a
// position greater than termpos comes from the file at or after resume,
// counted in pages (PDF, the first page is 0) or in bytes of the file
// (plain text). Points are in order, termpos not decreasing and resume
// rising.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextCheckpoints {
    enum class Unit : char {
        None = '-',  // the text cannot be read from the middle: no points
        Page = 'p',
        Byte = 'b',
    };
    struct Point {
        uint32_t termpos = 0;
        uint64_t resume = 0;
        bool operator==(const Point&) const = default;
    };

    Unit unit = Unit::None;
    // The last term position of the segment's text; the words of the title
    // and path come after it.
    uint32_t textEnd = 0;
    std::vector<Point> points;

    // Adds a point after the last one. A point at the same term position as
    // the last replaces it (the later place reads less); one whose resume
    // does not rise, or whose termpos falls, is ignored.
    void Add(uint32_t termpos, uint64_t resume);

    // The value: the unit's letter, then textEnd, the number of points and
    // each point's rise in termpos and resume over the one before, all as
    // unsigned LEB128 varints.
    std::string Encode() const;
    // False, leaving out untouched, for a value that is not one Encode made:
    // cut short, too long, an unknown unit, numbers out of range or out of
    // order.
    static bool Decode(std::string_view value, TextCheckpoints& out);

    // The last point whose termpos lies before termpos, or nullptr.
    const Point* Before(uint32_t termpos) const;
    // The first point at or after termpos, or nullptr.
    const Point* NotBefore(uint32_t termpos) const;

    bool operator==(const TextCheckpoints&) const = default;
};
