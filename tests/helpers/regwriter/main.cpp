// regwriter KEY PREFIX COUNT DELETE_PREFIX
// Under HKEY_CURRENT_USER\KEY, for i = 0 .. COUNT-1: sets the dword value
// PREFIX<i> to i and deletes the value DELETE_PREFIX<i>. Exits with 1 and a
// message on the first failure.
#include "win/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: regwriter KEY PREFIX COUNT DELETE_PREFIX\n");
        return 2;
    }
    std::string key = argv[1], prefix = argv[2], deletePrefix = argv[4];
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        HKEY h = nullptr;
        LSTATUS r = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        if (r != ERROR_SUCCESS) {
            std::fprintf(stderr, "RegCreateKeyExA failed: %ld\n", static_cast<long>(r));
            return 1;
        }
        DWORD value = static_cast<DWORD>(i);
        std::string name = prefix + std::to_string(i);
        r = RegSetValueExA(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        if (r != ERROR_SUCCESS) {
            std::fprintf(stderr, "RegSetValueExA %s failed: %ld\n", name.c_str(), static_cast<long>(r));
            return 1;
        }
        name = deletePrefix + std::to_string(i);
        r = RegDeleteValueA(h, name.c_str());
        if (r != ERROR_SUCCESS) {
            std::fprintf(stderr, "RegDeleteValueA %s failed: %ld\n", name.c_str(), static_cast<long>(r));
            return 1;
        }
        RegCloseKey(h);
    }
    return 0;
}
