#include "vcl/Registry.h"

#include "win/RegistryStore.h"

#include <cstring>
#include <vector>

namespace {

// A damaged hive file is reported, not taken for a missing key.
LONG Checked(LONG r) {
    if (r == ERROR_BADDB) throw ERegistryException(mirvane::reg::LastRegistryError());
    return r;
}

TRegDataType DataTypeOf(DWORD type) {
    switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
    }
}

DWORD RegTypeOf(TRegDataType type) {
    switch (type) {
    case rdString: return REG_SZ;
    case rdExpandString: return REG_EXPAND_SZ;
    case rdInteger: return REG_DWORD;
    case rdBinary: return REG_BINARY;
    default: return REG_NONE;
    }
}

bool IsRelative(const std::string& key) { return key.empty() || key[0] != '\\'; }

[[noreturn]] void ReadError(const std::string& name) {
    throw ERegistryException(Format(mirvane::msg::SInvalidRegType, name));
}

}  // namespace

TRegistry::TRegistry() : FRootKey(HKEY_CURRENT_USER) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::CloseKey() {
    if (FCurrentKey) {
        RegCloseKey(FCurrentKey);
        FCurrentKey = nullptr;
        FCurrentPath.clear();
    }
}

void TRegistry::SetRootKey(HKEY Value) {
    if (FRootKey != Value) {
        FRootKey = Value;
        CloseKey();
    }
}

void TRegistry::ChangeKey(HKEY Value, const std::string& Path) {
    CloseKey();
    FCurrentKey = Value;
    FCurrentPath = Path;
}

HKEY TRegistry::GetBaseKey(bool Relative) const {
    return !FCurrentKey || !Relative ? FRootKey : FCurrentKey;
}

HKEY TRegistry::GetKey(const std::string& Key) {
    bool relative = IsRelative(Key);
    std::string s = relative ? Key : Key.substr(1);
    HKEY result = nullptr;
    if (Checked(RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, KEY_ALL_ACCESS, &result)) != ERROR_SUCCESS)
        return nullptr;
    return result;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    bool relative = IsRelative(Key);
    std::string s = relative ? Key : Key.substr(1);
    HKEY temp = nullptr;
    LONG r;
    if (!CanCreate || s.empty()) {
        r = RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, KEY_ALL_ACCESS, &temp);
    } else {
        DWORD disposition = 0;
        r = RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &temp, &disposition);
    }
    if (Checked(r) != ERROR_SUCCESS) return false;
    if (FCurrentKey && relative) s = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
    while (!s.empty() && s.back() == '\\') s.pop_back();
    ChangeKey(temp, s);
    return true;
}

bool TRegistry::CreateKey(const std::string& Key) {
    bool relative = IsRelative(Key);
    std::string s = relative ? Key : Key.substr(1);
    HKEY temp = nullptr;
    DWORD disposition = 0;
    LONG r = Checked(RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &temp, &disposition));
    if (r != ERROR_SUCCESS) throw ERegistryException(Format(mirvane::msg::SRegCreateFailed, Key));
    RegCloseKey(temp);
    return true;
}

bool TRegistry::KeyExists(const std::string& Key) {
    HKEY temp = GetKey(Key);
    if (temp) RegCloseKey(temp);
    return temp != nullptr;
}

bool TRegistry::DeleteKey(const std::string& Key) {
    bool relative = IsRelative(Key);
    std::string s = relative ? Key : Key.substr(1);
    HKEY oldKey = FCurrentKey;
    HKEY target = GetKey(Key);
    if (target) {
        // Subkeys first: the registry deletes only keys without subkeys.
        SetCurrentKey(target);
        try {
            std::vector<std::string> names;
            TRegKeyInfo info;
            if (GetKeyInfo(info)) {
                std::vector<char> buf(static_cast<size_t>(info.MaxSubKeyLen) + 1);
                for (int i = info.NumSubKeys - 1; i >= 0; --i) {
                    DWORD len = static_cast<DWORD>(buf.size());
                    if (RegEnumKeyExA(target, static_cast<DWORD>(i), buf.data(), &len, nullptr, nullptr, nullptr,
                                      nullptr) == ERROR_SUCCESS)
                        names.emplace_back(buf.data(), len);
                }
            }
            for (const std::string& name : names) DeleteKey(name);
        } catch (...) {
            SetCurrentKey(oldKey);
            RegCloseKey(target);
            throw;
        }
        SetCurrentKey(oldKey);
        RegCloseKey(target);
    }
    return Checked(RegDeleteKeyA(GetBaseKey(relative), s.c_str())) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& Name) {
    return Checked(RegDeleteValueA(FCurrentKey, Name.c_str())) == ERROR_SUCCESS;
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
    DWORD type = REG_NONE, size = 0;
    Value = TRegDataInfo{};
    if (Checked(RegQueryValueExA(FCurrentKey, ValueName.c_str(), nullptr, &type, nullptr, &size)) != ERROR_SUCCESS)
        return false;
    Value.RegData = DataTypeOf(type);
    Value.DataSize = static_cast<int>(size);
    return true;
}

