#include "core/project/MVSettings.h"

#include <gtest/gtest.h>

#include "support/TestRegistry.h"
#include "vcl/Registry.h"
#include "win/Resources.h"

using mirvane::test::TestRegistry;

namespace {

const std::string kKey = SettingsRegistryKey;
const std::string kIDE = "C:\\Program Files\\Borland\\CBuilder3\\Bin\\bcb.exe";

// The platform answer for one test.
class PlatformId {
public:
    explicit PlatformId(mirvane::settings::TPlatformIdSource s) { mirvane::settings::SetPlatformIdSource(s); }
    ~PlatformId() { mirvane::settings::SetPlatformIdSource(nullptr); }
};

std::string Stored(const std::string& section, const std::string& name) {
    TRegistry reg;
    if (!reg.OpenKey(kKey + "\\" + section, false) || !reg.ValueExists(name)) return "<missing>";
    return reg.ReadString(name);
}

TEST(MVSettings, KeyName) { EXPECT_EQ(kKey, "Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0"); }

TEST(MVSettings, DefaultsOnAFreshRegistry) {
    TestRegistry registry;
    TMVSettings s(kIDE);
    s.LoadSettings();
    EXPECT_FALSE(s.ShowWarnings);
    EXPECT_EQ(s.ClassViewStyle, cvsShowMethodArgs | cvsShowFieldTypes);
    EXPECT_EQ(s.ParsePriority, 3);
    EXPECT_EQ(s.EditorJumpOffSet, 5);
    EXPECT_EQ(s.BrowseHistoryItemCount, 100);
    EXPECT_EQ(s.ProjectSettings->BrowseHistory->MaxCount(), 100);
    const uint16_t keys[] = {s.HKShow,     s.HKClassHierarchy, s.HKContextBar, s.HKFind,    s.HKQuickFindCode,
                             s.HKQuickFindTree, s.HKCodeBack,  s.HKAddMeth,    s.HKAddMemb, s.HKAddProp};
    const uint16_t want[] = {8313, 49224, 24697, 24646, 49275, 57467, 49160, 24641, 57409, 49232};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(keys[i], want[i]) << i;
    // Shift+F10: the key code in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
    EXPECT_EQ(s.HKShow, 0x2000 | 0x79);
    EXPECT_EQ(s.HKQuickFindTree, 0x2000 | 0x4000 | 0x8000 | 0x7B);
    EXPECT_EQ(s.CPPCodeGenMarkerCommentType, 3);
    EXPECT_TRUE(s.CodeGenRemoveTrailingSpaces);
    EXPECT_TRUE(s.UseExternals);
    EXPECT_EQ(s.ClassInfoFile, "C:\\Program Files\\Borland\\CBuilder3\\Bin\\external.cinfo");
    EXPECT_EQ(s.DockedTitlebarColorName, "clInactiveCaption");
    EXPECT_FALSE(s.ParseImplementation);
    EXPECT_TRUE(s.InheritanceAutoUpdate);
    EXPECT_TRUE(s.UseGlobalsProject);
    EXPECT_FALSE(s.UseGlobalsExternal);
    EXPECT_TRUE(s.DomainsInternal);
    EXPECT_TRUE(s.FilterOntop);
    EXPECT_TRUE(s.CheckHelpConfiguration);
    EXPECT_FALSE(s.DontShowSettingsSaveError);
    EXPECT_EQ(s.LoadRetries, 1);
    EXPECT_EQ(s.DefaultCppMethodBody, "//TODO: Add your source code here");
    EXPECT_EQ(s.DefaultPascalMethodBody, "//TODO: Add your source code here");
    EXPECT_EQ(s.CppCodeTemplates[6].Text, TCODEBUILD_CPP_TEMPLATES[6].Text);
    EXPECT_EQ(s.PascalCodeTemplates[11].Text, TCODEBUILD_PASCAL_TEMPLATES[11].Text);
    EXPECT_EQ(s.DialogPlacements->Count(), 4);
    EXPECT_EQ(s.DialogPlacements->Find("Add_Description")->Flags, wpPosition);
    EXPECT_EQ(s.HelpConfigMRU->Count(), 0);
    // The module that holds the settings code: the add-in library in the
    // add-in, this test program here, which links core itself.
    EXPECT_FALSE(s.ModuleFileName.empty());
    EXPECT_EQ(s.ModuleFileName, mirvane::GetModuleFileName(GetModuleHandleA(nullptr)));
}

TEST(MVSettings, SaveWritesEveryValueAsDecimalText) {
    TestRegistry registry;
    TMVSettings s(kIDE);
    s.SaveSettings();
    struct Value {
        const char* section;
        const char* name;
        const char* text;
    };
    const Value values[] = {
        {"General", "ShowMethArgs", "1"},
        {"General", "HKShow", "8313"},
        {"General", "HKAddProp", "49232"},
        {"General", "ParsePriority", "3"},
        {"General", "AddPropertyDefaultVisibility", "0"},
        {"CodeGeneration", "CPPCodeGenMarkerCommentType", "3"},
        {"Pascal Code Templates", "Visibility Specifier", "      %VISIBILITYSPECIFIER%"},
        {"C++ Code Templates", "Message map begin", "    BEGIN_MESSAGE_MAP"},
        {"Externals", "ClassInfoFile", "C:\\Program Files\\Borland\\CBuilder3\\Bin\\external.cinfo"},
        {"Misc", "OnTOP", "1"},
        {"Misc", "DockedTitlebarColorName", "clInactiveCaption"},
        {"ClassHierarchy", "FieldListHeigth", "0"},
        {"Inheritance", "KeepOnTop", "1"},
        {"Domains", "External", "1"},
        {"Finder", "History", ""},
        {"Filter", "UpdateAutomatic", "1"},
        {"Filter", "F24", "1"},
        {"Help Generator", "MruCount", "0"},
        {"Help Generator", "StartHelp", "1"},
        {"ClassImageAssignments", "Count", "0"},
        {"System", "ShowTreeToolTips", "0"},
        {"Hidden", "DontShowSettingsSaveError", "0"},
        {"Windows\\Add_Field", "StateSaved", "0"},
        {"Windows\\Add_Method", "PositionX", "2147483647"},
    };
    for (const Value& v : values) EXPECT_EQ(Stored(v.section, v.name), v.text) << v.section << " " << v.name;
    EXPECT_EQ(Stored("Windows\\Add_Field", "Width"), "<missing>");
    EXPECT_EQ(Stored("Help Generator", "ExtraTexts"), "<missing>");
}

TEST(MVSettings, RoundTripOfChangedValues) {
    TestRegistry registry;
    {
        TMVSettings s(kIDE);
        s.ShowWarnings = true;
        s.ClassViewStyle = cvsShowFieldTypes;
        s.ParsePriority = 1;
        s.BrowseHistoryItemCount = 7;
        s.HKFind = 0x4000 | 'Q';
        s.CPPCodeGenMarkerCommentType = 4;
        s.CppCodeTemplates[1].Text = "    %TYPE% m_%NAME%;\r\n";
        s.UseExternals = false;
        s.ClassInfoFile = "C:\\Shared\\x.cinfo";
        s.OnTop = false;
        s.InheritanceLeft = -20;
        s.UseGlobalsExternal = true;
        s.FinderMatchCase = true;
        s.FinderHistory = "A\r\nB";
        s.FilterDocked = true;
        s.MemberFilter->SetShown(0, 1, false);
        s.HelpGeneratorDoExport = 2;
        s.HelpExportConfiguration->HelpTitle = "Title";
        s.HelpConfigMRU->Add("one.hec");
        auto item = std::make_unique<TClassImageAssignment>();
        item->Classname = "TForm1";
        item->Filename = "f.bmp";
        s.ClassImageAssignments->Add(std::move(item));
        s.SetShowTreeToolTips(true);
        s.DontShowSettingsSaveError = true;
        s.DialogPlacements->Find("Add_Method")->StateSaved = true;
        s.DialogPlacements->Find("Add_Method")->Left = 300;
        s.SaveSettings();
    }
    registry.Restart();
    ShowTreeToolTipsFlag = false;
    TMVSettings s(kIDE);
    s.LoadSettings();
    EXPECT_TRUE(s.ShowWarnings);
    EXPECT_EQ(s.ClassViewStyle, cvsShowFieldTypes);
    EXPECT_EQ(s.ParsePriority, 1);
    EXPECT_EQ(s.BrowseHistoryItemCount, 7);
    EXPECT_EQ(s.ProjectSettings->BrowseHistory->MaxCount(), 7);
    EXPECT_EQ(s.HKFind, 0x4000 | 'Q');
    EXPECT_EQ(s.CPPCodeGenMarkerCommentType, 4);
    EXPECT_EQ(s.CppCodeTemplates[1].Text, "    %TYPE% m_%NAME%;\r\n");
    EXPECT_EQ(s.CppCodeTemplates[0].Text, TCODEBUILD_CPP_TEMPLATES[0].Text);
    EXPECT_FALSE(s.UseExternals);
    EXPECT_EQ(s.ClassInfoFile, "C:\\Shared\\x.cinfo");
    EXPECT_FALSE(s.OnTop);
    EXPECT_EQ(s.InheritanceLeft, -20);
    EXPECT_TRUE(s.UseGlobalsExternal);
    EXPECT_TRUE(s.FinderMatchCase);
    EXPECT_EQ(s.FinderHistory, "A\r\nB");
    EXPECT_TRUE(s.FilterDocked);
    EXPECT_FALSE(s.MemberFilter->IsShown(0, 1));
    EXPECT_TRUE(s.MemberFilter->IsShown(0, 0));
    EXPECT_EQ(s.HelpGeneratorDoExport, 2);
    EXPECT_EQ(s.HelpExportConfiguration->HelpTitle, "Title");
    ASSERT_EQ(s.HelpConfigMRU->Count(), 1);
    ASSERT_EQ(s.ClassImageAssignments->Count(), 1);
    EXPECT_EQ(s.ClassImageAssignments->Items(0)->Filename, "f.bmp");
    EXPECT_TRUE(s.ShowTreeToolTips);
    EXPECT_TRUE(ShowTreeToolTipsFlag);
    EXPECT_TRUE(s.DontShowSettingsSaveError);
    EXPECT_EQ(s.DialogPlacements->Find("Add_Method")->Left, 300);
}

TEST(MVSettings, DeletingTheKeyRestoresDefaults) {
    TestRegistry registry;
    {
        TMVSettings s(kIDE);
        s.ClassInfoFile = "C:\\Elsewhere\\x.cinfo";
        s.EditorJumpOffSet = 9;
        s.SaveSettings();
    }
    TRegistry reg;
    ASSERT_TRUE(reg.DeleteKey("\\Software\\Oskvale"));
    TMVSettings s(kIDE);
    s.LoadSettings();
    EXPECT_EQ(s.EditorJumpOffSet, 5);
    EXPECT_EQ(s.ClassInfoFile, "C:\\Program Files\\Borland\\CBuilder3\\Bin\\external.cinfo");
}

TEST(MVSettings, BadValueKeepsItsDefaultAndLaterValuesAreRead) {
    TestRegistry registry;
    {
        TRegIniFile reg(kKey);
        reg.WriteInteger("General", "EditorJumpOffSet", 8);
        reg.WriteString("General", "Statusbar", "not a number");
        reg.WriteString("Misc", "OnTOP", "0");
        reg.WriteString("Hidden", "DontShowSettingsSaveError", "1");
        reg.WriteInteger("Windows\\Add_Field", "PositionX", 12);
        reg.WriteBool("Windows\\Add_Field", "StateSaved", true);
        TRegistry raw;
        ASSERT_TRUE(raw.OpenKey(kKey + "\\General", false));
        const char junk[2] = {9, 9};
        raw.WriteBinaryData("ParsePriority", junk, 2);
        ASSERT_TRUE(raw.OpenKey("\\" + kKey + "\\Externals", true));
        raw.WriteInteger("ClassInfoFile", 5);
    }
    TMVSettings s(kIDE);
    EXPECT_THROW(s.LoadSettings(), ERegistryException);
    EXPECT_EQ(s.ParsePriority, 3);
    EXPECT_EQ(s.Statusbar, 0);
    EXPECT_EQ(s.EditorJumpOffSet, 8);
    EXPECT_EQ(s.ClassInfoFile, "C:\\Program Files\\Borland\\CBuilder3\\Bin\\external.cinfo");
    EXPECT_FALSE(s.OnTop);
    EXPECT_TRUE(s.DontShowSettingsSaveError);
    EXPECT_EQ(s.DialogPlacements->Find("Add_Field")->Left, 12);
}

TEST(MVSettings, NarrowFieldsAndCapacityFloor) {
    TestRegistry registry;
    {
        TRegIniFile reg(kKey);
        reg.WriteInteger("General", "HKShow", 0x12345);
        reg.WriteInteger("General", "BrowseHistoryItemCount", 0);
        reg.WriteInteger("General", "ParsePriority", 1);
    }
    TMVSettings s(kIDE);
    s.LoadSettings();
    EXPECT_EQ(s.HKShow, 0x2345);
    EXPECT_EQ(s.ParsePriority, 1);
    EXPECT_EQ(s.BrowseHistoryItemCount, 0);
    EXPECT_EQ(s.ProjectSettings->BrowseHistory->MaxCount(), 1);
}

TEST(MVSettings, TreeToolTipDefaultFollowsThePlatform) {
    TestRegistry registry;
    {
        PlatformId win95([] { return 1; });
        EXPECT_TRUE(TMVSettings(kIDE).ShowTreeToolTips);
    }
    {
        PlatformId nt([] { return 2; });
        EXPECT_FALSE(TMVSettings(kIDE).ShowTreeToolTips);
    }
    {
        PlatformId unknown([] { return -1; });
        EXPECT_FALSE(TMVSettings(kIDE).ShowTreeToolTips);
    }
    PlatformId win95([] { return 1; });
    TMVSettings s(kIDE);
    ShowTreeToolTipsFlag = false;
    s.LoadSettings();  // nothing stored: the default goes through the switch
    EXPECT_TRUE(ShowTreeToolTipsFlag);
    s.SetShowTreeToolTips(false);
    EXPECT_FALSE(ShowTreeToolTipsFlag);
    ShowTreeToolTipsFlag = true;
}

TEST(MVSettings, TitlebarColor) {
    TestRegistry registry;
    TMVSettings s(kIDE);
    const int32_t inactiveCaption = static_cast<int32_t>(0x80000003u);
    struct Case {
        const char* name;
        int32_t color;
    };
    const Case cases[] = {{"clInactiveCaption", inactiveCaption}, {"clNavy", 0x800000}, {"CLNAVY", 0x800000},
                          {"$00FF8000", 0xFF8000},  {"navy", inactiveCaption},     {"", inactiveCaption}};
    for (const Case& c : cases) {
        s.DockedTitlebarColorName = c.name;
        EXPECT_EQ(s.TitlebarColor(), c.color) << c.name;
    }
    s.SetTitlebarColor(0x800000);
    EXPECT_EQ(s.DockedTitlebarColorName, "clNavy");
    s.SetTitlebarColor(0x123456);
    EXPECT_EQ(s.DockedTitlebarColorName, "$00123456");
    EXPECT_EQ(s.TitlebarColor(), 0x123456);
    s.SetTitlebarColor(inactiveCaption);
    EXPECT_EQ(s.DockedTitlebarColorName, "clInactiveCaption");
}

TEST(MVSettings, FindHistory) {
    TestRegistry registry;
    TMVSettings s(kIDE);
    TStringList lines;
    lines.Add("A");
    lines.Add("B");
    lines.Add("C");
    s.SetFindHistory(&lines);
    EXPECT_EQ(s.FinderHistory, "A\r\nB\r\nC");
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"A\r\nB\r\nC", {"A", "B", "C"}}, {"A\r\nB\r\n", {"A", "B"}}, {"A\r\n\r\nB", {"A", "", "B"}},
        {"", {}},                         {"\r\n", {""}},             {"A\nB", {"A\nB"}},
    };
    for (const Case& c : cases) {
        s.FinderHistory = c.text;
        TStringList out;
        out.Add("stale");
        s.GetFindHistory(&out);
        std::vector<std::string> got;
        for (int i = 0; i < out.Count(); ++i) got.push_back(out[i]);
        EXPECT_EQ(got, c.lines) << c.text;
    }
    TStringList none;
    s.SetFindHistory(&none);
    EXPECT_EQ(s.FinderHistory, "");
}

