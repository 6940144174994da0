// The platform's base, below the window layer: the class library's
// exception tree, formatting and number conversions, case mapping and
// comparisons, string helpers and file names as text. Strings are bytes
// of the Windows-1252 code page. vcl/SysUtils.h re-exports all of it.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// Root of the class library's exception tree. The message is what a report
// shows; what() hands the same bytes to std::exception users.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    ~Exception() override = default;

    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

    // The exception's class name, as the class library reports it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

#define MIRVANE_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                               \
    public:                                                                  \
        using Base::Base;                                                    \
        const char* ClassName() const noexcept override { return #Name; }    \
    }

// The silent exception: unwinds without a report.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EAbort"; }
};

MIRVANE_EXCEPTION_CLASS(EConvertError, Exception);
MIRVANE_EXCEPTION_CLASS(EInOutError, Exception);
MIRVANE_EXCEPTION_CLASS(EOutOfMemory, Exception);
MIRVANE_EXCEPTION_CLASS(EOSError, Exception);

// Raises the silent exception.
[[noreturn]] void Abort();

namespace mirvane::detail {
template <typename T>
decltype(auto) FormatArg(const T& value) {
    if constexpr (std::is_same_v<std::decay_t<T>, std::string>)
        return value.c_str();
    else
        return value;
}
std::string FormatRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace mirvane::detail

// printf-style formatting; std::string arguments may be passed as they are.
template <typename... Args>
std::string Format(const char* format, const Args&... args) {
    return mirvane::detail::FormatRaw(format, mirvane::detail::FormatArg(args)...);
}

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
// Decimal (optionally signed) or "$"/"0x" hexadecimal; raises EConvertError.
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int def);
bool TryStrToInt(const std::string& text, int& value);

// ---------------------------------------------------------------------------
// Case mapping and comparisons. Every comparison answers -1, 0 or 1 and reads
// the bytes as unsigned.
//
// Case mapping of Windows-1252 (AnsiUpperCase / AnsiLowerCase):
//   a-z <-> A-Z, 0x9A s-caron <-> 0x8A, 0x9C oe <-> 0x8C, 0x9E z-caron <->
//   0x8E, 0xFF y-diaeresis <-> 0x9F, 0xE0-0xFE <-> 0xC0-0xDE except 0xF7
//   (division sign) and 0xD7 (multiplication sign). 0xDF sharp s, 0xB5 micro,
//   0x83 f-hook, 0xAA and 0xBA (ordinals) have no other case.
//
// CompareStr: plain bytes. CompareText / SameText: ASCII letters folded to
// upper case, then bytes.
//
// AnsiCompareText / AnsiCompareStr / AnsiSameText: the fixed "locale-aware"
// collation, modelled on the Windows word sort of code page 1252. Both
// strings are read as sequences of weighted elements; the levels are
// compared one after the other, each over the whole string:
//   1. base weight of every element (accents stripped, case folded);
//   2. accent weight of every element;
//   3. the ignorable marks: hyphen 0x2D (1), apostrophe 0x27 (2) and soft
//      hyphen 0xAD (3) carry no base weight; their (position, weight) lists
//      are compared, a string without marks before one with them, an earlier
//      mark before a later one;
//   4. the case-folded bytes (never decides for the table below; keeps the
//      order total).
// AnsiCompareText stops there: it is 0 exactly when the case-folded strings
// are equal. AnsiCompareStr refines it and never contradicts it:
//   5. case of every element, lower before upper;
//   6. the bytes themselves, so only identical strings compare equal.
//
// Base weights, lowest first; an accented letter shares its base letter's
// weight and differs by accent, in the accent order given:
//   control bytes 0x00-0x1F, 0x7F and the unassigned 0x81 0x8D 0x8F 0x90 0x9D,
//     each its own weight, in byte order
//   space 0x20, no-break space 0xA0
//   ! " # $ % & ( ) * , . / : ; ? @ [ \ ] ^ _ ` { | } ~ + < = >, each its own
//   then the other symbols, each its own, in byte order: 0x80 0x82 0x84-0x89
//     0x8B 0x91-0x99 0x9B 0xA1-0xA9 0xAB 0xAC 0xAE-0xB1 0xB4 0xB6-0xB8 0xBB
//     0xBC-0xBF 0xD7 0xF7
//   digits 0 1 2 3 ... 9; superscripts 0xB9 0xB2 0xB3 are 1 2 3 with accent
//   letters a .. z, then thorn (0xFE/0xDE), then micro sign 0xB5
//   accents, in order: none, acute, grave, circumflex, diaeresis, tilde,
//     ring, cedilla, caron, stroke, hook, ordinal/superscript, ligature,
//     no-break:
//     a: a acute E1/C1, grave E0/C0, circumflex E2/C2, diaeresis E4/C4,
//        tilde E3/C3, ring E5/C5, ordinal AA
//     c: cedilla E7/C7      d: eth F0/D0 (stroke)     f: hook 83
//     e: E9/C9 E8/C8 EA/CA EB/CB            i: ED/CD EC/CC EE/CE EF/CF
//     n: tilde F1/D1        s: caron 9A/8A            z: caron 9E/8E
//     o: F3/D3 F2/D2 F4/D4 F6/D6 F5/D5, stroke F8/D8, ordinal BA
//     u: FA/DA F9/D9 FB/DB FC/DC            y: acute FD/DD, diaeresis FF/9F
//   ligatures expand to two elements, both with the ligature accent:
//     ae E6/C6 = a e, oe 9C/8C = o e, sharp s DF = s s
// ---------------------------------------------------------------------------
int CompareStr(const std::string& a, const std::string& b);
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
int AnsiCompareStr(const std::string& a, const std::string& b);
int AnsiCompareText(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);
std::string UpperCase(const std::string& s);      // ASCII only
std::string LowerCase(const std::string& s);      // ASCII only
std::string AnsiUpperCase(const std::string& s);  // Windows-1252
std::string AnsiLowerCase(const std::string& s);  // Windows-1252

