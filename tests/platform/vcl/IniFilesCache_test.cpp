// The cache behind the INI file objects: one parse per open, changes kept
// until they are written back in one piece, and the file's other bytes and
// line ends as they were.
#include "vcl/IniFiles.h"

#include "support/FailingDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mirvane::test::DiskFault;
using mirvane::test::FailingDisk;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

TEST(TIniFileCache, AWriteIsReadBackAtOnceAndReachesTheDiskAtTheFlush) {
    TempDir dir;
    const std::string file = dir.write("a.ini", "[s]\r\nk=old\r\n");
    TIniFile ini(file);
    ini.WriteString("s", "k", "new");
    ini.WriteString("t", "j", "added");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "new");
    EXPECT_EQ(ini.ReadString("T", "J", ""), "added");
    EXPECT_TRUE(ini.SectionExists("t"));
    EXPECT_EQ(ReadFileBytes(file), "[s]\r\nk=old\r\n");
    {
        // Another object open on the file at the same time sees the change
        // and adds its own to the same write-back.
        TIniFile other(file);
        EXPECT_EQ(other.ReadString("s", "k", ""), "new");
        other.DeleteKey("s", "k");
    }
    EXPECT_EQ(ReadFileBytes(file), "[s]\r\nk=old\r\n");
    EXPECT_FALSE(ini.ValueExists("s", "k"));
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), "[s]\r\n[t]\r\nj=added\r\n");
}

TEST(TIniFileCache, WritesBackOncePerFlush) {
    TempDir dir;
    const std::string file = dir.write("b.ini", "; kept\r\n[s]\r\n");
    FailingDisk disk;
    {
        TIniFile ini(file);
        for (int i = 0; i < 200; ++i) ini.WriteInteger("s", "k" + IntToStr(i), i);
        EXPECT_EQ(disk.Renames(), 0u);
        ini.UpdateFile();
        EXPECT_EQ(disk.Renames(), 1u);
        ini.UpdateFile();  // nothing pending
        EXPECT_EQ(disk.Renames(), 1u);
        ini.WriteInteger("s", "k0", 0);  // the value it has
        ini.WriteInteger("s", "k1", 7);
    }
    // Freeing the last object writes what was still pending.
    EXPECT_EQ(disk.Renames(), 2u);
    TIniFile again(file);
    EXPECT_EQ(again.ReadInteger("s", "k1", -1), 7);
    EXPECT_EQ(again.ReadInteger("s", "k199", -1), 199);
    { TIniFile reader(file); EXPECT_EQ(reader.ReadInteger("s", "k2", -1), 2); }
    EXPECT_EQ(disk.Renames(), 2u);  // reading writes nothing
}

struct EolCase {
    const char* name;
    const char* eol;
};

class TIniFileEols : public ::testing::TestWithParam<EolCase> {};

TEST_P(TIniFileEols, KeepsEveryUntouchedByteAndTheFilesLineEnds) {
    const std::string e = GetParam().eol;
    const std::string before = "; head" + e + e + "[One]" + e + "  a = 1 " + e + "\tb=\"two\"" + e + "free text" + e +
                               e + "; about two" + e + "[Two]" + e + "x=9" + e + "[one]" + e + "a=shadowed";
    TempDir dir;
    const std::string file = dir.write("e.ini", before);
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("one", "A", ""), "1");
        EXPECT_EQ(ini.ReadString("one", "b", ""), "two");
        ini.WriteString("One", "a", "changed");
        ini.WriteString("One", "c", "new");
        ini.WriteString("Two", "x", "9");  // unchanged
        ini.WriteString("Three", "y", "3");
        ini.UpdateFile();
    }
    const std::string after = "; head" + e + e + "[One]" + e + "  a=changed" + e + "\tb=\"two\"" + e + "free text" +
                              e + "c=new\r\n" + e + "; about two" + e + "[Two]" + e + "x=9" + e + "[one]" + e +
                              "a=shadowed\r\n[Three]\r\ny=3\r\n";
    EXPECT_EQ(ReadFileBytes(file), after);
}

INSTANTIATE_TEST_SUITE_P(Eols, TIniFileEols,
                         ::testing::Values(EolCase{"CRLF", "\r\n"}, EolCase{"LF", "\n"}, EolCase{"CR", "\r"}),
                         [](const ::testing::TestParamInfo<EolCase>& info) { return std::string(info.param.name); });

TEST(TIniFileCache, AFileChangedBetweenOpensIsReadAgain) {
    TempDir dir;
    const std::string file = dir.write("c.ini", "[s]\r\nk=1\r\n");
    EXPECT_EQ(TIniFile(file).ReadString("s", "k", ""), "1");
    // The same size, at once: neither the size nor the time tells.
    dir.write("c.ini", "[s]\r\nk=2\r\n");
    EXPECT_EQ(TIniFile(file).ReadString("s", "k", ""), "2");
}

TEST(TIniFileCache, PendingChangesGoOntoAFileChangedMeanwhile) {
    TempDir dir;
    const std::string file = dir.write("d.ini", "[s]\r\nk=1\r\n");
    TIniFile ini(file);
    ini.WriteString("s", "mine", "x");
    // Another process writes the file while the change waits.
    dir.write("d.ini", "[s]\r\nk=2\r\ntheirs=y\r\n");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), "[s]\r\nk=2\r\ntheirs=y\r\nmine=x\r\n");
    EXPECT_EQ(ini.ReadString("s", "theirs", ""), "y");
}

TEST(TIniFileCache, AFailedFlushIsReportedAndNotRetriedByTheFree) {
    TempDir dir;
    const std::string file = dir.write("f.ini", "[s]\r\nk=old\r\n");
    {
        FailingDisk disk(DiskFault::RenameFails, 1);
        {
            TIniFile ini(file);
            ini.WriteString("s", "k", "new");
            EXPECT_THROW(ini.UpdateFile(), EIniFileException);
            EXPECT_EQ(ini.ReadString("s", "k", ""), "new");
        }
        EXPECT_EQ(disk.Renames(), 1u);
    }
    EXPECT_EQ(ReadFileBytes(file), "[s]\r\nk=old\r\n");
    // The failed change is not kept for the next open.
    EXPECT_EQ(TIniFile(file).ReadString("s", "k", ""), "old");
}

}  // namespace
