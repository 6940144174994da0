#include "vcl/IniFiles.h"

#include "win/FileIO.h"
#include "win/Profile.h"

#include <cerrno>

using mirvane::profile::IniText;

namespace {

// The file as it is now; a file that cannot be read reads as empty.
IniText Load(const std::string& fileName) {
    std::string bytes;
    int err = 0;
    mirvane::profile::ReadWholeFile(mirvane::HostPath(fileName), bytes, err);
    return IniText(bytes);
}

// Reads the file, applies the change and saves it when it changed.
template <typename Change>
void Modify(const std::string& fileName, Change&& change) {
    std::string path = mirvane::HostPath(fileName);
    std::string bytes;
    int err = 0;
    // A file that exists but cannot be read is not replaced: its content
    // would be lost.
    if (!mirvane::profile::ReadWholeFile(path, bytes, err) && err != ENOENT)
        throw EIniFileException(Format(mirvane::msg::SIniFileWriteError, fileName));
    IniText text(bytes);
    if (!change(text)) return;
    if (mirvane::WriteFileAtomically(path, text.Text(), mirvane::SaveSync::Lazy) != 0)
        throw EIniFileException(Format(mirvane::msg::SIniFileWriteError, fileName));
}

void CheckSection(const std::string& fileName, const std::string& section) {
    if (!mirvane::profile::CanHoldSection(section))
        throw EIniFileException(Format(mirvane::msg::SIniFileBadName, fileName, "section", section));
}

void FillList(TStrings* strings, const std::vector<std::string>& items) {
    strings->BeginUpdate();
    try {
        strings->Clear();
        for (const std::string& s : items) strings->Add(s);
    } catch (...) {
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

}  // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    std::string value;
    return Load(FFileName).ReadValue(Section, Ident, value) ? value : Default;
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    CheckSection(FFileName, Section);
    if (!mirvane::profile::CanHoldKey(Ident))
        throw EIniFileException(Format(mirvane::msg::SIniFileBadName, FFileName, "key", Ident));
    if (!mirvane::profile::CanHoldValue(Value))
        throw EIniFileException(Format(mirvane::msg::SIniFileBadName, FFileName, "value", Value));
    Modify(FFileName, [&](IniText& text) { return text.WriteValue(Section, Ident, Value); });
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    FillList(Strings, Load(FFileName).KeyNames(Section));
}

void TIniFile::ReadSections(TStrings* Strings) { FillList(Strings, Load(FFileName).SectionNames()); }

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
    IniText text = Load(FFileName);
    std::vector<std::string> lines;
    for (const std::string& name : text.KeyNames(Section)) {
        std::string value;
        text.ReadValue(Section, name, value);
        lines.push_back(name + "=" + value);
    }
    FillList(Strings, lines);
}

void TIniFile::EraseSection(const std::string& Section) {
    Modify(FFileName, [&](IniText& text) { return text.DeleteSection(Section); });
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    Modify(FFileName, [&](IniText& text) { return text.DeleteKey(Section, Ident); });
}

bool TIniFile::SectionExists(const std::string& Section) { return Load(FFileName).HasSection(Section); }

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
    std::string value;
    return Load(FFileName).ReadValue(Section, Ident, value);
}

void TIniFile::UpdateFile() {}
