#include "win/Profile.h"

#include "base/SysBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirvane::profile {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::string StripQuotes(const std::string& v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

IniText::IniText(const std::string& text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        size_t eolLen = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        FLines.push_back(Line{text.substr(start, i - start), text.substr(i, eolLen)});
        i += eolLen - 1;
        start = i + 1;
    }
    if (start < text.size()) FLines.push_back(Line{text.substr(start), ""});
}

std::string IniText::Text() const {
    std::string out;
    for (const Line& l : FLines) out += l.Content + l.Eol;
    return out;
}

IniText::Kind IniText::KindOf(const std::string& content, std::string* name, std::string* value) {
    std::string t = Trim(content);
    if (t.empty()) return Kind::Blank;
    if (t[0] == ';') return Kind::Comment;
    if (t[0] == '[') {
        size_t close = t.rfind(']');
        if (close == std::string::npos) return Kind::Other;
        if (name) *name = Trim(t.substr(1, close - 1));
        return Kind::Section;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) return Kind::Other;
    if (name) *name = Trim(t.substr(0, eq));
    if (value) *value = Trim(t.substr(eq + 1));
    return Kind::Key;
}

int IniText::FindSection(const std::string& section) const {
    std::string wanted = Trim(section), name;
    for (size_t i = 0; i < FLines.size(); ++i)
        if (KindOf(FLines[i].Content, &name, nullptr) == Kind::Section && SameName(name, wanted))
            return static_cast<int>(i);
    return -1;
}

size_t IniText::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < FLines.size() && KindOf(FLines[i].Content, nullptr, nullptr) != Kind::Section) ++i;
    return i;
}

void IniText::EnsureLastLineEnds() {
    if (!FLines.empty() && FLines.back().Eol.empty()) FLines.back().Eol = "\r\n";
}

bool IniText::ReadValue(const std::string& section, const std::string& key, std::string& value) const {
    int header = FindSection(section);
    std::string wanted = Trim(key);
    if (header < 0 || wanted.empty()) return false;
    std::string name, v;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (KindOf(FLines[i].Content, &name, &v) == Kind::Key && SameName(name, wanted)) {
            value = StripQuotes(v);
            return true;
        }
    }
    return false;
}

bool IniText::HasSection(const std::string& section) const { return FindSection(section) >= 0; }

std::vector<std::string> IniText::KeyNames(const std::string& section) const {
    std::vector<std::string> names;
    int header = FindSection(section);
    if (header < 0) return names;
    std::string name;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (KindOf(FLines[i].Content, &name, nullptr) == Kind::Key && !name.empty()) names.push_back(name);
    return names;
}

std::vector<std::string> IniText::SectionNames() const {
    std::vector<std::string> names;
    std::string name;
    for (const Line& l : FLines) {
        if (KindOf(l.Content, &name, nullptr) != Kind::Section) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameName(n, name);
        if (!seen) names.push_back(name);
    }
    return names;
}

bool IniText::WriteValue(const std::string& section, const std::string& key, const std::string& value) {
    std::string wanted = Trim(key);
    int header = FindSection(section);
    if (header < 0) {
        EnsureLastLineEnds();
        FLines.push_back(Line{"[" + section + "]", "\r\n"});
        FLines.push_back(Line{key + "=" + value, "\r\n"});
        return true;
    }
    size_t end = SectionEnd(header);
    size_t insertAt = header + 1;
    std::string name;
    for (size_t i = header + 1; i < end; ++i) {
        Kind kind = KindOf(FLines[i].Content, &name, nullptr);
        if (kind == Kind::Key && SameName(name, wanted)) {
            // Keep the key as the file spells it, with what stands before it.
            std::string& content = FLines[i].Content;
            std::string prefix = content.substr(0, content.find('='));
            while (!prefix.empty() && IsBlank(prefix.back())) prefix.pop_back();
            std::string rewritten = prefix + "=" + value;
            if (rewritten == content) return false;
            content = rewritten;
            return true;
        }
        if (kind == Kind::Key || kind == Kind::Other) insertAt = i + 1;
    }
    if (FLines[insertAt - 1].Eol.empty()) FLines[insertAt - 1].Eol = "\r\n";
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{key + "=" + value, "\r\n"});
    return true;
}

bool IniText::DeleteKey(const std::string& section, const std::string& key) {
    int header = FindSection(section);
    std::string wanted = Trim(key);
    if (header < 0 || wanted.empty()) return false;
    bool changed = false;
    std::string name;
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end;) {
        if (KindOf(FLines[i].Content, &name, nullptr) == Kind::Key && SameName(name, wanted)) {
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            changed = true;
        } else {
            ++i;
        }
    }
    return changed;
}

bool IniText::DeleteSection(const std::string& section) {
    bool changed = false;
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        size_t end = SectionEnd(static_cast<size_t>(header));
        FLines.erase(FLines.begin() + header, FLines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    return changed;
}

bool CanHoldSection(const std::string& section) {
    return !Trim(section).empty() && section.find_first_of(std::string("]\r\n\0", 4)) == std::string::npos;
}

bool SameSectionName(const std::string& a, const std::string& b) { return SameName(Trim(a), Trim(b)); }

bool CanHoldKey(const std::string& key) {
    std::string t = Trim(key);
    return !t.empty() && t[0] != ';' && t[0] != '[' &&
           key.find_first_of(std::string("=\r\n\0", 4)) == std::string::npos;
}

bool CanHoldValue(const std::string& value) {
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, int& err) {
    bytes.clear();
    err = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return err == ENOENT;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = EISDIR;
    char buf[65536];
    while (!err) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (err) bytes.clear();
    return err == 0;
}

}  // namespace mirvane::profile
