/*
 * Exercises browse history entries, which remember a class, field, method or routine by name, and
 * the bounded list that holds them. An entry is made from a model object, turned into one line of
 * text, read back, and resolved to an object again through the installed model provider. Tests
 * that need symbols start with a Models object, which installs itself as that provider and
 * supplies a project and an external model. The list tests cover capacity, storage in an ini
 * section, damaged sections, stale entries and the change callback.
 */
#include "core/project/BrowseHistory.h"

#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/project/ModelProvider.h"
#include "support/TempDir.h"
#include "vcl/IniFiles.h"

using mirvane::test::TempDir;

namespace {

// The two models of a manager, installed for one test.
class Models : public TModelListProvider {
public:
    Models() { SetModelListProvider(this); }
    // This body runs before the member models are destroyed, so the provider is gone before they
    // are. It sets null and not an earlier provider, so two instances must not overlap.
    ~Models() override { SetModelListProvider(nullptr); }
    TClasslist* ProjectModel() const override { return &project; }
    TClasslist* ExternalModel() const override { return &external; }
    // Mutable because the const accessors hand out non-const pointers to the models.
    mutable TClasslist project;
    mutable TClasslist external;
};

// Adds a procedure with one parameter of the given type, or with an empty parameter list when type
// is empty. Calls with the same name and different types make overloads.
TMethodDescription* AddMethod(TClassDescription* cls, const std::string& name, const std::string& type) {
    TParameterList params(1);
    if (!type.empty()) {
        auto param = std::make_unique<TParameter>(1);
        param->Name = "a";
        param->ParamType = type;
        params.Add(std::move(param));
    }
    return cls->Methods->AddMethod(name, &params, mkProcedure, vsPublic, "");
}

TEST(BrowseHistory, CreateForEachKind) {
    Models m;
    TClassDescription* shape = m.project.AddClass("TShape", 1);
    TFieldDescription* field = shape->Fields->AddField("FPen", 1, vsPrivate, "TPen*");
    TMethodDescription* paint = AddMethod(shape, "Paint", "");
    TProcDescription* routine = m.external.Routines->AddRoutine("DoIt", nullptr, mkProcedure, vsPublic, "");

    auto c = TBrowseHistoryItem::CreateFor(shape, &m.project);
    EXPECT_EQ(c->Kind, 1);
    EXPECT_EQ(c->Name, "TShape");
    EXPECT_EQ(c->ClassName, "");
    EXPECT_EQ(c->ImageIndex, 1);
    EXPECT_EQ(c->IsProject, 1);
    auto f = TBrowseHistoryItem::CreateFor(field, &m.project);
    EXPECT_EQ(f->Kind, 2);
    EXPECT_EQ(f->ClassName, "TShape");
    EXPECT_EQ(f->ImageIndex, 4);
    auto p = TBrowseHistoryItem::CreateFor(paint, &m.project);
    EXPECT_EQ(p->Kind, 3);
    EXPECT_EQ(p->ImageIndex, 5);
    // The text is the qualified name, then kind, project flag and image index: kind 3 for a
    // method, 1 for the project, image 5.
    EXPECT_EQ(p->GetText(), "TShape.Paint,3,1,5");
    auto r = TBrowseHistoryItem::CreateFor(routine, &m.external);
    EXPECT_EQ(r->Kind, 4);
    EXPECT_EQ(r->IsProject, 0);
    EXPECT_EQ(r->ClassName, "");
    // The field list is none of the four known kinds. An entry is still made, with kind 0 and
    // image -1, so having an entry doesn't mean that it resolves to an object.
    auto other = TBrowseHistoryItem::CreateFor(shape->Fields.get(), &m.project);
    EXPECT_EQ(other->Kind, 0);
    EXPECT_EQ(other->ImageIndex, -1);

    EXPECT_EQ(c->FindModelObject(), shape);
    EXPECT_EQ(f->FindModelObject(), field);
    EXPECT_EQ(p->FindModelObject(), paint);
    // IsProject is 0 in this entry, which sends the lookup to the external model, the only one
    // that has the routine.
    EXPECT_EQ(r->FindModelObject(), routine);
    EXPECT_EQ(other->FindModelObject(), nullptr);
}

TEST(BrowseHistory, OverloadedMethodResolvesToFirst) {
    Models m;
    TClassDescription* cls = m.project.AddClass("TList", 1);
    TMethodDescription* first = AddMethod(cls, "Add", "int");
    AddMethod(cls, "Add", "double");
    TBrowseHistoryItem item;
    item.Kind = 3;
    item.Name = "Add";
    item.ClassName = "TList";
    // The entry holds a class and a method name but no parameters, so it can't tell overloads
    // apart and gets the one added first. IsProject is left at its default, which has to select
    // the project, as TList exists only there.
    EXPECT_EQ(item.FindModelObject(), first);
    item.ClassName = "TMissing";
    EXPECT_EQ(item.FindModelObject(), nullptr);
}

TEST(BrowseHistory, NoProviderFindsNothing) {
    // No Models object is created here, so there is no provider to ask, and the lookup must answer
    // null.
    TBrowseHistoryItem item;
    item.Kind = 1;
    item.Name = "TFoo";
    EXPECT_EQ(item.FindModelObject(), nullptr);
}

TEST(BrowseHistory, CapacityDropsOldest) {
    Models m;
    TBrowseHistoryItemList list;
    list.SetMaxCount(3);
    // The fourth symbol pushes out the first: A goes, and B, C, D stay in the order they were
    // added.
    for (const char* n : {"A", "B", "C", "D"}) list.AddSymbol(&m.project, m.project.AddClass(n, 1));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->Name, "B");
    EXPECT_EQ(list.Items(2)->Name, "D");
    // A lower capacity drops entries at once, starting with the oldest, so B and C go. Raising it
    // afterwards brings nothing back.
    list.SetMaxCount(1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->Name, "D");
    list.SetMaxCount(10);
    EXPECT_EQ(list.Count(), 1);
}

