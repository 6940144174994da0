#include "win/Registry.h"

#include "support/FailingDisk.h"
#include "support/TestRegistry.h"
#include "win/RegistryStore.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using mirvane::test::ReadFileBytes;
using mirvane::test::TestRegistry;

HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, disposition), ERROR_SUCCESS)
        << path;
    return h;
}

LSTATUS Set(HKEY key, const char* name, DWORD type, const std::string& data) {
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// The value's type and bytes; the error code when it cannot be read.
LSTATUS Get(HKEY key, const char* name, DWORD& type, std::string& data) {
    DWORD size = 0;
    LSTATUS r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (r != ERROR_SUCCESS) return r;
    data.assign(size, '\0');
    r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    data.resize(size);
    return r;
}

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::vector<std::string> SubKeyNames(HKEY key) {
    std::vector<std::string> names;
    char buf[300];
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof buf;
        if (RegEnumKeyExA(key, i, buf, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(buf, len);
    }
    return names;
}

std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    char buf[300];
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof buf;
        if (RegEnumValueA(key, i, buf, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(buf, len);
    }
    return names;
}

TEST(Registry, ValuesOfEveryTypeSurviveARestart) {
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Oskvale\\Test");
    ASSERT_EQ(Set(k, "Name", REG_SZ, std::string("Mirvane\0", 8)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "Count", REG_DWORD, Dword(0xDEADBEEF)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "Blob", REG_BINARY, std::string("\x00\x01\xFF\x7F", 4)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "Path", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, nullptr, REG_SZ, std::string("default\0", 8)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "Big", REG_BINARY, std::string(300, '\xAB')), ERROR_SUCCESS);
    RegCloseKey(k);

    reg.Restart();
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oskvale\\Test", 0, KEY_READ, &h), ERROR_SUCCESS);
    struct Expected {
        const char* name;
        DWORD type;
        std::string data;
    } expected[] = {
        {"Name", REG_SZ, std::string("Mirvane\0", 8)},
        {"Count", REG_DWORD, Dword(0xDEADBEEF)},
        {"Blob", REG_BINARY, std::string("\x00\x01\xFF\x7F", 4)},
        {"Path", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
        {"", REG_SZ, std::string("default\0", 8)},
        {"Big", REG_BINARY, std::string(300, '\xAB')},
    };
    for (const Expected& e : expected) {
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(Get(h, e.name, type, data), ERROR_SUCCESS) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(data, e.data) << e.name;
    }
    EXPECT_EQ(ValueNames(h), (std::vector<std::string>{"Name", "Count", "Blob", "Path", "", "Big"}));
    RegCloseKey(h);

    std::string text = ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER));
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Oskvale\\Test]\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Name\"=\"Mirvane\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Count\"=dword:deadbeef\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Blob\"=hex:00,01,ff,7f\r\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default\"\r\n"), std::string::npos);
}

