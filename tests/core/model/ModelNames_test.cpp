/*
 * Checks the words and tree image numbers that stand for the model's codes, and the search for an
 * ancestor by name. The word functions write into a string passed in, so the tests fill it
 * beforehand to see whether it is replaced, cleared or left alone. InheritsFromClass follows
 * ancestor names through up to two class lists; class images depend on descent too, as a form gets
 * its own picture. File images also depend on which files exist on disk, so that test works in a
 * temporary directory.
 */
#include "core/model/ModelNames.h"

#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::TempDir;

// ---------------------------------------------------------------------------
// Words

TEST(ModelWords, VisibilityInBothLanguages) {
    const char* pascal[] = {"public", "private", "protected", "published", "automated"};
    // Both tables are indexed by the visibility code, so their order is fixed by the code's
    // values. Only the last two words differ between the languages.
    const char* cpp[] = {"public", "private", "protected", "__published", "__automated"};
    for (uint8_t v = 0; v < 5; ++v) {
        // Starts non-empty so that a function appending to the string, instead of replacing it,
        // would fail.
        std::string p = "x";
        std::string c = "x";
        VisibilityToStr(v, 0, p);
        VisibilityToStr(v, 1, c);
        EXPECT_EQ(p, pascal[v]);
        EXPECT_EQ(c, cpp[v]);
    }
}

TEST(ModelWords, KindsAndLanguages) {
    // Method kinds and class kinds both have five codes, so one loop index serves both tables.
    const char* methods[] = {"procedure", "function", "constructor", "destructor", "operator"};
    const char* classes[] = {"class", "interface", "dispatch interface", "template", "struct"};
    for (uint8_t k = 0; k < 5; ++k) {
        std::string m;
        std::string c;
        MethodKindToStr(k, m);
        ClassKindToStr(k, c);
        EXPECT_EQ(m, methods[k]);
        EXPECT_EQ(c, classes[k]);
    }
    std::string l;
    LanguageToStr(0, l);
    EXPECT_EQ(l, "Pascal");
    LanguageToStr(1, l);
    EXPECT_EQ(l, "C++");
}

TEST(ModelWords, UnknownCodesLeaveTheOutputAlone) {
    // 5 is the first code past the known visibilities, method kinds and class kinds. The same
    // string passes through all four functions, so a write by any of them shows.
    for (uint8_t code : {5, 17, 255}) {
        std::string s = "keep";
        VisibilityToStr(code, 0, s);
        MethodKindToStr(code, s);
        ClassKindToStr(code, s);
        LanguageToStr(code, s);
        EXPECT_EQ(s, "keep") << int(code);
    }
    std::string s = "keep";
    VisibilityToStr(0, 2, s);  // a language the model does not know
    EXPECT_EQ(s, "keep");
}

TEST(ModelWords, DirectivesByBit) {
    // The index is the bit's number, not its mask. An empty entry means the language has no word
    // for that bit, and the output is then cleared: bit 11 gives "" in Pascal but "__fastcall" in
    // C++. This differs from the other word functions, which leave the string alone for a code
    // they don't know.
    const char* pascal[16] = {"virtual", "dynamic", "override", "abstract", "message", "stdcall",
                              "class method", "register", "pascal", "cdecl", "safecall", "", "", "", "",
                              "overload"};
    const char* cpp[16] = {"virtual", "", "", "abstract (pure virtual)", "message handler", "__stdcall", "", "",
                           "__pascal", "__cdecl", "", "__fastcall", "inline", "implicit inline", "const", ""};
    for (int bit = 0; bit < 16; ++bit) {
        std::string p = "old";
        std::string c = "old";
        DirectiveToStr(bit, 0, p);
        DirectiveToStr(bit, 1, c);
        EXPECT_EQ(p, pascal[bit]) << bit;
        EXPECT_EQ(c, cpp[bit]) << bit;
    }
    // Numbers just outside 0 to 15 and one far beyond must clear the string as well, without
    // indexing past a table.
    for (int bit : {-1, 16, 1000}) {
        std::string s = "old";
        DirectiveToStr(bit, 0, s);
        EXPECT_EQ(s, "") << bit;
    }
    std::string s = "old";
    // An unknown language clears the text even for a valid bit.
    DirectiveToStr(0, 7, s);
    EXPECT_EQ(s, "");
}

// ---------------------------------------------------------------------------
// Descent

