#include "core/project/MVSettings.h"

#include "core/project/OptionReading.h"
#include "core/util/FileTypes.h"
#include "vcl/Graphics.h"
#include "vcl/Registry.h"
#include "win/Resources.h"

using mirvane::project::ReadInto;
using mirvane::project::TLoadGuard;

TMVSettings* Settings = nullptr;
bool ShowTreeToolTipsFlag = true;

namespace mirvane::settings {

namespace {
// This platform stands in for the Windows NT family.
int NativePlatformId() { return 2; }
TPlatformIdSource GPlatformIdSource = nullptr;
}  // namespace

void SetPlatformIdSource(TPlatformIdSource Source) { GPlatformIdSource = Source; }

int PlatformId() { return GPlatformIdSource ? GPlatformIdSource() : NativePlatformId(); }

}  // namespace mirvane::settings

namespace {

constexpr UINT kDefaultCppMethodBody = 65396;
constexpr UINT kDefaultPascalMethodBody = 65397;
constexpr const char* kIDEKey = "Software\\Borland\\C++ Builder\\3.0";
constexpr int kMaxHelpConfigMRU = 6;

template <size_t N>
void ReadTemplates(TLoadGuard& Guard, TRegIniFile& RegIni, const char* Section, std::array<TCodeTemplate, N>& Templates) {
    for (TCodeTemplate& t : Templates) ReadInto(Guard, RegIni, Section, t.Name, t.Text);
}

template <size_t N>
void WriteTemplates(TRegIniFile& RegIni, const char* Section, const std::array<TCodeTemplate, N>& Templates) {
    for (const TCodeTemplate& t : Templates) RegIni.WriteString(Section, t.Name, t.Text);
}

// Integer options kept in narrower fields take the low bits, as the
// stored number is assigned to them.
template <typename T>
void ReadNarrow(TLoadGuard& Guard, TRegIniFile& RegIni, const char* Section, const char* Ident, T& Field) {
    Field = static_cast<T>(mirvane::project::GuardedInteger(Guard, RegIni, Section, Ident, Field));
}

void ReadStyleBit(TLoadGuard& Guard, TRegIniFile& RegIni, const char* Section, const char* Ident, uint8_t& Set,
                  uint8_t Bit) {
    bool on = mirvane::project::GuardedBool(Guard, RegIni, Section, Ident, (Set & Bit) != 0);
    Set = on ? (Set | Bit) : (Set & ~Bit);
}

}  // namespace

TMVSettings::TMVSettings(const std::string& IDEExecutable)
    : MemberFilter(std::make_unique<TClassMemberFilter>()),
      ClassImageAssignments(std::make_unique<TClassImageAssignmentList>()),
      HelpExportConfiguration(std::make_unique<THelpExportConfiguration>()),
      ProjectSettings(std::make_unique<TCurrentProjectSettings>()),
      EditorPositions(std::make_unique<TEditorFileInfoList>()),
      HelpConfigMRU(std::make_unique<TStringList>()),
      DialogPlacements(std::make_unique<TWindowPlacementList>()) {
    std::copy(TCODEBUILD_CPP_TEMPLATES.begin(), TCODEBUILD_CPP_TEMPLATES.end(), CppCodeTemplates.begin());
    std::copy(TCODEBUILD_PASCAL_TEMPLATES.begin(), TCODEBUILD_PASCAL_TEMPLATES.end(), PascalCodeTemplates.begin());
    ClassInfoFile = ExtractFilePath(IDEExecutable) + ExternalClassInfoFileName;
    DefaultCppMethodBody = mirvane::LoadStr(kDefaultCppMethodBody);
    DefaultPascalMethodBody = mirvane::LoadStr(kDefaultPascalMethodBody);
    for (const char* name : {"Add_Field", "Add_Method", "Add_Property", "Add_Description"})
        DialogPlacements->Add(name, wpPosition);
    ModuleFileName = mirvane::GetModuleFileName(HInstance());
    VersionInfo = std::make_unique<TVersionInfo>(ModuleFileName);
    ShowTreeToolTips = mirvane::settings::PlatformId() == 1;
}

TMVSettings::~TMVSettings() = default;