TEST(Registry, OddStringsReadBackByteForByte) {
    const std::string cases[] = {
        "back\\slash",
        "ends in a backslash\\",
        "a \"quoted\" word",
        "cr\rinside",
        "lf\ninside",
        "two\r\nlines\r\n",
        std::string("nul\0inside", 10),
        "",
        "  blanks around  ",
        "\xE4\xF6\xFC\xDF high bytes \x80\x9F",
        "=;[]@ signs",
        "\"",
        "\\\"",
    };
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Strings");
    int i = 0;
    for (const std::string& s : cases) {
        std::string name = "v" + std::to_string(i++);
        ASSERT_EQ(Set(k, name.c_str(), REG_SZ, s + '\0'), ERROR_SUCCESS);
        // A string without its terminating NUL stays without one.
        ASSERT_EQ(Set(k, (name + "raw").c_str(), REG_SZ, s), ERROR_SUCCESS);
        // Value names may hold the same characters, bar CR and LF.
        if (s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
            ASSERT_EQ(Set(k, ("n" + s).c_str(), REG_SZ, name + '\0'), ERROR_SUCCESS);
        }
    }
    RegCloseKey(k);
    reg.Restart();
    k = Create(HKEY_CURRENT_USER, "Strings");
    i = 0;
    for (const std::string& s : cases) {
        std::string name = "v" + std::to_string(i++);
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(Get(k, name.c_str(), type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(data, s + '\0') << name;
        ASSERT_EQ(Get(k, (name + "raw").c_str(), type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, s) << name;
        if (s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
            ASSERT_EQ(Get(k, ("n" + s).c_str(), type, data), ERROR_SUCCESS) << s;
            EXPECT_EQ(data, name + '\0');
        }
    }
    RegCloseKey(k);
    EXPECT_NE(ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER)).find("\"v2\"=\"a \\\"quoted\\\" word\"\r\n"),
              std::string::npos);
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
    TestRegistry reg;
    DWORD disposition = 0;
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\MiXed Case", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(Set(k, "ValueName", REG_SZ, std::string("one\0", 4)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "VALUENAME", REG_SZ, std::string("two\0", 4)), ERROR_SUCCESS);
    RegCloseKey(k);

    reg.Restart();
    HKEY again = Create(HKEY_CURRENT_USER, "SOFTWARE\\mixed case", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD type;
    std::string data;
    ASSERT_EQ(Get(again, "valuename", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("two\0", 4));
    EXPECT_EQ(ValueNames(again), std::vector<std::string>{"ValueName"});
    RegCloseKey(again);

    HKEY soft = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software", 0, KEY_READ, &soft), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(soft), std::vector<std::string>{"MiXed Case"});
    RegCloseKey(soft);
}

TEST(Registry, EnumeratesSubkeysByNameAndValuesInCreationOrder) {
    TestRegistry reg;
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Order");
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) RegCloseKey(Create(k, name));
    for (const char* name : {"z", "a", "M"}) ASSERT_EQ(Set(k, name, REG_DWORD, Dword(1)), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(k), (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
    EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"z", "a", "M"}));

    char small[3];
    DWORD len = sizeof small;
    EXPECT_EQ(RegEnumKeyExA(k, 0, small, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    len = sizeof small;
    EXPECT_EQ(RegEnumKeyExA(k, 4, small, &len, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 4u);
    EXPECT_EQ(maxSub, 6u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(k);
}

TEST(Registry, QueryAnswersSizesAndMissingValues) {
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Q");
    ASSERT_EQ(Set(k, "s", REG_SZ, std::string("hello\0", 6)), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    BYTE buf[4];
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The default value exists only once it is set.
    EXPECT_EQ(RegQueryValueExA(k, "", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(k, "missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(k, "S"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST(Registry, KeyPathsAndHandles) {
    TestRegistry reg;
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Nope", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Lead", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "bad\nname", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(uintptr_t{0x12345}), "", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);

    HKEY a = Create(HKEY_CURRENT_USER, "A\\B\\C\\");  // a trailing backslash is ignored
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\b", 0, KEY_ALL_ACCESS, &b), ERROR_SUCCESS);
    HKEY c = nullptr;
    ASSERT_EQ(RegOpenKeyExA(b, "c", 0, KEY_READ, &c), ERROR_SUCCESS);
    EXPECT_EQ(Set(c, "x", REG_DWORD, Dword(1)), ERROR_ACCESS_DENIED);  // opened for reading only
    EXPECT_EQ(Set(a, "x", REG_DWORD, Dword(1)), ERROR_SUCCESS);

    // Keys with subkeys are not deleted; handles to a deleted key fail.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A\\B"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(b, "C"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(b, "C"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Set(a, "x", REG_DWORD, Dword(2)), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(a), ERROR_INVALID_HANDLE);
    RegCloseKey(b);
    RegCloseKey(c);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST(Registry, HivesAreSeparateFiles) {
    TestRegistry reg;
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY k = Create(root, "Shared");
        ASSERT_EQ(Set(k, "v", REG_DWORD, Dword(static_cast<DWORD>(reinterpret_cast<uintptr_t>(root) & 0xF))),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    reg.Restart();
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY k = Create(root, "Shared");
        DWORD type;
        std::string data;
        ASSERT_EQ(Get(k, "v", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, Dword(static_cast<DWORD>(reinterpret_cast<uintptr_t>(root) & 0xF)));
        RegCloseKey(k);
        mirvane::reg::Hive hive;
        ASSERT_TRUE(mirvane::reg::HiveOfRoot(root, hive));
        EXPECT_NE(ReadFileBytes(reg.HiveFile(root)).find("[" + std::string(mirvane::reg::HiveName(hive)) + "\\Shared]"),
                  std::string::npos);
    }
}

TEST(Registry, DeniedWritesFailAndChangeNothing) {
    TestRegistry reg;
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Existing");
    ASSERT_EQ(Set(k, "v", REG_SZ, std::string("old\0", 4)), ERROR_SUCCESS);
    std::string before = ReadFileBytes(reg.HiveFile(HKEY_LOCAL_MACHINE));

    reg.DenyWrites(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(Set(k, "v", REG_SZ, std::string("new\0", 4)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(k, "v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Existing"), ERROR_ACCESS_DENIED);
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    // Reading and opening what exists still work.
    HKEY again = Create(HKEY_LOCAL_MACHINE, "software\\existing");
    DWORD type;
    std::string data;
    ASSERT_EQ(Get(again, "v", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("old\0", 4));
    // Other hives are not affected.
    HKEY user = Create(HKEY_CURRENT_USER, "Software\\New");
    EXPECT_EQ(Set(user, "v", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    EXPECT_EQ(ReadFileBytes(reg.HiveFile(HKEY_LOCAL_MACHINE)), before);

    reg.DenyWrites(HKEY_LOCAL_MACHINE, false);
    EXPECT_EQ(Set(k, "v", REG_SZ, std::string("new\0", 4)), ERROR_SUCCESS);
    for (HKEY x : {k, again, user}) RegCloseKey(x);
}

TEST(Registry, ChangesOfAnotherProcessAreSeenAndKept) {
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Shared");
    ASSERT_EQ(Set(k, "mine", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "gone", REG_DWORD, Dword(1)), ERROR_SUCCESS);

    // Another process rewrites the file: adds a value and a key.
    std::string text = ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER));
    text += "\r\n[HKEY_CURRENT_USER\\Shared]\r\n\"theirs\"=\"x\"\r\n\r\n[HKEY_CURRENT_USER\\Other]\r\n";
    mirvane::test::TempDir scratch;
    std::string temp = scratch.write("hive", text);
    ASSERT_EQ(std::rename(temp.c_str(), reg.HiveFile(HKEY_CURRENT_USER).c_str()), 0);

    DWORD type;
    std::string data;
    ASSERT_EQ(Get(k, "theirs", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("x\0", 2));
    ASSERT_EQ(Set(k, "later", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(k, "gone"), ERROR_SUCCESS);
    RegCloseKey(k);

    reg.Restart();
    k = Create(HKEY_CURRENT_USER, "Shared");
    EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"mine", "theirs", "later"}));
    RegCloseKey(k);
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Other", 0, KEY_READ, &other), ERROR_SUCCESS);
    RegCloseKey(other);
}

struct Damage {
    const char* text;
    int line;
};

class DamagedHive : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedHive, IsRejectedWithFileAndLine) {
    TestRegistry reg;
    std::string file = reg.HiveFile(HKEY_CURRENT_USER);
    std::filesystem::create_directories(reg.Folder());
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(GetParam().text, f);
        std::fclose(f);
    }
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &h), ERROR_BADDB);
    std::string message = mirvane::reg::LastRegistryError();
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find("line " + std::to_string(GetParam().line) + ":"), std::string::npos) << message;

    // A change does not overwrite the damaged file.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(ReadFileBytes(file), GetParam().text);
    // Other hives still work.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedHive,
    ::testing::Values(Damage{"", 1}, Damage{"REGEDIT5\r\n", 1}, Damage{"Windows Registry\r\n\r\n[HKEY_CURRENT_USER]\r\n", 1},
                      Damage{"REGEDIT4\r\n\r\n\"early\"=\"x\"\r\n", 3},
                      Damage{"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\r\n", 3},
                      Damage{"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\a\\\\b]\r\n", 2},
                      Damage{"REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"a\"=\"ok\"\n\"b\"=\"open\n", 4},
                      Damage{"REGEDIT4\r[HKEY_CURRENT_USER\\Software]\r\"a\"=\"bad \\n escape\"\r", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\"a\"=dword:123456789\r\n", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\"a\"=hex:01,0g\r\n", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\"a\"=hex:01,\\\r\n", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\"a\"=hex(2:00\r\n", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n\"a\" \"b\"\r\n", 4},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\"a\"=\"x\" trailing\r\n", 3},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\ngarbage\r\n", 3},
                      Damage{"REGEDIT4\r\n[-HKEY_CURRENT_USER\\Software]\r\n", 2},
                      Damage{"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n\"a\"=-\r\n", 3}));

TEST(Registry, ReadsRegeditLayoutWithContinuationsAndComments) {
    TestRegistry reg;
    std::filesystem::create_directories(reg.Folder());
    std::string text =
        "REGEDIT4\n\n; exported by hand\n[hkey_current_user\\Software\\X]\n"
        "\"bin\"=hex:01,02,\\\n  03,04\n\"n\" = dword:1f\n@=\"d\"\n\"e\"=hex(2):41,00\n"
        "\"empty\"=hex:\n";
    std::FILE* f = std::fopen(reg.HiveFile(HKEY_CURRENT_USER).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD type;
    std::string data;
    ASSERT_EQ(Get(k, "bin", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, "\x01\x02\x03\x04");
    ASSERT_EQ(Get(k, "n", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Dword(0x1f));
    ASSERT_EQ(Get(k, "", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("d\0", 2));
    ASSERT_EQ(Get(k, "e", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    EXPECT_EQ(data, std::string("A\0", 2));
    ASSERT_EQ(Get(k, "empty", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, "");
    RegCloseKey(k);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int N = 100;
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Race");
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(Set(k, ("delA" + std::to_string(i)).c_str(), REG_DWORD, Dword(i)), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, ("delB" + std::to_string(i)).c_str(), REG_DWORD, Dword(i)), ERROR_SUCCESS);
    }

    std::string helper = std::string(MIRVANE_TEST_BIN) + "/regwriter";
    std::string count = std::to_string(N);
    std::vector<std::string> args = {helper, "Software\\Race", "B", count, "delB"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ), 0) << helper;

    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(Set(k, ("A" + std::to_string(i)).c_str(), REG_DWORD, Dword(i)), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueA(k, ("delA" + std::to_string(i)).c_str()), ERROR_SUCCESS);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    RegCloseKey(k);

    reg.Restart();
    k = Create(HKEY_CURRENT_USER, "Software\\Race");
    std::vector<std::string> names = ValueNames(k);
    EXPECT_EQ(names.size(), 2u * N);
    for (int i = 0; i < N; ++i) {
        for (const char* prefix : {"A", "B"}) {
            DWORD type;
            std::string data;
            std::string name = prefix + std::to_string(i);
            ASSERT_EQ(Get(k, name.c_str(), type, data), ERROR_SUCCESS) << name;
            EXPECT_EQ(data, Dword(i)) << name;
        }
        for (const char* prefix : {"delA", "delB"}) {
            DWORD type;
            std::string data;
            std::string name = prefix + std::to_string(i);
            EXPECT_EQ(Get(k, name.c_str(), type, data), ERROR_FILE_NOT_FOUND) << name;
        }
    }
    RegCloseKey(k);
}

// A key path of `depth` levels below HKEY_CURRENT_USER.
std::string DeepPath(size_t depth) {
    std::string p = "HKEY_CURRENT_USER";
    for (size_t i = 0; i < depth; ++i) p += "\\k";
    return p;
}

// A damaged file may nest keys without end: writing or freeing such a tree
// overflowed the stack (the very deep case came from the fuzzer).
TEST(Registry, KeysNestedBeyondTheLimitAreDamage) {
    using mirvane::reg::Hive;
    using mirvane::reg::MaxKeyDepth;
    using mirvane::reg::ParseHiveText;

    auto root = ParseHiveText("REGEDIT4\r\n[" + DeepPath(MaxKeyDepth) + "]\r\n\"v\"=\"x\"\r\n", Hive::CurrentUser,
                              "deep.reg");
    auto again = ParseHiveText(mirvane::reg::HiveText(*root, Hive::CurrentUser), Hive::CurrentUser, "deep.reg");
    const mirvane::reg::RegKey* k = again.get();
    for (size_t i = 0; i < MaxKeyDepth && k; ++i) k = k->FindSubKey("k");
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->FindValue("v"), nullptr);
    EXPECT_EQ(k->FindValue("v")->Data, std::string("x\0", 2));

    for (size_t depth : {MaxKeyDepth + 1, size_t(200000)}) {
        try {
            ParseHiveText("REGEDIT4\n\n[" + DeepPath(depth) + "]\n", Hive::CurrentUser, "deep.reg");
            ADD_FAILURE() << depth << " levels were read";
        } catch (const mirvane::reg::ERegistryFileError& e) {
            EXPECT_EQ(e.FileName(), "deep.reg");
            EXPECT_EQ(e.Line(), 3);
        }
    }
}

// Keys the file could not hold again are refused, so a save never damages the hive.
TEST(Registry, CreatingAKeyBeyondTheLimitFails) {
    TestRegistry reg;
    const std::string deepest = DeepPath(mirvane::reg::MaxKeyDepth).substr(std::strlen("HKEY_CURRENT_USER\\"));
    HKEY k = Create(HKEY_CURRENT_USER, deepest.c_str());
    ASSERT_NE(k, nullptr);
    HKEY deeper = nullptr;
    EXPECT_EQ(RegCreateKeyExA(k, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(deeper, nullptr);
    RegCloseKey(k);

    reg.Restart();
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, deepest.c_str(), 0, KEY_READ, &again), ERROR_SUCCESS);
    RegCloseKey(again);
}

// Each continuation line once copied the whole list read so far: a large
// byte list took minutes.
TEST(Registry, LongContinuedByteListsReadInLinearTime) {
    constexpr size_t Lines = 100000;
    std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"b\"=hex:";
    for (size_t i = 0; i < Lines; ++i) text += "5a,\\\r\n  ";
    text += "00\r\n";
    auto start = std::chrono::steady_clock::now();
    auto root = mirvane::reg::ParseHiveText(text, mirvane::reg::Hive::CurrentUser, "long.reg");
    auto elapsed = std::chrono::steady_clock::now() - start;
    const mirvane::reg::RegKey* a = root->FindSubKey("A");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->FindValue("b"), nullptr);
    EXPECT_EQ(a->FindValue("b")->Data, std::string(Lines, 'Z') + '\0');
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

}  // namespace

namespace {

// A transaction holds this thread's changes until its commit writes them
// at once, merged into what another writer saved meanwhile: values and keys
// it did not touch keep the other's changes, deletions included.
TEST(RegistryTransaction, CommitWritesOnceAndMergesAnotherWritersChanges) {
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Shared");
    ASSERT_EQ(Set(k, "mine", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "theirs", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, "dropped", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    HKEY old = Create(HKEY_CURRENT_USER, "Shared\\Old");
    RegCloseKey(old);
    const std::string before = ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER));
    {
        mirvane::reg::HiveTransaction t(mirvane::reg::Hive::CurrentUser);
        ASSERT_EQ(Set(k, "mine", REG_DWORD, Dword(2)), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueA(k, "dropped"), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteKeyA(k, "Old"), ERROR_SUCCESS);
        HKEY added = Create(k, "Added\\Deep");
        ASSERT_EQ(Set(added, "v", REG_SZ, std::string("a\0", 2)), ERROR_SUCCESS);
        RegCloseKey(added);
        // This thread reads its own changes; the file has none of them.
        DWORD type;
        std::string data;
        ASSERT_EQ(Get(k, "mine", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, Dword(2));
        EXPECT_EQ(ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER)), before);
        // Another writer changes its own value and adds a key meanwhile.
        std::thread other([] {
            HKEY o = Create(HKEY_CURRENT_USER, "Shared");
            EXPECT_EQ(Set(o, "theirs", REG_DWORD, Dword(7)), ERROR_SUCCESS);
            HKEY n = Create(o, "Theirs");
            RegCloseKey(n);
            RegCloseKey(o);
        });
        other.join();
        mirvane::test::FailingDisk disk;
        EXPECT_EQ(t.Commit(), ERROR_SUCCESS);
        EXPECT_EQ(disk.Renames(), 1u);
    }
    reg.Restart();
    k = Create(HKEY_CURRENT_USER, "Shared");
    DWORD type;
    std::string data;
    ASSERT_EQ(Get(k, "mine", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Dword(2));
    ASSERT_EQ(Get(k, "theirs", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Dword(7));
    EXPECT_EQ(Get(k, "dropped", type, data), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubKeyNames(k), (std::vector<std::string>{"Added", "Theirs"}));
    HKEY deep = nullptr;
    ASSERT_EQ(RegOpenKeyExA(k, "Added\\Deep", 0, KEY_READ, &deep), ERROR_SUCCESS);
    ASSERT_EQ(Get(deep, "v", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("a\0", 2));
    RegCloseKey(deep);
    RegCloseKey(k);
}

// Without a commit, or when the commit fails, the file stays as it was and
// the store reads it again; a denied hive fails at the commit, naming the
// file and the reason.
TEST(RegistryTransaction, WhatIsNotCommittedIsDropped) {
    TestRegistry reg;
    HKEY k = Create(HKEY_CURRENT_USER, "Shared");
    ASSERT_EQ(Set(k, "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const std::string before = ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER));
    {
        mirvane::reg::HiveTransaction t(mirvane::reg::Hive::CurrentUser);
        ASSERT_EQ(Set(k, "v", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    }
    DWORD type;
    std::string data;
    ASSERT_EQ(Get(k, "v", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Dword(1));
    reg.DenyWrites(HKEY_CURRENT_USER);
    {
        mirvane::reg::HiveTransaction t(mirvane::reg::Hive::CurrentUser);
        ASSERT_EQ(Set(k, "v", REG_DWORD, Dword(3)), ERROR_SUCCESS);
        EXPECT_EQ(t.Commit(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(mirvane::reg::LastRegistryError(),
                  "Cannot write registry file " + reg.HiveFile(HKEY_CURRENT_USER) + ": Permission denied");
    }
    reg.DenyWrites(HKEY_CURRENT_USER, false);
    ASSERT_EQ(Get(k, "v", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, Dword(1));
    EXPECT_EQ(ReadFileBytes(reg.HiveFile(HKEY_CURRENT_USER)), before);
    // Nothing changed: the commit writes nothing.
    {
        mirvane::reg::HiveTransaction t(mirvane::reg::Hive::CurrentUser);
        ASSERT_EQ(Set(k, "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        mirvane::test::FailingDisk disk;
        EXPECT_EQ(t.Commit(), ERROR_SUCCESS);
        EXPECT_EQ(disk.Writes(), 0u);
    }
    RegCloseKey(k);
}

}  // namespace
