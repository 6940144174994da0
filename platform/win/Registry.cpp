/*
 * Answers the Win32 registry calls by turning a key handle into a hive and a path, and then
 * running a small function on that hive's tree through ReadHive or ChangeHive. The handle table
 * has its own mutex; an entry is copied out and the mutex released before the store is entered, so
 * the two locks are not held together. Calls that touch keys or values walk the path anew and
 * answer ERROR_KEY_DELETED when it no longer leads anywhere. A function handed to ChangeHive must
 * set its changed flag, or nothing is written.
 */
#include "win/Registry.h"

#include "win/RegistryStore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

using mirvane::reg::Hive;
using mirvane::reg::RegKey;
using mirvane::reg::RegValue;

namespace {

// What an open key handle stands for: a path, resolved again at every call,
// so that handles survive the store reading its file afresh.
struct OpenKey {
    // The hive in which Path starts.
    Hive Root = Hive::CurrentUser;
    // Key names from the hive's root downwards; empty for the root itself.
    std::vector<std::string> Path;
    // The rights asked for at opening. They are stored unchecked, and later calls test single bits
    // of them: a handle opened with KEY_READ (0x20019) lacks KEY_SET_VALUE (0x2), so setting a
    // value through it is denied.
    REGSAM Access = 0;
};

// Mutex guards both Keys and Next. Predefined keys have no entry here.
struct HandleTable {
    std::mutex Mutex;
    std::unordered_map<uintptr_t, OpenKey> Keys;
    // The number tried for the next handle. It starts above zero, so a null HKEY is never found in
    // the table.
    uintptr_t Next = 0x1000;
};

// Allocated once and never freed, so static destructors that run at exit may still close their
// handles.
HandleTable& Handles() {
    static HandleTable* t = new HandleTable;
    return *t;
}

// Fills out with a copy of what the handle stands for, so the caller needs no lock afterwards and
// another thread may close the handle meanwhile. A predefined key becomes an empty path with full
// access. Returns false for a handle that is not open.
bool Lookup(HKEY key, OpenKey& out) {
    Hive hive;
    if (mirvane::reg::HiveOfRoot(key, hive)) {
        out = OpenKey{hive, {}, KEY_ALL_ACCESS};
        return true;
    }
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.Mutex);
    auto it = t.Keys.find(reinterpret_cast<uintptr_t>(key));
    if (it == t.Keys.end()) return false;
    out = it->second;
    return true;
}

// Issues numbers in steps of 4: 0x1000, then 0x1004, and so on. The predefined keys have the top
// bit of their 32-bit value set, so staying below 0x7FFFFFF0 keeps the two kinds apart.
HKEY NewHandle(OpenKey key) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.Mutex);
    uintptr_t h;
    // After the numbering wraps round to 0x1000, old handles may still be open, so numbers in use
    // are passed over.
    do {
        h = t.Next;
        t.Next += 4;
        if (t.Next >= 0x7FFFFFF0) t.Next = 0x1000;
    } while (t.Keys.count(h));
    t.Keys.emplace(h, std::move(key));
    return reinterpret_cast<HKEY>(h);
}

// Splits a subkey path; a leading or doubled backslash is no valid path, one
// trailing backslash is ignored.
LONG SplitPath(LPCSTR subKey, std::vector<std::string>& parts) {
    // No subkey means the base key itself: parts stays empty, and Walk then returns the key it
    // started from.
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    std::string path(subKey);
    if (path.back() == '\\') path.pop_back();
    if (path.empty() || path[0] == '\\') return ERROR_BAD_PATHNAME;
    size_t start = 0;
    for (;;) {
        size_t sep = path.find('\\', start);
        std::string part = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (!mirvane::reg::ValidKeyName(part)) return ERROR_INVALID_PARAMETER;
        parts.push_back(std::move(part));
        if (sep == std::string::npos) return ERROR_SUCCESS;
        start = sep + 1;
    }
}

