// The member dialogs' shared parts: the class combo, the lists beside the
// library, the implementation file and the file chooser.
#include <gtest/gtest.h>

#include <fstream>

#include "core/model/ClassList.h"
#include "core/model/IncludeFilesList.h"
#include "core/project/MVSettings.h"
#include "generate/code/AddField.h"
#include "generate/code/SelectFile.h"
#include "support/Gui.h"
#include "support/TempDir.h"
#include "vcl/FileDialogs.h"

namespace {

struct Freer {
    void operator()(TControl* Form) const { Form->Free(); }
};

class NewDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>(std::string());
        settings->ModuleFileName = dir.file("libmirvol.so");
        Settings = settings.get();
        dlg.reset(mirvane::Make<TAddFieldDLG>(Application));
    }
    void TearDown() override {
        dlg.reset();
        Settings = nullptr;
    }

    mirvane::test::TempDir dir;
    std::unique_ptr<TMVSettings> settings;
    TClasslist model;
    std::unique_ptr<TAddFieldDLG, Freer> dlg;
};

TEST_F(NewDialogTest, NestedClassesFollowTheirClassIndentedByDepth) {
    TClassDescription* outer = model.AddClass("TOuter", lgCpp);
    TClassDescription* a = outer->GetNestedClasses()->AddClass("TA", lgCpp);
    TClassDescription* deep = a->GetNestedClasses()->AddClass("TDeep", lgCpp);
    outer->GetNestedClasses()->AddClass("TB", lgCpp);
    TClassDescription* zed = model.AddClass("TZed", lgPascal);

    dlg->FillClassesCombo(&model, deep, dlg->ClassesCOB);
    TStrings* items = dlg->ClassesCOB->Items();
    ASSERT_EQ(items->Count(), 5);
    const std::vector<std::pair<std::string, int>> want{{"TOuter", 0}, {"TA", 1}, {"TDeep", 2}, {"TB", 1}, {"TZed", 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items->Strings(i), want[i].first);
        int indent = -7, image = -7;
        dlg->GetItemViewProps(dlg->ClassesCOB, i, indent, image);
        EXPECT_EQ(indent, want[i].second) << i;
        EXPECT_GE(image, 0) << i;
    }
    EXPECT_EQ(dlg->ClassesCOB->ItemIndex(), 2);
    EXPECT_EQ(dlg->SelectedClass(), deep);

    dlg->FillClassesCombo(&model, nullptr, dlg->ClassesCOB);
    EXPECT_EQ(dlg->ClassesCOB->ItemIndex(), -1);
    EXPECT_EQ(dlg->GetSelectedLanguage(), lgCpp);
    dlg->ClassesCOB->SetItemIndex(4);
    EXPECT_EQ(dlg->GetSelectedLanguage(), lgPascal);
    EXPECT_EQ(dlg->SelectedClass(), zed);

    TClasslist empty;
    dlg->FillClassesCombo(&empty, nullptr, dlg->ClassesCOB);
    EXPECT_EQ(dlg->ClassesCOB->Items()->Count(), 0);
}

TEST_F(NewDialogTest, DefaultImplFilePrefersTheHeadersOwnSourceFile) {
    struct Case {
        std::vector<std::string> Includers;
        std::string Want;
    };
    const std::vector<Case> cases{
        {{"/p/Bar.cpp", "/p/Foo.cpp"}, "/p/Foo.cpp"},
        {{"/p/Bar.cpp"}, "/p/Foo.h"},
        {{}, "/p/Foo.h"},
        // Another folder with the same base name is not the header's own.
        {{"/q/Foo.cpp"}, "/p/Foo.h"},
        // Stored names may differ in case and separator.
        {{"\\p\\FOO.CPP"}, "\\p\\FOO.CPP"},
    };
    for (const Case& c : cases) {
        TClasslist m;
        TClassDescription* cls = m.AddClass("TFoo", lgCpp);
        cls->SetFileName("/p/Foo.h");
        for (const std::string& f : c.Includers) m.Includes->Add(f)->Add("/p/Foo.h");
        dlg->FillClassesCombo(&m, cls, dlg->ClassesCOB);
        EXPECT_EQ(dlg->DefaultImplFile(&m, dlg->ClassesCOB), c.Want) << c.Want;
    }
    dlg->ClassesCOB->SetItemIndex(-1);
    EXPECT_EQ(dlg->DefaultImplFile(&model, dlg->ClassesCOB), "");
    EXPECT_EQ(dlg->ChooseImplFile(&model, dlg->ClassesCOB), "");
}

