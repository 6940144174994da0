#include "views/ClassViewSync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/project/ClassMemberFilter.h"
#include "core/project/FilterList.h"
#include "vcl/ControlDump.h"
#include "vcl/Forms.h"

namespace {

// The sync settings of one call.
struct Settings {
    int Style = 0;
    TClassMemberFilter MemberFilter;
    TFilterDescription* ClassFilter = nullptr;
    bool DomainsBefore = true;
    bool AllFiles = true;
    bool ShowRoutines = true;
    bool ShowDomains = true;
    std::string FileName;
};

class ClassViewSyncTest : public ::testing::Test {
public:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(0, 0, 300, 400);
        tree = mirvane::Make<TTreeView>(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 300, 400);
        view = RepresentationManager()->AllocateSlot();
        LinkClassViewTree(tree, view);
        root = tree->Items()->Add(nullptr, "Project");
        model = std::make_unique<TClasslist>();
    }
    void TearDown() override {
        tree->Items()->Clear();
        model.reset();
        RepresentationManager()->FreeSlot(view);
        mirvane::ResetApplication();
    }

    TClassDescription* AddClass(const std::string& Name, const std::string& File = "a.h") {
        TClassDescription* c = model->AddClass(Name, lgCpp);
        c->SetFileName(File);
        return c;
    }
    static TFieldDescription* AddField(TClassDescription* C, const std::string& Name, uint8_t Vis = vsPublic,
                                       bool Property = false) {
        TFieldDescription* f = C->Fields->AddField(Name, lgCpp, Vis, "int");
        f->IsProperty = Property ? 1 : 0;
        return f;
    }
    static TMethodDescription* AddMethod(TClassDescription* C, const std::string& Name, uint8_t Vis = vsPublic) {
        return C->Methods->AddMethod(Name, nullptr, mkProcedure, Vis, "");
    }

    // The browser's expansion: fill once, then expand.
    void Expand(TRepObject* Object) {
        TTreeNode* node = ViewNode(Object, view);
        ASSERT_NE(node, nullptr);
        if (!MembersFilled(Object, view)) {
            SetMembersFilled(Object, view, true);
            TTreeNode* prev = nullptr;
            if (auto* c = dynamic_cast<TClassDescription*>(Object))
                SyncMemberNodes(tree, node, c, view, s.Style, &s.MemberFilter, prev);
            else
                SyncMethodNodes(tree, node, static_cast<TMethodDescriptionList*>(Object), view, s.Style,
                                &s.MemberFilter, prev);
        }
        node->Expand(false);
    }

    std::string Sync() { return SyncInto(tree, view); }
    std::string SyncInto(TCustomTreeView* Tree, int View) {
        TTreeNode* r = Tree->Items()->GetFirstNode();
        EXPECT_TRUE(SyncClassView(Tree, r, model.get(), View, s.Style, &s.MemberFilter, s.ClassFilter,
                                  s.DomainsBefore, s.AllFiles, s.ShowRoutines, s.ShowDomains, s.FileName));
        CheckInvariants(Tree, View);
        return mirvane::DumpTreeNodes(Tree);
    }

