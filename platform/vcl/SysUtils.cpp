#include "vcl/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vcl/FolderListing.h"
#include "win/Paths.h"

void Abort() { throw EAbort(); }

namespace mirvane::detail {
std::string FormatRaw(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    va_end(args);
    return out;
}
}  // namespace mirvane::detail

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(uint64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : digits,
                  static_cast<unsigned long long>(value));
    return buf;
}

bool TryStrToInt(const std::string& text, int& value) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool neg = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') { base = 16; ++i; }
    else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) { base = 16; i += 2; }
    if (i >= n) return false;
    long long acc = 0;
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        if (d >= base) return false;
        acc = acc * base + d;
        if (acc > (base == 16 ? 0xFFFFFFFFLL : static_cast<long long>(INT_MAX) + 1)) return false;
    }
    if (neg) acc = -acc;
    if (base == 10 && (acc > INT_MAX || acc < INT_MIN)) return false;
    value = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(acc)));
    return true;
}

int StrToInt(const std::string& text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(Format("'%s' is not a valid integer value", text));
    return v;
}

int StrToIntDef(const std::string& text, int def) {
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

// ---------------------------------------------------------------------------
// Case mapping
// ---------------------------------------------------------------------------
namespace {

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

constexpr CaseTables BuildCaseTables() {
    CaseTables t;
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<unsigned char>(c);
        t.lower[c] = static_cast<unsigned char>(c);
    }
    auto pair = [&t](int up, int low) {
        t.upper[low] = static_cast<unsigned char>(up);
        t.lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pair(c, c + 32);
    return t;
}

constexpr CaseTables kCase = BuildCaseTables();

constexpr unsigned char U(char c) { return static_cast<unsigned char>(c); }

int Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

namespace mirvane {
unsigned char AnsiUpperChar(unsigned char c) { return kCase.upper[c]; }
unsigned char AnsiLowerChar(unsigned char c) { return kCase.lower[c]; }
}  // namespace mirvane

std::string AnsiUpperCase(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(kCase.upper[U(c)]);
    return r;
}

std::string AnsiLowerCase(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(kCase.lower[U(c)]);
    return r;
}

static unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

std::string UpperCase(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(FoldAscii(U(c)));
    return r;
}

std::string LowerCase(const std::string& s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// ---------------------------------------------------------------------------
// Comparisons
// ---------------------------------------------------------------------------
int CompareStr(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    int d = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp reads unsigned
    if (d) return Sign(d);
    return a.size() < b.size() ? -1 : (a.size() == b.size() ? 0 : 1);
}

int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = FoldAscii(U(a[i])) - FoldAscii(U(b[i]));
        if (d) return Sign(d);
    }
    return a.size() < b.size() ? -1 : (a.size() == b.size() ? 0 : 1);
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

namespace {

// Accent weights, in their sort order.
enum Accent : uint8_t {
    kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla,
    kCaron, kStroke, kHook, kOrdinal, kLigature, kNoBreak
};

struct Weight {
    uint16_t base = 0;    // 0: an ignorable mark
    uint16_t base2 = 0;   // second element of a ligature, 0 for none
    uint8_t accent = 0;
    uint8_t upper = 0;
    uint8_t mark = 0;     // weight of an ignorable mark
};

constexpr std::array<Weight, 256> BuildWeights() {
    std::array<Weight, 256> w{};
    uint16_t next = 1;
    auto own = [&](int c) { w[c].base = next++; };

    w[0x2D].mark = 1;  // hyphen
    w[0x27].mark = 2;  // apostrophe
    w[0xAD].mark = 3;  // soft hyphen

    for (int c = 0; c < 0x20; ++c) own(c);
    for (int c : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) own(c);

    w[0x20].base = next;
    w[0xA0].base = next++;
    w[0xA0].accent = kNoBreak;

    for (const char* p = "!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>"; *p; ++p) own(U(*p));
    for (int c : {0x80, 0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x91, 0x92,
                  0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9B, 0xA1, 0xA2, 0xA3,
                  0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAB, 0xAC, 0xAE, 0xAF, 0xB0,
                  0xB1, 0xB4, 0xB6, 0xB7, 0xB8, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xD7,
                  0xF7})
        own(c);

    for (int c = '0'; c <= '9'; ++c) own(c);
    auto variant = [&](int c, int of, uint8_t accent) {
        w[c].base = w[of].base;
        w[c].accent = accent;
    };
    variant(0xB9, '1', kOrdinal);
    variant(0xB2, '2', kOrdinal);
    variant(0xB3, '3', kOrdinal);

    for (int c = 'a'; c <= 'z'; ++c) {
        own(c);
        w[c - 32].base = w[c].base;
        w[c - 32].upper = 1;
    }
    // lower, upper (0 for none), base letter, accent
    struct Letter { int low, up; char of; uint8_t accent; };
    const Letter letters[] = {
        {0xE1, 0xC1, 'a', kAcute},  {0xE0, 0xC0, 'a', kGrave},  {0xE2, 0xC2, 'a', kCircumflex},
        {0xE4, 0xC4, 'a', kDiaeresis}, {0xE3, 0xC3, 'a', kTilde}, {0xE5, 0xC5, 'a', kRing},
        {0xAA, 0, 'a', kOrdinal},   {0xE7, 0xC7, 'c', kCedilla}, {0xF0, 0xD0, 'd', kStroke},
        {0xE9, 0xC9, 'e', kAcute},  {0xE8, 0xC8, 'e', kGrave},  {0xEA, 0xCA, 'e', kCircumflex},
        {0xEB, 0xCB, 'e', kDiaeresis}, {0x83, 0, 'f', kHook},
        {0xED, 0xCD, 'i', kAcute},  {0xEC, 0xCC, 'i', kGrave},  {0xEE, 0xCE, 'i', kCircumflex},
        {0xEF, 0xCF, 'i', kDiaeresis}, {0xF1, 0xD1, 'n', kTilde},
        {0xF3, 0xD3, 'o', kAcute},  {0xF2, 0xD2, 'o', kGrave},  {0xF4, 0xD4, 'o', kCircumflex},
        {0xF6, 0xD6, 'o', kDiaeresis}, {0xF5, 0xD5, 'o', kTilde}, {0xF8, 0xD8, 'o', kStroke},
        {0xBA, 0, 'o', kOrdinal},   {0x9A, 0x8A, 's', kCaron},
        {0xFA, 0xDA, 'u', kAcute},  {0xF9, 0xD9, 'u', kGrave},  {0xFB, 0xDB, 'u', kCircumflex},
        {0xFC, 0xDC, 'u', kDiaeresis}, {0xFD, 0xDD, 'y', kAcute}, {0xFF, 0x9F, 'y', kDiaeresis},
        {0x9E, 0x8E, 'z', kCaron},
    };
    for (const Letter& l : letters) {
        variant(l.low, l.of, l.accent);
        if (l.up) {
            variant(l.up, l.of, l.accent);
            w[l.up].upper = 1;
        }
    }
    struct Ligature { int low, up; char first, second; };
    const Ligature ligatures[] = {{0xE6, 0xC6, 'a', 'e'}, {0x9C, 0x8C, 'o', 'e'}, {0xDF, 0, 's', 's'}};
    for (const Ligature& l : ligatures) {
        for (int c : {l.low, l.up}) {
            if (!c) continue;
            w[c].base = w[U(l.first)].base;
            w[c].base2 = w[U(l.second)].base;
            w[c].accent = kLigature;
            w[c].upper = c == l.up;
        }
    }
    own(0xFE);  // thorn
    w[0xDE].base = w[0xFE].base;
    w[0xDE].upper = 1;
    own(0xB5);  // micro sign
    return w;
}

constexpr std::array<Weight, 256> kWeights = BuildWeights();

// Walks the weighted elements of a string (marks skipped, ligatures as two).
class ElementCursor {
public:
    explicit ElementCursor(const std::string& s) : FText(s) { Skip(); }
    bool AtEnd() const { return FPos >= FText.size(); }
    const Weight& Current() const { return kWeights[U(FText[FPos])]; }
    uint16_t Base() const { return FSecond ? Current().base2 : Current().base; }
    void Next() {
        if (!FSecond && Current().base2) {
            FSecond = true;
            return;
        }
        FSecond = false;
        ++FPos;
        Skip();
    }

private:
    void Skip() {
        while (FPos < FText.size() && kWeights[U(FText[FPos])].base == 0) ++FPos;
    }
    const std::string& FText;
    size_t FPos = 0;
    bool FSecond = false;
};

template <typename Key>
int CompareElements(const std::string& a, const std::string& b, Key key) {
    ElementCursor x(a), y(b);
    while (!x.AtEnd() && !y.AtEnd()) {
        int d = key(x) - key(y);
        if (d) return Sign(d);
        x.Next();
        y.Next();
    }
    return x.AtEnd() ? (y.AtEnd() ? 0 : -1) : 1;
}

int CompareMarks(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && kWeights[U(a[i])].mark == 0) ++i;
        while (j < b.size() && kWeights[U(b[j])].mark == 0) ++j;
        bool endA = i >= a.size(), endB = j >= b.size();
        if (endA || endB) return endA ? (endB ? 0 : -1) : 1;
        if (i != j) return i < j ? -1 : 1;
        int d = kWeights[U(a[i])].mark - kWeights[U(b[j])].mark;
        if (d) return Sign(d);
        ++i;
        ++j;
    }
}

int CompareFolded(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = kCase.upper[U(a[i])] - kCase.upper[U(b[i])];
        if (d) return Sign(d);
    }
    return a.size() < b.size() ? -1 : (a.size() == b.size() ? 0 : 1);
}