TEST(MVSettings, HelpConfigMRU) {
    TestRegistry registry;
    {
        TRegIniFile reg(kKey);
        reg.WriteInteger("Help Generator", "MruCount", 9);
        for (int i = 0; i < 9; ++i) reg.WriteString("Help Generator", "File" + IntToStr(i), "f" + IntToStr(i) + ".hec");
        reg.WriteString("Help Generator", "File4", "");
    }
    TMVSettings s(kIDE);
    s.LoadSettings();
    EXPECT_EQ(s.HelpConfigMRU->Count(), 8);  // not limited while reading; empty ones skipped
    s.SaveSettings();
    EXPECT_EQ(Stored("Help Generator", "MruCount"), "6");
    EXPECT_EQ(Stored("Help Generator", "File5"), "f6.hec");

    s.AddHelpConfigMRU("F3.HEC");
    EXPECT_EQ(s.HelpConfigMRU->Count(), 6);
    EXPECT_EQ(s.HelpConfigMRU->Strings(0), "F3.HEC");
    for (int i = 1; i < s.HelpConfigMRU->Count(); ++i) EXPECT_NE(s.HelpConfigMRU->Strings(i), "f3.hec");
    TMVSettings fresh(kIDE);
    fresh.AddHelpConfigMRU("a.hec");
    fresh.AddHelpConfigMRU("A.HEC");
    ASSERT_EQ(fresh.HelpConfigMRU->Count(), 1);
    EXPECT_EQ(fresh.HelpConfigMRU->Strings(0), "A.HEC");
}

