#include "generate/help/ExportChecks.h"

#include <optional>

#include "core/project/HelpExportConfiguration.h"
#include "generate/help/ExportRun.h"
#include "generate/help/HelpDescriptionParser.h"
#include "generate/help/RTFConfigReader.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

namespace {

constexpr const char* kCRLF = "\r\n";

// One line of a text file: its bytes and its own line end (CR LF, LF, CR
// or none for a last line without one).
struct TTextLine {
    std::string Text;
    std::string End;
};

std::vector<TTextLine> SplitTextLines(const std::string& Bytes) {
    std::vector<TTextLine> lines;
    size_t start = 0;
    for (size_t i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] != '\r' && Bytes[i] != '\n') continue;
        const size_t endLength = (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ? 2 : 1;
        lines.push_back({Bytes.substr(start, i - start), Bytes.substr(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < Bytes.size()) lines.push_back({Bytes.substr(start), ""});
    return lines;
}

std::string JoinTextLines(const std::vector<TTextLine>& Lines) {
    std::string out;
    for (const TTextLine& l : Lines) out += l.Text + l.End;
    return out;
}

bool IsSectionHeader(const std::string& Line) {
    const std::string t = Trim(Line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

bool IsHeaderOf(const std::string& Line, const std::string& Section) {
    return SameText(Trim(Line), "[" + Section + "]");
}

// The index of the section's header line, or none.
std::optional<size_t> FindSection(const std::vector<TTextLine>& Lines, const std::string& Section) {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (IsHeaderOf(Lines[i].Text, Section)) return i;
    return std::nullopt;
}

// The key of a "key=value" line, trimmed; none for comments and lines
// without "=".
std::optional<std::string> KeyOf(const std::string& Line) {
    const std::string t = Trim(Line);
    if (t.empty() || t[0] == ';') return std::nullopt;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return Trim(t.substr(0, eq));
}

// The trimmed value of a key in a section of an INI-like text; none when
// the section or key is missing.
std::optional<std::string> SectionValue(const std::vector<TTextLine>& Lines, const std::string& Section,
                                        const std::string& Key) {
    const auto header = FindSection(Lines, Section);
    if (!header) return std::nullopt;
    for (size_t i = *header + 1; i < Lines.size() && !IsSectionHeader(Lines[i].Text); ++i) {
        const auto key = KeyOf(Lines[i].Text);
        if (key && SameText(*key, Key)) {
            const std::string& t = Lines[i].Text;
            return Trim(t.substr(t.find('=') + 1));
        }
    }
    return std::nullopt;
}

std::string ReadText(const std::string& FileName) {
    std::string bytes;
    if (!ReadRegularFile(FileName, bytes)) throw EFOpenError(Format("Cannot open file %s", FileName));
    return bytes;
}

// A line break before appending, unless the text ends in one.
void EndLastLine(std::vector<TTextLine>& Lines) {
    if (!Lines.empty() && Lines.back().End.empty()) Lines.back().End = kCRLF;
}

// The text with the key set in the section: an existing key line replaced,
// else the line added after the header, else the section appended.
std::string SetSectionValue(const std::string& Text, const std::string& Section, const std::string& Key,
                            const std::string& Value) {
    std::vector<TTextLine> lines = SplitTextLines(Text);
    const TTextLine line{Key + "=" + Value, kCRLF};
    const auto header = FindSection(lines, Section);
    if (!header) {
        EndLastLine(lines);
        lines.push_back({"[" + Section + "]", kCRLF});
        lines.push_back(line);
        return JoinTextLines(lines);
    }
    for (size_t i = *header + 1; i < lines.size() && !IsSectionHeader(lines[i].Text); ++i) {
        const auto key = KeyOf(lines[i].Text);
        if (key && SameText(*key, Key)) {
            lines[i] = line;
            return JoinTextLines(lines);
        }
    }
    if (lines[*header].End.empty()) lines[*header].End = kCRLF;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*header) + 1, line);
    return JoinTextLines(lines);
}

bool Ask(const std::string& Text, TMsgDlgButtons Buttons, int& Answer) {
    Answer = MessageDlg(Text, mtWarning, Buttons, 0);
    return Answer == mrYes;
}

bool Warn(const char* Text, TExportChooser Chooser, TExportCheckSite& Site) {
    MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK}, 0);
    Site.ShowChooser(Chooser);
    return false;
}

// The six window names in their order.
constexpr const char* kWindowKeys[] = {"MainWindowName",     "HierarchyWindowName", "MemberListWindowName",
                                       "OverviewWindowName", "UnitListWindowName",  "ExampleWindowName"};

bool ProjectFilesCheck(const THelpExportConfiguration& Config) {
    const std::string& project = Config.HelpProject;
    if (!FileExists(project)) return true;
    const std::string text = ReadText(project);
    std::vector<TTextLine> lines = SplitTextLines(text);
    const std::string folder = ExtractFileDir(project);
    const std::string projectFolder = folder.empty() ? GetCurrentDir() : ExpandFileName(mirvane::HostPath(folder));
    // The compiler runs in the project's folder: a rooted entry lies on its drive.
    const std::string projectDrive = mirvane::DrivePath(projectFolder).substr(0, 2);
    const std::string here = GetCurrentDir();
    const std::string wanted = mirvane::helpproject::ComparablePath(Config.Outputfile, here);
    const auto header = FindSection(lines, "FILES");
    if (header) {
        for (size_t i = *header + 1; i < lines.size() && !IsSectionHeader(lines[i].Text); ++i) {
            const std::string entry = Trim(lines[i].Text);
            if (entry.empty()) continue;
            if (AnsiSameText(mirvane::helpproject::ComparablePath(entry, projectFolder, projectDrive), wanted))
                return true;
        }
    }
    int answer = 0;
    if (Ask(SAddOutputToProject, mbYesNoCancel, answer)) {
        SaveHelpFile(project, mirvane::helpproject::InsertFilesEntry(text, Config.Outputfile));
        return true;
    }
    return answer == mrNo;
}

bool ProjectTargetCheck(const THelpExportConfiguration& Config) {
    if (!FileExists(Config.HelpProject)) return true;
    const std::vector<TTextLine> project = SplitTextLines(ReadText(Config.HelpProject));
    const std::string hlp = SectionValue(project, "OPTIONS", "HLP").value_or("");
    int answer = 0;
    if (hlp.empty()) return Ask(SNoProjectTarget, TMsgDlgButtons{mbYes, mbCancel}, answer);

    std::string target;
    {
        TRTFConfigReader reader(Config.Configfile);
        target = ExtractFileName(Trim(reader.ReadString("Content File", "TARGETFILE", "")));
    }
    // As the writer names the compiled help when TARGETFILE is empty.
    if (target.empty()) target = ChangeFileExt(ExtractFileName(Config.Outputfile), ".hlp");
    const std::string hlpName = ExtractFileName(hlp);
    if (AnsiSameText(hlpName, target)) return true;
    if (Ask(Format(STargetDiffers, hlpName, target), mbYesNoCancel, answer)) {
        SaveHelpFile(Config.Configfile, SetSectionValue(ReadText(Config.Configfile), "Content File", "TARGETFILE", hlpName));
        return true;
    }
    return answer == mrNo;
}

}  // namespace

