// The model paths that a long list must not make quadratic: an overload
// found again by name and parameter types, an ancestor list, an argument
// list and a declarator list of many thousands of entries. Each case is
// large enough that a walk per entry would make the suite visibly slow,
// and checks the answers as well as the count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "vcl/Classes.h"

namespace {

constexpr int kMany = 20000;

TParameterList Params(uint8_t Language, const std::string& Text) {
    TParameterList l(Language);
    l.ParseText(Text);
    return l;
}

std::string Type(int i) { return "T" + std::to_string(i); }

// kMany overloads of one name, each with its own parameter type.
std::vector<TMethodDescription*> AddOverloads(TMethodDescriptionList& List, const std::string& Name, uint8_t Language) {
    std::vector<TMethodDescription*> added;
    for (int i = 0; i < kMany; ++i) {
        const auto p = Params(Language, Language == 1 ? Type(i) + " a" : "a: " + Type(i));
        added.push_back(List.AddMethod(Name, &p, mkProcedure, vsPublic, ""));
    }
    return added;
}

TEST(LongMethodList, ManyOverloadsAreFoundAgainAndStayInTheirOrder) {
    TMethodDescriptionList list(nullptr, 1);
    const std::vector<TMethodDescription*> added = AddOverloads(list, "f", 1);
    ASSERT_EQ(list.Count(), kMany);
    for (int i = 0; i < kMany; ++i) ASSERT_EQ(list.Items(i), added[static_cast<size_t>(i)]);
    // Found again, from the first to the last, with the new kind taken.
    for (int i = kMany - 1; i >= 0; i -= 997) {
        const auto p = Params(1, Type(i) + " other");
        EXPECT_EQ(list.AddMethod("f", &p, mkFunction, vsPrivate, "int"), added[static_cast<size_t>(i)]);
        EXPECT_EQ(added[static_cast<size_t>(i)]->Kind, mkFunction);
    }
    // C++ types keep their case: "t5" is another overload, behind the rest.
    const auto lower = Params(1, "t5 a");
    TMethodDescription* other = list.AddMethod("f", &lower, mkProcedure, vsPublic, "");
    EXPECT_EQ(list.Count(), kMany + 1);
    EXPECT_EQ(list.Items(kMany), other);
    // Without parameters the first of the name answers.
    EXPECT_EQ(list.AddMethod("f", nullptr, mkProcedure, vsPublic, ""), added[0]);
}

TEST(LongMethodList, PascalOverloadsFoldTypesButNotNames) {
    TMethodDescriptionList list(nullptr, 0);
    const std::vector<TMethodDescription*> added = AddOverloads(list, "Foo", 0);
    // Pascal types compare without case; the name must match byte for byte.
    const auto p = Params(0, "b: t77");
    EXPECT_EQ(list.AddMethod("Foo", &p, mkProcedure, vsPublic, ""), added[77]);
    TMethodDescription* upper = list.AddMethod("FOO", &p, mkProcedure, vsPublic, "");
    EXPECT_NE(upper, added[77]);
    EXPECT_EQ(list.Count(), kMany + 1);
    EXPECT_EQ(list.AddMethod("FOO", &p, mkProcedure, vsPublic, ""), upper);
    EXPECT_EQ(list.FindMethod("foo"), added[0]);
}

TEST(LongMethodList, SweepsAndDeletesKeepTheLookupRight) {
    TMethodDescriptionList list(nullptr, 1);
    std::vector<TMethodDescription*> added = AddOverloads(list, "f", 1);
    // A re-parse that finds the even ones only.
    list.SetValidAll(0);
    for (int i = 0; i < kMany; i += 2) {
        const auto p = Params(1, Type(i));
        ASSERT_EQ(list.AddMethod("f", &p, mkProcedure, vsPublic, ""), added[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(list.DeleteValid(0), kMany / 2);
    ASSERT_EQ(list.Count(), kMany / 2);
    list.Delete(0);  // T0
    // What went is added anew behind the rest; what stayed is found again.
    const auto gone = Params(1, Type(0));
    TMethodDescription* again = list.AddMethod("f", &gone, mkProcedure, vsPublic, "");
    EXPECT_EQ(list.Items(list.Count() - 1), again);
    const auto odd = Params(1, Type(1));
    list.AddMethod("f", &odd, mkProcedure, vsPublic, "");
    EXPECT_EQ(list.Count(), kMany / 2 + 1);
    const auto kept = Params(1, Type(kMany - 2));
    EXPECT_EQ(list.AddMethod("f", &kept, mkProcedure, vsPublic, ""), added[kMany - 2]);
    EXPECT_EQ(list.Count(), kMany / 2 + 1);
    // A method taken over whole replaces the first of the name.
    auto whole = std::make_unique<TMethodDescription>(nullptr, 1);
    whole->Name = "f";
    whole->Parameters->ParseText("Whole w");
    TMethodDescription* w = list.Add(std::move(whole));
    const auto wp = Params(1, "Whole");
    EXPECT_EQ(list.AddMethod("f", &wp, mkProcedure, vsPublic, ""), w);
    EXPECT_EQ(list.Items(0), w);
    const int count = list.Count();
    const auto first = Params(1, Type(2));  // the one that Add replaced
    TMethodDescription* anew = list.AddMethod("f", &first, mkProcedure, vsPublic, "");
    EXPECT_EQ(list.Count(), count + 1);
    EXPECT_EQ(list.Items(list.Count() - 1), anew);
}

TEST(LongMethodList, TwoAlikeLoadedFromAStreamAnswerTheFirst) {
    // A stream may hold one overload twice (the list takes it as it is);
    // finding it again answers the first in list order.
    TMethodDescriptionList source(nullptr, 1);
    AddOverloads(source, "g", 1);
    TMemoryStream once;
    source.SaveToStream(&once);
    TMemoryStream twice;
    const int32_t count = 2 * kMany;
    twice.Write(&count, sizeof count);
    const char* records = static_cast<const char*>(once.Memory()) + sizeof(int32_t);
    const int64_t size = once.Size() - static_cast<int64_t>(sizeof(int32_t));
    twice.Write(records, static_cast<int32_t>(size));
    twice.Write(records, static_cast<int32_t>(size));
    twice.Seek(0, soFromBeginning);
    TMethodDescriptionList loaded(nullptr, 1);
    loaded.LoadFromStream(&twice);
    ASSERT_EQ(loaded.Count(), 2 * kMany);
    const auto p = Params(1, Type(3));
    TMethodDescription* found = loaded.AddMethod("g", &p, mkProcedure, vsPublic, "");
    EXPECT_EQ(loaded.Count(), 2 * kMany);
    int first = -1;
    for (int i = 0; i < loaded.Count() && first < 0; ++i)
        if (loaded.Items(i)->Parameters->Items(0)->ParamType == Type(3)) first = i;
    EXPECT_EQ(found, loaded.Items(first));
}

TEST(LongRoutineList, FileSweepKeepsTheLookupRight) {
    TClasslist model;
    TRoutineList& routines = *model.Routines;
    std::vector<TProcDescription*> added;
    for (int i = 0; i < kMany; ++i) {
        const auto p = Params(1, Type(i));
        TProcDescription* r = routines.AddRoutine("r", &p, mkProcedure, vsPublic, "");
        r->SetFileName(i % 2 ? "odd.h" : "even.h");
        added.push_back(r);
    }
    routines.SetMark("odd.h", 0);
    routines.DeleteMarked(0, "odd.h");
    ASSERT_EQ(routines.Count(), kMany / 2);
    const auto odd = Params(1, Type(1));
    TProcDescription* anew = routines.AddRoutine("r", &odd, mkProcedure, vsPublic, "");
    EXPECT_EQ(routines.Count(), kMany / 2 + 1);
    const auto even = Params(1, Type(4));
    EXPECT_EQ(routines.AddRoutine("r", &even, mkProcedure, vsPublic, ""), added[4]);
    EXPECT_EQ(routines.AddRoutine("r", &odd, mkProcedure, vsPublic, ""), anew);
}

TEST(LongAncestorList, ManyNamesOneEntryEachByTheLanguageRule) {
    for (uint8_t language : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(language);
        TClassAncestorList list(language);
        for (int i = 0; i < kMany; ++i) list.Add(vsPublic, "TBase" + std::to_string(i));
        // Again, in another case: one entry each in Pascal, new ones in C++.
        for (int i = 0; i < kMany; i += 100) list.Add(vsPrivate, "TBASE" + std::to_string(i));
        const int expected = language == 1 ? kMany + kMany / 100 : kMany;
        ASSERT_EQ(list.Count(), expected);
        for (int i = 0; i < kMany; ++i) ASSERT_EQ(list.Items(i)->Name, "TBase" + std::to_string(i));
        EXPECT_EQ(list.IndexOf("tbase123"), language == 1 ? -1 : 123);
        EXPECT_EQ(list.IndexOf("TBase19999"), kMany - 1);
        EXPECT_EQ(list.Items(200)->Visibility, language == 1 ? vsPublic : vsPrivate);
        EXPECT_EQ(list.Items(201)->Visibility, vsPublic);
    }
}

TEST(LongAncestorList, ClearAssignAndALanguageChangeStayConsistent) {
    TClassAncestorList list(1);
    for (int i = 0; i < 100; ++i) list.Add(vsPublic, "B" + std::to_string(i));
    list.Language = 0;  // now case-insensitive
    EXPECT_EQ(list.IndexOf("b42"), 42);
    TClassAncestorList copy(0);
    copy.Assign(&list);
    EXPECT_EQ(copy.Count(), 100);
    EXPECT_EQ(copy.IndexOf("b99"), 99);
    list.Clear();
    EXPECT_EQ(list.IndexOf("B42"), -1);
    list.Add(vsProtected, "B42");
    EXPECT_EQ(list.IndexOf("b42"), 0);
}

TEST(LongParameterList, ManyParametersSplitByIndex) {
    std::string cpp;
    std::string pascal;
    for (int i = 0; i < kMany; ++i) {
        cpp += (i ? ", " : "") + Type(i) + " *p" + std::to_string(i);
        pascal += (i ? "; " : "") + std::string("var p") + std::to_string(i) + ", q: " + Type(i);
    }
    TParameterList c(1);
    EXPECT_EQ(c.ParseText(cpp), kMany);
    ASSERT_EQ(c.Count(), kMany);
    EXPECT_EQ(c.Items(kMany - 1)->ParamType, Type(kMany - 1) + " *");
    EXPECT_EQ(c.Items(kMany - 1)->Name, "p" + std::to_string(kMany - 1));
    TParameterList p(0);
    EXPECT_EQ(p.ParseText(pascal), kMany);
    ASSERT_EQ(p.Count(), 2 * kMany);
    EXPECT_EQ(p.Items(2 * kMany - 1)->Name, "q");
    EXPECT_EQ(p.Items(2 * kMany - 1)->Modifier, "var");
    EXPECT_EQ(p.Items(2 * kMany - 1)->ParamType, Type(kMany - 1));
}

TEST(LongFieldList, ManyDeclaratorsShareTheTypeAndTheFirstKeepsItsMarks) {
    std::string declarators;
    for (int i = 0; i < kMany; ++i) declarators += (i ? ", " : "") + std::string(i % 3 ? "" : "*") + "f" + std::to_string(i);
    TFieldDescriptionList list(nullptr, 1);
    list.AddCppFields(declarators, "TItem *", vsPrivate, 1, 2, 3, 4, 0);
    ASSERT_EQ(list.Count(), kMany);
    EXPECT_EQ(list.FindField("f0")->FieldType, "TItem * *");
    EXPECT_EQ(list.FindField("f1")->FieldType, "TItem ");
    EXPECT_EQ(list.FindField("f3")->FieldType, "TItem *");
    EXPECT_EQ(list.FindField("f19999")->EndLine, 4);
}

}  // namespace