// The table path: every level in turn, for any bytes.
int CollateText(const std::string& a, const std::string& b) {
    if (int d = CompareElements(a, b, [](const ElementCursor& c) { return int(c.Base()); })) return d;
    if (int d = CompareElements(a, b, [](const ElementCursor& c) { return int(c.Current().accent); })) return d;
    if (int d = CompareMarks(a, b)) return d;
    return CompareFolded(a, b);
}

int CollateStr(const std::string& a, const std::string& b) {
    if (int d = CollateText(a, b)) return d;
    if (int d = CompareElements(a, b, [](const ElementCursor& c) { return int(c.Current().upper); })) return d;
    return CompareStr(a, b);
}

// Names and paths are nearly always plain ASCII. An ASCII byte other than
// the two marks is one element with a base weight, no accent and no mark,
// so for such text the levels collapse into one pass: the first base
// difference decides, then the length, then (case-sensitive) the first case
// difference. Anything else takes the table path.
struct FastWeights {
    std::array<uint16_t, 256> base{};  // 0: not for the fast path
    std::array<uint8_t, 256> upper{};
};

constexpr FastWeights BuildFastWeights() {
    FastWeights f;
    for (int c = 0; c < 0x80; ++c) {
        const Weight& w = kWeights[c];
        if (w.base == 0 || w.base2 != 0 || w.accent != 0 || w.mark != 0) continue;
        f.base[c] = w.base;
        f.upper[c] = w.upper;
    }
    return f;
}

