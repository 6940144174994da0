// Modules and their resources: module handles, the string table, named
// binary resources (bitmaps, icons, cursors, raw data) and the version block.
//
// A module handle is the load address of a shared object (or of the main
// program), as an HMODULE is an image base on Windows. Each module's
// resources are compiled into it by mvrc (see resources/README.md): the
// string table and named resources register themselves here when the module
// loads, keyed by the module; the version block lives in the ELF section
// ".mvversion" and is read from the file by path, as the Windows version
// calls read a file.
#pragma once

#include "win/Windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Modules

namespace mirvane {
// The module that holds the given address (code or data), or null.
HMODULE ModuleFromAddress(const void* address);
}  // namespace mirvane

namespace mirvane::detail {
// One per module: hidden visibility keeps every shared object's own copy.
[[gnu::visibility("hidden")]] inline const char ModuleAnchor = 0;
}  // namespace mirvane::detail

// The calling module's own handle (the class library's HInstance): the
// add-in library inside the add-in, the program inside the program.
[[gnu::visibility("hidden")]] inline HINSTANCE HInstance() {
    return mirvane::ModuleFromAddress(&mirvane::detail::ModuleAnchor);
}

// Null: the main program. Otherwise a loaded module by file name (any case)
// or by full path; null when none is loaded.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The module's full path. Answers the characters copied without the NUL;
// when the buffer is too small the path is cut to size - 1 characters and
// the answer is size. 0 for an unknown module.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Loads a shared object (counted, as on Windows); null when it cannot be
// loaded. FreeLibrary drops one count.
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// An exported symbol of a loaded module, or null.
void* GetProcAddress(HMODULE module, LPCSTR procName);

namespace mirvane {
std::string GetModuleFileName(HMODULE module);
}  // namespace mirvane

// ---------------------------------------------------------------------------
// String table

// Copies string `id` of the module's string table into the buffer, cut to
// bufferMax - 1 characters and NUL-terminated. Answers the characters copied
// (0 when the string does not exist or bufferMax < 1).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

namespace mirvane {
// The class library's LoadStr: the whole string, empty when missing.
std::string LoadStr(HINSTANCE instance, UINT id);
// A string of the calling module's own table.
[[gnu::visibility("hidden")]] inline std::string LoadStr(UINT id) { return LoadStr(HInstance(), id); }
}  // namespace mirvane

// ---------------------------------------------------------------------------
// Named resources

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// Resource types, with their Win32 numbers. A picture is stored as its file
// (BMP, PNG, ICO or CUR bytes); decoding is the visual platform's business.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

// Names are case-insensitive; "#123" names the integer id 123.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Calls back for every resource of the type in resource order (names in
// upper case sorted by byte, then integer ids ascending; so an icon's index
// among the icon groups is its place in this order) until the callback
// answers FALSE.
using ENUMRESNAMEPROCA = BOOL (*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);

// What a module's generated resource file registers (written by mvrc).
namespace mirvane {
struct ResourceStringEntry {
    uint32_t Id;
    uint32_t Length;
    const char* Text;
};
struct ResourceEntry {
    uint32_t Type;        // RT_* number
    uint32_t Id;          // integer id when Name is null
    const char* Name;     // upper case, or null
    const unsigned char* Data;
    uint32_t Size;
};
struct ModuleResourceTable {
    const char* Module;  // target name, for diagnostics
    const ResourceStringEntry* Strings;
    size_t StringCount;
    const ResourceEntry* Resources;
    size_t ResourceCount;
};
// The table must live in the module it describes: the module is found from
// its address.
void RegisterModuleResources(const ModuleResourceTable* table);
void UnregisterModuleResources(const ModuleResourceTable* table);
}  // namespace mirvane

// ---------------------------------------------------------------------------
// Version information

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;

constexpr DWORD VS_FF_DEBUG = 0x00000001;
constexpr DWORD VS_FF_PRERELEASE = 0x00000002;
constexpr DWORD VS_FF_PATCHED = 0x00000004;
constexpr DWORD VS_FF_PRIVATEBUILD = 0x00000008;
constexpr DWORD VS_FF_INFOINFERRED = 0x00000010;
constexpr DWORD VS_FF_SPECIALBUILD = 0x00000020;

