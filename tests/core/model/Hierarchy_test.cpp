#include "core/model/Hierarchy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "core/model/ClassList.h"

namespace {

// "Name<Ancestor" declares a class with that first ancestor; "Name" one
// without (its default ancestor applies: TObject for Pascal, none for C++).
struct ClassSpec {
    std::string Name;
    std::string Ancestor;
    uint8_t Language = lgCpp;
};

std::vector<ClassSpec> Parse(const std::string& Text, uint8_t Language) {
    std::vector<ClassSpec> out;
    std::istringstream in(Text);
    std::string word;
    while (in >> word) {
        size_t lt = word.find('<');
        out.push_back({word.substr(0, lt), lt == std::string::npos ? "" : word.substr(lt + 1), Language});
    }
    return out;
}

std::vector<TObject*> AddAll(TCommonClassList& List, const std::vector<ClassSpec>& Specs) {
    std::vector<TObject*> items;
    for (const ClassSpec& s : Specs) {
        TClassDescription* c = List.AddClass(s.Name, s.Language);
        if (!s.Ancestor.empty()) c->Ancestors->Add(0, s.Ancestor);
        items.push_back(c);
    }
    return items;
}

// The tree from Root, one node a line, two blanks per level.
std::string Print(const TBaseHierarchy& H) {
    std::string out;
    std::vector<std::pair<TBaseHierarchyNode*, int>> work;
    for (int i = H.Root->ChildCount() - 1; i >= 0; --i) work.emplace_back(H.Root->GetChild(i), 0);
    while (!work.empty()) {
        auto [node, depth] = work.back();
        work.pop_back();
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + node->GetName() + "\n";
        for (int i = node->ChildCount() - 1; i >= 0; --i) work.emplace_back(node->GetChild(i), depth + 1);
    }
    return out;
}

struct BuildCase {
    const char* Title;
    const char* Classes;
    uint8_t Language;
    const char* Tree;
};

class HierarchyBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(HierarchyBuild, PrintsTheSortedTree) {
    const BuildCase& c = GetParam();
    std::vector<ClassSpec> specs = Parse(c.Classes, c.Language);
    // The order of the input never matters.
    for (unsigned seed : {0u, 1u, 7u}) {
        std::vector<ClassSpec> shuffled = specs;
        if (seed) std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
        TClasslist model;
        std::vector<TObject*> items = AddAll(model, shuffled);
        std::reverse(items.begin(), items.end());
        TBaseHierarchy h;
        h.BuildHierarchy<TClassHierarchyNode>(items);
        EXPECT_EQ(Print(h), c.Tree) << c.Title << " seed " << seed;
        EXPECT_EQ(h.NodeCount(), static_cast<int>(specs.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HierarchyBuild,
    ::testing::Values(
        BuildCase{"empty", "", lgCpp, ""},
        BuildCase{"case-insensitive order at every level", "b a<b C<b d Zed<d alpha<d BETA<d", lgCpp,
                  "b\n  a\n  C\nd\n  alpha\n  BETA\n  Zed\n"},
        BuildCase{"missing ancestor hangs under the root", "TFoo<TMissing TBar<TFoo", lgCpp, "TFoo\n  TBar\n"},
        BuildCase{"a class naming itself hangs under the root", "A<A B<A", lgCpp, "A\n  B\n"},
        BuildCase{"a cycle is not reachable from the root", "A<B B<A C<A D", lgCpp, "D\n"},
        BuildCase{"ancestor looked up in any case", "tbase TChild<TBASE", lgCpp, "tbase\n  TChild\n"},
        BuildCase{"Pascal default ancestor", "TObject TFoo TBar<TFoo", lgPascal, "TObject\n  TFoo\n    TBar\n"},
        BuildCase{"Pascal default ancestor missing", "TFoo TBar<TFoo", lgPascal, "TFoo\n  TBar\n"}),
    [](const auto& Info) {
        std::string n = Info.param.Title;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Hierarchy, AncestorInTheOtherModel) {
    // The class hierarchy window builds over both models at once: a project
    // class below an external one.
    TClasslist project;
    TClasslist external;
    std::vector<TObject*> items = AddAll(project, Parse("TMyForm<TForm TOther<TNowhere", lgPascal));
    std::vector<TObject*> more = AddAll(external, Parse("TForm<TCustomForm TCustomForm", lgPascal));
    items.insert(items.end(), more.begin(), more.end());
    TBaseHierarchy h;
    h.BuildHierarchy<TClassHierarchyNode>(items);
    EXPECT_EQ(Print(h), "TCustomForm\n  TForm\n    TMyForm\nTOther\n");
}

TEST(Hierarchy, EqualNamesKeepTheirOrder) {
    TClasslist a;
    TClasslist b;
    TClasslist c;
    TObject* first = a.AddClass("Same", lgCpp);
    TObject* second = b.AddClass("SAME", lgCpp);
    TObject* third = c.AddClass("same", lgCpp);
    TBaseHierarchy h;
    h.BuildHierarchy<TClassHierarchyNode>({second, first, third});
    ASSERT_EQ(h.Root->ChildCount(), 3);
    EXPECT_EQ(h.Root->GetChild(0)->Data, second);
    EXPECT_EQ(h.Root->GetChild(1)->Data, first);
    EXPECT_EQ(h.Root->GetChild(2)->Data, third);
}

TEST(Hierarchy, AncestorOfTwoNodesHangsUnderOne) {
    TClasslist a;
    TClasslist b;
    std::vector<TObject*> items = AddAll(a, Parse("Base Child<BASE", lgCpp));
    items.push_back(b.AddClass("base", lgCpp));
    TBaseHierarchy h;
    h.BuildHierarchy<TClassHierarchyNode>(items);
    auto* child = h.FindNode("Child");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->Parent, nullptr);
    EXPECT_TRUE(AnsiSameText(child->Parent->GetName(), "base"));
    int children = 0;
    for (int i = 0; i < h.Root->ChildCount(); ++i) children += h.Root->GetChild(i)->ChildCount();
    EXPECT_EQ(children, 1);
}

TEST(Hierarchy, SearchAnswersMatchOrInsertionPlace) {
    TClasslist model;
    TBaseHierarchy h;
    int index = -5;
    EXPECT_FALSE(h.SearchNode("x", index));
    EXPECT_EQ(index, 0);
    h.BuildHierarchy<TClassHierarchyNode>(AddAll(model, Parse("Delta alpha Charlie", lgCpp)));
    struct {
        const char* Name;
        bool Found;
        int Index;
    } cases[] = {{"ALPHA", true, 0}, {"charlie", true, 1}, {"delta", true, 2}, {"a", false, 0},
                 {"bravo", false, 1}, {"zulu", false, 3}};
    for (auto& c : cases) {
        EXPECT_EQ(h.SearchNode(c.Name, index), c.Found) << c.Name;
        EXPECT_EQ(index, c.Index) << c.Name;
        EXPECT_EQ(h.FindNode(c.Name) != nullptr, c.Found) << c.Name;
    }
    EXPECT_EQ(h.FindNode("charLIE")->GetName(), "Charlie");
    EXPECT_THROW(h.GetNode(3), EListError);
}

TEST(Hierarchy, SortChildrenWithACompareAtEveryLevel) {
    TClasslist model;
    TBaseHierarchy h;
    h.BuildHierarchy<TClassHierarchyNode>(AddAll(model, Parse("R a<R b<R x<a y<a", lgCpp)));
    h.SortChildren([](TBaseHierarchyNode* A, TBaseHierarchyNode* B) { return -CompareNodeNames(A, B); });
    EXPECT_EQ(Print(h), "R\n  b\n  a\n    y\n    x\n");
    h.SortChildren(nullptr);
    EXPECT_EQ(Print(h), "R\n  a\n    x\n    y\n  b\n");
}

TEST(Hierarchy, SortingInsideACycleEnds) {
    TClasslist model;
    TBaseHierarchy h;
    h.BuildHierarchy<TClassHierarchyNode>(AddAll(model, Parse("A<B B<A z<A c<A", lgCpp)));
    TBaseHierarchyNode* a = h.FindNode("A");
    ASSERT_NE(a, nullptr);
    a->SortChildren(nullptr);
    ASSERT_EQ(a->ChildCount(), 3);
    EXPECT_EQ(a->GetChild(0)->GetName(), "B");
    EXPECT_EQ(a->GetChild(1)->GetName(), "c");
    EXPECT_EQ(a->GetChild(2)->GetName(), "z");
    EXPECT_EQ(h.Root->ChildCount(), 0);
}

TEST(Hierarchy, RebuildStartsAfresh) {
    TClasslist model;
    std::vector<TObject*> items = AddAll(model, Parse("A B<A", lgCpp));
    TBaseHierarchy h;
    h.BuildHierarchy<TClassHierarchyNode>(items);
    h.BuildHierarchy<TClassHierarchyNode>(items);
    EXPECT_EQ(h.NodeCount(), 2);
    EXPECT_EQ(Print(h), "A\n  B\n");
    h.Clear();
    EXPECT_EQ(h.NodeCount(), 0);
    EXPECT_EQ(h.Root->ChildCount(), 0);
}

TEST(Hierarchy, BaseNodesHangUnderTheRoot) {
    TClasslist model;
    std::vector<TObject*> items = AddAll(model, Parse("B A", lgCpp));
    TBaseHierarchy h;
    h.BuildHierarchy(items, nullptr);
    ASSERT_EQ(h.Root->ChildCount(), 2);
    EXPECT_EQ(h.Root->GetChild(0)->Parent, h.Root.get());
    EXPECT_EQ(h.Root->GetChild(0)->GetName(), "");
}

TEST(Hierarchy, DeepChainBuildsSortsAndFreesWithoutRecursion) {
    // Deeper than any stack would take one frame per level.
    constexpr int kDepth = 100000;
    TClasslist model;
    std::vector<TObject*> items;
    items.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        TClassDescription* c = model.AddClass("C" + std::to_string(i), lgCpp);
        if (i > 0) c->Ancestors->Add(0, "C" + std::to_string(i - 1));
        items.push_back(c);
    }
    std::reverse(items.begin(), items.end());
    auto h = std::make_unique<TBaseHierarchy>();
    h->BuildHierarchy<TClassHierarchyNode>(items);
    h->SortChildren(nullptr);
    TBaseHierarchyNode* n = h->Root.get();
    int depth = 0;
    while (n->ChildCount() == 1) {
        n = n->GetChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(n->GetName(), "C" + std::to_string(kDepth - 1));
    h.reset();
}

}  // namespace