constexpr FastWeights kFast = BuildFastWeights();

// What the one pass relies on: two different fast bytes of one base weight
// are the two cases of a letter, and fold to one byte.
constexpr bool FastWeightsHold() {
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            if (x == y || kFast.base[x] == 0 || kFast.base[x] != kFast.base[y]) continue;
            if (kFast.upper[x] == kFast.upper[y] || kCase.upper[x] != kCase.upper[y]) return false;
        }
    return true;
}
static_assert(FastWeightsHold());

// Answers false when either string needs the table path.
bool FastCollate(const std::string& a, const std::string& b, bool withCase, int& result) {
    const auto* p = reinterpret_cast<const unsigned char*>(a.data());
    const auto* q = reinterpret_cast<const unsigned char*>(b.data());
    const size_t n = std::min(a.size(), b.size());
    // Equal bytes are equal on every level, whatever they hold.
    if (a.size() == b.size() && std::memcmp(p, q, n) == 0) {
        result = 0;
        return true;
    }
    int caseOrder = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t x = kFast.base[p[i]];
        const uint16_t y = kFast.base[q[i]];
        if (x == 0 || y == 0) return false;
        if (x != y) {
            result = x < y ? -1 : 1;
            return true;
        }
        if (caseOrder == 0 && p[i] != q[i]) caseOrder = kFast.upper[p[i]] < kFast.upper[q[i]] ? -1 : 1;
    }
    const std::string& longer = a.size() > b.size() ? a : b;
    for (size_t i = n; i < longer.size(); ++i)
        if (kFast.base[U(longer[i])] == 0) return false;
    if (a.size() != b.size()) result = a.size() < b.size() ? -1 : 1;
    else result = withCase ? caseOrder : 0;
    return true;
}

}  // namespace

