#include "vcl/Registry.h"

#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using mirvane::test::TestRegistry;

std::vector<std::string> Lines(const TStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s[i]);
    return out;
}

// The message of the ERegistryException that fn raises ("" when none).
template <typename Fn>
std::string RaisedMessage(Fn&& fn) {
    try {
        fn();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "";
}

TEST(TRegistry, OpensKeysRelativeToTheCurrentOneOrTheRoot) {
    TestRegistry reg;
    TRegistry r;
    EXPECT_EQ(r.RootKey(), HKEY_CURRENT_USER);
    EXPECT_FALSE(r.OpenKey("Software\\Oskvale", false));
    EXPECT_EQ(r.CurrentKey(), nullptr);
    ASSERT_TRUE(r.OpenKey("Software\\Oskvale", true));
    EXPECT_EQ(r.CurrentPath(), "Software\\Oskvale");
    ASSERT_TRUE(r.OpenKey("Mirvane Pro", true));
    EXPECT_EQ(r.CurrentPath(), "Software\\Oskvale\\Mirvane Pro");
    r.WriteString("Here", "yes");
    ASSERT_TRUE(r.OpenKey("\\Software", false));
    EXPECT_EQ(r.CurrentPath(), "Software");
    // A key that cannot be opened leaves the current key as it was.
    EXPECT_FALSE(r.OpenKey("Missing", false));
    EXPECT_EQ(r.CurrentPath(), "Software");
    EXPECT_TRUE(r.KeyExists("oskvale\\MIRVANE PRO"));
    EXPECT_TRUE(r.KeyExists("\\Software\\Oskvale"));
    EXPECT_FALSE(r.KeyExists("Oskvale\\Other"));

    r.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(r.CurrentKey(), nullptr);
    EXPECT_FALSE(r.KeyExists("Software\\Oskvale"));
    r.CloseKey();
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\Oskvale\\Mirvane Pro", false));
    EXPECT_EQ(again.ReadString("Here"), "yes");
}

TEST(TRegistry, TypedValuesReadBackAsWritten) {
    TestRegistry reg;
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("Software\\Values", true));
        r.WriteString("Str", std::string("with\0nul\r\nand \"quotes\"\\", 23));
        r.WriteString("Empty", "");
        r.WriteInteger("Int", -123456);
        r.WriteBool("True", true);
        r.WriteBool("False", false);
        const unsigned char bytes[] = {0, 1, 2, 0xFF};
        r.WriteBinaryData("Bin", bytes, sizeof bytes);
    }
    reg.Restart();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Values", false));
    EXPECT_EQ(r.ReadString("Str"), std::string("with\0nul\r\nand \"quotes\"\\", 23));
    EXPECT_EQ(r.ReadString("Empty"), "");
    EXPECT_TRUE(r.ValueExists("Empty"));
    EXPECT_EQ(r.ReadInteger("Int"), -123456);
    EXPECT_TRUE(r.ReadBool("True"));
    EXPECT_FALSE(r.ReadBool("False"));
    unsigned char buf[8] = {};
    EXPECT_EQ(r.ReadBinaryData("Bin", buf, sizeof buf), 4);
    EXPECT_EQ(buf[3], 0xFF);
    EXPECT_EQ(r.GetDataType("Str"), rdString);
    EXPECT_EQ(r.GetDataType("Int"), rdInteger);
    EXPECT_EQ(r.GetDataType("Bin"), rdBinary);
    EXPECT_EQ(r.GetDataSize("Int"), 4);
    EXPECT_EQ(r.GetDataSize("Missing"), -1);

    // Missing values and values of another type.
    EXPECT_EQ(r.ReadString("Missing"), "");
    EXPECT_FALSE(r.ValueExists("Missing"));
    EXPECT_EQ(RaisedMessage([&] { r.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(RaisedMessage([&] { r.ReadInteger("Str"); }), "Failed to get data for 'Str'");
    r.WriteString("Short", "1");
    EXPECT_EQ(RaisedMessage([&] { r.ReadInteger("Short"); }), "Invalid data type for 'Short'");
    EXPECT_EQ(RaisedMessage([&] { r.ReadString("Int"); }), "Invalid data type for 'Int'");
    EXPECT_EQ(RaisedMessage([&] { r.ReadBinaryData("Str", buf, sizeof buf); }), "Invalid data type for 'Str'");
    EXPECT_EQ(RaisedMessage([&] { r.ReadBinaryData("Bin", buf, 2); }), "Invalid data type for 'Bin'");
}

TEST(TRegistry, ListsAndDeletesKeysAndValues) {
    TestRegistry reg;
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Tree\\b\\deep\\deeper", true));
    r.WriteInteger("x", 1);
    ASSERT_TRUE(r.OpenKey("\\Tree\\A", true));
    r.WriteInteger("one", 1);
    r.WriteInteger("two", 2);
    ASSERT_TRUE(r.OpenKey("\\Tree", false));
    r.WriteString("", "default");
    TStringList names;
    r.GetKeyNames(&names);
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"A", "b"}));
    ASSERT_TRUE(r.OpenKey("A", false));
    r.GetValueNames(&names);
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(r.DeleteValue("ONE"));
    EXPECT_FALSE(r.DeleteValue("one"));
    r.GetValueNames(&names);
    EXPECT_EQ(Lines(names), std::vector<std::string>{"two"});

    // DeleteKey takes the subkeys with it.
    EXPECT_TRUE(r.DeleteKey("\\Tree\\B"));
    EXPECT_FALSE(r.KeyExists("\\Tree\\b\\deep"));
    EXPECT_FALSE(r.DeleteKey("\\Tree\\B"));
    ASSERT_TRUE(r.OpenKey("\\Tree", false));
    EXPECT_TRUE(r.HasSubKeys());
    EXPECT_EQ(r.ReadString(""), "default");
    TRegKeyInfo info;
    ASSERT_TRUE(r.GetKeyInfo(info));
    EXPECT_EQ(info.NumSubKeys, 1);
    EXPECT_EQ(info.NumValues, 1);
}