// A capacity below 1 is raised to 1, and MaxCount reports the raised value, so the newest symbol
// still has room.
TEST(BrowseHistory, CapacityZeroOrLessCountsAsOne) {
    Models m;
    for (int n : {0, -5}) {
        TBrowseHistoryItemList list;
        list.SetMaxCount(n);
        EXPECT_EQ(list.MaxCount(), 1);
        list.AddSymbol(&m.project, m.project.AddClass("A", 1));
        list.AddSymbol(&m.project, m.project.AddClass("B", 1));
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->Name, "B");
    }
}

TEST(BrowseHistory, StoredValues) {
    struct Case {
        const char* value;
        bool valid;
        const char* cls;
        const char* name;
        int kind, project, image;
    };
    // A value needs exactly four parts between commas, with numbers in the last three and a kind
    // other than 0. The first dot divides class from name, so A.B.C gives class A and name B.C,
    // and A..B gives class A and name .B. If there is a dot, both sides must be filled, which
    // rules out ..Bar, whose class would be empty. An image index of -1 is accepted.
    const Case cases[] = {
        {"TFoo,1,1,16", true, "", "TFoo", 1, 1, 16},
        {"TShape.Paint,3,1,5", true, "TShape", "Paint", 3, 1, 5},
        {"A.B.C,2,0,-1", true, "A", "B.C", 2, 0, -1},
        {",1,1,1", false, "", "", 0, 0, 0},
        {".,1,1,1", false, "", "", 0, 0, 0},
        {"TFoo.,3,1,5", false, "", "", 0, 0, 0},
        {".Bar,3,1,5", false, "", "", 0, 0, 0},
        {"..Bar,3,1,5", false, "", "", 0, 0, 0},
        {"A..B,3,1,5", true, "A", ".B", 3, 1, 5},
        {"TFoo.Bar,x,1,5", false, "", "", 0, 0, 0},
        {"TFoo,0,1,5", false, "", "", 0, 0, 0},
        {"TFoo,1,1", false, "", "", 0, 0, 0},
        {"TFoo,1,1,5,6", false, "", "", 0, 0, 0},
        {"TFoo", false, "", "", 0, 0, 0},
        {"", false, "", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        TBrowseHistoryItem item;
        ASSERT_EQ(item.SetText(c.value), c.valid) << c.value;
        // The remaining columns of an invalid row are fillers; the state of an item after a failed
        // SetText is not checked.
        if (!c.valid) continue;
        EXPECT_EQ(item.ClassName, c.cls);
        EXPECT_EQ(item.Name, c.name);
        EXPECT_EQ(item.Kind, c.kind);
        EXPECT_EQ(item.IsProject, c.project);
        EXPECT_EQ(item.ImageIndex, c.image);
        // Writing a parsed entry gives back the same text, so loading and saving doesn't alter it.
        EXPECT_EQ(item.GetText(), c.value);
    }
}

TEST(BrowseHistory, IniRoundTripKeepsOtherKeys) {
    Models m;
    TempDir dir;
    std::string file = dir.write("h.ini", "[Browse History]\r\nOther=x\r\n");
    TBrowseHistoryItemList list;
    TClassDescription* shape = m.project.AddClass("TShape", 1);
    list.AddSymbol(&m.project, shape);
    list.AddSymbol(&m.project, AddMethod(shape, "Paint", ""));
    list.SaveToIni(file, "Browse History");
    // Compares the whole file byte by byte, which fixes the key order and the line ends as well:
    // the foreign key stays first, then come Count and the entries, numbered from 0.
    EXPECT_EQ(mirvane::test::ReadFileBytes(file),
              "[Browse History]\r\nOther=x\r\nCount=2\r\nbh0=TShape,1,1,1\r\nbh1=TShape.Paint,3,1,5\r\n");
    TBrowseHistoryItemList back;
    // The list already holds one entry before the load. A count of 2 afterwards, not 3, shows that
    // loading replaces the content.
    back.AddSymbol(&m.project, shape);
    back.LoadFromIni(file, "Browse History");
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(1)->GetText(), "TShape.Paint,3,1,5");
}

