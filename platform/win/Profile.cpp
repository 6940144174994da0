#include "win/Profile.h"

#include "base/SysBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mirvane::profile {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

// A name as the look-ups compare it: blanks around it dropped, letters in
// one case.
std::string Folded(std::string_view name) {
    std::string r(TrimView(name));
    for (char& c : r) c = static_cast<char>(mirvane::AnsiUpperChar(static_cast<unsigned char>(c)));
    return r;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::string StripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
}

}  // namespace

IniText::IniText(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        Eol end = c == '\n' ? Eol::Lf : (i + 1 < text.size() && text[i + 1] == '\n' ? Eol::CrLf : Eol::Cr);
        AddLine(text.substr(start, i - start), end);
        if (end == Eol::CrLf) ++i;
        start = i + 1;
    }
    if (start < text.size()) AddLine(text.substr(start), Eol::None);
    IndexSections();
}

void IniText::AddLine(std::string_view content, Eol end) {
    std::string_view name;
    const Kind kind = KindOf(content, &name, nullptr);
    if (kind == Kind::Section) {
        Section s;
        s.Header = true;
        s.Name = Folded(name);
        FSections.push_back(std::move(s));
    } else if (FSections.empty()) {
        FSections.emplace_back();
    }
    FSections.back().Lines.push_back(Line{std::string(content), end, kind});
}

void IniText::IndexSection(Section& s) {
    s.Keys.clear();
    s.EntriesEnd = s.Header ? 1 : 0;
    std::string_view name;
    for (size_t i = s.EntriesEnd; i < s.Lines.size(); ++i) {
        const Line& l = s.Lines[i];
        if (l.Type == Kind::Key) {
            KindOf(l.Content, &name, nullptr);
            if (!name.empty()) s.Keys.try_emplace(Folded(name), i);
        }
        if (l.Type == Kind::Key || l.Type == Kind::Other) s.EntriesEnd = i + 1;
    }
}

void IniText::IndexSections() {
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i) {
        Section& s = FSections[i];
        IndexSection(s);
        if (s.Header) FSectionIndex.try_emplace(s.Name, i);
    }
}

std::string IniText::Text() const {
    static const char* const kEnds[] = {"", "\r\n", "\n", "\r"};
    size_t size = 0;
    for (const Section& s : FSections)
        for (const Line& l : s.Lines) size += l.Content.size() + 2;
    std::string out;
    out.reserve(size);
    for (const Section& s : FSections)
        for (const Line& l : s.Lines) out.append(l.Content).append(kEnds[static_cast<int>(l.End)]);
    return out;
}

IniText::Kind IniText::KindOf(std::string_view content, std::string_view* name, std::string_view* value) {
    std::string_view t = TrimView(content);
    if (t.empty()) return Kind::Blank;
    if (t[0] == ';') return Kind::Comment;
    if (t[0] == '[') {
        size_t close = t.rfind(']');
        if (close == std::string_view::npos) return Kind::Other;
        if (name) *name = TrimView(t.substr(1, close - 1));
        return Kind::Section;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return Kind::Other;
    if (name) *name = TrimView(t.substr(0, eq));
    if (value) *value = TrimView(t.substr(eq + 1));
    return Kind::Key;
}

const IniText::Section* IniText::FindSection(const std::string& section) const {
    const auto it = FSectionIndex.find(Folded(section));
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

IniText::Section* IniText::FindSection(const std::string& section) {
    return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

void IniText::EnsureLastLineEnds() {
    if (!FSections.empty() && FSections.back().Lines.back().End == Eol::None)
        FSections.back().Lines.back().End = Eol::CrLf;
}

bool IniText::ReadValue(const std::string& section, const std::string& key, std::string& value) const {
    const Section* s = FindSection(section);
    if (!s) return false;
    const auto it = s->Keys.find(Folded(key));
    if (it == s->Keys.end()) return false;
    std::string_view v;
    KindOf(s->Lines[it->second].Content, nullptr, &v);
    value = StripQuotes(v);
    return true;
}

bool IniText::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

std::vector<std::string> IniText::KeyNames(const std::string& section) const {
    std::vector<std::string> names;
    const Section* s = FindSection(section);
    if (!s) return names;
    std::string_view name;
    for (const Line& l : s->Lines)
        if (l.Type == Kind::Key && (KindOf(l.Content, &name, nullptr), !name.empty())) names.emplace_back(name);
    return names;
}

std::vector<std::string> IniText::SectionNames() const {
    std::vector<std::string> names;
    std::string_view name;
    for (size_t i = 0; i < FSections.size(); ++i) {
        const Section& s = FSections[i];
        // Only the first section of a name is listed.
        if (!s.Header || FSectionIndex.at(s.Name) != i) continue;
        KindOf(s.Lines[0].Content, &name, nullptr);
        names.emplace_back(name);
    }
    return names;
}

bool IniText::WriteValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string wanted = Folded(key);
    Section* s = FindSection(section);
    if (!s) {
        EnsureLastLineEnds();
        Section added;
        added.Header = true;
        added.Name = Folded(section);
        added.Lines.push_back(Line{"[" + section + "]", Eol::CrLf, Kind::Section});
        added.Lines.push_back(Line{key + "=" + value, Eol::CrLf, Kind::Key});
        added.Keys.emplace(wanted, 1);
        added.EntriesEnd = 2;
        FSectionIndex.try_emplace(added.Name, FSections.size());
        FSections.push_back(std::move(added));
        return true;
    }
    if (const auto it = s->Keys.find(wanted); it != s->Keys.end()) {
        // Keep the key as the file spells it, with what stands before it.
        std::string& content = s->Lines[it->second].Content;
        std::string prefix = content.substr(0, content.find('='));
        while (!prefix.empty() && IsBlank(prefix.back())) prefix.pop_back();
        std::string rewritten = prefix + "=" + value;
        if (rewritten == content) return false;
        content = std::move(rewritten);
        return true;
    }
    // After the section's last entry: only blank and comment lines follow
    // it, so no key of the index moves.
    const size_t at = s->EntriesEnd;
    if (s->Lines[at - 1].End == Eol::None) s->Lines[at - 1].End = Eol::CrLf;
    s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at), Line{key + "=" + value, Eol::CrLf, Kind::Key});
    s->Keys.emplace(wanted, at);
    s->EntriesEnd = at + 1;
    return true;
}

bool IniText::DeleteKey(const std::string& section, const std::string& key) {
    Section* s = FindSection(section);
    const std::string wanted = Folded(key);
    if (!s || wanted.empty() || !s->Keys.count(wanted)) return false;
    std::string_view name;
    std::erase_if(s->Lines, [&](const Line& l) {
        return l.Type == Kind::Key && (KindOf(l.Content, &name, nullptr), Folded(name) == wanted);
    });
    IndexSection(*s);
    return true;
}

bool IniText::DeleteSection(const std::string& section) {
    const std::string wanted = Folded(section);
    if (!FSectionIndex.count(wanted)) return false;
    std::erase_if(FSections, [&](const Section& s) { return s.Header && s.Name == wanted; });
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        if (FSections[i].Header) FSectionIndex.try_emplace(FSections[i].Name, i);
    return true;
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