namespace mirvane::detail {
// The table path of AnsiCompareText and AnsiCompareStr without their quick
// pass for plain ASCII; the tests hold the two to the same order.
int TableCompareText(const std::string& a, const std::string& b);
int TableCompareStr(const std::string& a, const std::string& b);
}  // namespace mirvane::detail

namespace mirvane {
// One byte through the Windows-1252 case mapping.
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
}  // namespace mirvane

// Characters <= ' ' are trimmed.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// 1-based index of the first occurrence of sub in s; 0 when absent or empty.
int Pos(const std::string& sub, const std::string& s);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// rfIgnoreCase matches through the Windows-1252 case mapping.
std::string StringReplace(const std::string& s, const std::string& oldPattern,
                          const std::string& newPattern, TReplaceFlags flags);

// ---------------------------------------------------------------------------
// File names. The name helpers work on the text alone and take '\' and '/'
// as separators (and "X:" as a drive).
// ---------------------------------------------------------------------------
std::string ExtractFilePath(const std::string& fileName);   // with separator
std::string ExtractFileDir(const std::string& fileName);    // without
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);    // with the dot
std::string ExtractFileDrive(const std::string& fileName);  // "C:", "\\srv\share"
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
// Adds this system's separator unless the path ends in either separator.
std::string IncludeTrailingBackslash(const std::string& path);
// Removes one trailing separator, either kind.
std::string ExcludeTrailingBackslash(const std::string& path);
// Absolute form with "." and ".." resolved; relative names start from the
// current folder. Drive paths keep their drive and use '\', others '/'.
std::string ExpandFileName(const std::string& fileName);
std::string GetCurrentDir();

namespace mirvane {
// Whether the path starts with a drive letter and ':'.
bool HasDriveLetter(const std::string& path);
// Whether a path from this system's root is its own expansion: "/" and
// names of no backslash, no empty part before the last and no "." or ".."
// part. Reading a tree expands and normalizes thousands of such names.
bool IsExpandedHostPath(const std::string& path);
}  // namespace mirvane

namespace mirvane::detail {
// The bytes compared through the Windows-1252 case mapping (upper case),
// then the lengths: the order of AnsiSameText's equality.
int CompareFolded(const std::string& a, const std::string& b);
}  // namespace mirvane::detail
