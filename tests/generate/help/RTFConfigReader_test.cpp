#include "generate/help/RTFConfigReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/ToolRun.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

std::string Opt(const THelpGeneratorConfig& c, THelpOption o) { return c.Has(o) ? "1" : "0"; }
std::string Bool(bool b) { return b ? "1" : "0"; }
std::string Int(int32_t i) { return std::to_string(i); }

// Every key of the default file in its order: what the writer assumes when
// the key is missing ("-": the writer does not read it), what the default
// file holds, and where a configuration read puts it (none: the key only
// shapes the prolog or the bitmap list, checked below).
struct KeyRow {
    const char* Section;
    const char* Key;
    std::string ReaderDefault;
    std::string DefaultFile;
    std::function<std::string(const THelpGeneratorConfig&)> Read;
};

const std::vector<KeyRow>& Keys() {
    static const std::vector<KeyRow> rows{
    {"Options", "ShowClassAncestor", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoShowClassAncestor)); }},
    {"Options", "ShowClassHierarchy", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoShowClassHierarchy)); }},
    {"Options", "FlatClassHierarchy", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoFlatClassHierarchy)); }},
    {"Options", "ShowClassUnit", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoShowClassUnit)); }},
    {"Options", "ShowMemberVisibility", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoShowMemberVisibility)); }},
    {"Options", "HidePropertyDetails", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoHidePropertyDetails)); }},
    {"Options", "HideRedeclaredProperties", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoHideRedeclaredProperties)); }},
    {"Options", "OverviewPopup", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoOverviewPopup)); }},
    {"Options", "UseBitmaps", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoUseBitmaps)); }},
    {"Options", "AutoLinkCode", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoAutoLinkCode)); }},
    {"Options", "AutoLinkText", "-", "0", nullptr},
    {"Options", "IncludeClassBitmaps", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoIncludeClassBitmaps)); }},
    {"Members", "ShowFields", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ShowFields)); }},
    {"Members", "PublicFields", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportFields[0])); }},
    {"Members", "PrivateFields", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportFields[1])); }},
    {"Members", "ProtectedFields", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportFields[2])); }},
    {"Members", "PublishedFields", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportFields[3])); }},
    {"Members", "AutomatedFields", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportFields[4])); }},
    {"Members", "ShowMethods", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ShowMethods)); }},
    {"Members", "PublicMethods", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportMethods[0])); }},
    {"Members", "PrivateMethods", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportMethods[1])); }},
    {"Members", "ProtectedMethods", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportMethods[2])); }},
    {"Members", "PublishedMethods", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportMethods[3])); }},
    {"Members", "AutomatedMethods", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportMethods[4])); }},
    {"Members", "ShowProperties", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ShowProperties)); }},
    {"Members", "PublicProperties", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportProperties[0])); }},
    {"Members", "PrivateProperties", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportProperties[1])); }},
    {"Members", "ProtectedProperties", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportProperties[2])); }},
    {"Members", "PublishedProperties", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportProperties[3])); }},
    {"Members", "AutomatedProperties", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Bool(c.ExportProperties[4])); }},
    {"Multi Window Help", "Use", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoMultiWindow)); }},
    {"Multi Window Help", "MainWindowName", "", "main", [](const THelpGeneratorConfig& c) { return std::string(c.WindowNames[hwMain]); }},
    {"Multi Window Help", "HierarchyWindowName", "", "hierarch", [](const THelpGeneratorConfig& c) { return std::string(c.WindowNames[hwHierarchy]); }},
    {"Multi Window Help", "MemberListWindowName", "", "member", [](const THelpGeneratorConfig& c) { return std::string(c.WindowNames[hwMemberList]); }},
    {"Multi Window Help", "AllMembersList", "0", "0", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoAllMembersList)); }},
    {"Multi Window Help", "OverviewWindowName", "", "overview", [](const THelpGeneratorConfig& c) { return std::string(c.WindowNames[hwOverview]); }},
    {"Multi Window Help", "UnitListWindowName", "", "main", [](const THelpGeneratorConfig& c) { return std::string(c.WindowNames[hwUnitList]); }},
    {"Multi Window Help", "ExampleWindowName", "", "example", [](const THelpGeneratorConfig& c) { return std::string(c.WindowNames[hwExample]); }},
    {"Language", "Declaration", "", "Declaration", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Declaration")); }},
    {"Language", "Applies To", "", "Applies To", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Applies To")); }},
    {"Language", "Visibility", "", "Visibility", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Visibility")); }},
    {"Language", "Unit", "", "Unit", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Unit")); }},
    {"Language", "Read only property", "", "Read only property", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Read only property")); }},
    {"Language", "Write only property", "", "Write only property", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Write only property")); }},
    {"Language", "Description", "", "Description", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Description")); }},
    {"Language", "Hierarchy", "", "Hierarchy", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Hierarchy")); }},
    {"Language", "Ancestor", "", "Ancestor", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Ancestor")); }},
    {"Language", "Classes", "", "Classes", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Classes")); }},
    {"Language", "Routines", "", "Routines", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Routines")); }},
    {"Language", "Routine", "", "Routine", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Routine")); }},
    {"Language", "Fields", "", "Fields", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Fields")); }},
    {"Language", "Methods", "", "Methods", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Methods")); }},
    {"Language", "Properties", "", "Properties", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Properties")); }},
    {"Language", "Example", "", "Example", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Example")); }},
    {"Language", "See Also", "", "See Also", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("See Also")); }},
    {"Language", "Overview", "", "Overview", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Overview")); }},
    {"Language", "Overviews", "", "Overviews", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Overviews")); }},
    {"Language", "Class Hierarchy Overview", "", "Class Hierarchy Overview", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Class Hierarchy Overview")); }},
    {"Language", "Unit Overview", "", "Unit Overview", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Unit Overview")); }},
    {"Language", "List Overview", "", "List Overview", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("List Overview")); }},
    {"Language", "Class Hierarchy", "", "Class Hierarchy", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Class Hierarchy")); }},
    {"Language", "Class", "", "Class", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Class")); }},
    {"Language", "Interface", "", "Interface", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Interface")); }},
    {"Language", "Dispatch Interface", "", "Dispatch Interface", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Dispatch Interface")); }},
    {"Language", "Field", "", "Field", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Field")); }},
    {"Language", "Method", "", "Method", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Method")); }},
    {"Language", "Property", "", "Property", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Property")); }},
    {"Language", "All Classes", "", "All Classes", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("All Classes")); }},
    {"Language", "Hierarchical Overview", "", "Hierarchical Overview", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Hierarchical Overview")); }},
    {"Language", "Unit Overview", "", "Unit Overview", [](const THelpGeneratorConfig& c) { return std::string(c.Language->Values("Unit Overview")); }},
    {"Bitmaps", "Transparent", "0", "1", nullptr},
    {"Bitmaps", "Count", "-1", "10", nullptr},
    {"Bitmaps", "Bitmap0", "", "Class.bmp", nullptr},
    {"Bitmaps", "Bitmap1", "", "Fieldpublic.bmp", nullptr},
    {"Bitmaps", "Bitmap2", "", "Fieldprivate.bmp", nullptr},
    {"Bitmaps", "Bitmap3", "", "Fieldprotected.bmp", nullptr},
    {"Bitmaps", "Bitmap4", "", "Methodpublic.bmp", nullptr},
    {"Bitmaps", "Bitmap5", "", "Methodprivate.bmp", nullptr},
    {"Bitmaps", "Bitmap6", "", "Methodprotected.bmp", nullptr},
    {"Bitmaps", "Bitmap7", "", "Propertypublic.bmp", nullptr},
    {"Bitmaps", "Bitmap8", "", "Propertyprivate.bmp", nullptr},
    {"Bitmaps", "Bitmap9", "", "Propertyprotected.bmp", nullptr},
    {"RTF", "Header", "", "{\\rtf1\\ansi \\deff0\\deflang1031 ", nullptr},
    {"RTFFonts", "Font0", "", "fswiss Arial", nullptr},
    {"RTFFonts", "Font1", "", "froman Symbol", nullptr},
    {"RTFFonts", "Font2", "", "fswiss Arial", nullptr},
    {"RTFFonts", "Font3", "", "froman Courier New", nullptr},
    {"RTFFonts", "Font4", "", "froman Times New Roman", nullptr},
    {"RTFFonts", "Count", "-1", "5", nullptr},
    {"RTFColors", "Color0", "", "\\red0\\green0\\blue0;", nullptr},
    {"RTFColors", "Color1", "", "\\red0\\green0\\blue255;", nullptr},
    {"RTFColors", "Color2", "", "\\red0\\green255\\blue0;", nullptr},
    {"RTFColors", "Color3", "", "\\red255\\green0\\blue0;", nullptr},
    {"RTFColors", "Color4", "", "\\red255\\green255\\blue255;", nullptr},
    {"RTFColors", "Count", "-1", "5", nullptr},
    {"RTFTextStyles", "PAGE_TITLE", "", "\\pard\\plain\\sa60\\keepn\\b\\f2\\fs26\\cf2 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(0)); }},
    {"RTFTextStyles", "HEADER", "", "\\pard\\plain\\sb240\\sa60\\b\\f2\\fs23 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(1)); }},
    {"RTFTextStyles", "SUBHEADER", "", "\\pard\\plain \\b\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(2)); }},
    {"RTFTextStyles", "JUMP_TITLE", "", "\\pard\\plain \\b\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(3)); }},
    {"RTFTextStyles", "FILETEXT", "", "\\pard\\plain \\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(4)); }},
    {"RTFTextStyles", "APPLIESTOTEXT", "", "\\pard\\plain \\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(5)); }},
    {"RTFTextStyles", "ANCESTORTEXT", "", "\\pard\\plain \\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(6)); }},
    {"RTFTextStyles", "HIERARCHYTEXT", "", "\\pard\\plain \\f4\\fs18 \\keepn ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(7)); }},
    {"RTFTextStyles", "VISIBILITYTEXT", "", "\\pard\\plain \\b\\fs20 \\cf4 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(18)); }},
    {"RTFTextStyles", "CODETEXT", "", "\\pard\\plain\\f3\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(8)); }},
    {"RTFTextStyles", "CODEBOLDTEXT", "", "\\pard\\plain\\b\\f3\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(9)); }},
    {"RTFTextStyles", "TEXT", "", "\\pard\\plain \\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(10)); }},
    {"RTFTextStyles", "BOLDTEXT", "", "\\pard\\plain \\b\\fs20 \\cf1 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(11)); }},
    {"RTFTextStyles", "JUMPS", "", "\\pard\\plain\\tx0\\tx1600\\tx3200\\tx5800\\tx7400 \\fs17 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(12)); }},
    {"RTFTextStyles", "JUMPLIST_TEXT", "", "\\pard\\plain \\fs18 ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(13)); }},
    {"RTFTextStyles", "TABLE", "", "\\par \\pard\\plain\\tx200\\tx3200\\tx6200 \\fs19 \\keep ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(15)); }},
    {"RTFTextStyles", "TableCols", "1", "3", [](const THelpGeneratorConfig& c) { return std::string(Int(c.Styles->TableCols)); }},
    {"RTFTextStyles", "JUMPLIST_TABLE", "", "\\par \\pard\\plain\\tx200\\tx2700 \\fs18 \\keep ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(14)); }},
    {"RTFTextStyles", "JumpTableColCount", "1", "2", [](const THelpGeneratorConfig& c) { return std::string(Int(c.Styles->JumpTableColCount)); }},
    {"RTFTextStyles", "MEMBER_TABLE", "", "\\par \\pard\\plain\\tx200\\tx3200\\tx6200 \\fs19 \\keep ", [](const THelpGeneratorConfig& c) { return std::string(c.Styles->GetStyle(17)); }},
    {"RTFTextStyles", "MemberTableCols", "1", "3", [](const THelpGeneratorConfig& c) { return std::string(Int(c.Styles->MemberTableCols)); }},
    {"Description Substitution", "TEXT", "", "\\b0\\i0\\c0\\f0\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("TEXT")); }},
    {"Description Substitution", "CODE", "", "\\f3\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("CODE")); }},
    {"Description Substitution", "BOLD", "", "\\b ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("BOLD")); }},
    {"Description Substitution", "BOLD0", "", "\\b0 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("BOLD0")); }},
    {"Description Substitution", "ITALIC", "", "\\i ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("ITALIC")); }},
    {"Description Substitution", "ITALIC0", "", "\\i0 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("ITALIC0")); }},
    {"Description Substitution", "BLACK", "", "\\cf1 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("BLACK")); }},
    {"Description Substitution", "BLUE", "", "\\cf2 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("BLUE")); }},
    {"Description Substitution", "GREEN", "", "\\cf3 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("GREEN")); }},
    {"Description Substitution", "RED", "", "\\cf4 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("RED")); }},
    {"Description Substitution", "WHITE", "", "\\cf5 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("WHITE")); }},
    {"Description Substitution", "IMPORTANT", "", "\\pard\\plain\\cf4\\b\\fs20 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("IMPORTANT")); }},
    {"Description Substitution", "ARGBEGIN", "", "\\pard\\plain\\par\\brdrb \\cellx2000\\cellx4000\\cellx8000 \\fs19\\b\\intbl Argument\\cell Type\\cell Description\\cell\\row\\b0\\pard ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("ARGBEGIN")); }},
    {"Description Substitution", "ARG", "", "\\intbl\\f3\\fs20 %s\\cell\\f3\\fs20 %s\\cell\\b0\\c0\\f0\\fs20 %s\\cell\\row\\pard ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("ARG")); }},
    {"Description Substitution", "RETURNS", "", "\\pard\\plain \\b\\fs20 Return Value\\par\\pard\\plain \\fs19 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("RETURNS")); }},
    {"Description Substitution", "FLINK", "", "{\\uldb %s}{\\v %s} ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("FLINK")); }},
    {"Description Substitution", "FPOPUP", "", "{\\ul %s}{\\v %s} ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("FPOPUP")); }},
    {"Description Substitution", "BMP", "", "\\{bmc %s\\} ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("BMP")); }},
    {"Description Substitution", "NOTE", "", "\\b\\i0\\c0\\f0\\fs20 Note: \\b0 ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("NOTE")); }},
    {"Description Substitution", "BOX", "", "\\box ", [](const THelpGeneratorConfig& c) { return std::string(c.Rules->GetRule("BOX")); }},
    {"Content File", "TARGETFILE", "", "auto.hlp", [](const THelpGeneratorConfig& c) { return std::string(c.TargetFile); }},
    {"Content File", "UNIT LINKS", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoUnitLinks)); }},
    {"Content File", "CLASS LINKS", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoClassLinks)); }},
    {"Content File", "ROUTINE LINKS", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoRoutineLinks)); }},
    {"Content File", "OVERVIEW LINKS", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoOverviewLinks)); }},
    {"Content File", "CREATE CONTENTFILE", "0", "1", [](const THelpGeneratorConfig& c) { return std::string(Opt(c, hoCreateContentFile)); }},
    };
    return rows;
}

const std::string kMissing = "\x01missing";

std::string DefaultFile() { return FixturePath("help/default.cfg"); }

std::string ErrorText(const std::string& section) {
    return "Invalid help - export configuration file. Error in section \"" + section + "\"";
}

// The section an RTF-section read of the text stops at, or "" when it
// passes.
std::string FailingSection(const std::string& text) {
    TempDir dir;
    THelpGeneratorConfig config;
    try {
        ReadHelpGeneratorConfig(dir.write("c.cfg", text), config);
    } catch (const EExportCFGError& e) {
        const std::string message = e.what();
        const size_t open = message.find('"');
        EXPECT_EQ(message, ErrorText(message.substr(open + 1, message.size() - open - 2)));
        return message.substr(open + 1, message.size() - open - 2);
    }
    return "";
}

const std::string kRequired =
    "[RTF]\r\nHeader='{\\rtf1 '\r\n[RTFFonts]\r\nFont0=fswiss Arial\r\nCount=1\r\n"
    "[RTFColors]\r\nColor0=\\red0\\green0\\blue0;\r\nCount=1\r\n[Bitmaps]\r\nCount=1\r\nBitmap0=a.bmp\r\n";

// ---------------------------------------------------------------------------

TEST(DefaultHelpGeneratorFile, IsThePinnedFileInCRLF) {
    TempDir dir;
    const std::string file = dir.file("default.cfg");
    WriteDefaultHelpGeneratorFile(file);
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes, ReadFileBytes(DefaultFile()));
    EXPECT_EQ(DefaultHelpGeneratorLines().size(), 431u);
    size_t lines = 0;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        EXPECT_EQ(bytes[at - 1], '\r') << "line " << lines + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 431u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 431);
    // Written again over itself: replaced, not appended to.
    WriteDefaultHelpGeneratorFile(file);
    EXPECT_EQ(ReadFileBytes(file), bytes);
}

TEST(DefaultHelpGeneratorFile, HoldsExactlyTheKeysOfTheTableInTheirOrder) {
    TRTFConfigReader reader(DefaultFile());
    TStringList sections, keys;
    reader.ReadSections(&sections);
    std::vector<std::pair<std::string, std::string>> inFile, inTable;
    for (int s = 0; s < sections.Count(); ++s) {
        reader.ReadSection(sections[s], &keys);
        for (int k = 0; k < keys.Count(); ++k) inFile.emplace_back(sections[s], keys[k]);
    }
    for (const KeyRow& row : Keys()) inTable.emplace_back(row.Section, row.Key);
    EXPECT_EQ(inFile, inTable);
}

TEST(DefaultHelpGeneratorFile, EveryKeyReadsAsTheTableSays) {
    TRTFConfigReader reader(DefaultFile());
    THelpGeneratorConfig config;
    ReadHelpGeneratorConfig(DefaultFile(), config);
    for (const KeyRow& row : Keys()) {
        EXPECT_EQ(reader.ReadString(row.Section, row.Key, kMissing), row.DefaultFile) << row.Section << " " << row.Key;
        if (row.Read) {
            EXPECT_EQ(row.Read(config), row.DefaultFile) << row.Section << " " << row.Key;
        }
    }
    EXPECT_TRUE(config.Has(hoLinksLine));
}

TEST(DefaultHelpGeneratorFile, AnEmptyFileGivesTheReaderDefaults) {
    TempDir dir;
    const std::string empty = dir.write("empty.cfg", "");
    TRTFConfigReader reader(empty);
    THelpGeneratorConfig config;
    ReadHelpOptions(&reader, config);
    config.Styles->ReadStyles(&reader);
    config.Rules->ReadRules(&reader);
    for (const KeyRow& row : Keys()) {
        EXPECT_EQ(reader.ReadString(row.Section, row.Key, kMissing), kMissing) << row.Key;
        if (row.Read && row.ReaderDefault != "-") {
            EXPECT_EQ(row.Read(config), row.ReaderDefault) << row.Section << " " << row.Key;
        }
    }
    EXPECT_EQ(config.Options, 1u << hoLinksLine);
    EXPECT_EQ(config.Language->Count(), 0);
    EXPECT_EQ(config.Rules->Count(), 0);
    EXPECT_EQ(FailingSection(""), "RTF");
}

TEST(DefaultHelpGeneratorFile, GivesThisPrologAndTheseBitmaps) {
    THelpGeneratorConfig config;
    ReadHelpGeneratorConfig(DefaultFile(), config);
    EXPECT_EQ(config.Prolog,
              "{\\rtf1\\ansi \\deff0\\deflang1031 {\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Symbol;}"
              "{\\f2\\fswiss Arial;}{\\f3\\froman Courier New;}{\\f4\\froman Times New Roman;}"
              "{\\f5\\fswiss Arial;}}\r\n"
              "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue0;"
              "\\red255\\green0\\blue0;\\red255\\green255\\blue255; }"
              "{\\stylesheet{\\s245 \\fs20\\sbasedon0\\snext245 footnote text;}"
              "{\\s253\\sb240\\sa60\\b\\f2\\sbasedon0\\snext0 heading 2;}"
              "{\\s254\\sb240\\sa60\\keepn \\b\\f2\\fs28\\sbasedon0\\snext0 heading 1;}\r\n"
              "{\\fs20\\snext0 Normal;}{\\s2 \\f3\\fs20\\sbasedon0\\snext2 Listing;}"
              "{\\s3\\tx200\\tx400\\tx600\\tx800\\tx1000 \\fs20\\sbasedon0\\snext3 Tab4;}}\r\n"
              "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1134\\gutter0\\deftab200\r\n"
              "\\widowctrl\\ftnbj\\hyphhotz425\\makebackup\\sectd\\linex0\\headery709\\footery709\\colsx200"
              "\\endnhere\r\n");
    ASSERT_EQ(config.Bitmaps->Count(), 10);
    EXPECT_EQ(config.Bitmaps->Strings(0), "\\{bmct Class.bmp\\}");
    EXPECT_EQ(config.Bitmaps->Strings(9), "\\{bmct Propertyprotected.bmp\\}");
    ASSERT_EQ(config.Styles->Count(), 19);
    EXPECT_EQ(config.Styles->GetStyle(16), "{\\footnote \\pard\\plain \\s245 \\fs20 ");
    EXPECT_EQ(config.Styles->GetStyle(19), "");
    EXPECT_EQ(config.Styles->GetStyle(-1), "");
}

TEST(DefaultHelpGeneratorFile, AutoLinkTextHasNoEffect) {
    TempDir dir;
    std::string text = ReadFileBytes(DefaultFile());
    const size_t at = text.find("AutoLinkText=0");
    ASSERT_NE(at, std::string::npos);
    text[at + 13] = '1';
    THelpGeneratorConfig a, b;
    ReadHelpGeneratorConfig(DefaultFile(), a);
    ReadHelpGeneratorConfig(dir.write("c.cfg", text), b);
    EXPECT_EQ(a.Options, b.Options);
}

// ---------------------------------------------------------------------------

TEST(HelpGeneratorConfig, RequiredKeysAndCountsRaiseNamingTheSection) {
    struct Case {
        std::string Text, Section;
    };
    const std::string header = "[RTF]\r\nHeader='{\\rtf1 '\r\n";
    const std::string fonts = "[RTFFonts]\r\nFont0=a\r\nFont1=b\r\nCount=2\r\n";
    const std::string colors = "[RTFColors]\r\nColor0=x;\r\nCount=1\r\n";
    const std::vector<Case> cases{
        {kRequired, ""},
        {"", "RTF"},
        {"[RTF]\r\nHeader=\r\n" + fonts + colors, "RTF"},
        {"[RTF]\r\nHeader=''\r\n" + fonts + colors, "RTF"},
        {header, "RTFFonts"},
        {header + "[RTFFonts]\r\nCount=0\r\n", "RTFFonts"},
        {header + "[RTFFonts]\r\nCount=x\r\n", "RTFFonts"},
        // A count above the keys of its section.
        {header + "[RTFFonts]\r\nFont0=a\r\nCount=3\r\n" + colors, "RTFFonts"},
        {header + "[RTFFonts]\r\nCount=2147483647\r\n" + colors, "RTFFonts"},
        {header + fonts, "RTFColors"},
        {header + fonts + "[RTFColors]\r\nCount=-5\r\n", "RTFColors"},
        {header + fonts + "[RTFColors]\r\nColor0=x;\r\nCount=9\r\n", "RTFColors"},
        {header + fonts + colors, "Bitmaps"},
        {header + fonts + colors + "[Bitmaps]\r\nCount=0\r\n", "Bitmaps"},
        {header + fonts + colors + "[Bitmaps]\r\nTransparent=1\r\nCount=3\r\nBitmap0=a\r\n", ""},
        {header + fonts + colors + "[Bitmaps]\r\nTransparent=1\r\nCount=4\r\nBitmap0=a\r\n", "Bitmaps"},
    };
    for (const Case& c : cases) EXPECT_EQ(FailingSection(c.Text), c.Section) << c.Text;
}

TEST(HelpGeneratorConfig, AMissingFontKeyGivesAnEmptyNameAndOneFontIsAppended) {
    TempDir dir;
    THelpGeneratorConfig config;
    ReadHelpGeneratorConfig(
        dir.write("c.cfg", "[RTF]\nHeader=H\n[RTFFonts]\nFont0=fa\nFont2=fc\nCount=3\n[RTFColors]\nCount=1\n"
                           "Color0=c;\n[Bitmaps]\nCount=2\nBitmap1=b.bmp\n"),
        config);
    EXPECT_EQ(config.Prolog.substr(0, config.Prolog.find("{\\stylesheet")),
              "H{\\fonttbl{\\f0\\fa;}{\\f1\\;}{\\f2\\fc;}{\\f3\\fswiss Arial;}}\r\n{\\colortbl;c; }");
    ASSERT_EQ(config.Bitmaps->Count(), 2);
    EXPECT_EQ(config.Bitmaps->Strings(0), "\\{bmc \\}");
    EXPECT_EQ(config.Bitmaps->Strings(1), "\\{bmc b.bmp\\}");
}

TEST(HelpGeneratorConfig, NoFileNameReadsNothing) {
    THelpGeneratorConfig config;
    config.Options = 7;
    config.Styles->Add("x");
    ReadHelpGeneratorConfig("", config);
    EXPECT_EQ(config.Options, 0u);
    EXPECT_EQ(config.Styles->Count(), 0);
    EXPECT_EQ(config.Bitmaps->Count(), 0);
    EXPECT_EQ(config.Prolog, "");
    EXPECT_EQ(config.Styles->GetStyle(0), "");
}

TEST(HelpGeneratorConfig, AMissingFileFailsAtTheHeader) {
    THelpGeneratorConfig config;
    try {
        ReadHelpGeneratorConfig("/nonexistent/help.cfg", config);
        FAIL() << "no error";
    } catch (const EExportCFGError& e) {
        EXPECT_EQ(std::string(e.what()), ErrorText("RTF"));
    }
}

TEST(RTFConfigReader, QuotesKeepBlanksAndLineEndsAreNoPartOfAValue) {
    struct Case {
        std::string Line, Value;
    };
    const std::vector<Case> cases{
        {"K='\\pard\\plain \\fs20 '", "\\pard\\plain \\fs20 "},
        {"K=\\pard\\plain \\fs20 ", "\\pard\\plain \\fs20"},
        {"K = ' a b ' ", " a b "},
        {"K='", "'"},
        {"K=''", ""},
        {"K=x'", "x'"},
        {"K=", ""},
    };
    TempDir dir;
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            TRTFConfigReader reader(dir.write("c.cfg", "[S]" + eol + c.Line + eol + "Next=1" + eol));
            EXPECT_EQ(reader.ReadString("s", "k", kMissing), c.Value) << c.Line << " " << eol.size();
            EXPECT_EQ(reader.ReadInteger("S", "Next", 0), 1);
        }
    }
    TRTFConfigReader reader(dir.write("c.cfg", "[S]\r\nA=1\r\nb='x '\r\n"));
    TStringList values;
    reader.ReadSectionValues("S", &values);
    EXPECT_EQ(values.Text(), "A=1\r\nb=x \r\n");
    EXPECT_EQ(reader.ReadInteger("S", "C", -1), -1);
    EXPECT_EQ(reader.KeyCount("S"), 2);
    EXPECT_EQ(reader.KeyCount("T"), 0);
}

// The class library's INI object underneath: a missing key reads as the
// default, an empty one as empty; the CR of a CR LF line is not part of
// the value.
TEST(IniFileChecks, MissingKeyIsNotEmptyAndTheCROfCRLFIsStripped) {
    TempDir dir;
    TIniFile ini(dir.write("c.ini", "[S]\r\nEmpty=\r\nValue=x\r\nQuoted=' y '\r\nLast=z"));
    EXPECT_EQ(ini.ReadString("S", "Empty", "default"), "");
    EXPECT_EQ(ini.ReadString("S", "Missing", "default"), "default");
    EXPECT_TRUE(ini.ValueExists("S", "Empty"));
    EXPECT_FALSE(ini.ValueExists("S", "Missing"));
    EXPECT_EQ(ini.ReadString("S", "Value", ""), "x");
    EXPECT_EQ(ini.ReadString("S", "Quoted", ""), " y ");
    EXPECT_EQ(ini.ReadString("S", "Last", ""), "z");
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 5), 5);
    TStringList values;
    ini.ReadSectionValues("S", &values);
    EXPECT_EQ(values.Strings(1), "Value=x");
}

TEST(DescriptionStyleList, RulesByNameInAnyCaseButNotTrimmed) {
    TempDir dir;
    TRTFConfigReader reader(dir.write("c.cfg", "[Description Substitution]\r\nBOLD='\\b '\r\nFLINK='{\\uldb %s}'\r\n"));
    TDescriptionStyleList rules;
    rules.Add("stale=1");
    rules.ReadRules(&reader);
    EXPECT_EQ(rules.Count(), 2);
    EXPECT_EQ(rules.GetRule("bold"), "\\b ");
    EXPECT_EQ(rules.GetRule(" BOLD "), "");
    EXPECT_EQ(rules.GetRule("stale"), "");
    EXPECT_EQ(rules.GetRule("FLink"), "{\\uldb %s}");
}

TEST(MvhelpTool, WritesTheDefaultFile) {
    TempDir dir;
    const mirvane::test::ToolRun r = mirvane::test::RunTool("mvhelp", {"--default-config", "out/h/default.cfg"}, dir.str());
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(ReadFileBytes(dir.file("out/h/default.cfg")), ReadFileBytes(DefaultFile()));
    EXPECT_EQ(mirvane::test::RunTool("mvhelp", {"--default-config"}, dir.str()).Exit, 2);
    EXPECT_EQ(mirvane::test::RunTool("mvhelp", {"--sample"}, dir.str()).Exit, 2);
    // A folder in the way: reported, not written.
    const mirvane::test::ToolRun bad = mirvane::test::RunTool("mvhelp", {"--default-config", "out/h"}, dir.str());
    EXPECT_EQ(bad.Exit, 1);
    EXPECT_NE(bad.Err.find("out/h"), std::string::npos) << bad.Err;
}

}  // namespace