constexpr DWORD VOS_UNKNOWN = 0x00000000;
constexpr DWORD VOS_DOS = 0x00010000;
constexpr DWORD VOS_OS216 = 0x00020000;
constexpr DWORD VOS_OS232 = 0x00030000;
constexpr DWORD VOS_NT = 0x00040000;
constexpr DWORD VOS__BASE = 0x00000000;
constexpr DWORD VOS__WINDOWS16 = 0x00000001;
constexpr DWORD VOS__PM16 = 0x00000002;
constexpr DWORD VOS__PM32 = 0x00000003;
constexpr DWORD VOS__WINDOWS32 = 0x00000004;
constexpr DWORD VOS_DOS_WINDOWS16 = 0x00010001;
constexpr DWORD VOS_DOS_WINDOWS32 = 0x00010004;
constexpr DWORD VOS_OS216_PM16 = 0x00020002;
constexpr DWORD VOS_OS232_PM32 = 0x00030003;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;

constexpr DWORD VFT_UNKNOWN = 0x00000000;
constexpr DWORD VFT_APP = 0x00000001;
constexpr DWORD VFT_DLL = 0x00000002;
constexpr DWORD VFT_DRV = 0x00000003;
constexpr DWORD VFT_FONT = 0x00000004;
constexpr DWORD VFT_VXD = 0x00000005;
constexpr DWORD VFT_STATIC_LIB = 0x00000007;

constexpr DWORD VFT2_UNKNOWN = 0x00000000;
constexpr DWORD VFT2_DRV_PRINTER = 0x00000001;
constexpr DWORD VFT2_DRV_KEYBOARD = 0x00000002;
constexpr DWORD VFT2_DRV_LANGUAGE = 0x00000003;
constexpr DWORD VFT2_DRV_DISPLAY = 0x00000004;
constexpr DWORD VFT2_DRV_MOUSE = 0x00000005;
constexpr DWORD VFT2_DRV_NETWORK = 0x00000006;
constexpr DWORD VFT2_DRV_SYSTEM = 0x00000007;
constexpr DWORD VFT2_DRV_INSTALLABLE = 0x00000008;
constexpr DWORD VFT2_DRV_SOUND = 0x00000009;
constexpr DWORD VFT2_DRV_COMM = 0x0000000A;
constexpr DWORD VFT2_DRV_INPUTMETHOD = 0x0000000B;
constexpr DWORD VFT2_DRV_VERSIONED_PRINTER = 0x0000000C;
constexpr DWORD VFT2_FONT_RASTER = 0x00000001;
constexpr DWORD VFT2_FONT_VECTOR = 0x00000002;
constexpr DWORD VFT2_FONT_TRUETYPE = 0x00000003;

// The ELF section that holds a module's VS_VERSIONINFO block.
#define MIRVANE_VERSION_SECTION ".mvversion"

// Size of the buffer GetFileVersionInfoA needs; 0 when the file has no
// readable version block (missing, not ELF, damaged). *handle becomes 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
// Fills the buffer (at least the size above); FALSE when the block cannot
// be read or the buffer is too small.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);
// Looks up "\" (the VS_FIXEDFILEINFO), "\VarFileInfo\Translation" (pairs of
// language and code page) or "\StringFileInfo\<table>\<name>" (a
// Windows-1252 string; *len counts its characters with the NUL) in a buffer
// that GetFileVersionInfoA filled. Keys match in any case.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* len);

// ---------------------------------------------------------------------------
// Windows-1252 and UTF-16, as MultiByteToWideChar and WideCharToMultiByte
// convert them for that code page: the five unassigned bytes map to the
// control characters of the same number; a character the code page lacks
// becomes "?".
namespace mirvane {

inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline char16_t Cp1252ToUtf16(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
}

inline std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(Cp1252ToUtf16(static_cast<unsigned char>(c)));
    return out;
}

// One code unit; surrogates and characters outside the code page give '?'.
inline char Utf16ToCp1252(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u) return static_cast<char>(0x80 + i);
    return '?';
}

inline std::string Utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        // A surrogate pair is one character: one '?'.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        out.push_back(Utf16ToCp1252(u));
    }
    return out;
}

}  // namespace mirvane
