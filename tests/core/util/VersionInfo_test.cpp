// The version reader on the fixture modules and on made-up files whose
// fixed block carries the codes under test.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "core/util/VersionInfo.h"
#include "support/ResourcesTestFiles.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::FixtureModule;

void ExpectAllStringsEmpty(const TVersionInfo& v) {
    for (const std::string* s : {&v.Comments, &v.CompanyName, &v.FileDescription, &v.InternalName, &v.LegalCopyright,
                                 &v.LegalTradeMarks, &v.OriginalFileName, &v.PrivateBuild, &v.ProductName,
                                 &v.ProductVersion, &v.SpecialBuild})
        EXPECT_EQ(*s, "");
}

void ExpectAllEmpty(const TVersionInfo& v) {
    ExpectAllStringsEmpty(v);
    for (const std::string* s : {&v.FileVersion, &v.ProductVersionNumber, &v.FileOS, &v.FileType, &v.FileSubtype})
        EXPECT_EQ(*s, "");
}

TEST(VersionInfo, ReadsEveryValueOfTheUsTable) {
    TVersionInfo v(FixtureModule("us"));
    EXPECT_EQ(v.Comments, "Fixture comments");
    EXPECT_EQ(v.CompanyName, "Oskvale");
    EXPECT_EQ(v.FileDescription, "Version fixture (US)");
    // From the fixed block, not from the string value "FileVersion".
    EXPECT_EQ(v.FileVersion, "2.1.0.0");
    EXPECT_EQ(v.InternalName, "versionfixture_us");
    EXPECT_EQ(v.LegalCopyright, "Copyright \xA9 1999 Oskvale \x80");
    EXPECT_EQ(v.LegalTradeMarks, "Mirvane\x99");
    EXPECT_EQ(v.OriginalFileName, "libversionfixture_us.so");
    EXPECT_EQ(v.PrivateBuild, "private");
    EXPECT_EQ(v.ProductName, "Mirvane Pro");
    EXPECT_EQ(v.ProductVersionNumber, "2.1.3.4");
    EXPECT_EQ(v.ProductVersion, "2.1 Pro");
    EXPECT_EQ(v.SpecialBuild, "Say \"hi\" \"now\"");
    EXPECT_EQ(v.FileOS, "Windows NT with 32 bit Windows");
    EXPECT_EQ(v.FileType, "Dynamic-Link Library");
    EXPECT_EQ(v.FileSubtype, "");
    EXPECT_EQ(v.Language, 1033u);
    EXPECT_EQ(v.CharacterSet, 1252u);
}

TEST(VersionInfo, OtherStringTableGivesOnlyTheFixedFields) {
    TVersionInfo v(FixtureModule("de"));
    ExpectAllStringsEmpty(v);
    EXPECT_EQ(v.FileVersion, "3.0.0.7");
    EXPECT_EQ(v.ProductVersionNumber, "3.0.0.0");
    EXPECT_EQ(v.FileOS, "32 bit Windows");
    EXPECT_EQ(v.FileType, "Application");
    EXPECT_EQ(v.FileSubtype, "");
}

TEST(VersionInfo, NothingToReadGivesEmptyFields) {
    mirvane::test::TempDir dir;
    for (const std::string& path : {FixtureModule("none"), dir.file("missing.so"), dir.write("text.so", "text"),
                                    dir.str(), std::string()}) {
        TVersionInfo v(path);
        ExpectAllEmpty(v);
        EXPECT_EQ(v.Language, 1033u);
        EXPECT_EQ(v.CharacterSet, 1252u);
    }
}

// A path naming a FIFO must not hang the reader on its open.
TEST(VersionInfo, AFifoIsNoModule) {
    mirvane::test::TempDir dir;
    const std::string fifo = dir.file("pipe.so");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TVersionInfo v(fifo);
    ExpectAllEmpty(v);
}

// A block without a fixed part stops the reader after the buffer is loaded:
// the buffer is released there too (the leak checker would report it).
TEST(VersionInfo, BlockWithoutFixedPartGivesEmptyFields) {
    std::string raw = mirvane::test::RawVersionBlock(FixtureModule("us"));
    ASSERT_FALSE(raw.empty());
    mirvane::test::PutLe(raw, 2, 0, 2);  // wValueLength of the root
    mirvane::test::TempDir dir;
    TVersionInfo v(dir.write("nofixed.so", mirvane::test::MakeElf(MIRVANE_VERSION_SECTION, raw)));
    ExpectAllEmpty(v);
}

// A string entry damaged into a binary one answers its length in bytes and
// need not end in a NUL: the text stops at that length.
TEST(VersionInfo, BinaryStringEntryIsBoundedByItsLength) {
    std::string raw = mirvane::test::RawVersionBlock(FixtureModule("us"));
    ASSERT_FALSE(raw.empty());
    std::string key;
    for (char c : std::string("CompanyName")) key += std::string{c, '\0'};
    key += std::string(2, '\0');
    const size_t at = raw.find(key);
    ASSERT_NE(at, std::string::npos);
    const size_t node = at - 6;
    const size_t value = (at + key.size() + 3) & ~size_t(3);
    const size_t bytes = static_cast<unsigned char>(raw[node + 2]);  // "Oskvale" and its NUL: 8
    ASSERT_EQ(bytes, 8u);
    mirvane::test::PutLe(raw, node + 4, 0, 2);  // wType: binary
    for (size_t i = 0; i < bytes; ++i) raw[value + i] = 'A';
    mirvane::test::TempDir dir;
    TVersionInfo v(dir.write("binary.so", mirvane::test::MakeElf(MIRVANE_VERSION_SECTION, raw)));
    EXPECT_EQ(v.CompanyName, std::string(bytes, 'A'));
    EXPECT_EQ(v.ProductName, "Mirvane Pro");
}

