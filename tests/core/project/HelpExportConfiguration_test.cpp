#include "core/project/HelpExportConfiguration.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vcl/Registry.h"

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;
using mirvane::test::TestRegistry;

namespace {

THelpExportConfiguration Sample() {
    THelpExportConfiguration c;
    c.HelpTitle = "My Help";
    c.Configfile = "C:\\Help\\gen.ini";
    c.Outputfile = "C:\\Help\\out.rtf";
    c.ExtraTexts = "C:\\Help\\Texts";
    c.UseExtraTexts = true;
    c.Compile = false;
    c.HelpCompiler = "C:\\Tools\\Hcrtf.exe";
    c.DontCompress = false;
    c.UseProject = false;
    c.HelpProject = "C:\\Help\\my.hpj";
    c.StartHelp = false;
    return c;
}

void ExpectSame(const THelpExportConfiguration& a, const THelpExportConfiguration& b) {
    EXPECT_EQ(a.HelpTitle, b.HelpTitle);
    EXPECT_EQ(a.Configfile, b.Configfile);
    EXPECT_EQ(a.Outputfile, b.Outputfile);
    EXPECT_EQ(a.ExtraTexts, b.ExtraTexts);
    EXPECT_EQ(a.UseExtraTexts, b.UseExtraTexts);
    EXPECT_EQ(a.Compile, b.Compile);
    EXPECT_EQ(a.HelpCompiler, b.HelpCompiler);
    EXPECT_EQ(a.DontCompress, b.DontCompress);
    EXPECT_EQ(a.UseProject, b.UseProject);
    EXPECT_EQ(a.HelpProject, b.HelpProject);
    EXPECT_EQ(a.StartHelp, b.StartHelp);
}

TEST(HelpExportConfiguration, FileIsWrittenWholeInItsOwnOrder) {
    TempDir dir;
    std::string file = dir.write("x.hec", "[Help Generator]\r\nOld=1\r\n");
    THelpExportConfiguration c;
    c.HelpTitle = "T";
    c.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file),
              "; Mirvane Help Export Configuration\r\n;\r\n; This file is maintained by the\r\n"
              "; Mirvane Help Generator\r\n;\r\n; Do not edit it manually\r\n\r\n[Help Generator]\r\n"
              "HelpTitle=T\r\nConfigfile=\r\nOutputfile=\r\nExtraTexts=\r\nUseExtraTexts=0\r\n\r\n"
              "HelpCompiler=\r\nHelpProject=\r\nCompile=1\r\nDontCompress=1\r\nUseProject=1\r\nStartHelp=1\r\n");
}

TEST(HelpExportConfiguration, FileRoundTrip) {
    TempDir dir;
    std::string file = dir.file("x.hec");
    THelpExportConfiguration c = Sample();
    c.SaveToFile(file);
    THelpExportConfiguration back;
    back.LoadFromFile(file);
    ExpectSame(back, c);
}

TEST(HelpExportConfiguration, PartialAndMissingFilesKeepCurrentValues) {
    TempDir dir;
    THelpExportConfiguration c = Sample();
    c.LoadFromFile(dir.write("t.hec", "[Help Generator]\nHelpTitle=Other\nUseExtraTexts=2\n"));
    THelpExportConfiguration want = Sample();
    want.HelpTitle = "Other";
    ExpectSame(c, want);
    c.LoadFromFile(dir.file("missing.hec"));
    ExpectSame(c, want);
    c.LoadFromFile(dir.write("z.hec", "[Help Generator]\rUseExtraTexts=0\r"));
    EXPECT_FALSE(c.UseExtraTexts);
}

TEST(HelpExportConfiguration, SaveToUnwritablePlaceRaises) {
    TempDir dir;
    THelpExportConfiguration c;
    EXPECT_THROW(c.SaveToFile(dir.file("no/such/folder/x.hec")), EFCreateError);
}

TEST(HelpExportConfiguration, RegistryCopyLosesExtraTexts) {
    TestRegistry registry;
    TRegIniFile reg("Software\\Test");
    THelpExportConfiguration c = Sample();
    c.SaveToRegistry(&reg);
    EXPECT_FALSE(reg.ValueExists("ExtraTexts"));
    registry.Restart();
    TRegIniFile again("Software\\Test");
    THelpExportConfiguration back;
    back.LoadFromRegistry(&again);
    THelpExportConfiguration want = Sample();
    want.ExtraTexts = "";
    want.UseExtraTexts = false;
    ExpectSame(back, want);
}

TEST(ClassImageAssignments, RegistryRoundTripAndDamage) {
    TestRegistry registry;
    TRegIniFile reg("Software\\Test");
    TClassImageAssignmentList l;
    for (auto [cls, file] : {std::pair{"TForm1", "a.bmp"}, std::pair{"TButton", "b.bmp"}}) {
        auto item = std::make_unique<TClassImageAssignment>();
        item->Classname = cls;
        item->Filename = file;
        l.Add(std::move(item));
    }
    l.SaveToRegistry(&reg);
    EXPECT_EQ(reg.ReadString("ClassImageAssignments", "Classname1", ""), "TButton");
    EXPECT_EQ(reg.ReadString("ClassImageAssignments", "Filename0", ""), "a.bmp");

    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<std::string> classes;
    };
    const Case cases[] = {
        {{{"Count", "2"}, {"Classname0", " TA "}, {"Filename0", " a.bmp"}, {"Classname1", "   "}, {"Filename1", "b"}},
         {"TA"}},
        {{{"Count", "2000000000"}, {"Classname4", "TB"}, {"Filename4", "b"}, {"Classname9", "TC"}}, {"TB"}},
        {{{"Count", "1"}, {"Classname0", "TA"}, {"Filename0", "a"}, {"Classname1", "TB"}, {"Filename1", "b"}},
         {"TA"}},
    };
    for (const Case& c : cases) {
        reg.EraseSection("ClassImageAssignments");
        for (const auto& [name, value] : c.values) reg.WriteString("ClassImageAssignments", name, value);
        TClassImageAssignmentList back;
        back.LoadFromRegistry(&reg);
        std::vector<std::string> classes;
        for (int i = 0; i < back.Count(); ++i) {
            classes.push_back(back.Items(i)->Classname);
            EXPECT_EQ(back.Items(i)->ImageIndex, -1);
        }
        EXPECT_EQ(classes, c.classes);
    }
    // Loading appends.
    TClassImageAssignmentList twice;
    twice.LoadFromRegistry(&reg);
    twice.LoadFromRegistry(&reg);
    EXPECT_EQ(twice.Count(), 2);
}

}  // namespace