int TRegistry::GetDataSize(const std::string& ValueName) {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
    Value = TRegKeyInfo{};
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    if (Checked(RegQueryInfoKeyA(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                                 &maxName, &maxData, nullptr, nullptr)) != ERROR_SUCCESS)
        return false;
    Value.NumSubKeys = static_cast<int>(subKeys);
    Value.MaxSubKeyLen = static_cast<int>(maxSubKey);
    Value.NumValues = static_cast<int>(values);
    Value.MaxValueLen = static_cast<int>(maxName);
    Value.MaxDataLen = static_cast<int>(maxData);
    return true;
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

void TRegistry::GetKeyNames(TStrings* Strings) {
    Strings->Clear();
    TRegKeyInfo info;
    if (!GetKeyInfo(info)) return;
    std::vector<char> buf(static_cast<size_t>(info.MaxSubKeyLen) + 1);
    for (int i = 0; i < info.NumSubKeys; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (Checked(RegEnumKeyExA(FCurrentKey, static_cast<DWORD>(i), buf.data(), &len, nullptr, nullptr, nullptr,
                                  nullptr)) != ERROR_SUCCESS)
            break;
        Strings->Add(std::string(buf.data(), len));
    }
}

void TRegistry::GetValueNames(TStrings* Strings) {
    Strings->Clear();
    TRegKeyInfo info;
    if (!GetKeyInfo(info)) return;
    std::vector<char> buf(static_cast<size_t>(info.MaxValueLen) + 1);
    for (int i = 0; i < info.NumValues; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (Checked(RegEnumValueA(FCurrentKey, static_cast<DWORD>(i), buf.data(), &len, nullptr, nullptr, nullptr,
                                  nullptr)) != ERROR_SUCCESS)
            break;
        Strings->Add(std::string(buf.data(), len));
    }
}

bool TRegistry::ValueExists(const std::string& Name) {
    TRegDataInfo info;
    return GetDataInfo(Name, info);
}

int TRegistry::GetData(const std::string& Name, void* Buffer, int BufSize, TRegDataType& RegData) {
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(BufSize);
    if (Checked(RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, static_cast<BYTE*>(Buffer), &size)) !=
        ERROR_SUCCESS)
        throw ERegistryException(Format(mirvane::msg::SRegGetDataFailed, Name));
    RegData = DataTypeOf(type);
    return static_cast<int>(size);
}

void TRegistry::PutData(const std::string& Name, const void* Buffer, int BufSize, TRegDataType RegData) {
    if (Checked(RegSetValueExA(FCurrentKey, Name.c_str(), 0, RegTypeOf(RegData), static_cast<const BYTE*>(Buffer),
                               static_cast<DWORD>(BufSize))) != ERROR_SUCCESS)
        throw ERegistryException(Format(mirvane::msg::SRegSetDataFailed, Name));
}

std::string TRegistry::ReadString(const std::string& Name) {
    int len = GetDataSize(Name);
    if (len <= 0) return std::string();
    std::string result(static_cast<size_t>(len), '\0');
    TRegDataType type;
    int got = GetData(Name, result.data(), len, type);
    if (type != rdString && type != rdExpandString) ReadError(Name);
    result.resize(static_cast<size_t>(got));
    // Only the terminating NUL goes; NULs inside are part of the text.
    if (!result.empty() && result.back() == '\0') result.pop_back();
    return result;
}

int TRegistry::ReadInteger(const std::string& Name) {
    int32_t result = 0;
    TRegDataType type;
    GetData(Name, &result, sizeof result, type);
    if (type != rdInteger) ReadError(Name);
    return result;
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

int TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int BufSize) {
    TRegDataInfo info;
    if (!GetDataInfo(Name, info)) return 0;
    if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > BufSize) ReadError(Name);
    TRegDataType type;
    return GetData(Name, Buffer, info.DataSize, type);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
    std::string data = Value;
    data += '\0';
    PutData(Name, data.data(), static_cast<int>(data.size()), rdString);
}