    // Every object with a record points at a live node of this tree that
    // shows it; every node points back; shown objects have their node.
    void CheckInvariants(TCustomTreeView* Tree, int View) {
        std::set<TTreeNode*> nodes;
        for (TTreeNode* n = Tree->Items()->GetFirstNode(); n != nullptr; n = n->GetNext()) {
            nodes.insert(n);
            if (TRepObject* o = NodeObject(n)) {
                EXPECT_EQ(ViewNode(o, View), n) << n->Text();
            }
        }
        auto check = [&](TRepObject* o, bool shown, bool parentFilled, const std::string& what) {
            TTreeNode* n = ViewNode(o, View);
            if (n != nullptr) {
                EXPECT_TRUE(nodes.count(n)) << what << ": record points at a deleted node";
                if (nodes.count(n)) {
                    EXPECT_EQ(NodeObject(n), o) << what;
                }
            }
            if (!parentFilled) return;
            if (shown) EXPECT_NE(n, nullptr) << what << " has no node";
            else EXPECT_EQ(n, nullptr) << what << " has a node";
        };
        std::function<void(TClassDescription*, bool, bool)> walk = [&](TClassDescription* c, bool topLevel,
                                                                        bool parentFilled) {
            bool shown = c->Valid != 0 && (!topLevel || s.ClassFilter == nullptr || MatchesClass(c, s.ClassFilter));
            check(c, shown, parentFilled && (s.AllFiles || c->FileName() == s.FileName), c->Name);
            bool filled = shown && ViewNode(c, View) != nullptr && MembersFilled(c, View);
            if (c->NestedClasses)
                for (int i = 0; i < c->NestedClasses->Count(); ++i) walk(c->NestedClasses->Items(i), false, filled);
            for (int i = 0; i < c->Fields->Count(); ++i) {
                TFieldDescription* f = c->Fields->Items(i);
                bool fs = f->Valid != 0 && s.MemberFilter.IsShown(f->IsProperty ? 2 : 0, f->Visibility);
                check(f, fs, filled, c->Name + "." + f->Name);
            }
            for (int i = 0; i < c->Methods->Count(); ++i) {
                TMethodDescription* m = c->Methods->Items(i);
                check(m, m->Valid != 0 && s.MemberFilter.IsShown(1, m->Visibility), filled, c->Name + "." + m->Name);
            }
        };
        for (int i = 0; i < model->Count(); ++i) walk(model->Items(i), true, true);
        for (int i = 0; i < model->Domains->Count(); ++i)
            check(model->Domains->Items(i), s.ShowDomains, s.ShowDomains, model->Domains->Items(i)->Name);
        TRoutineList* routines = model->Routines.get();
        check(routines, s.ShowRoutines, s.ShowRoutines, "Routines");
        bool filled = ViewNode(routines, View) != nullptr && MembersFilled(routines, View);
        for (int i = 0; i < routines->Count(); ++i)
            check(routines->Items(i), routines->Items(i)->Valid != 0, filled, routines->Items(i)->Name);
    }

    TForm* form = nullptr;
    TTreeView* tree = nullptr;
    TTreeNode* root = nullptr;
    int view = 0;
    std::unique_ptr<TClasslist> model;
    Settings s;
};

// ---------------------------------------------------------------------------
// A table of model states against the synced tree

struct SyncCase {
    const char* Name;
    std::function<void(ClassViewSyncTest& T)> Build;
    std::string Expected;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.Name; }

class ClassViewSyncTable : public ClassViewSyncTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(ClassViewSyncTable, DumpsTheSyncedTree) {
    GetParam().Build(*this);
    EXPECT_EQ(Sync(), GetParam().Expected);
}

// Three classes, one in a domain; a routine.
void Basic(ClassViewSyncTest& T) {
    auto& t = T;
    TClassDescription* shape = t.AddClass("TShape");
    t.AddField(shape, "FColor", vsPrivate);
    t.AddMethod(shape, "Draw");
    t.AddClass("TCircle");
    t.AddClass("TPoint");
    TDomain* d = t.model->Domains->AddDomain("Figures");
    d->AddClass(t.model->FindClass("TCircle"));
    t.model->Routines->AddRoutine("Main", nullptr, mkProcedure, vsPublic, "");
}

