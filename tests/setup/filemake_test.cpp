#include "setup/filemake.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

std::string Int32(int32_t n) {
    uint32_t u = static_cast<uint32_t>(n);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
}

std::string Entry(const std::string& name, const std::string& data) {
    return Int32(static_cast<int32_t>(name.size())) + name + Int32(static_cast<int32_t>(data.size())) + data;
}

std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return s;
}

// Every file below a folder, as relative paths.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// A string stream that logs the size of every read.
class TLoggingStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    int32_t Read(void* Buffer, int32_t Count) override {
        Reads.push_back(Count);
        return TStringStream::Read(Buffer, Count);
    }
    std::vector<int32_t> Reads;
};

// A drive root of its own, so "C:\..." targets land in a test folder.
class DriveRoot : public mirvane::test::ScopedEnv {
public:
    explicit DriveRoot(const std::string& root) : ScopedEnv("MIRVANE_DRIVE_ROOT", root) {}
};

// ---------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
    const char* label;
    std::string name;
    size_t size;
    const char* file;  // where it lands below the target
};

class ArchiveRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ArchiveRoundTrip, ExtractsWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    TempDir dir;
    const std::string data = Bytes(c.size);
    TStringStream archive;
    WriteSetupArchive(&archive, {{c.name, data}, {"next.txt", "next"}});
    archive.SetPosition(0);

    ASSERT_EQ(ReadEntryCount(&archive), 2);
    std::string peeked;
    PeekEntryName(&archive, peeked);
    EXPECT_EQ(peeked, c.name);
    EXPECT_EQ(archive.Position(), 4);
    int64_t next = 0;
    ASSERT_TRUE(NextEntryPosition(&archive, 4, next));
    EXPECT_EQ(ExtractEntry(dir.str() + "/", &archive), static_cast<int32_t>(c.size));
    EXPECT_EQ(archive.Position(), next);
    EXPECT_EQ(ReadFileBytes(dir.file(c.file)), data);
    EXPECT_TRUE(fs::is_regular_file(dir.file(c.file)));

    EXPECT_EQ(ExtractEntry(dir.str() + "/", &archive), 4);
    EXPECT_EQ(ReadFileBytes(dir.file("next.txt")), "next");
    EXPECT_EQ(archive.Position(), archive.Size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveRoundTrip,
    testing::Values(RoundTripCase{"empty", "empty.txt", 0, "empty.txt"},
                    RoundTripCase{"one_buffer", "mirvol.dll", 2048, "mirvol.dll"},
                    RoundTripCase{"two_buffers", "mirvol.dll", 2049, "mirvol.dll"},
                    RoundTripCase{"large", "big.bin", 100000, "big.bin"},
                    RoundTripCase{"subfolder", "help\\a.hlp", 10, "help/a.hlp"},
                    RoundTripCase{"deep_mixed_separators", "doc/sub\\deep\\b.txt", 3, "doc/sub/deep/b.txt"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

TEST(Archive, CopiesThroughABufferOf2048Bytes) {
    for (size_t size : {size_t{0}, size_t{2048}, size_t{2049}}) {
        TempDir dir;
        TLoggingStream archive(Entry("f.bin", Bytes(size)));
        ExtractEntry(dir.str() + "/", &archive);
        // The name's count and bytes and the size come first.
        std::vector<int32_t> data(archive.Reads.begin() + 3, archive.Reads.end());
        std::vector<int32_t> expected;
        if (size == 2048) expected = {2048};
        if (size == 2049) expected = {2048, 1};
        EXPECT_EQ(data, expected) << size;
        EXPECT_EQ(ReadFileBytes(dir.file("f.bin")).size(), size);
    }
}

TEST(Archive, ReplacesALongerFileExactly) {
    TempDir dir;
    dir.write("mirvol.dll", std::string(5000, 'x'));
    ::chmod(dir.file("mirvol.dll").c_str(), 0750);
    TStringStream archive(Entry("mirvol.dll", "short"));
    ExtractEntry(dir.str() + "/", &archive);
    EXPECT_EQ(ReadFileBytes(dir.file("mirvol.dll")), "short");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("mirvol.dll").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    // No temporary file stays behind.
    EXPECT_EQ(Tree(dir.path()), std::vector<std::string>{"mirvol.dll"});
}

TEST(Archive, FindsExistingFoldersInAnyCase) {
    TempDir dir;
    fs::create_directory(dir.file("Help"));
    TStringStream archive(Entry("HELP\\a.hlp", "a"));
    ExtractEntry(dir.str() + "/", &archive);
    EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"Help", "Help/a.hlp"}));
}