TEST(TRegistry, DeniedWritesRaise) {
    TestRegistry reg;
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKey("Software", true));
    reg.DenyWrites(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RaisedMessage([&] { r.WriteString("Name", "x"); }), "Failed to set data for 'Name'");
    EXPECT_EQ(RaisedMessage([&] { r.WriteInteger("Count", 1); }), "Failed to set data for 'Count'");
    EXPECT_EQ(RaisedMessage([&] { r.CreateKey("New"); }), "Failed to create key New");
    EXPECT_FALSE(r.OpenKey("New", true));
    EXPECT_FALSE(r.ValueExists("Name"));
}

TEST(TRegistry, DamagedFileRaisesWithFileAndLine) {
    TestRegistry reg;
    std::filesystem::create_directories(reg.Folder());
    std::ofstream(reg.HiveFile(HKEY_CURRENT_USER), std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\"ok\"=\"1\"\r\nnot a value\r\n";
    TRegistry r;
    std::string message = RaisedMessage([&] { r.OpenKey("Software", false); });
    EXPECT_NE(message.find(reg.HiveFile(HKEY_CURRENT_USER)), std::string::npos) << message;
    EXPECT_NE(message.find("line 5"), std::string::npos) << message;
    EXPECT_NE(RaisedMessage([&] { TRegIniFile ini("Software"); }), "");
    // Another hive is not affected.
    r.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_TRUE(r.OpenKey(".cinfo", true));
}

TEST(TRegIniFile, SectionsAreSubkeysAndNumbersAreStrings) {
    TestRegistry reg;
    {
        TRegIniFile ini("Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0");
        ini.WriteBool("General", "ShowWarnings", true);
        ini.WriteBool("General", "UseMainMenu", false);
        ini.WriteInteger("General", "HKShow", 8313);
        ini.WriteInteger("General", "Negative", -5);
        ini.WriteString("Finder", "History", "A\r\nB\r\nC");
        ini.WriteString("Externals", "ClassInfoFile", "C:\\Program Files\\external.cinfo");
    }
    reg.Restart();
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0\\General", false));
    EXPECT_EQ(raw.GetDataType("ShowWarnings"), rdString);
    EXPECT_EQ(raw.ReadString("ShowWarnings"), "1");
    EXPECT_EQ(raw.ReadString("UseMainMenu"), "0");
    EXPECT_EQ(raw.ReadString("HKShow"), "8313");
    raw.WriteInteger("Dword", 7);
    raw.WriteString("Two", "2");
    raw.WriteString("Text", "abc");

    TRegIniFile ini("Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0");
    EXPECT_EQ(ini.FileName(), "Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0");
    EXPECT_TRUE(ini.ReadBool("General", "ShowWarnings", false));
    EXPECT_FALSE(ini.ReadBool("General", "UseMainMenu", true));
    EXPECT_TRUE(ini.ReadBool("General", "Two", false));  // any value other than 0
    EXPECT_TRUE(ini.ReadBool("General", "Dword", false));
    EXPECT_EQ(ini.ReadInteger("general", "hkshow", 0), 8313);
    EXPECT_EQ(ini.ReadInteger("General", "Negative", 0), -5);
    EXPECT_EQ(ini.ReadInteger("General", "Dword", 0), 7);
    EXPECT_EQ(ini.ReadInteger("General", "Text", 42), 42);
    EXPECT_EQ(ini.ReadString("Finder", "History", ""), "A\r\nB\r\nC");
    EXPECT_EQ(ini.ReadString("Externals", "ClassInfoFile", ""), "C:\\Program Files\\external.cinfo");
    // Missing values and sections keep the default; nothing is created.
    EXPECT_EQ(ini.ReadString("General", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Nowhere", "Missing", 2147483647), 2147483647);
    EXPECT_TRUE(ini.ReadBool("Nowhere", "Missing", true));
    EXPECT_FALSE(ini.KeyExists("Nowhere"));
}

TEST(TRegIniFile, ListsErasesAndDeletes) {
    TestRegistry reg;
    TRegIniFile ini("Software\\Test");
    ini.WriteString("Windows", "Add_Field", "x");
    ini.WriteInteger("Filter", "F00", 1);
    ini.WriteInteger("Filter", "F01", 0);
    ini.WriteString("Filter", "Empty", "");
    ini.WriteString("Filter\\Sub", "Deep", "y");

    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Filter", "Windows"}));
    ini.ReadSection("filter", &list);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"F00", "F01", "Empty"}));
    ini.ReadSectionValues("Filter", &list);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"F00=1", "F01=0", "Empty="}));
    ini.ReadSection("Missing", &list);
    EXPECT_EQ(list.Count(), 0);

    ini.DeleteKey("Filter", "F00");
    EXPECT_EQ(ini.ReadString("Filter", "F00", "gone"), "gone");
    ini.EraseSection("Filter");
    ini.ReadSections(&list);
    EXPECT_EQ(Lines(list), std::vector<std::string>{"Windows"});
    EXPECT_EQ(ini.ReadString("Filter\\Sub", "Deep", "gone"), "gone");
}

