#include "core/project/FilterList.h"

#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/project/ClassMemberFilter.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vcl/IniFiles.h"
#include "vcl/Registry.h"

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

namespace {

TEST(ClassMemberFilter, GroupsPublicPublishedAndAutomated) {
    TClassMemberFilter f;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v) EXPECT_TRUE(f.IsShown(k, v));
    f.SetShown(1, 3, false);
    EXPECT_FALSE(f.IsShown(1, 0));
    EXPECT_FALSE(f.IsShown(1, 3));
    EXPECT_FALSE(f.IsShown(1, 4));
    EXPECT_TRUE(f.IsShown(1, 1));
    EXPECT_TRUE(f.IsShown(1, 2));
    EXPECT_TRUE(f.IsShown(0, 0));
    f.SetShown(0, 1, false);
    EXPECT_FALSE(f.IsShown(0, 1));
    EXPECT_TRUE(f.IsShown(0, 0));
    EXPECT_TRUE(f.IsShown(0, 2));
    EXPECT_FALSE(f.IsShown(3, 0));
    f.SetShown(5, 0, false);  // outside the table: nothing
}

TEST(ClassMemberFilter, RegistryKeysF00ToF24) {
    mirvane::test::TestRegistry registry;
    TRegIniFile reg("Software\\Test");
    TClassMemberFilter f;
    f.SetShown(2, 2, false);
    f.SaveToRegistry(&reg);
    TStringList names;
    reg.ReadSection("Filter", &names);
    ASSERT_EQ(names.Count(), 15);
    EXPECT_EQ(reg.ReadString("Filter", "F22", ""), "0");
    EXPECT_EQ(reg.ReadString("Filter", "F24", ""), "1");
    reg.DeleteKey("Filter", "F10");
    reg.WriteString("Filter", "F11", "7");
    TClassMemberFilter back;
    back.Shown.fill(false);
    back.LoadFromRegistry(&reg);
    EXPECT_FALSE(back.IsShown(1, 0));  // missing: keeps the current value
    EXPECT_TRUE(back.IsShown(1, 1));   // any number but 0
    EXPECT_FALSE(back.IsShown(2, 2));
    EXPECT_TRUE(back.IsShown(2, 3));
}

TEST(Filter, PrefixesByType) {
    struct Case {
        int type;
        const char* text;
        bool negate, descendants;
        const char* value;
    };
    const Case cases[] = {
        {TFilter::ftAncestor, "!*TForm", true, true, "TForm"},
        {TFilter::ftClassName, "!*TForm", true, false, "*TForm"},
        {TFilter::ftAncestor, "*TForm", false, true, "TForm"},
        {TFilter::ftAncestor, "*!TForm", false, true, "!TForm"},
        {TFilter::ftFileName, "unit", false, false, "unit"},
        {TFilter::ftAncestor, "!", true, false, ""},
    };
    for (const Case& c : cases) {
        TFilter f(c.type, 0, c.text);
        EXPECT_EQ(f.Negate, c.negate) << c.text;
        EXPECT_EQ(f.Descendants, c.descendants) << c.text;
        EXPECT_EQ(f.Value, c.value) << c.text;
        EXPECT_EQ(f.GetText(), c.text);
    }
}

TEST(Filter, MatchesText) {
    struct Case {
        int kind;
        const char* value;
        const char* text;
        bool want;
    };
    const Case cases[] = {
        {0, "list", "TSTRINGLIST", true},   {1, "list", "TSTRINGLIST", false}, {1, "tstr", "TSTRINGLIST", true},
        {0, "", "TSTRINGLIST", false},      {1, "", "TSTRINGLIST", false},     {2, "tstringlist", "TSTRINGLIST", true},
        {2, "tstring", "TSTRINGLIST", false}, {3, "list", "TSTRINGLIST", false}, {0, "!list", "TSTRINGLIST", false},
        {0, "!zzz", "TSTRINGLIST", true},   {0, "!", "TSTRINGLIST", true},
    };
    for (const Case& c : cases) {
        TFilter f(TFilter::ftClassName, c.kind, c.value);
        EXPECT_EQ(f.MatchesText(c.text), c.want) << c.kind << " " << c.value;
    }
}

class MatchesClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        form1 = model.AddClass("TForm1", 0);
        form1->Ancestors->Add(0, "TCustomForm");
        model.AddClass("TCustomForm", 0)->Ancestors->Add(0, "TForm");
        form1->SetFileName("C:\\Work\\Unit1.pas");
        list = model.AddClass("TStringList", 0);
        list->Ancestors->Add(0, "TStrings");
        list->SetFileName("C:\\Lib\\Classes.pas");
    }
    TClasslist model;
    TClassDescription* form1 = nullptr;
    TClassDescription* list = nullptr;
};

