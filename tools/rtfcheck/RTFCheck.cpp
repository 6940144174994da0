#include "RTFCheck.h"

#include <cctype>
#include <set>
#include <utility>

namespace rtfcheck {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

struct TGroup {
    size_t Start = 0;
    std::string FirstWord;   // the control word that opens the group, if any
    bool Opened = false;     // something came after the brace already
    std::string Text;        // the text directly inside
    char LastText = 0;       // the latest text character directly inside
    char LetterBefore = 0;   // the parent's latest text character at the brace
};

std::string At(size_t Offset, const std::string& What) { return "offset " + std::to_string(Offset) + ": " + What; }

}  // namespace

TCheckResult CheckHelpRTF(std::string_view Bytes, const std::vector<std::string>* Windows, bool CheckTargets) {
    TCheckResult result;
    result.TopicFootnotes.push_back(0);
    if (Bytes.substr(0, 5) != "{\\rtf") result.Problems.push_back(At(0, "the file does not start with {\\rtf"));
    std::vector<TGroup> groups;
    std::vector<TTarget> targets;
    bool closed = false;  // the document's group has closed

    auto text = [&](char c) {
        if (groups.empty()) return;
        TGroup& g = groups.back();
        g.Opened = true;
        g.Text += c;
        g.LastText = c;
    };

    for (size_t i = 0; i < Bytes.size(); ++i) {
        const char c = Bytes[i];
        if (closed) {
            // The writer ends the file with a line break after the brace.
            if (c == '\r' || c == '\n') continue;
            result.Problems.push_back(At(i, "bytes after the document's closing brace"));
            break;
        }
        if (c == '{') {
            TGroup g;
            g.Start = i;
            if (!groups.empty()) {
                groups.back().Opened = true;
                g.LetterBefore = groups.back().LastText;
            }
            groups.push_back(std::move(g));
        } else if (c == '}') {
            if (groups.empty()) {
                result.Problems.push_back(At(i, "a closing brace below the document's group"));
                break;
            }
            TGroup g = std::move(groups.back());
            groups.pop_back();
            if (g.FirstWord == "footnote") {
                const std::string id = Trimmed(g.Text);
                if (g.LetterBefore == '#') {
                    result.TopicIds.push_back(id);
                    ++result.TopicFootnotes.back();
                }
                if (g.LetterBefore == '$') result.Titles.push_back(id);
            } else if (g.FirstWord == "v") {
                const std::string target = Trimmed(g.Text);
                const size_t gt = target.find('>');
                targets.push_back({g.Start, target.substr(0, gt),
                                   gt == std::string::npos ? std::string() : target.substr(gt + 1),
                                   gt != std::string::npos});
            }
            if (groups.empty()) closed = true;
        } else if (c == '\\') {
            if (i + 1 >= Bytes.size()) {
                result.Problems.push_back(At(i, "a backslash at the end of the file"));
                break;
            }
            const char n = Bytes[i + 1];
            if (IsLetter(n)) {
                size_t j = i + 1;
                while (j < Bytes.size() && IsLetter(Bytes[j])) ++j;
                const std::string word(Bytes.substr(i + 1, j - i - 1));
                if (j < Bytes.size() && Bytes[j] == '-') ++j;
                while (j < Bytes.size() && IsDigit(Bytes[j])) ++j;
                if (j < Bytes.size() && Bytes[j] == ' ') ++j;  // the delimiter
                if (!groups.empty() && !groups.back().Opened) groups.back().FirstWord = word;
                if (word == "page") result.TopicFootnotes.push_back(0);
                if (!groups.empty()) groups.back().Opened = true;
                i = j - 1;
            } else if (n == '\'') {
                // A character by its code: the hexadecimal digits (up to
                // two) that follow belong to it, nothing else.
                text('?');
                size_t j = i + 2;
                while (j < Bytes.size() && j < i + 4 && std::isxdigit(static_cast<unsigned char>(Bytes[j]))) ++j;
                i = j - 1;
            } else {
                if (n == '\\' || n == '{' || n == '}')
                    text(n);
                else if (!groups.empty())
                    groups.back().Opened = true;
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            // Line breaks of the source carry no text.
        } else {
            text(c);
        }
    }
    if (!closed && !groups.empty())
        result.Problems.push_back(At(Bytes.size(), std::to_string(groups.size()) + " group(s) left open"));
    if (Bytes.empty()) result.Problems.push_back(At(0, "the file is empty"));

    result.Links = targets.size();
    result.Targets = targets;
    if (!CheckTargets) return result;
    std::set<std::string> ids;
    for (const std::string& id : result.TopicIds) ids.insert(Upper(id));
    std::set<std::string> windows;
    if (Windows)
        for (const std::string& w : *Windows)
            if (!w.empty()) windows.insert(Upper(w));
    for (const TTarget& t : targets) {
        if (!ids.count(Upper(t.Id))) result.Problems.push_back(At(t.Offset, "no topic " + t.Id));
        if (Windows && t.HasWindow && !windows.count(Upper(t.Window)))
            result.Problems.push_back(At(t.Offset, "no window \"" + t.Window + "\" in the configuration"));
    }
    return result;
}

}  // namespace rtfcheck
