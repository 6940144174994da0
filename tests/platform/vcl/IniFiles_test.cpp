#include "vcl/IniFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

std::vector<std::string> Lines(const TStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s[i]);
    return out;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the default
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadStringAsWin32Reads) {
    TempDir dir;
    TIniFile ini(dir.write("t.ini", GetParam().file));
    const char* dflt = "<default>";
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, dflt),
              GetParam().expected ? GetParam().expected : dflt);
    EXPECT_EQ(ini.ValueExists(GetParam().section, GetParam().key), GetParam().expected != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"[s]\r\nk=v\r\n", "s", "k", "v"},
        ReadCase{"[s]\r\nk=\"quoted value\"\r\n", "s", "k", "quoted value"},
        ReadCase{"[s]\r\nk='single'\r\n", "s", "k", "single"},
        ReadCase{"[s]\r\nk=\"\"quoted twice\"\"\r\n", "s", "k", "\"quoted twice\""},
        ReadCase{"[s]\r\nk=\"open\r\n", "s", "k", "\"open"},
        ReadCase{"[s]\r\nk=\"a\" and \"b\"\r\n", "s", "k", "a\" and \"b"},
        ReadCase{"[s]\r\nk=\"\r\n", "s", "k", "\""},
        ReadCase{"[s]\r\nk=v\r\n", "S", "K", "v"},
        ReadCase{"[S\xC4]\r\nK\xD6=v\r\n", "s\xE4", "k\xF6", "v"},
        ReadCase{"[s]\nk=lf only\n", "s", "k", "lf only"},
        ReadCase{"[s]\rk=cr only\rj=2\r", "s", "j", "2"},
        ReadCase{"[s]\r\nk=no line end", "s", "k", "no line end"},
        ReadCase{"  [ s ]  \r\n\t k \t=\t v w \t\r\n", "s", "k", "v w"},
        ReadCase{"[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"[s]\r\nk=  \r\n", "s", "k", ""},
        ReadCase{"[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        ReadCase{"[s]\r\nk=first\r\nk=second\r\n", "s", "k", "first"},
        ReadCase{"[s]\r\nk=first\r\n[s]\r\nj=other\r\n", "s", "k", "first"},
        ReadCase{"[s]\r\n;k=commented\r\n", "s", "k", nullptr},
        ReadCase{"[s]\r\n  ;k=commented\r\n", "s", "k", nullptr},
        ReadCase{"[s]\r\nk\r\n", "s", "k", nullptr},
        ReadCase{"k=before any section\r\n[s]\r\n", "s", "k", nullptr},
        ReadCase{"[s]\r\nk=v\r\n[t]\r\n", "t", "k", nullptr},
        ReadCase{"[s]\r\nk=v\r\n", "missing", "k", nullptr},
        ReadCase{"", "s", "k", nullptr},
        ReadCase{"[s]\r\nk=v\r\n", "s", "", nullptr}));

