// The pages of the help export written into a memory stream: the empty
// export against its golden bytes, the contents file, and the page rules
// that are easy to get wrong (overloads, the links line, one member list,
// unexported ancestors, unit filters, deep and cyclic hierarchies).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/Hierarchy.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/Representation.h"
#include "generate/help/HelpDescriptionParser.h"
#include "generate/help/classtortf.h"
#include "support/TempDir.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::FixturePath;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

void AddParam(TParameterList& List, const std::string& Type, const std::string& Name) {
    auto p = std::make_unique<TParameter>(1);
    p->ParamType = Type;
    p->Name = Name;
    List.Add(std::move(p));
}

size_t Occurrences(const std::string& Text, const std::string& Piece) {
    size_t n = 0;
    for (size_t at = Text.find(Piece); at != std::string::npos; at = Text.find(Piece, at + Piece.size())) ++n;
    return n;
}

class RTFPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        cfg = dir.file("help.cfg");
        WriteDefaultHelpGeneratorFile(cfg);
        std::filesystem::create_directories(dir.file("out"));
        exported.SetShared(true);
        routines.SetSorted(true);
        units.SetSorted(true);
    }
    void TearDown() override { RepresentationManager()->FreeSlot(slot); }

    void Set(const std::string& Section, const std::string& Key, const std::string& Value) {
        TIniFile(cfg).WriteString(Section, Key, Value);
    }

    TClassDescription* AddClass(const std::string& Name, const std::string& Ancestor, const std::string& File,
                                uint8_t Language = 1) {
        TClassDescription* c = model.AddClass(Name, Language);
        if (!Ancestor.empty()) c->Ancestors->Add(vsPublic, Ancestor);
        c->SetFileName(File);
        return c;
    }

    void Check(TCodeObject* Object, int32_t State) {
        Object->Representations()->GetRepresentation(slot)->State = State;
    }

    // Exports the classes (all of the model unless named) into the stream.
    std::string Export(const std::string& Title = "T", std::vector<std::string> Names = {}) {
        if (Names.empty())
            for (int i = 0; i < model.Count(); ++i) Names.push_back(model.Items(i)->Name);
        std::vector<TObject*> items;
        for (const std::string& n : Names) {
            TClassDescription* c = model.FindClass(n);
            exported.AddShared(c);
            units.Add(c->FileName());
        }
        for (int i = 0; i < model.Count(); ++i) items.push_back(model.Items(i));
        hierarchy.BuildHierarchy<TClassHierarchyNode>(items);
        saver.Configure(cfg, &out, nullptr, &descriptions, &exported, dir.file("out/x.rtf"), slot);
        saver.OnLog = [this](const std::string& f, int32_t l, int k, const std::string& t) {
            log.push_back(LogLineText(k, f, l, t));
        };
        saver.Export(&exported, &hierarchy, &routines, Title, &units);
        return out.DataString();
    }

    // The topic that starts with the "#" footnote of Id (in any case, as
    // the help compiler matches ids), up to its end.
    static std::string Topic(const std::string& Rtf, const std::string& Id) {
        const size_t at = UpperCase(Rtf).find(UpperCase("{\\fs16\\up6 #} " + Id + "}}"));
        if (at == std::string::npos) return {};
        const size_t end = Rtf.find("\r\n\\page ", at);
        return Rtf.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    TempDir dir;
    std::string cfg;
    TStringStream out;
    TRTFSaver saver;
    TClasslist model;
    TClasslist exported;
    TBaseHierarchy hierarchy;
    TDescriptionList descriptions;
    TStringList routines, units;
    std::vector<std::string> log;
    int32_t slot = RepresentationManager()->AllocateSlot();
};

