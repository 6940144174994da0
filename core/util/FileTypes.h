// The file types the add-in registers with the shell, the default name of
// the shared external class-information file, and which files the parsers
// read.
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

// Whether a file is a source the parsers read, by its extension in any
// letter case: a Pascal unit or include file (".pas", ".inc", ".int", the
// files read as Pascal) or a C or C++ source or header (".c", ".cpp",
// ".cxx", ".cc", ".cp", ".c++", ".h", ".hpp", ".hxx", ".hh", ".hp", ".h++",
// ".inl"). A project lists files of any type (resources, forms, libraries,
// object files, settings); only these are its units to parse, so the
// project, make, options and resource files (".bpr", ".mak", ".dof",
// ".res") are never parsed. A file without an extension is not a unit
// either; the files a source includes are parsed whatever their names.
bool IsParsableSourceFile(const std::string& FileName);

// False exactly for the extensions ".PAS", ".INC" and ".INT" (any case).
bool IsCppFile(const std::string& FileName);