TEST(TIniFile, MissingFileAndMissingKeysGiveDefaults) {
    TempDir dir;
    TIniFile ini(dir.file("absent.ini"));
    EXPECT_EQ(ini.ReadString("s", "k", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("s", "k", -1), -1);
    EXPECT_TRUE(ini.ReadBool("s", "k", true));
    EXPECT_FALSE(ini.SectionExists("s"));
    TStringList list;
    list.Add("old");
    ini.ReadSections(&list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent.ini")));
}

TEST(TIniFile, ReadsNumbersAndBooleans) {
    TempDir dir;
    TIniFile ini(dir.write("n.ini",
                           "[n]\r\ndec=42\r\nneg=-7\r\nhex=0x1F\r\nHEX=0XfF\r\ndollar=$10\r\nword=abc\r\n"
                           "mixed=12abc\r\nempty=\r\nspaced= 5 \r\n[b]\r\nzero=0\r\ntwo=2\r\nminus=-1\r\n"
                           "word=yes\r\nempty=\r\n"));
    EXPECT_EQ(ini.ReadInteger("n", "dec", 0), 42);
    EXPECT_EQ(ini.ReadInteger("n", "neg", 0), -7);
    EXPECT_EQ(ini.ReadInteger("n", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("n", "dollar", 0), 16);
    EXPECT_EQ(ini.ReadInteger("n", "word", 99), 99);
    EXPECT_EQ(ini.ReadInteger("n", "mixed", 99), 99);
    EXPECT_EQ(ini.ReadInteger("n", "empty", 99), 99);
    EXPECT_EQ(ini.ReadInteger("n", "spaced", 0), 5);
    EXPECT_FALSE(ini.ReadBool("b", "zero", true));
    EXPECT_TRUE(ini.ReadBool("b", "two", false));
    EXPECT_TRUE(ini.ReadBool("b", "minus", false));
    EXPECT_TRUE(ini.ReadBool("b", "word", true));  // no number: the default
    EXPECT_FALSE(ini.ReadBool("b", "word", false));
    EXPECT_TRUE(ini.ReadBool("b", "empty", true));
}

TEST(TIniFile, MissingKeyDiffersFromEmptyValue) {
    TempDir dir;
    TIniFile ini(dir.write("e.ini", "[Empty Section]\r\n[s]\r\nblank=\r\n"));
    EXPECT_TRUE(ini.ValueExists("s", "blank"));
    EXPECT_FALSE(ini.ValueExists("s", "none"));
    EXPECT_EQ(ini.ReadString("s", "blank", "d"), "");
    EXPECT_EQ(ini.ReadString("s", "none", "d"), "d");
    EXPECT_TRUE(ini.SectionExists("EMPTY SECTION"));
    EXPECT_TRUE(ini.SectionExists("s"));
    EXPECT_FALSE(ini.SectionExists("t"));
}

TEST(TIniFile, ListsSectionsKeysAndValuesInFileOrder) {
    TempDir dir;
    TIniFile ini(dir.write("l.ini",
                           "; head\r\n[Zeta]\r\nb=2\r\n; note\r\na=\"1\"\r\nnovalue\r\nc=\r\n\r\n[alpha]\r\nx=y\r\n"
                           "[ZETA]\r\nd=4\r\n"));
    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Zeta", "alpha"}));
    ini.ReadSection("zeta", &list);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b", "a", "c"}));
    ini.ReadSectionValues("Zeta", &list);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b=2", "a=1", "c="}));
    ini.ReadSection("missing", &list);
    EXPECT_EQ(list.Count(), 0);
}

struct WriteCase {
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, PlacesKeysAsWin32Does) {
    TempDir dir;
    std::string file = GetParam().before ? dir.write("w.ini", GetParam().before) : dir.file("w.ini");
    TIniFile ini(file);
    ini.WriteString(GetParam().section, GetParam().key, GetParam().value);
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), GetParam().after);
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "<none>"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        // A new file.
        WriteCase{nullptr, "S", "k", "v", "[S]\r\nk=v\r\n"},
        WriteCase{"", "S", "k", "v", "[S]\r\nk=v\r\n"},
        // A new section goes at the end, directly after the last line.
        WriteCase{"[a]\r\nx=1\r\n", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        WriteCase{"[a]\r\nx=1", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        WriteCase{"[a]\nx=1\n\n; tail\n", "b", "k", "v", "[a]\nx=1\n\n; tail\n[b]\r\nk=v\r\n"},
        // A new key goes after the section's last entry, before blank and
        // comment lines that lead to the next section.
        WriteCase{"[a]\r\nx=1\r\n\r\n; next\r\n[b]\r\n", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n\r\n; next\r\n[b]\r\n"},
        WriteCase{"[a]\r\nx=1\r\n; between\r\ny=2\r\n; after\r\n", "a", "k", "v",
                  "[a]\r\nx=1\r\n; between\r\ny=2\r\nk=v\r\n; after\r\n"},
        WriteCase{"[a]\r\nx=1\r\nfree text\r\n\r\n", "a", "k", "v", "[a]\r\nx=1\r\nfree text\r\nk=v\r\n\r\n"},
        WriteCase{"[a]\r\nx=1", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n"},
        // A section without entries gets the key right after its header.
        WriteCase{"[General]\r\n\r\n; Window Settings\r\n[W]\r\n", "general", "k", "v",
                  "[General]\r\nk=v\r\n\r\n; Window Settings\r\n[W]\r\n"},
        WriteCase{"[a]", "a", "k", "v", "[a]\r\nk=v\r\n"},
        // An existing key is rewritten in its line, as the file spells it.
        WriteCase{"[a]\r\nKey=old\r\n", "A", "KEY", "new", "[a]\r\nKey=new\r\n"},
        WriteCase{"[a]\n  Key = old \nz=1\n", "a", "key", "new", "[a]\n  Key=new\nz=1\n"},
        WriteCase{"[a]\rk=old\rz=1", "a", "k", "", "[a]\rk=\rz=1"},
        // The first of two keys or sections of one name is the one written.
        WriteCase{"[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "a", "k", "9", "[a]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        // Values are written as they are.
        WriteCase{"[a]\r\n", "a", "k", "\"quoted\" ;x=y", "[a]\r\nk=\"quoted\" ;x=y\r\n"},
        WriteCase{"[a]\r\n", "a", "k", "\"", "[a]\r\nk=\"\r\n"}));

TEST(TIniFile, RewritesOneKeyOfACommentedFileKeepingEveryOtherByte) {
    TempDir dir;
    std::string original = ReadFileBytes(FixturePath("c/commented.ini"));
    ASSERT_FALSE(original.empty());
    std::string file = dir.write("commented.ini", original);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("General", "ClassViewActivePage", 0), 2);
    EXPECT_TRUE(ini.ReadBool("General", "SynchronizeContextBar", false));
    EXPECT_EQ(ini.ReadInteger("Window Settings\\ClassView", "PositionX", 0), -1);

    ini.WriteInteger("General", "ClassViewActivePage", 3);
    ini.UpdateFile();
    std::string expected = original;
    std::string oldLine = "\tClassViewActivePage = 2 \r\n";
    expected.replace(expected.find(oldLine), oldLine.size(), "\tClassViewActivePage=3\r\n");
    EXPECT_EQ(ReadFileBytes(file), expected);

    // Writing the same value again changes nothing.
    ini.WriteInteger("General", "ClassViewActivePage", 3);
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), expected);

    ini.WriteBool("Browse History", "Count", true);
    ini.UpdateFile();
    expected.replace(expected.size() - 7, 7, "Count=1");
    EXPECT_EQ(ReadFileBytes(file), expected);
    // No temporary file is left behind.
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string>{"commented.ini"});
}

TEST(TIniFile, WritesNumbersAndBooleans) {
    TempDir dir;
    TIniFile ini(dir.file("n.ini"));
    ini.WriteInteger("n", "a", -2147483647 - 1);
    ini.WriteBool("n", "t", true);
    ini.WriteBool("n", "f", false);
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(dir.file("n.ini")), "[n]\r\na=-2147483648\r\nt=1\r\nf=0\r\n");
}