TEST(Archive, DriveTargetsMapBelowTheDriveRoot) {
    TempDir dir;
    DriveRoot root(dir.str());
    TStringStream archive(Entry("mirvol.dll", "lib"));
    ExtractEntry("C:\\Mirvane\\", &archive);
    EXPECT_EQ(ReadFileBytes(dir.file("c/Mirvane/mirvol.dll")), "lib");
}

TEST(Archive, TargetMustBeAFullPath) {
    for (const char* target : {"", "Mirvane\\", "C:Mirvane\\", "\\Mirvane\\", "\\\\server\\share\\"}) {
        TempDir dir;
        DriveRoot root(dir.str());
        TStringStream archive(Entry("f.txt", "f"));
        EXPECT_THROW(ExtractEntry(target, &archive), ESetupArchiveError) << target;
        EXPECT_TRUE(Tree(dir.path()).empty()) << target;
    }
    EXPECT_TRUE(IsFullTargetDir("C:\\Mirvane"));
    EXPECT_TRUE(IsFullTargetDir("c:/Mirvane"));
    EXPECT_TRUE(IsFullTargetDir("/opt/mirvane"));
}

TEST(Archive, PathJoinsAddNoDoubledSeparator) {
    EXPECT_EQ(WithTrailingBackslash("C:\\Mirvane"), "C:\\Mirvane\\");
    EXPECT_EQ(WithTrailingBackslash("C:\\Mirvane\\"), "C:\\Mirvane\\");
    EXPECT_EQ(WithTrailingBackslash("/opt/x/"), "/opt/x/");
    EXPECT_EQ(TargetFileName("C:\\", "mirvol.dll"), "C:\\mirvol.dll");
}

TEST(Archive, PeekRestoresThePositionAlsoOnFailure) {
    TStringStream good(Int32(1) + Entry("name.txt", "abc"));
    good.SetPosition(4);
    std::string name;
    PeekEntryName(&good, name);
    EXPECT_EQ(name, "name.txt");
    EXPECT_EQ(good.Position(), 4);

    TStringStream bad(Int32(1) + Int32(50) + "short");
    bad.SetPosition(4);
    EXPECT_THROW(PeekEntryName(&bad, name), ESetupArchiveError);
    EXPECT_EQ(bad.Position(), 4);
}

// ---------------------------------------------------------------------------
// Damaged and hostile archives

class UnsafeArchive : public testing::TestWithParam<const char*> {};

TEST_P(UnsafeArchive, RefusesTheEntryWritesNothingAndSkipsIt) {
    TempDir dir;
    DriveRoot root(dir.file("drives"));
    const std::string target = dir.file("root/sub/target");
    fs::create_directories(target);
    TFileStream archive(FixturePath(std::string("setup/") + GetParam()), fmOpenRead);
    ASSERT_EQ(ReadEntryCount(&archive), 2);
    const int64_t start = archive.Position();
    EXPECT_THROW(ExtractEntry(target + "/", &archive), ESetupArchiveError);
    EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"root", "root/sub", "root/sub/target"}));

    int64_t next = 0;
    ASSERT_TRUE(NextEntryPosition(&archive, start, next));
    archive.SetPosition(next);
    EXPECT_EQ(ExtractEntry(target + "/", &archive), 12);
    EXPECT_EQ(ReadFileBytes(target + "/ok.txt"), "still here\r\n");
    EXPECT_EQ(Tree(target), std::vector<std::string>{"ok.txt"});
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnsafeArchive,
                         testing::Values("unsafe-dotdot-back.dat", "unsafe-dotdot-slash.dat",
                                         "unsafe-dotdot-inner.dat", "unsafe-dotdot-only.dat",
                                         "unsafe-root-back.dat", "unsafe-root-slash.dat", "unsafe-drive.dat",
                                         "unsafe-drive-relative.dat", "unsafe-empty.dat"));

TEST(Archive, SafeNames) {
    for (const char* name : {"mirvol.dll", "help\\a.hlp", "a..b\\..c", "...\\x", "sub/b.txt"}) {
        EXPECT_TRUE(IsSafeEntryName(name)) << name;
        EXPECT_EQ(UnsafeEntryNameReason(name), "") << name;
    }
}

