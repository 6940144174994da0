/*
 * Pins the name, mask, date and file functions of SysUtils. Tables check the functions that work
 * on text and numbers; the SysUtilsFiles fixture then lays out a small folder for each test, and
 * its Find runs a whole search and returns the names in order. Pack builds DOS date stamps on its
 * own, so the date tests and the file tests compare against a value the tested code did not make.
 * Through the disk tests runs one rule: a name is found in any letter case and with either
 * separator, while the entry on disk keeps its own spelling.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::TempDir;
namespace fs = std::filesystem;

using mirvane::test::ScopedEnv;

TEST(SysUtilsNames, SplitsWithEitherSeparator) {
    struct Case { const char* in; const char* path; const char* dir; const char* name; const char* ext; const char* drive; };
    const Case cases[] = {
        {"C:\\proj\\unit1.cpp", "C:\\proj\\", "C:\\proj", "unit1.cpp", ".cpp", "C:"},
        {"/home/u/proj/unit1.cpp", "/home/u/proj/", "/home/u/proj", "unit1.cpp", ".cpp", ""},
        {"proj\\sub/unit1.h", "proj\\sub/", "proj\\sub", "unit1.h", ".h", ""},
        {"C:\\unit1", "C:\\", "C:\\", "unit1", "", "C:"},
        {"/unit1.pas", "/", "/", "unit1.pas", ".pas", ""},
        {"C:unit1.pas", "C:", "C:", "unit1.pas", ".pas", "C:"},
        {"unit1.tar.gz", "", "", "unit1.tar.gz", ".gz", ""},
        {"dir.d\\readme", "dir.d\\", "dir.d", "readme", "", ""},
        {"a\\\\b", "a\\\\", "a\\\\", "b", "", ""},
        {"\\\\server\\share\\x.cpp", "\\\\server\\share\\", "\\\\server\\share", "x.cpp", ".cpp", "\\\\server\\share"},
        {"//server/share/x.cpp", "//server/share/", "//server/share", "x.cpp", ".cpp", "//server/share"},
        {"", "", "", "", "", ""},
        {"name.", "", "", "name.", ".", ""},
        {"a:b", "a:", "a:", "b", "", "a:"},  // a drive letter, as on Windows
    };
    // The input follows the failed check as a message, since the table rows have no names of their
    // own.
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in;
        EXPECT_EQ(ExtractFileDir(c.in), c.dir) << c.in;
        EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in;
        EXPECT_EQ(ExtractFileExt(c.in), c.ext) << c.in;
        EXPECT_EQ(ExtractFileDrive(c.in), c.drive) << c.in;
    }
}

TEST(SysUtilsNames, ChangeAndTrailingSeparators) {
    EXPECT_EQ(ChangeFileExt("C:\\p\\unit1.cpp", ".h"), "C:\\p\\unit1.h");
    // The dot belongs to the folder, so the extension is added to unit1 and not put in place of
    // .d/unit1.
    EXPECT_EQ(ChangeFileExt("p.d/unit1", ".dfm"), "p.d/unit1.dfm");
    EXPECT_EQ(ChangeFileExt("unit1.cpp", ""), "unit1");
    // Only the last extension is replaced, so a.b.c keeps its .b.
    EXPECT_EQ(ChangeFileExt("a.b.c", ".x"), "a.b.x");

    EXPECT_EQ(IncludeTrailingBackslash("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(IncludeTrailingBackslash("/tmp/x/"), "/tmp/x/");
    // A backslash already counts as a trailing separator, so no slash is added behind it.
    EXPECT_EQ(IncludeTrailingBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(ExcludeTrailingBackslash("/tmp/x/"), "/tmp/x");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\x\\"), "C:\\x");
    EXPECT_EQ(ExcludeTrailingBackslash("/tmp/x"), "/tmp/x");
}

// Paths with a drive come out with backslashes and the others with slashes, whichever went in.
// Runs of separators shrink to one, and a .. at the root is dropped. One trailing separator is
// kept, so /x/./ gives /x/ while /x/. gives /x. Names such as ... and ..y are ordinary names and
// must stay.
TEST(SysUtilsNames, ExpandFileNameResolvesDots) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"C:\\a\\b\\..\\c\\.\\d.h", "C:\\a\\c\\d.h"},
        {"c:/a//b", "c:\\a\\b"},
        {"C:\\..\\x", "C:\\x"},
        {"C:", "C:\\"},
        {"/x/./y/../z", "/x/z"},
        {"/..", "/"},
        {"\\x\\y\\", "/x/y/"},
        {"/x/y/", "/x/y/"},
        // Paths that may already be their own expansion, and look-alikes.
        {"/", "/"},
        {"//", "/"},
        {"/x", "/x"},
        {"/x//y", "/x/y"},
        {"/x/y//", "/x/y/"},
        {"/x/.", "/x"},
        {"/x/..", "/"},
        {"/x/./", "/x/"},
        {"/.x/..y/...", "/.x/..y/..."},
        {"/x/.hidden/a.b", "/x/.hidden/a.b"},
        {"/x\\y", "/x/y"},
        {"/x/y\\", "/x/y/"},
        {"/usr/share/fpcsrc/3.2.2/rtl/unix/sysutils.pp", "/usr/share/fpcsrc/3.2.2/rtl/unix/sysutils.pp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
    // A relative path is joined to the current folder before the dots are resolved: a and ..
    // cancel out, which leaves b/c.cpp.
    EXPECT_EQ(ExpandFileName("a/../b\\c.cpp"), GetCurrentDir() + "/b/c.cpp");
    EXPECT_EQ(ExpandFileName("."), GetCurrentDir());
}

TEST(SysUtilsMask, Win32Rules) {
    struct Case { const char* mask; const char* name; bool match; };
    const Case cases[] = {
        {"*", "abc", true},             {"*", ".hidden", true},          {"*.*", "readme", true},
        {"*.*", "a.b", true},           {"*.cpp", "Unit1.CPP", true},    {"*.cpp", "unit1.cpp.bak", false},
        {"*.cpp", "x.y.cpp", true},     {"*.cpp", ".cpp", true},         {"*.h", "x.hpp", false},
        {"?", "a", true},               {"?", "ab", false},              {"a?", "a", true},
        {"???", "ab", true},            {"a??.txt", "a.txt", true},      {"a??.txt", "abcd.txt", false},
        {"a?c", "ac", false},           {"*.", "readme", true},          {"*.", "a.b", false},
        {"f.*", "f", true},             {"f.*", "f.c", true},            {"f.*", "fx", false},
        {"unit?.pas", "UNIT1.PAS", true}, {"*a", "ba", true},            {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},       {"\xE9*", "\xC9t\xC9.txt", true}, {"*.*.", "x", true},
        {"", "a", false},               {"unit1.cpp", "UNIT1.cpp", true}, {"unit1.cpp", "unit1.cp", false},
        {"a*.*", "abc", true},          {"*.t?t", "x.txt", true},        {"*.t?t", "x.tt", false},
    };
    // The table puts the mask first but the function takes the name first; swapped, both are still
    // strings and would compile.
    for (const Case& c : cases)
        EXPECT_EQ(mirvane::MatchesFileMask(c.name, c.mask), c.match) << c.mask << " ~ " << c.name;
}

TEST(SysUtilsDates, EncodeDecode) {
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. From 36526 for 1 January 2000, 31 +
    // 28 days lead to 36585 for 29 February.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(2000, 2, 29), 36585.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // 2001 is no leap year. Parts out of range raise and do not roll over into the next month or
    // day.
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2000, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);

    int y, m, d, h, mi, s, ms;
    // Before day 0 the whole part counts back but the fraction still counts forward: -1.25 is day
    // -1, 29 December, at 0.25 of a day, which is 6:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({1899, 12, 29, 6, 0, 0, 0}));
    // The last millisecond of a day must come back in full and not round up to midnight of the
    // next day.
    TDateTime t = EncodeDate(2023, 7, 14) + EncodeTime(23, 59, 59, 999);
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({2023, 7, 14, 23, 59, 59, 999}));

    TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    EXPECT_LT(now, EncodeDate(2100, 1, 1));
}

// Packs a DOS stamp: seven bits of years since 1980, four of month, five of day, five of hour, six
// of minute, five of half seconds. 2001-02-03 04:05:07 stores 21, 2, 3, 4, 5 and 3, so its second
// reads back as 6. The unsigned cast is needed because years from 2044 on reach the top bit, which
// makes the int negative.
int Pack(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<int>(static_cast<uint32_t>(y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s / 2);
}

TEST(SysUtilsDates, FileDateRoundTrip) {
    struct Case { int y, mo, d, h, mi, s; };
    // Holds both ends of the range, 1980 and 2107, a leap day, and 2038-01-19 03:14:08, one second
    // past what a signed 32-bit time can count. The 2107 and 2050 stamps are negative as int, so a
    // test for a sign would wrongly turn them away.
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0},   {2107, 12, 31, 23, 59, 58}, {2000, 2, 29, 12, 34, 56},
        {1999, 12, 31, 23, 59, 58}, {2038, 1, 19, 3, 14, 8}, {2050, 6, 15, 0, 0, 2},
    };
    for (const Case& c : cases) {
        int stamp = Pack(c.y, c.mo, c.d, c.h, c.mi, c.s);
        TDateTime dt = FileDateToDateTime(stamp);
        EXPECT_EQ(dt, EncodeDate(c.y, c.mo, c.d) + EncodeTime(c.h, c.mi, c.s, 0));
        EXPECT_EQ(DateTimeToFileDate(dt), stamp) << c.y;
    }
    // Every two seconds of a day and every day of a leap year come back.
    for (int sec = 0; sec < 86400; sec += 2) {
        int stamp = Pack(2024, 2, 29, sec / 3600, sec / 60 % 60, sec % 60);
        ASSERT_EQ(DateTimeToFileDate(FileDateToDateTime(stamp)), stamp) << sec;
    }
    // Adding 1 moves one whole day, and the time is an even second, so the stamp can hold it
    // without loss.
    for (TDateTime day = EncodeDate(2024, 1, 1); day < EncodeDate(2025, 1, 1); day += 1) {
        int stamp = DateTimeToFileDate(day + EncodeTime(13, 7, 30, 0));
        ASSERT_EQ(DateTimeToFileDate(FileDateToDateTime(stamp)), stamp);
    }
    // Odd seconds and milliseconds fall to the even second below.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 59, 999)), Pack(2001, 2, 3, 4, 5, 58));
    // Outside the DOS range.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
    // 2108 - 1980 is 128, one more than seven bits hold. The answer 0 is itself no valid stamp, as
    // InvalidStampsRaise shows, so it can't be taken for a date.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0);
}

TEST(SysUtilsDates, InvalidStampsRaise) {
    // Each value fits its bit field but is no real date or time: month 13, 29 February 2001, hour
    // 24, minute 60, 30 half seconds, which would be second 60, and day 0. A plain 0 has both
    // month and day 0.
    const int bad[] = {0, Pack(2001, 13, 1, 0, 0, 0), Pack(2001, 2, 29, 0, 0, 0), Pack(2001, 1, 1, 24, 0, 0),
                       Pack(2001, 1, 1, 0, 60, 0), Pack(2001, 1, 1, 0, 0, 0) | 30, Pack(2001, 1, 0, 0, 0, 0)};
    for (int stamp : bad) EXPECT_THROW(FileDateToDateTime(stamp), EConvertError) << std::hex << stamp;
}

// Sets a file's change time to a local date and time.
void SetLocalTime(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving time applies on that date; a
    // fixed 0 could shift the hour by one in summer.
    t.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = mktime(&t);
    // ASSERT leaves only this helper, not the calling test, and it needs a void function.
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// GoogleTest builds a new fixture for each test, so a test may rename or delete these files
// without harm to the next.
class SysUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The upper-case letter and the seven bytes matter: tests look for the stored spelling and
        // SearchRecordFields expects Size 7.
        dir.write("Unit1.cpp", "int x;\n");
        dir.write("unit1.h", "");
        dir.write("README", "read me");
        dir.write(".hidden.cpp", "");
        dir.write("sub/inner.pas", "unit inner;");
        std::string ro = dir.write("ro.cpp", "x");
        ::chmod(ro.c_str(), 0444);
    }
    // Names FindFirst reports, in order.
    std::vector<std::string> Find(const std::string& path, int attr, int* firstResult = nullptr) {
        // FindFirst already puts the first match in rec, so the name is taken before FindNext is
        // called. The record is closed even when FindFirst failed. firstResult hands back the code
        // of FindFirst alone, not the code that ended the loop.
        std::vector<std::string> names;
        TSearchRec rec;
        int r = FindFirst(path, attr, rec);
        if (firstResult) *firstResult = r;
        if (r == 0) {
            do names.push_back(rec.Name);
            while (FindNext(rec) == 0);
        }
        FindClose(rec);
        return names;
    }
    TempDir dir;
};

TEST_F(SysUtilsFiles, FindFirstAttributesAndOrder) {
    using V = std::vector<std::string>;
    const std::string d = dir.str();
    // Attribute 0 still reports the read-only ro.cpp but leaves out the hidden file. The order
    // ignores letter case; in byte order Unit1.cpp would come before ro.cpp.
    EXPECT_EQ(Find(d + "/*.cpp", 0), V({"ro.cpp", "Unit1.cpp"}));
    EXPECT_EQ(Find(d + "/*.CPP", faHidden), V({".hidden.cpp", "ro.cpp", "Unit1.cpp"}));
    EXPECT_EQ(Find(d + "/*.*", faArchive | faReadOnly), V({"README", "ro.cpp", "Unit1.cpp", "unit1.h"}));
    // faDirectory adds folders, with . and .., to the plain files; it does not limit the search to
    // folders.
    EXPECT_EQ(Find(d + "/*", faDirectory), V({".", "..", "README", "ro.cpp", "sub", "Unit1.cpp", "unit1.h"}));
    EXPECT_EQ(Find(d + "/*", faAnyFile),
              V({".", "..", ".hidden.cpp", "README", "ro.cpp", "sub", "Unit1.cpp", "unit1.h"}));
    EXPECT_EQ(Find(d + "/unit?.*", 0), V({"Unit1.cpp", "unit1.h"}));
    // Only README has no extension and is a file; sub fits the mask too but folders were not asked
    // for.
    EXPECT_EQ(Find(d + "/*.", 0), V({"README"}));
}

TEST_F(SysUtilsFiles, FindFirstFoldersAndErrors) {
    using V = std::vector<std::string>;
    const std::string d = dir.str();
    // Either separator, and the folder in another letter case.
    EXPECT_EQ(Find(d + "\\SUB\\*.PAS", 0), V({"inner.pas"}));
    EXPECT_EQ(Find(d + "/Sub/*", 0), V({"inner.pas"}));
    // No wildcard: the one name, in its stored case.
    EXPECT_EQ(Find(d + "/UNIT1.CPP", 0), V({"Unit1.cpp"}));
    int r = -1;
    EXPECT_TRUE(Find(d + "/missing/*", faAnyFile, &r).empty());
    // The codes tell the failures apart: 3 when the folder is missing, 2 when no name fits the
    // mask, 18 when names fit but the attributes rule them out.
    EXPECT_EQ(r, 3);
    EXPECT_TRUE(Find(d + "/*.xyz", faAnyFile, &r).empty());
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(Find(d + "/sub", 0, &r).empty());  // matched, but folders were not asked for
    EXPECT_EQ(r, 18);
    // A path that ends in a separator has an empty mask, which fits nothing, so the code is 2.
    EXPECT_TRUE(Find(d + "/", faAnyFile, &r).empty());
    EXPECT_EQ(r, 2);

    TSearchRec rec;
    ASSERT_EQ(FindFirst(d + "/*.h", 0, rec), 0);
    EXPECT_EQ(FindNext(rec), 18);
    // The end is a lasting state: FindNext may be called again, even after FindClose, and still
    // answers 18.
    EXPECT_EQ(FindNext(rec), 18);
    FindClose(rec);
    EXPECT_EQ(FindNext(rec), 18);
}

TEST_F(SysUtilsFiles, SearchRecordFields) {
    // The odd second 7 is chosen on purpose: a stamp counts in twos, so Time and FileAge must both
    // show 6.
    SetLocalTime(dir.file("Unit1.cpp"), 2001, 2, 3, 4, 5, 7);
    TSearchRec rec;
    ASSERT_EQ(FindFirst(dir.str() + "/unit1.CPP", faAnyFile, rec), 0);
    EXPECT_EQ(rec.Name, "Unit1.cpp");
    EXPECT_EQ(rec.Size, 7);
    EXPECT_EQ(rec.Attr, faArchive);
    EXPECT_EQ(rec.Time, Pack(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(FileDateToDateTime(rec.Time), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0));
    // ExcludeAttr holds the kinds the caller did not ask for. faAnyFile leaves none, while
    // attribute 0 excludes hidden, system, volume and folder entries, but not read-only or archive
    // ones.
    EXPECT_EQ(rec.ExcludeAttr, 0);
    FindClose(rec);

    ASSERT_EQ(FindFirst(dir.str() + "/ro.cpp", 0, rec), 0);
    EXPECT_EQ(rec.Attr, faArchive | faReadOnly);
    EXPECT_EQ(rec.ExcludeAttr, faHidden | faSysFile | faVolumeID | faDirectory);
    FindClose(rec);
    ASSERT_EQ(FindFirst(dir.str() + "/su?", faDirectory, rec), 0);
    EXPECT_EQ(rec.Attr, faDirectory);
    EXPECT_EQ(rec.Size, 0);
    FindClose(rec);

    EXPECT_EQ(FileAge(dir.file("UNIT1.CPP")), Pack(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(FileAge(dir.file("missing")), -1);
    // FileAge answers -1 for a folder as well as for a missing file, while FileGetAttr does report
    // folders.
    EXPECT_EQ(FileAge(dir.file("sub")), -1);
    EXPECT_EQ(FileGetAttr(dir.file(".hidden.cpp")), faArchive | faHidden);
    EXPECT_EQ(FileGetAttr(dir.file("SUB")), faDirectory);
    EXPECT_EQ(FileGetAttr(dir.file("missing")), -1);
}

TEST_F(SysUtilsFiles, ExistsWithWindowsLetterCase) {
    const std::string d = dir.str();
    dir.write("unit1.dfm", "");
    EXPECT_TRUE(FileExists(d + "/unit1.dfm"));
    EXPECT_TRUE(FileExists(d + "/UNIT1.DFM"));
    EXPECT_TRUE(FileExists(d + "\\Unit1.Dfm"));
    EXPECT_TRUE(FileExists(d + "/SUB/INNER.PAS"));
    EXPECT_FALSE(FileExists(d + "/unit1.df"));
    EXPECT_FALSE(FileExists(d + "/sub"));  // a folder is not a file
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(d + "/SUB"));
    EXPECT_TRUE(DirectoryExists(d + "/sub/"));
    EXPECT_FALSE(DirectoryExists(d + "/README"));
    // A folder and a file whose names differ only in case: each call finds its kind.
    dir.write("Mixed/x", "");
    // This needs a file system that tells letter case apart, or the second name would meet the
    // folder Mixed.
    dir.write("mixed", "");
    EXPECT_TRUE(FileExists(d + "/MIXED"));
    EXPECT_TRUE(DirectoryExists(d + "/MIXED"));
}

TEST_F(SysUtilsFiles, CreateRemoveDeleteRename) {
    const std::string d = dir.str();
    EXPECT_TRUE(ForceDirectories(d + "/a\\b/c"));
    EXPECT_TRUE(fs::is_directory(d + "/a/b/c"));
    EXPECT_TRUE(ForceDirectories(d + "/A/B/c/d/"));  // existing levels found in any case
    EXPECT_TRUE(fs::is_directory(d + "/a/b/c/d"));
    // The levels were found as a/b, so no second tree may appear beside them under the name A.
    EXPECT_FALSE(fs::exists(d + "/A"));
    // README is a file and can't hold a folder.
    EXPECT_FALSE(ForceDirectories(d + "/README/x"));
    EXPECT_FALSE(ForceDirectories(""));

    EXPECT_TRUE(CreateDir(d + "/new"));
    // NEW meets the existing new, as on Windows, though the disk itself would allow both.
    // CreateDir also makes one level only, so a missing parent fails.
    EXPECT_FALSE(CreateDir(d + "/NEW"));
    EXPECT_FALSE(CreateDir(d + "/nope/new"));
    EXPECT_TRUE(RemoveDir(d + "/New"));
    EXPECT_FALSE(fs::exists(d + "/new"));
    EXPECT_FALSE(RemoveDir(d + "/sub"));  // not empty

    EXPECT_FALSE(DeleteFile(d + "/sub"));
    EXPECT_TRUE(DeleteFile(d + "/readme"));
    EXPECT_FALSE(fs::exists(d + "/README"));
    EXPECT_FALSE(DeleteFile(d + "/readme"));

    // UNIT1.H meets unit1.h in another case and must not be overwritten.
    EXPECT_FALSE(RenameFile(d + "/Unit1.cpp", d + "/UNIT1.H"));  // the target exists
    EXPECT_TRUE(fs::exists(d + "/unit1.h"));
    // Here the target is also found in another case, but it is the source itself, so the rename
    // must go through.
    EXPECT_TRUE(RenameFile(d + "/unit1.CPP", d + "/UNIT1.CPP"));  // a change of case only
    EXPECT_TRUE(fs::exists(d + "/UNIT1.CPP"));
    EXPECT_FALSE(fs::exists(d + "/Unit1.cpp"));
    // The folder part is found as sub, but the new name moved.cpp is stored as given.
    EXPECT_TRUE(RenameFile(d + "/unit1.cpp", d + "\\SUB\\moved.cpp"));
    EXPECT_EQ(mirvane::test::ReadFileBytes(d + "/sub/moved.cpp"), "int x;\n");
    EXPECT_TRUE(RenameFile(d + "/sub", d + "/sub2"));
    EXPECT_FALSE(RenameFile(d + "/missing", d + "/other"));
}

TEST_F(SysUtilsFiles, DrivePathsMapBelowTheDriveRoot) {
    ScopedEnv env("MIRVANE_DRIVE_ROOT", dir.str());
    dir.write("c/Mirvane/Mirvane.ini", "x");
    EXPECT_TRUE(FileExists("C:\\Mirvane\\mirvane.ini"));
    EXPECT_TRUE(DirectoryExists("c:\\MIRVANE"));
    // Nothing has made a d folder yet, so the drive's own folder is created with the rest. The
    // letter turns to lower case while Data and Sub keep theirs.
    EXPECT_TRUE(ForceDirectories("D:\\Data\\Sub"));
    EXPECT_TRUE(fs::is_directory(dir.str() + "/d/Data/Sub"));
    using V = std::vector<std::string>;
    EXPECT_EQ(Find("C:\\mirvane\\*.INI", 0), V({"Mirvane.ini"}));
}

TEST(SysUtilsCurrentDir, IsTheProcessFolder) {
    EXPECT_EQ(GetCurrentDir(), fs::current_path().string());
}

}  // namespace
