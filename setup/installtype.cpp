#include "setup/installtype.h"

#include <vector>

#include "vcl/Registry.h"
#include "win/RegistryStore.h"
#include "win/Resources.h"

TInstallEnvironmentSet* InstallEnvironment = nullptr;

namespace {

// Lines as a string list loads them: CR, LF and CR LF each end one line,
// and a break at the very end opens no further line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

}  // namespace

// The program file itself, so this works before the application object exists.
void TInstallEnvironmentSet::Load() { LoadFromFile(InfFileName(mirvane::GetModuleFileName(nullptr))); }

void TInstallEnvironmentSet::LoadFromFile(const std::string& FileName) {
    Version.clear();
    EnvironmentName.clear();
    EnvironmentVersion.clear();
    EnvironmentRegKey.clear();
    if (FileName.empty() || !FileExists(FileName)) return;
    std::string text;
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        char buffer[4096];
        for (;;) {
            int32_t got = file.Read(buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<size_t>(got));
        }
    } catch (const Exception&) {
        // An unreadable file counts as a missing one: the setup is invalid.
        return;
    }
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 4) return;
    Version = Trim(lines[0]);
    EnvironmentName = Trim(lines[1]);
    EnvironmentVersion = Trim(lines[2]);
    EnvironmentRegKey = Trim(lines[3]);
}

std::string TInstallEnvironmentSet::GetEnvironmentName() const { return EnvironmentName + " " + EnvironmentVersion; }

bool TInstallEnvironmentSet::IsValid() const {
    return !Version.empty() && !EnvironmentName.empty() && !EnvironmentVersion.empty() && !EnvironmentRegKey.empty();
}

std::string InfFileName(const std::string& ProgramFile) { return ChangeFileExt(ProgramFile, ".inf"); }

// ---------------------------------------------------------------------------
// Registration

namespace {

constexpr const char* kLibraryName = "mirvol.dll";
constexpr const char* kExpertValue = "mirvol";
constexpr const char* kUninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string JoinStored(const std::string& Dir, const std::string& Name) {
    if (!Dir.empty() && (Dir.back() == '\\' || Dir.back() == '/')) return Dir + Name;
    return Dir + "\\" + Name;
}

// The file-name part of a stored path: behind the last separator or drive
// colon. Forward slashes count too, as paths of this system hold them.
std::string StoredFileName(const std::string& Path) {
    size_t cut = Path.find_last_of("\\/:");
    return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

// What the store says when the hive file itself cannot be read or parsed
// (its name and, for damage, the line); empty when it reads.
std::string HiveTrouble(HKEY Root) {
    mirvane::reg::Hive hive;
    if (!mirvane::reg::HiveOfRoot(Root, hive)) return std::string();
    LONG r = mirvane::reg::ReadHive(hive, [](const mirvane::reg::RegKey&) { return LONG{ERROR_SUCCESS}; });
    return r == ERROR_SUCCESS ? std::string() : mirvane::reg::LastRegistryError();
}

// False, with the hive's trouble, or else what was caught, as the reason.
bool Refused(HKEY Root, std::string* Reason, const std::string& Caught = std::string()) {
    if (Reason && Reason->empty()) {
        *Reason = HiveTrouble(Root);
        if (Reason->empty()) *Reason = Caught;
    }
    return false;
}

}  // namespace

std::string GetRootDir(const std::string& KeyPath) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(KeyPath, false) && reg.ValueExists("RootDir")) return reg.ReadString("RootDir");
    } catch (const Exception&) {
    }
    return std::string();
}

std::string ExpertLibraryPath(const std::string& TargetDir) { return JoinStored(TargetDir, kLibraryName); }

bool RemoveExpert(const std::string& KeyPath, std::string* Reason) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // A key that cannot be opened is missing only when the file reads.
        if (!reg.OpenKey(KeyPath + "\\experts", false))
            return HiveTrouble(HKEY_CURRENT_USER).empty() || Refused(HKEY_CURRENT_USER, Reason);
        TStringList names;
        reg.GetValueNames(&names);
        bool ok = true;
        for (int i = 0; i < names.GetCount(); ++i) {
            const std::string name = names.Get(i);
            TRegDataType type = reg.GetDataType(name);
            // Values of other types are some other add-in's business.
            if (type != rdString && type != rdExpandString) continue;
            std::string data;
            try {
                data = reg.ReadString(name);
            } catch (const Exception&) {
                continue;
            }
            if (!AnsiSameText(Trim(StoredFileName(data)), kLibraryName)) continue;
            if (!reg.DeleteValue(name)) ok = Refused(HKEY_CURRENT_USER, Reason);
        }
        return ok;
    } catch (const Exception& E) {
        return Refused(HKEY_CURRENT_USER, Reason, E.Message());
    }
}

bool InstallExpert(const std::string& KeyPath, const std::string& TargetDir, std::string* Reason) {
    bool removed = RemoveExpert(KeyPath, Reason);
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(KeyPath, true) || !reg.OpenKey("Experts", true)) return Refused(HKEY_CURRENT_USER, Reason);
        reg.WriteString(kExpertValue, ExpertLibraryPath(TargetDir));
        return removed;
    } catch (const Exception& E) {
        return Refused(HKEY_CURRENT_USER, Reason, E.Message());
    }
}

std::string UninstallKeyName(const TInstallEnvironmentSet& Environment) {
    return std::string(kUninstallRoot) + "Mirvane Pro for " + Environment.GetEnvironmentName();
}

std::string UninstallCommand(const std::string& TargetDir, const std::string& ProgramName) {
    return "\"" + JoinStored(TargetDir, ProgramName) + "\" /UNINSTALL";
}

bool WriteUninstallKey(const TInstallEnvironmentSet& Environment, const std::string& TargetDir,
                       const std::string& ProgramName, std::string* Reason) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(UninstallKeyName(Environment), true)) return Refused(HKEY_LOCAL_MACHINE, Reason);
        reg.WriteString("DisplayName", "Mirvane Pro for " + Environment.GetEnvironmentName());
        reg.WriteString("UninstallString", UninstallCommand(TargetDir, ProgramName));
        return true;
    } catch (const Exception& E) {
        return Refused(HKEY_LOCAL_MACHINE, Reason, E.Message());
    }
}

bool DeleteUninstallKey(const TInstallEnvironmentSet& Environment, std::string* Reason) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        const std::string key = UninstallKeyName(Environment);
        if (!reg.KeyExists(key)) return HiveTrouble(HKEY_LOCAL_MACHINE).empty() || Refused(HKEY_LOCAL_MACHINE, Reason);
        if (reg.DeleteKey(key) && !reg.KeyExists(key)) return true;
        return Refused(HKEY_LOCAL_MACHINE, Reason);
    } catch (const Exception& E) {
        return Refused(HKEY_LOCAL_MACHINE, Reason, E.Message());
    }
}