struct RefusedName {
    std::string Name;
    std::string Shown;  // as the message shows it
    const char* Reason;
};

void PrintTo(const RefusedName& c, std::ostream* os) { *os << c.Shown; }

class RefusedEntryName : public testing::TestWithParam<RefusedName> {};

// The message shows the whole name, a NUL or line break escaped, with the
// reason it is refused.
TEST_P(RefusedEntryName, IsShownWholeWithItsReason) {
    const RefusedName& c = GetParam();
    EXPECT_FALSE(IsSafeEntryName(c.Name));
    EXPECT_EQ(UnsafeEntryNameReason(c.Name), c.Reason);
    EXPECT_EQ(DisplayEntryName(c.Name), c.Shown);
    const std::string expected =
        "The setup archive holds the file name \"" + c.Shown + "\", which is refused: " + c.Reason + ".";
    EXPECT_EQ(UnsafeEntryNameMessage(c.Name), expected);
    // The reader says the same for the entry, and writes nothing.
    TempDir dir;
    TStringStream archive(Entry(c.Name, "x"));
    try {
        ExtractEntry(dir.str() + "/", &archive);
        ADD_FAILURE() << "extracted";
    } catch (const ESetupArchiveError& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_TRUE(Tree(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedEntryName,
    testing::Values(RefusedName{std::string("mirvol.dll\0..\\..\\evil", 21), "mirvol.dll\\x00..\\..\\evil",
                                "it holds a NUL byte"},
                    RefusedName{std::string("\0", 1), "\\x00", "it holds a NUL byte"},
                    RefusedName{"", "", "it is empty"},
                    RefusedName{"C:\\Windows\\x.dll", "C:\\Windows\\x.dll", "it names a drive"},
                    RefusedName{"c:x.dll", "c:x.dll", "it names a drive"},
                    RefusedName{"file.txt:stream", "file.txt:stream", "it holds a colon"},
                    RefusedName{"\\Windows\\x.dll", "\\Windows\\x.dll", "it is an absolute path"},
                    RefusedName{"/etc/passwd", "/etc/passwd", "it is an absolute path"},
                    RefusedName{"help\\..\\..\\x", "help\\..\\..\\x",
                                "a \"..\" part would lead outside the target directory"},
                    RefusedName{"help/..", "help/..", "a \"..\" part would lead outside the target directory"},
                    RefusedName{"..", "..", "a \"..\" part would lead outside the target directory"},
                    RefusedName{"a\r\n\x7f\\..\\x", "a\\x0D\\x0A\\x7F\\..\\x",
                                "a \"..\" part would lead outside the target directory"}));

TEST(Archive, CutOffDataLeavesTheInstalledLibraryWhole) {
    TempDir dir;
    dir.write("mirvol.dll", "the installed library");
    TFileStream archive(FixturePath("setup/cutoff-data.dat"), fmOpenRead);
    ASSERT_EQ(ReadEntryCount(&archive), 1);
    const int64_t start = archive.Position();
    EXPECT_THROW(ExtractEntry(dir.str() + "/", &archive), ESetupArchiveError);
    EXPECT_EQ(ReadFileBytes(dir.file("mirvol.dll")), "the installed library");
    EXPECT_EQ(Tree(dir.path()), std::vector<std::string>{"mirvol.dll"});
    // A cut-off entry has no next one to skip to.
    int64_t next = 0;
    EXPECT_FALSE(NextEntryPosition(&archive, start, next));
}

TEST(Archive, DamagedEntriesRaiseAndWriteNothing) {
    for (const char* fixture : {"negative-size.dat", "cutoff-name.dat", "cutoff-size.dat"}) {
        TempDir dir;
        dir.write("mirvol.dll", "old");
        TFileStream archive(FixturePath(std::string("setup/") + fixture), fmOpenRead);
        ASSERT_GE(ReadEntryCount(&archive), 1);
        const int64_t start = archive.Position();
        EXPECT_THROW(ExtractEntry(dir.str() + "/", &archive), ESetupArchiveError) << fixture;
        EXPECT_EQ(ReadFileBytes(dir.file("mirvol.dll")), "old") << fixture;
        EXPECT_EQ(Tree(dir.path()), std::vector<std::string>{"mirvol.dll"}) << fixture;
        archive.SetPosition(start + 1);
        int64_t next = 0;
        EXPECT_FALSE(NextEntryPosition(&archive, start, next)) << fixture;
        EXPECT_EQ(archive.Position(), start + 1) << fixture;
    }
}

TEST(Archive, CountBelowOneOrUnreadableIsAnError) {
    for (const char* fixture : {"count-zero.dat", "count-negative.dat", "count-cutoff.dat", "empty.dat"}) {
        TFileStream archive(FixturePath(std::string("setup/") + fixture), fmOpenRead);
        EXPECT_THROW(ReadEntryCount(&archive), ESetupArchiveError) << fixture;
    }
}

TEST(Archive, GoodFixtureExtractsEveryFile) {
    TempDir dir;
    TFileStream archive(FixturePath("setup/good.dat"), fmOpenRead);
    const int32_t count = ReadEntryCount(&archive);
    ASSERT_EQ(count, 3);
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < count; ++i) sizes.push_back(ExtractEntry(dir.str() + "/", &archive));
    EXPECT_EQ(sizes, (std::vector<int32_t>{2308, 0, 3}));
    EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"doc", "doc/sub", "doc/sub/b.txt", "help", "help/a.hlp",
                                                          "mirvol.dll"}));
    EXPECT_EQ(ReadFileBytes(dir.file("doc/sub/b.txt")), "b\r\n");
}

