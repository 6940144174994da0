// Feeds arbitrary bytes to the version reader twice: as a whole module file,
// and as the version block inside a well-formed ELF file (so damage to the
// block itself is reached without first getting the ELF headers right).
// Reading never crashes, hangs or reads outside the caller's buffer; every
// answer points into that buffer; a buffer one byte short is refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "core/util/VersionInfo.h"
#include "win/Resources.h"

namespace {

const std::string& Folder() {
    static const std::string folder = mirvane::fuzz::ScratchFolder("version-fuzz").string();
    return folder;
}

void PutLe(std::string& s, size_t at, uint64_t v, int bytes) {
    if (s.size() < at + bytes) s.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A little-endian ELF file of the given class: the null section, the
// version section holding the bytes, and the section name table.
std::string ElfAround(const std::string& block, bool is64) {
    const size_t eh = is64 ? 64 : 52, sh = is64 ? 64 : 40;
    const std::string section = MIRVANE_VERSION_SECTION;
    const std::string names = std::string("\0", 1) + section + '\0' + ".shstrtab" + '\0';
    std::string f(eh, '\0');
    f[0] = 0x7F, f[1] = 'E', f[2] = 'L', f[3] = 'F';
    f[4] = is64 ? 2 : 1;
    f[5] = 1;
    f[6] = 1;
    const size_t dataAt = f.size();
    f += block;
    while (f.size() % 4) f += '\0';
    const size_t namesAt = f.size();
    f += names;
    while (f.size() % 8) f += '\0';
    const size_t shoff = f.size();
    f.resize(shoff + 3 * sh, '\0');
    auto header = [&](size_t i, uint32_t name, uint32_t type, uint64_t off, uint64_t size) {
        const size_t at = shoff + i * sh;
        PutLe(f, at, name, 4);
        PutLe(f, at + 4, type, 4);
        PutLe(f, at + (is64 ? 24 : 16), off, is64 ? 8 : 4);
        PutLe(f, at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
    };
    header(1, 1, 1, dataAt, block.size());
    header(2, static_cast<uint32_t>(1 + section.size() + 1), 3, namesAt, names.size());
    PutLe(f, is64 ? 40 : 32, shoff, is64 ? 8 : 4);
    PutLe(f, is64 ? 52 : 40, eh, 2);
    PutLe(f, is64 ? 58 : 46, sh, 2);
    PutLe(f, is64 ? 60 : 48, 3, 2);
    PutLe(f, is64 ? 62 : 50, 2, 2);
    return f;
}

// An answer must lie inside the buffer. Text answers point past the raw
// block (to its Windows-1252 copy) and end at their length; other answers
// hold their length of bytes.
void CheckAnswer(const std::vector<char>& buffer, const char* query) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(buffer.data(), query, &value, &length)) return;
    const char* p = static_cast<const char*>(value);
    if (p < buffer.data() || p >= buffer.data() + buffer.size()) std::abort();
    const size_t at = static_cast<size_t>(p - buffer.data());
    const size_t room = buffer.size() - at;
    const size_t raw = static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8);
    if (at >= raw) {
        const void* nul = std::memchr(p, 0, room);
        if (!nul) std::abort();
        const size_t chars = static_cast<size_t>(static_cast<const char*>(nul) - p);
        if (length != 0 && length != chars + 1) std::abort();
    } else if (length > raw - at) {
        std::abort();
    }
}

void ReadThroughCalls(const std::string& path) {
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (handle != 0) std::abort();
    if (size == 0) return;
    // Exactly the size asked for, so the sanitizer sees any read beyond it.
    std::vector<char> buffer(size);
    if (size > 1 && GetFileVersionInfoA(path.c_str(), handle, size - 1, buffer.data())) std::abort();
    if (!GetFileVersionInfoA(path.c_str(), handle, size, buffer.data())) std::abort();

    CheckAnswer(buffer, "\\");
    CheckAnswer(buffer, "\\VarFileInfo\\Translation");
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length)) {
        const auto* pairs = static_cast<const unsigned char*>(value);
        for (UINT i = 0; i + 4 <= length && i < 64; i += 4) {
            char table[64];
            std::snprintf(table, sizeof table, "\\StringFileInfo\\%02X%02X%02X%02X\\", pairs[i + 1], pairs[i],
                          pairs[i + 3], pairs[i + 2]);
            for (const char* name : {"CompanyName", "FileDescription", "ProductName", "Comments"})
                CheckAnswer(buffer, (std::string(table) + name).c_str());
        }
    }
    CheckAnswer(buffer, "\\StringFileInfo\\040904E4\\CompanyName");
    CheckAnswer(buffer, "\\StringFileInfo\\040904E4");
    CheckAnswer(buffer, "\\StringFileInfo");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = Folder() + "/module.so";
    const std::string wrapped = Folder() + "/wrapped.so";
    if (!mirvane::fuzz::WriteBytes(file, bytes) || !mirvane::fuzz::WriteBytes(wrapped, ElfAround(bytes, size % 2 == 0))) return 0;

    for (const std::string* path : {&file, &wrapped}) {
        ReadThroughCalls(*path);
        TVersionInfo info(*path);
        // Strings are cut at their NUL; nothing longer than the block can come back.
        if (info.CompanyName.size() > size || info.ProductName.size() > size) std::abort();
    }
    return 0;
}
