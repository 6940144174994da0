#include "core/project/MVSettings.h"

#include <type_traits>

#include "core/project/OptionReading.h"
#include "core/source/ParserThread.h"
#include "core/util/FileTypes.h"
#include "vcl/Graphics.h"
#include "vcl/Registry.h"
#include "win/RegistryStore.h"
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

// The parser threads, a layer below, read their options from the settings
// object through this source.
const bool gParseOptionsInstalled = [] {
    mirvane::parsethreads::SetParseOptionsSource([](mirvane::parsethreads::TParseOptions& Options) {
        if (!Settings) return;
        Options.Priority = Settings->ParsePriority;
        Options.ParseImplementation = Settings->ParseImplementation;
        Options.LoadRetries = Settings->LoadRetries;
    });
    return true;
}();

}  // namespace

TMVSettings::TMVSettings(const std::string& IDEExecutable)
    : MemberFilter(std::make_unique<TClassMemberFilter>()),
      ClassImageAssignments(std::make_unique<TClassImageAssignmentList>()),
      HelpExportConfiguration(std::make_unique<THelpExportConfiguration>()),
      ProjectSettings(std::make_unique<TCurrentProjectSettings>()),
      EditorPositions(std::make_unique<TEditorFileInfoList>()),
      HelpConfigMRU(std::make_unique<TStringList>()),
      DialogPlacements(std::make_unique<TWindowPlacementList>()),
      FRegistryBaseline(std::make_unique<TRegIniBaseline>()) {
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

namespace {

// Reads each option into its field through a guard; a value that cannot be
// read keeps the field's value.
class TOptionReader {
public:
    explicit TOptionReader(TRegIniFile& RegIni) : FRegIni(RegIni) {}

    void operator()(const char* Section, const char* Ident, bool& Field) { ReadInto(FGuard, FRegIni, Section, Ident, Field); }
    void operator()(const char* Section, const char* Ident, int32_t& Field) {
        ReadInto(FGuard, FRegIni, Section, Ident, Field);
    }
    void operator()(const char* Section, const char* Ident, std::string& Field) {
        ReadInto(FGuard, FRegIni, Section, Ident, Field);
    }
    // Integer options kept in narrower fields take the low bits, as the
    // stored number is assigned to them.
    template <typename T>
    void operator()(const char* Section, const char* Ident, T& Field) {
        static_assert(std::is_integral_v<T> && sizeof(T) < sizeof(int32_t));
        Field = static_cast<T>(mirvane::project::GuardedInteger(FGuard, FRegIni, Section, Ident, Field));
    }
    void StyleBit(const char* Section, const char* Ident, uint8_t& Set, uint8_t Bit) {
        bool on = mirvane::project::GuardedBool(FGuard, FRegIni, Section, Ident, (Set & Bit) != 0);
        Set = on ? (Set | Bit) : (Set & ~Bit);
    }
    template <size_t N>
    void Templates(const char* Section, std::array<TCodeTemplate, N>& Templates) {
        for (TCodeTemplate& t : Templates) ReadInto(FGuard, FRegIni, Section, t.Name, t.Text);
    }
    // Options kept by other objects, or with more than one value.
    template <typename Read, typename Write>
    void Custom(Read&& ReadFn, Write&&) {
        FGuard.Run([&] { ReadFn(FGuard, FRegIni); });
    }
    template <typename Fn>
    void AfterRead(Fn&& Do) { Do(); }
    void Finish() { FGuard.Finish(); }

private:
    TRegIniFile& FRegIni;
    TLoadGuard FGuard;
};

class TOptionWriter {
public:
    explicit TOptionWriter(TRegIniFile& RegIni) : FRegIni(RegIni) {}

    void operator()(const char* Section, const char* Ident, bool Field) { FRegIni.WriteBool(Section, Ident, Field); }
    void operator()(const char* Section, const char* Ident, const std::string& Field) {
        FRegIni.WriteString(Section, Ident, Field);
    }
    template <typename T>
    void operator()(const char* Section, const char* Ident, T Field) {
        static_assert(std::is_integral_v<T>);
        FRegIni.WriteInteger(Section, Ident, Field);
    }
    void StyleBit(const char* Section, const char* Ident, uint8_t Set, uint8_t Bit) {
        FRegIni.WriteBool(Section, Ident, (Set & Bit) != 0);
    }
    template <size_t N>
    void Templates(const char* Section, const std::array<TCodeTemplate, N>& Templates) {
        for (const TCodeTemplate& t : Templates) FRegIni.WriteString(Section, t.Name, t.Text);
    }
    template <typename Read, typename Write>
    void Custom(Read&&, Write&& WriteFn) {
        WriteFn(FRegIni);
    }
    template <typename Fn>
    void AfterRead(Fn&&) {}
    void Finish() {}

private:
    TRegIniFile& FRegIni;
};

}  // namespace

// Every stored option once, in storage order; reading and writing both walk
// this list, so a key cannot be read under one name and written under another.
template <typename Io>
void TMVSettings::EachOption(Io& io) {
    const char* s = "General";
    io(s, "ShowWarnings", ShowWarnings);
    io(s, "ShowFileNotFoundWarning", ShowFileNotFoundWarning);
    io.StyleBit(s, "ShowMethArgs", ClassViewStyle, cvsShowMethodArgs);
    io.StyleBit(s, "ShowMemTypes", ClassViewStyle, cvsShowFieldTypes);
    io(s, "ParsePriority", ParsePriority);
    io(s, "Statusbar", Statusbar);
    io(s, "EditorJumpOffSet", EditorJumpOffSet);
    io(s, "BrowseHistoryItemCount", BrowseHistoryItemCount);
    io.AfterRead([&] { ProjectSettings->BrowseHistory->SetMaxCount(BrowseHistoryItemCount); });
    io(s, "UseMainMenu", UseMainMenu);
    io(s, "HKShow", HKShow);
    io(s, "HKClassHierarchy", HKClassHierarchy);
    io(s, "HKContextBar", HKContextBar);
    io(s, "HKFind", HKFind);
    io(s, "HKQuickFindCode", HKQuickFindCode);
    io(s, "HKQuickFindTree", HKQuickFindTree);
    io(s, "HKCodeBack", HKCodeBack);
    io(s, "HKAddMeth", HKAddMeth);
    io(s, "HKAddMemb", HKAddMemb);
    io(s, "HKAddProp", HKAddProp);
    io(s, "CheckIdentSyntax", CheckIdentSyntax);
    io(s, "AddFieldDefaultVisibility", AddFieldDefaultVisibility);
    io(s, "AddMethodDefaultVisibility", AddMethodDefaultVisibility);
    io(s, "AddPropertyDefaultVisibility", AddPropertyDefaultVisibility);

    s = "CodeGeneration";
    io(s, "AlphabeticCodeGen", AlphabeticCodeGen);
    io(s, "CodeGenRemoveTrailingSpaces", CodeGenRemoveTrailingSpaces);
    io(s, "CodeGenRemovePrecedingSpaces", CodeGenRemovePrecedingSpaces);
    io(s, "PascalMarkerCommentType", PascalMarkerCommentType);
    io(s, "CPPCodeGenMarkerCommentType", CPPCodeGenMarkerCommentType);

    io.Templates("C++ Code Templates", CppCodeTemplates);
    io.Templates("Pascal Code Templates", PascalCodeTemplates);

    s = "Externals";
    io(s, "Use", UseExternals);
    io(s, "Save", SaveExternals);
    io(s, "ClassInfoFile", ClassInfoFile);

    s = "Misc";
    io(s, "FindWordAtCursor", FindWordAtCursor);
    io(s, "FindGotoSource", FindGotoSource);
    io(s, "MethodViewerOnTop", MethodViewerOnTop);
    io(s, "About", ShowAbout);
    io(s, "OnTOP", OnTop);
    io(s, "ParseImplementation", ParseImplementation);
    io(s, "UseEditorIntegration", UseEditorIntegration);
    io(s, "DockedTitlebarColorName", DockedTitlebarColorName);
    io(s, "ShowDockedClassViewTitlebar", ShowDockedClassViewTitlebar);
    io(s, "ShowDockedContextBarTitlebar", ShowDockedContextBarTitlebar);
    io(s, "ShowDockedClassHierarchyTitlebar", ShowDockedClassHierarchyTitlebar);

    s = "ClassHierarchy";
    io(s, "Statesaved", ClassHierarchyStatesaved);
    io(s, "TreeWidth", ClassHierarchyTreeWidth);
    io(s, "FieldListHeigth", ClassHierarchyFieldListHeigth);
    io(s, "LinkClassView", ClassHierarchyLinkClassView);
    io(s, "Windowstate", ClassHierarchyWindowstate);
    io(s, "Left", ClassHierarchyLeft);
    io(s, "Top", ClassHierarchyTop);
    io(s, "Width", ClassHierarchyWidth);
    io(s, "Height", ClassHierarchyHeight);

    s = "Inheritance";
    io(s, "Statesaved", InheritanceStatesaved);
    io(s, "LinkClassView", InheritanceLinkClassView);
    io(s, "AutoUpdate", InheritanceAutoUpdate);
    io(s, "KeepOnTop", InheritanceKeepOnTop);
    io(s, "Left", InheritanceLeft);
    io(s, "Top", InheritanceTop);
    io(s, "Width", InheritanceWidth);
    io(s, "Height", InheritanceHeight);

    s = "Globals";
    io(s, "UseGlobalsProject", UseGlobalsProject);
    io(s, "UseGlobalsExternal", UseGlobalsExternal);

    s = "Domains";
    io(s, "DomainsBefore", DomainsBefore);
    io(s, "Internal", DomainsInternal);
    io(s, "External", DomainsExternal);

    s = "Finder";
    io(s, "Classes", FinderClasses);
    io(s, "Fields", FinderFields);
    io(s, "Methods", FinderMethods);
    io(s, "Globals", FinderGlobals);
    io(s, "MatchCase", FinderMatchCase);
    io(s, "WholeWord", FinderWholeWord);
    io(s, "History", FinderHistory);

    s = "Filter";
    io(s, "Statesaved", FilterStatesaved);
    io(s, "Left", FilterLeft);
    io(s, "Top", FilterTop);
    io(s, "ToolbarVisible", FilterToolbarVisible);
    io(s, "Ontop", FilterOntop);
    io(s, "UpdateAutomatic", FilterUpdateAutomatic);
    io(s, "Docked", FilterDocked);
    io.Custom([&](TLoadGuard&, TRegIniFile& RegIni) { MemberFilter->LoadFromRegistry(&RegIni); },
              [&](TRegIniFile& RegIni) { MemberFilter->SaveToRegistry(&RegIni); });

    s = "Help Generator";
    io(s, "Statesaved", HelpGeneratorStatesaved);
    io(s, "Windowstate", HelpGeneratorWindowstate);
    io(s, "Left", HelpGeneratorLeft);
    io(s, "Top", HelpGeneratorTop);
    io(s, "Width", HelpGeneratorWidth);
    io(s, "Height", HelpGeneratorHeight);
    io(s, "TreeWidth", HelpGeneratorTreeWidth);
    io(s, "TextHeight", HelpGeneratorTextHeight);
    io(s, "TextVisible", HelpGeneratorTextVisible);
    io(s, "WarningLevel", HelpGeneratorWarningLevel);
    io(s, "DoExport", HelpGeneratorDoExport);
    io(s, "CheckHelpConfiguration", CheckHelpConfiguration);
    io.Custom(
        [&](TLoadGuard& Guard, TRegIniFile& RegIni) {
            int count = mirvane::project::GuardedInteger(Guard, RegIni, s, "MruCount", 0);
            for (int i : mirvane::project::ExistingIndices(RegIni, s, {"File"}, count)) {
                std::string name = mirvane::project::GuardedString(Guard, RegIni, s, "File" + IntToStr(i), "");
                if (!name.empty()) HelpConfigMRU->Add(name);
            }
        },
        [&](TRegIniFile& RegIni) {
            int mru = HelpConfigMRU->Count() < kMaxHelpConfigMRU ? HelpConfigMRU->Count() : kMaxHelpConfigMRU;
            RegIni.WriteInteger(s, "MruCount", mru);
            for (int i = 0; i < mru; ++i) RegIni.WriteString(s, "File" + IntToStr(i), HelpConfigMRU->Strings(i));
        });
    io.Custom([&](TLoadGuard&, TRegIniFile& RegIni) { HelpExportConfiguration->LoadFromRegistry(&RegIni); },
              [&](TRegIniFile& RegIni) { HelpExportConfiguration->SaveToRegistry(&RegIni); });
    io.Custom([&](TLoadGuard&, TRegIniFile& RegIni) { ClassImageAssignments->LoadFromRegistry(&RegIni); },
              [&](TRegIniFile& RegIni) { ClassImageAssignments->SaveToRegistry(&RegIni); });

    io.Custom(
        [&](TLoadGuard& Guard, TRegIniFile& RegIni) {
            SetShowTreeToolTips(
                mirvane::project::GuardedBool(Guard, RegIni, "System", "ShowTreeToolTips", ShowTreeToolTips));
        },
        [&](TRegIniFile& RegIni) { RegIni.WriteBool("System", "ShowTreeToolTips", ShowTreeToolTips); });
    io("Hidden", "DontShowSettingsSaveError", DontShowSettingsSaveError);
}

void TMVSettings::ReadSections(TRegIniFile& RegIni) {
    TOptionReader reader(RegIni);
    EachOption(reader);
    reader.Finish();
}

void TMVSettings::WriteSections(TRegIniFile& RegIni) {
    TOptionWriter writer(RegIni);
    EachOption(writer);
}

void TMVSettings::LoadSettings() {
    TLoadGuard guard;
    guard.Run([&] {
        TRegIniFile reg(SettingsRegistryKey, FRegistryBaseline.get());
        ReadSections(reg);
    });
    guard.Run([&] {
        DialogPlacements->LoadFromRegistry(std::string(SettingsRegistryKey) + "\\Windows", FRegistryBaseline.get());
    });
    guard.Finish();
}

void TMVSettings::SaveSettings() {
    // The baseline learns of the writes as they are made; they count only
    // once the registry holds them.
    TRegIniBaseline before = *FRegistryBaseline;
    try {
        mirvane::reg::HiveTransaction save(mirvane::reg::Hive::CurrentUser);
        {
            TRegIniFile reg(SettingsRegistryKey, FRegistryBaseline.get());
            WriteSections(reg);
        }
        DialogPlacements->SaveToRegistry(std::string(SettingsRegistryKey) + "\\Windows", FRegistryBaseline.get());
        if (save.Commit() != ERROR_SUCCESS) throw ERegistryException(mirvane::reg::LastRegistryError());
    } catch (...) {
        *FRegistryBaseline = std::move(before);
        throw;
    }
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
