// The version calls: reading the version block from a module file by path,
// and damaged files that must give nothing rather than a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/ResourcesTestFiles.h"
#include "support/TempDir.h"
#include "win/Kernel.h"
#include "win/Resources.h"

namespace {

using mirvane::test::FixtureModule;
using mirvane::test::MakeElf;
using mirvane::test::PutLe;
using mirvane::test::RawVersionBlock;

// The version information of a file, loaded as the Windows calls load it.
class VersionBuffer {
public:
    // Follows the order the Windows calls need: ask for the size, make a buffer of that size, then
    // load into it. When either call fails, loaded() stays false, and after a size of 0 the buffer
    // is empty too, so tests check loaded() before they query.
    explicit VersionBuffer(const std::string& path) {
        // Starts at 1 so that the 0 expected by FixedBlockOfTheModule must have been written by
        // the call.
        DWORD handle = 1;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        FHandle = handle;
        if (size == 0) return;
        FData.resize(size);
        FLoaded = GetFileVersionInfoA(path.c_str(), handle, size, FData.data());
    }
    bool loaded() const { return FLoaded; }
    DWORD handle() const { return FHandle; }

    // A string value, or nullopt when the query fails.
    std::optional<std::string> String(const std::string& path, UINT* lengthOut = nullptr) const {
        void* p = nullptr;
        // A deliberately odd start value: if a successful query left the length alone, the
        // comparison in the test would show it.
        UINT len = 12345;
        if (!VerQueryValueA(FData.data(), path.c_str(), &p, &len)) return std::nullopt;
        // Written only on success, so after nullopt the caller's variable still has its old value.
        if (lengthOut) *lengthOut = len;
        // Reads up to the first NUL and ignores the length, so the value must be terminated inside
        // the buffer. The length counts that NUL.
        return std::string(static_cast<const char*>(p));
    }
    // The query text is a single backslash, which asks for the root's value. The length is checked
    // before the cast, so a missing or shorter fixed part gives null. The pointer leads into FData
    // and is valid only while this object lives.
    const VS_FIXEDFILEINFO* Fixed() const {
        void* p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(FData.data(), "\\", &p, &len) || len != sizeof(VS_FIXEDFILEINFO)) return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(p);
    }
    std::vector<WORD> Translations() const {
        void* p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(FData.data(), "\\VarFileInfo\\Translation", &p, &len)) return {};
        // The length is in bytes and a WORD has two, so the two pairs of the fixture, 8 bytes,
        // become four elements. Copying avoids any demand on the alignment of the data.
        std::vector<WORD> out(len / 2);
        std::memcpy(out.data(), p, out.size() * 2);
        return out;
    }

private:
    std::vector<char> FData;
    bool FLoaded = false;
    DWORD FHandle = 0;
};