TEST(TIniFile, EraseSectionAndDeleteKey) {
    TempDir dir;
    std::string file = dir.write("d.ini", "; c\r\n[a]\r\nk=1\r\nj=2\r\n; about b\r\n[b]\r\nk=3\r\n[A]\r\nk=4\r\n[c]\r\n");
    TIniFile ini(file);
    ini.DeleteKey("B", "K");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), "; c\r\n[a]\r\nk=1\r\nj=2\r\n; about b\r\n[b]\r\n[A]\r\nk=4\r\n[c]\r\n");
    EXPECT_TRUE(ini.SectionExists("b"));
    ini.EraseSection("a");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), "; c\r\n[b]\r\n[c]\r\n");
    // Missing sections and keys are no error and change nothing.
    ini.EraseSection("zz");
    ini.DeleteKey("c", "zz");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(file), "; c\r\n[b]\r\n[c]\r\n");
    ini.UpdateFile();
}

struct Refused {
    const char* section;
    const char* key;
    const char* value;
};

class IniRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(IniRefused, NamesAndValuesTheFormatCannotCarryRaise) {
    TempDir dir;
    std::string file = dir.write("r.ini", "[s]\r\nk=v\r\n");
    TIniFile ini(file);
    EXPECT_THROW(ini.WriteString(GetParam().section, GetParam().key, GetParam().value), EIniFileException);
    EXPECT_EQ(ReadFileBytes(file), "[s]\r\nk=v\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRefused,
                         ::testing::Values(Refused{"s", "a=b", "v"}, Refused{"s", "a\rb", "v"},
                                           Refused{"s", "a\nb", "v"}, Refused{"s", ";a", "v"},
                                           Refused{"s", "  ;a", "v"}, Refused{"s", "[a", "v"},
                                           Refused{"s", "", "v"}, Refused{"s", "  ", "v"},
                                           Refused{"a]b", "k", "v"}, Refused{"a\r\nb", "k", "v"},
                                           Refused{"", "k", "v"}, Refused{"s", "k", "line\r\n[x]"},
                                           Refused{"s", "k", "cr\r"}, Refused{"s", "k", "lf\n"}));

TEST(TIniFile, FindsAnExistingFileInAnyLetterCase) {
    TempDir dir;
    dir.write("Project.mvsettings", "[General]\r\nk=1\r\n");
    TIniFile ini(dir.file("PROJECT.MVSETTINGS"));
    EXPECT_EQ(ini.ReadString("General", "k", ""), "1");
    ini.WriteString("General", "k", "2");
    ini.UpdateFile();
    EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string>{"Project.mvsettings"});
    EXPECT_EQ(ReadFileBytes(dir.file("Project.mvsettings")), "[General]\r\nk=2\r\n");
}

TEST(TIniFile, WriteErrorsRaiseAndNameTheFile) {
    TempDir dir;
    std::string missingFolder = dir.file("no/such/folder/x.ini");
    TIniFile ini(missingFolder);
    try {
        ini.WriteString("s", "k", "v");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + missingFolder);
    }
    EXPECT_THROW(TIniFile(dir.str()).WriteString("s", "k", "v"), EIniFileException);  // a folder
    std::filesystem::create_directory(dir.file("folder.ini"));
    EXPECT_THROW(TIniFile(dir.file("folder.ini")).EraseSection("s"), EIniFileException);
}

}  // namespace
