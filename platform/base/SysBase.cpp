#include "base/SysBase.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>
#include <vector>

#include <unistd.h>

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
    // Equal leading bytes weigh the same on every level and sit at the same
    // places, so the comparison starts behind them: paths share long
    // leading folders, often with a mark in them ("x86_64-linux-gnu").
    size_t start = 0;
    for (uint64_t x, y; start + 8 <= n; start += 8) {
        std::memcpy(&x, p + start, 8);
        std::memcpy(&y, q + start, 8);
        if (x != y) break;
    }
    while (start < n && p[start] == q[start]) ++start;
    // Equal bytes are equal on every level, whatever they hold.
    if (start == n && a.size() == b.size()) {
        result = 0;
        return true;
    }
    int caseOrder = 0;
    for (size_t i = start; i < n; ++i) {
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
int CompareFolded(const std::string& a, const std::string& b) { return ::CompareFolded(a, b); }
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

bool mirvane::IsExpandedHostPath(const std::string& fileName) {
    if (fileName.empty() || fileName[0] != '/') return false;
    size_t part = 1;  // where the current part starts
    for (size_t i = 1; i <= fileName.size(); ++i) {
        const char c = i < fileName.size() ? fileName[i] : '/';
        if (c == '\\') return false;
        if (c != '/') continue;
        const size_t length = i - part;
        if (length == 0 && i < fileName.size()) return false;
        if (fileName[part] == '.' && (length == 1 || (length == 2 && fileName[part + 1] == '.'))) return false;
        part = i + 1;
    }
    return true;
}

std::string ExpandFileName(const std::string& fileName) {
    if (fileName.empty()) return std::string();
    if (mirvane::IsExpandedHostPath(fileName)) return fileName;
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

bool mirvane::HasDriveLetter(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