TEST(ResourcesVersion, FixedBlockOfTheModule) {
    VersionBuffer v(FixtureModule("us"));
    ASSERT_TRUE(v.loaded());
    EXPECT_EQ(v.handle(), 0u);
    const VS_FIXEDFILEINFO* f = v.Fixed();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(f->dwStrucVersion, VS_FFI_STRUCVERSION);
    // Each DWORD packs two parts of the version, the first in the high 16 bits. 0x00020001 is 2.1,
    // and with 0x00030004 below the product version is 2.1.3.4.
    EXPECT_EQ(f->dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(f->dwFileVersionLS, 0u);
    EXPECT_EQ(f->dwProductVersionMS, 0x00020001u);
    EXPECT_EQ(f->dwProductVersionLS, 0x00030004u);
    EXPECT_EQ(f->dwFileFlagsMask, 0x3Fu);
    // VS_FF_PRERELEASE is 0x2 and VS_FF_PRIVATEBUILD 0x8, so the flags are 0xA and lie within the
    // mask 0x3F.
    EXPECT_EQ(f->dwFileFlags, VS_FF_PRERELEASE | VS_FF_PRIVATEBUILD);
    EXPECT_EQ(f->dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(f->dwFileType, VFT_DLL);
    EXPECT_EQ(f->dwFileSubtype, VFT2_UNKNOWN);
    // Pairs of language and code page, in step with the names of the string tables: 0x409 and 1252
    // (0x4E4) belong to 040904E4, 0x407 and 1200 (0x4B0) to 040704B0.
    EXPECT_EQ(v.Translations(), (std::vector<WORD>{0x409, 1252, 0x407, 1200}));
}

TEST(ResourcesVersion, StringsComeBackAsWindows1252) {
    VersionBuffer v(FixtureModule("us"));
    ASSERT_TRUE(v.loaded());
    struct Case {
        const char* path;
        const char* value;
    };
    const Case cases[] = {
        {"\\StringFileInfo\\040904E4\\CompanyName", "Oskvale"},
        {"\\StringFileInfo\\040904E4\\LegalCopyright", "Copyright \xA9 1999 Oskvale \x80"},
        {"\\StringFileInfo\\040904E4\\LegalTradeMarks", "Mirvane\x99"},
        {"\\StringFileInfo\\040904E4\\SpecialBuild", "Say \"hi\" \"now\""},
        // Keys match in any case, and the leading backslash may be left out.
        {"\\stringfileinfo\\040904e4\\companyname", "Oskvale"},
        {"StringFileInfo\\040904E4\\ProductName", "Mirvane Pro"},
        {"\\StringFileInfo\\040704B0\\CompanyName", "Oskvale GmbH"},
    };
    for (const auto& c : cases) {
        UINT len = 0;
        auto s = v.String(c.path, &len);
        ASSERT_TRUE(s.has_value()) << c.path;
        EXPECT_EQ(*s, c.value) << c.path;
        // The terminating NUL is counted: "Oskvale" has 7 letters and must answer 8.
        EXPECT_EQ(len, std::strlen(c.value) + 1) << c.path;
    }
    // The misses lie at different depths: a value, a table, a value, a top-level block, and a path
    // that goes on below a string. ProductName exists in 040904E4 but not in 040704B0, so a query
    // must not fall back to the other table.
    for (const char* missing : {"\\StringFileInfo\\040904E4\\NoSuchValue", "\\StringFileInfo\\041104E4\\CompanyName",
                                "\\StringFileInfo\\040704B0\\ProductName", "\\NoSuchBlock",
                                "\\StringFileInfo\\040904E4\\CompanyName\\Deeper"})
        EXPECT_FALSE(v.String(missing).has_value()) << missing;
}

TEST(ResourcesVersion, BadQueryArgumentsFail) {
    VersionBuffer v(FixtureModule("us"));
    void* p = nullptr;
    UINT len = 0;
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &p, &len));
    // The buffer is loaded by hand because VersionBuffer does not give out its data, and the calls
    // below need to pass single null arguments.
    std::vector<char> buffer(GetFileVersionInfoSizeA(FixtureModule("us").c_str(), nullptr));
    ASSERT_TRUE(GetFileVersionInfoA(FixtureModule("us").c_str(), 0, static_cast<DWORD>(buffer.size()), buffer.data()));
    EXPECT_FALSE(VerQueryValueA(buffer.data(), nullptr, &p, &len));
    EXPECT_FALSE(VerQueryValueA(buffer.data(), "\\", nullptr, &len));
    // The caller may leave out the length, but not the place for the result pointer.
    EXPECT_TRUE(VerQueryValueA(buffer.data(), "\\", &p, nullptr));
}

TEST(ResourcesVersion, BufferMustHoldTheWholeInformation) {
    const std::string path = FixtureModule("us");
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> buffer(size, 'x');
    // One byte less than the reported size must be refused, so that size is the true minimum and a
    // cut block is never handed out as a success.
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, buffer.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size, nullptr));
    EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()));
}

