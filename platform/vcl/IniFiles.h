// The class library's INI file object, with the Win32 profile behaviour
// (win/Profile.h): every call reads the file, every change is saved at once
// through a temporary file renamed over the old one, and lines it does not
// change keep every byte.
//
// The file name is used as given: a relative name is relative to the
// working folder (the class library would look in the Windows folder); a
// drive path ("C:\x.ini") maps below the drive root and an existing file is
// found in any letter case (HostPath).
#pragma once

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

#include <string>

// Raised when the file cannot be written, or a name or value cannot be
// stored in an INI file (a key holding "=", CR or LF or starting with ";" or
// "[", a section holding "]", CR or LF, a value holding CR or LF).
MIRVANE_EXCEPTION_CLASS(EIniFileException, Exception);

namespace mirvane::msg {
inline constexpr const char* SIniFileWriteError = "Unable to write to %s";
inline constexpr const char* SIniFileBadName = "Unable to write to %s: an INI file cannot hold the %s \"%s\"";
}  // namespace mirvane::msg

class TIniFile : public TObject {
public:
    explicit TIniFile(const std::string& FileName);

    // Default when the section or key is missing; an empty value reads as "".
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
    // Decimal or "0x"/"$" hexadecimal; Default when missing or no number.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
    // True for any number other than 0.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    // Values are written as they are, without quotes.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    // "1" or "0".
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    // Clear the list, then fill it: key names in file order; section names;
    // "name=value" lines.
    void ReadSection(const std::string& Section, TStrings* Strings);
    void ReadSections(TStrings* Strings);
    void ReadSectionValues(const std::string& Section, TStrings* Strings);
    void EraseSection(const std::string& Section);
    void DeleteKey(const std::string& Section, const std::string& Ident);
    bool SectionExists(const std::string& Section);
    bool ValueExists(const std::string& Section, const std::string& Ident);
    // Changes are on disk already; nothing is left to write.
    void UpdateFile();

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};