// The table path alone, for the test that holds the fast path to it.
namespace mirvane::detail {
int TableCompareText(const std::string& a, const std::string& b) { return CollateText(a, b); }
int TableCompareStr(const std::string& a, const std::string& b) { return CollateStr(a, b); }
}  // namespace mirvane::detail

int AnsiCompareText(const std::string& a, const std::string& b) {
    int result;
    if (FastCollate(a, b, false, result)) return result;
    return CollateText(a, b);
}

int AnsiCompareStr(const std::string& a, const std::string& b) {
    int result;
    if (FastCollate(a, b, true, result)) return result;
    return CollateStr(a, b);
}

bool AnsiSameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareFolded(a, b) == 0;
}

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------
std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && U(s[i]) <= ' ') ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && U(s[n - 1]) <= ' ') --n;
    return s.substr(0, n);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

int Pos(const std::string& sub, const std::string& s) {
    if (sub.empty()) return 0;
    size_t p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string StringReplace(const std::string& s, const std::string& oldPattern,
                          const std::string& newPattern, TReplaceFlags flags) {
    if (oldPattern.empty()) return s;
    const bool ignoreCase = flags & rfIgnoreCase;
    // The case mapping keeps lengths, so offsets in the folded text hold for s.
    const std::string hay = ignoreCase ? AnsiUpperCase(s) : std::string();
    const std::string needle = ignoreCase ? AnsiUpperCase(oldPattern) : std::string();
    const std::string& h = ignoreCase ? hay : s;
    const std::string& n = ignoreCase ? needle : oldPattern;
    std::string out;
    size_t from = 0;
    for (;;) {
        size_t p = h.find(n, from);
        if (p == std::string::npos) break;
        out.append(s, from, p - from);
        out += newPattern;
        from = p + n.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s, from, std::string::npos);
    return out;
}

// ---------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------
namespace {

inline bool IsSep(char c) { return c == '\\' || c == '/'; }

// Index of the last separator, or of a drive's ':' when no separator
// follows it; npos for none.
size_t LastPathDelimiter(const std::string& s) {
    for (size_t i = s.size(); i-- > 0;) {
        if (IsSep(s[i])) return i;
    }
    return mirvane::HasDriveLetter(s) ? 1 : std::string::npos;
}

// Index of the dot that starts the extension, or npos.
size_t ExtensionDot(const std::string& s) {
    size_t d = LastPathDelimiter(s);
    size_t dot = s.rfind('.');
    if (dot == std::string::npos) return dot;
    if (d != std::string::npos && dot < d) return std::string::npos;
    return dot;
}

}  // namespace

std::string ExtractFilePath(const std::string& fileName) {
    size_t d = LastPathDelimiter(fileName);
    return d == std::string::npos ? std::string() : fileName.substr(0, d + 1);
}

std::string ExtractFileDir(const std::string& fileName) {
    size_t d = LastPathDelimiter(fileName);
    if (d == std::string::npos) return std::string();
    // A root ("C:\", "/") or a doubled separator keeps its separator.
    if (d > 0 && IsSep(fileName[d]) && !IsSep(fileName[d - 1]) && fileName[d - 1] != ':') return fileName.substr(0, d);
    return fileName.substr(0, d + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    size_t d = LastPathDelimiter(fileName);
    return d == std::string::npos ? fileName : fileName.substr(d + 1);
}

std::string ExtractFileExt(const std::string& fileName) {
    size_t dot = ExtensionDot(fileName);
    return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
    size_t dot = ExtensionDot(fileName);
    return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ext;
}

std::string ExtractFileDrive(const std::string& fileName) {
    if (mirvane::HasDriveLetter(fileName)) return fileName.substr(0, 2);
    if (fileName.size() >= 2 && IsSep(fileName[0]) && IsSep(fileName[1])) {
        // "\\server\share": up to the separator after the share name.
        size_t seps = 0;
        for (size_t i = 2; i < fileName.size(); ++i) {
            if (IsSep(fileName[i]) && ++seps == 2) return fileName.substr(0, i);
        }
        return seps == 1 ? fileName : std::string();
    }
    return std::string();
}

std::string IncludeTrailingBackslash(const std::string& path) {
    if (!path.empty() && IsSep(path.back())) return path;
    return path + '/';
}

std::string ExcludeTrailingBackslash(const std::string& path) {
    if (!path.empty() && IsSep(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::string GetCurrentDir() {
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
}

std::string ExpandFileName(const std::string& fileName) {
    if (fileName.empty()) return std::string();
    std::string prefix, rest;
    char sep = '/';
    if (mirvane::HasDriveLetter(fileName)) {
        prefix = fileName.substr(0, 2);
        rest = fileName.substr(2);
        sep = '\\';
    } else if (IsSep(fileName[0])) {
        rest = fileName;
    } else {
        rest = GetCurrentDir() + "/" + fileName;
    }
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : rest) {
        if (IsSep(c)) flush();
        else part += c;
    }
    flush();
    std::string out = prefix;
    for (const std::string& p : parts) out += sep + p;
    if (parts.empty() || IsSep(fileName.back())) out += sep;
    return out;
}

// ---------------------------------------------------------------------------
// The file system, with Windows' letter-case rule
// ---------------------------------------------------------------------------
namespace {

enum class Kind { Any, File, Folder };

bool StatOf(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

bool IsKind(const struct stat& st, Kind kind) {
    if (kind == Kind::Any) return true;
    return S_ISDIR(st.st_mode) == (kind == Kind::Folder);
}

bool FoldedEqual(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareFolded(a, b) == 0;
}

// The names in a folder ("." and ".." included); empty when it cannot be read.
std::vector<std::string> ReadFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entry of folder whose name equals name in any letter case, of the
// wanted kind; the exact name first, then the lowest in byte order.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name, Kind kind,
                                         bool exactTried = false) {
    struct stat st;
    std::string exact = Join(folder, name);
    if (!exactTried && StatOf(exact, st) && IsKind(st, kind)) return exact;
    if (mirvane::FolderListingCache* cache = mirvane::CurrentFolderListing()) {
        // The listing in letter-case-blind order, byte order among equals:
        // the names that match are one run, lowest first.
        const auto blind = [](const std::string& a, const std::string& b) { return CompareFolded(a, b) < 0; };
        const std::vector<std::string>* names = cache->Entries(
            folder, [](const std::string& a, const std::string& b) {
                const int d = CompareFolded(a, b);
                return d != 0 ? d < 0 : a < b;
            });
        if (!names) return std::nullopt;
        const auto [from, to] = std::equal_range(names->begin(), names->end(), name, blind);
        for (auto n = from; n != to; ++n) {
            if (*n != name && StatOf(Join(folder, *n), st) && IsKind(st, kind)) return Join(folder, *n);
        }
        return std::nullopt;
    }
    std::vector<std::string> names = ReadFolder(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        if (n != name && FoldedEqual(n, name) && StatOf(Join(folder, n), st) && IsKind(st, kind))
            return Join(folder, n);
    }
    return std::nullopt;
}

// An existing entry for a name, its folders and itself found in any letter
// case; nullopt when there is none.
std::optional<std::string> ResolveExisting(const std::string& fileName, Kind kind) {
    if (fileName.empty()) return std::nullopt;
    std::string native = mirvane::NativePath(fileName);
    struct stat st;
    if (StatOf(native, st)) {
        if (IsKind(st, kind)) return native;
    }
    std::vector<std::string> parts;
    std::string part;
    for (char c : native) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return std::nullopt;
    std::string cur = native[0] == '/' ? "/" : "";
    // Its folder exists as written: only the last name needs a match (the
    // walk below would take each exact folder name first as well).
    if (parts.back() != "." && parts.back() != "..") {
        std::string parent = cur;
        for (size_t i = 0; i + 1 < parts.size(); ++i) parent = Join(parent, parts[i]);
        if (parent.empty() || (StatOf(parent, st) && IsKind(st, Kind::Folder)))
            return MatchInFolder(parent, parts.back(), kind, true);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i] == "." || parts[i] == "..") {
            cur = Join(cur, parts[i]);
            continue;
        }
        std::optional<std::string> m = MatchInFolder(cur, parts[i], last ? kind : Kind::Folder);
        if (!m) return std::nullopt;
        cur = *m;
    }
    return cur;
}

// Where a new entry of this name goes: its folder found in any letter case,
// the name as given.
std::string ResolveNew(const std::string& fileName) {
    mirvane::ForgetFolderListings();  // a new entry is on its way
    std::string native = mirvane::NativePath(fileName);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) return native;
    std::string folder = slash == 0 ? "/" : native.substr(0, slash);
    std::optional<std::string> f = ResolveExisting(folder, Kind::Folder);
    return Join(f ? *f : folder, native.substr(slash + 1));
}

int PackFileDate(const struct tm& t) {
    int year = t.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    uint32_t v = static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(t.tm_mon + 1) << 21 |
                 static_cast<uint32_t>(t.tm_mday) << 16 | static_cast<uint32_t>(t.tm_hour) << 11 |
                 static_cast<uint32_t>(t.tm_min) << 5 | static_cast<uint32_t>(t.tm_sec / 2);
    return static_cast<int>(v);
}

int FileDateOf(const struct stat& st) {
    time_t mtime = st.st_mtime;
    struct tm t {};
    if (!localtime_r(&mtime, &t)) return 0;
    if (t.tm_sec > 59) t.tm_sec = 59;  // a leap second
    return PackFileDate(t);
}

int AttributesOf(const std::string& name, const struct stat& st) {
    int attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
    return attr;
}

std::string LastName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FileExists(const std::string& fileName) { return ResolveExisting(fileName, Kind::File).has_value(); }

std::string mirvane::HostPath(const std::string& fileName) {
    if (std::optional<std::string> p = ResolveExisting(fileName, Kind::Any)) return *p;
    return ResolveNew(fileName);
}

bool IsValidIdent(const std::string& s) {
    if (s.empty()) return false;
    auto alpha = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(static_cast<unsigned char>(s[0]))) return false;
    for (unsigned char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

bool DirectoryExists(const std::string& dir) { return ResolveExisting(dir, Kind::Folder).has_value(); }

bool SetCurrentDir(const std::string& dir) {
    std::optional<std::string> folder = ResolveExisting(dir, Kind::Folder);
    return folder && ::chdir(folder->c_str()) == 0;
}

bool CopyFileA(const std::string& existingFileName, const std::string& newFileName, bool failIfExists) {
    std::optional<std::string> source = ResolveExisting(existingFileName, Kind::File);
    if (!source) return false;
    std::optional<std::string> existing = ResolveExisting(newFileName, Kind::Any);
    if (existing && failIfExists) return false;
    std::string target = existing ? *existing : ResolveNew(newFileName);
    int in = ::open(source->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    std::string temp = target + ".copy-" + std::to_string(::getpid());
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(65536);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::fchmod(out, st.st_mode & 07777) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool CreateDir(const std::string& dir) {
    if (dir.empty() || ResolveExisting(dir, Kind::Any)) return false;
    return ::mkdir(ResolveNew(dir).c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& dir) {
    std::string native = mirvane::NativePath(dir);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty()) return false;
    std::string cur = native[0] == '/' ? "/" : "";
    size_t i = 0;
    while (i < native.size()) {
        size_t j = native.find('/', i);
        if (j == std::string::npos) j = native.size();
        std::string part = native.substr(i, j - i);
        i = j + 1;
        if (part.empty()) continue;
        if (part == "." || part == "..") {
            cur = Join(cur, part);
            continue;
        }
        if (std::optional<std::string> m = MatchInFolder(cur, part, Kind::Folder)) {
            cur = *m;
            continue;
        }
        cur = Join(cur, part);
        mirvane::ForgetFolderListings();
        if (::mkdir(cur.c_str(), 0777) != 0) {
            struct stat st;
            if (errno != EEXIST || ::stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        }
    }
    return true;
}

bool RemoveDir(const std::string& dir) {
    std::optional<std::string> p = ResolveExisting(dir, Kind::Folder);
    return p && ::rmdir(p->c_str()) == 0;
}

bool DeleteFile(const std::string& fileName) {
    std::optional<std::string> p = ResolveExisting(fileName, Kind::File);
    return p && ::unlink(p->c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    const mirvane::FolderListingChange change;
    std::optional<std::string> from = ResolveExisting(oldName, Kind::Any);
    if (!from || newName.empty()) return false;
    std::string to = ResolveNew(newName);
    struct stat a, b;
    if (std::optional<std::string> existing = ResolveExisting(newName, Kind::Any)) {
        // Only a change of letter case may meet the old entry itself.
        if (!StatOf(*from, a) || !StatOf(*existing, b) || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
            return false;
        return *from == to || ::rename(from->c_str(), to.c_str()) == 0;
    }
    if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::rename(from->c_str(), to.c_str()) == 0;  // the file system cannot refuse to replace
}

int FileAge(const std::string& fileName) {
    std::optional<std::string> p = ResolveExisting(fileName, Kind::File);
    struct stat st;
    if (!p || !StatOf(*p, st)) return -1;
    return FileDateOf(st);
}

int FileGetAttr(const std::string& fileName) {
    std::optional<std::string> p = ResolveExisting(fileName, Kind::Any);
    struct stat st;
    if (!p || !StatOf(*p, st)) return -1;
    return AttributesOf(LastName(*p), st);
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------
namespace {

constexpr double kMSecsPerDay = 86400000.0;
constexpr int64_t kUnixEpoch = 25569;  // 1970-01-01 as days since 1899-12-30

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Whole days and milliseconds of the day; the fraction counts forward from
// midnight for dates before 1899-12-30 too.
void Split(TDateTime dt, int64_t& days, int64_t& ms) {
    if (!std::isfinite(dt) || std::fabs(dt) > 3e6) throw EConvertError("Invalid date value");
    double whole = std::trunc(dt);
    days = static_cast<int64_t>(whole);
    ms = std::llround(std::fabs(dt - whole) * kMSecsPerDay);
    if (ms >= static_cast<int64_t>(kMSecsPerDay)) {
        ms -= static_cast<int64_t>(kMSecsPerDay);
        days += dt >= 0 ? 1 : -1;
    }
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kUnixEpoch);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    return (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / kMSecsPerDay;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    int64_t days, ms;
    Split(dt, days, ms);
    CivilFromDays(days - kUnixEpoch, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    int64_t days, ms;
    Split(dt, days, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    time_t secs = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    if (ms < 0) ms += 1000;
    struct tm t {};
    localtime_r(&secs, &t);
    if (t.tm_sec > 59) t.tm_sec = 59;
    return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) + EncodeTime(t.tm_hour, t.tm_min, t.tm_sec, ms);
}

int DateTimeToFileDate(TDateTime dt) {
    struct tm t {};
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return PackFileDate(t);
}

TDateTime FileDateToDateTime(int fileDate) {
    uint32_t v = static_cast<uint32_t>(fileDate);
    int year = static_cast<int>(v >> 25) + 1980;
    int month = static_cast<int>(v >> 21 & 0xF);
    int day = static_cast<int>(v >> 16 & 0x1F);
    int hour = static_cast<int>(v >> 11 & 0x1F);
    int min = static_cast<int>(v >> 5 & 0x3F);
    int sec = static_cast<int>(v & 0x1F) * 2;
    return EncodeDate(year, month, day) + EncodeTime(hour, min, sec, 0);
}

// ---------------------------------------------------------------------------
// File search
// ---------------------------------------------------------------------------
namespace mirvane::detail {
struct SearchState {
    std::vector<TSearchRec> entries;
    size_t next = 0;
};
}  // namespace mirvane::detail

namespace {

// The mask as the Win32 matcher reads it: '?' one character or none before
// a dot or the end; '<' (a '*' before a '.') any run that stops at the last
// dot of the name; '"' (a '.' before '?' or '*') a dot or the end.
enum MaskOp : char { kQm = '\x01', kDosStar = '\x02', kDosDot = '\x03', kStar = '\x04' };

std::string TranslateMask(const std::string& mask) {
    std::string trimmed = mask;
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    if (trimmed == "*.*") return std::string(1, kStar);
    std::string out;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        char c = trimmed[i];
        char after = i + 1 < mask.size() ? mask[i + 1] : '\0';
        if (c == '?') out += kQm;
        else if (c == '*') out += after == '.' ? kDosStar : kStar;
        else if (c == '.' && (after == '?' || after == '*')) out += kDosDot;
        else out += static_cast<char>(kCase.upper[U(c)]);
    }
    return out;
}

bool MatchTranslated(const std::string& name, const std::string& ops) {
    const std::string n = AnsiUpperCase(name);
    const size_t len = n.size(), count = ops.size();
    const size_t lastDot = n.rfind('.');
    // can[i][j]: ops from i match the name from j; filled from the end.
    std::vector<char> can((count + 1) * (len + 1), 0);
    auto at = [&](size_t i, size_t j) -> char& { return can[i * (len + 1) + j]; };
    at(count, len) = 1;
    for (size_t i = count; i-- > 0;) {
        for (size_t j = len + 1; j-- > 0;) {
            const bool more = j < len;
            bool ok = false;
            switch (ops[i]) {
            case kStar: ok = at(i + 1, j) || (more && at(i, j + 1)); break;
            case kDosStar: ok = at(i + 1, j) || (more && j != lastDot && at(i, j + 1)); break;
            case kQm: ok = (!more || n[j] == '.') ? at(i + 1, j) : at(i + 1, j + 1); break;
            case kDosDot: ok = more ? (n[j] == '.' && at(i + 1, j + 1)) : at(i + 1, j); break;
            default: ok = more && n[j] == ops[i] && at(i + 1, j + 1); break;
            }
            at(i, j) = ok;
        }
    }
    return at(0, 0);
}

bool SearchOrder(const TSearchRec& a, const TSearchRec& b) {
    auto rank = [](const std::string& n) { return n == "." ? 0 : (n == ".." ? 1 : 2); };
    if (rank(a.Name) != rank(b.Name)) return rank(a.Name) < rank(b.Name);
    if (int d = CompareFolded(a.Name, b.Name)) return d < 0;
    return a.Name < b.Name;
}

void FillRec(TSearchRec& rec, const std::string& name, const struct stat& st) {
    rec.Name = name;
    rec.Attr = AttributesOf(name, st);
    rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    rec.Time = FileDateOf(st);
}

}  // namespace

namespace mirvane {
bool MatchesFileMask(const std::string& name, const std::string& mask) {
    return MatchTranslated(name, TranslateMask(mask));
}

bool ReadFileEntry(const std::string& fileName, TSearchRec& rec) {
    std::optional<std::string> p = ResolveExisting(fileName, Kind::Any);
    struct stat st;
    if (!p || !StatOf(*p, st)) return false;
    FillRec(rec, LastName(*p), st);
    return true;
}
}  // namespace mirvane

int FindFirst(const std::string& path, int attr, TSearchRec& f) {
    constexpr int kFileNotFound = 2, kPathNotFound = 3, kNoMoreFiles = 18;
    f.FindHandle.reset();
    f.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    size_t d = LastPathDelimiter(path);
    std::string folder = d == std::string::npos ? std::string() : path.substr(0, d + 1);
    std::string mask = d == std::string::npos ? path : path.substr(d + 1);
    std::string native = ".";
    if (!folder.empty()) {
        std::optional<std::string> found = ResolveExisting(folder, Kind::Folder);
        if (!found) return kPathNotFound;
        native = *found;
    }
    const std::string ops = TranslateMask(mask);
    if (ops.empty()) return kFileNotFound;
    auto state = std::make_shared<mirvane::detail::SearchState>();
    bool matched = false;
    for (const std::string& name : ReadFolder(native)) {
        if (!MatchTranslated(name, ops)) continue;
        struct stat st;
        if (!StatOf(Join(native, name), st)) continue;
        matched = true;
        TSearchRec rec;
        FillRec(rec, name, st);
        if (rec.Attr & f.ExcludeAttr) continue;
        state->entries.push_back(std::move(rec));
    }
    if (state->entries.empty()) return matched ? kNoMoreFiles : kFileNotFound;
    std::sort(state->entries.begin(), state->entries.end(), SearchOrder);
    f.FindHandle = std::move(state);
    return FindNext(f);
}

int FindNext(TSearchRec& f) {
    constexpr int kNoMoreFiles = 18;
    mirvane::detail::SearchState* s = f.FindHandle.get();
    if (!s || s->next >= s->entries.size()) return kNoMoreFiles;
    const TSearchRec& e = s->entries[s->next++];
    f.Time = e.Time;
    f.Size = e.Size;
    f.Attr = e.Attr;
    f.Name = e.Name;
    return 0;
}

void FindClose(TSearchRec& f) { f.FindHandle.reset(); }