void TMVSettings::ReadSections(TRegIniFile& RegIni) {
    TLoadGuard guard;
    const char* s = "General";
    ReadInto(guard, RegIni, s, "ShowWarnings", ShowWarnings);
    ReadInto(guard, RegIni, s, "ShowFileNotFoundWarning", ShowFileNotFoundWarning);
    ReadStyleBit(guard, RegIni, s, "ShowMethArgs", ClassViewStyle, cvsShowMethodArgs);
    ReadStyleBit(guard, RegIni, s, "ShowMemTypes", ClassViewStyle, cvsShowFieldTypes);
    ReadNarrow(guard, RegIni, s, "ParsePriority", ParsePriority);
    ReadInto(guard, RegIni, s, "Statusbar", Statusbar);
    ReadInto(guard, RegIni, s, "EditorJumpOffSet", EditorJumpOffSet);
    ReadInto(guard, RegIni, s, "BrowseHistoryItemCount", BrowseHistoryItemCount);
    ProjectSettings->BrowseHistory->SetMaxCount(BrowseHistoryItemCount);
    ReadInto(guard, RegIni, s, "UseMainMenu", UseMainMenu);
    ReadNarrow(guard, RegIni, s, "HKShow", HKShow);
    ReadNarrow(guard, RegIni, s, "HKClassHierarchy", HKClassHierarchy);
    ReadNarrow(guard, RegIni, s, "HKContextBar", HKContextBar);
    ReadNarrow(guard, RegIni, s, "HKFind", HKFind);
    ReadNarrow(guard, RegIni, s, "HKQuickFindCode", HKQuickFindCode);
    ReadNarrow(guard, RegIni, s, "HKQuickFindTree", HKQuickFindTree);
    ReadNarrow(guard, RegIni, s, "HKCodeBack", HKCodeBack);
    ReadNarrow(guard, RegIni, s, "HKAddMeth", HKAddMeth);
    ReadNarrow(guard, RegIni, s, "HKAddMemb", HKAddMemb);
    ReadNarrow(guard, RegIni, s, "HKAddProp", HKAddProp);
    ReadInto(guard, RegIni, s, "CheckIdentSyntax", CheckIdentSyntax);
    ReadInto(guard, RegIni, s, "AddFieldDefaultVisibility", AddFieldDefaultVisibility);
    ReadInto(guard, RegIni, s, "AddMethodDefaultVisibility", AddMethodDefaultVisibility);
    ReadInto(guard, RegIni, s, "AddPropertyDefaultVisibility", AddPropertyDefaultVisibility);

    s = "CodeGeneration";
    ReadInto(guard, RegIni, s, "AlphabeticCodeGen", AlphabeticCodeGen);
    ReadInto(guard, RegIni, s, "CodeGenRemoveTrailingSpaces", CodeGenRemoveTrailingSpaces);
    ReadInto(guard, RegIni, s, "CodeGenRemovePrecedingSpaces", CodeGenRemovePrecedingSpaces);
    ReadInto(guard, RegIni, s, "PascalMarkerCommentType", PascalMarkerCommentType);
    ReadInto(guard, RegIni, s, "CPPCodeGenMarkerCommentType", CPPCodeGenMarkerCommentType);

    ReadTemplates(guard, RegIni, "C++ Code Templates", CppCodeTemplates);
    ReadTemplates(guard, RegIni, "Pascal Code Templates", PascalCodeTemplates);

    s = "Externals";
    ReadInto(guard, RegIni, s, "Use", UseExternals);
    ReadInto(guard, RegIni, s, "Save", SaveExternals);
    ReadInto(guard, RegIni, s, "ClassInfoFile", ClassInfoFile);

    s = "Misc";
    ReadInto(guard, RegIni, s, "FindWordAtCursor", FindWordAtCursor);
    ReadInto(guard, RegIni, s, "FindGotoSource", FindGotoSource);
    ReadInto(guard, RegIni, s, "MethodViewerOnTop", MethodViewerOnTop);
    ReadInto(guard, RegIni, s, "About", ShowAbout);
    ReadInto(guard, RegIni, s, "OnTOP", OnTop);
    ReadInto(guard, RegIni, s, "ParseImplementation", ParseImplementation);
    ReadInto(guard, RegIni, s, "UseEditorIntegration", UseEditorIntegration);
    ReadInto(guard, RegIni, s, "DockedTitlebarColorName", DockedTitlebarColorName);
    ReadInto(guard, RegIni, s, "ShowDockedClassViewTitlebar", ShowDockedClassViewTitlebar);
    ReadInto(guard, RegIni, s, "ShowDockedContextBarTitlebar", ShowDockedContextBarTitlebar);
    ReadInto(guard, RegIni, s, "ShowDockedClassHierarchyTitlebar", ShowDockedClassHierarchyTitlebar);

    s = "ClassHierarchy";
    ReadInto(guard, RegIni, s, "Statesaved", ClassHierarchyStatesaved);
    ReadInto(guard, RegIni, s, "TreeWidth", ClassHierarchyTreeWidth);
    ReadInto(guard, RegIni, s, "FieldListHeigth", ClassHierarchyFieldListHeigth);
    ReadInto(guard, RegIni, s, "LinkClassView", ClassHierarchyLinkClassView);
    ReadInto(guard, RegIni, s, "Windowstate", ClassHierarchyWindowstate);
    ReadInto(guard, RegIni, s, "Left", ClassHierarchyLeft);
    ReadInto(guard, RegIni, s, "Top", ClassHierarchyTop);
    ReadInto(guard, RegIni, s, "Width", ClassHierarchyWidth);
    ReadInto(guard, RegIni, s, "Height", ClassHierarchyHeight);

    s = "Inheritance";
    ReadInto(guard, RegIni, s, "Statesaved", InheritanceStatesaved);
    ReadInto(guard, RegIni, s, "LinkClassView", InheritanceLinkClassView);
    ReadInto(guard, RegIni, s, "AutoUpdate", InheritanceAutoUpdate);
    ReadInto(guard, RegIni, s, "KeepOnTop", InheritanceKeepOnTop);
    ReadInto(guard, RegIni, s, "Left", InheritanceLeft);
    ReadInto(guard, RegIni, s, "Top", InheritanceTop);
    ReadInto(guard, RegIni, s, "Width", InheritanceWidth);
    ReadInto(guard, RegIni, s, "Height", InheritanceHeight);

    s = "Globals";
    ReadInto(guard, RegIni, s, "UseGlobalsProject", UseGlobalsProject);
    ReadInto(guard, RegIni, s, "UseGlobalsExternal", UseGlobalsExternal);

    s = "Domains";
    ReadInto(guard, RegIni, s, "DomainsBefore", DomainsBefore);
    ReadInto(guard, RegIni, s, "Internal", DomainsInternal);
    ReadInto(guard, RegIni, s, "External", DomainsExternal);

    s = "Finder";
    ReadInto(guard, RegIni, s, "Classes", FinderClasses);
    ReadInto(guard, RegIni, s, "Fields", FinderFields);
    ReadInto(guard, RegIni, s, "Methods", FinderMethods);
    ReadInto(guard, RegIni, s, "Globals", FinderGlobals);
    ReadInto(guard, RegIni, s, "MatchCase", FinderMatchCase);
    ReadInto(guard, RegIni, s, "WholeWord", FinderWholeWord);
    ReadInto(guard, RegIni, s, "History", FinderHistory);

    s = "Filter";
    ReadInto(guard, RegIni, s, "Statesaved", FilterStatesaved);
    ReadInto(guard, RegIni, s, "Left", FilterLeft);
    ReadInto(guard, RegIni, s, "Top", FilterTop);
    ReadInto(guard, RegIni, s, "ToolbarVisible", FilterToolbarVisible);
    ReadInto(guard, RegIni, s, "Ontop", FilterOntop);
    ReadInto(guard, RegIni, s, "UpdateAutomatic", FilterUpdateAutomatic);
    ReadInto(guard, RegIni, s, "Docked", FilterDocked);
    guard.Run([&] { MemberFilter->LoadFromRegistry(&RegIni); });

    s = "Help Generator";
    ReadInto(guard, RegIni, s, "Statesaved", HelpGeneratorStatesaved);
    ReadInto(guard, RegIni, s, "Windowstate", HelpGeneratorWindowstate);
    ReadInto(guard, RegIni, s, "Left", HelpGeneratorLeft);
    ReadInto(guard, RegIni, s, "Top", HelpGeneratorTop);
    ReadInto(guard, RegIni, s, "Width", HelpGeneratorWidth);
    ReadInto(guard, RegIni, s, "Height", HelpGeneratorHeight);
    ReadInto(guard, RegIni, s, "TreeWidth", HelpGeneratorTreeWidth);
    ReadInto(guard, RegIni, s, "TextHeight", HelpGeneratorTextHeight);
    ReadInto(guard, RegIni, s, "TextVisible", HelpGeneratorTextVisible);
    ReadInto(guard, RegIni, s, "WarningLevel", HelpGeneratorWarningLevel);
    ReadInto(guard, RegIni, s, "DoExport", HelpGeneratorDoExport);
    ReadInto(guard, RegIni, s, "CheckHelpConfiguration", CheckHelpConfiguration);
    guard.Run([&] {
        int count = mirvane::project::GuardedInteger(guard, RegIni, s, "MruCount", 0);
        for (int i : mirvane::project::ExistingIndices(RegIni, s, {"File"}, count)) {
            std::string name = mirvane::project::GuardedString(guard, RegIni, s, "File" + IntToStr(i), "");
            if (!name.empty()) HelpConfigMRU->Add(name);
        }
    });
    guard.Run([&] { HelpExportConfiguration->LoadFromRegistry(&RegIni); });
    guard.Run([&] { ClassImageAssignments->LoadFromRegistry(&RegIni); });

    bool toolTips = mirvane::project::GuardedBool(guard, RegIni, "System", "ShowTreeToolTips", ShowTreeToolTips);
    SetShowTreeToolTips(toolTips);
    ReadInto(guard, RegIni, "Hidden", "DontShowSettingsSaveError", DontShowSettingsSaveError);
    guard.Finish();
}

