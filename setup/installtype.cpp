#include "setup/installtype.h"

#include <vector>

#include "vcl/Registry.h"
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

bool RemoveExpert(const std::string& KeyPath) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(KeyPath + "\\experts", false)) return true;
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
            if (!reg.DeleteValue(name)) ok = false;
        }
        return ok;
    } catch (const Exception&) {
        return false;
    }
}

bool InstallExpert(const std::string& KeyPath, const std::string& TargetDir) {
    bool removed = RemoveExpert(KeyPath);
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(KeyPath, true) || !reg.OpenKey("Experts", true)) return false;
        reg.WriteString(kExpertValue, ExpertLibraryPath(TargetDir));
        return removed;
    } catch (const Exception&) {
        return false;
    }
}

std::string UninstallKeyName(const TInstallEnvironmentSet& Environment) {
    return std::string(kUninstallRoot) + "Mirvane Pro for " + Environment.GetEnvironmentName();
}

std::string UninstallCommand(const std::string& TargetDir) {
    return "\"" + JoinStored(TargetDir, "Setup.exe") + "\" /UNINSTALL";
}

bool WriteUninstallKey(const TInstallEnvironmentSet& Environment, const std::string& TargetDir) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(UninstallKeyName(Environment), true)) return false;
        reg.WriteString("DisplayName", "Mirvane Pro for " + Environment.GetEnvironmentName());
        reg.WriteString("UninstallString", UninstallCommand(TargetDir));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool DeleteUninstallKey(const TInstallEnvironmentSet& Environment) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        const std::string key = UninstallKeyName(Environment);
        if (!reg.KeyExists(key)) return true;
        return reg.DeleteKey(key) && !reg.KeyExists(key);
    } catch (const Exception&) {
        return false;
    }
}