TEST_F(RTFPagesTest, EmptyExportMatchesTheGoldenAndItsContentsFile) {
    const std::string rtf = Export("T");
    EXPECT_EQ(rtf, ReadFileBytes(FixturePath("help/export/empty.rtf")));
    EXPECT_EQ(ReadFileBytes(dir.file("out/auto.cnt")),
              ":Base auto.hlp>main\r\n:Title T\r\n1 Overviews\r\n2 All Classes=List_Overview\r\n"
              "2 Hierarchical Overview=Hierarchy_Overview\r\n2 Unit Overview=Unit_Overview\r\n");
    const std::vector<std::string> hints{"Hint: : No description found for symbol \"@LIST_OVERVIEW\".",
                                         "Hint: : No description found for symbol \"@HIERARCHY_OVERVIEW\".",
                                         "Hint: : No description found for symbol \"@UNIT_OVERVIEW\"."};
    EXPECT_EQ(log, hints);
}

TEST_F(RTFPagesTest, HelpTitleIsEscapedInTitlesButNotInTheContentsFile) {
    const std::string rtf = Export("C:\\H {x}");
    EXPECT_NE(rtf.find("\r\nC:\\\\H \\{x\\} - List Overview\\pard"), std::string::npos);
    EXPECT_NE(rtf.find("{\\fs16\\up6 $} C:\\\\H \\{x\\} - List Overview}}"), std::string::npos);
    EXPECT_NE(ReadFileBytes(dir.file("out/auto.cnt")).find(":Title C:\\H {x}\r\n"), std::string::npos);
}

TEST_F(RTFPagesTest, TranslatedWordsAreTextNotRTF) {
    Set("Language", "Declaration", "'De{cl}'");
    Set("Language", "Class", "Kla\\sse");
    Set("Language", "Overviews", "{Over}");
    TClassDescription* c = AddClass("TFoo", "", "foo.h");
    c->Methods->AddMethod("Run", nullptr, mkProcedure, vsPublic, "void");
    const std::string rtf = Export();
    EXPECT_NE(Topic(rtf, "method__TFoo_Run").find("De\\{cl\\}"), std::string::npos);
    EXPECT_NE(Topic(rtf, "class__TFoo").find("TFoo Kla\\\\sse\\pard"), std::string::npos);
    EXPECT_NE(rtf.find("{\\uldb \\{Over\\}}{\\v _Overviews>overview}"), std::string::npos);
    EXPECT_EQ(rtf.find("{Over}"), std::string::npos);
}

struct ContentsCase {
    std::string Target, MainWindow, Use;
    std::string BaseLine;
    bool Warns;
    std::string FileName;
};

class ContentsFileTest : public RTFPagesTest, public ::testing::WithParamInterface<ContentsCase> {};

