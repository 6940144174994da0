// Files for the resource and version tests: the fixture modules built from
// tests/helpers/versionfixtures, and small ELF files made up on the spot to
// carry a given (or damaged) version block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/Resources.h"

namespace mirvane::test {

// The fixture modules: "us" (string table 040904E4 and named resources),
// "de" (another string table only), "none" (no version block).
// Appended in steps: see FixturePath.
inline std::string FixtureModule(const std::string& name) {
    std::string path = MIRVANE_TEST_BIN;
    path.append("/libversionfixture_").append(name).append(".so");
    return path;
}

inline std::string FixtureSource(const std::string& name) {
    std::string path = MIRVANE_FIXTURES;
    path.append("/../helpers/versionfixtures/").append(name);
    return path;
}

// The raw VS_VERSIONINFO block of a file, as GetFileVersionInfoA copies it;
// empty when the file has none.
inline std::string RawVersionBlock(const std::string& path) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return {};
    std::vector<char> buffer(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, buffer.data())) return {};
    size_t raw = static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8);
    return std::string(buffer.data(), raw);
}

inline void PutLe(std::string& s, size_t at, uint64_t v, int bytes) {
    if (s.size() < at + bytes) s.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct ElfLayout {
    size_t sectionOffset = 0;   // where the section's bytes start
    size_t headersOffset = 0;   // the section header table
    size_t headerSize = 0;      // one section header
};

struct ElfOptions {
    bool is64 = true;
    bool extendedNumbering = false;  // counts kept in section 0
};

// A minimal little-endian ELF file: the null section, the named section with
// the bytes, and the section name table.
inline std::string MakeElf(const std::string& section, const std::string& data, ElfOptions o = {},
                           ElfLayout* layout = nullptr) {
    const size_t eh = o.is64 ? 64 : 52, sh = o.is64 ? 64 : 40;
    std::string names = std::string("\0", 1) + section + '\0' + ".shstrtab" + '\0';
    std::string f(eh, '\0');
    f[0] = 0x7F, f[1] = 'E', f[2] = 'L', f[3] = 'F';
    f[4] = o.is64 ? 2 : 1;
    f[5] = 1;
    f[6] = 1;
    PutLe(f, 16, 3, 2);   // ET_DYN
    PutLe(f, 18, o.is64 ? 62 : 3, 2);
    PutLe(f, 20, 1, 4);
    const size_t dataAt = eh;
    f += data;
    while (f.size() % 4) f += '\0';
    const size_t namesAt = f.size();
    f += names;
    while (f.size() % 8) f += '\0';
    const size_t shoff = f.size();
    f.resize(shoff + 3 * sh, '\0');
    auto header = [&](size_t i, uint32_t name, uint32_t type, uint64_t off, uint64_t size, uint32_t link) {
        size_t at = shoff + i * sh;
        PutLe(f, at, name, 4);
        PutLe(f, at + 4, type, 4);
        PutLe(f, at + (o.is64 ? 24 : 16), off, o.is64 ? 8 : 4);
        PutLe(f, at + (o.is64 ? 32 : 20), size, o.is64 ? 8 : 4);
        PutLe(f, at + (o.is64 ? 40 : 24), link, 4);
    };
    header(0, 0, 0, 0, o.extendedNumbering ? 3 : 0, o.extendedNumbering ? 2 : 0);
    header(1, 1, 1, dataAt, data.size(), 0);
    header(2, static_cast<uint32_t>(1 + section.size() + 1), 3, namesAt, names.size(), 0);
    PutLe(f, o.is64 ? 40 : 32, shoff, o.is64 ? 8 : 4);
    PutLe(f, o.is64 ? 52 : 40, eh, 2);
    PutLe(f, o.is64 ? 58 : 46, sh, 2);
    PutLe(f, o.is64 ? 60 : 48, o.extendedNumbering ? 0 : 3, 2);
    PutLe(f, o.is64 ? 62 : 50, o.extendedNumbering ? 0xFFFF : 2, 2);
    if (layout) *layout = {dataAt, shoff, sh};
    return f;
}

// Offsets into a raw version block as mvrc writes it: the fixed block
// follows the root's header and key.
constexpr size_t kFixedAt = 40;
constexpr size_t kFileOSAt = kFixedAt + 32;
constexpr size_t kFileTypeAt = kFixedAt + 36;
constexpr size_t kFileSubtypeAt = kFixedAt + 40;

}  // namespace mirvane::test