TEST(ResourcesVersion, ModulesAndFilesWithoutABlock) {
    mirvane::test::TempDir dir;
    // The "none" fixture is a proper module that only lacks the version block; the others fail
    // earlier, when the file is opened or its header read. The literal for short.so is split after
    // \x7F because E is a hexadecimal digit and would be taken into the escape.
    const std::string cases[] = {
        FixtureModule("none"),
        dir.str(),                                   // a folder
        dir.file("missing.so"),                      // no file
        dir.write("empty.so", ""),                   // empty
        dir.write("text.so", "just some text\r\n"),  // not ELF
        dir.write("short.so", "\x7F" "ELF\x02\x01"),  // cut in the header
        "",
    };
    for (const auto& path : cases) {
        // Starts at 7 to prove that the handle is cleared on failure too.
        DWORD handle = 7;
        // Each case expects the same error code, so without the reset a code left from the round
        // before could pass for this one.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u) << path;
        EXPECT_EQ(handle, 0u) << path;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND) << path;
        char buffer[4096];
        EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, sizeof buffer, buffer)) << path;
    }
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST(ResourcesVersion, PathMayUseBackslashes) {
    std::string path = FixtureModule("de");
    std::replace(path.begin(), path.end(), '/', '\\');
    VersionBuffer v(path);
    ASSERT_TRUE(v.loaded());
    ASSERT_NE(v.Fixed(), nullptr);
    // The low half holds the last two version parts, so 7 stands for 0.7. It also proves that the
    // "de" module was read and not "us", whose value is 0.
    EXPECT_EQ(v.Fixed()->dwFileVersionLS, 7u);
}

// Made-up files: the version block of the fixture in a minimal ELF file of
// either class, with or without extended section numbering.
TEST(ResourcesVersion, ReadsEitherElfClass) {
    const std::string raw = RawVersionBlock(FixtureModule("us"));
    // Guards the rest of the test: with an empty block the made-up files would have nothing to
    // compare.
    ASSERT_GT(raw.size(), 100u);
    mirvane::test::TempDir dir;
    const mirvane::test::ElfOptions options[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& o : options) {
        const std::string path = dir.write("made.so", MakeElf(MIRVANE_VERSION_SECTION, raw, o));
        VersionBuffer v(path);
        ASSERT_TRUE(v.loaded()) << o.is64 << o.extendedNumbering;
        EXPECT_EQ(v.String("\\StringFileInfo\\040904E4\\CompanyName"), "Oskvale");
        // Reading the block back from the made file shows that MakeElf stored it unchanged.
        EXPECT_EQ(RawVersionBlock(path), raw);
    }
    // Only that section name counts.
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.write("other.so", MakeElf(".mvversio", raw)).c_str(), nullptr), 0u);
    // Both names come close to the real one, so the whole name has to match, not just its
    // beginning.
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.write("other.so", MakeElf(".mvversion2", raw)).c_str(), nullptr), 0u);
    // Trailing bytes after the block (padding of the section) are ignored.
    VersionBuffer padded(dir.write("padded.so", MakeElf(MIRVANE_VERSION_SECTION, raw + std::string(64, '\xEE'))));
    // The block's own length field decides where it ends, not the size of the section, which is 64
    // bytes larger here.
    ASSERT_TRUE(padded.loaded());
    EXPECT_EQ(padded.String("\\StringFileInfo\\040904E4\\ProductVersion"), "2.1 Pro");
}

