/*
 * Checks free helper functions for texts, paths, model objects, form files, forms built on demand
 * and started programs. Tables pair an input with its expected result, and a failed row prints its
 * input. The model and form tests use fixtures, which gtest builds anew for each test. The form
 * owner hook and the process hook are global state: whoever installs one here puts the earlier one
 * back, because a later test would otherwise call into objects that are gone. The last test starts
 * a real helper program and reads what it wrote.
 */
#include "core/model/SourceUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FilesList.h"
#include "support/TempDir.h"
#include "win/Process.h"

namespace {

using mirvane::test::TempDir;

// ---------------------------------------------------------------------------
// Texts

TEST(ShortenText, CutsNodeTexts) {
    const std::string long300(300, 'x');
    const std::string blanks = std::string(200, 'a') + std::string(50, ' ') + "tail";
    struct Case {
        std::string Text;
        int Max;
        std::string Expected;
    };
    // A limit of zero or less, or above 230, counts as 230, and the dots are part of it: 300 x
    // come back as 227 x and three dots. The kept piece is trimmed at both ends before the dots go
    // on. So blanks is cut to 200 a and 27 blanks, and the blanks fall away; at limit 6, two
    // blanks and abcdefg keep three characters, of which only the a is left. Limits 1 and 2 still
    // give three dots, so the result can be longer than the limit.
    const Case cases[] = {
        {long300, -1, std::string(227, 'x') + "..."},
        {long300, 0, std::string(227, 'x') + "..."},
        {long300, 230, std::string(227, 'x') + "..."},
        {long300, 1000, std::string(227, 'x') + "..."},
        {long300, 229, std::string(226, 'x') + "..."},
        {blanks, -1, std::string(200, 'a') + "..."},  // the cut ends in blanks: fewer characters
        {"  padded  ", 20, "  padded  "},              // fits: untouched, untrimmed
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abc..."},
        {"  abcdefg", 6, "a..."},
        {"abcdef", 3, "..."},
        {"abcdef", 2, "..."},  // no room but for the dots
        {"abcdef", 1, "..."},
        {"", -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortenText(c.Text, c.Max), c.Expected) << c.Text << " / " << c.Max;
}

// Each tab becomes a fixed run of blanks, without regard to tab stops: at width 2 the two tabs
// after the a give four blanks, where stops would give three. A width of zero or less removes the
// tabs.
TEST(ExpandTabs, ReplacesEveryTab) {
    EXPECT_EQ(ExpandTabs("\ta\t\tb", 2), "  a    b");
    EXPECT_EQ(ExpandTabs("\ta\tb", 0), "ab");
    EXPECT_EQ(ExpandTabs("\ta\tb", -3), "ab");
    EXPECT_EQ(ExpandTabs("no tabs", 4), "no tabs");
}

TEST(GetIdentifierAtColumn, FindsTheWordUnderOrBeforeTheColumn) {
    struct Case {
        const char* Line;
        int Column;
        // Blanks put in for a tab before the column is applied; -1 keeps the tab as one character.
        // With 2 the N of the tabbed Name moves from column 2 to column 3, and with 4 column 2
        // lies inside the blanks and finds nothing.
        int Tab;
        const char* Expected;
    };
    // Columns count from 1. FooBar fills columns 6 to 11, and column 12, the bracket, still finds
    // it because the character before belongs to the word. The position just past the end of a
    // line works the same way: abc answers at column 4 but not at 5. A word that starts with a
    // digit is no identifier.
    const Case cases[] = {
        {"x := FooBar(1)", 7, -1, "FooBar"},
        {"x := FooBar(1)", 6, -1, "FooBar"},
        {"x := FooBar(1)", 12, -1, "FooBar"},  // right behind the word
        {"x := FooBar(1)", 13, -1, ""},        // on the digit
        {"x := FooBar(1)", 1, -1, "x"},
        {"x := FooBar(1)", 2, -1, "x"},
        {"x := FooBar(1)", 3, -1, ""},
        {"x := FooBar(1)", 4, -1, ""},
        {"x := FooBar(1)", 15, -1, ""},
        {"x := FooBar(1)", 16, -1, ""},        // past the end of the line
        {"abc", 4, -1, "abc"},
        {"abc", 5, -1, ""},
        {"_a1 b2", 2, -1, "_a1"},
        {"1abc", 1, -1, ""},
        {"a.b", 3, -1, "b"},
        {"\tName", 3, 2, "Name"},  // the tab counts two columns
        {"\tName", 3, -1, "Name"},  // unexpanded: one column
        {"\tName", 2, 4, ""},
        {"", 1, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIdentifierAtColumn(c.Line, c.Column, c.Tab), c.Expected) << c.Line << " @" << c.Column;
}

TEST(StripLineComment, RemovesTheDelimiters) {
    struct Case {
        const char* Text;
        const char* Expected;
        char Style;  // 0: untouched
    };
    // Delimiters go only when the pair encloses the whole text, so a first closer before the end
    // leaves the text as it is. The bracket-star and slash forms also lose the blanks around the
    // note, while the curly form keeps them.
    const Case cases[] = {
        {"(* note *)", "note", '('},
        {"(*)", "", '('},  // the closer overlaps the opener
        {"(**)", "", '('},
        {"(* a *) b *)", "(* a *) b *)", 0},  // the first closer is not the end
        {"// note ", "note", '/'},
        {"//", "", '/'},
        {"{ note }", " note ", '{'},
        {"{}", "", '{'},
        {"{ a } b }", "{ a } b }", 0},
        {"{", "{", 0},
        {"x", "x", 0},
        {"", "", 0},
        {"# plain", "# plain", 0},
        {"(* open", "(* open", 0},
    };
    for (const Case& c : cases) {
        // Starts at 0, so a row that expects 0 passes whether the call clears the variable or
        // leaves it alone.
        char style = 0;
        EXPECT_EQ(StripLineComment(c.Text, style), c.Expected) << c.Text;
        EXPECT_EQ(style, c.Style) << c.Text;
    }
}

// Anything without one of the extensions pas, inc or int counts as C++, even a name with no
// extension. The extension is looked for in the last path part only, after either separator, so a
// folder called dir.pas doesn't make its file Pascal.
TEST(IsCppFile, OnlyThePascalExtensionsArePascal) {
    for (const char* name : {"unit1.pas", "X.PAS", "defs.inc", "A.Int", "C:\\x\\y.pas", "/src/y.Inc"})
        EXPECT_FALSE(IsCppFile(name)) << name;
    for (const char* name : {"unit1.cpp", "readme", "a.h", "a.hpp", "pas", "a.pas.bak", "dir.pas\\file",
                             "dir.pas/file", ".pasx"})
        EXPECT_TRUE(IsCppFile(name)) << name;
}

TEST(NormalizePath, ResolvesDotsAndJoinsWithBackslashes) {
    // A path without a leading forward slash is joined with backslashes and loses its leading
    // separators, as the server path shows. A path that starts with a forward slash keeps one root
    // slash and is joined with forward slashes, even where the input had a backslash. A trailing
    // separator goes, but an empty part in the middle stays. Names that merely begin with dots,
    // such as ..y, are ordinary parts and not steps.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b\\..\\c\\.\\d.h", "C:\\a\\c\\d.h"},
        {"\\dir\\x.h", "dir\\x.h"},
        {"a\\..\\..\\b", "a\\b"},
        {"C:/a/b/../c.h", "C:\\a\\c.h"},
        {"a/./b\\c/", "a\\b\\c"},
        {"..\\a", "..\\a"},
        {"a\\..", ""},
        {"a\\\\b", "a\\\\b"},  // an empty part stays
        {"\\\\server\\share\\x", "server\\share\\x"},
        {".", ""},
        {"", ""},
        {"/home/me/src/../inc/x.h", "/home/me/inc/x.h"},  // this system's root stays
        {"/", "/"},
        // Paths from this system's root that may already be normal, and
        // look-alikes.
        {"/home/me/src/x.h", "/home/me/src/x.h"},
        {"/home//me/x.h", "/home//me/x.h"},
        {"//home/x.h", "/home/x.h"},
        {"/home/x/", "/home/x"},
        {"/home/./x.h", "/home/x.h"},
        {"/home/..", "/"},
        {"/home/x/..", "/home"},
        {"/.x/..y/.../a.b", "/.x/..y/.../a.b"},
        {"/home\\x.h", "/home/x.h"},
        {"/x", "/x"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(NormalizePath(path), expected) << path;
}

// ---------------------------------------------------------------------------
// Model objects

class ModelObjects : public ::testing::Test {
protected:
    // Only the class, the routine and the file entry get a path. The field and the method have
    // none of their own, so the file name expected for them must come from the owning class.
    void SetUp() override {
        cls = model.AddClass("TFoo", 0);
        cls->SetFileName("C:\\src\\foo.pas");
        field = cls->Fields->AddField("FCount", 0, vsPrivate, "Integer");
        method = cls->Methods->AddMethod("Run", nullptr, mkProcedure, vsPublic, "");
        routine = model.Routines->AddRoutine("FreeAll", nullptr, mkProcedure, vsPublic, "");
        routine->SetFileName("C:\\src\\util.cpp");
        file = files.AddFile("C:\\src\\foo.pas");
        domain = model.Domains->AddDomain("Core");
    }

    TClasslist model;
    TFilesList files;
    // Borrowed pointers to objects made through model and files; the fixture never deletes them.
    TClassDescription* cls = nullptr;
    TFieldDescription* field = nullptr;
    TMethodDescription* method = nullptr;
    TProcDescription* routine = nullptr;
    TFileDescription* file = nullptr;
    TDomain* domain = nullptr;
};

TEST_F(ModelObjects, QualifiedNames) {
    EXPECT_EQ(GetQualifiedName(cls), "TFoo");
    EXPECT_EQ(GetQualifiedName(field), "TFoo.FCount");
    EXPECT_EQ(GetQualifiedName(method), "TFoo.Run");
    EXPECT_EQ(GetQualifiedName(routine), "FreeAll");
    EXPECT_EQ(GetQualifiedName(file), "foo.pas");
    // The domain is called Core, yet the answer is empty, just as for a null item, so a caller
    // can't tell the two apart by the result.
    EXPECT_EQ(GetQualifiedName(domain), "");
    EXPECT_EQ(GetQualifiedName(nullptr), "");
}

TEST_F(ModelObjects, ItemFileNames) {
    EXPECT_EQ(GetItemFileName(cls), "C:\\src\\foo.pas");
    EXPECT_EQ(GetItemFileName(field), "C:\\src\\foo.pas");
    EXPECT_EQ(GetItemFileName(method), "C:\\src\\foo.pas");
    EXPECT_EQ(GetItemFileName(routine), "C:\\src\\util.cpp");
    EXPECT_EQ(GetItemFileName(file), "C:\\src\\foo.pas");
    EXPECT_EQ(GetItemFileName(domain), "");
    EXPECT_EQ(GetItemFileName(nullptr), "");
}

TEST_F(ModelObjects, OwnerClasses) {
    EXPECT_EQ(GetOwnerClass(cls), cls);
    EXPECT_EQ(GetOwnerClass(field), cls);
    EXPECT_EQ(GetOwnerClass(method), cls);
    // Null is a normal answer for an item that exists but belongs to no class.
    EXPECT_EQ(GetOwnerClass(routine), nullptr);
    EXPECT_EQ(GetOwnerClass(file), nullptr);
    EXPECT_EQ(GetOwnerClass(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Form files

TEST(FormFileExists, FindsTheFormFileInAnyCaseAndWithEitherSeparator) {
    // The units asked for below, such as unit1.cpp, are not on disk; the form file alone decides
    // the answer.
    TempDir dir;
    dir.write("sub/unit1.dfm", "x");
    dir.write("sub/Unit2.DFM", "x");
    dir.write("sub/unit3.cpp", "x");
    const std::string sub = dir.file("sub");
    for (const std::string& name : {sub + "/unit1.cpp", sub + "\\unit1.cpp", sub + "/UNIT1.CPP", sub + "/unit1",
                                   sub + "/unit2.pas", sub + "\\UNIT2.H"})
        EXPECT_TRUE(FormFileExists(name)) << name;
    // unit3.cpp exists but has no form file beside it, and a bare folder or an empty name holds no
    // unit name to look for.
    for (const std::string& name : {sub + "/unit3.cpp", sub + "/", sub + "\\", std::string()})
        EXPECT_FALSE(FormFileExists(name)) << name;

    TFilesList files;
    EXPECT_TRUE(HasFormFile(files.AddFile(sub + "\\Unit1.cpp")));
    EXPECT_FALSE(HasFormFile(files.AddFile(sub + "\\unit3.cpp")));
    EXPECT_FALSE(HasFormFile(nullptr));
}

// ---------------------------------------------------------------------------
// Forms on demand

class FakeForm : public TComponent {
public:
    // Records whether the shared variable already points at this object while the constructor
    // runs. That holds only if CreateFormIfNeeded gets the memory, stores its address and then
    // constructs in place; a plain assignment from new would store the pointer too late.
    explicit FakeForm(TComponent* AOwner) : TComponent(AOwner) {
        ++Constructed;
        SeenInVariable = Variable == this;
        // Throws last, so the counter and the flag can still be read after a failed construction.
        if (Fail) throw std::runtime_error("constructor failed");
    }
    static inline FakeForm* Variable = nullptr;
    static inline bool Fail = false;
    static inline bool SeenInVariable = false;
    static inline int Constructed = 0;
};

class FormsOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this fixture, so TearDown has to put the previous hook back before the
        // fixture is destroyed.
        previous = mirvane::SetFormOwnerHook([this] { return &application; });
        FakeForm::Variable = nullptr;
        FakeForm::Fail = false;
        FakeForm::SeenInVariable = false;
        FakeForm::Constructed = 0;
    }
    void TearDown() override {
        mirvane::SetFormOwnerHook(previous);
        // A form owned by application is freed with the fixture, after TearDown; clearing the
        // variable keeps it from pointing at freed memory.
        FakeForm::Variable = nullptr;
    }

    TComponent application{nullptr};
    mirvane::FormOwnerHook previous;
};

TEST_F(FormsOnDemand, CreatesOnceWithTheOwnerFromTheHook) {
    CreateFormIfNeeded(FakeForm::Variable);
    ASSERT_NE(FakeForm::Variable, nullptr);
    EXPECT_TRUE(FakeForm::SeenInVariable);  // the variable was set before the constructor ran
    EXPECT_EQ(FakeForm::Variable->Owner(), &application);
    EXPECT_EQ(application.ComponentCount(), 1);
    FakeForm* first = FakeForm::Variable;
    // The second call finds the variable set and must leave it alone: same pointer, still one
    // construction.
    CreateFormIfNeeded(FakeForm::Variable);
    EXPECT_EQ(FakeForm::Variable, first);
    EXPECT_EQ(FakeForm::Constructed, 1);
    // The owner frees it (the sanitizer build checks the allocation pairs).
}

TEST_F(FormsOnDemand, AConstructorThatRaisesLeavesTheVariableNil) {
    FakeForm::Fail = true;
    EXPECT_THROW(CreateFormIfNeeded(FakeForm::Variable), std::runtime_error);
    // The flag checked next shows that the variable was set during construction, so null here
    // means it was reset before the exception reached the caller.
    EXPECT_EQ(FakeForm::Variable, nullptr);
    EXPECT_TRUE(FakeForm::SeenInVariable);
    EXPECT_EQ(application.ComponentCount(), 0);
    FakeForm::Fail = false;
    CreateFormIfNeeded(FakeForm::Variable);
    EXPECT_NE(FakeForm::Variable, nullptr);
    delete FakeForm::Variable;  // the same allocation, freed by a delete
    // Destruction must take the form off its owner's list, or application would free it a second
    // time.
    EXPECT_EQ(application.ComponentCount(), 0);
}

TEST_F(FormsOnDemand, WithoutAHookTheFormHasNoOwner) {
    mirvane::SetFormOwnerHook(nullptr);
    CreateFormIfNeeded(FakeForm::Variable);
    ASSERT_NE(FakeForm::Variable, nullptr);
    EXPECT_EQ(FakeForm::Variable->Owner(), nullptr);
    // With no owner, nothing else frees the form.
    delete FakeForm::Variable;
}

// ---------------------------------------------------------------------------
// Running a program

TEST(RunProgram, HandsProgramParametersFolderAndShowCommandToTheProcess) {
    std::vector<mirvane::ProcessStartInfo> seen;
    auto previous = mirvane::SetProcessHook([&](const mirvane::ProcessStartInfo& info) {
        seen.push_back(info);
        return true;
    });
    EXPECT_TRUE(RunProgram(" C:\\Program Files\\Help Workshop\\hcrtf.exe ", "  -x \"my help.hpj\" ", "C:\\help"));
    // The hook writes to the local vector, so it is taken out before the assertion below, which
    // can leave the test early.
    mirvane::SetProcessHook(previous);
    ASSERT_EQ(seen.size(), 1u);
    // Blanks around the program and the parameters are trimmed, while those inside the path and
    // the quotes stay.
    EXPECT_EQ(seen[0].Program, "C:\\Program Files\\Help Workshop\\hcrtf.exe");
    EXPECT_EQ(seen[0].Parameters, "-x \"my help.hpj\"");
    EXPECT_EQ(seen[0].WorkingFolder, "C:\\help");
    EXPECT_EQ(seen[0].ShowCommand, 5);  // shown in its current size and place
}

TEST(RunProgram, StartsTheProgramAndAnswersFalseWhenItCannot) {
    TempDir dir;
    const std::string out = dir.file("dump.txt");
    // Set before the start, because the child takes over the environment as it is at that moment.
    setenv("MIRVANE_ARGDUMP_OUT", out.c_str(), 1);
    const std::string helper = std::string(MIRVANE_TEST_BIN) + "/argdump";
    EXPECT_TRUE(RunProgram(helper, "one \"two words\"", dir.str()));
    // The test doesn't rely on RunProgram waiting for the program to end. It looks for the file up
    // to 2000 times, 5 ms apart, which gives the helper about ten seconds.
    for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The quoted part arrives as one argument without its quotes. The numbers match the lengths:
    // "one" has 3 characters, "two words" has 9.
    EXPECT_NE(text.find("arg 3 one\n"), std::string::npos) << text;
    EXPECT_NE(text.find("arg 9 two words\n"), std::string::npos) << text;
    // A missing program and an empty program name are both reported by the return value, not by an
    // exception.
    EXPECT_FALSE(RunProgram(dir.file("no such program"), "", dir.str()));
    EXPECT_FALSE(RunProgram("", "x", ""));
    unsetenv("MIRVANE_ARGDUMP_OUT");
}

}  // namespace
