#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/model/ClassList.h"

namespace {

TParameterList Params(uint8_t language, const char* text) {
    TParameterList l(language);
    l.ParseText(text);
    return l;
}

TEST(MethodList, PascalCaseVariantsAreTwoEntriesFindAnswersTheFirst) {
    TMethodDescriptionList list(nullptr, 0);
    auto p = Params(0, "a: Integer");
    TMethodDescription* foo = list.AddMethod("Foo", &p, mkProcedure, 0, "");
    TMethodDescription* FOO = list.AddMethod("FOO", &p, mkProcedure, 0, "");
    EXPECT_NE(foo, FOO);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindMethod("foo"), foo);
    // Re-adding either keeps its identity, also for the one behind the first.
    EXPECT_EQ(list.AddMethod("FOO", &p, mkProcedure, 0, ""), FOO);
    EXPECT_EQ(list.Count(), 2);
}

TEST(MethodList, CppOverloadsKeepIdentityOnReAdd) {
    TMethodDescriptionList list(nullptr, 1);
    auto pi = Params(1, "int");
    auto pc = Params(1, "char*");
    TMethodDescription* a = list.AddMethod("Set", &pi, mkFunction, 0, "void");
    TMethodDescription* b = list.AddMethod("Set", &pc, mkFunction, 0, "void");
    EXPECT_NE(a, b);
    a->Valid = 0;
    TMethodDescription* again = list.AddMethod("Set", &pi, mkFunction, 2, "int");
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->Valid, 1);
    EXPECT_EQ(a->Visibility, 2);
    EXPECT_EQ(a->ResultType, "int");
    EXPECT_EQ(list.AddMethod("Set", nullptr, mkFunction, 0, "void"), a);  // no params: the first overload
    EXPECT_TRUE(list.IsOverloaded(0));
    EXPECT_TRUE(list.IsOverloadedName("Set"));
    EXPECT_FALSE(list.IsOverloadedName("Get"));
    EXPECT_EQ(list.Items(0), a);
    EXPECT_EQ(list.Items(1), b);
}

// A parser's own list: a new member takes its parameters over (the list
// ends empty); a member found again keeps its own and leaves the list alone.
TEST(MethodList, AParsersListIsTakenOverOnlyByANewMember) {
    TMethodDescriptionList list(nullptr, 1);
    auto three = Params(1, "int a, char* b, long c = 0");
    TMethodDescription* m = list.AddMethod("Set", std::move(three), mkFunction, 0, "void");
    EXPECT_EQ(three.Count(), 0);
    ASSERT_EQ(m->Parameters->Count(), 3);
    EXPECT_EQ(m->Parameters->Language, 1);
    EXPECT_EQ(m->Parameters->Items(1)->ParamType, "char*");
    EXPECT_EQ(m->Parameters->Items(2)->DefaultValue, "0");
    auto again = Params(1, "int x, char* y, long z");
    EXPECT_EQ(list.AddMethod("Set", std::move(again), mkFunction, 0, "void"), m);
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(m->Parameters->Items(0)->Name, "a");
    // Many parameters live beside the list, not in it: they move as well.
    auto many = Params(1, "int a, int b, int c, int d, int e");
    TMethodDescription* other = list.AddMethod("Get", std::move(many), mkFunction, 0, "int");
    ASSERT_EQ(other->Parameters->Count(), 5);
    EXPECT_EQ(other->Parameters->Items(4)->Name, "e");
    EXPECT_EQ(many.Count(), 0);
}

TEST(MethodList, IsOverloadedFalseBetweenOtherNames) {
    TMethodDescriptionList list(nullptr, 1);
    list.AddMethod("A", nullptr, 1, 0, "");
    list.AddMethod("B", nullptr, 1, 0, "");
    list.AddMethod("C", nullptr, 1, 0, "");
    EXPECT_FALSE(list.IsOverloaded(1));
    EXPECT_THROW(list.Items(3), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
}

TEST(MethodList, AddReplacesTheFirstOfThatName) {
    TMethodDescriptionList list(nullptr, 1);
    list.AddMethod("A", nullptr, 1, 0, "");
    auto m = std::make_unique<TMethodDescription>(nullptr, 1);
    m->Name = "A";
    m->Valid = 0;
    TMethodDescription* raw = m.get();
    EXPECT_EQ(list.Add(std::move(m)), raw);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0), raw);
    EXPECT_EQ(raw->Valid, 1);
}

