// Every user option of the add-in, kept in the registry under
// SettingsRegistryKey (one subkey per section), and the objects that hold
// option-like state of other parts: the member filter, the class image
// assignments, the help export configuration, the open project's settings,
// the help configuration MRU list, the code templates and the dialog
// placements.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/project/ClassMemberFilter.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/HelpExportConfiguration.h"
#include "core/project/WindowPlacementSettings.h"
#include "core/source/EditorStreams.h"
#include "core/util/VersionInfo.h"
#include "core/project/CodeTemplates.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

class TRegIniFile;
class TRegIniBaseline;

inline constexpr const char SettingsRegistryKey[] = "Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0";

// Bits of the class-view style set.
enum : uint8_t { cvsShowMethodArgs = 1u << 0, cvsShowFieldTypes = 1u << 1 };

class TMVSettings : public TObject {
public:
    // IDEExecutable: the full name of the IDE's program file; the shared
    // class-information file defaults to its folder.
    explicit TMVSettings(const std::string& IDEExecutable);
    ~TMVSettings() override;
    TMVSettings(const TMVSettings&) = delete;
    TMVSettings& operator=(const TMVSettings&) = delete;

    // Reads every option; a missing value keeps its current one. A value
    // that cannot be read keeps its default and the rest is still read; the
    // first failure is raised afterwards.
    void LoadSettings();
    // Writes every option that differs from what this object last read or
    // wrote (a missing value differs from every value, so a first save
    // writes them all, defaults too), in one write of the registry: a value
    // another process changed meanwhile keeps its change unless this object
    // changed it too, and a save that fails leaves the registry as it was
    // and raises ERegistryException naming the file and the reason.
    void SaveSettings();

    // The colour "DockedTitlebarColorName" names; clInactiveCaption when it
    // names none.
    TColor TitlebarColor() const;
    void SetTitlebarColor(TColor Color);
    // The option and the process-wide switch the tree views read.
    void SetShowTreeToolTips(bool Value);
    // "RootDir" of the IDE's key under HKEY_LOCAL_MACHINE, read once found.
    std::string IDERootDir();

    // The find history as one text, lines joined by CR LF.
    void SetFindHistory(TStrings* Strings);
    void GetFindHistory(TStrings* Strings) const;
    // Moves or adds the file to the front; at most six stay.
    void AddHelpConfigMRU(const std::string& FileName);

    // --- "General"
    bool ShowWarnings = false;
    bool ShowFileNotFoundWarning = false;
    uint8_t ClassViewStyle = cvsShowMethodArgs | cvsShowFieldTypes;
    uint8_t ParsePriority = 3;
    int32_t Statusbar = 0;
    int32_t EditorJumpOffSet = 5;
    int32_t BrowseHistoryItemCount = 100;
    bool UseMainMenu = true;
    uint16_t HKShow = 8313;
    uint16_t HKClassHierarchy = 49224;
    uint16_t HKContextBar = 24697;
    uint16_t HKFind = 24646;
    uint16_t HKQuickFindCode = 49275;
    uint16_t HKQuickFindTree = 57467;
    uint16_t HKCodeBack = 49160;
    uint16_t HKAddMeth = 24641;
    uint16_t HKAddMemb = 57409;
    uint16_t HKAddProp = 49232;
    bool CheckIdentSyntax = false;
    int32_t AddFieldDefaultVisibility = 0;
    int32_t AddMethodDefaultVisibility = 0;
    int32_t AddPropertyDefaultVisibility = 0;

    // --- "CodeGeneration"
    bool AlphabeticCodeGen = false;
    bool CodeGenRemoveTrailingSpaces = true;
    bool CodeGenRemovePrecedingSpaces = false;
    int32_t PascalMarkerCommentType = 0;
    int32_t CPPCodeGenMarkerCommentType = 3;

    // --- "C++ Code Templates", "Pascal Code Templates"
    std::array<TCodeTemplate, 14> CppCodeTemplates;
    std::array<TCodeTemplate, 12> PascalCodeTemplates;

    // --- "Externals"
    bool UseExternals = true;
    bool SaveExternals = true;
    std::string ClassInfoFile;

    // --- "Misc"
    bool FindWordAtCursor = true;
    bool FindGotoSource = true;
    bool MethodViewerOnTop = true;
    bool ShowAbout = true;
    bool OnTop = true;
    bool ParseImplementation = false;
    bool UseEditorIntegration = true;
    std::string DockedTitlebarColorName = "clInactiveCaption";
    bool ShowDockedClassViewTitlebar = true;
    bool ShowDockedContextBarTitlebar = true;
    bool ShowDockedClassHierarchyTitlebar = true;