TEST_P(ContentsFileTest, BaseLineAndName) {
    const ContentsCase& c = GetParam();
    Set("Content File", "TARGETFILE", c.Target);
    Set("Multi Window Help", "MainWindowName", c.MainWindow);
    Set("Multi Window Help", "Use", c.Use);
    Export("T");
    const std::string cnt = ReadFileBytes(dir.file("out/" + c.FileName));
    EXPECT_EQ(cnt.substr(0, cnt.find("\r\n")), c.BaseLine);
    const bool warned = std::find_if(log.begin(), log.end(), [](const std::string& l) {
                            return l.rfind("Warning: : The configuration names no TARGETFILE", 0) == 0;
                        }) != log.end();
    EXPECT_EQ(warned, c.Warns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentsFileTest,
    ::testing::Values(ContentsCase{"auto.hlp", "main", "1", ":Base auto.hlp>main", false, "auto.cnt"},
                      ContentsCase{"auto.hlp", "''", "1", ":Base auto.hlp", false, "auto.cnt"},
                      ContentsCase{"auto.hlp", "main", "0", ":Base auto.hlp", false, "auto.cnt"},
                      ContentsCase{"''", "main", "0", ":Base x.hlp", true, "x.cnt"},
                      ContentsCase{"C:\\help\\Kit.HLP", "main", "0", ":Base Kit.HLP", false, "Kit.cnt"},
                      ContentsCase{"sub/Kit.hlp", "main", "0", ":Base Kit.hlp", false, "Kit.cnt"}));

TEST_F(RTFPagesTest, ContentsEntriesFollowThePagesAndUseBareUnitNames) {
    AddClass("TB", "", "C:\\src\\Beta.H");
    AddClass("TA", "", "/src/alpha.cpp");
    TProcDescription* r = model.Routines->AddRoutine("Go", nullptr, mkFunction, vsPublic, "int");
    r->SetFileName("/src/alpha.cpp");
    exported.Routines->AddShared(r);
    routines.Add("Go");
    Export("T");
    const std::string cnt = ReadFileBytes(dir.file("out/auto.cnt"));
    EXPECT_NE(cnt.find("1 Units\r\n2 alpha.cpp=unit_alpha.cpp\r\n2 Beta.H=unit_Beta.H\r\n"
                       "1 Classes\r\n2 TA=class__TA\r\n2 TB=class__TB\r\n"
                       "1 Routines\r\n2 Go=gproc__Go\r\n"),
              std::string::npos)
        << cnt;
}

TEST_F(RTFPagesTest, UnitPageListsOnlyItsOwnClassesWhateverTheCaseAndSeparator) {
    AddClass("TOne", "", "C:\\src\\Shapes.h");
    AddClass("TTwo", "", "c:/SRC/shapes.H");
    AddClass("TThree", "", "C:\\src\\Other.h");
    units.Add("C:\\src\\Shapes.h");
    const std::string rtf = Export("T", {"TOne", "TThree", "TTwo"});
    // One page per bare file name: the two spellings name one unit.
    EXPECT_EQ(Occurrences(rtf, "{\\fs16\\up6 #} unit_"), 2u);
    // Whichever spelling came first names it; ids match in any case.
    const std::string page = Topic(rtf, "unit_Shapes.h");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("class__TOne"), std::string::npos);
    EXPECT_NE(page.find("class__TTwo"), std::string::npos);
    EXPECT_EQ(page.find("class__TThree"), std::string::npos);
    EXPECT_NE(UpperCase(page).find("{\\FS16\\UP6 K} SHAPES (UNIT)}}"), std::string::npos);
}

// Each unit page lists its own classes and routines in list order, the
// two spellings of a unit together, an overload once, whatever the other
// units between them hold.
TEST_F(RTFPagesTest, UnitPagesListTheirClassesAndRoutinesInListOrder) {
    AddClass("TA", "", "C:\\src\\a.h");
    AddClass("TB", "", "C:\\src\\b.h");
    AddClass("TC", "", "c:/SRC/A.H");
    AddClass("TD", "", "C:\\other\\b.h");
    AddClass("TE", "", "C:\\src\\a.h");
    struct Routine {
        const char* Name;
        const char* File;
    };
    for (const Routine& r : {Routine{"Go", "C:\\src\\a.h"}, Routine{"Run", "C:\\src\\b.h"},
                             Routine{"Go", "C:\\src\\A.h"}, Routine{"Stop", "/src/a.H"},
                             Routine{"Walk", "C:\\src\\b.h"}, Routine{"Hidden", "C:\\src\\a.h"}}) {
        TParameterList params(1);
        AddParam(params, "int", r.Name);
        TProcDescription* p = model.Routines->AddRoutine(r.Name, &params, mkFunction, vsPublic, "int");
        p->SetFileName(r.File);
        exported.Routines->AddShared(p);
        if (std::string(r.Name) != "Hidden") routines.Add(r.Name);
    }
    const std::string rtf = Export("T", {"TA", "TB", "TC", "TD", "TE"});
    EXPECT_EQ(Occurrences(rtf, "{\\fs16\\up6 #} unit_"), 2u);
    // The rows of one page: the class and routine links in their order.
    auto rows = [&](const std::string& Id) {
        const std::string page = Topic(rtf, Id);
        std::vector<std::string> found;
        for (size_t at = page.find("{\\v "); at != std::string::npos; at = page.find("{\\v ", at + 1)) {
            const std::string id = page.substr(at + 4, page.find_first_of("}>", at) - at - 4);
            if (id.rfind("class__", 0) == 0 || id.rfind("gproc__", 0) == 0) found.push_back(id);
        }
        return found;
    };
    EXPECT_EQ(rows("unit_a.h"),
              (std::vector<std::string>{"class__TA", "class__TC", "class__TE", "gproc__Go", "gproc__Stop"}));
    EXPECT_EQ(rows("unit_b.h"), (std::vector<std::string>{"class__TB", "class__TD", "gproc__Run", "gproc__Walk"}));
}