TEST(BrowseHistory, DamagedSections) {
    struct Case {
        const char* text;
        int capacity;
        std::vector<std::string> names;
    };
    // Bad entries are skipped and don't use up capacity. In the first row bh2 has no name, so A,
    // B, C and D are valid, and capacity 2 keeps C and D. A negative or unreadable count gives an
    // empty list.
    const Case cases[] = {
        // Count 5, capacity 2: the last two valid entries.
        {"Count=5\r\nbh0=A,1,1,1\r\nbh1=B,1,1,1\r\nbh2=,1,1,1\r\nbh3=C,1,1,1\r\nbh4=D,1,1,1\r\n", 2, {"C", "D"}},
        // A count far beyond the keys visits only the keys there.
        {"Count=2000000000\r\nbh0=A,1,1,1\r\nbh7=B,1,1,1\r\n", 100, {"A", "B"}},
        // Keys at or beyond the count are not entries.
        {"Count=1\r\nbh0=A,1,1,1\r\nbh1=B,1,1,1\r\n", 100, {"A"}},
        {"Count=-3\r\nbh0=A,1,1,1\r\n", 100, {}},
        {"Count=x\r\nbh0=A,1,1,1\r\n", 100, {}},
        // Only the names IntToStr writes count; names match in any case.
        {"Count=3\r\nBH0=A,1,1,1\r\nbh01=B,1,1,1\r\nbh2=C,1,1,1\r\n", 100, {"A", "C"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.write("d.ini", std::string("[Browse History]\r\n") + c.text);
        TBrowseHistoryItemList list;
        // Set before the load, so that the load itself has to respect the capacity.
        list.SetMaxCount(c.capacity);
        list.LoadFromIni(file, "Browse History");
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->Name);
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST(BrowseHistory, RemoveStaleItemsKeepsOtherSide) {
    Models m;
    TClassDescription* foo = m.project.AddClass("TFoo", 1);
    TClassDescription* bar = m.project.AddClass("TBar", 1);
    TClassDescription* ext = m.external.AddClass("TFoo", 1);
    TBrowseHistoryItemList list;
    list.AddSymbol(&m.project, foo);
    list.AddSymbol(&m.project, foo->Fields->AddField("FX", 1, vsPublic, "int"));
    list.AddSymbol(&m.project, bar);
    list.AddSymbol(&m.external, ext);
    list.AddSymbol(&m.project, AddMethod(foo, "Run", ""));
    // The order matters: TBar is added again between marking and deleting and so stays in the
    // project, while TFoo is not and goes, along with its field and method.
    m.project.MarkFile("", 0);
    m.project.AddClass("TBar", 1);
    m.project.DeleteMarked(0, "");
    list.RemoveStaleItems(&m.project);
    // Five entries become two. The external TFoo stays although the project has lost a class of
    // the same name, because only entries of the given model are checked.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Name, "TBar");
    EXPECT_EQ(list.Items(1)->Name, "TFoo");
    EXPECT_EQ(list.Items(1)->IsProject, 0);
}

}  // namespace

namespace {

TEST(BrowseHistory, OnChangeRunsOnceForEachOperationThatChangedTheEntries) {
    Models m;
    TempDir dir;
    const std::string file = dir.write("p.mvsettings",
                                       "[Browse History]\r\nCount=3\r\nbh0=A,1,1,0\r\nbh1=,1,1,0\r\n"
                                       "bh2=B,1,1,0\r\n");
    TBrowseHistoryItemList list;
    int calls = 0;
    list.OnChange = [&] { ++calls; };
    struct Step {
        const char* What;
        std::function<void()> Run;
        // How often OnChange must run during the step: once however many entries change, and not
        // at all when none do.
        int Calls;
    } steps[] = {
        {"a load of two valid entries", [&] { list.LoadFromIni(file, "Browse History"); }, 1},
        {"a symbol recorded", [&] { list.AddSymbol(&m.project, m.project.AddClass("C", 1)); }, 1},
        {"a larger capacity", [&] { list.SetMaxCount(50); }, 0},
        {"a capacity that drops two", [&] { list.SetMaxCount(1); }, 1},
        {"stale entries of the other side", [&] { list.RemoveStaleItems(&m.external); }, 0},
        {"the stale entry removed",
         [&] {
             list.Add(std::make_unique<TBrowseHistoryItem>());
             list.Items(0)->Kind = TBrowseHistoryItem::bhClass;
             list.Items(0)->Name = "Gone";
             // Forgets the calls made while the entry was being set up, so only the removal is
             // counted. The project has no class called Gone, which makes the entry stale.
             calls = 0;
             list.RemoveStaleItems(&m.project);
         },
         1},
        {"an empty list cleared", [&] { list.Clear(); }, 0},
    };
    // The steps share one list and depend on their order. The load gives A and B, since bh1 has no
    // name; C makes three, and capacity 1 leaves C. C belongs to the project, so a check against
    // the external model removes nothing. The stale step must empty the list, or Clear would
    // report a change.
    for (const Step& s : steps) {
        calls = 0;
        s.Run();
        EXPECT_EQ(calls, s.Calls) << s.What;
    }
    EXPECT_EQ(list.Count(), 0);
    // The list is empty, so index 0 is out of range; the exception has to come without a change
    // report.
    EXPECT_THROW(list.Delete(0), EListError);
    EXPECT_EQ(calls, 0) << "a failed delete changed nothing";
}

}  // namespace
