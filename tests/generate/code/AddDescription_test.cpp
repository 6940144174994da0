// The add description dialog in the simulated IDE: what each item allows,
// the directive buttons, the text questions, the four locations written
// into the buffers (and read back by the description reader), the stored
// placement and the models it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "controls/TreeViewExt.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/MVSettings.h"
#include "core/project/WindowPlacementSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "generate/code/AddDescription.h"
#include "generate/help/HelpDescriptionParser.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "tests/generate/code/MemberDialogFixture.h"
#include "vcl/FileDialogs.h"

namespace {

using namespace mirvane::adddesc;

const std::string FooBarUnit =
    "unit FooBar;\r\n\r\ninterface\r\n\r\ntype\r\n  TFoo = class(TObject)\r\n  private\r\n    A: Integer;\r\n"
    "  public\r\n    procedure Bar;\r\n    property Count: Integer read A;\r\n  end;\r\n\r\nprocedure Helper;\r\n\r\n"
    "implementation\r\n\r\nprocedure TFoo.Bar;\r\nbegin\r\nend;\r\n\r\nprocedure Helper;\r\nbegin\r\nend;\r\n\r\nend.\r\n";
const std::string DrawHeader = "class TBar : public TObject\r\n{\r\npublic:\r\n    void Draw();\r\n};\r\n";
const std::string DrawSource = "#include \"Bar.h\"\r\n\r\nvoid TBar::Draw()\r\n{\r\n}\r\n";

std::string Golden(const std::string& Name, const std::string& Actual) {
    const std::string path = std::string(MIRVANE_FIXTURES) + "/adddescription/" + Name;
    const char* update = std::getenv("MIRVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") std::ofstream(path, std::ios::binary | std::ios::trunc) << Actual;
    return mirvane::test::ReadFileBytes(path);
}

class AddDescriptionTest : public mirvane::test::MemberDialogTest<TAddDescriptionDLG> {
protected:
    AddDescriptionTest() {
        UnitName = "FooBar.pas";
        UnitText = FooBarUnit;
        HeaderText = DrawHeader;
        SourceText = DrawSource;
    }
    void SetUp() override {
        MemberDialogTest::SetUp();
        fooBar = foo->Methods->FindMethod("Bar");
        draw = bar->Methods->FindMethod("Draw");
        field = foo->Fields->FindField("A");
        count = foo->Fields->FindField("Count");
        helper = model.Routines->FindRoutine("Helper");
        ASSERT_TRUE(fooBar && draw && field && count && helper);
        ASSERT_TRUE(count->IsProperty);
    }
    void TearDown() override {
        if (dlg) dlg->Free();
        mirvane::ClearModalAnswers();
        mirvane::ClearFileDialogAnswers();
        MemberDialogTest::TearDown();
    }
    // The dialog as Execute fills it, not shown.
    TAddDescriptionDLG* Open(TObject* Item, TClasslist* List = nullptr) {
        if (dlg) dlg->Free();
        dlg = mirvane::Make<TAddDescriptionDLG>(Application);
        dlg->ClassList = List ? List : &model;
        dlg->Item = Item;
        dlg->RefreshSymbol();
        return dlg;
    }
    // Execute with Steps run on the open dialog.
    bool Run(TObject* Item, std::function<void(TCustomForm*)> Steps) {
        if (dlg) dlg->Free();
        dlg = mirvane::Make<TAddDescriptionDLG>(Application);
        mirvane::AddModalAnswer("Add Description", Steps);
        return dlg->Execute(&model, Item);
    }
    std::string Text(const std::string& File) { return host.Host().BufferText(File); }
    // What the description reader makes of a buffer.
    TDescription* ReadBack(TDescriptionList& List, const std::string& File, int Language) {
        const std::string text = Text(File);
        TMemoryStream stream;
        stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_TRUE(List.ParseStream(Language, &stream, nullptr, File, true));
        return List.Count() == 1 ? List.Sorted()[0] : nullptr;
    }

