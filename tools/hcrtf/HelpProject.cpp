#include "HelpProject.h"

#include <algorithm>

namespace hcrtf {

namespace {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSectionLine(const std::string& Line) { return Line.size() >= 2 && Line.front() == '[' && Line.back() == ']'; }

// "key=value" split at the first "=", both sides trimmed; none without "=".
std::optional<std::pair<std::string, std::string>> KeyValue(const std::string& Line) {
    const size_t eq = Line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return std::make_pair(Trimmed(std::string_view(Line).substr(0, eq)),
                          Trimmed(std::string_view(Line).substr(eq + 1)));
}

}  // namespace

std::vector<std::string> TextLines(std::string_view Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r' && Text[i] != '\n') continue;
        lines.emplace_back(Text.substr(start, i - start));
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    return lines;
}

bool SameName(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (UpperChar(A[i]) != UpperChar(B[i])) return false;
    return true;
}

std::string Trimmed(std::string_view S) {
    size_t b = 0, e = S.size();
    while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
    return std::string(S.substr(b, e - b));
}

std::optional<std::string> THelpProject::Option(std::string_view Key) const {
    for (const auto& [k, v] : Options)
        if (SameName(k, Key)) return v;
    return std::nullopt;
}

bool THelpProject::DefinesWindow(std::string_view Name) const {
    for (const auto& [k, v] : Windows)
        if (SameName(k, Name)) return !v.empty();
    return false;
}

THelpProject ParseHelpProject(std::string_view Text) {
    enum class Section { Other, Options, Files, Windows } section = Section::Other;
    THelpProject project;
    for (const std::string& raw : TextLines(Text)) {
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == ';') continue;
        if (IsSectionLine(line)) {
            const std::string_view name = std::string_view(line).substr(1, line.size() - 2);
            section = SameName(name, "OPTIONS")   ? Section::Options
                      : SameName(name, "FILES")   ? Section::Files
                      : SameName(name, "WINDOWS") ? Section::Windows
                                                  : Section::Other;
            continue;
        }
        switch (section) {
            case Section::Files:
                project.Files.push_back(line);
                break;
            case Section::Options:
                if (auto kv = KeyValue(line)) project.Options.push_back(std::move(*kv));
                break;
            case Section::Windows:
                if (auto kv = KeyValue(line)) project.Windows.push_back(std::move(*kv));
                break;
            case Section::Other:
                break;
        }
    }
    return project;
}

TContentsFile ParseContentsFile(std::string_view Text) {
    TContentsFile contents;
    const std::vector<std::string> lines = TextLines(Text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string line = Trimmed(lines[n]);
        const int number = static_cast<int>(n + 1);
        auto problem = [&](const std::string& What) {
            contents.Problems.emplace_back(number, What);
        };
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == ':') {
            const size_t blank = line.find_first_of(" \t");
            const std::string word = line.substr(0, blank);
            const std::string rest = blank == std::string::npos ? std::string() : Trimmed(line.substr(blank));
            if (SameName(word, ":Base")) {
                const size_t gt = rest.find('>');
                contents.Base = Trimmed(rest.substr(0, gt));
                contents.BaseHasWindow = gt != std::string::npos;
                if (contents.BaseHasWindow) contents.BaseWindow = Trimmed(rest.substr(gt + 1));
            } else if (SameName(word, ":Title")) {
                contents.Title = rest;
            } else if (!SameName(word, ":Index") && !SameName(word, ":Link") && !SameName(word, ":Include") &&
                       !SameName(word, ":Tab") && !SameName(word, ":Nofind")) {
                problem("unknown directive " + word);
            }
            continue;
        }
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        if (digits == 0 || digits > 1 || line[0] == '0' || digits == line.size() ||
            (line[digits] != ' ' && line[digits] != '\t')) {
            problem("not a contents entry: " + line);
            continue;
        }
        TContentsEntry entry;
        entry.Line = number;
        entry.Level = line[0] - '0';
        const std::string body = Trimmed(line.substr(digits));
        // The entry is cut at its first "=" that no backslash escapes; a
        // title writes its own "=" as "\=" ("operator\=\==gproc__operator6161").
        size_t eq = body.find('=');
        while (eq != std::string::npos && eq > 0 && body[eq - 1] == '\\') eq = body.find('=', eq + 1);
        std::string title;
        for (size_t i = 0; i < std::min(eq, body.size()); ++i)
            if (!(body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '=')) title += body[i];
        entry.Title = Trimmed(title);
        if (eq != std::string::npos) {
            std::string target = body.substr(eq + 1);
            const size_t gt = target.find('>');
            if (gt != std::string::npos) {
                entry.HasWindow = true;
                entry.Window = Trimmed(target.substr(gt + 1));
                target.resize(gt);
            }
            const size_t at = target.find('@');
            if (at != std::string::npos) {
                entry.File = Trimmed(target.substr(at + 1));
                target.resize(at);
            }
            entry.Topic = Trimmed(target);
            if (entry.Topic.empty()) problem("an entry without a topic: " + line);
        }
        if (entry.Title.empty()) problem("an entry without a title: " + line);
        contents.Entries.push_back(std::move(entry));
    }
    return contents;
}

}  // namespace hcrtf