TEST(FieldList, CppDeclaratorsShareTheTypeButNotItsMarks) {
    TFieldDescriptionList list(nullptr, 1);
    list.AddCppFields("a, *b", "char", 1, 10, 2, 20, 3, 0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindField("a")->FieldType, "char ");
    EXPECT_EQ(list.FindField("b")->FieldType, "char *");
    EXPECT_EQ(list.FindField("b")->StartPos, 10);
    EXPECT_EQ(list.FindField("b")->EndLine, 3);
    TFieldDescriptionList l2(nullptr, 1);
    l2.AddCppFields("p, q", "int*", 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(l2.FindField("p")->FieldType, "int* ");
    EXPECT_EQ(l2.FindField("q")->FieldType, "int ");
}

TEST(FieldList, PascalDeclarationsAndReAddKeepIdentity) {
    TFieldDescriptionList list(nullptr, 0);
    list.AddPascalFields("A, B: Integer", 2, 1, 1, 9, 1, 0);
    ASSERT_EQ(list.Count(), 2);
    TFieldDescription* a = list.FindField("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FieldType, "Integer");
    a->Valid = 0;
    list.AddPascalFields("A: string", 2, 1, 1, 9, 1, 0);
    EXPECT_EQ(list.FindField("A"), a);
    EXPECT_EQ(a->FieldType, "string");
    EXPECT_EQ(a->Valid, 1);
}

TEST(RoutineList, DeleteMarkedByFileAndAll) {
    TClasslist model;
    TRoutineList* r = model.Routines.get();
    TProcDescription* a = r->AddRoutine("A", nullptr, 1, 0, "");
    a->SetFileName("C:\\x\\one.cpp");
    TProcDescription* b = r->AddRoutine("B", nullptr, 1, 0, "");
    b->SetFileName("C:\\x\\two.cpp");
    r->SetMark("c:\\X\\ONE.cpp", 0);
    EXPECT_EQ(a->Valid, 0);
    EXPECT_EQ(b->Valid, 1);
    // A name change after the index exists moves the routine with it.
    b->SetFileName("C:\\x\\one.cpp");
    r->SetMark("C:\\x\\one.cpp", 0);
    EXPECT_EQ(b->Valid, 0);
    r->DeleteMarked(0, "C:\\x\\two.cpp");
    EXPECT_EQ(r->Count(), 2);
    r->DeleteMarked(0, "");
    EXPECT_EQ(r->Count(), 0);
}

TEST(RoutineList, RoutinesOfAFileShareItsNameAndEachKeepsItsOwnText) {
    TClasslist model;
    TRoutineList* r = model.Routines.get();
    r->SetMark("C:\\x\\one.pas", 1);  // with the file index, as a run has it
    std::vector<TProcDescription*> all;
    for (const char* name : {"A", "B", "C"}) {
        all.push_back(r->AddRoutine(name, nullptr, 1, 0, ""));
        all.back()->SetFileName("C:\\x\\one.pas");
    }
    // Named alike, they hold one text; the same file in another letter case
    // is a text of its own, and the index still finds both.
    EXPECT_EQ(all[0]->FileName().data(), all[2]->FileName().data());
    all[1]->SetFileName("C:\\X\\ONE.pas");
    TProcDescription* d = r->AddRoutine("D", nullptr, 1, 0, "");
    d->SetFileName("C:\\x\\one.pas");
    EXPECT_EQ(d->FileName().data(), all[0]->FileName().data());
    EXPECT_EQ(all[0]->FileName(), "C:\\x\\one.pas");
    EXPECT_EQ(all[1]->FileName(), "C:\\X\\ONE.pas");
    // A rename moves one routine alone.
    all[2]->SetFileName("C:\\x\\two.pas");
    EXPECT_EQ(all[0]->FileName(), "C:\\x\\one.pas");
    EXPECT_EQ(d->FileName(), "C:\\x\\one.pas");
    r->SetMark("c:\\x\\one.PAS", 0);
    EXPECT_EQ(all[0]->Valid, 0);
    EXPECT_EQ(all[1]->Valid, 0);
    EXPECT_EQ(all[2]->Valid, 1);
    // A routine freed takes none of the text the others hold.
    r->DeleteMarked(0, "C:\\x\\one.pas");
    ASSERT_EQ(r->Count(), 1);
    EXPECT_EQ(r->Items(0)->FileName(), "C:\\x\\two.pas");
    // Outside a list, a routine's name is its own too.
    TProcDescription loose(1);
    loose.SetFileName("C:\\x\\two.pas");
    loose.SetFileName("");
    EXPECT_EQ(loose.FileName(), "");
    EXPECT_EQ(r->Items(0)->FileName(), "C:\\x\\two.pas");
}

// A parser adds a routine with its file: a new one is listed under that
// file from the start, one found again from another file moves to it.
TEST(RoutineList, AddedWithItsFileARoutineIsFoundByThatFile) {
    TClasslist model;
    TRoutineList* r = model.Routines.get();
    r->SetMark("C:\\x\\one.pas", 1);  // with the file index, as a run has it
    const auto add = [r](const char* name, const char* type, const std::string& file) {
        TParameterList params(lgPascal);
        params.ParseText(std::string("a: ") + type);
        return r->AddRoutine(name, std::move(params), mkProcedure, vsPublic, "", file);
    };
    TProcDescription* a = add("A", "Integer", "C:\\x\\one.pas");
    TProcDescription* b = add("B", "Integer", "C:\\x\\one.pas");
    TProcDescription* c = add("A", "string", "C:\\x\\two.pas");  // an overload of its own
    EXPECT_EQ(a->FileName(), "C:\\x\\one.pas");
    EXPECT_EQ(a->FileName().data(), b->FileName().data());
    EXPECT_EQ(c->FileName(), "C:\\x\\two.pas");
    EXPECT_EQ(add("B", "integer", "C:\\x\\two.pas"), b);  // found again, and moved
    EXPECT_EQ(b->FileName(), "C:\\x\\two.pas");
    r->SetMark("c:\\X\\one.pas", 0);
    EXPECT_EQ(a->Valid, 0);
    EXPECT_EQ(b->Valid, 1);
    EXPECT_EQ(c->Valid, 1);
    r->DeleteMarked(1, "C:\\x\\two.pas");
    ASSERT_EQ(r->Count(), 1);
    EXPECT_EQ(r->Items(0), a);
    // The next routine made without a file has none.
    EXPECT_EQ(r->AddRoutine("Z", nullptr, mkProcedure, vsPublic, "")->FileName(), "");
}

TEST(RoutineList, MergeTakesAFirstOnEqualNames) {
    TClasslist a, b, view;
    a.Routines->AddRoutine("a", nullptr, 1, 0, "");
    TProcDescription* ca = a.Routines->AddRoutine("c", nullptr, 1, 0, "");
    b.Routines->AddRoutine("b", nullptr, 1, 0, "");
    TProcDescription* cb = b.Routines->AddRoutine("c", nullptr, 1, 0, "");
    view.SetShared(true);
    view.Merge(&a, &b);
    ASSERT_EQ(view.Routines->Count(), 4);
    EXPECT_EQ(view.Routines->Items(0)->Name, "a");
    EXPECT_EQ(view.Routines->Items(1)->Name, "b");
    EXPECT_EQ(view.Routines->Items(2), ca);
    EXPECT_EQ(view.Routines->Items(3), cb);
    view.Clear();  // frees nothing of a or b
    EXPECT_EQ(a.Routines->Count(), 2);
    EXPECT_EQ(ca->RoutineList, a.Routines.get());
}

}  // namespace
