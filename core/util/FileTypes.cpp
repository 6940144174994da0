/*
 * Describes three file types, writes such descriptions to the registry and classifies file names
 * by extension. RegisterFileType links the extension to a type name, then hangs the description
 * and icon on that name. The two classifiers upper-case the extension first, so letter case does
 * not matter.
 */
#include "core/util/FileTypes.h"

#include <array>
#include <string_view>

#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

const TRegisterExtention ClassInfoFileType{2, ".cinfo", "Mirvane.Classinfofile", "Mirvane Class Information"};
const TRegisterExtention DomainFileType{1, ".domain", "Mirvane.Domaininfofile", "Mirvane Domain Information"};
const TRegisterExtention ProjectSettingsFileType{2, ".mvsettings", "Mirvane.ProjectSettingsFile",
                                                 "Mirvane Project Settings"};

namespace {

void WriteDefaultValue(TRegistry& reg, const std::string& key, const std::string& value) {
    if (!reg.OpenKey(key, true)) throw ERegistryException(Format(mirvane::msg::SRegCreateFailed, key));
    reg.WriteString("", value);
    // The VCL opens a key without a leading backslash relative to the current one, so closing it
    // returns the next call to the root.
    reg.CloseKey();
}

}  // namespace

bool RegisterFileType(const TRegisterExtention& Description, const std::string& IconFile) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    WriteDefaultValue(reg, Description.Extension, Description.TypeName);
    WriteDefaultValue(reg, Description.TypeName, Description.Description);
    if (!IconFile.empty())
        WriteDefaultValue(reg, Description.TypeName + "\\DefaultIcon", IconFile + "," + IntToStr(Description.IconIndex));
    return false;
}

bool IsCppFile(const std::string& FileName) {
    std::string ext = UpperCase(ExtractFileExt(FileName));
    return ext != ".PAS" && ext != ".INC" && ext != ".INT";
}

bool IsParsableSourceFile(const std::string& FileName) {
    static constexpr std::array<std::string_view, 13> kCppExtensions{
        ".C", ".CPP", ".CXX", ".CC", ".CP", ".C++", ".H", ".HPP", ".HXX", ".HH", ".HP", ".H++", ".INL"};
    const std::string ext = UpperCase(ExtractFileExt(FileName));
    if (ext.empty()) return false;
    // IsCppFile is also true for extensions such as .RES, so only its false answer settles the
    // matter; the rest must match the table.
    if (!IsCppFile(FileName)) return true;  // the Pascal extensions
    for (std::string_view e : kCppExtensions)
        if (ext == e) return true;
    return false;
}