TEST(InheritsFromClass, FollowsAncestorNamesAcrossLists) {
    // The chain is TForm1, TMyForm, TBaseForm, TForm. The project holds the first two and only the
    // external list knows TBaseForm, so reaching TForm takes both. TForm itself is in neither
    // list; meeting its name as an ancestor is enough.
    TClasslist project;
    TClasslist external;
    TClassDescription* form1 = project.AddClass("TForm1", 0);
    form1->Ancestors->Add(0, "TMyForm");
    project.AddClass("TMyForm", 0)->Ancestors->Add(0, "TBaseForm");
    external.AddClass("TBaseForm", 0)->Ancestors->Add(0, "TForm");
    TClassDescription* base = project.AddClass("TBase", 0);  // Pascal: ancestor TObject

    EXPECT_FALSE(InheritsFromClass(&project, nullptr, "TForm", form1));  // chain breaks at TBaseForm
    EXPECT_TRUE(InheritsFromClass(&project, &external, "TForm", form1));
    // Works without any list because the direct ancestor's name is stored in the class itself;
    // lists are needed only for the steps above it.
    EXPECT_TRUE(InheritsFromClass(nullptr, nullptr, "tmyform", form1));  // Pascal names fold case
    EXPECT_TRUE(InheritsFromClass(&project, nullptr, "TObject", base));
    EXPECT_FALSE(InheritsFromClass(&project, nullptr, "TBase", base));    // not the class itself
    EXPECT_FALSE(InheritsFromClass(&project, &external, "TForm", nullptr));
    EXPECT_FALSE(InheritsFromClass(&project, &external, "", form1));

    // List A wins over list B for the same name.
    external.AddClass("TMyForm", 0)->Ancestors->Add(0, "TOther");
    // Both lists now hold a TMyForm. With the project first, its entry leads on to TBaseForm and
    // TOther is never met; with the lists swapped, the external entry leads straight to TOther.
    EXPECT_FALSE(InheritsFromClass(&project, &external, "TOther", form1));
    EXPECT_TRUE(InheritsFromClass(&external, &project, "TOther", form1));
}

// Ancestor names come from parsed source and may form a loop, so the search has to end on its own
// when the wanted name is not in it.
TEST(InheritsFromClass, CppComparesCaseAndCyclesEnd) {
    TClasslist model;
    TClassDescription* a = model.AddClass("A", 1);
    TClassDescription* b = model.AddClass("B", 1);
    a->Ancestors->Add(0, "B");
    b->Ancestors->Add(0, "A");
    TClassDescription* self = model.AddClass("Self", 1);
    self->Ancestors->Add(0, "Self");
    TClassDescription* c = model.AddClass("C", 1);
    // From C the walk goes to A, B and A again without returning to C. A check that only watches
    // for the starting class would never stop here.
    c->Ancestors->Add(0, "A");
    TClassDescription* lone = model.AddClass("Lone", 1);  // C++: no ancestor at all

    EXPECT_TRUE(InheritsFromClass(&model, nullptr, "B", a));
    EXPECT_FALSE(InheritsFromClass(&model, nullptr, "b", a));
    EXPECT_FALSE(InheritsFromClass(&model, nullptr, "TForm", a));
    EXPECT_FALSE(InheritsFromClass(&model, nullptr, "TForm", self));
    EXPECT_FALSE(InheritsFromClass(&model, nullptr, "TForm", c));  // enters the A-B loop, not at its start
    EXPECT_TRUE(InheritsFromClass(&model, nullptr, "B", c));
    // A Pascal class added without ancestors descends from TObject, a C++ class does not.
    EXPECT_FALSE(InheritsFromClass(&model, nullptr, "TObject", lone));
}

// ---------------------------------------------------------------------------
// Tree images

TEST(ImageIndex, Classes) {
    TClasslist model;
    TClassDescription* form1 = model.AddClass("TForm1", 0);
    form1->Ancestors->Add(0, "TForm");  // TForm itself is not parsed
    TClassDescription* base = model.AddClass("TBase", 0);
    // Sits in the nested list of TBase, while its ancestor TForm1 is in the outer list. Its form
    // image therefore proves that the search starts from the model's root list.
    TClassDescription* nested = base->GetNestedClasses()->AddClass("TInnerForm", 1);
    nested->Ancestors->Add(0, "TForm1");  // found in the root list of its model
    EXPECT_EQ(GetClassImageIndex(form1), 16);
    EXPECT_EQ(GetClassImageIndex(base), 1);
    EXPECT_EQ(GetClassImageIndex(nested), 16);

    // The kind is looked at before descent. Unknown kinds such as 5 and 255 give the plain class
    // image 1, even though form1 descends from TForm.
    const std::pair<uint8_t, int> kinds[] = {{ckInterface, 15}, {ckDispInterface, 15}, {ckTemplate, 20},
                                             {ckStruct, 21},    {5, 1},              {255, 1}};
    for (auto [kind, image] : kinds) {
        form1->Kind = kind;  // a form-derived name does not matter for these kinds
        EXPECT_EQ(GetClassImageIndex(form1), image) << int(kind);
    }
    EXPECT_EQ(GetClassImageIndex(nullptr), -1);
}

