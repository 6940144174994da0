// The checks before a help export: the files the run needs must be chosen,
// and the help project, the generator configuration and the RTF output must
// agree (the project may get the output added to its [FILES], the
// configuration its TARGETFILE). Questions are modal message boxes; the
// window plugs in through TExportCheckSite.
#pragma once

#include <string>
#include <vector>

class THelpExportConfiguration;
class TExportRunContext;

// The "..." buttons of the Configuration page a failed check opens.
enum class TExportChooser { ConfigFile, OutputFile, Compiler, Project };

// What the checks need of the export manager window.
class TExportCheckSite {
public:
    virtual ~TExportCheckSite() = default;
    // Shows the Configuration page, focuses the chooser's button and runs
    // its chooser.
    virtual void ShowChooser(TExportChooser Chooser) = 0;
};

inline constexpr const char* SNoGeneratorConfig =
    "The current help generator configuration file is not set or does not exist. Please select a valid help "
    "generator configuration file!";
inline constexpr const char* SNoOutputFile =
    "The current output file is not set. Please select a help output file! The path to this file must exists!";
inline constexpr const char* SNoHelpCompiler =
    "You have choosen to compile the help after generation is complete. Please select a help compiler!";
inline constexpr const char* SNoHelpProject =
    "You have choosen to compile the help using a help project. Please select a help project file for compiling "
    "the generated help!";
inline constexpr const char* SMultiWindowNoProject =
    "You are about to create multi window help but you are not using a help project. Doing so will make all links "
    "in your help invalid. To solve this problem please select a help project which defines the window names from "
    "your generator configuration file.\r\nDo you want to continue generating help now?";
inline constexpr const char* SMissingWindows =
    "The help project file you have choosen does not define all window names you used in the help generator "
    "configuration file. This will cause all links referring to non existing windows to be invalid.\r\nTo solve "
    "this problem open the help project using the Microsoft Help Workshop and add the missing window names to the "
    "window list.\r\nDo you want to continue generating help now?";
inline constexpr const char* SAddOutputToProject =
    "The help project file you have choosen does not use the exported RTF file as an input file. Do you want "
    "Mirvane to add the generated file to the help projects files list?";
inline constexpr const char* STargetDiffers =
    "The help project file you have choosen defines \"%s\" as the output help file whereas the content file target "
    "is \"%s\". Do you want Mirvane to modify the help generator configuration file so that the content file "
    "target is the same as the help output file?";
inline constexpr const char* SNoProjectTarget =
    "The help project file you have choosen defines no help output file. \r\nDo you want to continue with help "
    "generation anyway?";

// The four checks (generator configuration exists; output set; with Compile
// and the configuration's Compile switch, the compiler and, with its
// project switch, the project exist), then CheckHelpProject. A failed check
// shows its warning and opens the chooser through Site. True: export.
bool StartExportChecks(bool Compile, const THelpExportConfiguration& Config, bool CheckHelpConfiguration,
                       TExportCheckSite& Site);
// StartExportChecks, then on success ExportRun(Compile, Context).
bool StartExport(bool Compile, const THelpExportConfiguration& Config, bool CheckHelpConfiguration,
                 TExportCheckSite& Site, TExportRunContext& Context);

// The help project checks; true at once when Enabled is false. May rewrite
// the help project (the output added to [FILES]) or the generator
// configuration (TARGETFILE), each through a temporary file and a rename.
bool CheckHelpProject(const THelpExportConfiguration& Config, bool Enabled);

// Pieces of the project checks, for the window and tests.
namespace mirvane::helpproject {
// The path compared case-insensitively: "." and ".." resolved, both
// separators read, joined with '/'. Relative entries start at BaseFolder;
// a drive makes a path absolute; a leading separator makes it rooted, on
// Drive ("C:") when one is given, as Windows roots it on the current drive.
std::string ComparablePath(const std::string& Path, const std::string& BaseFolder, const std::string& Drive = "");
// The window names the generator configuration uses that the project's
// [WINDOWS] does not define (in the order main, hierarchy, member list,
// overview, unit list, example).
std::vector<std::string> MissingWindowNames(const std::string& ConfigFile, const std::string& ProjectFile);
// The project text with Entry as the first [FILES] entry (appended after the
// header when the section is empty, or "[FILES]" and the entry appended at
// the end when there is none). Other lines keep their bytes; the new lines
// end in CR LF.
std::string InsertFilesEntry(const std::string& ProjectText, const std::string& Entry);
}  // namespace mirvane::helpproject