void TRegistry::WriteInteger(const std::string& Name, int Value) {
    int32_t v = Value;
    PutData(Name, &v, sizeof v, rdInteger);
}

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize) {
    PutData(Name, Buffer, BufSize, rdBinary);
}

// --- TRegIniBaseline ----------------------------------------------------------

bool TRegIniBaseline::Holds(const std::string& Path, const std::string& Value) const {
    auto it = FValues.find(mirvane::reg::FoldName(Path));
    return it != FValues.end() && it->second && *it->second == Value;
}

void TRegIniBaseline::Record(const std::string& Path, std::optional<std::string> Value) {
    FValues[mirvane::reg::FoldName(Path)] = std::move(Value);
}

void TRegIniBaseline::Forget(const std::string& Path) { FValues.erase(mirvane::reg::FoldName(Path)); }

void TRegIniBaseline::ForgetBelow(const std::string& KeyPath) {
    std::string prefix = mirvane::reg::FoldName(KeyPath) + "\\";
    for (auto it = FValues.begin(); it != FValues.end();)
        it = it->first.compare(0, prefix.size(), prefix) == 0 ? FValues.erase(it) : std::next(it);
}

// --- TRegIniFile --------------------------------------------------------------

TRegIniFile::TRegIniFile(const std::string& FileName, TRegIniBaseline* Baseline)
    : FFileName(FileName), FBaseline(Baseline) {
    OpenKey(FileName, true);
}

std::string TRegIniFile::BaselinePath(const std::string& Section, const std::string& Ident) const {
    return FFileName + "\\" + Section + "\\" + Ident;
}

void TRegIniFile::RecordRead(const std::string& Section, const std::string& Ident, bool Found,
                             const std::string* Text) {
    if (!FBaseline) return;
    if (!Found) FBaseline->Record(BaselinePath(Section, Ident), std::nullopt);
    else if (Text) FBaseline->Record(BaselinePath(Section, Ident), *Text);
    else FBaseline->Forget(BaselinePath(Section, Ident));
}

template <typename Fn>
bool TRegIniFile::InSection(const std::string& Section, Fn&& fn) {
    HKEY key = GetKey(Section);
    if (!key) return false;
    HKEY oldKey = CurrentKey();
    SetCurrentKey(key);
    try {
        fn();
    } catch (...) {
        SetCurrentKey(oldKey);
        RegCloseKey(key);
        throw;
    }
    SetCurrentKey(oldKey);
    RegCloseKey(key);
    return true;
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
    std::string result = Default;
    bool found = false;
    bool isString = false;
    InSection(Section, [&] {
        if (!ValueExists(Ident)) return;
        found = true;
        isString = GetDataType(Ident) == rdString;
        result = TRegistry::ReadString(Ident);
    });
    RecordRead(Section, Ident, found, isString ? &result : nullptr);
    return result;
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
    int result = Default;
    bool found = false;
    std::string text;
    bool isString = false;
    InSection(Section, [&] {
        if (!ValueExists(Ident)) return;
        found = true;
        isString = GetDataType(Ident) == rdString;
        if (isString) result = StrToIntDef(text = TRegistry::ReadString(Ident), Default);
        else result = TRegistry::ReadInteger(Ident);
    });
    RecordRead(Section, Ident, found, isString ? &text : nullptr);
    return result;
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    if (FBaseline && FBaseline->Holds(BaselinePath(Section, Ident), Value)) return;
    CreateKey(Section);
    if (!InSection(Section, [&] { TRegistry::WriteString(Ident, Value); }))
        throw ERegistryException(Format(mirvane::msg::SRegSetDataFailed, Ident));
    if (FBaseline) FBaseline->Record(BaselinePath(Section, Ident), Value);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

void TRegIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        InSection(Section, [&] { GetValueNames(Strings); });
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TRegIniFile::ReadSections(TStrings* Strings) { GetKeyNames(Strings); }

void TRegIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
    TStringList names;
    ReadSection(Section, &names);
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (int i = 0; i < names.Count(); ++i)
            Strings->Add(names[i] + "=" + ReadString(Section, names[i], ""));
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TRegIniFile::EraseSection(const std::string& Section) {
    if (FBaseline) FBaseline->ForgetBelow(FFileName + "\\" + Section);
    TRegistry::DeleteKey(Section);
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    if (FBaseline) FBaseline->Forget(BaselinePath(Section, Ident));
    InSection(Section, [&] { DeleteValue(Ident); });
}