// Follows the first count names of path below root and returns null at the first one missing. As a
// template it serves both the const tree of ReadHive and the changeable one of ChangeHive. A count
// of 0 returns root.
template <typename Key>
Key* Walk(Key& root, const std::vector<std::string>& path, size_t count) {
    Key* key = &root;
    for (size_t i = 0; i < count && key; ++i) key = key->FindSubKey(path[i]);
    return key;
}

template <typename Key>
Key* Walk(Key& root, const std::vector<std::string>& path) {
    return Walk(root, path, path.size());
}

// Copies a name into a caller's buffer of *cch characters (NUL included).
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD cch) {
    if (!cch) return ERROR_INVALID_PARAMETER;
    // The buffer must also hold the NUL: a name of 5 characters needs *cch to be at least 6. On
    // failure *cch keeps the caller's value, so it does not tell the size needed.
    if (!buffer || *cch <= name.size()) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The data part of RegQueryValueEx and RegEnumValue.
LONG CopyData(const RegValue& v, LPDWORD type, BYTE* data, LPDWORD cbData) {
    if (type) *type = v.Type;
    // Without a size, only the type can be asked for; a data buffer of unknown length is refused.
    if (!cbData) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(v.Data.size());
    // A null buffer asks for the size alone, which a caller can use to allocate before calling
    // again.
    if (!data) {
        *cbData = size;
        return ERROR_SUCCESS;
    }
    // Nothing is copied in part: the caller gets the full size needed and its buffer is left as it
    // was.
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, v.Data.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

}  // namespace

namespace mirvane::reg::detail {
// Makes every handle issued so far invalid. Next is not set back, so a stale handle is not at once
// given out again for another key.
void CloseAllKeyHandles() {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.Mutex);
    t.Keys.clear();
}
}  // namespace mirvane::reg::detail