// Damage in the ELF structure: every case gives no version information.
TEST(ResourcesVersion, DamagedElfGivesNothing) {
    const std::string raw = RawVersionBlock(FixtureModule("us"));
    ASSERT_FALSE(raw.empty());
    mirvane::test::ElfLayout at;
    const std::string good = MakeElf(MIRVANE_VERSION_SECTION, raw, {}, &at);
    // Entry 0 of the section table is the reserved empty one. Entry 1 describes the version data
    // and entry 2 the table of section names.
    const size_t section1 = at.headersOffset + at.headerSize;
    const size_t section2 = section1 + at.headerSize;
    struct Case {
        const char* what;
        size_t offset;
        uint64_t value;
        int bytes;
    };
    // The fixed offsets are those of the 64-bit ELF layout, so they fit only the file that MakeElf
    // makes by default. In "section table offset wraps" the offset is 64 below the wrap; adding
    // three 64-byte headers gives 128, which looks valid unless the overflow is noticed. Section
    // type 8 means no bytes in the file. The block starts with three 16-bit fields, so its length
    // 4 is shorter than its own head, and its key begins at byte 6.
    const Case cases[] = {
        {"big-endian", 5, 2, 1},
        {"unknown class", 4, 3, 1},
        {"section table beyond the file", 0x28, 0x7FFFFFFFFFFFFFF0ull, 8},
        {"section table offset wraps", 0x28, 0xFFFFFFFFFFFFFFC0ull, 8},
        {"no section table", 0x28, 0, 8},
        {"section headers too small", 0x3A, 16, 2},
        {"too many sections", 0x3C, 0xFFFE, 2},
        {"name table index out of range", 0x3E, 3, 2},
        {"name table beyond the file", section2 + 24, 0xFFFFFFF0ull, 8},
        {"name table huge", section2 + 32, 0x7FFFFFFFFFFFull, 8},
        {"name offset beyond the table", section1, 0xFFFFFF, 4},
        {"section data beyond the file", section1 + 24, 1u << 30, 8},
        {"section data offset wraps", section1 + 24, 0xFFFFFFFFFFFFFF00ull, 8},
        {"section without data", section1 + 4, 8, 4},
        {"section size cut below the block", section1 + 32, 20, 8},
        {"block longer than the section", at.sectionOffset, raw.size() + 4, 2},
        {"block length too small", at.sectionOffset, 4, 2},
        {"root key changed", at.sectionOffset + 6, 'X', 2},
    };
    mirvane::test::TempDir dir;
    for (const auto& c : cases) {
        // Each case starts from the undamaged bytes, so it shows the effect of its one change
        // alone.
        std::string bytes = good;
        PutLe(bytes, c.offset, c.value, c.bytes);
        const std::string path = dir.write("damaged.so", bytes);
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u) << c.what;
        char buffer[8192];
        EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, sizeof buffer, buffer)) << c.what;
    }
    // Cut anywhere before its end, the file gives nothing.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        // Steps of 7 keep the number of files down, and since 7 has no factor in common with 8,
        // the cuts fall at every position within the 8-byte fields.
        const std::string path = dir.write("cut.so", good.substr(0, cut));
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u) << cut;
    }
}