TEST_F(RTFPagesTest, OverloadsShareOnePageThatDeclaresBoth) {
    Set("Options", "AutoLinkCode", "0");
    TClassDescription* c = AddClass("TFoo", "", "foo.h");
    TParameterList one(1), two(1);
    AddParam(one, "int", "a");
    AddParam(two, "int", "a");
    AddParam(two, "int", "b");
    c->Methods->AddMethod("Draw", &one, mkProcedure, vsPublic, "void");
    c->Methods->AddMethod("Draw", &two, mkProcedure, vsPublic, "void");
    const std::string rtf = Export();
    EXPECT_EQ(Occurrences(rtf, "{\\fs16\\up6 #} method__TFoo_Draw}}"), 1u);
    const std::string page = Topic(rtf, "method__TFoo_Draw");
    EXPECT_NE(page.find("Draw(int a);\r\n\\par void Draw(int a, int b);"), std::string::npos) << page;
    // The methods popup lists the name once.
    EXPECT_EQ(Occurrences(Topic(rtf, "_popup_Methods_TFoo"), "{\\v method__TFoo_Draw"), 1u);
}

TEST_F(RTFPagesTest, KeywordIsCutOnlyAsAWholeWord) {
    TClassDescription* c = AddClass("TFoo", "", "foo.h", 0);
    c->Methods->AddMethod("Run", nullptr, mkProcedure, vsPublic, "");
    TClassDescription* cpp = AddClass("TBar", "", "bar.h", 1);
    cpp->Methods->AddMethod("Get", nullptr, mkFunction, vsPublic, "PropertyList*");
    const std::string rtf = Export();
    EXPECT_NE(Topic(rtf, "method__TFoo_Run").find("\\pard\\plain\\b\\f3\\fs20 procedure\\pard\\plain\\f3\\fs20 "),
              std::string::npos);
    const std::string get = Topic(rtf, "method__TBar_Get");
    EXPECT_EQ(get.find("\\pard\\plain\\b\\f3\\fs20 "), std::string::npos) << get;
    EXPECT_NE(get.find("PropertyList"), std::string::npos);
}

TEST_F(RTFPagesTest, WithoutOverviewPopupMemberPagesHaveNoLinksButExampleTopicsStay) {
    Set("Options", "OverviewPopup", "0");
    TClassDescription* c = AddClass("TFoo", "", "foo.h");
    c->Methods->AddMethod("Run", nullptr, mkProcedure, vsPublic, "void");
    TDescription* d = descriptions.FindOrAdd("TFoo.Run", "foo.h");
    d->Text = "Runs.";
    d->Example = "Run();";
    d->SeeAlso->Add("TFoo");
    const std::string rtf = Export();
    const std::string page = Topic(rtf, "method__TFoo_Run");
    EXPECT_EQ(page.find("Example__"), std::string::npos);
    EXPECT_EQ(page.find("\\keepn"), std::string::npos);
    EXPECT_FALSE(Topic(rtf, "Example__method__TFoo_Run").empty());
    EXPECT_FALSE(Topic(rtf, "SeeAlso__method__TFoo_Run").empty());
}

