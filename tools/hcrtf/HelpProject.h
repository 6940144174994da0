// The two text files the help compiler stand-in reads besides RTF: the help
// project (".hpj": [OPTIONS], [FILES], [WINDOWS]) and the contents file
// (".cnt": ":Base", ":Title", "N title[=topic[@file][>window]]"). Both are
// read from bytes with any line ends (CR LF, LF, CR); nothing here touches
// the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hcrtf {

// Lines of a text, each line break (CR LF, LF or CR) ending one.
std::vector<std::string> TextLines(std::string_view Text);
// ASCII case-insensitive equality, and the text without blanks and control
// characters at its ends.
bool SameName(std::string_view A, std::string_view B);
std::string Trimmed(std::string_view S);

struct THelpProject {
    // "key=value" lines of [OPTIONS], in file order, both sides trimmed.
    std::vector<std::pair<std::string, std::string>> Options;
    // The non-blank, non-comment lines of [FILES], trimmed.
    std::vector<std::string> Files;
    // "name=definition" lines of [WINDOWS], in file order.
    std::vector<std::pair<std::string, std::string>> Windows;

    // The first value of the key in [OPTIONS] (any case), or none.
    std::optional<std::string> Option(std::string_view Key) const;
    // Whether [WINDOWS] defines the name (any case) with a non-blank value.
    bool DefinesWindow(std::string_view Name) const;
};

// Section names and keys are compared without regard to case; a section
// that appears twice adds to the first; lines starting with ";" are
// comments.
THelpProject ParseHelpProject(std::string_view Text);

struct TContentsEntry {
    int Line = 0;       // 1-based
    int Level = 0;      // 1..9
    std::string Title;  // before the first "=" no backslash escapes; "\=" reads "="
    std::string Topic;  // empty for a heading
    std::string File;   // after "@": a topic of another help file
    std::string Window; // after ">"
    bool HasWindow = false;
};

struct TContentsFile {
    std::string Base, BaseWindow, Title;
    bool BaseHasWindow = false;
    std::vector<TContentsEntry> Entries;
    // Lines that are neither a directive nor a valid entry: line, what.
    std::vector<std::pair<int, std::string>> Problems;
};

TContentsFile ParseContentsFile(std::string_view Text);

}  // namespace hcrtf