// A stream that claims billions of bytes and holds only a few fields.
class TSparseStream : public TStream {
public:
    TSparseStream(int64_t size, std::vector<std::pair<int64_t, int32_t>> fields)
        : FSize(size), FFields(std::move(fields)) {}
    int32_t Read(void* Buffer, int32_t Count) override {
        int32_t n = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(Count, FSize - FPos)));
        auto* out = static_cast<unsigned char*>(Buffer);
        for (int32_t i = 0; i < n; ++i) {
            out[i] = 0;
            for (const auto& [at, value] : FFields)
                if (FPos + i >= at && FPos + i < at + 4)
                    out[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * (FPos + i - at)));
        }
        FPos += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, uint16_t Origin) override {
        int64_t base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPos : FSize;
        FPos = base + Offset;
        return FPos;
    }

private:
    int64_t FSize;
    int64_t FPos = 0;
    std::vector<std::pair<int64_t, int32_t>> FFields;
};

TEST(Archive, SkipOffsetIsSummedIn64Bits) {
    const int64_t start = 3000000000LL;
    const int32_t big = 0x7FFFFFF0;
    const int64_t sizeAt = start + 4 + big;
    const int64_t expected = sizeAt + 4 + big;
    TSparseStream archive(expected + 10, {{start, big}, {sizeAt, big}});
    archive.SetPosition(17);
    int64_t next = 0;
    ASSERT_TRUE(NextEntryPosition(&archive, start, next));
    EXPECT_EQ(next, expected);
    EXPECT_GT(next, int64_t{1} << 32);
    EXPECT_EQ(archive.Position(), 17);
}

TEST(Archive, WriterRefusesWhatTheReaderWouldRefuse) {
    TStringStream archive;
    EXPECT_THROW(WriteSetupArchive(&archive, {}), ESetupArchiveError);
    EXPECT_THROW(WriteSetupArchive(&archive, {{"ok.txt", "a"}, {"..\\evil", "b"}}), ESetupArchiveError);
    EXPECT_EQ(archive.Size(), 0);
}

TEST(Archive, WriterLayoutIsCountThenEntries) {
    TStringStream archive;
    WriteSetupArchive(&archive, {{"a", "xy"}, {"dir\\b", ""}});
    EXPECT_EQ(archive.DataString(), Int32(2) + Entry("a", "xy") + Entry("dir\\b", ""));
}

TEST(Archive, ArchiveFileIsReplacedWhole) {
    TempDir dir;
    dir.write("setup.dat", "old archive");
    WriteSetupArchiveFile(dir.file("setup.dat"), {{"a", "xy"}});
    EXPECT_EQ(ReadFileBytes(dir.file("setup.dat")), Int32(1) + Entry("a", "xy"));
    EXPECT_THROW(WriteSetupArchiveFile(dir.file("setup.dat"), {{"/abs", "xy"}}), ESetupArchiveError);
    EXPECT_EQ(ReadFileBytes(dir.file("setup.dat")), Int32(1) + Entry("a", "xy"));
    EXPECT_EQ(Tree(dir.path()), std::vector<std::string>{"setup.dat"});
}

}  // namespace
