// INI text as the Win32 profile calls (GetPrivateProfileString,
// WritePrivateProfileString) read and change it. They save through
// WriteFileAtomically (FileIO.h), as the registry store does.
//
// Reading: lines end in CR LF, LF or CR; blanks around section names, key
// names and values are ignored; names compare without regard to case; the
// first section and the first key of a name count; a line whose first
// non-blank character is ';' is a comment; a value in one enclosing pair of
// quotes ('"' or '\'') loses them.
// Changing keeps every byte of the lines it does not touch: a key is
// rewritten in its line; a new key goes after the last entry of its section
// (before the blank and comment lines that lead to the next section), or
// right after the header of a section without entries; a new section goes at
// the end of the file, directly after its last line, as Windows NT places
// them. New lines end in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/FileIO.h"

namespace mirvane::profile {

// The text is parsed once into its sections, each with an index of its
// keys, so that a read costs a look-up and a change touches only its
// section, whatever the size of the file. The lines as read stay pieces of
// the text itself; only a changed or added line has a text of its own.
class IniText {
public:
    IniText() = default;
    explicit IniText(std::string text);

    std::string Text() const;

    // The value of the first matching key, quotes stripped; false when the
    // section or key is missing.
    bool ReadValue(const std::string& section, const std::string& key, std::string& value) const;
    bool HasSection(const std::string& section) const;
    // Key names of the section in file order.
    std::vector<std::string> KeyNames(const std::string& section) const;
    // Section names in file order, each once.
    std::vector<std::string> SectionNames() const;

    // Changes answer whether the text changed. The caller makes sure that the
    // names and the value fit the format (see CanHoldKey and so on).
    bool WriteValue(const std::string& section, const std::string& key, const std::string& value);
    // Removes the section's lines holding the key.
    bool DeleteKey(const std::string& section, const std::string& key);
    // Removes every section of that name with all its lines.
    bool DeleteSection(const std::string& section);

private:
    enum class Kind : unsigned char { Blank, Comment, Section, Key, Other };
    enum class Eol : unsigned char { None, CrLf, Lf, Cr };
    struct Line {
        size_t Offset = 0;  // in FRead; with Own, the index of its text in FOwn
        uint32_t Length = 0;
        bool Own = false;
        Eol End = Eol::None;  // None only on a last line without a line break
        Kind Type = Kind::Blank;
    };
    // A key line in a section's index; Line is kNoLine in a free slot.
    struct KeySlot {
        uint32_t Hash = 0;
        uint32_t Line = kNoLine;
    };
    static constexpr uint32_t kNoLine = 0xFFFFFFFFu;
    // The lines from one header to the next; the first one of a file holds
    // what comes before its first header (no header of its own).
    struct Section {
        std::vector<Line> Lines;
        bool Header = false;
        std::string Name;  // folded; empty without a header
        // The first line of each key name, by its folded name: open
        // addressing over a power-of-two table, at most half full.
        std::vector<KeySlot> Keys;
        size_t KeyCount = 0;
        // One past the last key or other entry line: where a new key goes.
        size_t EntriesEnd = 1;
    };

    std::string_view Content(const Line& l) const;
    static Kind KindOf(std::string_view content, std::string_view* name, std::string_view* value);
    void AddLine(size_t offset, size_t length, Eol end);
    void IndexSection(Section& s) const;
    void IndexSections();
    // The line of the first key of that name in the section; kNoLine when none.
    uint32_t FindKey(const Section& s, std::string_view key) const;
    static void AddKey(Section& s, uint32_t hash, uint32_t line);
    const Section* FindSection(const std::string& section) const;
    Section* FindSection(const std::string& section);
    void EnsureLastLineEnds();
    void SetContent(Line& l, std::string content);

    std::string FRead;
    std::vector<std::string> FOwn;
    std::vector<Section> FSections;
    // Folded section name to the first section of that name.
    std::unordered_map<std::string, size_t> FSectionIndex;
};

// What the format can carry: a section name without ']', CR, LF or NUL; a
// key name without '=', CR, LF or NUL that does not start with ';' or '['; a
// value without CR, LF or NUL. Names must not be empty.
bool CanHoldSection(const std::string& section);
bool CanHoldKey(const std::string& key);
bool CanHoldValue(const std::string& value);
// Whether two section names name one section as the file reads them:
// blanks around them ignored, letters in any case.
bool SameSectionName(const std::string& a, const std::string& b);

// Reads a whole file; false (and the errno in err) when it cannot be read.
// A missing file reads as empty with err = ENOENT.
bool ReadWholeFile(const std::string& path, std::string& bytes, int& err);

}  // namespace mirvane::profile