// Damage inside the block: what is still whole is answered, the rest fails.
TEST(ResourcesVersion, DamagedBlockAnswersWhatIsWhole) {
    const std::string raw = RawVersionBlock(FixtureModule("us"));
    ASSERT_FALSE(raw.empty());
    mirvane::test::TempDir dir;
    // StringFileInfo is the root's first child, right after the fixed block.
    const size_t child = mirvane::test::kFixedAt + sizeof(VS_FIXEDFILEINFO);
    struct Case {
        const char* what;
        size_t offset;
        uint64_t value;
        int bytes;
    };
    // A node starts with its length, and its value length follows at byte 2. Length 0 would keep a
    // walk over the children on the same spot for ever. Length 10 leaves 4 bytes after the 6-byte
    // head, two UTF-16 units of the key and no terminator. 0xFFFF must end beyond the root,
    // because the child does not start at 0 and the root's own length is also 16 bits wide.
    const Case cases[] = {
        {"child length zero", child, 0, 2},
        {"child longer than the root", child, 0xFFFF, 2},
        {"child cut inside its key", child, 10, 2},
        {"value length past the node", child + 2, 0xFFFF, 2},
    };
    for (const auto& c : cases) {
        std::string block = raw;
        PutLe(block, c.offset, c.value, c.bytes);
        VersionBuffer v(dir.write("block.so", MakeElf(MIRVANE_VERSION_SECTION, block)));
        // Loading looks at the root, which is intact here, so it still succeeds; the damage shows
        // only when a query reaches the child.
        ASSERT_TRUE(v.loaded()) << c.what;
        ASSERT_NE(v.Fixed(), nullptr) << c.what;
        EXPECT_EQ(v.Fixed()->dwFileVersionMS, 0x00020001u) << c.what;
        // Each of these breaks StringFileInfo or hides its tables.
        EXPECT_FALSE(v.String("\\StringFileInfo\\040904E4\\CompanyName").has_value()) << c.what;
    }
    // A block with no fixed part has no "\".
    std::string noFixed = raw;
    // Byte 2 of the block is the root's value length. With 0 there, Fixed() gives null whether the
    // query fails or answers a length that does not match.
    PutLe(noFixed, 2, 0, 2);
    VersionBuffer v(dir.write("nofixed.so", MakeElf(MIRVANE_VERSION_SECTION, noFixed)));
    ASSERT_TRUE(v.loaded());
    EXPECT_EQ(v.Fixed(), nullptr);
}

// Random damage to the block and the ELF headers: never a crash, never a
// read outside the buffers (the sanitizers watch), and a string that comes
// back is always terminated inside the buffer.
TEST(ResourcesVersion, RandomDamageNeverCrashes) {
    const std::string raw = RawVersionBlock(FixtureModule("us"));
    ASSERT_FALSE(raw.empty());
    mirvane::test::ElfLayout at;
    const std::string good = MakeElf(MIRVANE_VERSION_SECTION, raw, {}, &at);
    mirvane::test::TempDir dir;
    const std::string path = dir.file("random.so");
    // The seed is constant and the standard lays down the sequence of mt19937, so a failing round
    // comes back in every run.
    std::mt19937 random(20240611);
    // Covers the root's value, binary data, strings from both tables, and a node that only holds
    // other nodes.
    const char* queries[] = {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\CompanyName",
                             "\\StringFileInfo\\040904E4\\SpecialBuild", "\\StringFileInfo\\040704B0\\CompanyName",
                             "\\StringFileInfo"};
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = good;
        // One to six bytes are changed in a round.
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i) {
            // Mostly inside the block, sometimes in the ELF headers.
            size_t offset = random() % 4 == 0 ? (random() % 2 ? random() % 64 : at.headersOffset + random() % (3 * at.headerSize))
                                              : at.sectionOffset + random() % raw.size();
            // One choice in four goes to the headers, split evenly between the first 64 bytes and
            // the three section headers. A place may be hit twice or get the value it had, so a
            // round can leave the file whole.
            bytes[offset] = static_cast<char>(random());
        }
        dir.write("random.so", bytes);
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        // A refused file is a good outcome and ends the round.
        if (size == 0) continue;
        // Exactly the reported size, with no spare room, so that a read past the end leaves the
        // allocation and the sanitizers can see it.
        std::vector<char> buffer(size);
        // Once a size has been given for a file, loading the same file with that size must work.
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()));
        ++loaded;
        for (const char* q : queries) {
            void* p = nullptr;
            UINT len = 0;
            // A query may fail on damaged data; only an answer has to meet the bounds below.
            if (!VerQueryValueA(buffer.data(), q, &p, &len)) continue;
            const char* s = static_cast<const char*>(p);
            ASSERT_GE(s, buffer.data());
            // The end of the value may touch the end of the buffer but not pass it. For strings
            // the length includes the NUL, so that byte is inside as well.
            ASSERT_LE(s + len, buffer.data() + buffer.size()) << q;
        }
    }
    EXPECT_GT(loaded, 100);  // the damage did not simply make every file unreadable
}

}  // namespace