void TMVSettings::WriteSections(TRegIniFile& RegIni) {
    const char* s = "General";
    RegIni.WriteBool(s, "ShowWarnings", ShowWarnings);
    RegIni.WriteBool(s, "ShowFileNotFoundWarning", ShowFileNotFoundWarning);
    RegIni.WriteBool(s, "ShowMethArgs", (ClassViewStyle & cvsShowMethodArgs) != 0);
    RegIni.WriteBool(s, "ShowMemTypes", (ClassViewStyle & cvsShowFieldTypes) != 0);
    RegIni.WriteInteger(s, "ParsePriority", ParsePriority);
    RegIni.WriteInteger(s, "Statusbar", Statusbar);
    RegIni.WriteInteger(s, "EditorJumpOffSet", EditorJumpOffSet);
    RegIni.WriteInteger(s, "BrowseHistoryItemCount", BrowseHistoryItemCount);
    RegIni.WriteBool(s, "UseMainMenu", UseMainMenu);
    RegIni.WriteInteger(s, "HKShow", HKShow);
    RegIni.WriteInteger(s, "HKClassHierarchy", HKClassHierarchy);
    RegIni.WriteInteger(s, "HKContextBar", HKContextBar);
    RegIni.WriteInteger(s, "HKFind", HKFind);
    RegIni.WriteInteger(s, "HKQuickFindCode", HKQuickFindCode);
    RegIni.WriteInteger(s, "HKQuickFindTree", HKQuickFindTree);
    RegIni.WriteInteger(s, "HKCodeBack", HKCodeBack);
    RegIni.WriteInteger(s, "HKAddMeth", HKAddMeth);
    RegIni.WriteInteger(s, "HKAddMemb", HKAddMemb);
    RegIni.WriteInteger(s, "HKAddProp", HKAddProp);
    RegIni.WriteBool(s, "CheckIdentSyntax", CheckIdentSyntax);
    RegIni.WriteInteger(s, "AddFieldDefaultVisibility", AddFieldDefaultVisibility);
    RegIni.WriteInteger(s, "AddMethodDefaultVisibility", AddMethodDefaultVisibility);
    RegIni.WriteInteger(s, "AddPropertyDefaultVisibility", AddPropertyDefaultVisibility);

    s = "CodeGeneration";
    RegIni.WriteBool(s, "AlphabeticCodeGen", AlphabeticCodeGen);
    RegIni.WriteBool(s, "CodeGenRemoveTrailingSpaces", CodeGenRemoveTrailingSpaces);
    RegIni.WriteBool(s, "CodeGenRemovePrecedingSpaces", CodeGenRemovePrecedingSpaces);
    RegIni.WriteInteger(s, "PascalMarkerCommentType", PascalMarkerCommentType);
    RegIni.WriteInteger(s, "CPPCodeGenMarkerCommentType", CPPCodeGenMarkerCommentType);

    WriteTemplates(RegIni, "C++ Code Templates", CppCodeTemplates);
    WriteTemplates(RegIni, "Pascal Code Templates", PascalCodeTemplates);

    s = "Externals";
    RegIni.WriteBool(s, "Use", UseExternals);
    RegIni.WriteBool(s, "Save", SaveExternals);
    RegIni.WriteString(s, "ClassInfoFile", ClassInfoFile);

    s = "Misc";
    RegIni.WriteBool(s, "FindWordAtCursor", FindWordAtCursor);
    RegIni.WriteBool(s, "FindGotoSource", FindGotoSource);
    RegIni.WriteBool(s, "MethodViewerOnTop", MethodViewerOnTop);
    RegIni.WriteBool(s, "About", ShowAbout);
    RegIni.WriteBool(s, "OnTOP", OnTop);
    RegIni.WriteBool(s, "ParseImplementation", ParseImplementation);
    RegIni.WriteBool(s, "UseEditorIntegration", UseEditorIntegration);
    RegIni.WriteString(s, "DockedTitlebarColorName", DockedTitlebarColorName);
    RegIni.WriteBool(s, "ShowDockedClassViewTitlebar", ShowDockedClassViewTitlebar);
    RegIni.WriteBool(s, "ShowDockedContextBarTitlebar", ShowDockedContextBarTitlebar);
    RegIni.WriteBool(s, "ShowDockedClassHierarchyTitlebar", ShowDockedClassHierarchyTitlebar);

    s = "ClassHierarchy";
    RegIni.WriteBool(s, "Statesaved", ClassHierarchyStatesaved);
    RegIni.WriteInteger(s, "TreeWidth", ClassHierarchyTreeWidth);
    RegIni.WriteInteger(s, "FieldListHeigth", ClassHierarchyFieldListHeigth);
    RegIni.WriteBool(s, "LinkClassView", ClassHierarchyLinkClassView);
    RegIni.WriteInteger(s, "Windowstate", ClassHierarchyWindowstate);
    RegIni.WriteInteger(s, "Left", ClassHierarchyLeft);
    RegIni.WriteInteger(s, "Top", ClassHierarchyTop);
    RegIni.WriteInteger(s, "Width", ClassHierarchyWidth);
    RegIni.WriteInteger(s, "Height", ClassHierarchyHeight);

    s = "Inheritance";
    RegIni.WriteBool(s, "Statesaved", InheritanceStatesaved);
    RegIni.WriteBool(s, "LinkClassView", InheritanceLinkClassView);
    RegIni.WriteBool(s, "AutoUpdate", InheritanceAutoUpdate);
    RegIni.WriteBool(s, "KeepOnTop", InheritanceKeepOnTop);
    RegIni.WriteInteger(s, "Left", InheritanceLeft);
    RegIni.WriteInteger(s, "Top", InheritanceTop);
    RegIni.WriteInteger(s, "Width", InheritanceWidth);
    RegIni.WriteInteger(s, "Height", InheritanceHeight);

    s = "Globals";
    RegIni.WriteBool(s, "UseGlobalsProject", UseGlobalsProject);
    RegIni.WriteBool(s, "UseGlobalsExternal", UseGlobalsExternal);

    s = "Domains";
    RegIni.WriteBool(s, "DomainsBefore", DomainsBefore);
    RegIni.WriteBool(s, "Internal", DomainsInternal);
    RegIni.WriteBool(s, "External", DomainsExternal);

    s = "Finder";
    RegIni.WriteBool(s, "Classes", FinderClasses);
    RegIni.WriteBool(s, "Fields", FinderFields);
    RegIni.WriteBool(s, "Methods", FinderMethods);
    RegIni.WriteBool(s, "Globals", FinderGlobals);
    RegIni.WriteBool(s, "MatchCase", FinderMatchCase);
    RegIni.WriteBool(s, "WholeWord", FinderWholeWord);
    RegIni.WriteString(s, "History", FinderHistory);

    s = "Filter";
    RegIni.WriteBool(s, "Statesaved", FilterStatesaved);
    RegIni.WriteInteger(s, "Left", FilterLeft);
    RegIni.WriteInteger(s, "Top", FilterTop);
    RegIni.WriteBool(s, "ToolbarVisible", FilterToolbarVisible);
    RegIni.WriteBool(s, "Ontop", FilterOntop);
    RegIni.WriteBool(s, "UpdateAutomatic", FilterUpdateAutomatic);
    RegIni.WriteBool(s, "Docked", FilterDocked);
    MemberFilter->SaveToRegistry(&RegIni);

    s = "Help Generator";
    RegIni.WriteBool(s, "Statesaved", HelpGeneratorStatesaved);
    RegIni.WriteInteger(s, "Windowstate", HelpGeneratorWindowstate);
    RegIni.WriteInteger(s, "Left", HelpGeneratorLeft);
    RegIni.WriteInteger(s, "Top", HelpGeneratorTop);
    RegIni.WriteInteger(s, "Width", HelpGeneratorWidth);
    RegIni.WriteInteger(s, "Height", HelpGeneratorHeight);
    RegIni.WriteInteger(s, "TreeWidth", HelpGeneratorTreeWidth);
    RegIni.WriteInteger(s, "TextHeight", HelpGeneratorTextHeight);
    RegIni.WriteBool(s, "TextVisible", HelpGeneratorTextVisible);
    RegIni.WriteInteger(s, "WarningLevel", HelpGeneratorWarningLevel);
    RegIni.WriteInteger(s, "DoExport", HelpGeneratorDoExport);
    RegIni.WriteBool(s, "CheckHelpConfiguration", CheckHelpConfiguration);
    int mru = HelpConfigMRU->Count() < kMaxHelpConfigMRU ? HelpConfigMRU->Count() : kMaxHelpConfigMRU;
    RegIni.WriteInteger(s, "MruCount", mru);
    for (int i = 0; i < mru; ++i) RegIni.WriteString(s, "File" + IntToStr(i), HelpConfigMRU->Strings(i));
    HelpExportConfiguration->SaveToRegistry(&RegIni);
    ClassImageAssignments->SaveToRegistry(&RegIni);

    RegIni.WriteBool("System", "ShowTreeToolTips", ShowTreeToolTips);
    RegIni.WriteBool("Hidden", "DontShowSettingsSaveError", DontShowSettingsSaveError);
}