TEST_F(NewDialogTest, TypeListComesFromBesideTheLibraryWithAnyLineEnds) {
    dlg->TypeCOB->Items()->Add("Kept");
    dlg->LoadTypesList(dlg->TypeCOB);
    EXPECT_EQ(dlg->TypeCOB->Items()->Count(), 1) << "a missing list leaves the items";
    dir.write("c++types.lst", "int\r\nchar\nAnsiString\rbool\r\n");
    dlg->LoadTypesList(dlg->TypeCOB);
    TStrings* items = dlg->TypeCOB->Items();
    ASSERT_EQ(items->Count(), 4);
    EXPECT_EQ(items->Strings(0), "AnsiString");  // sorted
    EXPECT_EQ(items->Strings(3), "int");
    dir.write("messages.lst", "WM_PAINT\nWM_CLOSE\n");
    TComboBox messages(nullptr);
    messages.SetSorted(true);
    dlg->LoadMessagesList(&messages);
    EXPECT_EQ(messages.Items()->Count(), 2);
    EXPECT_EQ(messages.Items()->Strings(0), "WM_CLOSE");
}

TEST(Identifier, LetterOrUnderscoreFirstThenWordCharacters) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"B", true}, {"_x1", true}, {"Get_Count2", true}, {"", false},
        {"1B", false}, {"a b", false}, {"p*", false}, {"\xe4x", false}};
    for (const auto& [text, ok] : cases) EXPECT_EQ(mirvane::codegen::IsIdentifier(text), ok) << text;
}

class SelectFileTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.reset(mirvane::Make<TSelectFileDLG>(Application)); }
    mirvane::test::TempDir dir;
    std::unique_ptr<TSelectFileDLG, Freer> dlg;
};

TEST_F(SelectFileTest, OkTakesOnlyASelectedRowAndOtherAppendsUnselected) {
    TStringList files;
    files.Add("/src/Foo.h");
    files.Add("/src/Foo.cpp");
    const std::string other = dir.write("Other.cpp", "");
    mirvane::test::Answers answers;
    answers.Form("Select File", [&](TCustomForm* form) {
        auto* d = dynamic_cast<TSelectFileDLG*>(form);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->MsgL->Caption(), "pick one");
        ASSERT_EQ(d->FilesLV->Items()->Count(), 2);
        EXPECT_EQ(d->FilesLV->Items()->Item(1)->Caption(), "Foo.cpp");
        EXPECT_EQ(d->FilesLV->Items()->Item(1)->SubItems()->Strings(0), "/src/");
        EXPECT_FALSE(d->OkBTN->Enabled());
        d->OkBTNClick(d->OkBTN);
        EXPECT_EQ(d->ModalResult(), mrNone) << "nothing selected yet";
        mirvane::AddFileDialogAnswer("Open", [&](TOpenDialog* o) {
            EXPECT_EQ(o->FilterPairs().size(), 4u);
            return std::vector<std::string>{other};
        });
        mirvane::test::Click(d->OtherFileBTN);
        ASSERT_EQ(d->FilesLV->Items()->Count(), 3);
        EXPECT_FALSE(d->FilesLV->Items()->Item(2)->Selected());
        EXPECT_FALSE(d->OkBTN->Enabled());
        d->FilesLV->SetSelected(d->FilesLV->Items()->Item(2));
        EXPECT_TRUE(d->OkBTN->Enabled());
        mirvane::test::Click(d->OkBTN);
    });
    EXPECT_EQ(dlg->Execute("pick one", &files), 2);
    ASSERT_EQ(files.Count(), 3);
    EXPECT_EQ(files.Strings(2), other);
}

TEST_F(SelectFileTest, CancelAnswersMinusOneEvenWithARowSelected) {
    TStringList files;
    files.Add("/src/Foo.h");
    mirvane::test::Answers answers;
    answers.Form("Select File", [&](TCustomForm* form) {
        auto* d = dynamic_cast<TSelectFileDLG*>(form);
        d->FilesLV->SetSelected(d->FilesLV->Items()->Item(0));
        mirvane::test::Click(d->CancelBTN);
    });
    EXPECT_EQ(dlg->Execute("m", &files), -1);
}

}  // namespace