TEST(MVSettings, DamagedMruCountVisitsOnlyExistingValues) {
    TestRegistry registry;
    {
        TRegIniFile reg(kKey);
        reg.WriteInteger("Help Generator", "MruCount", 2147483647);
        reg.WriteString("Help Generator", "File1000000", "far.hec");
    }
    TMVSettings s(kIDE);
    s.LoadSettings();
    ASSERT_EQ(s.HelpConfigMRU->Count(), 1);
    EXPECT_EQ(s.HelpConfigMRU->Strings(0), "far.hec");
}

TEST(MVSettings, IDERootDirIsReadOnceFound) {
    TestRegistry registry;
    TMVSettings s(kIDE);
    EXPECT_EQ(s.IDERootDir(), "");
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software\\Oskvale"));
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(machine.KeyExists("\\Software\\Borland\\C++ Builder\\3.0"));
    ASSERT_TRUE(machine.OpenKey("\\Software\\Borland\\C++ Builder\\3.0", true));
    machine.WriteString("RootDir", "C:\\CBuilder3");
    EXPECT_EQ(s.IDERootDir(), "C:\\CBuilder3");
    machine.WriteString("RootDir", "C:\\Other");
    EXPECT_EQ(s.IDERootDir(), "C:\\CBuilder3");
}

}  // namespace