TEST(VersionInfo, TheAddInLibraryNamesItsMakers) {
    TVersionInfo v(std::string(MIRVANE_TEST_BIN) + "/libmirvol.so");
    EXPECT_EQ(v.CompanyName, "Oskvale");
    EXPECT_EQ(v.ProductName, "Mirvane Pro");
    EXPECT_FALSE(v.ProductVersion.empty());
    EXPECT_EQ(v.FileType, "Dynamic-Link Library");
}

// The fixed block of the US fixture with other codes, in a made-up file.
class FixedCodes : public ::testing::Test {
protected:
    void SetUp() override {
        FRaw = mirvane::test::RawVersionBlock(FixtureModule("us"));
        ASSERT_FALSE(FRaw.empty());
    }
    TVersionInfo Read(uint32_t os, uint32_t type, uint32_t subtype, uint32_t fileMS = 0x00020001,
                      uint32_t fileLS = 0) {
        std::string raw = FRaw;
        mirvane::test::PutLe(raw, mirvane::test::kFileOSAt, os, 4);
        mirvane::test::PutLe(raw, mirvane::test::kFileTypeAt, type, 4);
        mirvane::test::PutLe(raw, mirvane::test::kFileSubtypeAt, subtype, 4);
        mirvane::test::PutLe(raw, mirvane::test::kFixedAt + 8, fileMS, 4);
        mirvane::test::PutLe(raw, mirvane::test::kFixedAt + 12, fileLS, 4);
        return TVersionInfo(FDir.write("codes.so", mirvane::test::MakeElf(MIRVANE_VERSION_SECTION, raw)));
    }

    std::string FRaw;
    mirvane::test::TempDir FDir;
};

TEST_F(FixedCodes, OperatingSystemTexts) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0x10000, "MS-Dos"},
        {0x20000, "16 bit OS/2"},
        {0x30000, "32 bit OS/2"},
        {0x40000, "Windows NT"},
        {1, "Windows 3.0 or later"},
        {2, "16 bit OS/2 Presentation Manager"},
        {3, "32 bit OS/2 Presentation Manager"},
        {4, "32 bit Windows"},
        {0x10001, "Windows 3.0 or later with MS-Dos"},
        {0x10004, "32 bit Windows with MS-Dos"},
        {0x20002, "16 bit OS/2 with Presentation Manager"},
        {0x30003, "32 bit OS/2 with Presentation Manager"},
        {0x40004, "Windows NT with 32 bit Windows"},
        {0, "Unknown"},
        {5, "Unknown"},
        {0x50000, "Unknown"},
        {0x40001, "Unknown"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(Read(code, 2, 0).FileOS, text) << std::hex << code;
}

TEST_F(FixedCodes, FileTypeTexts) {
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "Application"},
        {2, "Dynamic-Link Library"},
        {3, "Device Driver"},
        {4, "Font"},
        {5, "Virtual Device Driver"},
        {7, "Static-Link Library"},
        {0, "Unknown"},
        {6, "Unknown"},
        {8, "Unknown"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(Read(4, code, 0).FileType, text) << code;
}

TEST_F(FixedCodes, SubtypeTextsForDriversAndFontsOnly) {
    struct Case {
        uint32_t type;
        uint32_t subtype;
        const char* text;
    };
    const Case cases[] = {
        {3, 1, "Printer"},  {3, 2, "Keyboard"}, {3, 3, "Language"},     {3, 4, "Display"},
        {3, 5, "Mouse"},    {3, 6, "Network"},  {3, 7, "System"},       {3, 8, "Installable"},
        {3, 9, "Sound"},    {3, 10, "Communications"}, {3, 0, "Unknown"}, {3, 11, "Unknown"},
        {4, 1, "Raster"},   {4, 2, "Vector"},   {4, 3, "TrueType"},     {4, 0, "Unknown"},
        {4, 4, "Unknown"},  {1, 3, ""},         {2, 1, ""},             {5, 1, ""},
        {7, 2, ""},         {0, 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(4, c.type, c.subtype).FileSubtype, c.text) << c.type << "/" << c.subtype;
}

TEST_F(FixedCodes, VersionNumbersAreFourDecimalParts) {
    EXPECT_EQ(Read(4, 2, 0, 0x00020001, 0).FileVersion, "2.1.0.0");
    EXPECT_EQ(Read(4, 2, 0, 0xFFFF0000, 0x0001FFFF).FileVersion, "65535.0.1.65535");
    EXPECT_EQ(Read(4, 2, 0, 0x000A0014, 0x001E0028).FileVersion, "10.20.30.40");
}

}  // namespace
