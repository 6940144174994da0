// The Pascal skeleton export against golden files in tests/fixtures/skeleton.
// MIRVANE_UPDATE_GOLDEN=1 rewrites them instead (review the difference).
#include "views/SkeletonExporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/Hierarchy.h"
#include "core/model/MethodDescription.h"
#include "support/FailingDisk.h"
#include "support/TempDir.h"
#include "vcl/Clipbrd.h"

using namespace mirvane::skeleton;
using mirvane::test::ReadFileBytes;

namespace {

// The hierarchy builder's tree as the exporter walks it.
class HierarchyAdapter : public TSkeletonNodeAdapter {
public:
    // The static_cast is unchecked, so a node handed in here must really be a TBaseHierarchyNode.
    // The dynamic_cast then gives null when Data is null or is no class description, so the
    // exporter sees a node without a class as null rather than as a wrong pointer.
    TClassDescription* NodeClass(TSkeletonNode Node) const override {
        return dynamic_cast<TClassDescription*>(static_cast<const TBaseHierarchyNode*>(Node)->Data);
    }
    // Appends to Out and does not clear it. The children come in the tree's own order, so the
    // order of the exported text rests on the SortChildren call in the fixture's SetUp.
    void GetChildren(TSkeletonNode Node, std::vector<TSkeletonNode>& Out) const override {
        for (TBaseHierarchyNode* c : static_cast<const TBaseHierarchyNode*>(Node)->Children) Out.push_back(c);
    }
};

// Start and Step write into one string, one line per call, so a single comparison checks the
// texts, the ranges and how the two kinds of call interleave. Nothing here empties Log; a test
// that exports twice clears it in between.
struct Recorder : TSkeletonProgress {
    void Start(const std::string& Message, int Range) override {
        Log += "start " + Message + " " + std::to_string(Range) + "\n";
    }
    void Step(const std::string& ClassName) override { Log += "step " + ClassName + "\n"; }
    std::string Log;
};

// The parameter list takes the class's language, because Params is written in that language:
// "AOwner: TComponent" for Pascal, "int scale" for C++. Empty Params skips the parser and leaves
// an empty list. The directives are no argument of AddMethod and are set on the new method
// afterwards.
TMethodDescription* Method(TClassDescription* C, const std::string& Name, uint8_t Kind, uint8_t Visibility,
                           uint16_t Directives, const std::string& Params = "", const std::string& Result = "") {
    TParameterList params(C->Language);
    if (!Params.empty()) params.ParseText(Params);
    TMethodDescription* m = C->Methods->AddMethod(Name, &params, Kind, Visibility, Result);
    m->Directives = Directives;
    return m;
}

// A property is stored among the class's fields and differs from a plain field by IsProperty and
// its PropertyInfo. An empty Read or Write drops that clause from the declaration: Read "FValue"
// with an empty Write is exported as "property Value: Integer read FValue;".
TFieldDescription* Property(TClassDescription* C, const std::string& Name, const std::string& Type,
                            uint8_t Visibility, const std::string& Read, const std::string& Write) {
    TFieldDescription* f = C->Fields->AddField(Name, C->Language, Visibility, Type);
    f->IsProperty = 1;
    f->PropertyInfo = std::make_unique<TPropertyDescription>();
    f->PropertyInfo->Read = Read;
    f->PropertyInfo->Write = Write;
    return f;
}

// A small hand-built model of both languages.
class SkeletonExport : public ::testing::Test {
protected:
    // Below TShape this gives TAbstractShape, TCircle with TRing under it, and TCppShape, a C++
    // class with a Pascal ancestor. The golden files and the progress test depend on these exact
    // classes and members, so a change here means new golden files and new expected counts.
    void SetUp() override {
        TClassDescription* shape = Model.AddClass("TShape", lgPascal);
        shape->Fields->AddField("FCount", lgPascal, vsPrivate, "Integer");
        shape->Fields->AddField("FName", lgPascal, vsPrivate, "string");
        Method(shape, "Paint", mkProcedure, vsProtected, mdVirtual);
        Method(shape, "Create", mkConstructor, vsPublic, 0, "AOwner: TComponent");
        Method(shape, "GetName", mkFunction, vsPublic, 0, "", "string");
        Property(shape, "Count", "Integer", vsPublished, "FCount", "FCount");

        TClassDescription* circle = Model.AddClass("TCircle", lgPascal);
        circle->Ancestors->Add(0, "TShape");
        circle->Fields->AddField("FRadius", lgPascal, vsPrivate, "Integer");
        Method(circle, "Paint", mkProcedure, vsPublic, mdOverride);
        Property(circle, "Radius", "Integer", vsPublished, "FRadius", "");

        TClassDescription* ring = Model.AddClass("TRing", lgPascal);
        ring->Ancestors->Add(0, "TCircle");

        TClassDescription* outline = Model.AddClass("TAbstractShape", lgPascal);
        // The lower-case spelling is deliberate test data. The class must still land under TShape,
        // as the step order in the progress test shows, so ancestor names are matched without
        // regard to case.
        outline->Ancestors->Add(0, "tshape");
        Method(outline, "Draw", mkProcedure, vsPublic, mdVirtual | mdAbstract);

        TClassDescription* cpp = Model.AddClass("TCppShape", lgCpp);
        cpp->Ancestors->Add(0, "TShape");
        cpp->Fields->AddField("x", lgCpp, vsPrivate, "int");
        Method(cpp, "Area", mkFunction, vsPublic, 0, "int scale", "double");

        std::vector<TObject*> items;
        for (int i = 0; i < Model.Count(); ++i) items.push_back(Model.Items(i));
        Tree.BuildHierarchy<TClassHierarchyNode>(items);
        // TCircle is added to the model before TAbstractShape but is exported after it. Without
        // this sort the output would follow the order of the AddClass calls above.
        Tree.SortChildren(nullptr);
    }