void TMVSettings::LoadSettings() {
    TLoadGuard guard;
    guard.Run([&] {
        TRegIniFile reg(SettingsRegistryKey);
        ReadSections(reg);
    });
    guard.Run([&] { DialogPlacements->LoadFromRegistry(std::string(SettingsRegistryKey) + "\\Windows"); });
    guard.Finish();
}

void TMVSettings::SaveSettings() {
    {
        TRegIniFile reg(SettingsRegistryKey);
        WriteSections(reg);
    }
    DialogPlacements->SaveToRegistry(std::string(SettingsRegistryKey) + "\\Windows");
}

TColor TMVSettings::TitlebarColor() const {
    try {
        return StringToColor(DockedTitlebarColorName);
    } catch (const EConvertError&) {
        return clInactiveCaption;
    }
}

void TMVSettings::SetTitlebarColor(TColor Color) {
    try {
        DockedTitlebarColorName = ColorToString(Color);
    } catch (const Exception&) {
        DockedTitlebarColorName = "clInactiveCaption";
    }
}

void TMVSettings::SetShowTreeToolTips(bool Value) {
    ShowTreeToolTips = Value;
    ShowTreeToolTipsFlag = Value;
}

std::string TMVSettings::IDERootDir() {
    if (IDERootDirCache.empty()) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kIDEKey, false)) IDERootDirCache = reg.ReadString("RootDir");
    }
    return IDERootDirCache;
}