    TMethodDescription *fooBar = nullptr, *draw = nullptr;
    TFieldDescription *field = nullptr, *count = nullptr;
    TProcDescription* helper = nullptr;
    TAddDescriptionDLG* dlg = nullptr;
};

TEST_F(AddDescriptionTest, WhatEachItemAllows) {
    TFilesList files;
    TFileDescription& file = *files.AddFile(pas);
    struct Case {
        const char* What;
        TObject* Item;
        std::string Symbol, Unit;
        bool Decl, Impl, Ok;
    } cases[] = {
        {"no item", nullptr, "", "", true, false, false},
        {"class", foo, "TFoo", pas, true, false, true},
        {"field", field, "TFoo.A", pas, true, false, true},
        {"property", count, "TFoo.Count", pas, true, false, true},
        {"method", fooBar, "TFoo.Bar", pas, true, true, true},
        {"C++ method", draw, "TBar.Draw", h, true, true, true},
        // Nothing the generator can place: no owning class.
        {"routine", helper, "Helper", pas, true, true, false},
        {"file", &file, "FooBar.pas", pas, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Open(c.Item);
        EXPECT_EQ(dlg->SymbolNameE->Text(), c.Symbol);
        EXPECT_EQ(dlg->UnitL->Caption(), c.Unit);
        EXPECT_EQ(dlg->InsertPosDeclRB->Enabled(), c.Decl);
        EXPECT_EQ(dlg->InsertPosImplRB->Enabled(), c.Impl);
        EXPECT_EQ(dlg->OkBTN->Enabled(), c.Ok);
        EXPECT_EQ(dlg->ApplyBTN->Enabled(), c.Ok);
        EXPECT_TRUE(dlg->InsertPosBOFRB->Enabled() && dlg->InsertPosEOFRB->Enabled());
        if (!c.Ok) {
            dlg->InsertPosEOFRB->SetChecked(true);
            EXPECT_FALSE(dlg->OkBTN->Enabled()) << "no location makes it placeable";
            EXPECT_FALSE(dlg->InsertDescription());
        }
    }
    EXPECT_EQ(Text(pas), FooBarUnit);
    EXPECT_TRUE(services.Opened.empty());
}

TEST_F(AddDescriptionTest, ALocationThatBecomesDisabledIsUncheckedAndOkFollows) {
    Open(fooBar);
    dlg->InsertPosImplRB->SetChecked(true);
    EXPECT_TRUE(dlg->OkBTN->Enabled());
    dlg->Item = foo;
    dlg->RefreshSymbol();
    EXPECT_FALSE(dlg->InsertPosImplRB->Checked());
    EXPECT_FALSE(dlg->OkBTN->Enabled()) << "no location is checked";
    dlg->InsertPosDeclRB->SetChecked(true);
    EXPECT_TRUE(dlg->OkBTN->Enabled());
}

TEST_F(AddDescriptionTest, DirectivesReplaceOrPrecedeTheSelection) {
    struct Case {
        const char* Format;
        int Start, Length;
        std::string Text;
        int SelStart, SelLength;
    } cases[] = {
        {kInclude, 3, 0, "ab <%INCLUDE %>cd", 3, 12},
        {kLink, 3, 0, "ab <%LINK %>cd", 3, 9},
        {kSeeAlso, 3, 0, "ab <%SEEALSO %>cd", 3, 12},
        {kExample, 3, 0, "ab <%EXAMPLE%>cd", 3, 11},
        {kSeeAlso, 3, 2, "ab <%SEEALSO cd%>", 3, 14},
        {kInclude, 0, 2, "<%INCLUDE ab%> cd", 0, 14},
        // The example directive goes in front of the selected text.
        {kExample, 3, 2, "ab <%EXAMPLE%>cd", 3, 11},
        // A selection past the end is cut to the text.
        {kLink, 4, 9, "ab c<%LINK d%>", 4, 10},
        {kLink, 9, 0, "ab cd<%LINK %>", 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " at " + std::to_string(c.Start) + "+" + std::to_string(c.Length));
        TDirectiveEdit e = ApplyDirective("ab cd", c.Start, c.Length, c.Format);
        EXPECT_EQ(e.Text, c.Text);
        EXPECT_EQ(e.SelStart, c.SelStart);
        EXPECT_EQ(e.SelLength, c.SelLength);
    }
    // Through the buttons: TList selected in the memo becomes a see-also
    // directive naming it, selected.
    Open(fooBar);
    dlg->DescriptionMemo->SetText("Draws it.TList");
    dlg->DescriptionMemo->SetSelStart(9);
    dlg->DescriptionMemo->SetSelLength(5);
    dlg->AddSeeAlsoBTN->Click();
    EXPECT_EQ(dlg->DescriptionMemo->Text(), "Draws it.<%SEEALSO TList%>");
    EXPECT_EQ(dlg->DescriptionMemo->SelText(), "<%SEEALSO TList%>");
    dlg->DescriptionMemo->SetSelStart(0);
    dlg->DescriptionMemo->SetSelLength(5);
    dlg->AddExampleBTN->Click();
    EXPECT_EQ(dlg->DescriptionMemo->Text(), "<%EXAMPLE%>Draws it.<%SEEALSO TList%>");
}

// Chosen through the item chooser, written before the implementation,
// opened at its line, read back as typed, undone in one step.
TEST_F(AddDescriptionTest, ADescriptionBeforeAPascalImplementationReadsBackAsTyped) {
    const bool ok = Run(nullptr, [&](TCustomForm*) {
        EXPECT_FALSE(dlg->OkBTN->Enabled()) << "no item yet";
        mirvane::AddModalAnswer("Select Item", [](TCustomForm* Form) {
            auto* chooser = static_cast<TItemChooseDLG*>(Form);
            TTreeNodes* nodes = chooser->TreeView->Items();
            nodes->GetFirstNode()->Expand(false);
            for (TTreeNode* n = nodes->GetFirstNode(); n != nullptr; n = n->GetNext())
                if (n->Text() == "TFoo") n->Expand(false);
            for (TTreeNode* n = nodes->GetFirstNode(); n != nullptr; n = n->GetNext())
                if (n->Text() == "Bar") chooser->TreeView->SetSelected(n);
            chooser->OkBTN->Click();
        });
        dlg->ChooseSymbolBTN->Click();
        EXPECT_EQ(dlg->Item, fooBar);
        EXPECT_EQ(dlg->SymbolNameE->Text(), "TFoo.Bar");
        dlg->InsertPosImplRB->SetChecked(true);
        dlg->DescriptionMemo->SetText("Draws it.TList");
        dlg->DescriptionMemo->SetSelStart(9);
        dlg->DescriptionMemo->SetSelLength(5);
        dlg->AddSeeAlsoBTN->Click();
        dlg->OkBTN->Click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(Text(pas), Golden("impl.pas", Text(pas)));
    const std::string block = "//MV_Desc_Begin(TFoo.Bar)\r\n{Draws it.<%SEEALSO TList%>}\r\n//MV_Desc_End\r\n";
    EXPECT_NE(Text(pas).find(block + "procedure TFoo.Bar;"), std::string::npos) << Text(pas);
    ASSERT_EQ(services.Opened.size(), 1u);
    EXPECT_EQ(services.Opened[0], std::make_pair(pas, 18));
    EXPECT_TRUE(services.Changed.empty()) << "the model is not changed";

    TDescriptionList list;
    TDescription* d = ReadBack(list, pas, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Symbol, "TFoo.Bar");
    EXPECT_EQ(d->Text, "Draws it.");
    ASSERT_EQ(d->SeeAlsoCount(), 1);
    EXPECT_EQ(d->SeeAlsoItems(0), "TList");

    EXPECT_TRUE(host.Host().SaveFile(pas));
    EXPECT_EQ(mirvane::test::ReadFileBytes(pas), Golden("impl.pas", Text(pas)));
    EXPECT_TRUE(host.Host().Undo(pas));
    EXPECT_EQ(Text(pas), FooBarUnit);
}

// What closes a comment early goes in escaped, and comes back as typed.
TEST_F(AddDescriptionTest, CommentClosersInTheTextComeBackFromTheReader) {
    struct Case {
        TObject* Item;
        std::string File;
        int Language;
    } cases[] = {{fooBar, pas, 0}, {draw, h, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Open(c.Item);
        const std::string typed = "a } b *) c */ d\r\nMV_Desc_End\r\nlast";
        dlg->DescriptionMemo->SetText(typed);
        ASSERT_TRUE(dlg->InsertDescription());
        TDescriptionList list;
        TDescription* d = ReadBack(list, c.File, c.Language);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Text, typed);
        EXPECT_TRUE(host.Host().Undo(c.File));
    }
}

TEST_F(AddDescriptionTest, TheBeginAndTheEndOfTheFile) {
    struct Case {
        TRadioButton* TAddDescriptionDLG::*Location;
        const char* Golden;
        int Line;
    } cases[] = {{&TAddDescriptionDLG::InsertPosBOFRB, "bof.pas", 1},
                 {&TAddDescriptionDLG::InsertPosEOFRB, "eof.pas", 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Golden);
        services.Opened.clear();
        Open(count);
        (dlg->*c.Location)->SetChecked(true);
        dlg->DescriptionMemo->SetText("Two\r\nlines");
        dlg->ApplyBTN->Click();
        EXPECT_EQ(Text(pas), Golden(c.Golden, Text(pas)));
        ASSERT_EQ(services.Opened.size(), 1u);
        EXPECT_EQ(services.Opened[0].second, c.Line);
        EXPECT_TRUE(host.Host().Undo(pas));
        EXPECT_EQ(Text(pas), FooBarUnit);
    }
}

// A C++ method's implementation lives in the file that includes its
// header; a merged view knows no includes, the method's model does.
TEST_F(AddDescriptionTest, FromAMergedViewTheImplementationIsFoundThroughTheClassModel) {
    TClasslist view;
    view.SetShared(true);
    TClasslist none;
    view.Merge(&model, &none);
    Open(draw, &view);
    dlg->InsertPosImplRB->SetChecked(true);
    dlg->DescriptionMemo->SetText("Paints.");
    ASSERT_TRUE(dlg->InsertDescription());
    EXPECT_EQ(Text(cpp), "#include \"Bar.h\"\r\n\r\n//MV_Desc_Begin(TBar.Draw)\r\n/*Paints.*/\r\n//MV_Desc_End\r\n"
                         "void TBar::Draw()\r\n{\r\n}\r\n")
        << Text(cpp);
    EXPECT_EQ(Text(h), DrawHeader);
    dlg->Free();
    dlg = nullptr;
}

TEST_F(AddDescriptionTest, CancelAndTheCloseBoxAskBeforeTypedTextIsLost) {
    // Blanks only: no question.
    EXPECT_FALSE(Run(fooBar, [&](TCustomForm*) {
        dlg->DescriptionMemo->SetText("  \r\n\t");
        dlg->CancelBTN->Click();
    }));
    // Text typed: Cancel asks, and answered Cancel the dialog stays; its
    // next step is the close box, which asks the same, answered Yes.
    mirvane::test::SeenDialog first, second;
    bool stillOpen = false;
    if (dlg) dlg->Free();
    dlg = mirvane::Make<TAddDescriptionDLG>(Application);
    {
        mirvane::test::Answers answers;
        answers
            .Form("Add Description",
                  [&](TCustomForm*) {
                      dlg->DescriptionMemo->SetText("Kept.");
                      dlg->CancelBTN->Click();
                  })
            .Message(mbCancel, &first)
            .Form("Add Description",
                  [&](TCustomForm* Form) {
                      stillOpen = Form->Visible() && Form->ModalResult() == mrNone;
                      Form->Close();
                  })
            .Message(mbYes, &second);
        EXPECT_FALSE(dlg->Execute(&model, fooBar));
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(first.Message, SCancelQuestion);
    EXPECT_EQ(first.Buttons, (std::vector<std::string>{"&Yes", "Cancel"}));
    EXPECT_EQ(second.Message, SCancelQuestion);
    EXPECT_EQ(Text(pas), FooBarUnit);
}

TEST_F(AddDescriptionTest, LoadTextAsksBeforeReplacingTypedText) {
    const std::string file = host.Dir().write("About.txt", "From the file.\r\n<%EXAMPLE%>x");
    Open(fooBar);
    mirvane::AddFileDialogAnswer("", [&](TOpenDialog* d) {
        EXPECT_EQ(d->Filter(), "Description Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
        EXPECT_TRUE(d->Options().Contains(ofFileMustExist));
        return std::vector<std::string>{file};
    });
    dlg->LoadTextBTN->Click();
    EXPECT_EQ(dlg->DescriptionMemo->Text(), "From the file.\r\n<%EXAMPLE%>x") << "an empty memo asks nothing";

    dlg->DescriptionMemo->SetText("Mine.");
    mirvane::AddFileDialogAnswer("", [&](TOpenDialog*) { return std::vector<std::string>{file}; });
    mirvane::test::SeenDialog seen;
    {
        mirvane::test::Answers answers;
        answers.Message(mbNo, &seen);
        dlg->LoadTextBTN->Click();
    }
    EXPECT_EQ(seen.Message, SLoadQuestion);
    EXPECT_EQ(dlg->DescriptionMemo->Text(), "Mine.");
    mirvane::AddFileDialogAnswer("", [&](TOpenDialog*) { return std::vector<std::string>{file}; });
    {
        mirvane::test::Answers answers;
        answers.Message(mbYes);
        dlg->LoadTextBTN->Click();
    }
    EXPECT_EQ(dlg->DescriptionMemo->Text(), "From the file.\r\n<%EXAMPLE%>x");
}

TEST_F(AddDescriptionTest, AStoredPlacementIsAppliedAndTheNewOneCaptured) {
    TWindowPlacementSettings* record = settings->DialogPlacements->Find(kPlacementName);
    ASSERT_TRUE(record);
    EXPECT_FALSE(Run(foo, [&](TCustomForm* Form) {
        EXPECT_FALSE(record->StateSaved);
        Form->SetLeft(123);
        Form->SetTop(45);
        Form->SetModalResult(mrCancel);
    }));
    EXPECT_TRUE(record->StateSaved) << "captured though nothing was stored";
    EXPECT_EQ(record->Left, 123);
    EXPECT_EQ(record->Top, 45);
    record->Left = 17;
    record->Top = 29;
    Run(foo, [&](TCustomForm* Form) {
        EXPECT_EQ(Form->Left(), 17);
        EXPECT_EQ(Form->Top(), 29);
        Form->SetModalResult(mrCancel);
    });
}

TEST_F(AddDescriptionTest, TheModelsStayHeldForTheDialogsLife) {
    TClasslist other;
    ParsePascalText(&other, pas, FooBarUnit, false, false, nullptr);
    EXPECT_FALSE(model.Hold.IsHeld());
    Run(other.FindClass("TFoo"), [&](TCustomForm* Form) {
        EXPECT_TRUE(model.Hold.IsHeld());
        EXPECT_TRUE(other.Hold.IsHeld()) << "the item's own model";
        Form->SetModalResult(mrCancel);
    });
    EXPECT_TRUE(other.Hold.IsHeld());
    dlg->Free();
    dlg = nullptr;
    EXPECT_FALSE(other.Hold.IsHeld());
}

TEST_F(AddDescriptionTest, TheRunnerAnswersExecutesResult) {
    mirvane::AddModalAnswer("Add Description", [](TCustomForm* Form) {
        auto* d = static_cast<TAddDescriptionDLG*>(Form);
        d->DescriptionMemo->SetText("Counted.");
        d->OkBTN->Click();
    });
    EXPECT_TRUE(ExecuteAddDescriptionDialog(&model, count));
    EXPECT_NE(Text(pas).find("//MV_Desc_Begin(TFoo.Count)\r\n{Counted.}\r\n//MV_Desc_End\r\n    property Count"),
              std::string::npos)
        << Text(pas);
    mirvane::AddModalAnswer("Add Description", [](TCustomForm* Form) {
        mirvane::test::Key(VK_F1);
        Form->SetModalResult(mrCancel);
    });
    EXPECT_FALSE(ExecuteAddDescriptionDialog(&model, count));
    EXPECT_EQ(services.Help, std::vector<int>{404});
}

}  // namespace