INSTANTIATE_TEST_SUITE_P(
    States, ClassViewSyncTable,
    ::testing::Values(
        SyncCase{"DomainsFirst", Basic,
                 "node \"Project\" image 0/0 children\n"
                 "  node \"Figures\" image 13/13 children\n"
                 "    node \"TCircle\" image 1/1\n"
                 "  node \"TPoint\" image 1/1\n"
                 "  node \"TShape\" image 1/1 children\n"
                 "  node \"Routines\" image 14/14 children\n"},
        SyncCase{"DomainsAfterTheClassesWithoutOne",
                 [](ClassViewSyncTest& T) {
                     Basic(T);
                     T.s.DomainsBefore = false;
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TPoint\" image 1/1\n"
                 "  node \"TShape\" image 1/1 children\n"
                 "  node \"Figures\" image 13/13 children\n"
                 "    node \"TCircle\" image 1/1\n"
                 "  node \"Routines\" image 14/14 children\n"},
        SyncCase{"WithoutDomainsEveryClassInListOrder",
                 [](ClassViewSyncTest& T) {
                     Basic(T);
                     T.s.ShowDomains = false;
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TCircle\" image 1/1\n"
                 "  node \"TPoint\" image 1/1\n"
                 "  node \"TShape\" image 1/1 children\n"
                 "  node \"Routines\" image 14/14 children\n"},
        SyncCase{"EmptyDomainKeepsItsNodeAndNoRoutinesNoButton",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     t.AddClass("TA");
                     t.model->Domains->AddDomain("Empty");
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"Empty\" image 13/13\n"
                 "  node \"TA\" image 1/1\n"
                 "  node \"Routines\" image 14/14\n"},
        SyncCase{"ExpandedClassShowsNestedThenFieldsThenMethods",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     TClassDescription* c = t.AddClass("TOuter");
                     t.AddMethod(c, "Run");
                     t.AddField(c, "Count", vsPublic, true);
                     t.AddField(c, "FItems", vsPrivate);
                     c->GetNestedClasses()->AddClass("TInner", lgCpp)->SetFileName("a.h");
                     t.s.ShowRoutines = false;
                     t.Sync();
                     t.Expand(c);
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TOuter\" image 1/1 children expanded\n"
                 "    node \"TInner\" image 1/1\n"
                 "    node \"Count\" image 8/8\n"
                 "    node \"FItems\" image 4/4\n"
                 "    node \"Run\" image 5/5\n"},
        SyncCase{"AllMembersFilteredAfterExpansionCollapsesWithAButton",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     TClassDescription* c = t.AddClass("TA");
                     t.AddField(c, "FX", vsPrivate);
                     t.s.ShowRoutines = false;
                     t.Sync();
                     t.Expand(c);
                     t.s.MemberFilter.SetShown(TClassMemberFilter::mfField, vsPrivate, false);
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TA\" image 1/1 children\n"},
        SyncCase{"NoValidMembersNoButton",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     TClassDescription* c = t.AddClass("TA");
                     t.AddField(c, "FX")->Valid = 0;
                     t.s.ShowRoutines = false;
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TA\" image 1/1\n"},
        SyncCase{"ClassFilterHidesTopLevelClasses",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     t.AddClass("TA");
                     t.AddClass("TB");
                     t.s.ShowRoutines = false;
                     t.Sync();
                     static TFilterDescription filter;
                     filter.Clear();
                     filter.Add(TFilter::ftClassName, "TB", TFilter::fmEquals);
                     t.s.ClassFilter = &filter;
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TB\" image 1/1\n"},
        SyncCase{"OtherFilesAreLeftAloneAndNewClassesGoAfterTheirPredecessor",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     t.AddClass("TA", "a.h");
                     t.AddClass("TC", "c.h");
                     t.s.ShowRoutines = false;
                     t.s.ShowDomains = false;
                     t.Sync();
                     t.AddClass("TB", "a.h");
                     t.AddClass("TD", "c.h");
                     t.model->FindClass("TA")->Valid = 0;
                     t.s.AllFiles = false;
                     t.s.FileName = "c.h";
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"TA\" image 1/1\n"
                 "  node \"TC\" image 1/1\n"
                 "  node \"TD\" image 1/1\n"},
        SyncCase{"AClassThatJoinsADomainShowsBelowItOnly",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     TClassDescription* c = t.AddClass("TA");
                     t.AddClass("TB");
                     TDomain* d = t.model->Domains->AddDomain("Dom");
                     t.s.ShowRoutines = false;
                     t.Sync();
                     d->AddClass(c);
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"Dom\" image 13/13 children\n"
                 "    node \"TA\" image 1/1\n"
                 "  node \"TB\" image 1/1\n"},
        SyncCase{"LongCaptionsAreShortened",
                 [](ClassViewSyncTest& T) {
                     auto& t = T;
                     t.AddClass(std::string(240, 'T'));
                     t.s.ShowRoutines = false;
                 },
                 "node \"Project\" image 0/0 children\n"
                 "  node \"" + std::string(227, 'T') + "...\" image 1/1\n"}),
    [](const ::testing::TestParamInfo<SyncCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------------------
// Sequences

TEST_F(ClassViewSyncTest, UnchangedReparseKeepsNodeSelectionAndExpansion) {
    TClassDescription* c = AddClass("TShape");
    AddMethod(c, "Draw");
    AddClass("TPoint");
    Sync();
    Expand(c);
    TTreeNode* node = ViewNode(c, view);
    TTreeNode* draw = ViewNode(c->Methods->Items(0), view);
    tree->SetSelected(draw);
    std::string before = mirvane::DumpTreeNodes(tree);
    // A re-parse marks everything stale, finds it again and sweeps.
    model->MarkFile("", 0);
    AddClass("TShape");
    AddMethod(c, "Draw");
    AddClass("TPoint");
    model->DeleteMarked(0, "");
    EXPECT_EQ(Sync(), before);
    EXPECT_EQ(ViewNode(c, view), node);
    EXPECT_EQ(tree->Selected(), draw);
    EXPECT_TRUE(node->Expanded());
}

TEST_F(ClassViewSyncTest, VanishedClassLosesItsNodesAndItsMembersRecords) {
    TClassDescription* c = AddClass("TShape");
    TMethodDescription* draw = AddMethod(c, "Draw");
    TMethodDescription* hidden = AddMethod(c, "Hidden", vsPrivate);
    s.MemberFilter.SetShown(TClassMemberFilter::mfMethod, vsPrivate, false);
    Sync();
    Expand(c);
    // A window's own word in a member without a node is reset too.
    ViewRecord(hidden, view)->State = 2;
    c->Valid = 0;
    EXPECT_EQ(Sync(), "node \"Project\" image 0/0 children\n  node \"Routines\" image 14/14\n");
    EXPECT_EQ(ViewNode(c, view), nullptr);
    EXPECT_EQ(ViewNode(draw, view), nullptr);
    EXPECT_FALSE(MembersFilled(c, view));
    EXPECT_EQ(ViewRecord(hidden, view)->State, 0);
}

TEST_F(ClassViewSyncTest, FilteredOutClassIsRefilledOnTheNextExpansion) {
    TClassDescription* c = AddClass("TA");
    AddField(c, "FX", vsPrivate);
    AddMethod(c, "Run", vsPrivate);
    s.ShowRoutines = false;
    Sync();
    Expand(c);
    s.MemberFilter.SetShown(TClassMemberFilter::mfField, vsPrivate, false);
    s.MemberFilter.SetShown(TClassMemberFilter::mfMethod, vsPrivate, false);
    Sync();
    EXPECT_FALSE(MembersFilled(c, view));
    s.MemberFilter.SetShown(TClassMemberFilter::mfMethod, vsPrivate, true);
    Expand(c);
    EXPECT_EQ(mirvane::DumpTreeNodes(tree),
              "node \"Project\" image 0/0 children\n"
              "  node \"TA\" image 1/1 children expanded\n"
              "    node \"Run\" image 7/7\n");
    CheckInvariants(tree, view);
}

TEST_F(ClassViewSyncTest, DeletedSelectedNodeLeavesTheNextOneSelected) {
    TClassDescription* a = AddClass("TA");
    AddClass("TB");
    s.ShowRoutines = false;
    Sync();
    std::vector<std::string> seen;
    tree->OnChange = [&](TObject*, TTreeNode* Node) {
        // A handler reads the node it is handed: never a deleted one.
        seen.push_back(Node != nullptr ? Node->Text() : std::string("none"));
    };
    tree->SetSelected(ViewNode(a, view));
    a->Valid = 0;
    Sync();
    EXPECT_EQ(seen.back(), "TB");
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Text(), "TB");
    tree->OnChange = nullptr;
}

TEST_F(ClassViewSyncTest, RoutinesNodeMovesBehindTheClassesAndIsFilledLazily) {
    TProcDescription* main = model->Routines->AddRoutine("Main", nullptr, mkProcedure, vsPublic, "");
    s.ShowDomains = false;
    Sync();
    AddClass("TA");
    Sync();
    Expand(model->Routines.get());
    // Routines ignore the member filter.
    s.MemberFilter.SetShown(TClassMemberFilter::mfMethod, vsPublic, false);
    EXPECT_EQ(Sync(),
              "node \"Project\" image 0/0 children\n"
              "  node \"TA\" image 1/1\n"
              "  node \"Routines\" image 14/14 children expanded\n"
              "    node \"Main\" image 5/5\n");
    main->Valid = 0;
    EXPECT_EQ(Sync(),
              "node \"Project\" image 0/0 children\n"
              "  node \"TA\" image 1/1\n"
              "  node \"Routines\" image 14/14\n");
}

TEST_F(ClassViewSyncTest, ClearingTheTreeResetsEveryRecord) {
    TClassDescription* c = AddClass("TA");
    TFieldDescription* f = AddField(c, "FX");
    Sync();
    Expand(c);
    tree->Items()->Clear();
    EXPECT_EQ(ViewNode(c, view), nullptr);
    EXPECT_EQ(ViewNode(f, view), nullptr);
    EXPECT_EQ(ViewNode(model->Routines.get(), view), nullptr);
    // A fresh root syncs from scratch.
    tree->Items()->Add(nullptr, "Project");
    EXPECT_EQ(Sync(),
              "node \"Project\" image 0/0 children\n"
              "  node \"TA\" image 1/1 children\n"
              "  node \"Routines\" image 14/14\n");
}

TEST_F(ClassViewSyncTest, AWalkAfterAFailingHandlerStillEndsItsUpdate) {
    AddClass("TA");
    s.ShowRoutines = false;
    Sync();
    model->FindClass("TA")->Valid = 0;
    TTVExpandedEvent linked = tree->OnDeletion;
    tree->OnDeletion = [linked](TObject* Sender, TTreeNode* Node) {
        linked(Sender, Node);
        throw Exception("handler failed");
    };
    EXPECT_THROW(Sync(), Exception);
    EXPECT_EQ(tree->Items()->UpdateCount(), 0);
    tree->OnDeletion = linked;
}

TEST_F(ClassViewSyncTest, AWalkDefersWhileAParseRunHoldsTheModel) {
    AddClass("TA");
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, done = false;
    std::thread run([&] {
        TModelLock lock(model.get());
        std::unique_lock<std::mutex> g(m);
        locked = true;
        cv.notify_all();
        cv.wait(g, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return locked; });
    }
    TFilesList files;
    files.AddFile("/p/a.h");
    EXPECT_FALSE(SyncClassView(tree, root, model.get(), view, 0, &s.MemberFilter, nullptr, true, true, true, true, ""));
    EXPECT_FALSE(SyncFileView(tree, root, &files, nullptr, false, view, model.get()));
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(tree->Items()->UpdateCount(), 0);
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
    }
    cv.notify_all();
    run.join();
    EXPECT_EQ(Sync(), "node \"Project\" image 0/0 children\n  node \"TA\" image 1/1\n  node \"Routines\" image 14/14\n");
}

TEST_F(ClassViewSyncTest, FileTreeShiftsExcludedProjectFilesOnly) {
    TFilesList files;
    files.AddFile("/p/b.cpp");
    files.AddFile("/p/a.h");
    TFileDescription* gone = files.AddFile("/p/c.pas");
    TStringList exclude;
    exclude.SetSorted(true);
    exclude.Add("/p/b.cpp");
    TTreeNode* fileRoot = tree->Items()->Add(nullptr, "Files");
    ASSERT_TRUE(SyncFileView(tree, fileRoot, &files, &exclude, true, view, model.get()));
    EXPECT_EQ(mirvane::DumpTreeNodes(tree).substr(mirvane::DumpTreeNodes(tree).find("node \"Files\"")),
              "node \"Files\" image 0/0 children\n"
              "  node \"a.h\" image 6/6\n"
              "  node \"b.cpp\" image 8/8\n"
              "  node \"c.pas\" image 2/2\n");
    gone->Mark = 0;
    ASSERT_TRUE(SyncFileView(tree, fileRoot, &files, &exclude, false, view, model.get()));
    EXPECT_EQ(ViewNode(gone, view), nullptr);
    EXPECT_EQ(mirvane::DumpTreeNodes(tree).substr(mirvane::DumpTreeNodes(tree).find("node \"Files\"")),
              "node \"Files\" image 0/0 children\n"
              "  node \"a.h\" image 6/6\n"
              "  node \"b.cpp\" image 6/6\n");
    tree->Items()->Clear();
}

// A seeded run of model edits, sweeps, filters and expansions: the
// invariants hold after every sync, and the tree equals a fresh sync of the
// same model (expansion and selection aside).
TEST_F(ClassViewSyncTest, RandomEditsKeepTheTreeEqualToAFreshSync) {
    auto* fresh = mirvane::Make<TTreeView>(form);
    fresh->SetParent(form);
    int freshView = RepresentationManager()->AllocateSlot();
    LinkClassViewTree(fresh, freshView);
    std::mt19937 rng(1234);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::string> names = {"TA", "TB", "TC", "TD", "TE", "TF", "TG", "TH"};
    TDomain* dom = model->Domains->AddDomain("Dom");
    model->Domains->AddDomain("Empty");
    auto strip = [](std::string t) {
        for (const char* mark : {" expanded", " selected"})
            for (size_t at; (at = t.find(mark)) != std::string::npos;) t.erase(at, std::string(mark).size());
        return t;
    };
    auto compare = [&] {
        std::string incremental = Sync();
        fresh->Items()->Clear();
        fresh->Items()->Add(nullptr, "Project");
        std::function<void(TClassDescription*)> copy = [&](TClassDescription* c) {
            SetMembersFilled(c, freshView, MembersFilled(c, view));
            if (c->NestedClasses)
                for (int i = 0; i < c->NestedClasses->Count(); ++i) copy(c->NestedClasses->Items(i));
        };
        for (int i = 0; i < model->Count(); ++i) copy(model->Items(i));
        SetMembersFilled(model->Routines.get(), freshView, MembersFilled(model->Routines.get(), view));
        ASSERT_EQ(strip(incremental), strip(SyncInto(fresh, freshView)));
    };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        switch (pick(9)) {
        case 0: {
            TClassDescription* c = AddClass(names[static_cast<size_t>(pick(8))]);
            if (pick(3) == 0) dom->AddClass(c);
            break;
        }
        case 1:
            if (model->Count() > 0) {
                TClassDescription* c = model->Items(pick(model->Count()));
                if (pick(2) == 0) AddField(c, "F" + std::to_string(pick(5)), static_cast<uint8_t>(pick(3)), pick(2));
                else AddMethod(c, "M" + std::to_string(pick(5)), static_cast<uint8_t>(pick(3)));
            }
            break;
        case 2:
            if (model->Count() > 0) {
                TClassDescription* c = model->Items(pick(model->Count()));
                if (pick(2) == 0) c->Valid = 0;
                else if (c->Fields->Count() > 0) c->Fields->Items(pick(c->Fields->Count()))->Valid = 0;
                else if (c->Methods->Count() > 0) c->Methods->Items(pick(c->Methods->Count()))->Valid = 0;
            }
            break;
        case 3:
            // Broadcast before free: the windows sync, then the sweep frees.
            compare();
            model->DeleteMarked(0, "");
            break;
        case 4:
            s.MemberFilter.SetShown(pick(3), pick(3), pick(2) == 0);
            break;
        case 5:
            if (model->Count() > 0) {
                TClassDescription* c = model->Items(pick(model->Count()));
                if (ViewNode(c, view) != nullptr) Expand(c);
            }
            break;
        case 6:
            // Existing nodes never move: the browser fills the tree anew.
            s.DomainsBefore = !s.DomainsBefore;
            tree->Items()->Clear();
            tree->Items()->Add(nullptr, "Project");
            break;
        case 7:
            if (model->Count() > 0) {
                TClassDescription* c = model->Items(pick(model->Count()));
                c->GetNestedClasses()->AddClass("TN" + std::to_string(pick(3)), lgCpp)->SetFileName("a.h");
            }
            break;
        case 8:
            model->Routines->AddRoutine("R" + std::to_string(pick(4)), nullptr, mkProcedure, vsPublic, "");
            if (ViewNode(model->Routines.get(), view) != nullptr && pick(2) == 0) Expand(model->Routines.get());
            break;
        }
        compare();
        if (HasFatalFailure()) return;
    }
    fresh->Items()->Clear();
    RepresentationManager()->FreeSlot(freshView);
}

}  // namespace
