// The class library's registry objects: TRegistry over the Win32 registry
// calls, and TRegIniFile, which reads and writes a key as an INI file
// (sections are subkeys, each option one value).
//
// A hive whose file is damaged makes every call raise ERegistryException
// with the file's name and line, instead of answering as an empty registry.
#pragma once

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/Registry.h"

#include <optional>
#include <string>
#include <unordered_map>

MIRVANE_EXCEPTION_CLASS(ERegistryException, Exception);

namespace mirvane::msg {
inline constexpr const char* SRegCreateFailed = "Failed to create key %s";
inline constexpr const char* SRegSetDataFailed = "Failed to set data for '%s'";
inline constexpr const char* SRegGetDataFailed = "Failed to get data for '%s'";
inline constexpr const char* SInvalidRegType = "Invalid data type for '%s'";
}  // namespace mirvane::msg

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int DataSize = 0;
};

struct TRegKeyInfo {
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
};

// Key paths are relative to the current key (or the root key when none is
// open); a path starting with "\" is relative to the root key.
class TRegistry : public TObject {
public:
    TRegistry();
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    void CloseKey();
    // Raises ERegistryException when the key cannot be created.
    bool CreateKey(const std::string& Key);
    // Deletes the key with all its subkeys.
    bool DeleteKey(const std::string& Key);
    bool DeleteValue(const std::string& Name);
    bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);
    // -1 when the value does not exist.
    int GetDataSize(const std::string& ValueName);
    TRegDataType GetDataType(const std::string& ValueName);
    bool GetKeyInfo(TRegKeyInfo& Value);
    // Clear the list, then add the names.
    void GetKeyNames(TStrings* Strings);
    void GetValueNames(TStrings* Strings);
    bool HasSubKeys();
    bool KeyExists(const std::string& Key);
    // Makes the key the current one; false when it does not exist (and
    // CanCreate is false) or cannot be created.
    bool OpenKey(const std::string& Key, bool CanCreate);

    // Raise ERegistryException for a missing value (except ReadString and
    // ReadBinaryData, which answer "" and 0) or one of another type.
    int ReadBinaryData(const std::string& Name, void* Buffer, int BufSize);
    bool ReadBool(const std::string& Name);
    int ReadInteger(const std::string& Name);
    // The string as written, NUL bytes included.
    std::string ReadString(const std::string& Name);
    bool ValueExists(const std::string& Name);

    // Raise ERegistryException when the value cannot be written.
    void WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize);
    void WriteBool(const std::string& Name, bool Value);
    void WriteInteger(const std::string& Name, int Value);
    void WriteString(const std::string& Name, const std::string& Value);

    HKEY CurrentKey() const { return FCurrentKey; }
    // The current key's path below the root key, without a leading "\".
    const std::string& CurrentPath() const { return FCurrentPath; }
    HKEY RootKey() const { return FRootKey; }
    // Closes the current key when the root changes.
    void SetRootKey(HKEY Value);

protected:
    void ChangeKey(HKEY Value, const std::string& Path);
    HKEY GetBaseKey(bool Relative) const;
    // Opens a key (0 when it cannot); the caller closes it.
    HKEY GetKey(const std::string& Key);
    void SetCurrentKey(HKEY Value) { FCurrentKey = Value; }
    int GetData(const std::string& Name, void* Buffer, int BufSize, TRegDataType& RegData);
    void PutData(const std::string& Name, const void* Buffer, int BufSize, TRegDataType RegData);

private:
    HKEY FCurrentKey = nullptr;
    HKEY FRootKey;
    std::string FCurrentPath;
};

// What one owner of options last read or wrote through TRegIniFile, value
// by value: the text it read or wrote, or that the value was missing. A
// TRegIniFile given one records every value it reads and skips writing a
// value that equals what it holds, so the owner's save writes only what it
// changed since, and the registry's merge keeps what another process
// changed meanwhile. A value read as a number of another type, or whose
// read failed, is not known, and is written.
class TRegIniBaseline {
public:
    void Clear() { FValues.clear(); }
    // Whether the value is known to be Value; false when missing or unknown.
    bool Holds(const std::string& Path, const std::string& Value) const;
    // Path: the key, section and value name, joined by "\"; Value empty
    // for a missing value.
    void Record(const std::string& Path, std::optional<std::string> Value);
    void Forget(const std::string& Path);
    // Forgets every value below a key.
    void ForgetBelow(const std::string& KeyPath);

private:
    std::unordered_map<std::string, std::optional<std::string>> FValues;  // by folded path
};

// Options under a key of HKEY_CURRENT_USER, read and written as an INI file.
// Integers and Booleans are written as decimal strings ("0"/"1" for
// Booleans); ReadInteger also reads a dword value, ReadBool is true for any
// value other than 0.
class TRegIniFile : public TRegistry {
public:
    // Opens (creating when missing) the key FileName below HKEY_CURRENT_USER.
    // With a baseline, reads record what they find there and writes of the
    // value it holds are skipped (see TRegIniBaseline).
    explicit TRegIniFile(const std::string& FileName, TRegIniBaseline* Baseline = nullptr);

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    // The value names of a section.
    void ReadSection(const std::string& Section, TStrings* Strings);
    // The subkeys of the key.
    void ReadSections(TStrings* Strings);
    // "name=value" lines of a section's values.
    void ReadSectionValues(const std::string& Section, TStrings* Strings);
    // Deletes the section's key with everything below it.
    void EraseSection(const std::string& Section);
    // Deletes one value of a section.
    void DeleteKey(const std::string& Section, const std::string& Ident);

    const std::string& FileName() const { return FFileName; }

private:
    // Runs fn with the section's key current; false when it cannot be opened.
    template <typename Fn>
    bool InSection(const std::string& Section, Fn&& fn);
    std::string BaselinePath(const std::string& Section, const std::string& Ident) const;
    // Reads the value's text (as a string value holds it) into the baseline.
    void RecordRead(const std::string& Section, const std::string& Ident, bool Found, const std::string* Text);

    std::string FFileName;
    TRegIniBaseline* FBaseline = nullptr;
};
