// The registry store behind the Win32 registry calls.
//
// Each hive (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) is a
// REGEDIT4 text file, "<hive name>.reg", in the registry folder:
// MIRVANE_REGISTRY_DIR, or DataFolder() + "/registry" when that is unset.
// The host and setup are separate processes sharing that folder, so:
// - a change is made under an exclusive flock on "<hive name>.lock": the file
//   is read afresh, this process's change is replayed onto it, and the result
//   is written to a temporary file in the same folder and renamed over the
//   hive file. The change is saved before the call returns (the journal of
//   unsaved changes never holds more than the one being made), so nothing
//   another process wrote in between is lost, deletions included.
// - reads use the copy in memory and read the file again whenever it was
//   replaced since (checked on every call), so each process sees the
//   other's changes at its next call.
// A hive file that cannot be parsed makes every call on that hive fail with
// ERROR_BADDB (the file is never overwritten then); the text naming the file
// and line is kept for LastRegistryError().
//
// Strings that REGEDIT4 quoting cannot carry (CR, LF or NUL inside, no
// terminating NUL) are written in the hex(1): form; expandable strings in
// hex(2):, so every value reads back byte for byte.
#pragma once

#include "base/SysBase.h"
#include "win/Registry.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvane::reg {

enum class Hive { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2 };
constexpr int HiveCount = 3;

// "HKEY_CURRENT_USER" and so on.
const char* HiveName(Hive hive);
// The hive of a predefined key; false for any other handle.
bool HiveOfRoot(HKEY root, Hive& hive);

// Names compare by this folding (the Windows-1252 upper case).
std::string FoldName(const std::string& name);

struct RegValue {
    std::string Name;   // "" is the default value
    std::string Folded; // FoldName(Name)
    DWORD Type = REG_NONE;
    std::string Data;   // the bytes as set
};

struct RegKey {
    std::string Name;    // as created
    std::string Folded;  // FoldName(Name)
    std::vector<std::unique_ptr<RegKey>> SubKeys;  // ordered by Folded
    std::vector<RegValue> Values;                  // in creation order; change through the members

    RegKey* FindSubKey(const std::string& name) const;
    // The existing subkey of that name, or a new one.
    RegKey& AddSubKey(const std::string& name);
    bool RemoveSubKey(const std::string& name);
    RegValue* FindValue(const std::string& name);
    const RegValue* FindValue(const std::string& name) const;
    // Sets (adds at the end, or replaces in place) a value.
    void SetValue(const std::string& name, DWORD type, std::string data);
    bool RemoveValue(const std::string& name);

private:
    // Position of each value by folded name, built when first needed.
    mutable std::unordered_map<std::string, size_t> FValueIndex;
    mutable bool FIndexed = false;
};

// Raised by ParseHiveText for a damaged file.
class ERegistryFileError : public Exception {
public:
    ERegistryFileError(const std::string& fileName, int line, const std::string& reason);
    const char* ClassName() const noexcept override { return "ERegistryFileError"; }
    const std::string& FileName() const { return FFileName; }
    int Line() const { return FLine; }

private:
    std::string FFileName;
    int FLine;
};

// The REGEDIT4 text of a hive (CR LF line ends) and back. fileName only
// names the file in errors.
std::string HiveText(const RegKey& root, Hive hive);
std::unique_ptr<RegKey> ParseHiveText(const std::string& text, Hive hive, const std::string& fileName);

// Keys nest at most this many levels below the hive, as on Windows.
constexpr size_t MaxKeyDepth = 512;

// Whether a key or value name can be stored (no CR, LF; keys no '\' and at
// most 255 characters).
bool ValidKeyName(const std::string& name);
bool ValidValueName(const std::string& name);

// --- The process's store ----------------------------------------------------

// The folder and files in use (MIRVANE_REGISTRY_DIR is read again after
// ResetRegistryStore).
std::string RegistryFolder();
std::string HiveFileName(Hive hive);

// Forgets everything held in memory and closes every open key, as a new
// process would start; the files stay.
void ResetRegistryStore();

// Makes every change to the hive fail with ERROR_ACCESS_DENIED (as a hive
// without write access does), or lifts that.
void DenyRegistryWrites(Hive hive, bool deny);
bool RegistryWritesDenied(Hive hive);

// The text of the last damaged-file or file-system error on this thread.
std::string LastRegistryError();

// Runs fn on the hive's current keys (read afresh when the file changed).
// Answers fn's result, or the error of reading the file.
LONG ReadHive(Hive hive, const std::function<LONG(const RegKey& root)>& fn);

// Reads the file under the lock, lets fn change the keys (fn sets changed
// when it did) and saves the result. Answers fn's result, or the error of
// reading or writing the file (the change is then lost, the file unchanged).
LONG ChangeHive(Hive hive, const std::function<LONG(RegKey& root, bool& changed)>& fn);

// Holds this thread's changes to one hive in memory until Commit, which
// saves them in one write, merged into what another process saved
// meanwhile: a save of many values then reaches the file whole or leaves it
// as it was. While it is open, this thread's calls on that hive read and
// change its copy; other threads and processes see none of it before
// Commit. The merge applies only what this thread changed (a value set or
// deleted, a key added or deleted) to the file as it is at Commit. One at a
// time per thread: one opened while another is open does nothing (the outer
// one commits; calls on another hive go to the file as usual).
class HiveTransaction {
public:
    explicit HiveTransaction(Hive hive);
    // Drops what was not committed.
    ~HiveTransaction();
    HiveTransaction(const HiveTransaction&) = delete;
    HiveTransaction& operator=(const HiveTransaction&) = delete;

    // Saves the held changes (nothing when there are none) and ends the
    // transaction. Answers ERROR_SUCCESS or the error of reading, locking
    // or writing the file, with its text in LastRegistryError(); the file
    // is then unchanged and the changes are dropped.
    LONG Commit();

private:
    Hive FHive;
    bool FOwner = false;
};

namespace detail {
// Closes every open key handle (Registry.cpp); called by ResetRegistryStore.
void CloseAllKeyHandles();
}  // namespace detail

}  // namespace mirvane::reg
