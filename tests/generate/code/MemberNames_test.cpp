// Every name a member dialog would write (the member, a created field, a
// getter, a setter) is refused when any member of the class has it, of
// whatever kind: Pascal in any letter case, C++ exactly.
#include <gtest/gtest.h>

#include <functional>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "generate/code/AddField.h"
#include "generate/code/AddMethod.h"
#include "generate/code/AddProperty.h"
#include "support/Gui.h"
#include "tests/generate/code/MemberDialogFixture.h"

namespace {

class MemberNamesTest : public mirvane::test::MemberDialogTest<TAddFieldDLG> {
protected:
    void SetUp() override {
        MemberDialogTest::SetUp();
        if (HasFatalFailure()) return;
        // TFoo: the field A and, beside it, FSelected and the method Draw;
        // TBar: the constructor TBar and the field FCount, the method Paint.
        TParameterList none(lgPascal);
        foo->Fields->AddField("FSelected", lgPascal, vsPrivate, "Boolean");
        foo->Methods->AddMethod("Draw", &none, mkProcedure, vsPublic, "");
        TParameterList noneCpp(lgCpp);
        bar->Fields->AddField("FCount", lgCpp, vsPrivate, "int");
        bar->Methods->AddMethod("Paint", &noneCpp, mkFunction, vsPublic, "void");
    }
    template <typename TDialog>
    std::unique_ptr<TDialog, mirvane::test::FormFreer> OpenDialog(TClassDescription* Class) {
        std::unique_ptr<TDialog, mirvane::test::FormFreer> d(mirvane::Make<TDialog>(Application));
        d->Prepare(&model, Class);
        return d;
    }
    // Applies, answering the refusal's box when one is expected; the
    // message it showed.
    static std::string ApplyMessage(TNewDialog* Dialog, bool Refusal, bool& Applied) {
        mirvane::test::SeenDialog seen;
        mirvane::test::Answers answers;
        if (Refusal) answers.Message(mbOK, &seen);
        Applied = Dialog->Apply();
        return seen.Message;
    }
};

struct NameCase {
    const char* What;
    bool Cpp;
    // Opens and fills a dialog; answers it.
    std::function<TNewDialog*()> Fill;
    const char* Refused;  // the name in the refusal, nullptr when accepted
};

TEST_F(MemberNamesTest, EveryNameWrittenIsCheckedAgainstEveryMember) {
    // A case's dialog lives until the case is done.
    std::vector<std::unique_ptr<TControl, mirvane::test::FormFreer>> open;
    auto field = [&](TClassDescription* Class, const char* Name, const char* Type) {
        auto d = OpenDialog<TAddFieldDLG>(Class);
        d->FieldNameEdit->SetText(Name);
        d->TypeCOB->SetText(Type);
        d->OnChangeValue(d.get());
        TNewDialog* raw = d.get();
        open.emplace_back(d.release());
        return raw;
    };
    auto method = [&](TClassDescription* Class, const char* Name) {
        auto d = OpenDialog<TAddMethodDLG>(Class);
        d->MethodnameEdit->SetText(Name);
        d->UpdateButtons();
        TNewDialog* raw = d.get();
        open.emplace_back(d.release());
        return raw;
    };
    // A property of type Integer (int), with the Get method named Read when
    // Read is not empty and the field named Field when Field is not empty.
    auto property = [&](TClassDescription* Class, const char* Name, const char* Read, const char* Write,
                        const char* Field) {
        auto d = OpenDialog<TAddPropertyDLG>(Class);
        d->FieldNameEdit->SetText(Name);
        d->TypeCOB->SetText(Class->Language == lgPascal ? "Integer" : "int");
        if (*Read) {
            d->CreateGetMethodCHB->SetChecked(true);
            d->ReadCOB->SetText(Read);
        }
        if (*Write) {
            d->CreateSetMethodCHB->SetChecked(true);
            d->WriteCOB->SetText(Write);
        }
        if (*Field) {
            d->CreateFieldCHB->SetChecked(true);
            d->CreateFieldNameEdit->SetText(Field);
            d->UseFieldForReadCHB->SetChecked(true);
        }
        d->UpdateButtons();
        TNewDialog* raw = d.get();
        open.emplace_back(d.release());
        return raw;
    };
    const std::vector<NameCase> cases{
        {"a Pascal getter named like a field", false,
         [&] { return property(foo, "Selected", "FSelected", "", ""); }, "FSelected"},
        {"a Pascal setter named like a field in another case", false,
         [&] { return property(foo, "Selected", "", "fselected", ""); }, "fselected"},
        {"a Pascal property named like a method", false,
         [&] { return property(foo, "DRAW", "", "", "FDraw"); }, "DRAW"},
        {"a Pascal property's field named like a method", false,
         [&] { return property(foo, "Shown", "", "", "draw"); }, "draw"},
        {"a Pascal method named like a field", false, [&] { return method(foo, "fSelected"); },
         "fSelected"},
        {"a Pascal field named like a method", false, [&] { return field(foo, "Draw", "Integer"); },
         "Draw"},
        {"a C++ method named like a field", true, [&] { return method(bar, "FCount"); }, "FCount"},
        {"a C++ field named like a method", true, [&] { return field(bar, "Paint", "int"); },
         "Paint"},
        {"a C++ property named like a method", true,
         [&] { return property(bar, "Paint", "", "", "FPaint"); }, "Paint"},
        {"a C++ getter named like a field", true,
         [&] { return property(bar, "Count", "FCount", "", ""); }, "FCount"},
        {"a C++ field named like a method in another case", true,
         [&] { return field(bar, "paint", "int"); }, nullptr},
        {"a Pascal property whose names are all free", false,
         [&] { return property(foo, "Level", "GetLevel", "SetLevel", "FLevel"); }, nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = c.Cpp ? h : pas;
        const std::string before = Text(file);
        TNewDialog* d = c.Fill();
        bool applied = false;
        const std::string message = ApplyMessage(d, c.Refused != nullptr, applied);
        if (c.Refused) {
            EXPECT_FALSE(applied);
            EXPECT_EQ(message, std::string("A member with name \"") + c.Refused + "\" already exists in class \"" +
                                   (c.Cpp ? "TBar" : "TFoo") + "\"!");
            EXPECT_EQ(Text(file), before) << "nothing is written";
        } else {
            EXPECT_TRUE(applied) << message;
            EXPECT_EQ(message, "");
            EXPECT_NE(Text(file), before);
        }
        open.clear();
    }
}

}  // namespace