    // --- "ClassHierarchy" (stored only)
    bool ClassHierarchyStatesaved = false;
    int32_t ClassHierarchyTreeWidth = 0;
    int32_t ClassHierarchyFieldListHeigth = 0;
    bool ClassHierarchyLinkClassView = false;
    int32_t ClassHierarchyWindowstate = 0;
    int32_t ClassHierarchyLeft = 0;
    int32_t ClassHierarchyTop = 0;
    int32_t ClassHierarchyWidth = 0;
    int32_t ClassHierarchyHeight = 0;

    // --- "Inheritance"
    bool InheritanceStatesaved = false;
    bool InheritanceLinkClassView = false;
    bool InheritanceAutoUpdate = true;
    bool InheritanceKeepOnTop = true;
    int32_t InheritanceLeft = 0;
    int32_t InheritanceTop = 0;
    int32_t InheritanceWidth = 0;
    int32_t InheritanceHeight = 0;

    // --- "Globals"
    bool UseGlobalsProject = true;
    bool UseGlobalsExternal = false;

    // --- "Domains"
    bool DomainsBefore = false;
    bool DomainsInternal = true;
    bool DomainsExternal = true;

    // --- "Finder"
    bool FinderClasses = true;
    bool FinderFields = true;
    bool FinderMethods = true;
    bool FinderGlobals = true;
    bool FinderMatchCase = false;
    bool FinderWholeWord = false;
    std::string FinderHistory;

    // --- "Filter" (the toolbar; the member filter follows in the section)
    bool FilterStatesaved = false;
    int32_t FilterLeft = 0;
    int32_t FilterTop = 0;
    bool FilterToolbarVisible = false;
    bool FilterOntop = true;
    bool FilterUpdateAutomatic = true;
    bool FilterDocked = false;

    // --- "Help Generator" (the export manager; MRU and the registry copy of
    // the help export configuration follow in the section)
    bool HelpGeneratorStatesaved = false;
    int32_t HelpGeneratorWindowstate = 0;
    int32_t HelpGeneratorLeft = 0;
    int32_t HelpGeneratorTop = 0;
    int32_t HelpGeneratorWidth = 0;
    int32_t HelpGeneratorHeight = 0;
    int32_t HelpGeneratorTreeWidth = 0;
    int32_t HelpGeneratorTextHeight = 0;
    bool HelpGeneratorTextVisible = false;
    int32_t HelpGeneratorWarningLevel = 0;
    int32_t HelpGeneratorDoExport = 0;
    bool CheckHelpConfiguration = true;

    // --- "System", "Hidden"
    bool ShowTreeToolTips = false;
    bool DontShowSettingsSaveError = false;

    // Held, not stored.
    int32_t LoadRetries = 1;
    std::string DefaultCppMethodBody;
    std::string DefaultPascalMethodBody;
    std::string ModuleFileName;
    std::string IDERootDirCache;

    std::unique_ptr<TClassMemberFilter> MemberFilter;
    std::unique_ptr<TClassImageAssignmentList> ClassImageAssignments;
    std::unique_ptr<THelpExportConfiguration> HelpExportConfiguration;
    std::unique_ptr<TCurrentProjectSettings> ProjectSettings;
    std::unique_ptr<TEditorFileInfoList> EditorPositions;
    std::unique_ptr<TStringList> HelpConfigMRU;
    std::unique_ptr<TWindowPlacementList> DialogPlacements;
    std::unique_ptr<TVersionInfo> VersionInfo;

private:
    // What LoadSettings read and SaveSettings wrote.
    std::unique_ptr<TRegIniBaseline> FRegistryBaseline;
    void ReadSections(TRegIniFile& RegIni);
    void WriteSections(TRegIniFile& RegIni);
    template <typename Io>
    void EachOption(Io& io);
};

// The one settings object, set by the expert at start-up.
extern TMVSettings* Settings;

// Whether the tree views show tool tips; kept equal to the option.
extern bool ShowTreeToolTipsFlag;

namespace mirvane::settings {
// What the platform's version call answers for the platform family: 1 for
// Windows 95 and its kind, 2 for Windows NT, -1 when it cannot be read. The
// tool-tip default is on only for 1.
using TPlatformIdSource = int (*)();
// Replaces the answer (tests); nil restores the platform's own.
void SetPlatformIdSource(TPlatformIdSource Source);
int PlatformId();
}  // namespace mirvane::settings