TEST_F(MatchesClassTest, Conditions) {
    struct Case {
        int type;
        const char* text;
        int kind;
        bool forForm1, forList;
    };
    const Case cases[] = {
        {TFilter::ftClassName, "list", 0, false, true},
        {TFilter::ftClassName, "list", 1, false, false},
        {TFilter::ftAncestor, "*TForm", 0, true, false},
        {TFilter::ftAncestor, "!*TForm", 0, false, true},
        {TFilter::ftAncestor, "TForm", 2, false, false},
        {TFilter::ftAncestor, "tcustomform", 2, true, false},
        {TFilter::ftFileName, "\\work\\", 0, true, false},
        {7, "x", 0, false, false},
    };
    for (const Case& c : cases) {
        TFilterDescription d;
        d.Add(c.type, c.text, c.kind);
        EXPECT_EQ(MatchesClass(form1, &d), c.forForm1) << c.text;
        EXPECT_EQ(MatchesClass(list, &d), c.forList) << c.text;
    }
}

TEST_F(MatchesClassTest, MatchModes) {
    EXPECT_TRUE(MatchesClass(list, nullptr));
    TFilterDescription empty;
    empty.MatchMode = TFilterDescription::mmAll;
    EXPECT_TRUE(MatchesClass(list, &empty));
    TFilterDescription d;
    d.Add(TFilter::ftClassName, "string", 0);
    d.Add(TFilter::ftFileName, "unit1", 0);
    EXPECT_TRUE(MatchesClass(list, &d));
    EXPECT_TRUE(MatchesClass(form1, &d));
    d.MatchMode = TFilterDescription::mmAll;
    EXPECT_FALSE(MatchesClass(list, &d));
    d.MatchMode = 2;
    EXPECT_FALSE(MatchesClass(list, &d));
}

TEST(FilterList, CurrentAndIndexOf) {
    TFilterList l;
    auto a = std::make_unique<TFilterDescription>();
    TFilterDescription* pa = a.get();
    l.Add(std::move(a));
    TFilterDescription stranger;
    l.SetCurrent(pa);
    EXPECT_EQ(l.Current, 0);
    l.SetCurrent(&stranger);
    EXPECT_EQ(l.Current, -1);
    l.SetCurrent(pa);
    l.Delete(0);
    EXPECT_EQ(l.Current, 0);  // left for the caller
    EXPECT_EQ(l.IndexOf(nullptr), -1);
}

TEST(FilterList, FileRoundTrip) {
    TempDir dir;
    std::string file = dir.file("f.ini");
    TFilterList l;
    auto a = std::make_unique<TFilterDescription>();
    a->Name = "Forms";
    a->MatchMode = 1;
    a->ApplyToExternals = false;
    a->Add(TFilter::ftAncestor, "!*TForm", 0);
    a->Add(TFilter::ftFileName, "unit", 1);
    l.Add(std::move(a));
    auto b = std::make_unique<TFilterDescription>();
    b->Name = "Empty";
    l.Add(std::move(b));
    l.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file),
              "[Class Filters]\r\nCount=2\r\nName0=Forms\r\nName1=Empty\r\n"
              "[Filter\\Forms]\r\nMatch=1\r\nApplyToProject=1\r\nApplyToExternals=0\r\nCount=2\r\n"
              "Value0=!*TForm\r\nType0=1\r\nKind0=0\r\nValue1=unit\r\nType1=2\r\nKind1=1\r\n"
              "[Filter\\Empty]\r\nMatch=0\r\nApplyToProject=1\r\nApplyToExternals=1\r\nCount=0\r\n");
    TFilterList back;
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), 2);
    TFilterDescription* forms = back.Items(0);
    EXPECT_EQ(forms->Name, "Forms");
    EXPECT_EQ(forms->MatchMode, 1);
    EXPECT_TRUE(forms->ApplyToProject);
    EXPECT_FALSE(forms->ApplyToExternals);
    ASSERT_EQ(forms->Count(), 2);
    EXPECT_TRUE(forms->Items(0)->Negate);
    EXPECT_TRUE(forms->Items(0)->Descendants);
    EXPECT_EQ(forms->Items(0)->Value, "TForm");
    EXPECT_EQ(forms->Items(1)->FilterType, 2);
    EXPECT_EQ(forms->Items(1)->MatchKind, 1);
    EXPECT_EQ(back.Items(1)->Count(), 0);
}

TEST(FilterList, DamagedFiles) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::vector<int> conditions;
    };
    const Case cases[] = {
        {"[Class Filters]\r\nCount=3\r\nName0=A\r\nName1=\r\nName2=B\r\n", {"A", "B"}, {0, 0}},
        {"[Class Filters]\r\nCount=2147483647\r\nName5=A\r\n[Filter\\A]\r\nCount=2000000000\r\nValue3=x\r\n"
         "Kind9=1\r\n",
         {"A"},
         {2}},
        {"[Class Filters]\r\nCount=2\r\nName0=A\r\nName1=a\r\n[Filter\\A]\r\nCount=1\r\nValue0=x\r\n", {"A", "a"}, {1, 1}},
        {"[Class Filters]\r\nCount=0\r\nName0=A\r\n", {}, {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.write("d.ini", c.text);
        TFilterList l;
        l.LoadFromFile(file);
        std::vector<std::string> names;
        std::vector<int> conditions;
        for (int i = 0; i < l.Count(); ++i) {
            names.push_back(l.Items(i)->Name);
            conditions.push_back(l.Items(i)->Count());
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(conditions, c.conditions) << c.text;
    }
}

}  // namespace
