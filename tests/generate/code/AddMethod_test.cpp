// The add method dialog in the simulated IDE: the form per language, the
// descriptions it builds and what reaches the buffers and the model.
#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "generate/code/AddMethod.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "tests/generate/code/MemberDialogFixture.h"

using mirvane::test::BarHeader;
using mirvane::test::BarSource;
using mirvane::test::FooUnit;
using mirvane::test::HostFixture;

namespace {

// After holds Before with Piece inserted once.
::testing::AssertionResult InsertedOnce(const std::string& Before, const std::string& After, const std::string& Piece) {
    const size_t at = After.find(Piece);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no " << Piece << " in\n" << After;
    std::string rest = After;
    rest.erase(at, Piece.size());
    if (rest != Before) return ::testing::AssertionFailure() << "more changed than " << Piece << ":\n" << After;
    return ::testing::AssertionSuccess();
}

class AddMethodTest : public mirvane::test::MemberDialogTest<TAddMethodDLG> {
protected:
    void Name(TAddMethodDLG* d, const std::string& Text) {
        d->MethodnameEdit->SetText(Text);
        d->UpdateButtons();
    }
};

TEST_F(AddMethodTest, TheFormFollowsTheLanguage) {
    auto d = Open(foo);
    EXPECT_EQ(d->Dir3CHB->Caption(), "Dynamic");
    EXPECT_TRUE(d->Dir5CHB->Visible());
    EXPECT_TRUE(d->TypeProcedureRB->Visible());
    EXPECT_TRUE(d->TypeProcedureRB->Checked());
    EXPECT_FALSE(d->ImplementationTargetE->Visible());
    EXPECT_FALSE(d->FunctionResultTypeExtCOB->Visible());
    EXPECT_TRUE(d->IdentSyntaxCheckCHB->Visible());
    EXPECT_EQ(d->ClassLanguageModeL->Caption(), "(Pascal class)");

    d->ClassesCOB->SetItemIndex(d->ClassesCOB->Items()->IndexOf("TBar"));
    d->ClassesCOBChange(d->ClassesCOB);
    EXPECT_EQ(d->Dir3CHB->Caption(), "const");
    EXPECT_EQ(d->Dir4CHB->Caption(), "__fastcall");
    EXPECT_FALSE(d->Dir5CHB->Visible());
    EXPECT_FALSE(d->TypeProcedureRB->Visible());
    EXPECT_TRUE(d->TypeFunctionRB->Checked());
    EXPECT_EQ(d->TypeFunctionRB->Left(), 8) << "the kinds close up from the left";
    EXPECT_TRUE(d->ImplementationTargetE->Visible());
    EXPECT_EQ(d->ImplementationTargetE->Text(), cpp);
    EXPECT_FALSE(d->IdentSyntaxCheckCHB->Visible());
    EXPECT_FALSE(d->InlineImplicitCHB->Enabled());
    d->InlineCHB->SetChecked(true);
    EXPECT_TRUE(d->InlineImplicitCHB->Enabled());
}

TEST_F(AddMethodTest, DirectiveBoxesKeepTheirRules) {
    auto d = Open(foo);
    d->Dir1CHB->SetChecked(true);
    EXPECT_TRUE(d->Dir2CHB->Checked()) << "abstract implies virtual";
    d->Dir4CHB->SetChecked(true);
    EXPECT_FALSE(d->Dir2CHB->Checked());
    d->Dir3CHB->SetChecked(true);
    EXPECT_FALSE(d->Dir4CHB->Checked());
    EXPECT_TRUE(d->Dir3CHB->Checked());
    EXPECT_FALSE(d->MessageIDCHB->Enabled());
    d->messageCHB->SetChecked(true);
    EXPECT_TRUE(d->MessageIDCHB->Enabled());
    Name(d.get(), "WMPaint");
    EXPECT_FALSE(d->OkBTN->Enabled()) << "a message handler needs its message";
    d->MessageIDCHB->SetText("WM_PAINT");
    d->UpdateButtons();
    EXPECT_TRUE(d->OkBTN->Enabled());
}

TEST_F(AddMethodTest, ACppVirtualFastcallDestructorIsDeclaredAndImplemented) {
    auto d = Open(bar);
    d->TypeDestructorRB->SetChecked(true);
    EXPECT_EQ(d->MethodnameEdit->Text(), "~TBar");
    EXPECT_TRUE(d->MethodnameEdit->ReadOnly());
    d->Dir2CHB->SetChecked(true);
    d->Dir4CHB->SetChecked(true);
    EXPECT_TRUE(d->Dir2CHB->Checked()) << "C++ directives are not exclusive";
    ASSERT_TRUE(d->OkBTN->Enabled());
    ASSERT_TRUE(d->Apply());
    EXPECT_TRUE(InsertedOnce(BarHeader, Text(h), "\r\n    virtual __fastcall ~TBar();"));
    EXPECT_TRUE(InsertedOnce(BarSource, Text(cpp),
                             "\r\n__fastcall TBar::~TBar()\r\n{\r\n    //TODO: Add your source code here\r\n}\r\n"));
    TMethodDescription* m = bar->Methods->FindMethod("~TBar");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, mkDestructor);
    EXPECT_EQ(m->Directives, mdVirtual | mdFastcall);
    ASSERT_EQ(services.Opened.size(), 1u);
    EXPECT_EQ(services.Opened[0].first, cpp);
    host.Host().Buffer(h)->Undo();
    host.Host().Buffer(cpp)->Undo();
    EXPECT_EQ(Text(h), BarHeader);
    EXPECT_EQ(Text(cpp), BarSource);