TEST(TRegIniFile, DeniedWritesRaise) {
    TestRegistry reg;
    TRegIniFile ini("Software\\Test");
    ini.WriteString("General", "A", "1");
    reg.DenyWrites(HKEY_CURRENT_USER);
    EXPECT_EQ(RaisedMessage([&] { ini.WriteString("General", "A", "2"); }), "Failed to set data for 'A'");
    EXPECT_EQ(RaisedMessage([&] { ini.WriteBool("NewSection", "B", true); }), "Failed to create key NewSection");
    EXPECT_EQ(ini.ReadString("General", "A", ""), "1");
}

}  // namespace

namespace {

// With a baseline, a write of the value last read or written is spared, so
// a value another writer changed meanwhile keeps its change; a value read
// as missing, of another type or not read at all is written.
TEST(TRegIniFile, ABaselineSparesWritingWhatItLastReadOrWrote) {
    TestRegistry reg;
    {
        TRegIniFile setup("Software\\Test");
        setup.WriteString("General", "Same", "1");
        setup.WriteString("General", "Theirs", "1");
        TRegistry raw;
        ASSERT_TRUE(raw.OpenKey("Software\\Test\\General", false));
        raw.WriteInteger("Dword", 5);
    }
    TRegIniBaseline baseline;
    TRegIniFile mine("Software\\Test", &baseline);
    EXPECT_EQ(mine.ReadInteger("General", "Same", 0), 1);
    EXPECT_EQ(mine.ReadString("General", "Theirs", ""), "1");
    EXPECT_EQ(mine.ReadInteger("General", "Dword", 0), 5);
    EXPECT_EQ(mine.ReadBool("General", "Missing", true), true);
    TRegIniFile("Software\\Test").WriteString("General", "Theirs", "2");  // another writer

    mine.WriteInteger("General", "Same", 1);
    mine.WriteString("General", "Theirs", "1");  // unchanged here: spared
    mine.WriteInteger("General", "Dword", 5);    // read as a number: rewritten as text
    mine.WriteBool("General", "Missing", true);
    mine.WriteString("Other", "Unread", "x");
    TRegIniFile check("Software\\Test");
    EXPECT_EQ(check.ReadString("General", "Theirs", ""), "2");
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("Software\\Test\\General", false));
    EXPECT_EQ(raw.GetDataType("Dword"), rdString);
    EXPECT_EQ(check.ReadString("General", "Missing", ""), "1");
    EXPECT_EQ(check.ReadString("Other", "Unread", ""), "x");
    // What it wrote counts as known: writing it again is spared too.
    check.WriteString("Other", "Unread", "y");
    mine.WriteString("Other", "Unread", "x");
    EXPECT_EQ(check.ReadString("Other", "Unread", ""), "y");
    // A deleted value is no longer known.
    mine.DeleteKey("Other", "Unread");
    mine.WriteString("Other", "Unread", "x");
    EXPECT_EQ(check.ReadString("Other", "Unread", ""), "x");
}

}  // namespace