TEST_F(RTFPagesTest, OneMemberListHoldsFieldsAndPropertiesSeparated) {
    Set("Members", "ShowFields", "1");
    Set("Members", "ShowMethods", "1");
    Set("Multi Window Help", "AllMembersList", "1");
    TClassDescription* c = AddClass("TFoo", "", "foo.h");
    c->Fields->AddField("Size", 1, vsPublic, "int");
    TFieldDescription* p = c->Fields->AddField("Count", 1, vsPublic, "int");
    p->IsProperty = 1;
    p->PropertyInfo = std::make_unique<TPropertyDescription>();
    p->PropertyInfo->Read = "FCount";
    const std::string rtf = Export();
    EXPECT_EQ(Topic(rtf, "_popup_Fields_TFoo"), "");
    EXPECT_EQ(Topic(rtf, "_popup_Properties_TFoo"), "");
    const std::string popup = Topic(rtf, "_popup_Members_TFoo");
    const size_t fields = popup.find("field__TFoo_Size");
    const size_t gap = popup.find("\\par \\par \r\n");
    const size_t props = popup.find("field__TFoo_Count");
    ASSERT_NE(gap, std::string::npos) << popup;
    EXPECT_LT(fields, gap);
    EXPECT_LT(gap, props);
    EXPECT_NE(Topic(rtf, "class__TFoo").find("{\\uldb Members}{\\v _popup_Members_TFoo>member}\\tab "),
              std::string::npos);
    EXPECT_NE(Topic(rtf, "field__TFoo_Count").find("Read only property"), std::string::npos);
}

TEST_F(RTFPagesTest, UnexportedAncestorIsPlainTextAndStartsTheLocalHierarchy) {
    AddClass("TBase", "", "a.h");
    AddClass("TMid", "TBase", "a.h");
    AddClass("TLeaf", "TMid", "a.h");
    AddClass("TOrphan", "TNowhere", "a.h");
    const std::string rtf = Export("T", {"TLeaf", "TMid", "TOrphan"});
    const std::string orphan = Topic(rtf, "class__TOrphan");
    EXPECT_NE(orphan.find("\\par \\pard\\plain \\fs20 TNowhere\r\n\\par "), std::string::npos) << orphan;
    EXPECT_NE(
        Topic(rtf, "_popup_Hierarchy_TOrphan")
            .find("\\{bmct Class.bmp\\} TNowhere\r\n\\par \\tab |\r\n\\par \\{bmct Class.bmp\\} {\\uldb TOrphan}"),
        std::string::npos);
    // TMid is exported, TBase is not: TMid's ancestor starts TLeaf's chain.
    const std::string leaf = Topic(rtf, "_popup_Hierarchy_TLeaf");
    EXPECT_NE(leaf.find("\\{bmct Class.bmp\\} TBase\r\n\\par \\tab |\r\n\\par \\{bmct Class.bmp\\} {\\uldb TMid}"
                        "{\\v class__TMid>main}\r\n\\par \\tab |\r\n\\par \\{bmct Class.bmp\\} {\\uldb TLeaf}"),
              std::string::npos)
        << leaf;
    // The overview keeps TBase (an exported class below it) without a link.
    const std::string overview = Topic(rtf, "Hierarchy_overview");
    EXPECT_NE(overview.find("\\tab \\{bmct Class.bmp\\} TBase\r\n\\par \\tab \\tab \\{bmct Class.bmp\\} {\\uldb TMid}"),
              std::string::npos)
        << overview;
}

TEST_F(RTFPagesTest, IndentedLocalHierarchyWithoutFlatOption) {
    Set("Options", "FlatClassHierarchy", "0");
    AddClass("TMid", "", "a.h");
    AddClass("TLeaf", "TMid", "a.h");
    const std::string leaf = Topic(Export(), "_popup_Hierarchy_TLeaf");
    EXPECT_NE(leaf.find("\\par \\{bmct Class.bmp\\} {\\uldb TMid}{\\v class__TMid>main}\r\n\\par \\tab "
                        "\\{bmct Class.bmp\\} {\\uldb TLeaf}"),
              std::string::npos)
        << leaf;
}