TEST(ImageIndex, FieldsAndProperties) {
    TFieldDescription f(nullptr, 0);
    // Unknown visibilities count as public. A property's image is the field's plus 6, so protected
    // gives 3 for a field and 9 for a property.
    const std::pair<uint8_t, int> cases[] = {{vsPublic, 2},    {vsPublished, 2}, {vsAutomated, 2}, {vsProtected, 3},
                                             {vsPrivate, 4},   {5, 2},           {200, 2}};
    for (auto [visibility, image] : cases) {
        f.Visibility = visibility;
        // Has to be reset in each round, since the previous one left the flag at 1.
        f.IsProperty = 0;
        EXPECT_EQ(GetFieldImageIndex(&f), image) << int(visibility);
        f.IsProperty = 1;
        EXPECT_EQ(GetFieldImageIndex(&f), image + 6) << int(visibility);
    }
    EXPECT_EQ(GetFieldImageIndex(nullptr), -1);
}

TEST(ImageIndex, MethodsAndRoutines) {
    struct Case {
        uint8_t Kind;
        uint8_t Visibility;
        int Image;
    };
    // Constructors and destructors have one image whatever their visibility, while operators have
    // three. An unknown kind is treated like a procedure or function, so kind 9 with vsPrivate
    // gives 7, and an unknown visibility like public, so 77 gives 5.
    const Case cases[] = {
        {mkProcedure, vsPublic, 5},     {mkFunction, vsPublished, 5},  {mkFunction, vsAutomated, 5},
        {mkProcedure, vsProtected, 6},  {mkFunction, vsPrivate, 7},    {mkConstructor, vsPrivate, 11},
        {mkConstructor, vsPublic, 11},  {mkDestructor, vsProtected, 12}, {mkDestructor, vsPublic, 12},
        {mkOperator, vsPublic, 17},     {mkOperator, vsProtected, 18}, {mkOperator, vsPrivate, 19},
        {9, vsPrivate, 7},              {mkFunction, 77, 5},
    };
    TMethodDescription m(nullptr, 1);
    TProcDescription r(1);
    for (const Case& c : cases) {
        // Method and routine get the same codes, as both must lead to the same image.
        m.Kind = r.Kind = c.Kind;
        m.Visibility = r.Visibility = c.Visibility;
        EXPECT_EQ(GetMethodImageIndex(&m), c.Image) << int(c.Kind) << "/" << int(c.Visibility);
        EXPECT_EQ(GetMethodImageIndex(&r), c.Image);
    }
    EXPECT_EQ(GetMethodImageIndex(nullptr), -1);
    EXPECT_EQ(GetDomainImageIndex(), 13);
    EXPECT_EQ(GetRoutinesImageIndex(), 14);
}

TEST(ImageIndex, FilesByKindAndFormFile) {
    // Only the names matter here, not the contents. Their letter case is mixed so that a form file
    // must be found regardless of case, also on a case-sensitive file system: main.pas belongs
    // with Main.DFM.
    TempDir dir;
    for (const char* name : {"unit1.cpp", "unit1.dfm", "unit1.hpp", "main.pas", "Main.DFM", "plain.cpp",
                             "other.pas", "Header.H", "header.dfm", "inc.INC", "inc.dfm"})
        dir.write(name, "x");
    // A form file beside it turns a .cpp from 6 into 7 and a .pas or .inc from 2 into 3. Headers
    // stay at 6 even with one, as Header.H shows. The file asked about need not exist: missing.pas
    // still gets 2, and a name without extension gets 6.
    const std::pair<std::string, int> cases[] = {
        {"unit1.cpp", 7},  {"UNIT1.CPP", 7},  {"unit1.hpp", 6}, {"main.pas", 3}, {"plain.cpp", 6},
        {"other.pas", 2},  {"Header.H", 6},   {"inc.INC", 3},   {"x.hxx", 6},    {"readme", 6},
        {"missing.pas", 2},
    };
    for (const auto& [name, image] : cases) EXPECT_EQ(GetFileKindImageIndex(dir.file(name)), image) << name;
    EXPECT_EQ(GetFileKindImageIndex(""), 5);
    // A path ending in a separator has no file name, so it is answered like an empty one.
    EXPECT_EQ(GetFileKindImageIndex(dir.str() + "/"), 5);

    // A stored description with a Windows-style path part.
    TFilesList files;
    // The backslash must count as a separator and "Unit1" must match the unit1.dfm on disk, or the
    // image would be 6.
    TFileDescription* f = files.AddFile(dir.str() + "\\Unit1.cpp");
    EXPECT_EQ(GetFileImageIndex(f), 7);
    EXPECT_EQ(GetFileImageIndex(nullptr), 5);
}

}  // namespace