void TMVSettings::SetFindHistory(TStrings* Strings) {
    std::string text;
    for (int i = 0; i < Strings->Count(); ++i) {
        if (i > 0) text += "\r\n";
        text += Strings->Strings(i);
    }
    FinderHistory = text;
}

void TMVSettings::GetFindHistory(TStrings* Strings) const {
    Strings->Clear();
    size_t from = 0;
    for (;;) {
        size_t at = FinderHistory.find("\r\n", from);
        if (at == std::string::npos) break;
        Strings->Add(FinderHistory.substr(from, at - from));
        from = at + 2;
    }
    if (from < FinderHistory.size()) Strings->Add(FinderHistory.substr(from));
}

void TMVSettings::AddHelpConfigMRU(const std::string& FileName) {
    for (int i = HelpConfigMRU->Count() - 1; i >= 0; --i)
        if (AnsiSameText(HelpConfigMRU->Strings(i), FileName)) HelpConfigMRU->Delete(i);
    if (HelpConfigMRU->Count() == 0) HelpConfigMRU->Add(FileName);
    else HelpConfigMRU->Insert(0, FileName);
    while (HelpConfigMRU->Count() >= kMaxHelpConfigMRU + 1) HelpConfigMRU->Delete(HelpConfigMRU->Count() - 1);
}