TEST_F(RTFPagesTest, HierarchyOverviewSkipsBranchesWithoutExportedClasses) {
    AddClass("TA", "", "a.h");
    AddClass("TB", "TA", "a.h");
    AddClass("TC", "", "a.h");
    AddClass("TD", "TC", "a.h");
    const std::string overview = Topic(Export("T", {"TD"}), "Hierarchy_overview");
    EXPECT_EQ(overview.find("TA"), std::string::npos);
    EXPECT_EQ(overview.find("TB"), std::string::npos);
    EXPECT_NE(overview.find("\\tab \\{bmct Class.bmp\\} TC\r\n\\par \\tab \\tab \\{bmct Class.bmp\\} {\\uldb TD}"),
              std::string::npos);
}

TEST_F(RTFPagesTest, CycleEndsAndIsLeftOutOfTheOverview) {
    AddClass("TA", "TB", "a.h");
    AddClass("TB", "TA", "a.h");
    AddClass("TC", "", "a.h");
    const std::string rtf = Export();
    const std::string overview = Topic(rtf, "Hierarchy_overview");
    EXPECT_EQ(overview.find("class__TA"), std::string::npos);
    EXPECT_EQ(overview.find("class__TB"), std::string::npos);
    EXPECT_NE(overview.find("class__TC"), std::string::npos);
    // The cyclic classes still get their pages; their local hierarchy ends.
    EXPECT_FALSE(Topic(rtf, "class__TA").empty());
    const std::string local = Topic(rtf, "_popup_Hierarchy_TA");
    EXPECT_EQ(Occurrences(local, "{\\uldb TA}"), 1u);
    EXPECT_EQ(Occurrences(local, "{\\uldb TB}"), 1u);
}

// Chains deeper than any stack would take recursively.
TEST_F(RTFPagesTest, DeepChainWalksWithoutRecursion) {
    constexpr int kDepth = 100000;
    AddClass("C0", "", "deep.h");
    for (int i = 1; i < kDepth; ++i) AddClass("C" + std::to_string(i), "C" + std::to_string(i - 1), "deep.h");
    AddClass("TOther", "", "other.h");
    for (int i = 0; i < model.Count(); ++i) exported.AddShared(model.Items(i));
    std::vector<TObject*> items;
    for (int i = 0; i < model.Count(); ++i) items.push_back(model.Items(i));
    hierarchy.BuildHierarchy<TClassHierarchyNode>(items);
    saver.Configure(cfg, &out, nullptr, &descriptions, &exported, dir.file("out/x.rtf"), slot);

    // The flat local hierarchy of the deepest class: one line per class.
    saver.WriteLocalHierarchy("H", model.FindClass("C99999"), true);
    const std::string local = out.DataString();
    EXPECT_EQ(Occurrences(local, "{\\uldb C"), static_cast<size_t>(kDepth));
    EXPECT_LT(local.find("{\\uldb C0}"), local.find("{\\uldb C1}"));

    // Only TOther exported: the chain is one branch without an exported
    // class, skipped as a whole.
    TClasslist other;
    other.SetShared(true);
    other.AddShared(model.FindClass("TOther"));
    TStringStream overview;
    saver.Configure(cfg, &overview, nullptr, &descriptions, &other, dir.file("out/x.rtf"), slot);
    saver.WriteHierarchyNode(hierarchy.Root.get(), 0);
    EXPECT_EQ(overview.DataString(), "\\tab \\{bmct Class.bmp\\} {\\uldb TOther}{\\v class__TOther>main}\r\n\\par ");
}

}  // namespace