    // An empty name stands for the root, which carries no class name to search for; other names go
    // through the tree's lookup.
    TSkeletonNode Node(const std::string& Name) {
        return Name.empty() ? static_cast<TSkeletonNode>(Tree.Root.get()) : Tree.FindNode(Name);
    }

    // Each call makes a new exporter, so no text is carried over from an earlier export. Progress
    // belongs to the fixture and does collect across calls.
    std::string Export(const std::string& Name, uint8_t Options, bool Derived = true,
                       const std::string& FileName = "C:\\Out\\Shapes.pas") {
        TSkeletonExporter exporter(Adapter, &Progress);
        return exporter.Export(Node(Name), FileName, Derived, Options);
    }

    // Declared before Tree because the tree's nodes point at this model's classes: members are
    // destroyed in reverse order, so the nodes go before the classes they refer to.
    TClasslist Model;
    TBaseHierarchy Tree;
    HierarchyAdapter Adapter;
    Recorder Progress;
};

struct GoldenCase {
    const char* Golden;
    const char* Node;  // empty: the root "Class Hierarchy"
    uint8_t Options;
    bool Derived;
    const char* FileName;
};

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base and make the class
// ambiguous. SetUp builds a fresh model for every case.
class SkeletonGolden : public SkeletonExport, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(SkeletonGolden, WritesTheGoldenBytes) {
    const GoldenCase& c = GetParam();
    std::string text = Export(c.Node, c.Options, c.Derived, c.FileName);
    std::string path = mirvane::test::FixturePath(std::string("skeleton/") + c.Golden);
    // Only the presence of the variable counts, so a value of 0 rewrites the files too. In this
    // mode the case returns before the comparison and passes whatever the exporter produced.
    if (std::getenv("MIRVANE_UPDATE_GOLDEN")) {
        // Binary mode matters because the text already holds \r\n; a text stream on Windows would
        // expand each \n once more and store \r\r\n.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, ReadFileBytes(path)) << c.Golden;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonGolden,
    ::testing::Values(GoldenCase{"all.pas", "", 95, true, "C:\\Out\\Shapes.pas"},
                      GoldenCase{"declarations.pas", "TShape", soDeclarations, true, "x.pas"},
                      GoldenCase{"abstract.pas", "TShape", soDeclarations | soAbstract, true, "x.pas"},
                      GoldenCase{"implementations.pas", "TShape", soImplementations, true, "x.pas"},
                      GoldenCase{"hierarchy.pas", "TShape", soHierarchy, true, "x.pas"},
                      GoldenCase{"tree_lines.pas", "", soHierarchy | soTreeLines, true, "x.pas"},
                      GoldenCase{"unit.pas", "TShape", soUnit, true, "/tmp/My.Unit.pas"},
                      GoldenCase{"open_file.pas", "TShape", soOpenFile, true, "x.pas"},
                      GoldenCase{"leaf.pas", "TRing", 95, true, "C:/Out/Ring.pas"},
                      GoldenCase{"not_derived.pas", "TCircle", 95, false, "Circle.pas"},
                      GoldenCase{"clipboard_unit.pas", "TCircle", soUnit | soDeclarations, true, "*CLIPBOARD*"}),
    [](const auto& Info) {
        // The test name is the golden name up to its first dot, so "not_derived.pas" becomes
        // "not_derived". Googletest accepts just letters, digits and underscores here and needs
        // unique names, so two golden files may not share the part before the dot.
        std::string n = Info.param.Golden;
        return n.substr(0, n.find('.'));
    });

// TMixed has no public member and no ancestor. The expected text therefore has no "public"
// heading, since a section without members is left out, and names TObject as the base class.
TEST_F(SkeletonExport, SectionsInVisibilityOrderWithoutEmptyLinesBetweenThem) {
    TClasslist model;
    TClassDescription* c = model.AddClass("TMixed", lgPascal);
    c->Fields->AddField("FValue", lgPascal, vsPrivate, "Integer");
    Method(c, "Update", mkProcedure, vsProtected, 0);
    Property(c, "Value", "Integer", vsPublished, "FValue", "");
    TSkeletonExporter exporter(Adapter, nullptr);
    exporter.ExportClassDeclaration(c, false);
    EXPECT_EQ(exporter.Text,
              "    TMixed = Class(TObject)\r\n"
              "      private\r\n"
              "        FValue: Integer;\r\n"
              "      protected\r\n"
              "        procedure Update;\r\n"
              "      published\r\n"
              "        property Value: Integer read FValue;\r\n"
              "        end;\r\n\r\n\r\n");
}

TEST_F(SkeletonExport, EmptyLinesOnlyBetweenGroupsOfOneSection) {
    TClasslist model;
    TClassDescription* c = model.AddClass("TOne", lgPascal);
    c->Fields->AddField("FA", lgPascal, vsPublic, "Integer");
    Property(c, "A", "Integer", vsPublic, "FA", "");
    TClassDescription* d = model.AddClass("TTwo", lgPascal);
    Method(d, "Go", mkProcedure, vsPublic, 0);
    Property(d, "B", "Integer", vsPublic, "", "");
    TSkeletonExporter exporter(Adapter, nullptr);
    // Fields then properties: no empty line (it only follows methods).
    exporter.ExportMemberDeclarations(c, false, vsPublic);
    // Both calls append to the same Text, so the expected string is the two sections one after the
    // other. TTwo has a method before its property and gets the empty line; B has neither accessor
    // and ends right after its type.
    exporter.ExportMemberDeclarations(d, false, vsPublic);
    EXPECT_EQ(exporter.Text,
              "      public\r\n        FA: Integer;\r\n        property A: Integer read FA;\r\n"
              "      public\r\n        procedure Go;\r\n\r\n        property B: Integer;\r\n");
}

// The range counts the nodes below the start node, while the start node gets a step as well:
// TShape has four descendants, so each part reports 4 and then makes five steps. Three options
// give four parts because soDeclarations writes the forward declarations and the full declarations
// separately.
TEST_F(SkeletonExport, ProgressPerPartCountsTheNodesBelow) {
    Export("TShape", soHierarchy | soDeclarations | soImplementations);
    EXPECT_EQ(Progress.Log,
              "start Exporting Hierarchy 4\n"
              "step TShape\nstep TAbstractShape\nstep TCircle\nstep TRing\nstep TCppShape\n"
              "start Exporting forward declarations 4\n"
              "step TShape\nstep TAbstractShape\nstep TCircle\nstep TRing\nstep TCppShape\n"
              "start Exporting Declarations 4\n"
              "step TShape\nstep TAbstractShape\nstep TCircle\nstep TRing\nstep TCppShape\n"
              "start Exporting Implementations 4\n"
              "step TShape\nstep TAbstractShape\nstep TCircle\nstep TRing\nstep TCppShape\n");
    Progress.Log.clear();
    // A leaf has nothing below it: the range is empty, not a division by it.
    Export("TRing", soDeclarations);
    EXPECT_EQ(Progress.Log,
              "start Exporting forward declarations 0\nstep TRing\nstart Exporting Declarations 0\nstep TRing\n");
}

// Each class derives from the one before it, so the tree is a single chain 100000 levels deep.
// Building it, exporting it and destroying it at the end of the test all happen at that depth.
TEST(SkeletonDeepChain, ExportsWithoutRecursion) {
    // Deeper than any stack would take one frame per level.
    constexpr int kDepth = 100000;
    TClasslist model;
    std::vector<TObject*> items;
    for (int i = 0; i < kDepth; ++i) {
        TClassDescription* c = model.AddClass("C" + std::to_string(i), lgPascal);
        if (i > 0) c->Ancestors->Add(0, "C" + std::to_string(i - 1));
        items.push_back(c);
    }
    TBaseHierarchy tree;
    tree.BuildHierarchy<TClassHierarchyNode>(items);
    HierarchyAdapter adapter;
    TSkeletonExporter exporter(adapter, nullptr);
    std::string text = exporter.Export(tree.Root.get(), "x.pas", true, soDeclarations | soImplementations);
    // The root is not counted, in line with the progress ranges: root plus 100000 classes gives
    // 100000.
    EXPECT_EQ(exporter.CountNodes(tree.Root.get()), kDepth);
    // C99999 is the deepest class, so finding it in both kinds of declaration shows that each walk
    // reached the bottom of the chain.
    EXPECT_NE(text.find("    C99999 = class;\r\n"), std::string::npos);
    EXPECT_NE(text.find("    C99999 = Class(C99998)\r\n        end;"), std::string::npos);
}

// Without lines the prefix is four spaces for each of Level + 1 steps, so level 2 gives twelve and
// level -1 none. With lines, level 0 and below give nothing; level 3 gives four spaces, "|   "
// twice and then "|-- ".
TEST(SkeletonTreeLines, PrefixTable) {
    struct {
        int Level;
        bool Lines;
        const char* Prefix;
    } cases[] = {
        {0, false, "    "},         {1, false, "        "},     {2, false, "            "},
        {-1, false, ""},            {0, true, ""},              {-3, true, ""},
        {1, true, "    |-- "},      {2, true, "    |   |-- "}, {3, true, "    |   |   |-- "},
    };
    for (auto& c : cases)
        EXPECT_EQ(TSkeletonExporter::TreeLinePrefix(c.Level, c.Lines), c.Prefix) << c.Level << " " << c.Lines;
}

// Everything up to the last slash or backslash goes, even when both kinds are mixed, and then
// everything from the first dot on. "My.Unit.pas" therefore gives "My", while ".hidden" and a path
// ending in a separator give an empty name.
TEST(SkeletonUnitName, FolderAndExtensionStripped) {
    struct {
        const char* File;
        const char* Unit;
    } cases[] = {
        {"C:\\Out\\Shapes.pas", "Shapes"}, {"/tmp/out/Shapes.pas", "Shapes"}, {"C:\\a/b\\My.Unit.pas", "My"},
        {"*CLIPBOARD*", "*CLIPBOARD*"},    {"NoExtension", "NoExtension"},     {"dir\\", ""},
        {".hidden", ""},
    };
    for (auto& c : cases) EXPECT_EQ(TSkeletonExporter::UnitName(c.File), c.Unit) << c.File;
}

TEST(SkeletonSink, ClipboardTargetIsExact) {
    // A known old text first, so the check below can't pass on something left on the clipboard by
    // another test.
    Clipboard()->SetAsText("old");
    NewSkeletonSink("*CLIPBOARD*")->Deliver("unit x;\r\n");
    EXPECT_EQ(Clipboard()->AsText(), "unit x;\r\n");
    mirvane::test::TempDir dir;
    std::string file = dir.file("*clipboard*");
    NewSkeletonSink(file)->Deliver("text");
    EXPECT_EQ(ReadFileBytes(file), "text");
    // The second delivery went to the file, so the clipboard must still hold the text of the first
    // one.
    EXPECT_EQ(Clipboard()->AsText(), "unit x;\r\n");
}

// The scope around the failing disk ends the fault before the file is read back. The single
// directory entry shows that the failed save left no partial or temporary file beside out.pas, and
// the last save shows that the target can still be written.
TEST(SkeletonSink, FailedFileSaveKeepsTheOldFile) {
    mirvane::test::TempDir dir;
    std::string file = dir.write("out.pas", "previous");
    {
        mirvane::test::FailingDisk disk(mirvane::test::DiskFault::NoSpace, 1);
        EXPECT_THROW(NewSkeletonSink(file)->Deliver(std::string(100000, 'x')), EFCreateError);
    }
    EXPECT_EQ(ReadFileBytes(file), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    NewSkeletonSink(file)->Deliver("new");
    EXPECT_EQ(ReadFileBytes(file), "new");
}

}  // namespace