// Checks that the key exists before a handle is issued. The new handle carries samDesired, not the
// rights of hKey, and an empty subkey gives a second handle to the same key.
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    OpenKey base;
    if (!Lookup(hKey, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> sub;
    if (LONG r = SplitPath(lpSubKey, sub); r != ERROR_SUCCESS) return r;
    OpenKey key{base.Root, base.Path, samDesired};
    key.Path.insert(key.Path.end(), sub.begin(), sub.end());
    LONG r = mirvane::reg::ReadHive(base.Root, [&](const RegKey& root) -> LONG {
        const RegKey* b = Walk(root, base.Path);
        // A missing base key and a missing subkey are told apart: the first means that the key
        // behind hKey has gone since it was opened.
        if (!b) return ERROR_KEY_DELETED;
        return Walk(*b, sub) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    // Done after ReadHive has returned, so the handle table is not locked inside the store's lock.
    if (r == ERROR_SUCCESS) *phkResult = NewHandle(std::move(key));
    return r;
}

// Tries to find the key first and goes through ChangeHive only if it is missing. All missing keys
// along the path are made: for A\B\C with only A present, both B and C are created by one write.
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                        LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    OpenKey base;
    if (!Lookup(hKey, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> sub;
    if (LONG r = SplitPath(lpSubKey, sub); r != ERROR_SUCCESS) return r;
    OpenKey key{base.Root, base.Path, samDesired};
    key.Path.insert(key.Path.end(), sub.begin(), sub.end());
    // The hive file could not hold a deeper key.
    if (key.Path.size() > mirvane::reg::MaxKeyDepth) return ERROR_INVALID_PARAMETER;

    // Most calls open a key that exists: answer them without the file lock.
    LONG r = mirvane::reg::ReadHive(base.Root, [&](const RegKey& root) -> LONG {
        const RegKey* b = Walk(root, base.Path);
        if (!b) return ERROR_KEY_DELETED;
        return Walk(*b, sub) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (r == ERROR_FILE_NOT_FOUND) {
        // The right to create is tested only here, so a handle without it can still open an
        // existing key through this call.
        if (!(base.Access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // The tree is walked again from the base, because another thread or process may have
        // created or deleted keys since the read above. If the key has appeared meanwhile, changed
        // stays false and the disposition remains REG_OPENED_EXISTING_KEY.
        r = mirvane::reg::ChangeHive(base.Root, [&](RegKey& root, bool& changed) -> LONG {
            RegKey* k = Walk(root, base.Path);
            if (!k) return ERROR_KEY_DELETED;
            for (const std::string& part : sub) {
                RegKey* next = k->FindSubKey(part);
                if (!next) {
                    next = &k->AddSubKey(part);
                    changed = true;
                }
                k = next;
            }
            if (changed) disposition = REG_CREATED_NEW_KEY;
            return ERROR_SUCCESS;
        });
    }
    if (r != ERROR_SUCCESS) return r;
    if (lpdwDisposition) *lpdwDisposition = disposition;
    *phkResult = NewHandle(std::move(key));
    return ERROR_SUCCESS;
}

// Closing a predefined key succeeds and changes nothing. Closing another handle twice answers
// ERROR_INVALID_HANDLE the second time, unless its number has been issued anew.
LSTATUS RegCloseKey(HKEY hKey) {
    Hive hive;
    if (mirvane::reg::HiveOfRoot(hKey, hive)) return ERROR_SUCCESS;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.Mutex);
    return t.Keys.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY hKey) {
    OpenKey key;
    return Lookup(hKey, key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Sets a value in two steps: a read that ends the call if type and data are already equal, then
// the change itself. The bytes are stored as given with any type number, so a string has a closing
// NUL only if cbData counts it.
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    OpenKey key;
    if (!Lookup(hKey, key)) return ERROR_INVALID_HANDLE;
    if (!(key.Access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // A null name means the key's default value, which is stored under the empty name.
    std::string name = lpValueName ? lpValueName : "";
    if (!mirvane::reg::ValidValueName(name)) return ERROR_INVALID_PARAMETER;
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);

    // Writing what is there already needs no save (but a hive without write
    // access refuses it all the same).
    if (mirvane::reg::RegistryWritesDenied(key.Root)) return ERROR_ACCESS_DENIED;
    bool same = false;
    LONG r = mirvane::reg::ReadHive(key.Root, [&](const RegKey& root) -> LONG {
        const RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        const RegValue* v = k->FindValue(name);
        same = v && v->Type == dwType && v->Data == data;
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS || same) return r;
    return mirvane::reg::ChangeHive(key.Root, [&](RegKey& root, bool& changed) -> LONG {
        RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        const RegValue* v = k->FindValue(name);
        // Compared once more, since the hive was not locked between the two steps. Leaving changed
        // false avoids rewriting the file.
        if (v && v->Type == dwType && v->Data == data) return ERROR_SUCCESS;
        k->SetValue(name, dwType, data);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// The copy into the caller's buffer happens inside the ReadHive function, because the value found
// may be gone or moved once the store's lock is released.
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, BYTE* lpData,
                         LPDWORD lpcbData) {
    OpenKey key;
    if (!Lookup(hKey, key)) return ERROR_INVALID_HANDLE;
    if (!(key.Access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::string name = lpValueName ? lpValueName : "";
    return mirvane::reg::ReadHive(key.Root, [&](const RegKey& root) -> LONG {
        const RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        const RegValue* v = k->FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        return CopyData(*v, lpType, lpData, lpcbData);
    });
}

// A null name deletes the default value. A value that is missing answers ERROR_FILE_NOT_FOUND, and
// the file is not written.
LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    OpenKey key;
    if (!Lookup(hKey, key)) return ERROR_INVALID_HANDLE;
    if (!(key.Access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::string name = lpValueName ? lpValueName : "";
    return mirvane::reg::ChangeHive(key.Root, [&](RegKey& root, bool& changed) -> LONG {
        RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        if (!k->RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    OpenKey base;
    if (!Lookup(hKey, base)) return ERROR_INVALID_HANDLE;
    // An empty subkey is refused, so the key behind hKey cannot delete itself. It also means that
    // sub has at least one name after SplitPath succeeds, which sub.size() - 1 and sub.back()
    // below rely on.
    if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> sub;
    if (LONG r = SplitPath(lpSubKey, sub); r != ERROR_SUCCESS) return r;
    return mirvane::reg::ChangeHive(base.Root, [&](RegKey& root, bool& changed) -> LONG {
        RegKey* b = Walk(root, base.Path);
        if (!b) return ERROR_KEY_DELETED;
        // Stops one name short, since a key is removed through its parent: for A\B\C this walks to
        // B and then looks up C.
        RegKey* parent = Walk(*b, sub, sub.size() - 1);
        RegKey* target = parent ? parent->FindSubKey(sub.back()) : nullptr;
        if (!target) return ERROR_FILE_NOT_FOUND;
        if (!target->SubKeys.empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveSubKey(sub.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                      LPDWORD lpcchClass, _FILETIME*) {
    OpenKey key;
    if (!Lookup(hKey, key)) return ERROR_INVALID_HANDLE;
    if (!(key.Access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    return mirvane::reg::ReadHive(key.Root, [&](const RegKey& root) -> LONG {
        const RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        // The index is a plain position in the current list, so adding or deleting subkeys between
        // two calls shifts what later indexes return.
        if (dwIndex >= k->SubKeys.size()) return ERROR_NO_MORE_ITEMS;
        LONG r = CopyName(k->SubKeys[dwIndex]->Name, lpName, lpcchName);
        // Keys have no class here, so a class buffer with room gets an empty string.
        if (r == ERROR_SUCCESS && lpClass && lpcchClass && *lpcchClass) {
            lpClass[0] = '\0';
            *lpcchClass = 0;
        }
        return r;
    });
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, BYTE* lpData, LPDWORD lpcbData) {
    OpenKey key;
    if (!Lookup(hKey, key)) return ERROR_INVALID_HANDLE;
    if (!(key.Access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return mirvane::reg::ReadHive(key.Root, [&](const RegKey& root) -> LONG {
        const RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        if (dwIndex >= k->Values.size()) return ERROR_NO_MORE_ITEMS;
        const RegValue& v = k->Values[dwIndex];
        // The name is copied before the data. If the data buffer is then too small, the name count
        // already holds the length without the NUL, so a caller trying again must set both counts
        // anew.
        LONG r = CopyName(v.Name, lpValueName, lpcchValueName);
        if (r != ERROR_SUCCESS) return r;
        return CopyData(v, lpType, lpData, lpcbData);
    });
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         _FILETIME*) {
    OpenKey key;
    if (!Lookup(hKey, key)) return ERROR_INVALID_HANDLE;
    if (!(key.Access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return mirvane::reg::ReadHive(key.Root, [&](const RegKey& root) -> LONG {
        const RegKey* k = Walk(root, key.Path);
        if (!k) return ERROR_KEY_DELETED;
        // The longest names are counted without their NUL, so a name buffer needs one character
        // more; the longest data is counted in bytes. All three stay 0 for an empty key.
        DWORD maxKey = 0, maxName = 0, maxData = 0;
        for (const auto& s : k->SubKeys) maxKey = std::max(maxKey, static_cast<DWORD>(s->Name.size()));
        for (const RegValue& v : k->Values) {
            maxName = std::max(maxName, static_cast<DWORD>(v.Name.size()));
            maxData = std::max(maxData, static_cast<DWORD>(v.Data.size()));
        }
        if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = '\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(k->SubKeys.size());
        if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxKey;
        if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
        if (lpcValues) *lpcValues = static_cast<DWORD>(k->Values.size());
        if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
        if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
        if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
        return ERROR_SUCCESS;
    });
}