    // Overloads count as duplicates too.
    mirvane::test::SeenDialog seen;
    mirvane::test::Answers answers;
    answers.Message(mbOK, &seen);
    EXPECT_FALSE(d->Apply());
    EXPECT_EQ(seen.Message, "A member with name \"~TBar\" already exists in class \"TBar\"!");
}

TEST_F(AddMethodTest, ACppMethodWithoutAResultTypeReturnsVoid) {
    struct Case {
        const char* Result;
        const char* Ext;
        const char* Declared;
    } cases[] = {{"", "", "\r\n    void Draw();"}, {"", "*", "\r\n    void Draw();"}, {"int", "*", "\r\n    int * Draw();"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Declared);
        host.Host().Buffer(h)->Change(BarHeader);
        host.Host().Buffer(cpp)->Change(BarSource);
        bar->Methods->Clear();
        auto d = Open(bar);
        d->MethodnameEdit->SetText("Draw");
        d->FunctionResultTypeCOB->SetText(c.Result);
        d->FunctionResultTypeExtCOB->SetItemIndex(d->FunctionResultTypeExtCOB->Items()->IndexOf(c.Ext));
        ASSERT_TRUE(d->OkBTN->Enabled());
        ASSERT_TRUE(d->Apply());
        EXPECT_TRUE(InsertedOnce(BarHeader, Text(h), c.Declared)) << Text(h);
        TMethodDescription* m = bar->Methods->FindMethod("Draw");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->ResultType, std::string(c.Declared).substr(6, std::string(c.Declared).find(" Draw") - 6));
    }
}

TEST_F(AddMethodTest, APascalFunctionCallsInheritedAndItsNameIsTrimmed) {
    auto d = Open(foo);
    d->TypeFunctionRB->SetChecked(true);
    Name(d.get(), " Execute ");
    d->ArgumentsEdit->SetText("msg: string");
    EXPECT_FALSE(d->OkBTN->Enabled()) << "a Pascal function needs its result";
    d->FunctionResultTypeCOB->SetText("string");
    d->Dir2CHB->SetChecked(true);
    d->CallInheritedCHB->SetChecked(true);
    d->UpdateButtons();
    ASSERT_TRUE(d->Apply());
    const std::string text = Text(pas);
    EXPECT_NE(text.find("\r\n        function Execute(msg: string): string; virtual;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nresult :=     inherited Execute(msg);\r\n"), std::string::npos) << text;
    EXPECT_TRUE(foo->Methods->FindMethod("Execute"));
    EXPECT_EQ(foo->Methods->FindMethod(" Execute "), nullptr);
}

TEST_F(AddMethodTest, InheritedCallsFillTheTemplatesExactly) {
    TMethodDescription p(foo, lgPascal);
    p.Name = "Proc";
    p.Kind = mkProcedure;
    p.Parameters = std::make_unique<TParameterList>(lgPascal);
    EXPECT_EQ(TAddMethodDLG::InheritedCall(&p, foo), "    inherited Proc;");
    p.Parameters->ParseText("a, b: Integer; var c: string");
    EXPECT_EQ(TAddMethodDLG::InheritedCall(&p, foo), "    inherited Proc(a, b, c);");

    TMethodDescription c(bar, lgCpp);
    c.Name = "Paint";
    c.Kind = mkFunction;
    c.Parameters = std::make_unique<TParameterList>(lgCpp);
    c.Parameters->ParseText("int a, char* b");
    EXPECT_EQ(TAddMethodDLG::InheritedCall(&c, bar), "TObject::Paint( a,  b);");
}

TEST_F(AddMethodTest, NothingWrittenKeepsTheDialogOpenAndAddsNothing) {
    std::string renamed = FooUnit;
    renamed.replace(renamed.find("TFoo"), 4, "TFob");
    host.Host().Buffer(pas)->Change(renamed);
    auto d = Open(foo);
    Name(d.get(), "Run");
    EXPECT_FALSE(d->Apply());
    EXPECT_EQ(Text(pas), renamed);
    EXPECT_EQ(foo->Methods->FindMethod("Run"), nullptr);
    EXPECT_TRUE(services.Opened.empty());
}

TEST_F(AddMethodTest, ADeclarationWithoutItsImplementationIsAddedAndReported) {
    auto d = Open(bar);
    Name(d.get(), "Draw");
    d->ImplementationTargetE->SetText(host.Dir().file("gone/Missing.cpp"));
    d->UpdateButtons();
    mirvane::test::SeenDialog seen;
    mirvane::test::Answers answers;
    answers.Message(mbOK, &seen);
    EXPECT_FALSE(d->Apply());
    EXPECT_EQ(seen.Message, "The declaration of \"Draw\" was written, but its implementation could not be written.");
    EXPECT_NE(Text(h).find("Draw();"), std::string::npos);
    EXPECT_TRUE(bar->Methods->FindMethod("Draw")) << "the model follows the file";
    EXPECT_EQ(services.Changed.size(), 1u);
}

TEST_F(AddMethodTest, PascalIdentifierChecks) {
    settings->CheckIdentSyntax = true;
    auto d = Open(foo);
    d->TypeFunctionRB->SetChecked(true);
    Name(d.get(), "Run");
    d->FunctionResultTypeCOB->SetText("array of x");
    d->UpdateButtons();
    mirvane::test::SeenDialog seen;
    mirvane::test::Answers answers;
    answers.Message(mbOK, &seen);
    EXPECT_FALSE(d->Apply());
    EXPECT_EQ(seen.Message, "The value in field \"Function Result\" is not a valid identifier!");
    EXPECT_EQ(Text(pas), FooUnit);
}

}  // namespace
