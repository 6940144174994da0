// The file types the add-in registers with the shell, and the default name
// of the shared external class-information file.
#pragma once

#include <cstdint>
#include <string>

// One file type: its extension (with the dot), the name of its class key,
// the text the shell shows for it, and the index of its icon among the icon
// resources of the icon file.
struct TRegisterExtention {
    int32_t IconIndex;
    std::string Extension;
    std::string TypeName;
    std::string Description;
};

extern const TRegisterExtention ClassInfoFileType;
extern const TRegisterExtention DomainFileType;
extern const TRegisterExtention ProjectSettingsFileType;

inline constexpr const char ExternalClassInfoFileName[] = "external.cinfo";

// Writes under HKEY_CLASSES_ROOT, creating keys as needed: the default value
// of the key Extension becomes TypeName, that of TypeName becomes
// Description and, only when IconFile is not empty, that of
// TypeName\DefaultIcon becomes IconFile + "," + IconIndex. The result is
// always false; registry errors (ERegistryException) pass to the caller.
bool RegisterFileType(const TRegisterExtention& Description, const std::string& IconFile);
