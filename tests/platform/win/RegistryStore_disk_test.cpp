#include "win/Registry.h"

#include <gtest/gtest.h>

#include <string>

#include "support/FailingDisk.h"
#include "support/TestRegistry.h"

namespace {

using mirvane::test::TestRegistry;

LSTATUS SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

std::string GetText(HKEY key, const char* name) {
    char buf[256] = {};
    DWORD size = sizeof buf - 1, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
        return "<unreadable>";
    return buf;
}

// A value change rewrites the whole hive file; a failed one answers an
// error, keeps the file and leaves the store reading the old value.
TEST(RegistryStoreOnAFailingDisk, AValueChangeKeepsTheHive) {
    TestRegistry reg;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Oskvale\\Mirvane", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "Other", std::string(5000, 'o')), ERROR_SUCCESS);  // a hive of some size
    mirvane::test::ExpectSaveSurvivesFailingDisk({
        reg.Folder(),
        [&] { ASSERT_EQ(SetText(key, "Value", "old"), ERROR_SUCCESS); },
        [&] {
            LSTATUS r = SetText(key, "Value", "new");
            if (r == ERROR_SUCCESS) return true;
            EXPECT_TRUE(r == static_cast<LSTATUS>(ERROR_DISK_FULL) || r == static_cast<LSTATUS>(ERROR_WRITE_FAULT)) << r;
            EXPECT_EQ(GetText(key, "Value"), "old");
            return false;
        },
    });
    RegCloseKey(key);
}

}  // namespace