namespace mirvane::helpproject {

std::string ComparablePath(const std::string& Path, const std::string& BaseFolder, const std::string& Drive) {
    std::string p = Trim(Path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (!p.empty() && p[0] == '/' && mirvane::HasDriveLetter(Drive)) p = Drive.substr(0, 2) + p;
    if (mirvane::HasDriveLetter(p))
        p = mirvane::NativePath(p);
    else if (p.empty() || p[0] != '/')
        p = BaseFolder + "/" + p;
    for (char& c : p)
        if (c == '\\') c = '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        const std::string part = p.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

std::vector<std::string> MissingWindowNames(const std::string& ConfigFile, const std::string& ProjectFile) {
    std::vector<std::string> names;
    {
        TRTFConfigReader reader(ConfigFile);
        for (const char* key : kWindowKeys) {
            const std::string name = Trim(reader.ReadString("Multi Window Help", key, ""));
            if (!name.empty()) names.push_back(name);
        }
    }
    std::vector<TTextLine> project;
    if (FileExists(ProjectFile)) project = SplitTextLines(ReadText(ProjectFile));
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (SectionValue(project, "WINDOWS", name).value_or("").empty()) missing.push_back(name);
    return missing;
}

std::string InsertFilesEntry(const std::string& ProjectText, const std::string& Entry) {
    std::vector<TTextLine> lines = SplitTextLines(ProjectText);
    const auto header = FindSection(lines, "FILES");
    if (!header) {
        EndLastLine(lines);
        lines.push_back({"[FILES]", kCRLF});
        lines.push_back({Entry, kCRLF});
        return JoinTextLines(lines);
    }
    if (lines[*header].End.empty()) lines[*header].End = kCRLF;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*header) + 1, TTextLine{Entry, kCRLF});
    return JoinTextLines(lines);
}

}  // namespace mirvane::helpproject

bool CheckHelpProject(const THelpExportConfiguration& Config, bool Enabled) {
    if (!Enabled) return true;
    bool multiWindow = false;
    {
        TRTFConfigReader reader(Config.Configfile);
        multiWindow = reader.ReadBool("Multi Window Help", "Use", false);
    }
    int answer = 0;
    if (multiWindow && Config.Compile) {
        if (!Config.UseProject) {
            if (!Ask(SMultiWindowNoProject, TMsgDlgButtons{mbYes, mbNo}, answer)) return false;
        } else {
            const bool defined = FileExists(Config.HelpProject) &&
                                 mirvane::helpproject::MissingWindowNames(Config.Configfile, Config.HelpProject).empty();
            if (!defined && !Ask(SMissingWindows, TMsgDlgButtons{mbYes, mbNo}, answer)) return false;
        }
    }
    if (Config.Compile && Config.UseProject) {
        if (!ProjectFilesCheck(Config)) return false;
        if (!ProjectTargetCheck(Config)) return false;
    }
    return true;
}

bool StartExportChecks(bool Compile, const THelpExportConfiguration& Config, bool CheckHelpConfiguration,
                       TExportCheckSite& Site) {
    if (!FileExists(Config.Configfile)) return Warn(SNoGeneratorConfig, TExportChooser::ConfigFile, Site);
    if (Trim(Config.Outputfile).empty()) return Warn(SNoOutputFile, TExportChooser::OutputFile, Site);
    if (Compile && Config.Compile) {
        if (!FileExists(Config.HelpCompiler)) return Warn(SNoHelpCompiler, TExportChooser::Compiler, Site);
        if (Config.UseProject && !FileExists(Config.HelpProject))
            return Warn(SNoHelpProject, TExportChooser::Project, Site);
    }
    return CheckHelpProject(Config, CheckHelpConfiguration);
}

bool StartExport(bool Compile, const THelpExportConfiguration& Config, bool CheckHelpConfiguration,
                 TExportCheckSite& Site, TExportRunContext& Context) {
    if (!StartExportChecks(Compile, Config, CheckHelpConfiguration, Site)) return false;
    return ExportRun(Compile, Context);
}