namespace {

// Two IDE processes on one registry, each with its settings object: each
// changes an option of its own and saves; the later save must not put back
// the value the other changed meanwhile.
TEST(MVSettings, ASaveKeepsWhatAnotherSettingsObjectChangedMeanwhile) {
    TestRegistry registry;
    TMVSettings(kIDE).SaveSettings();  // a registry that holds every option
    TMVSettings first(kIDE), second(kIDE);
    first.LoadSettings();
    second.LoadSettings();
    first.ShowWarnings = true;
    first.HelpConfigMRU->Add("first.hec");
    second.EditorJumpOffSet = 9;
    second.DialogPlacements->Find("Add_Field")->StateSaved = true;
    second.DialogPlacements->Find("Add_Field")->Left = 40;
    first.SaveSettings();
    second.SaveSettings();
    EXPECT_EQ(Stored("General", "ShowWarnings"), "1");
    EXPECT_EQ(Stored("Help Generator", "File0"), "first.hec");
    EXPECT_EQ(Stored("General", "EditorJumpOffSet"), "9");
    EXPECT_EQ(Stored("Windows\\Add_Field", "PositionX"), "40");
    // The first saves again after a change of its own: the second's change
    // stays, and a value it changed back is written back.
    first.ShowWarnings = false;
    first.SaveSettings();
    EXPECT_EQ(Stored("General", "ShowWarnings"), "0");
    EXPECT_EQ(Stored("General", "EditorJumpOffSet"), "9");
    EXPECT_EQ(Stored("Windows\\Add_Field", "PositionX"), "40");

    registry.Restart();
    TMVSettings next(kIDE);
    next.LoadSettings();
    EXPECT_FALSE(next.ShowWarnings);
    EXPECT_EQ(next.EditorJumpOffSet, 9);
    EXPECT_EQ(next.DialogPlacements->Find("Add_Field")->Left, 40);
    ASSERT_EQ(next.HelpConfigMRU->Count(), 1);
}

// What a save writes: nothing when nothing changed since the load; a value
// removed by hand is written again (a missing value differs from all).
TEST(MVSettings, ASaveWritesOnlyWhatDiffersFromTheRegistryItRead) {
    TestRegistry registry;
    TMVSettings(kIDE).SaveSettings();
    const std::string before = mirvane::test::ReadFileBytes(registry.HiveFile(HKEY_CURRENT_USER));
    TMVSettings s(kIDE);
    s.LoadSettings();
    s.SaveSettings();
    EXPECT_EQ(mirvane::test::ReadFileBytes(registry.HiveFile(HKEY_CURRENT_USER)), before);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey + "\\Misc", false));
        ASSERT_TRUE(reg.DeleteValue("OnTOP"));
        reg.WriteString("About", "0");  // another process turned it off
    }
    s.SaveSettings();
    EXPECT_EQ(Stored("Misc", "About"), "0");
    EXPECT_EQ(Stored("Misc", "OnTOP"), "<missing>");  // this object read it as it was
    TMVSettings fresh(kIDE);
    fresh.LoadSettings();
    EXPECT_FALSE(fresh.ShowAbout);
    fresh.SaveSettings();
    EXPECT_EQ(Stored("Misc", "OnTOP"), "1");
}

}  // namespace
